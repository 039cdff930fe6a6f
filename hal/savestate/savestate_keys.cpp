// The F8 and F9 keys: the save refused during cutscenes, the load that falls
// back on the disk file only when the slot is empty, and the open save file
// kept as it was across every restore they make.
#include <cstdio>
#include <cstring>

#include "hal/savestate/savestate.h"
#include "qvo/backup/backup_services.h"
#include "src/game_services.h"

namespace {
constexpr std::size_t kSaveBlockBytes = 0x32C;
}  // namespace

bool savestate_key_save(const char* label, bool to_disk) {
    if (void* script = cutscene_script_running()) {
        std::fprintf(stderr,
                     "[savestate] %s refused: a cutscene script is running (%p). Nothing was written to the slot or to disk -- a snapshot taken mid-cutscene restores into a world the script has already moved past.\n",
                     label, script);
        savestate_status_message("no save states during cutscenes");
        return false;
    }
    if (!savestate_save_memory()) {
        savestate_status_message("state NOT saved (see log)");
        return false;
    }
    const bool written = to_disk && savestate_save_disk();
    savestate_status_message(written ? "state saved to disk (F9 loads it)" : "state saved for THIS RUN (F9 loads it)");
    return true;
}

namespace {

// Puts the save block copied aside before a restore back over the restored one.
void keep_save_block(const u8* before) {
    u8* block = reinterpret_cast<u8*>(data_0209caa0());
    if (!block) return;
    const bool same = std::memcmp(block, before, kSaveBlockBytes) == 0;
    std::memcpy(block, before, kSaveBlockBytes);
    std::fprintf(stderr, "[savestate] the open save file was kept as it was before the load (%s)\n",
                 same ? "the snapshot's copy was the same" : "the snapshot held an older copy of it");
}

}  // namespace

bool savestate_key_load() {
    u8 before[kSaveBlockBytes] = {};
    if (const u32* block = data_0209caa0()) std::memcpy(before, block, kSaveBlockBytes);
    if (savestate_exists()) {
        if (!savestate_load_memory()) {
            savestate_status_message("state NOT loaded (see log)");
            return false;
        }
        keep_save_block(before);
        savestate_status_message("state loaded");
        return true;
    }
    if (savestate_disk_exists()) {
        std::fputs("[savestate] the slot was empty, so the disk state was read instead\n", stderr);
        if (!savestate_load_disk()) {
            const char* refusal = savestate_last_refusal();
            savestate_status_message(refusal && *refusal ? refusal : "state NOT loaded (see log)");
            return false;
        }
        keep_save_block(before);
        savestate_status_message("state loaded from disk");
        return true;
    }
    savestate_status_message("no state saved yet (F8 saves)");
    return false;
}
