// Stand-ins for online play until it is built (owner sync and the comms
// block's words): the run is solo with one player and nothing to restore.

#include "hal/boot/boot_services.h"
#include "hal/memory/memory_helper_services.h"
#include "hal/online/comms_config.h"
#include "hal/online/comms_conductor.h"
#include "hal/online/comms_seam.h"
#include "hal/online/mp_frame_step.h"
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
WEAK void comms_link_state(int* linked, int* players, u64* completed_round) {
    if (linked) *linked = 0;
    if (players) *players = 1;
    if (completed_round) *completed_round = 0;
}

WEAK bool adventure_player_shown(int) { return true; }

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

// The console system's wake of the game's waiting thread: no thread waits on
// the session's handshake until that wait is hosted.
WEAK void os_wake_waiting_thread() {}
