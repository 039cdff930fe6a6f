// A player's input record as the HUD reads it. The HUD's view starts at the
// held-keys word (offset 4 of the players' 24-byte game records), so its held
// and pressed keys are the view's first two halfwords, its touch-panel byte
// the record's byte 20 and its touch mode the record's byte 22.
#include "src/framework/soft_reset.h"
#include "src/hud/hud_services.h"

namespace {
constexpr u32 kHeldKeysAt = 4;
}  // namespace

u8* hud_input_record(int player) {
    u8* record = PlayerTable_GameRecord(player);
    return record ? record + kHeldKeysAt : nullptr;
}
