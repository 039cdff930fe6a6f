// Overlay 0's path list as the handle table's builder reads it: word n of the
// path-pointer table, which relink_ov000 has turned into a host pointer into the
// path-name block.
#include <cstdio>
#include <cstring>

#include "hosting/modules/module_data.h"
#include "hosting/p32.h"

const char* ov0_asset_path(u32 index) {
    const Ov0PathTable t = ov0_path_table();
    if (!t.table || !t.block || index >= t.table_bytes / 4) return nullptr;
    u32 word;
    std::memcpy(&word, t.table + 4 * index, 4);
    // A word that is not a path of the block (the table was never relinked) is
    // refused with a line rather than followed.
    const u32 block = p32_narrow(t.block);
    const u32 at = word - block;
    if (word < block || at >= t.block_bytes || !std::memchr(t.block + at, 0, t.block_bytes - at)) {
        std::fprintf(stderr, "[boot] ov0 path table: handle %u holds 0x%08x, not a path of the path-name block at %p\n",
                     index, word, static_cast<const void*>(t.block));
        return nullptr;
    }
    return reinterpret_cast<const char*>(t.block + at);
}
