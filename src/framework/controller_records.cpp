// The players' controller records: four 24-byte records in player order, in the
// console image (the game's static data), so a savestate carries them. The
// controller update (src/stage) fills them each frame; the stage frame copies
// them for the Player states. Beside them, each player's versus character
// choice (one byte a player), which the soft reset keeps in versus play.
#include <cstring>

#include "hosting/image_band.h"
#include "src/framework/soft_reset.h"

namespace {
inline constexpr int kControllerRecords = 4;
struct ControllerRecords {
    u8 records[kControllerRecords][kPlayerGameRecordBytes];
};
struct VersusCharacters {
    u8 characters[kControllerRecords];
};
}  // namespace

VX_IMAGE_BAND_OBJECT(ControllerRecords, vornax_band_controller_records, 96);
VX_IMAGE_BAND_OBJECT(VersusCharacters, vx_versus_characters, 16);

u8* PlayerTable_GameRecord(int player) {
    if (player < 0 || player >= kControllerRecords) return nullptr;
    return vornax_band_controller_records.records[player];
}

u8 PlayerTable_VersusCharacter(int player) {
    return player >= 0 && player < kControllerRecords ? vx_versus_characters.characters[player] : 0;
}
void PlayerTable_SetVersusCharacter(int player, u8 character) {
    if (player >= 0 && player < kControllerRecords) vx_versus_characters.characters[player] = character;
}
