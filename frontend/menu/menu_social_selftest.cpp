// The front end's UI and lobby self-test: the embedded logo and its blending,
// the menu fonts, the controls grid with its captures and what they drive,
// the colour editor's typing and slider, a colour preset, a lobby room with
// its chat, and the full-screen switch; each check printed with its verdict
// and screenshots of the menu picture written into the current folder. Keys,
// typed text and the mouse come in as the window's own events, dispatched by
// the front end's message pump. The test needs a reachable lobby.
#include "frontend/menu/menu_social_selftest.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "frontend/lobby/lobby_client.h"
#include "frontend/menu/chat_line.h"
#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_selftest_support.h"
#include "frontend/lobby/service_tables.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_settings.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/menu_theme.h"
#include "frontend/menu/rozu_menu.h"
#include "frontend/profile/player_colors.h"
#include "frontend/profile/player_profile.h"
#include "host/frame/quit_message.h"
#include "platform/keycodes.h"
#include "render/input/bindings.h"
#include "render/input/host_key.h"
#include "render/input/input_services.h"
#include "render/input/pad.h"
#include "render/picture/picture_geometry.h"
#include "render/window/window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAttackRow = 5;
constexpr int kChatRow = 13;
constexpr int kVkY = 0x59, kVkU = 0x55, kVkT = 0x54, kVkEsc = 0x1B, kVkReturn = 0x0D;
constexpr u32 kQvKeyA = 0x001;
constexpr int kOpaqueAbove = 240;
constexpr const char* kUserName = "UI-Test";
constexpr const char* kPresetName = "UI palette";
constexpr const char* kChatText = "UI chat check";
constexpr const char* kTypedColour = "ff7700";
constexpr int kLobbySeconds = 15;

using menu_selftest::Checks;
using menu_selftest::log_line;
using menu_selftest::pad_with;

FrontEndVars& vars() { return frontend_vars(); }

// One frame of the front end: the window's messages, then the page drawn and
// presented.
unsigned g_frame = 0;
void frame() {
    message_pump();
    menu_selftest::draw_and_present(g_frame++);
}

bool screenshot(const char* name) {
    frame();
    const bool ok = menu_selftest::screenshot(name);
    if (!ok) log_line("[social-test] could not write %s\n", name);
    return ok;
}

// ---- The window's events ----

u32 window_id() { return SDL_GetWindowID(static_cast<SDL_Window*>(vars().menu_window)); }

void push_key(int vk, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    const auto scancode = static_cast<SDL_Scancode>(keycode_vk_to_scancode(vk));
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&e);
}

void push_text(const char* text) {
    for (const char* p = text; *p; ++p) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window_id();
        e.text.text[0] = *p;
        SDL_PushEvent(&e);
    }
}

// A key pressed and let go, with the character it types when it types one.
void press(int vk, const char* typed = nullptr) {
    push_key(vk, true);
    if (typed) push_text(typed);
    push_key(vk, false);
    message_pump();
}

void type_text(const char* text) {
    push_text(text);
    message_pump();
}

// ---- The logo ----

struct LogoPixels {
    long transparent = 0, soft = 0, opaque = 0;
    u32 first_transparent = 0, first_soft = 0, first_opaque = 0;  // first soft: nearest half cover
};

LogoPixels logo_pixels(const MenuPicture& p) {
    LogoPixels l;
    for (u32 px : p.pixels) {
        const u32 a = px >> 24;
        if (a == 0) {
            if (l.transparent++ == 0) l.first_transparent = px;
        } else if (a <= kOpaqueAbove) {
            // The soft pixel nearest half cover shows the mix best.
            const auto off_half = [](u32 alpha) { return alpha > 128 ? alpha - 128 : 128 - alpha; };
            if (l.soft++ == 0 || off_half(a) < off_half(l.first_soft >> 24)) l.first_soft = px;
        } else if (a == 255) {
            if (l.opaque++ == 0) l.first_opaque = px;
        }
    }
    return l;
}

void logo_checks(Checks& check) {
    const MenuPicture& p = menu_embedded_picture();
    MenuCanvas c{};
    c.pixels = vars().menu_picture;
    c.width = picture_width;
    c.height = picture_height;
    c.stride = PICTURE_STRIDE;
    menu_canvas_init(c);
    check("user logo embedded", !p.pixels.empty() && p.width == kMenuPictureWidth && p.height == kMenuPictureHeight &&
                                    c.picture == p.pixels.data());
    const LogoPixels l = logo_pixels(p);
    check("logo alpha retained", l.transparent > 0 && l.soft > 0 && l.opaque > 0);
    // Over two different backgrounds: a transparent pixel leaves each as it
    // was, a soft one mixes with each, an opaque one covers both alike.
    const u32 dark = 0xFF102030, light = 0xFFF0E0D0;
    check("logo transparent compositing",
          l.transparent > 0 && menu_blend(l.first_transparent, dark) == dark &&
              menu_blend(l.first_transparent, light) == light);
    const u32 soft_dark = menu_blend(l.first_soft, dark), soft_light = menu_blend(l.first_soft, light);
    check("logo soft edge compositing", l.soft > 0 && soft_dark != soft_light && soft_dark != dark &&
                                            soft_light != light && (soft_dark >> 24) == 0xFF);
    check("logo opaque compositing", l.opaque > 0 && menu_blend(l.first_opaque, dark) == (l.first_opaque | 0xFF000000u) &&
                                         menu_blend(l.first_opaque, light) == (l.first_opaque | 0xFF000000u));
}

// ---- The fonts ----

// The coverage of one glyph's cell of the system font's atlas.
std::vector<u32> atlas_glyph(const FontAtlas& a, char ch) {
    std::vector<u32> cell;
    if (!a.pixels) return cell;
    const int row = 95 * a.cell_width, x0 = a.cell_width * (ch - 32);
    for (int y = 0; y < a.cell_height; ++y)
        for (int x = 0; x < a.cell_width; ++x) cell.push_back((*a.pixels)[static_cast<std::size_t>(y) * row + x0 + x] & 0xFF);
    return cell;
}

void font_checks(Checks& check) {
    const int scale = menu_text_scale(picture_width, picture_height);
    const FontAtlas& a = gdi_font_atlas(scale);
    MenuCanvas c{};
    menu_canvas_init(c);
    bool partial = false;
    if (a.pixels)
        for (u32 v : *a.pixels) partial = partial || ((v & 0xFF) > 0 && (v & 0xFF) < 255);
    const bool proportional = menu_canvas_text_width(c, "iiiiiiii", scale) < menu_canvas_text_width(c, "WWWWWWWW", scale);
    check("antialiased proportional menu font", c.text_draw == gdi_font_draw_text && partial && proportional);
    const std::vector<u32> s = atlas_glyph(a, 'S'), five = atlas_glyph(a, '5');
    const auto inked = [](const std::vector<u32>& g) { return std::any_of(g.begin(), g.end(), [](u32 v) { return v; }); };
    check("S and 5 have distinct smooth glyphs", inked(s) && inked(five) && s != five);
    const u8* s8 = kMenuFont8 + ('S' - 32) * 8;
    const u8* five8 = kMenuFont8 + ('5' - 32) * 8;
    const auto inked8 = [](const u8* g) { return std::any_of(g, g + 8, [](u8 v) { return v; }); };
    check("S and 5 have distinct fallback glyphs", inked8(s8) && inked8(five8) && std::memcmp(s8, five8, 8) != 0);
}

// ---- The controls page ----

MenuRect binding_cell_rect(int row, int slot) {
    const MenuRect r = menu_item_rect(picture_width, picture_height, kPageControls, row);
    const int first = r.w * 31 / 100, cell = (r.w - first) / 3;
    return {r.x + first + slot * cell, r.y, cell - 2, r.h};
}

// Every cell lies inside the picture, and a click on it selects its row and
// slot and starts a capture there (Esc ends it again).
bool binding_cells_clickable() {
    MenuState& st = menu_state();
    menu_open_page(kPageControls);
    menu_input_capture_step(nullptr);
    frame();
    int good = 0;
    for (int row = 0; row < kProfileRows; ++row)
        for (int slot = 0; slot < 3; ++slot) {
            const MenuRect r = binding_cell_rect(row, slot);
            const bool visible = r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= picture_width &&
                                 r.y + r.h <= picture_height && st.binding_texts[row][slot][0] != '\0';
            vars().mouse_click_pending = true;
            vars().mouse_x = r.x + r.w / 2;
            vars().mouse_y = r.y + r.h / 2;
            menu_input_capture_step(nullptr);
            const bool clicked = !vars().mouse_click_pending && binding_capture_mode() != 0 &&
                                 st.binding_row == row && st.binding_slot == slot;
            vars().mouse_click_pending = false;
            press(kVkEsc);
            if (visible && clicked && binding_capture_mode() == 0) ++good;
            else log_line("[social-test] binding cell row %d slot %d: visible=%d clicked=%d\n", row, slot, visible, clicked);
        }
    return good == kProfileRows * 3;
}

// Whether the game reads the Attack action: QV A in the held actions' word.
bool attack_read(bool pad_present, const PadState& pad) {
    return (buttons_to_qv_keys(keys_buttons_word(pad_present, pad)) & kQvKeyA) != 0;
}

// A key held as the window reports it: up first (the game's read lets go of
// its latch), then down; true when the game reads Attack while it is held
// and not before.
bool key_drives_attack(int vk) {
    const PadState none{};
    push_key(vk, false);
    message_pump();
    const bool before = attack_read(false, none);
    push_key(vk, true);
    message_pump();
    const bool held = attack_read(false, none);
    push_key(vk, false);
    message_pump();
    const bool after = attack_read(false, none);
    return !before && held && !after;
}

void controls_checks(Checks& check) {
    MenuState& st = menu_state();
    check("all 42 binding cells visible and clickable", binding_cells_clickable());

    // As in the pause menu: a capture of the Attack row's pad slot. While it
    // waits, pad A held reaches neither the game nor the bindings; its raw
    // mask is what the cell keeps.
    st.in_game = 1;
    menu_open_page(kPageControls);
    st.item = kAttackRow;
    st.binding_row = kAttackRow;
    st.binding_slot = 2;
    const PadState none = pad_with(0), a = pad_with(kPadButtonA);
    menu_run_action(20);
    menu_input_capture_step(&none);
    const bool blocked = binding_capture_mode() != 0 && !bindings_pad_action_down(a, kAttackRow) &&
                         keys_buttons_word(true, a) == 0;
    menu_input_capture_step(&a);
    check("pause binding retains raw controller and blocks gameplay",
          blocked && binding_capture_mode() == 0 && profile_binding_cell(kAttackRow, 2) == -static_cast<s32>(kPadButtonA));
    menu_input_capture_step(&none);

    // Keys Y and U into the other two slots, pressed in the window.
    for (int slot = 0; slot < 2; ++slot) {
        st.binding_slot = slot;
        menu_run_action(20);
        press(slot == 0 ? kVkY : kVkU);
    }
    PlayerProfile saved;
    bool loaded = true;
    try {
        player_profile_load(saved);
    } catch (const ProfileError&) {
        loaded = false;
    }
    check("three mixed bindings captured", loaded && saved.bindings[kAttackRow][0] == kVkY &&
                                               saved.bindings[kAttackRow][1] == kVkU &&
                                               saved.bindings[kAttackRow][2] == -static_cast<s32>(kPadButtonA));

    // Out of the menu, the game reads them.
    st.in_game = 0;
    vars().menu_active = false;
    check("Y drives attack", key_drives_attack(kVkY));
    check("U drives attack", key_drives_attack(kVkU));
    check("controller A drives attack", !attack_read(true, none) && attack_read(true, a));
    vars().menu_active = true;
    menu_open_page(kPageControls);
    menu_input_capture_step(nullptr);
    check("controls screenshot", screenshot("controls-test.bmp"));
}

// ---- The colour editor and presets ----

std::string& cap_colour() { return player_profile_get().palettes[0][0]; }

// The channel `shift` of a colour text (white when empty).
int channel(const char* hex, int shift) {
    const unsigned v = hex[0] ? static_cast<unsigned>(std::strtoul(hex, nullptr, 16)) : 0xFFFFFFu;
    return static_cast<int>((v >> shift) & 0xFF);
}

// A frame of the capture step with the mouse as the window left it.
void mouse_frame(int x, int y, bool click, bool held) {
    vars().mouse_click_pending = click;
    vars().mouse_button_held = held;
    vars().mouse_x = x;
    vars().mouse_y = y;
    menu_input_capture_step(nullptr);
    vars().mouse_click_pending = false;
    frame();
}

void colour_checks(Checks& check) {
    MenuState& st = menu_state();
    menu_open_page(kPageColors);
    st.color_character = 0;
    st.color_part = 0;
    menu_input_capture_step(nullptr);
    st.item = 2;
    press(kVkReturn);
    const bool editing = st.editing != 0;
    type_text(kTypedColour);
    press(kVkReturn);
    menu_input_capture_step(nullptr);
    PlayerProfile saved;
    try {
        player_profile_load(saved);
    } catch (const ProfileError&) {
    }
    check("color edit saved", editing && !st.editing && std::strcmp(st.hex_color, kTypedColour) == 0 &&
                                  cap_colour() == kTypedColour && saved.palettes[0][0] == kTypedColour);

    // The red slider: a click a quarter along its track, then a drag past
    // its right end.
    const MenuRect red = menu_item_rect(picture_width, picture_height, kPageColors, 3);
    const int track_x = red.x + red.w * 27 / 100, track_w = std::max(1, red.w * 55 / 100);
    const int y = red.y + red.h / 2;
    const int green = channel(st.hex_color, 8), blue = channel(st.hex_color, 0);
    mouse_frame(track_x + track_w / 4, y, true, true);
    mouse_frame(track_x + track_w / 4, y, false, true);
    const int quarter = channel(st.hex_color, 16);
    check("mouse slider changes only red", quarter == track_w / 4 * 255 / track_w && channel(st.hex_color, 8) == green &&
                                               channel(st.hex_color, 0) == blue);
    mouse_frame(red.x + red.w - 1, y, false, true);
    const bool end = channel(st.hex_color, 16) == 255;
    mouse_frame(red.x + red.w - 1, y, false, false);
    check("drag reaches red endpoint", end && cap_colour() == st.hex_color && channel(st.hex_color, 8) == green &&
                                           channel(st.hex_color, 0) == blue);
    check("colors screenshot", screenshot("colors-test.bmp"));

    // A preset of the colours saved under a typed name, then the original
    // colours applied, then the preset again.
    const std::string kept = cap_colour();
    menu_open_page(kPagePresets);
    menu_input_capture_step(nullptr);
    st.item = 2;
    press(kVkReturn);
    type_text(kPresetName);
    press(kVkReturn);
    menu_run_action(27);
    const bool saved_preset = std::strcmp(st.status, "Preset saved.") == 0;
    const int preset = st.preset_index;
    st.preset_index = 0;  // Original
    menu_run_action(28);
    const bool original = cap_colour().empty();
    st.preset_index = preset;
    menu_input_capture_step(nullptr);
    const bool named = std::strcmp(st.preset_display, kPresetName) == 0;
    menu_run_action(28);
    if (!saved_preset || !named) log_line("[social-test] preset: status \"%s\", chosen \"%s\"\n", st.status, st.preset_display);
    check("saved preset reapplies cap color", saved_preset && original && named && cap_colour() == kept);
    check("preset menu screenshot", screenshot("presets-test.bmp"));
}

// ---- The lobby and its chat ----

// Frames of the menu loop's lobby half until `done` or the time is up.
template <typename Done>
bool lobby_frames(Done done) {
    const auto until = Clock::now() + std::chrono::seconds(kLobbySeconds);
    for (;;) {
        frontend_lobby_view_step(lobby_snapshot(), 0);
        if (done()) return true;
        if (Clock::now() >= until) return false;
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

bool chat_has(const char* text) {
    for (const LobbyChatLine& line : lobby_snapshot().chat)
        if (line.text == text) return true;
    return false;
}

void lobby_checks(Checks& check) {
    MenuState& st = menu_state();
    menu_open_page(kPageHost);
    std::snprintf(st.user_name, sizeof st.user_name, "%s", kUserName);
    bool sent = false;
    try {
        sent = frontend_lobby_request(16);
    } catch (const ProfileError& e) {
        log_line("[social-test] create: %s\n", e.what());
    }
    check("create request", sent && player_profile_get().user_name == kUserName);
    const bool connected = sent && lobby_frames([&] { return st.page == kPageLobby && std::strlen(st.room_code) == 6; });
    if (!connected) log_line("[social-test] lobby: \"%s\"\n", lobby_snapshot().message.c_str());
    check("lobby connected", connected);

    // The chat key opens the line; the character it types is not typed.
    press(kVkT, "t");
    check("chat opens without inserting T", connected && chat_input_open() && chat_text().empty() &&
                                                profile_binding_cell(kChatRow, 0) == kVkT);
    // While it is open neither keys nor the pad reach the game.
    vars().menu_active = false;
    push_key(kVkY, true);
    message_pump();
    const bool blocked = chat_input_open() && !attack_read(true, pad_with(kPadButtonA)) &&
                         !bindings_pad_action_down(pad_with(kPadButtonA), kAttackRow) && !host_key_down(kVkY);
    push_key(kVkY, false);
    message_pump();
    vars().menu_active = true;
    check("chat blocks game input", blocked && chat_text().empty());

    type_text(kChatText);
    press(kVkReturn);
    const bool closed = !chat_input_open();
    check("chat delivered to server", connected && closed && lobby_frames([] { return chat_has(kChatText); }));
    check("chat screenshot", screenshot("chat-test.bmp"));
}

// ---- Full screen ----

void fullscreen_checks(Checks& check) {
    menu_open_page(kPageMain);
    const int width = picture_width, height = picture_height;
    void* window = vars().menu_window;
    window_toggle_fullscreen(window);
    for (int i = 0; i < 10; ++i) frame();
    const bool full = window_is_fullscreen();
    check("fullscreen changes render aspect",
          full && picture_height > 0 && picture_width * height != width * picture_height);
    check("fullscreen screenshot", screenshot("fullscreen-test.bmp"));
    if (window_is_fullscreen()) window_toggle_fullscreen(window);
    for (int i = 0; i < 10; ++i) frame();
    check("windowed render size restored", !window_is_fullscreen() && picture_width == width && picture_height == height);
}

}  // namespace

int menu_social_selftest() {
    PlayerProfile& profile = player_profile_get();
    const PlayerProfile kept = profile;
    MenuState& st = menu_state();
    Checks check{&social_test_begin, &social_test_report, &social_test_passed};
    st.in_game = 0;

    logo_checks(check);
    font_checks(check);
    menu_open_page(kPageMain);
    st.item = 0;
    check("logo menu screenshot", screenshot("logo-menu-test.bmp"));
    controls_checks(check);
    colour_checks(check);
    lobby_checks(check);
    fullscreen_checks(check);

    // Leave the room, and give the player their own profile back.
    if (!lobby_snapshot().room.empty()) frontend_lobby_request(19);
    profile = kept;
    player_profile_save(profile);
    log_line("[social-test] RESULT %s\n", check.all() ? "PASS" : "FAIL");
    return check.all() ? 0 : -1;
}
