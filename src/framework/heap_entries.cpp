// The C entries that reach a heap through its table: the game's code calls
// them with the heap first and gets the slot's answer.
#include "hosting/entries/special_entries.h"

#include "hosting/seats/seat.h"
#include "src/framework/heap.h"

namespace {
u8 g_heap_check_failed;
}  // namespace

u32 cshim_CallSlot9(Heap* heap) { return slot_call<heap_slot::GetAllocatableSize>(heap); }

u32 cshim_CallSlot6(Heap* heap) {
    slot_call<heap_slot::Dump>(heap);
    return 0;
}

u32 cshim_CallSlot7(Heap* heap, void* block, u32 size) { return slot_call<heap_slot::ResizeBlock>(heap, block, size); }

u32 cshim_Heap_SelfCheck(Heap* heap) {
    if (slot_call<heap_slot::IsValid>(heap)) return 1;
    g_heap_check_failed = 1;
    return 0;
}

u8& heap_check_failed_flag() { return g_heap_check_failed; }
