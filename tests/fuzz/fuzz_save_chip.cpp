// The save chip: the input is the save file. It is loaded as the chip image
// (any size; only an 8 KiB file is taken) and every save block the game reads
// is read from it, each into a buffer of exactly its length. The front end's
// save-slot summary reads the same file.
#include <cstdint>
#include <string>

#include "frontend/menu/menu_state.h"
#include "host/startup/session.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "qvo/backup/backup.h"
#include "qvo/backup/save_blocks.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_console_up();
    static const std::string path = fuzz_scratch() + "/save/vornax.sav";
    static const bool once = [] {
        env_set("VORNAX_SAVE_PATH", path.c_str());
        return true;
    }();
    (void)once;
    fuzz_write(path, data, size);
    backup_reset_for_tests();
    backup_image_load();
    const struct { u32 length, slot; } blocks[] = {
        {kSaveFileRecordSize, 0}, {kSaveFileRecordSize, 1}, {kSaveFileRecordSize, 2},
        {kSaveExtraRecordSize, kSaveExtraSlot}, {kSaveBlockStride, 7},
    };
    for (const auto& b : blocks) {
        u8* buffer = static_cast<u8*>(low_alloc(b.length));
        fuzz_run_low([&] { save_block_read(buffer, b.length, b.slot); });
        low_free(buffer);
    }
    backup_reset_for_tests();
    for (int slot = -1; slot <= 3; ++slot) {
        SaveSlotSummary summary;
        save_slot_summary(&summary, data, size, slot);
    }
    return 0;
}
