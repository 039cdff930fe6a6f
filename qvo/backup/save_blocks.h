// The game's save blocks: each is a 16-bit checksum, the 8-byte magic "qv pello"
// and the payload, stored twice (at slot x 128 in the first half of the chip and
// again in the second half), so that a damaged first copy still leaves a good one.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kSaveBlockStride = 128;
inline constexpr u32 kSaveBlockHeader = 10;  // checksum and magic
inline constexpr char kSaveBlockMagic[8] = {'q', 'v', ' ', 'p', 'e', 'l', 'l', 'o'};
inline constexpr u32 kSaveFileRecordSize = 68;
inline constexpr u32 kSaveExtraRecordSize = 740;
inline constexpr u32 kSaveExtraSlot = 3;

// The header in front of every payload (little-endian checksum).
struct SaveBlock {
    u8 checksum[2];
    char magic[8];
};
static_assert(sizeof(SaveBlock) == kSaveBlockHeader);

enum SaveBlockResult : s32 { kSaveBlockOk = 0, kSaveBlockFailed = 1, kSaveBlockBlank = 2 };

// The checksum: the sum of the magic's bytes, then for each payload byte a
// rotate left by one and an exclusive or.
u16 save_block_checksum(const void* payload, u32 length);

// Whether saving is off (game mode 2): the block reads and writes then touch
// nothing and answer 1.
bool save_blocks_off();

// Writes both copies of the block; 0 success, 1 failure.
s32 save_block_write(const void* payload, u32 length, u32 slot);
// Reads the first good copy into payload: 0 loaded, 1 corrupt or failed, 2 blank.
s32 save_block_read(void* payload, u32 length, u32 slot);
// Writes the current save file's record to its slot and the shared record to
// slot 3; true only when both writes succeed.
bool save_file_and_extra_write();
