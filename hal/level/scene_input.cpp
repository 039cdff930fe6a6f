// The input of a windowed scene frame: the window's messages, the full-screen
// and statistics keys, the pad through its focus gate, scripts and layout
// learning, the debug menu's input, and the key word the scene publishes.
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/input/input_step_services.h"
#include "host/frame/quit_message.h"
#include "render/input/bindings.h"
#include "render/input/host_key.h"
#include "render/input/pad_backend.h"
#include "render/input/pad_learn.h"
#include "render/window/window.h"

namespace {

constexpr int kVkF3 = 0x72, kVkF11 = 0x7A, kVkF12 = 0x7B;
constexpr u16 kMenuButton = 0x2000;

bool g_stats_on = false;
bool g_f3 = false, g_f11 = false, g_f12 = false;
bool g_menu_was_open = false;
bool g_menu_button_masked = false;
u16 g_last_keys = 0;

bool edge(int vk, bool& last) {
    const bool down = host_key_down(vk);
    const bool pressed = down && !last;
    last = down;
    return pressed;
}

}  // namespace

bool scene_stats_overlay_on() { return g_stats_on; }

int scene_host_input(void* window, int frame, PadState* pad, bool focused) {
    if (message_pump()) return 1;
    if (scene_run_hidden()) return 0;
    // Both keys' edges are taken every frame, so that each tracks its own state.
    const bool f11 = edge(kVkF11, g_f11);
    const bool f12 = edge(kVkF12, g_f12);
    if (f11 || f12) window_toggle_fullscreen(window);
    if (edge(kVkF3, g_f3)) g_stats_on = !g_stats_on;

    bool present = pad_get_state(pad);
    pad_focus_gate(&present, pad, focused);
    host_pad_script(frame, &present, pad);
    pad_layout_learn_frame(&present);
    const bool menu = debug_menu_is_open();
    debug_menu_input(present, *pad);
    // The button that closed the debug menu does nothing more until it is let go.
    if (g_menu_was_open && !debug_menu_is_open()) g_menu_button_masked = true;
    g_menu_was_open = debug_menu_is_open();
    if (g_menu_button_masked) {
        if (present && (pad->buttons & kMenuButton))
            pad->buttons = static_cast<u16>(pad->buttons & ~kMenuButton);
        else
            g_menu_button_masked = false;
    }

    u16 keys = 0;
    if (!menu) {
        if (bindings_key_action_down(0) || bindings_key_action_down(4)) keys |= 0x40;
        if (bindings_key_action_down(1) || bindings_key_action_down(5)) keys |= 0x80;
        if (bindings_key_action_down(2) || bindings_key_action_down(6)) keys |= 0x20;
        if (bindings_key_action_down(3) || bindings_key_action_down(7)) keys |= 0x10;
        if (bindings_key_action_down(12)) keys |= 0x08;
        if (bindings_key_action_down(13)) keys |= 0x04;
        keys |= static_cast<u16>(buttons_to_qv_keys(keys_buttons_word(present, *pad)) & 0x0F03);
        if (present) {
            // The walk rows of the bindings (right, left, up, down); the pad's
            // own buttons (jump, attack, ...) give no direction.
            if (bindings_pad_action_down(*pad, 3)) keys |= 0x10;
            if (bindings_pad_action_down(*pad, 2)) keys |= 0x20;
            if (bindings_pad_action_down(*pad, 0)) keys |= 0x40;
            if (bindings_pad_action_down(*pad, 1)) keys |= 0x80;
            if (bindings_pad_key_down(*pad, 4)) keys |= 0x08;
            if (bindings_pad_key_down(*pad, 5)) keys |= 0x04;
        }
    }
    scene_key_word() = keys;
    if (!comms_fanout_enabled()) {
        const u16 pressed = static_cast<u16>(keys & ~g_last_keys);
        game_keys_current(0) = keys;
        game_keys_pressed(0) = pressed;
        game_keys_pressed_copy(0) = pressed;
        game_pad_record_store(0, keys, pressed);
    }
    g_last_keys = keys;
    return 0;
}

int scene_window_messages(void* window, int frame) {
    PadState pad{};
    return scene_host_input(window, frame, &pad, input_window_has_focus());
}
