// The pause menu: its step over the frame's keys and pad, its actions, its
// drawing over the game picture, and its glue to the frame's input and
// drawing (the in-game input, the held-back pad buttons, the menu layer).
#include "frontend/menu/pause_menu.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_settings.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/rozu_menu.h"
#include "hal/boot/cartridge_main.h"
#include "hal/rollback/rollback.h"
#include "host/debug_menu/debug_menu_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/input/input_step_services.h"
#include "host/frame/quit_message.h"
#include "host/frame/world/world_render_services.h"
#include "host/settings/env_switch.h"
#include "render/input/bindings.h"
#include "render/input/host_key.h"
#include "render/input/input_services.h"
#include "render/input/mouse.h"
#include "render/input/pad.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/twod_services.h"
#include "render/window/window_services.h"

namespace {

constexpr int kVkReturn = 0x0D, kVkEscape = 0x1B, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr int kPauseAction = 12;  // game action Start / Pause
constexpr int kPadPauseBinding = 4;
constexpr s32 kStickFold = 16000;
constexpr u32 kNavigationMasks[6] = {0x0001, 0x0002, 0x0004, 0x0008, 0x1000, 0x2000};
constexpr int kScriptedKeys[6] = {kVkUp, kVkDown, kVkLeft, kVkRight, kVkReturn, kVkEscape};

struct Pause {
    bool open = false;
    bool key_held = false;      // the pause key was down on the previous frame
    bool key_withheld = false;  // set when the key opened or closed the menu, cleared on its release
    u32 previous_word = 0;
    u16 pad_held = 0;       // pad buttons down while the menu is open
    u16 pad_withheld = 0;   // still kept from the game after resume, until released
};
Pause g;

bool pause_key_from_pad(bool with_pad, const PadState* pad) {
    return with_pad && pad && bindings_pad_key_down(*pad, kPadPauseBinding);
}

bool pause_key_down(bool with_pad, const PadState* pad) {
    return bindings_key_action_down(kPauseAction) || host_key_down(kVkEscape) || pause_key_from_pad(with_pad, pad);
}

u32 navigation_word(bool with_pad, const PadState* pad) {
    u32 word = 0;
    if (with_pad && pad && input_window_has_focus()) {
        word = pad->buttons;
        if (pad->left_y > kStickFold) word |= 0x0001;
        if (pad->left_y < -kStickFold) word |= 0x0002;
        if (pad->left_x < -kStickFold) word |= 0x0004;
        if (pad->left_x > kStickFold) word |= 0x0008;
    }
    for (int k = 0; k < 6; ++k)
        if (host_key_scripted(kScriptedKeys[k])) word |= kNavigationMasks[k];
    return word;
}

bool game_allows_pause() { return !host_menu_hold() && frame_loop_player() && !game_modal_state_active(); }

void open_menu() {
    MenuState& st = menu_state();
    FrontEndVars& vars = frontend_vars();
    menu_load_settings();
    menu_load_mods();
    st.in_game = 1;
    st.page = kPagePaused;
    st.item = 0;
    st.editing = 0;
    st.status[0] = '\0';
    vars.pending_action = 0;
    vars.mouse_click_pending = false;
    vars.menu_active = true;
    g.open = true;
    g.key_withheld = true;
    const int network = loopback_get_status().installed == 1 ? 1 : 0;
    if (!network) host_menu_hold_set(true);
    mouse_capture_release();
    std::fprintf(stderr, "[pause] opened frame=%d network=%d\n", static_cast<int>(host_frame_count()), network);
    std::fflush(stderr);
}

void save_options() {
    MenuState& st = menu_state();
    if (!menu_save_profile()) return;  // its own status line
    if (!menu_save_settings()) {
        menu_set_status("Could not save settings.");
        return;
    }
    pause_options_apply(st.camera_mode, st.run_mode);
    menu_open_page(st.return_page);
}

void run_pending(int action) {
    if (action == 0 || menu_run_action(action)) return;
    switch (action) {
    case 4: save_options(); break;
    case 5:
    case 6:
    case 7:
    case 8: menu_set_status("Set menu music/background on the title screen."); break;
    case 9: post_quit_message(); break;
    case 15: pause_resume(); break;
    default: break;
    }
}

}  // namespace

bool pause_menu_open() { return g.open; }

bool pause_menu_step(bool with_pad, const PadState* pad) {
    if (menu_selftest_active() && !switch_present("VORNAX_PAUSE_SELFTEST")) return false;
    if (rollback_is_replaying()) return g.open;
    if (g.open && menu_input_capture_step(with_pad ? pad : nullptr)) {
        g.key_held = pause_key_down(with_pad, pad);
        // A button held through the capture's end (the one it took) is not a
        // new press on the frame after: it must not start another capture.
        g.previous_word = navigation_word(with_pad, pad);
        return true;
    }
    const bool down = pause_key_down(with_pad, pad);
    const bool fresh = down && !g.key_held;
    g.key_held = down;
    if (!down) g.key_withheld = false;

    if (with_pad && pad) g.pad_withheld = static_cast<u16>(g.pad_withheld & pad->buttons);
    else g.pad_withheld = 0;
    const u32 word = navigation_word(with_pad, pad);
    const u32 pressed = word & ~g.previous_word;
    g.previous_word = word;

    if (g.open) {
        g.pad_held = with_pad && pad ? pad->buttons : 0;
        if (fresh && pause_key_from_pad(with_pad, pad)) {
            pause_resume();
            return true;
        }
        for (int k = 0; k < 6; ++k)
            if (pressed & kNavigationMasks[k]) frontend_loop_key(k, k == 4 ? 30 : k == 5 ? 123 : 0);
        FrontEndVars& vars = frontend_vars();
        if (vars.mouse_click_pending) {
            MenuCanvas c{};
            c.width = picture_width;
            c.height = picture_height;
            c.stride = PICTURE_STRIDE;
            const int hit = menu_hit_test(c, vars.mouse_x, vars.mouse_y);
            if (hit >= 0) {
                menu_state().item = hit;
                frontend_loop_key(kMenuSelect, 30);
            }
            vars.mouse_click_pending = false;
        }
        const int action = vars.pending_action;
        vars.pending_action = 0;
        vars.pending_sound = -1;
        run_pending(action);
        return true;
    }
    if (fresh && game_allows_pause()) {
        open_menu();
        return true;
    }
    return false;
}

void pause_menu_open_now() { open_menu(); }

void pause_resume() {
    FrontEndVars& vars = frontend_vars();
    g.open = false;
    vars.menu_active = false;
    host_menu_hold_set(false);
    g.key_withheld = true;
    g.pad_withheld = g.pad_held;
    host_keys_mark_held();
    std::fprintf(stderr, "[pause] resumed frame=%d\n", static_cast<int>(host_frame_count()));
    std::fflush(stderr);
}

void pause_menu_draw(u32* game_picture, int stride) {
    if (!g.open || !game_picture) return;
    menu_load_mods();
    MenuCanvas c{};
    c.pixels = game_picture;
    c.width = picture_width;
    c.height = picture_height;
    c.stride = stride;
    menu_canvas_init(c);
    // The game picture is the backdrop: the page reads a copy of it while it
    // paints over the picture itself.
    static std::vector<u32> backdrop;
    const std::size_t w = static_cast<std::size_t>(c.width), h = static_cast<std::size_t>(c.height);
    backdrop.resize(w * h);
    for (std::size_t y = 0; y < h; ++y)
        std::memcpy(&backdrop[y * w], game_picture + y * static_cast<std::size_t>(stride), w * sizeof(u32));
    menu_draw_page(c, menu_state(), nullptr, backdrop.data(), c.width, c.height, c.width);
}

// ---- The frame's glue ----

void rozu_menu_ingame_input(bool pad_present, const PadState& pad) { pause_menu_step(pad_present, &pad); }
// The frame's one pause step: the debug menu's input runs it before its own.
bool pause_menu_input(bool pad_on, const PadState& pad) { return pause_menu_step(pad_on, &pad); }
bool host_menu_owns_escape() { return g.open; }
bool frontend_pause_form_open() { return g.open; }
u32 frontend_pad_held_back_mask() { return g.pad_withheld; }
void frontend_menu_layer_draw(u32* picture, int stride) { pause_menu_draw(picture, stride); }

void pause_menu_reset_for_test() {
    g = Pause{};
    host_menu_hold_set(false);
}

// Whether a host menu (the pause menu, or the debug menu) holds the game.
namespace {
bool g_hold = false;
}  // namespace

bool host_menu_hold() { return g_hold; }
void host_menu_hold_set(bool on) { g_hold = on; }
