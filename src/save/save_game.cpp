// The game's save: the current file's 68-byte record written to its backup
// slot (marked as written) and, when that went through, the 740-byte shared
// record after it. The file number is the save block's own byte, which a
// savestate or a damaged image may hold out of range: such a number writes
// nothing, with one line.
#include <cstdio>

#include "qvo/backup/backup_services.h"
#include "qvo/backup/save_blocks.h"
#include "src/save/save_data.h"

namespace {
constexpr u32 kCurrentFileOffset = 0x328;
constexpr u32 kFiles = 3;
}  // namespace

void SaveGame() {
    u8* block = reinterpret_cast<u8*>(data_0209caa0());
    const u32 file = block[kCurrentFileOffset];
    if (file >= kFiles) {
        std::fprintf(stderr, "[save] the current save file number %u is not 0-2: nothing was saved\n", file);
        return;
    }
    if (!SaveData::WriteSlot(file, block)) return;
    save_block_write(data_0209cae4(), kSecondRecordBytes, kSaveExtraSlot);
}
