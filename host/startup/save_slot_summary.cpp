// The save-slot summary the front end shows for a save image: whether the
// slot's file is good, damaged or erased, its stars and its character (the
// payload's byte 65).
#include <bit>
#include <cstring>

#include "frontend/menu/menu_state.h"
#include "host/startup/session.h"
#include "qvo/backup/save_blocks.h"

namespace {

constexpr std::size_t kImageSize = 8192;
constexpr std::size_t kBackupHalf = 4096;
constexpr std::size_t kErasedPrefix = 78;

// The block at `offset` has the magic and a checksum that matches its record.
bool block_good(const u8* block) {
    if (std::memcmp(block + 2, kSaveBlockMagic, sizeof kSaveBlockMagic) != 0) return false;
    const u16 stored = static_cast<u16>(block[0] | block[1] << 8);
    return save_block_checksum(block + kSaveBlockHeader, kSaveFileRecordSize) == stored;
}

bool erased(const u8* block) {
    for (std::size_t i = 0; i < kErasedPrefix; ++i)
        if (block[i] != 0xFF) return false;
    return true;
}

}  // namespace

void save_slot_summary(SaveSlotSummary* out, const u8* image, std::size_t image_size, int slot) {
    if (!out) return;
    *out = SaveSlotSummary{0, 0, 0, 3};
    if (!image || slot < 0 || slot > 2) return;
    if (image_size != kImageSize) {
        out->damaged = 1;
        return;
    }
    const u8* copies[2] = {image + static_cast<std::size_t>(slot) * kSaveBlockStride,
                           image + kBackupHalf + static_cast<std::size_t>(slot) * kSaveBlockStride};
    for (const u8* block : copies) {
        if (!block_good(block)) continue;
        const u8* payload = block + kSaveBlockHeader;
        out->exists = 1;
        out->value65 = payload[65] >= 4 ? 3 : payload[65];
        int stars = 0;
        for (int i = 20; i <= 49; ++i) stars += std::popcount(static_cast<unsigned>(payload[i]));
        out->stars = stars;
        return;
    }
    if (!(erased(copies[0]) && erased(copies[1]))) out->damaged = 1;
}
