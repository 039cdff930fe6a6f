// Stand-ins for the game's input layer until it is hosted: the pad-state block
// and the four per-player input records are host statics, and the soft-reset
// combination is never held.

#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/framework/soft_reset.h"

namespace {
u8 g_pad_state[kPadStateBytes];
u8 g_input_records[4 * kInputRecordBytes];
}  // namespace

WEAK u8* PadState_Block() { return g_pad_state; }
WEAK u8* PadState_InputRecords() { return g_input_records; }
WEAK u32 PadState_RecordCount() { return 4; }
WEAK u8 ResetComboByte() { return 0; }

// No session record, and the sticks point nowhere.
WEAK bool game_session_record_present() { return false; }
WEAK s16 player_input_stick_yaw() { return 0; }
WEAK s16 player_view_yaw(int) { return 0; }

// The driving pad's controller record is a host static at rest.
WEAK const ControllerRecord* player_controller_record() {
    static ControllerRecord record;
    return &record;
}
