// Stand-ins for online play until it is built (transport, session,
// fan-out and owner sync): there is no transport, no session runs, the
// run is solo with one player and nothing to restore, no pump is installed and
// no touch is injected.

#include "hal/boot/boot_services.h"
#include "hal/memory/memory_helper_services.h"
#include "hal/online/comms_config.h"
#include "hal/online/comms_seam.h"
#include "host/frame/frame_loop_services.h"
#include "host/startup/session_services.h"
#include "host/frame/selftest/selftest_services.h"
#include "host/startup/session.h"
#include "host/frame/world/world_render_services.h"
#include "render/input/input_services.h"
#include "host/frame/input/input_step_services.h"
#include "render/twod/twod_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/stage/stage_services.h"

WEAK int game_local_player_slot() { return 0; }
WEAK void comms_session_step() {}
WEAK void comms_session_request_seat(u32) {}
WEAK void comms_frame_step(int) {}
WEAK void comms_level_checkpoint(const char*) {}
WEAK void comms_link_state(int* linked, int* players, u64* completed_round) {
    if (linked) *linked = 0;
    if (players) *players = 1;
    if (completed_round) *completed_round = 0;
}
WEAK void comms_wait_hook_install(void (*)(int)) {}
// The conductor's thread-sleep pump: none is installed, so the game's own
// waits run without servicing the transport between its calls.
WEAK void comms_pump_install() {}

WEAK bool comms_fanout_enabled() { return false; }
WEAK void fanout_capture() {}
WEAK void fanout_key_read() {}
WEAK void owner_sync_enter() {}
WEAK void owner_sync_leave() {}
WEAK void owner_input_step() {}
WEAK void wide_frame_input() {}

WEAK bool adventure_player_shown(int) { return true; }
WEAK bool comms_touch_inject(int*, int*) { return false; }
WEAK void fanout_host_keys_publish(u16) {}

// The comms block: a seed of 0, a status halfword and the ready byte as host
// statics (a lone console is always ready), the comms state byte.
WEAK u32 GetCommsWord() { return 0; }
WEAK u16& comms_status_halfword() {
    static u16 status = 0;
    return status;
}
WEAK u8& comms_ready_byte() {
    static u8 ready = 1;
    return ready;
}
WEAK u8& comms_state_byte() {
    static u8 state = 0;
    return state;
}

// The game's multiplayer words as the status lines show them: all zero until
// the multiplayer step and the fan-out are hosted.
WEAK void comms_local_input_words(CommsInputWords* out) {
    if (out) *out = CommsInputWords{};
}
WEAK void comms_slot_words(int, CommsSlotWords* out) {
    if (out) *out = CommsSlotWords{};
}
