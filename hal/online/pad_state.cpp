// The game's pad-state block and per-player input records are the input
// fan-out's key and touch words: slot i's held and newly pressed keys at 4i of
// the block, its touch now, touch changed, x and y at 4i of the records. The
// game's own readers take the first four slots.
#include "hal/online/fanout.h"
#include "src/framework/soft_reset.h"

static_assert(sizeof(PadData) == 4 && sizeof(TouchInfo) == kInputRecordBytes);
static_assert(sizeof(FanoutWords::pad) >= kPadStateBytes);

u8* PadState_Block() { return reinterpret_cast<u8*>(fanout_words().pad); }
u8* PadState_InputRecords() { return reinterpret_cast<u8*>(fanout_words().touch); }
u32 PadState_RecordCount() { return kPadStateBytes / sizeof(PadData); }

