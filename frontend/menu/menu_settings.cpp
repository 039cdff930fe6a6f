/*
 * Moves options between the saved settings, the player profile and the menu state, and turns
 * mouse, pad and key input into bindings and palette colours. A capture begins with a menu action
 * or a click on a grid cell. It takes its code from the input step for a pad button, or from the
 * window's key messages for a key, and both hand it to the same store. The input step also keeps
 * the colour editor's text and the selected palette entry equal. All of this shares one static
 * state, and while a capture waits, pad bindings read as up and keys stay away from the chat line.
 */
#include "frontend/menu/menu_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/lobby/lobby_client.h"
#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/rozu_menu.h"
#include "frontend/profile/player_profile.h"
#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/gx/gx.h"
#include "render/input/binding_names.h"
#include "render/input/bindings.h"
#include "render/input/host_key.h"
#include "render/input/input_services.h"
#include "render/input/pad.h"
#include "render/picture/picture_geometry.h"

namespace {

constexpr int kVkEscape = 0x1B;
constexpr int kVkDelete = 0x2E;

struct CaptureState {
    int mode = 0;
    u32 previous_pad = 0xFFFFFFFFu;  // -1: a capture has just started
    bool have_previous = false;
    // The selection that last_hex belongs to; -1 matches no real selection, so the first step
    // loads the colour from the profile.
    int last_character = -1, last_part = -1;
    // The editor text as last matched with the profile; a different text in the menu counts as an
    // edit to be saved.
    std::string last_hex;
    bool reload_hex = true;
    // The slider being dragged, as its item number 3 to 5, or -1 for none.
    int dragged = -1;
    // Whether the chat button was down at the last look, so that holding it opens the line once.
    bool chat_held = false;
} g;

void end_capture() {
    g.mode = 0;
}

// On the controls page both actions accept a key or a button; elsewhere action 20 takes keys only
// and any other action pad buttons only.
void start_capture(int action) {
    MenuState& s = menu_state();
    const char* prompt;
    if (s.page == kPageControls) {
        g.mode = 3;
        prompt = "Press a key or controller button";
    } else if (action == 20) {
        g.mode = 1;
        prompt = "Press a keyboard key";
    } else {
        g.mode = 2;
        prompt = "Release, then press a controller button";
    }
    // The first pad reading then only sets the baseline, so a button still held from choosing the
    // cell is not captured.
    g.have_previous = false;
    char status[kMenuStatusBytes];
    std::snprintf(status, sizeof status, "%s - ESC cancels", prompt);
    menu_set_status(status);
}

// Puts a captured code (0 clears) into the selected cell and saves.
void assign(s32 code) { bindings_capture_store(code); }

// Folds the analogue triggers into the button mask; a trigger counts from 101 up, the same limit
// bindings_pad_action_down uses, so a captured trigger also works in play.
u32 pad_code(const PadState& pad) {
    u32 code = pad.buttons;
    if (pad.left_trigger > 100) code |= kPadMaskLeftTrigger;
    if (pad.right_trigger > 100) code |= kPadMaskRightTrigger;
    return code;
}

void fill_binding_texts(MenuState& s) {
    PlayerProfile& p = player_profile_get();
    int row = s.binding_row < 0 || s.binding_row >= kProfileRows ? 0 : s.binding_row;
    std::snprintf(s.binding_row_name, sizeof s.binding_row_name, "%s", kProfileActionNames[row]);
    for (int r = 0; r < kProfileRows; ++r)
        for (int c = 0; c < kProfileCells; ++c) binding_cell_label(p.bindings[r][c], s.binding_texts[r][c], 32);
    // Copies from the grid filled just above, so it has to come after that loop.
    for (int c = 0; c < kProfileCells; ++c)
        std::snprintf(s.binding_row_cells[c], sizeof s.binding_row_cells[c], "%s", s.binding_texts[row][c]);
}

// The colour of the selected part as the editor shows it: the profile's
// entry, or the character's default colour when the entry is empty.
std::string profile_hex(const MenuState& s) {
    PlayerProfile& p = player_profile_get();
    const std::string& entry = p.palettes[s.color_character & 3][s.color_part & 7];
    if (!entry.empty()) return entry;
    std::string defaults[8];
    palette_defaults(s.color_character & 3, defaults);
    return profile_colour_valid(defaults[s.color_part & 7]) ? defaults[s.color_part & 7] : std::string();
}

// A drag only rewrites the hex text; the comparison at the end then stores it like a typed colour.
// Each change of value during a drag therefore saves the profile.
void colour_step(MenuState& s) {
    FrontEndVars& v = frontend_vars();
    MenuRect r{};
    if (v.mouse_click_pending && !s.editing) {
        int item = -1;
        for (int i = 3; i <= 5; ++i) {
            MenuRect ir = menu_item_rect(picture_width, picture_height, kPageColors, i);
            if (v.mouse_x >= ir.x && v.mouse_y >= ir.y && v.mouse_x < ir.x + ir.w && v.mouse_y < ir.y + ir.h) item = i;
        }
        if (item >= 0) g.dragged = item;
    }
    if (g.dragged >= 0 && v.mouse_button_held && !s.editing) {
        r = menu_item_rect(picture_width, picture_height, kPageColors, g.dragged);
        int track = r.w * 55 / 100;
        // The track starts at 27% of the row and is 55% wide. For a row 200 wide it starts at 54
        // and spans 110, so a mouse 109 from the row's left edge gives 55 * 255 / 110 = 127.
        int value = (v.mouse_x - r.x - r.w * 27 / 100) * 255 / (track < 1 ? 1 : track);
        // Lets a drag run past either end of the track and still give exactly 0 or 255.
        value = value < 0 ? 0 : value > 255 ? 255 : value;
        unsigned rgb = 0xFFFFFF;
        if (s.hex_color[0]) rgb = static_cast<unsigned>(std::strtoul(s.hex_color, nullptr, 16));
        // Items 3, 4 and 5 give shifts 16, 8 and 0: red, green and blue. Setting item 3 to 127
        // turns ff7700 into 7f7700.
        int shift = 16 - 8 * (g.dragged - 3);
        rgb = (rgb & ~(0xFFu << shift)) | (static_cast<unsigned>(value) << shift);
        std::snprintf(s.hex_color, sizeof s.hex_color, "%06x", rgb & 0xFFFFFF);
    } else if (!v.mouse_button_held) {
        g.dragged = -1;
    }
    // A half-typed colour must not reach the profile; the text is compared once editing ends.
    if (s.editing) return;
    // A new selection loads its own colour before any comparison; otherwise the previous part's
    // text would be written into the newly selected one.
    if (g.reload_hex || s.color_character != g.last_character || s.color_part != g.last_part) {
        g.reload_hex = false;
        g.last_character = s.color_character;
        g.last_part = s.color_part;
        std::snprintf(s.hex_color, sizeof s.hex_color, "%s", profile_hex(s).c_str());
        g.last_hex = s.hex_color;
    } else if (g.last_hex != s.hex_color) {
        // Noted before the save, so a failed save is reported once and not tried again at every
        // step.
        g.last_hex = s.hex_color;
        PlayerProfile& p = player_profile_get();
        p.palettes[s.color_character & 3][s.color_part & 7] = s.hex_color;
        if (!player_profile_save(p)) menu_set_status("Could not save your player profile.");
    }
}

}  // namespace

int binding_capture_mode() { return g.mode; }

void menu_settings_reset_for_test() { g = CaptureState{}; }

// A profile that cannot be read leaves the menu's name as it was, and the other options are still
// loaded.
void menu_load_settings() {
    MenuState& s = menu_state();
    try {
        std::snprintf(s.user_name, sizeof s.user_name, "%.16s", player_profile_get().user_name.c_str());
    } catch (const ProfileError& e) {
        std::fprintf(stderr, "[coop-menu] %s\n", e.what());
    }
    s.camera_mode = settings_camera_mode();
    s.run_mode = settings_run_mode();
    s.movement_mod = settings_movement_mod();
    s.object_distance = settings_object_view_distance();
    s.frame_rate = settings_frame_rate();
    s.smooth_motion = settings_smooth_motion() ? 1 : 0;
    s.player_names = settings_name_tags() ? 1 : 0;
    s.capture_mouse = settings_mouse_capture() ? 1 : 0;
    int volume = settings_volume();
    // A negative volume stands for no saved choice and becomes 80.
    s.volume = volume < 0 ? 80 : volume;
    s.music = settings_menu_music();
    s.background = settings_menu_background();
    s.menu_sounds = settings_menu_sounds() ? 1 : 0;
    std::snprintf(s.custom_song_text, sizeof s.custom_song_text, "%s", settings_menu_custom_song());
    std::snprintf(s.custom_background_text, sizeof s.custom_background_text, "%s",
                  settings_menu_custom_background());
}

bool menu_save_profile() {
    MenuState& s = menu_state();
    PlayerProfile& p = player_profile_get();
    // An invalid name is passed over: the profile keeps its earlier name and the rest is still
    // saved.
    if (profile_name_valid(s.user_name)) p.user_name = s.user_name;
    if (!player_profile_save(p)) {
        menu_set_status("Could not save your player profile.");
        return false;
    }
    std::string palettes;
    for (int ch = 0; ch < 4; ++ch) {
        if (ch) palettes += ',';
        palettes += palette_plan_entry(p, ch);
    }
    const char* now = env_get("VORNAX_LOCAL_PALETTES");
    // The texture cache is flushed only when the joined palettes differ from the environment's
    // text, or when none was set yet.
    if (!now || palettes != now) {
        env_set("VORNAX_LOCAL_PALETTES", palettes.c_str());
        texcache_flush();
    }
    return true;
}

// The profile goes first, so it may already be written when saving the settings fails. Only full
// success leaves for the return page.
bool menu_save_settings() {
    MenuState& s = menu_state();
    if (!menu_save_profile()) return false;
    custom_media_remember_selection(s);
    // The movement mod is saved as the player has it: the menu shows no row
    // for it, so the value loaded from the settings goes back unchanged.
    int ok = settings_save_front_end_options(s.camera_mode, s.run_mode, s.frame_rate, s.smooth_motion,
                                             s.player_names, s.volume, s.capture_mouse, s.music, s.background,
                                             s.menu_sounds, s.custom_song_text, s.custom_background_text,
                                             s.movement_mod ? 1 : 0, s.object_distance);
    if (!ok) {
        menu_set_status("Could not save settings. Check folder access.");
        return false;
    }
    int page = s.return_page;
    menu_open_page(page);
    return true;
}

// The result tells whether the action was handled here, not whether it succeeded; a failed save
// shows only in the status text.
bool menu_binding_action(int action) {
    MenuState& s = menu_state();
    PlayerProfile& p = player_profile_get();
    if (palette_preset_action(action, s, p)) {
        // The preset may have changed the palette behind the editor. Without a reload the old text
        // would still equal last_hex and stay on show.
        g.reload_hex = true;
        if (!player_profile_save(p)) menu_set_status("Could not save your player profile.");
        return true;
    }
    switch (action) {
    case 20:
    case 21: start_capture(action); return true;
    case 22: assign(0); return true;
    case 23:
        std::memcpy(p.bindings, kProfileDefaultBindings, sizeof p.bindings);
        p.custom_bindings = true;
        if (!player_profile_save(p)) menu_set_status("Could not save your player profile.");
        return true;
    case 24:
    case 25:
        // Action 24 empties the selected part and 25 all the character's parts; an empty entry
        // makes the editor show the default colour.
        if (action == 24)
            p.palettes[s.color_character & 3][s.color_part & 7].clear();
        else
            for (std::string& part : p.palettes[s.color_character & 3]) part.clear();
        g.reload_hex = true;
        if (!player_profile_save(p)) menu_set_status("Could not save your player profile.");
        return true;
    default: return false;
    }
}

// A click is handled before the pad, so a capture begun by it uses this same reading as its
// baseline. Returns true while a capture waits, and also for the step that took a button.
bool menu_input_capture_step(const PadState* pad) {
    MenuState& s = menu_state();
    FrontEndVars& v = frontend_vars();
    if (s.page == kPagePresets) palette_preset_list_refresh(s);
    if (s.page == kPageControls) {
        fill_binding_texts(s);
        if (v.mouse_click_pending && g.mode == 0) {
            for (int row = 0; row < 14; ++row) {
                MenuRect r = menu_item_rect(picture_width, picture_height, kPageControls, row);
                if (v.mouse_y < r.y || v.mouse_y >= r.y + r.h) continue;
                // The first 31% of a row is its label and the rest splits into three cells. A row
                // 400 wide has cells of 92 at 124, 216 and 308, the last two pixels of each being
                // a gap.
                int n = r.w, cw = (n - n * 31 / 100) / 3;
                for (int slot = 0; slot < 3; ++slot) {
                    int x = r.x + n * 31 / 100 + slot * cw;
                    if (v.mouse_x >= x && v.mouse_x < x + cw - 2) {
                        s.item = row;
                        s.binding_row = row;
                        s.binding_slot = slot;
                        v.mouse_click_pending = false;
                        start_capture(20);
                    }
                }
            }
        }
    }
    if (s.page == kPageColors) colour_step(s);
    if ((g.mode == 2 || g.mode == 3) && pad) {
        u32 code = pad_code(*pad);
        // Only buttons that went down since the last reading count: 0x1 followed by 0x5 leaves
        // 0x4.
        u32 fresh = g.have_previous ? code & ~g.previous_pad : 0;
        g.previous_pad = code;
        g.have_previous = true;
        if (fresh) {
            // Keeps the lowest bit when several buttons go down together, and negates it to mark a
            // pad code: 0x6 becomes 0x2 and is stored as -2.
            assign(-static_cast<s32>(fresh & (~fresh + 1)));
            return true;
        }
    }
    if (!v.menu_active && pad && !chat_input_open()) {
        bool held = bindings_pad_action_down(*pad, 13);
        if (held && !g.chat_held && !lobby_snapshot().room.empty()) chat_open();
        // Not updated while the chat line is open, so a button held until the line closes does not
        // open it again.
        g.chat_held = held;
    }
    return g.mode != 0;
}

// A waiting capture consumes every key-down and character message, even in pad mode, where only
// Escape has an effect.
bool menu_key_message(int message, int key, u32 flags) {
    if (message == kMsgKeyDown || message == kMsgChar || message == kMsgSysKeyDown) {
        MenuState& s = menu_state();
        if (g.mode != 0) {
            // Repeats are dropped so that a key still held from starting the capture does not
            // become the binding.
            if (message == kMsgChar || (flags & kMsgRepeatFlag)) return true;
            if (key == kVkEscape) {
                end_capture();
                s.status[0] = '\0';
                return true;
            }
            if (g.mode == 1 || g.mode == 3) assign(key);
            return true;
        }
        // Delete clears the highlighted row's cell in the slot last selected, without starting a
        // capture.
        if (s.page == kPageControls && (frontend_vars().menu_active || pause_menu_open()) && message != kMsgChar && key == kVkDelete &&
            s.item < 14) {
            s.binding_row = s.item;
            assign(0);
            return true;
        }
    }
    return chat_key_message(message, key, static_cast<int>(flags));
}

// The cells of a row are alternatives: one match is enough. While chat or a capture is open every
// row reads as up.
bool bindings_pad_action_down(const PadState& pad, int row) {
    if (chat_input_open() || g.mode != 0 || row < 0 || row >= kProfileRows) return false;
    for (int c = 0; c < kProfileCells; ++c) {
        s32 code = profile_binding_cell(row, c);
        // Zero is an empty cell and positive codes are keys; only negative codes hold a pad mask.
        if (code >= 0) continue;
        u32 m = static_cast<u32>(-code);
        if ((m & pad.buttons) || ((m & kPadMaskLeftTrigger) && pad.left_trigger > 100) ||
            ((m & kPadMaskRightTrigger) && pad.right_trigger > 100))
            return true;
    }
    return false;
}

// ---- What the host input asks of the capture ----

bool frontend_binding_capture_waiting() { return g.mode != 0; }
// Gives the cell chosen by the last click or Delete; both pointers must be valid.
void frontend_binding_capture_target(int* row, int* cell) {
    const MenuState& s = menu_state();
    *row = s.binding_row;
    *cell = s.binding_slot;
}
void frontend_binding_capture_clear() { end_capture(); }
bool frontend_chat_typing() { return chat_input_open(); }
void frontend_message_clear() { menu_state().status[0] = '\0'; }
