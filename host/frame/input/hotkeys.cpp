// The host hotkeys: keys that act outside the game, each on the pass where it
// goes down.
#include <cstdio>

#include "hal/savestate/savestate.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/host_input.h"
#include "host/frame/input/input_step_services.h"
#include "render/input/host_key.h"
#include "render/window/window.h"
#include "host/settings/env_switch.h"

namespace {

constexpr int kVkF3 = 0x72, kVkF4 = 0x73, kVkF8 = 0x77, kVkF9 = 0x78, kVkF11 = 0x7A, kVkF12 = 0x7B;
enum Latch { kLatchF3, kLatchFullscreen, kLatchF4, kLatchF8, kLatchF9 };

// Fires on the pass where the key is down and was not down in the last one.
bool edge(FramePass& p, int latch, bool down) {
    const bool fire = down && !p.hotkey_latch[latch];
    p.hotkey_latch[latch] = down;
    return fire;
}

void cycle_character(FramePass& p) {
    StartupState& s = p.state;
    int linked = 0, players = 1;
    comms_link_state(&linked, &players, nullptr);
    if (linked && players > 1) {
        std::fprintf(stderr,
                     "[chr] F4 refused: the character cycle is local only (link=%d players=%d) and would desync the session\n",
                     linked, players);
        return;
    }
    const int next = (s.local_character + 1) % 4;
    std::fprintf(stderr, "[chr] F4 becoming %s\n", character_name(next));
    if (s.player) player_swap_character(s.player, next);
    s.local_character = next;
    hostcam_target_snap();
}

}  // namespace

void hotkeys_step(FramePass& p) {
    StartupState& s = p.state;
    host_key_set_frame(static_cast<int>(s.frame));
    if (edge(p, kLatchF3, host_key_down(kVkF3))) s.overlay = !s.overlay;
    if (edge(p, kLatchFullscreen, host_key_down(kVkF12) || host_key_down(kVkF11))) window_toggle_fullscreen(s.window);
    if (edge(p, kLatchF4, host_key_down(kVkF4))) cycle_character(p);
    if (edge(p, kLatchF8, host_key_down(kVkF8))) savestate_key_save("F8", true);
    if (edge(p, kLatchF9, host_key_down(kVkF9)) && savestate_key_load()) {
        hostcam_target_snap();
        census_and_reseat(p, "after an F9 restore");
    }
}

// After a restore: the census of the restored world and the re-seat of the frame loop's references
// on the world's own player, camera and Stage.
void census_and_reseat(FramePass& p, const char* label) {
    static const bool census = switch_present("VORNAX_SS_CENSUS");
    static const bool no_reseat = switch_present("VORNAX_SS_NO_RESEAT");
    if (census) savestate_census(label, p.state.player, p.state.camera);
    if (!no_reseat) savestate_reseat(label);
}
