// A block of the game heap as the Stage release reads it: the 16-byte header in
// front of the payload carries the block's tag (0x5544 while the block is in
// use) and its payload size. The header is read only when its bytes can be
// read, so that a pointer into memory the heap already gave back is reported
// rather than followed.
#include "hal/level/level_services.h"
#include "platform/memory_probe.h"
#include "src/framework/heap.h"

bool heap_block_magic(void* block, u16* magic, u32* size) {
    if (!block) return false;
    const auto* header = reinterpret_cast<const BlockHeader*>(static_cast<const u8*>(block) - sizeof(BlockHeader));
    if (!memory_readable(header, sizeof(BlockHeader))) return false;
    if (magic) *magic = header->tag;
    if (size) *size = header->size;
    return true;
}

void heap_block_free(void* block) {
    if (block) Memory::FreeToHeap(block, static_cast<Heap*>(Memory::game_heap()));
}
