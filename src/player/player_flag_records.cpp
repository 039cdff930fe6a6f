// The per-player flag records (36 bytes each, in the game's per-player table)
// and the small globals beside them: the flag queries other parts of the game
// read (five of them audited: each reports its full value and its byte to the
// narrow-return hook when one is installed), the local player's flags copied
// into the global flag bytes, the area table's done bytes, the two-word clear,
// the host latch and the setting bit. The small globals (the flag bytes, the
// host halfword and latch, the restart latch) live in the console image, so
// that a savestate carries them.
#include "hosting/image_band.h"
#include "src/player/player.h"
#include "src/framework/small_game_routines.h"
#include "src/framework/whole_register.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage.h"

namespace {

constexpr u32 kNarrowKind = 1;
constexpr u8 kLocalFlagsKept = 0x8F;
constexpr u16 kHostLatchBit = 0x1000;
constexpr u32 kSettingByte = 21;
// The player's bit of the second flag word, shifted by the current slot.
constexpr u32 kPlayerBit = 0x8000000;
constexpr int kLastBitSlot = 4;  // a shift past it would leave the word

// The flag bytes are a whole flag record: what this console publishes becomes
// its record on the others (byte 4 the control mode, byte 16 the flight forms).
struct PlayerSmallGlobals {
    u8 flagBytes[kPlayerRecordBytes];
    u16 hostHalfword;
    u8 hostLatch;
    u8 restartLatch;
};

// Byte n of player's record; 0 for a player or byte outside the table.
u8 record_byte(int player, int n) {
    if (player < 0 || player >= kPlayerRecords || n < 0 || u32(n) >= kPlayerRecordBytes) return 0;
    const u8* record = game_player_record(player);
    return record ? record[n] : 0;
}

u8 audited(u32 full, const char* name, const void* caller) {
    const u8 byte = u8(full);
    if (NarrowReturnHook hook = narrow_return_hook()) hook(full, byte, kNarrowKind, name, caller);
    return zero_extended_byte(byte);
}

}  // namespace

VX_IMAGE_BAND_OBJECT(PlayerSmallGlobals, vx_player_small_globals, 48);

u8* game_flag_bytes(u32* count) {
    *count = sizeof vx_player_small_globals.flagBytes;
    return vx_player_small_globals.flagBytes;
}
u16* game_host_halfword() { return &vx_player_small_globals.hostHalfword; }
u8* game_host_latch() { return &vx_player_small_globals.hostLatch; }
u8* game_restart_latch() { return &vx_player_small_globals.restartLatch; }

u8 GetPlayerFlagByte(int player, int n) {
    return audited(record_byte(player, n), "GetPlayerFlagByte", __builtin_return_address(0));
}
u8 IsPlayerWarping(int player) {
    return audited((record_byte(player, 0) >> 4) & 7, "IsPlayerWarping", __builtin_return_address(0));
}
u8 func_02020168() { return audited((record_byte(0, 2) & 0x20) != 0, "func_02020168", __builtin_return_address(0)); }
u8 func_020201f0(int player) {
    return audited((record_byte(player, 2) & 0x10) != 0, "func_020201f0", __builtin_return_address(0));
}
u8 func_02020364(int player) {
    return audited((record_byte(player, 0) & 0x08) != 0, "func_02020364", __builtin_return_address(0));
}
u8 GetPlayerFlagBits4(int player) { return record_byte(player, 4) & 3; }

void CopyLocalPlayerFlags(int player) {
    if (player != GetLocalPlayerIndex()) return;
    SetGlobalFlagByte(0, record_byte(player, 0) & kLocalFlagsKept);
}

int SetGlobalFlagByte(int index, u8 value) {
    u32 count = 0;
    u8* bytes = game_flag_bytes(&count);
    if (bytes && index >= 0 && u32(index) < count) bytes[index] = value;
    return index;
}

void SetRecordFlagByIndex(int n) {
    if (u8* done = area_record_done_byte(n)) *done = 1;
}
void ClearRecordFlagByIndex(int n) {
    if (u8* done = area_record_done_byte(n)) *done = 0;
}

void ClearPair(u32* pair) { pair[0] = pair[1] = 0; }

u32 ConsumeHostLatch() {
    if (u16* word = game_host_halfword()) *word |= kHostLatchBit;
    u8* latch = game_host_latch();
    if (!latch || !*latch) return 0;
    *latch = 0;
    return 1;
}

u8 GetSettingBit0() {
    const auto* record = reinterpret_cast<const u8*>(stage_level_header());
    return record ? record[kSettingByte] & 1 : 0;
}

void Player::MarkPlayerBit() {
    if (!CheckCharAndModeBytes()) return;
    const int slot = game_current_player_index();
    s32* word = game_second_flag_word_ref();
    if (!word || slot < 0 || slot > kLastBitSlot) return;
    *word = s32(u32(*word) | (kPlayerBit << slot));
}
