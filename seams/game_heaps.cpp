// Stand-ins for the game's heaps until they exist: no root, game or default
// heap is made, nothing is handed out, a block given back is kept (no heap owns
// it yet), and every size, free count and node id is 0.

#include <cstdio>

#include "hal/boot/boot_services.h"
#include "hal/cartridge/cart_services.h"
#include "hal/memory/game_heap.h"
#include "hal/memory/memory_helper_services.h"
#include "hal/sdat/sound_game_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/seats/seat_services.h"
#include "hosting/static_init.h"
#include "hosting/framework/framework_services.h"
#include "seams/weak.h"
#include "src/game_services.h"

// Without the game's heaps the boot cannot go on; say so, since start-up itself
// stops silently when the root heap is missing.
WEAK void cshim_Memory_CreateRootHeap() {
    std::fprintf(stderr, "[boot] the game's heaps are not built into this program yet; "
                         "start-up stops after the game data\n");
}

namespace Memory {
WEAK void* root_heap() { return nullptr; }
WEAK void* game_heap() { return nullptr; }
WEAK void* default_heap() { return nullptr; }
WEAK void* AllocFromHeap(u32, s32, Heap*) { return nullptr; }
WEAK void FreeToHeap(void*, Heap*) {}
}  // namespace Memory
WEAK void InitializeGameHeap(u32, void*) {}
WEAK u32 cshim_Heap_TotalFree(void*) { return 0; }
WEAK u32 cshim_Heap_SetNodeID(void*, u32) { return 0; }
WEAK u32 game_heap_free() { return 0; }

WEAK void* cshim_ExpandingHeap_Alloc(Heap*, u32, s32) { return nullptr; }
WEAK void cshim_ExpandingHeap_Free(Heap*, void*) {}
WEAK u32 cshim_ExpandingHeap_ResizeBlock(Heap*, void*, u32) { return 0; }
WEAK u32 cshim_ExpandingHeap_GetBlockSize(Heap*, void*) { return 0; }
WEAK u32 cshim_ExpandingHeap_SetNodeID(Heap*, u32) { return 0; }
WEAK u32 cshim_ExpandingHeap_GetNodeID(Heap*) { return 0; }
WEAK void seat_solid_heap_table() {}

// The expanding heap's allocator: none, with no block to hand out.
WEAK void* heap_allocator(Heap*) { return nullptr; }
WEAK u32 heap_largest_free_block(void*, u32) { return 0; }

// The root heap's aligned allocation and the frame heaps: nothing is handed
// out, so the sound heap is not made.

WEAK void* cshim_Memory_AllocAligned4(u32) { return nullptr; }
WEAK void* cshim_FrameHeap_Create(void*, u32) { return nullptr; }
WEAK void cshim_FrameHeap_Destroy(void*) {}
WEAK void* cshim_FrameHeap_Alloc(void*, u32, s32) { return nullptr; }
WEAK void cshim_FrameHeap_FreeToLevel(void*, u32) {}
WEAK u32 cshim_FrameHeap_RecordLevel(void*, u32) { return 0; }
WEAK void cshim_FrameHeap_FreeAll(void*, u32) {}
