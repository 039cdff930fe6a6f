/*
 * Stores and loads checksummed save blocks, each kept as two copies half a chip apart. Writing and
 * reading both check the game mode and the bounds first, then allocate a card lock id, hold the
 * backup lock around each copy, and free the id on every way out. Reading turns to the second copy
 * only when the first fails its checks. The combined save at the end puts two records through the
 * same write path.
 */
#include "qvo/backup/save_blocks.h"

#include <cstdio>
#include <cstring>

#include "qvo/backup/backup.h"
#include "qvo/backup/backup_services.h"
#include "qvo/backup/card_backup.h"

namespace {

constexpr u32 kFileSlots = 3;                    // save files 0-2
constexpr u32 kCurrentFileOffset = 0x328;

// The chip offset of the first copy, when a payload of `length` fits there.
bool block_offset(u32 length, u32 slot, u32* offset) {
    const u64 half = backup_info().size / 2;
    // The sums are 64-bit so that a huge slot or length cannot wrap, and `at` is tested first so
    // that half - at stays positive. Slot 31 starts at 3968 and has room for 118 payload bytes;
    // slot 32 is refused. Only the half's end is checked, not the stride, so a long block covers
    // the slots after it.
    const u64 at = u64{slot} * kSaveBlockStride;
    if (at >= half || u64{length} + kSaveBlockHeader > half - at) return false;
    *offset = static_cast<u32>(at);
    return true;
}

// Compared by size because the magic has no terminating zero.
bool magic_matches(const char* magic) { return std::memcmp(magic, kSaveBlockMagic, sizeof kSaveBlockMagic) == 0; }

u16 stored_checksum(const u8* bytes) { return static_cast<u16>(bytes[0] | bytes[1] << 8); }

// One copy: checksum, magic and payload, each a write-and-verify transfer.
bool write_copy(u32 offset, const u8* checksum, const void* payload, u32 length) {
    // The chain stops at the first failure. If the payload fails after a new checksum went out,
    // the mismatch shows up when the copy is read.
    return card_backup_write(offset, checksum, 2, nullptr, nullptr, false) &&
           card_backup_write(offset + 2, kSaveBlockMagic, sizeof kSaveBlockMagic, nullptr, nullptr, false) &&
           card_backup_write(offset + kSaveBlockHeader, payload, length, nullptr, nullptr, false);
}

// Fills the caller's payload before anything is checked; judging the copy is left to
// save_block_read.
bool read_copy(u32 offset, u8* checksum, char* magic, void* payload, u32 length) {
    return card_backup_read(offset, checksum, 2, nullptr, nullptr, false) &&
           card_backup_read(offset + 2, magic, sizeof kSaveBlockMagic, nullptr, nullptr, false) &&
           card_backup_read(offset + kSaveBlockHeader, payload, length, nullptr, nullptr, false);
}

}  // namespace

u16 save_block_checksum(const void* payload, u32 length) {
    u32 c = 0;
    // The magic's bytes add up to 0x0323, which is also the checksum of an empty payload. One
    // payload byte 0x01 rotates that to 0x0646 and gives 0x0647.
    for (char m : kSaveBlockMagic) c += static_cast<u8>(m);
    c &= 0xFFFF;
    const u8* bytes = static_cast<const u8*>(payload);
    for (u32 i = 0; i < length; ++i) {
        c = ((c << 1) | (c >> 15)) & 0xFFFF;
        c ^= bytes[i];
    }
    return static_cast<u16>(c);
}

bool save_blocks_off() { return GetGameMode() == 2; }

s32 save_block_write(const void* payload, u32 length, u32 slot) {
    if (save_blocks_off()) return kSaveBlockFailed;
    u32 offset;
    if (!block_offset(length, slot, &offset)) return kSaveBlockFailed;
    const u32 half = backup_info().size / 2;
    const u16 sum = save_block_checksum(payload, length);
    const u8 checksum[2] = {static_cast<u8>(sum), static_cast<u8>(sum >> 8)};

    s32 id = card_lock_id_alloc();
    if (id < 0) return kSaveBlockFailed;
    card_access_lock(id, kCardAccessBackup);
    // When this fails the second half has not been touched, so the slot's previous second copy is
    // still there to read.
    if (!write_copy(offset, checksum, payload, length)) {
        card_access_unlock(id, kCardAccessBackup);
        card_lock_id_free(id);
        return kSaveBlockFailed;
    }
    // The second copy only after the first is written and verified, so that a
    // failure here leaves the first one good.
    card_access_unlock(id, kCardAccessBackup);
    // Letting the lock go between the copies gives a waiting thread a turn at the card; the id
    // stays allocated throughout.
    card_access_lock(id, kCardAccessBackup);
    bool ok = write_copy(half + offset, checksum, payload, length);
    card_access_unlock(id, kCardAccessBackup);
    card_lock_id_free(id);
    // A failed second copy is reported as a failure even though the first copy already holds the
    // new data.
    return ok ? kSaveBlockOk : kSaveBlockFailed;
}

// The payload buffer is read into directly, so after a failed or blank result its old contents may
// be gone.
s32 save_block_read(void* payload, u32 length, u32 slot) {
    if (save_blocks_off()) return kSaveBlockFailed;
    u32 offset;
    if (!block_offset(length, slot, &offset)) return kSaveBlockFailed;
    const u32 half = backup_info().size / 2;

    s32 id = card_lock_id_alloc();
    if (id < 0) return kSaveBlockFailed;
    u8 checksum[2];
    char magic[sizeof kSaveBlockMagic];
    card_access_lock(id, kCardAccessBackup);
    bool read = read_copy(offset, checksum, magic, payload, length);
    card_access_unlock(id, kCardAccessBackup);
    // Kept apart because the second read overwrites the magic buffer, and the blank test below
    // needs the answer for both copies.
    bool first_magic = false;
    if (read) {
        first_magic = magic_matches(magic);
        if (first_magic && save_block_checksum(payload, length) == stored_checksum(checksum)) {
            card_lock_id_free(id);
            return kSaveBlockOk;
        }
    }
    card_access_lock(id, kCardAccessBackup);
    if (!read_copy(half + offset, checksum, magic, payload, length)) {
        card_access_unlock(id, kCardAccessBackup);
        card_lock_id_free(id);
        return kSaveBlockFailed;
    }
    card_access_unlock(id, kCardAccessBackup);
    card_lock_id_free(id);
    const bool second_magic = magic_matches(magic);
    if (!second_magic && !first_magic) return kSaveBlockBlank;
    // A block is written to the first half before the second: a first copy
    // that is not good beside a second that carries the magic was damaged.
    if (second_magic && save_block_checksum(payload, length) == stored_checksum(checksum)) {
        if (read) std::fprintf(stderr, "[save] save slot %u's first copy is damaged; its second copy is read\n", slot);
        return kSaveBlockOk;
    }
    std::fprintf(stderr, "[save] save slot %u is damaged in both copies: it reads as damaged\n", slot);
    return kSaveBlockFailed;
}

bool save_file_and_extra_write() {
    u8* block = reinterpret_cast<u8*>(data_0209caa0());
    // The file number is a single byte at that byte offset, hence the u8 view of the block.
    const u32 file = block[kCurrentFileOffset];
    bool file_ok = false;
    // A file number outside 0-2 would put the record over the shared record.
    if (file < kFileSlots) {
        file_ok = save_block_write(block, kSaveFileRecordSize, file) == kSaveBlockOk;
    } else {
        std::fprintf(stderr, "[backup] the current save file number %u is not 0-2; its record was not written\n",
                     file);
    }
    // Runs whatever happened to the file record, so a bad file number does not cost the shared
    // record. With its header it takes 750 bytes from offset 384, clear of the three file slots
    // below.
    bool extra_ok = save_block_write(data_0209cae4(), kSaveExtraRecordSize, kSaveExtraSlot) == kSaveBlockOk;
    return file_ok && extra_ok;
}
