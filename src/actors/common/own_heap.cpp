#include "src/actors/common/own_heap.h"

#include "src/framework/actor.h"
#include "src/framework/heap.h"

namespace {

constexpr u32 kOwnHeapAlignment = 32;
constexpr u32 kOwnHeapTestFirst = 0x10;

Heap* g_before_own_heap = nullptr;

u32 allocatable(Heap* heap) { return heap ? slot_call<heap_slot::GetAllocatableSize>(heap) : 0; }

// OnHeapCreated and a 16-byte test allocation with the heap current (the
// test first when the heap asks for it); both must succeed. While the step
// runs the heap answers a failed allocation with null instead of stopping the
// game, so that a heap too small for the step is measured again.
bool run_step(dActor_c* actor, SolidHeap* heap) {
    heap->flags &= ~kHeapCrashOnFailure;
    Heap* previous = heap->MakeCurrent();
    bool ok;
    if (heap->flags & kOwnHeapTestFirst) {
        ok = heap->Allocate(16, 4) != nullptr;
        ok = ok && slot_call<slot::OnHeapCreated>(actor);
    } else {
        ok = slot_call<slot::OnHeapCreated>(actor);
        ok = ok && heap->Allocate(16, 4) != nullptr;
    }
    Memory::SetCurrentHeap(previous);
    heap->flags |= kHeapCrashOnFailure;
    return ok;
}

// What the step took, rounded up to 32 bytes.
u32 used_size(SolidHeap* heap) {
    const u32 free = slot_call<heap_slot::GetTotalFreeSize>(static_cast<Heap*>(heap));
    return (heap->size - free + 31) & ~31u;
}

SolidHeap* make(u32 size, Heap* parent) {
    SolidHeap* heap = CreateOwnHeap(size, parent, kOwnHeapAlignment);
    RestoreCurrentHeap();
    return heap;
}

s32 refuse(dActor_c* actor) {
    actor->MarkForDestruction();
    return 0;
}

// Keeps the heap as the actor's own, giving back what the step did not use.
s32 keep(dActor_c* actor, SolidHeap* heap, u32 used) {
    if (heap->size > used) heap->ShrinkToFit();
    actor->ownHeap = heap;
    return 1;
}

}  // namespace

SolidHeap* CreateOwnHeap(u32 size, Heap* parent, s32 alignment) {
    if (!parent) parent = Memory::defaultHeapPtr();
    if (!parent) return nullptr;
    if (size == kOwnHeapAllFree) {
        const u32 room = allocatable(parent);
        if (room <= kOwnHeapHeader) return nullptr;
        size = room - kOwnHeapHeader;
    }
    SolidHeap* heap = SolidHeap::Create(size, parent, alignment);
    if (!heap) return nullptr;
    g_before_own_heap = heap->MakeCurrent();
    return heap;
}

void RestoreCurrentHeap() {
    if (g_before_own_heap) Memory::SetCurrentHeap(g_before_own_heap);
    g_before_own_heap = nullptr;
}

s32 dActor_c::Virtual34(u32 size, Heap* parent) {
    if (ownHeap) return 1;
    if (!parent) parent = Memory::defaultHeapPtr();
    SolidHeap* heap = nullptr;
    u32 used = 0;
    if (size != 0) {
        heap = make(size, parent);
        if (heap && run_step(this, heap)) {
            used = used_size(heap);
            if (used == size) return keep(this, heap, used);
        } else if (heap) {
            heap->Teardown();
            heap = nullptr;
        }
    }
    if (!heap) {
        heap = make(kOwnHeapAllFree, parent);
        if (!heap) return refuse(this);
        if (!run_step(this, heap)) {
            heap->Teardown();
            return refuse(this);
        }
        used = used_size(heap);
    }
    if (((used + 15) & ~15u) + 48 < allocatable(parent)) {
        if (SolidHeap* exact = make(used, parent)) {
            if (exact < heap) {
                heap->Teardown();
                if (!run_step(this, exact)) {
                    exact->Teardown();
                    return refuse(this);
                }
                heap = exact;
            } else {
                exact->Teardown();
            }
        }
    }
    return keep(this, heap, used);
}

s32 dActor_c::Virtual38(u32 size, Heap* parent) {
    if (ownHeap) return 1;
    if (size == 0) return refuse(this);
    SolidHeap* heap = make(size, parent);
    if (!heap) return refuse(this);
    if (!run_step(this, heap)) {
        heap->Teardown();
        return refuse(this);
    }
    ownHeap = heap;
    return 1;
}

u32 ExpandingHeap_GetAllocatableSize(Heap* heap, u32 alignment) {
    return heap_largest_free_block(heap_allocator(heap), alignment);
}

u32 Heap_VisitUsedBlocks(Heap* heap, UsedBlockVisitor* callback, u32 user) {
    auto* arena = static_cast<ExpandingArena*>(heap_allocator(heap));
    if (!arena || arena->head.signature != kExpandingArenaSignature) return 0;
    for (BlockHeader* b = arena->used_blocks.head; b;) {
        BlockHeader* next = b->next;
        callback(b->payload(), heap, user);
        b = next;
    }
    return 0;
}
