// The soft reset's latch: once a frame the host and the scene runner check the
// reset button combination; while it is held (and no scene inhibits the reset)
// the latch rises once, the scene base then fades out to the title and the
// boot scene clears the latch when it performs the reset. While the latch is
// up each check clears the players' input and resets their game records.
//
// Start: nothing to start; the three bytes are 0. Stop: never. State: the
// latch, combination-held and reset-inhibit bytes are host statics of this
// unit (the latch is the word the frame loop's census reads as data_0209f1e0,
// the held byte data_0209f1dc); the pad state, the input records, the
// players' game records and the combination byte are the input layer's and the
// player table's. Registers: none. Game thread only.
#pragma once

#include <cstring>

#include "hosting/types.h"
#include "src/game_services.h"

struct SoftResetState {
    u8 latch;    // set when the reset combination was pressed; cleared by the boot scene
    u8 held;     // set with the latch; cleared once the combination is released
    u8 inhibit;  // non-zero while a scene must not be reset
};
SoftResetState& soft_reset_state();

// The once-a-frame check (see above).
void CheckSoftResetLatch();
u8 soft_reset_latch();
void soft_reset_latch_clear();
// The reset-inhibit byte, set and cleared by the scenes that must not be reset.
u8& soft_reset_inhibit();
// The latch and held bytes as the frame loop's census prints them.
u32 data_0209f1e0();
u32 data_0209f1dc();

// Each player's 24-byte game record (its controller record) zeroed but for its
// character byte (in a versus match the character the player chose), and its
// touch settle byte set to 5.
void ResetPlayerInputRecords();

// The players' 24-byte game records: the character byte and the byte the
// reset sets to 5.
inline constexpr u32 kPlayerGameRecordBytes = 24;
inline constexpr u32 kPlayerGameRecordCharacter = 22;
inline constexpr u32 kPlayerGameRecordResetByte = 18;
// The pad-state block (per player a held and a newly-pressed word) and the
// per-player 4-byte input records.
inline constexpr u32 kPadStateBytes = 16;
inline constexpr u32 kInputRecordBytes = 4;

// ---- What the check needs of the input layer and the player table ----

// The 16-byte pad-state block, the input records and their count.
u8* PadState_Block();
u8* PadState_InputRecords();
u32 PadState_RecordCount();
// Player n's word of the pad-state block: held keys at +0, newly pressed at
// +2; 0 without a block or for a player the block does not hold.
inline u16 PadState_Word(int player, u32 at) {
    const u8* pad = PadState_Block();
    if (!pad || player < 0 || static_cast<u32>(player) * 4 + at + 2 > kPadStateBytes) return 0;
    u16 word;
    std::memcpy(&word, pad + 4 * static_cast<u32>(player) + at, sizeof word);
    return word;
}
// Non-zero while the soft-reset button combination is held.
u8 ResetComboByte();
// Player n's 24-byte game record (null when there is none; the game keeps four,
// src/framework/controller_records.cpp), the player count and the versus
// character choice of player n.
u8* PlayerTable_GameRecord(int player);
// (game_player_count: src/game_services.h.) The versus character choice is
// the versus entry's to write; a player past the four reads 0 and writes
// nothing.
u8 PlayerTable_VersusCharacter(int player);
void PlayerTable_SetVersusCharacter(int player, u8 character);
// The play mode byte: 1 in a versus match.
u8 game_play_mode();
