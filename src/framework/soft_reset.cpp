#include "src/framework/soft_reset.h"
#include "hosting/image_band.h"
#include "src/framework/scene_services.h"
#include "src/scenes/scenes_services.h"

#include <cstring>

namespace {
// The reset latch is the world's: it travels with the image.
VX_IMAGE_BAND_OBJECT(SoftResetState, vx_soft_reset, 16);

// While the latch is up: the players' input is cleared and each player's game
// record is reset.
void clear_players() {
    if (u8* pad = PadState_Block()) std::memset(pad, 0, kPadStateBytes);
    if (u8* records = PadState_InputRecords()) {
        const u32 count = PadState_RecordCount();
        for (u32 i = 0; i < count; ++i) {
            u8* record = records + i * kInputRecordBytes;
            record[0] = 0;
            record[1] = 0;
        }
    }
    ResetPlayerInputRecords();
}
}  // namespace

void ResetPlayerInputRecords() {
    const int players = game_player_count();
    const bool versus = game_play_mode() == 1;
    for (int n = 0; n < players; ++n) {
        u8* record = PlayerTable_GameRecord(n);
        if (!record) continue;
        const u8 character = versus ? PlayerTable_VersusCharacter(n) : record[kPlayerGameRecordCharacter];
        std::memset(record, 0, kPlayerGameRecordBytes);
        record[kPlayerGameRecordCharacter] = character;
        record[kPlayerGameRecordResetByte] = 5;
    }
}

SoftResetState& soft_reset_state() { return vx_soft_reset; }

void CheckSoftResetLatch() {
    SoftResetState& s = vx_soft_reset;
    if (s.latch) {
        clear_players();
        return;
    }
    if (s.held) {
        // The latch may rise again only after the combination was released.
        if (ResetComboByte() == 0) s.held = 0;
        return;
    }
    if (s.inhibit == 0 && ResetComboByte() != 0) {
        s.latch = 1;
        s.held = 1;
    }
}

u8 soft_reset_latch() { return vx_soft_reset.latch; }
void soft_reset_latch_clear() { vx_soft_reset.latch = 0; }
u8& soft_reset_inhibit() { return vx_soft_reset.inhibit; }
u32 data_0209f1e0() { return vx_soft_reset.latch; }
u32 data_0209f1dc() { return vx_soft_reset.held; }

// What a soft reset leaves behind, cleared by the title as it starts: the
// latch, the reset fade (so that the next reset fades from its start again)
// and the music's volume and fade.
void ClearSoftResetState() {
    soft_reset_latch_clear();
    reset_fade_set(nullptr);
    Sound::ResetMusicVolume();
}
