// The versus entry's preloaded maps: a compressed map file kept in a block of
// the current game heap until the graph callback decodes it into a background
// map at the vertical blank, or the scene frees it. The block holds the
// stream's byte count and file id ahead of the stream, so that the decode is
// bounded by the file and names it.
#include <cstdio>
#include <cstring>

#include "hosting/p32.h"
#include "src/framework/heap.h"
#include "src/twod/file_loads.h"
#include "src/versus/vs_entry_services.h"

namespace {

struct MapHead {
    u32 size;  // the stream's bytes after the head
    u32 file;
};

}  // namespace

u32 vs_preload_map(u32 file) {
    LoadedFile f;
    if (!load_file_if_present(file, f, true)) {
        std::fprintf(stderr, "[vs] map file 0x%x is not on the cartridge; not shown\n", static_cast<unsigned>(file));
        return 0;
    }
    auto* block = static_cast<u8*>(Memory::AllocFromHeap(static_cast<u32>(sizeof(MapHead)) + f.size, 4, nullptr));
    if (!block) {
        std::fprintf(stderr, "[vs] map file 0x%x (%u bytes) finds no room in the game heap; not shown\n",
                     static_cast<unsigned>(file), static_cast<unsigned>(f.size));
        return 0;
    }
    const MapHead head{f.size, file};
    std::memcpy(block, &head, sizeof head);
    if (f.size) std::memcpy(block + sizeof head, f.data, f.size);
    return p32_narrow(block);
}

void vs_free_map(u32 map) {
    if (map) Memory::FreeToHeap(p32_widen<void>(map), nullptr);
}

void vs_uncompress_map(u32 map, u32 destination) {
    if (!map || !destination) return;
    const u8* block = p32_widen<const u8>(map);
    MapHead head;
    std::memcpy(&head, block, sizeof head);
    void* to = p32_widen<void>(destination);
    uncompress_into(head.file, block + sizeof head, head.size, to, console_room(to));
}
