// A player slot's 4-byte touch record (touching, new touch, x, y) as the HUD
// reads it: the input layer's per-player records, null past their count.
#include "src/framework/soft_reset.h"
#include "src/hud/hud_services.h"

const u8* hud_touch_record(int player) {
    const u8* records = PadState_InputRecords();
    if (!records || player < 0 || static_cast<u32>(player) >= PadState_RecordCount()) return nullptr;
    return records + kInputRecordBytes * static_cast<u32>(player);
}
