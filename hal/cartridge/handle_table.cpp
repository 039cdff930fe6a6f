/*
 * Resolves a list of asset paths to file ids once, so that later loads can go from a handle to a
 * file by indexing ov0_handle_table. The thread priority and the tick record are changed around
 * the work and put back afterwards, whether or not the heap gave a block. The table's address and
 * count are published together, before the loop fills the entries.
 */
#include "hal/cartridge/handle_table.h"

#include <cstdio>
#include <cstring>

#include "hal/threads/boot2_thread.h"
#include "hal/boot/boot_os.h"
#include "hal/boot/boot_services.h"
#include "hal/cartridge/fs_services.h"
#include "hal/memory/game_heap.h"
#include "hal/cartridge/load_file.h"
#include "hal/threads/thread_priority.h"
#include "hosting/image_band.h"

namespace {
// The tick record the build pauses and the start time stamped when it
// resumes: the game's, in the console image.
struct BuildTickWords {
    TickRecord start;
    u32 record[24];
};
}  // namespace

VX_IMAGE_BAND_OBJECT(BuildTickWords, vx_ov0_build_tick, 112);

void* ov0_build_tick_record() { return vx_ov0_build_tick.record; }
TickRecord* ov0_build_tick_record_start() { return &vx_ov0_build_tick.start; }

void ov0_handle_table_build() { ov0_handle_table_build_from(&ov0_asset_path); }

void ov0_handle_table_build_from(AssetPathSource* path_of) {
    void* record = ov0_build_tick_record();
    const u32 paused = func_0201a9ec(record);
    thread_boot();
    OsThreadRecord* thread = data_020a6134().current;
    const u32 priority = ThreadPriority_Get(thread);
    ThreadPriority_Set(thread, kOv0BuildPriority);

    const u32 bytes = kOv0AssetPaths * sizeof(u16);
    if (u16* table = static_cast<u16*>(Memory::AllocFromHeap(bytes, 4, nullptr))) {
        std::memset(table, 0, bytes);
        ov0_handle_table = table;
        ov0_handle_table_count = kOv0AssetPaths;
        for (u32 handle = 0; handle < kOv0AssetPaths; ++handle) {
            const char* path = path_of(handle);
            if (!path) continue;
            FsFileRef file{};
            // An entry is written only for a path that opens with a nonzero id. The others keep
            // the 0 from the memset, which handle_to_file_id takes as "names no file".
            if (Fs_OpenByPathChecked(&file, path) && file.file_id != 0) table[handle] = u16(file.file_id);
        }
    } else {
        std::fprintf(stderr, "[boot] ov0 handle table: the default heap has no block of %u bytes; no table is built\n",
                     bytes);
    }

    ThreadPriority_Set(thread, priority);
    Tick::Stamp(ov0_build_tick_record_start());
    func_0201a96c(record, paused);
}
