/*
 * Runs the game's heaps on two kinds of arena that keep their records inside the memory they
 * manage: one with a header on each block and a free list in address order, the other a pair of
 * marks closing in from both ends. A heap record sits just ahead of its arena, and calls on it go
 * through a table of slots to the arena's methods. Arenas are nested in lists by address, which is
 * how a freed block finds its holder. The root heap comes first and becomes the current heap; a
 * child heap takes its block from a parent, so it has to be torn down before that parent.
 */
#include "src/framework/heap.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hal/boot/crash.h"
#include "hosting/image_band.h"
#include "hal/memory/host_arena.h"
#include "platform/fatal.h"
#include "platform/low_arena.h"
#include "src/system/arena_heap.h"

namespace {

using uptr = std::uintptr_t;

inline uptr addr(const void* p) { return reinterpret_cast<uptr>(p); }
template <class T = u8> inline T* at(uptr a) { return reinterpret_cast<T*>(a); }
// The mask works for powers of two only: 0x1014 with 32 gives 0x1020, and an address already
// aligned stays put.
inline uptr round_up(uptr v, uptr a) { return (v + a - 1) & ~(a - 1); }
inline uptr round_down(uptr v, uptr a) { return v & ~(a - 1); }
// A request for 0 bytes still takes 4, so it gets an address of its own; 5 becomes 8.
inline u32 round4(u32 size) { return size == 0 ? 4 : (size + 3) & ~3u; }
// The largest size that rounds up to 4 within 32 bits; a larger request (a
// length gone wrong) fails instead of wrapping round to a tiny block.
constexpr u32 kLargestRequest = 0xFFFFFFFCu;
// Alignments are powers of two; the game passes 4, 32 and -4.
inline uptr alignment_of(s32 alignment) {
    // Widened to 64 bits before the sign is turned, because the most negative s32 has no positive
    // counterpart in 32 bits.
    const uptr a = alignment < 0 ? uptr(-s64{alignment}) : uptr(alignment);
    return a < 4 ? 4 : a;
}

// The heaps the game allocates from and the root list of heaps: the heaps
// themselves lie in the host arena, and which one is current is the world's,
// so the words that name them travel with the image.
struct HeapWords {
    // The current heap: what a null heap argument falls back to, and what SetCurrentHeap swaps.
    P32<Heap> default_heap;
    P32<Heap> root_heap;
    P32<Heap> game_heap;
    P32<Heap> secondary_heap;
    AllocatorList root_list;
    bool root_list_ready;
};
VX_IMAGE_BAND_OBJECT(HeapWords, vx_heap_words, 32);

}  // namespace

// ---- AllocatorList ----

AllocatorLink* AllocatorList::link(const void* object) const {
    // The link lies inside the listed object, link_offset bytes in, so the list allocates nothing
    // and an object can be on one list at a time through that link.
    return at<AllocatorLink>(addr(object) + link_offset);
}

void AllocatorList::Init(u16 offset) {
    head = nullptr;
    tail = nullptr;
    count = 0;
    link_offset = offset;
}

void AllocatorList::Append(void* object) {
    AllocatorLink* l = link(object);
    l->prev = tail.get();
    l->next = nullptr;
    if (tail)
        link(tail)->next = object;
    else
        head = object;
    tail = object;
    ++count;
}

void AllocatorList::Prepend(void* object) {
    AllocatorLink* l = link(object);
    l->prev = nullptr;
    l->next = head.get();
    if (head)
        link(head)->prev = object;
    else
        tail = object;
    head = object;
    ++count;
}

void AllocatorList::InsertBefore(void* before, void* object) {
    if (!before) return Append(object);
    // The head has no predecessor, and the general path below writes through b->prev, so this case
    // has to leave first.
    if (before == head.get()) return Prepend(object);
    AllocatorLink* b = link(before);
    AllocatorLink* l = link(object);
    void* prev = b->prev.get();
    l->prev = prev;
    l->next = before;
    link(prev)->next = object;
    b->prev = object;
    ++count;
}

// The object must be on this very list: nothing checks it, and an end object taken from another
// list would overwrite this list's head or tail.
void AllocatorList::Remove(void* object) {
    AllocatorLink* l = link(object);
    if (l->prev)
        link(l->prev)->next = l->next.get();
    else
        head = l->next.get();
    if (l->next)
        link(l->next)->prev = l->prev.get();
    else
        tail = l->prev.get();
    l->prev = nullptr;
    l->next = nullptr;
    --count;
}

// Null stands for the position before the first object, so a walk starts with Next(nullptr) and
// ends when null comes back.
void* AllocatorList::Next(const void* object) const { return object ? link(object)->next.get() : head.get(); }
void* AllocatorList::Prev(const void* object) const { return object ? link(object)->prev.get() : tail.get(); }

// Set up on first use. The ready flag lies beside the list in the image band, so the two are saved
// and restored together.
AllocatorList& allocator_root_list() {
    if (!vx_heap_words.root_list_ready) {
        vx_heap_words.root_list.Init(offsetof(AllocatorHead, link));
        vx_heap_words.root_list_ready = true;
    }
    return vx_heap_words.root_list;
}

namespace {

// The list the head belongs in: the children of the deepest arena holding it.
AllocatorList& containing_list(const AllocatorHead* head) {
    // Starts at the root list and goes down one level each time an arena's range, end excluded,
    // holds the head's address. Finalize repeats this search instead of remembering the list, so
    // the enclosing arenas must still be linked with the same ranges when a child is finalised.
    AllocatorList* list = &allocator_root_list();
    for (;;) {
        AllocatorHead* found = nullptr;
        for (void* p = list->Next(nullptr); p; p = list->Next(p)) {
            auto* h = static_cast<AllocatorHead*>(p);
            if (h != head && addr(head) >= addr(h->start.get()) && addr(head) < addr(h->end.get())) {
                found = h;
                break;
            }
        }
        if (!found) return *list;
        list = &found->children;
    }
}

void head_init(AllocatorHead* head, u32 signature, uptr start, uptr end, u32 options) {
    head->signature = signature;
    head->link.prev = nullptr;
    head->link.next = nullptr;
    // Children hang on the same link member that ties this head to its siblings, since both are
    // AllocatorHeads.
    head->children.Init(offsetof(AllocatorHead, link));
    head->start = at(start);
    head->end = at(end);
    head->options = options;
}

}  // namespace

void AllocatorHead::LinkIntoParent() { containing_list(this).Append(this); }
void AllocatorHead::Finalize() { containing_list(this).Remove(this); }

// ---- ExpandingArena ----

ExpandingArena* ExpandingArena::Create(void* start, u32 size, u32 options) {
    // Start goes up and end goes down to a multiple of 4, so an uneven region loses up to 3 bytes
    // at each end. What is left must hold the arena record, one block header and 4 bytes of
    // payload, or null is returned with nothing written.
    const uptr begin = round_up(addr(start), 4);
    const uptr end = round_down(addr(start) + size, 4);
    if (end < begin || end - begin < sizeof(ExpandingArena) + sizeof(BlockHeader) + 4) return nullptr;
    auto* arena = at<ExpandingArena>(begin);
    head_init(&arena->head, kExpandingArenaSignature, begin + sizeof(ExpandingArena), end, options);
    arena->group_id = 0;
    arena->mode = 0;
    auto* block = at<BlockHeader>(begin + sizeof(ExpandingArena));
    block->tag = kBlockFree;
    block->attribute = 0;
    // The whole region begins as one free block. Block sizes count the payload without the header.
    block->size = static_cast<u32>(end - addr(block) - sizeof(BlockHeader));
    block->prev = nullptr;
    block->next = nullptr;
    arena->free_blocks.head = block;
    arena->free_blocks.tail = block;
    arena->used_blocks.head = nullptr;
    arena->used_blocks.tail = nullptr;
    // Linking has to follow head_init, which clears the link and would cut the arena out of its
    // list again.
    arena->head.LinkIntoParent();
    return arena;
}

// A null prev puts the block at the head. The caller must pass the free block next below this one
// in address, because Recycle and ResizeBlock search the list in address order.
void ExpandingArena::FreeInsertAfter(BlockHeader* prev, BlockHeader* block) {
    BlockHeader* next = prev ? prev->next.get() : free_blocks.head.get();
    block->prev = prev;
    block->next = next;
    if (prev)
        prev->next = block;
    else
        free_blocks.head = block;
    if (next)
        next->prev = block;
    else
        free_blocks.tail = block;
}

void ExpandingArena::FreeRemove(BlockHeader* block) {
    if (block->prev)
        block->prev->next = block->next.get();
    else
        free_blocks.head = block->next.get();
    if (block->next)
        block->next->prev = block->prev.get();
    else
        free_blocks.tail = block->prev.get();
    block->prev = nullptr;
    block->next = nullptr;
}

namespace {
BlockHeader* make_free(uptr at_address, uptr end) {
    auto* b = at<BlockHeader>(at_address);
    b->tag = kBlockFree;
    b->attribute = 0;
    // The range must be at least a header long, or the subtraction wraps. From 0x100 to 0x140 the
    // size is 0x30.
    b->size = static_cast<u32>(end - at_address - sizeof(BlockHeader));
    return b;
}
}  // namespace

// A positive alignment searches the free list from the low end and places the block low; a
// negative one searches from the high end and places it high. Bit 0 of mode chooses the smallest
// block that fits instead of the first. Returns null when nothing fits.
void* ExpandingArena::Alloc(u32 size, s32 alignment) {
    if (size > kLargestRequest) return nullptr;
    size = round4(size);
    const bool from_tail = alignment < 0;
    const uptr align = alignment_of(alignment);
    const bool best_fit = (mode & 1) != 0;
    BlockHeader* best = nullptr;
    u32 best_size = 0xFFFFFFFFu;
    uptr best_payload = 0;
    if (!from_tail) {
        for (BlockHeader* b = free_blocks.head; b; b = b->next) {
            // With a free block at 0x1004 and alignment 32, the payload goes to 0x1020: the header
            // ends at 0x1014, so 12 bytes of padding are added to the need.
            const uptr payload = round_up(addr(b) + sizeof(BlockHeader), align);
            // Summed in 64 bits so that padding plus a size near 4 GiB cannot wrap and seem to
            // fit.
            const u64 need = u64{payload - addr(b) - sizeof(BlockHeader)} + size;
            // best_size starts at the maximum, so the first block that fits is taken; the strict
            // comparison then keeps the earlier of two equal blocks.
            if (b->size >= need && b->size < best_size) {
                best = b;
                best_size = b->size;
                best_payload = payload;
                if (!best_fit || b->size == size) break;
            }
        }
    } else {
        for (BlockHeader* b = free_blocks.tail; b; b = b->prev) {
            // Tested before the subtraction below, which could otherwise reach under the block's
            // start.
            if (b->size < size) continue;
            // With the end at 0x2000, a size of 0x24 and alignment 32, 0x1FDC rounds down to
            // 0x1FC0. The payload ends at 0x1FE4, and the 28 bytes above it are enough to stay a
            // free block. Rounding may also drop below the payload's start, which the next test
            // refuses.
            const uptr payload = round_down(addr(b->payload_end()) - size, align);
            if (payload >= addr(b->payload()) && b->size < best_size) {
                best = b;
                best_size = b->size;
                best_payload = payload;
                if (!best_fit || b->size == size) break;
            }
        }
    }
    if (!best) return nullptr;

    // Carve the block: a front part of 16 bytes or more stays free, a smaller one
    // is the new block's alignment gap; a back part of 16 or more stays free, a
    // smaller one joins the payload.
    const uptr region_start = addr(best);
    // The end and the predecessor are read now because the front piece is written over this
    // block's header, and FreeRemove clears its links.
    const uptr region_end = addr(best->payload_end());
    BlockHeader* prev = best->prev;
    FreeRemove(best);
    // The header goes directly before the payload whatever the alignment, since Free and the size
    // queries find it by stepping back from the payload.
    const uptr header = best_payload - sizeof(BlockHeader);
    u32 gap = 0;
    if (header - region_start >= sizeof(BlockHeader)) {
        BlockHeader* front = make_free(region_start, header);
        FreeInsertAfter(prev, front);
        // The back piece must follow the front one in the list to keep the address order.
        prev = front;
    } else {
        // In the 0x1004 example the header lands at 0x1010, which leaves a gap of 12 bytes: too
        // short for a free header of its own.
        gap = static_cast<u32>(header - region_start);
    }
    uptr payload_end = best_payload + size;
    if (region_end - payload_end >= sizeof(BlockHeader)) {
        FreeInsertAfter(prev, make_free(payload_end, region_end));
    } else {
        // The block can therefore be larger than asked for, and its recorded size says so;
        // otherwise these bytes would belong to no block.
        payload_end = region_end;
    }
    // Clears the gap, the header and the payload in one go, so it has to come before the header is
    // filled in.
    if (head.options & kArenaZeroFill) std::memset(at(header - gap), 0, payload_end - (header - gap));
    auto* used = at<BlockHeader>(header);
    used->tag = kBlockUsed;
    // Bit 15 marks a block taken from the high end, the gap sits from bit 8 up and the low byte
    // holds the group id. The gap is under 16, so it cannot reach bit 15: a gap of 12 from the low
    // end in group 0 gives 0x0C00.
    used->attribute = static_cast<u16>((from_tail ? 0x8000 : 0) | (gap << 8) | (group_id & 0xFF));
    used->size = static_cast<u32>(payload_end - best_payload);
    // Used blocks are listed in order of allocation, not of address.
    used->prev = used_blocks.tail.get();
    used->next = nullptr;
    if (used_blocks.tail)
        used_blocks.tail->next = used;
    else
        used_blocks.head = used;
    used_blocks.tail = used;
    return at(best_payload);
}

// Puts a range back on the free list, merged with a free neighbour on either side. False means the
// range was too short for a header; a merge would have made it long enough, so in that case the
// free list is unchanged.
bool ExpandingArena::Recycle(u8* start_p, u8* end_p) {
    uptr start = addr(start_p), end = addr(end_p);
    BlockHeader* next = free_blocks.head;
    while (next && addr(next) < start) next = next->next;
    // With no free block above the range, the one below it can only be the tail.
    BlockHeader* prev = next ? next->prev.get() : free_blocks.tail.get();
    if (next && addr(next) == end) {
        end = addr(next->payload_end());
        FreeRemove(next);
    }
    if (prev && addr(prev->payload_end()) == start) {
        start = addr(prev);
        // Saved before FreeRemove clears the link: once prev is swallowed, the merged block goes
        // after the one before it.
        BlockHeader* before = prev->prev;
        FreeRemove(prev);
        prev = before;
    }
    if (end - start < sizeof(BlockHeader)) return false;
    FreeInsertAfter(prev, make_free(start, end));
    return true;
}

// Takes a payload address from this arena. It reads the header in front without checking its tag,
// so neither null nor a foreign address may come here; expanding_heap_free filters both.
void ExpandingArena::Free(void* block) {
    auto* header = at<BlockHeader>(addr(block) - sizeof(BlockHeader));
    if (header->prev)
        header->prev->next = header->next.get();
    else
        used_blocks.head = header->next.get();
    if (header->next)
        header->next->prev = header->prev.get();
    else
        used_blocks.tail = header->prev.get();
    // Steps back over the alignment gap so that those bytes return with the block; without this
    // they would be lost to the arena.
    u8* region_start = at(addr(header) - header->gap());
    heap_range_released(block, header->payload_end());
    Recycle(region_start, header->payload_end());
}

void ExpandingArena::FreeAll() {
    for (BlockHeader* b = used_blocks.head; b;) {
        // Read before Free, which may merge the block into a neighbour and write over its header.
        BlockHeader* next = b->next;
        Free(b->payload());
        b = next;
    }
}

// Resizes in place and does not move the block. Growth needs a free block starting exactly where
// this one ends; 0 is returned when there is none or it is too small. Otherwise the result is the
// size the block really has, which can exceed the request.
u32 ExpandingArena::ResizeBlock(void* block, u32 size) {
    if (size > kLargestRequest) return 0;
    size = size == 0 ? 0 : (size + 3) & ~3u;
    auto* header = at<BlockHeader>(addr(block) - sizeof(BlockHeader));
    const u32 old = header->size;
    if (size == old) return old;
    if (size > old) {
        const uptr end = addr(block) + old;
        BlockHeader* next = free_blocks.head;
        while (next && addr(next) < end) next = next->next;
        // The neighbour's header counts as usable space, since it disappears when the two are
        // joined. The sum is made in 64 bits so it cannot wrap.
        if (!next || addr(next) != end || u64{old} + sizeof(BlockHeader) + next->size < size) return 0;
        const uptr next_end = addr(next->payload_end());
        // Needed to put the remainder back in the same place, and FreeRemove clears it.
        BlockHeader* prev = next->prev;
        FreeRemove(next);
        uptr new_end = addr(block) + size;
        if (next_end - new_end < sizeof(BlockHeader))
            new_end = next_end;
        else
            FreeInsertAfter(prev, make_free(new_end, next_end));
        // Starts at the old end, so it also wipes the absorbed neighbour's header.
        if (head.options & kArenaZeroFill) std::memset(at(end), 0, new_end - end);
        header->size = static_cast<u32>(new_end - addr(block));
        return header->size;
    }
    header->size = size;
    // Cutting 64 bytes to 52 frees 12, too few for a header: unless a free neighbour takes them
    // in, the block keeps its 64. Cutting to 48 frees 16 and succeeds.
    if (!Recycle(static_cast<u8*>(block) + size, static_cast<u8*>(block) + old)) header->size = old;
    return header->size;
}

u32 ExpandingArena::GetBlockSize(const void* block) {
    return at<const BlockHeader>(addr(block) - sizeof(BlockHeader))->size;
}

// The largest single payload available at this alignment, not the sum. A free payload from 0x1014
// to 0x1100 counts as 0xE0 bytes at alignment 32, because it would start at 0x1020.
u32 ExpandingArena::GetAllocatableSize(u32 alignment) const {
    if (alignment < 4) alignment = 4;
    u32 most = 0;
    for (BlockHeader* b = free_blocks.head; b; b = b->next) {
        const uptr start = round_up(addr(b->payload()), alignment);
        const uptr end = addr(b->payload_end());
        if (start < end && end - start > most) most = static_cast<u32>(end - start);
    }
    return most;
}

// Adds up payloads without their headers. When free memory is split up, one request for this total
// can fail.
u32 ExpandingArena::GetTotalFreeSize() const {
    u32 total = 0;
    for (BlockHeader* b = free_blocks.head; b; b = b->next) total += b->size;
    return total;
}

// Affects later allocations only: blocks carry the id they were given, cut to its low 8 bits.
u16 ExpandingArena::SetGroupID(u16 id) {
    const u16 old = group_id;
    group_id = id;
    return old;
}

// ---- FrameArena ----

FrameArena* FrameArena::Create(void* start, u32 size, u32 options) {
    const uptr begin = round_up(addr(start), 4);
    const uptr end = round_down(addr(start) + size, 4);
    // An arena with no room after its record is accepted; its allocations then fail.
    if (end < begin || end - begin < sizeof(FrameArena)) return nullptr;
    auto* arena = at<FrameArena>(begin);
    head_init(&arena->head, kFrameArenaSignature, begin + sizeof(FrameArena), end, options);
    arena->top = arena->head.start.get();
    arena->tail = arena->head.end.get();
    arena->newest = nullptr;
    arena->head.LinkIntoParent();
    return arena;
}

// Blocks have no headers. A positive alignment raises top and a negative one lowers tail, and the
// free memory is the single span between them, so blocks are given back by moving a mark and not
// one by one.
void* FrameArena::Alloc(u32 size, s32 alignment) {
    if (size > kLargestRequest) return nullptr;
    size = round4(size);
    const uptr align = alignment_of(alignment);
    if (alignment >= 0) {
        const uptr address = round_up(addr(top.get()), align);
        if (u64{address} + size > addr(tail.get())) return nullptr;
        // Starts at the old top so that alignment padding is cleared as well. From 0x1004 at
        // alignment 32, 8 bytes are placed at 0x1020 and top becomes 0x1028.
        if (head.options & kArenaZeroFill) std::memset(top.get(), 0, address + size - addr(top.get()));
        top = at(address + size);
        return at(address);
    }
    // Keeps the subtraction below from passing under top; rounding down can still do so, hence the
    // second test.
    if (addr(tail.get()) - addr(top.get()) < size) return nullptr;
    const uptr address = round_down(addr(tail.get()) - size, align);
    if (address < addr(top.get())) return nullptr;
    if (head.options & kArenaZeroFill) std::memset(at(address), 0, addr(tail.get()) - address);
    tail = at(address);
    return at(address);
}

void FrameArena::FreeAll(u32 mode) {
    // Both ranges are reported before the marks move, as they would be empty afterwards.
    if (mode & 1) heap_range_released(head.start.get(), top.get());
    if (mode & 2) heap_range_released(tail.get(), head.end.get());
    if (mode & 1) {
        top = head.start.get();
        // The saved states are allocated on the low side, so they go with it.
        newest = nullptr;
    }
    if (mode & 2) {
        // States that survive are given the emptied high end, or a later RestoreState would pull
        // tail back down over memory already released. With both bits set the list is empty by
        // now.
        for (FrameState* s = newest; s; s = s->next) s->tail = head.end.get();
        tail = head.end.get();
    }
}

bool FrameArena::RecordState(u32 tag) {
    // Taken before the record is allocated, so restoring gives back the record's own bytes too.
    u8* before = top;
    auto* state = static_cast<FrameState*>(Alloc(sizeof(FrameState), 4));
    if (!state) return false;
    state->tag = tag;
    state->head = before;
    state->tail = tail.get();
    state->next = newest.get();
    newest = state;
    return true;
}

// Tag 0 takes the newest state; any other tag takes the newest state carrying it and drops those
// made after it. False leaves the arena as it was.
bool FrameArena::RestoreState(u32 tag) {
    FrameState* s = newest;
    if (tag != 0)
        while (s && s->tag != tag) s = s->next;
    if (!s) return false;
    heap_range_released(s->head.get(), top.get());
    heap_range_released(tail.get(), s->tail.get());
    top = s->head.get();
    tail = s->tail.get();
    newest = s->next.get();
    return true;
}

// Sets top from the block's address, so the block must be the latest one from the low side:
// anything above it would be handed out again.
u32 FrameArena::ResizeBlock(void* block, u32 size) {
    if (size > kLargestRequest) return 0;
    size = round4(size);
    const uptr b = addr(block);
    if (b + size == addr(top.get())) return size;
    // True only when the block grows; just the added bytes are then checked against tail and
    // cleared.
    if (addr(top.get()) - b < size) {
        if (u64{b} + size > addr(tail.get())) return 0;
        if (head.options & kArenaZeroFill) std::memset(top.get(), 0, b + size - addr(top.get()));
    }
    top = at(b + size);
    return size;
}

u32 FrameArena::GetAllocatableSize(s32 alignment) const {
    const uptr from = round_up(addr(top.get()), alignment_of(alignment));
    return from > addr(tail.get()) ? 0 : static_cast<u32>(addr(tail.get()) - from);
}

// ---- Heaps ----

void* Heap::Allocate(u32 bytes, s32 alignment) {
    void* block = slot_call<heap_slot::Alloc>(this, bytes, alignment);
    // heap_init sets this flag on each heap it builds, so a caller sees null only after the flag
    // has been taken off.
    if (!block && (flags & kHeapCrashOnFailure)) Crash();
    return block;
}

u32 Heap::ResizeBlock(void* block, u32 size) { return slot_call<heap_slot::ResizeBlock>(this, block, size); }

// Zero counts as failure. An expanding heap's slot answers 0, so calling this on one crashes while
// its flag is set.
u32 Heap::ShrinkToFitOrCrash() {
    const u32 result = slot_call<heap_slot::ShrinkToFit>(this);
    if (result == 0 && (flags & kHeapCrashOnFailure)) {
        slot_call<heap_slot::Dump>(this);
        Crash();
    }
    return result;
}

u32 Heap::GetBlockSizeOrCrash(void* block) {
    const u32 result = slot_call<heap_slot::GetBlockSize>(this, block);
    // All ones is the failure value here, since 0 is a possible block size.
    if (result == 0xFFFFFFFFu && (flags & kHeapCrashOnFailure)) Crash();
    return result;
}

Heap* Heap::MakeCurrent() { return Memory::SetCurrentHeap(this); }

void Heap::Teardown() {
    // Goes first because it unlinks the arena, whose head lies in the block handed back below.
    slot_call<heap_slot::Destroy>(this);
    arena = nullptr;
    size = 0;
    if (Heap* p = parent) {
        // Cleared before the free, after which the record's memory belongs to the parent. A heap
        // built in place has no parent, and its region is left alone.
        parent = nullptr;
        slot_call<heap_slot::Free>(p, static_cast<void*>(this));
    }
}

namespace {

void heap_init(Heap* heap, const HeapSeat& seat, u8* arena, u32 size, Heap* parent, AllocatorHead* allocator) {
    seat_bind(heap, seat);
    heap->arena = arena;
    heap->size = size;
    heap->parent = parent;
    heap->flags = kHeapCrashOnFailure;
    heap->allocator = allocator;
}

// ExpandingHeap's slots.
ExpandingArena* ea(Heap* h) { return reinterpret_cast<ExpandingArena*>(h->allocator.get()); }
// The cast relies on the head lying at the very start of the arena. Nothing checks the kind, so it
// must be reached through the solid heap's seat.
FrameArena* fa(Heap* h) { return reinterpret_cast<FrameArena*>(h->allocator.get()); }

// Slot 1 of both classes: finalises the arena head and clears the allocator.
void heap_destroy(Heap* h) {
    if (AllocatorHead* a = h->allocator) a->Finalize();
    h->allocator = nullptr;
}
// Slot 0 of both: the teardown. The record lies at the start of the block it
// gives back to its parent, so nothing is freed after it.
void heap_deleting_destructor(Heap* h) { h->Teardown(); }

// The deepest arena whose region holds the address, null when none does.
AllocatorHead* arena_holding(uptr p) {
    // Keeps the last match on the way down, so an address inside a nested arena yields the inner
    // one and an address just in the outer one yields the outer.
    AllocatorHead* found = nullptr;
    AllocatorList* list = &allocator_root_list();
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (void* o = list->Next(nullptr); o; o = list->Next(o)) {
            auto* head = static_cast<AllocatorHead*>(o);
            if (p >= addr(head->start.get()) && p < addr(head->end.get())) {
                found = head;
                list = &head->children;
                deeper = true;
                break;
            }
        }
    }
    return found;
}

// The game's delete frees into the current heap while operator new takes the
// game heap, so a block can come back through a heap that does not hold it:
// it goes to the expanding arena that does. Unlinking it from the wrong
// arena's lists would hand that arena another arena's memory, so a block no
// expanding arena holds is refused with a line and nothing is freed.
ExpandingArena* arena_to_free_into(ExpandingArena* given, void* block) {
    if (!block) return nullptr;
    AllocatorHead* holder = arena_holding(addr(block));
    // The usual case. Comparing heads works across both arena kinds, since each begins with one.
    if (holder == &given->head) return given;
    if (holder && holder->signature == kExpandingArenaSignature) return reinterpret_cast<ExpandingArena*>(holder);
    std::fprintf(stderr, "[heap] block %p lies in no expanding heap (%s): not freed\n", block,
                 holder ? "a solid heap's block goes back when that heap is emptied" : "no heap holds it");
    return nullptr;
}

}  // namespace

// The expanding heap's own operations: the slots of its seat and of the hosted
// cartridge table (hal/memory/hosted_tables.cpp).
void* expanding_heap_alloc(Heap* h, u32 size, s32 alignment) { return ea(h)->Alloc(size, alignment); }
void expanding_heap_free(Heap* h, void* block) {
    if (ExpandingArena* arena = arena_to_free_into(ea(h), block)) arena->Free(block);
}
// No search for the holder here, unlike the free: the block has to belong to this heap.
u32 expanding_heap_resize_block(Heap* h, void* block, u32 size) { return ea(h)->ResizeBlock(block, size); }
u32 expanding_heap_block_size(Heap*, void* block) { return ExpandingArena::GetBlockSize(block); }
u32 expanding_heap_set_node_id(Heap* h, u32 id) { return ea(h)->SetGroupID(static_cast<u16>(id)); }
u32 expanding_heap_node_id(Heap* h) { return ea(h)->group_id; }

namespace {

void eh_free_all(Heap* h) { ea(h)->FreeAll(); }
u32 eh_allocatable(Heap* h) { return ea(h)->GetAllocatableSize(); }
u32 eh_total_free(Heap* h) { return ea(h)->GetTotalFreeSize(); }

void* sh_alloc(Heap* h, u32 size, s32 alignment) { return fa(h)->Alloc(size, alignment); }
// A solid heap cannot take back a single block; null passes quietly, anything else stops the game.
void sh_free(Heap*, void* block) {
    if (block) Crash();
}
void sh_free_all(Heap* h) { fa(h)->FreeAll(3); }
u32 sh_resize(Heap* h, void* block, u32 size) { return fa(h)->ResizeBlock(block, size); }
// Solid blocks carry no header, so their size cannot be known.
[[noreturn]] u32 sh_block_size(Heap*, void*) { Crash(); }
// Serves the total-free slot too: the free memory is one span, so the largest block and the total
// are the same.
u32 sh_allocatable(Heap* h) { return fa(h)->GetAllocatableSize(4); }
u32 sh_shrink(Heap* h) { return static_cast<SolidHeap*>(h)->ShrinkToFit(); }

template <class S, class Args = typename S::arguments> struct HeapTrap;
// Unpacks the slot's argument tuple so that each trap has exactly its slot's signature, with the
// heap pointer in front.
template <class S, class... A> struct HeapTrap<S, std::tuple<A...>> {
    [[noreturn]] static typename S::result run(void*, A...) {
        fatal("Heap slot %d dispatched on the abstract base -- a heap record was not built by its class", S::index);
    }
};

HeapSeat make_base_seat() {
    using namespace heap_slot;
    HeapSeat s{};
    // The one slot that does not trap by itself; it runs Teardown, whose first step dispatches
    // Destroy and traps there.
    s.put<DeletingDestructor>(entry<DeletingDestructor, &heap_deleting_destructor>);
    s.put<Destroy>(&HeapTrap<Destroy>::run);
    s.put<Alloc>(&HeapTrap<Alloc>::run);
    s.put<Free>(&HeapTrap<Free>::run);
    s.put<FreeAll>(&HeapTrap<FreeAll>::run);
    s.put<IsValid>(&HeapTrap<IsValid>::run);
    s.put<Dump>(&HeapTrap<Dump>::run);
    s.put<ResizeBlock>(&HeapTrap<ResizeBlock>::run);
    s.put<GetBlockSize>(&HeapTrap<GetBlockSize>::run);
    s.put<GetAllocatableSize>(&HeapTrap<GetAllocatableSize>::run);
    s.put<GetAllocatableSize2>(&HeapTrap<GetAllocatableSize2>::run);
    s.put<GetTotalFreeSize>(&HeapTrap<GetTotalFreeSize>::run);
    s.put<SetNodeID>(&HeapTrap<SetNodeID>::run);
    s.put<GetNodeID>(&HeapTrap<GetNodeID>::run);
    s.put<ShrinkToFit>(&HeapTrap<ShrinkToFit>::run);
    return s;
}

HeapSeat make_expanding_seat() {
    using namespace heap_slot;
    HeapSeat s{};
    s.put<DeletingDestructor>(entry<DeletingDestructor, &heap_deleting_destructor>);
    s.put<Destroy>(entry<Destroy, &heap_destroy>);
    s.put<Alloc>(entry<Alloc, &expanding_heap_alloc>);
    s.put<Free>(entry<Free, &expanding_heap_free>);
    s.put<FreeAll>(entry<FreeAll, &eh_free_all>);
    s.put<IsValid>(returns<IsValid, true>);
    s.put<Dump>(empty<Dump>);
    s.put<ResizeBlock>(entry<ResizeBlock, &expanding_heap_resize_block>);
    s.put<GetBlockSize>(entry<GetBlockSize, &expanding_heap_block_size>);
    s.put<GetAllocatableSize>(entry<GetAllocatableSize, &eh_allocatable>);
    s.put<GetAllocatableSize2>(entry<GetAllocatableSize2, &eh_allocatable>);
    s.put<GetTotalFreeSize>(entry<GetTotalFreeSize, &eh_total_free>);
    s.put<SetNodeID>(entry<SetNodeID, &expanding_heap_set_node_id>);
    s.put<GetNodeID>(entry<GetNodeID, &expanding_heap_node_id>);
    // An expanding heap does not shrink; 0 is the failure answer that ShrinkToFitOrCrash tests
    // for.
    s.put<ShrinkToFit>(returns<ShrinkToFit, 0u>);
    return s;
}

HeapSeat make_solid_seat() {
    using namespace heap_slot;
    HeapSeat s{};
    s.put<DeletingDestructor>(entry<DeletingDestructor, &heap_deleting_destructor>);
    s.put<Destroy>(entry<Destroy, &heap_destroy>);
    s.put<Alloc>(entry<Alloc, &sh_alloc>);
    s.put<Free>(entry<Free, &sh_free>);
    s.put<FreeAll>(entry<FreeAll, &sh_free_all>);
    s.put<IsValid>(returns<IsValid, true>);
    s.put<Dump>(empty<Dump>);
    s.put<ResizeBlock>(entry<ResizeBlock, &sh_resize>);
    s.put<GetBlockSize>(entry<GetBlockSize, &sh_block_size>);
    s.put<GetAllocatableSize>(entry<GetAllocatableSize, &sh_allocatable>);
    s.put<GetAllocatableSize2>(entry<GetAllocatableSize2, &sh_allocatable>);
    s.put<GetTotalFreeSize>(entry<GetTotalFreeSize, &sh_allocatable>);
    s.put<SetNodeID>(returns<SetNodeID, 0u>);
    s.put<GetNodeID>(returns<GetNodeID, 0u>);
    s.put<ShrinkToFit>(entry<ShrinkToFit, &sh_shrink>);
    return s;
}

SolidHeapImageSeat g_solid_image, g_heap_image;

// Every word of the image's own Heap table but its destructors: only a record
// no class finished building can reach them.
[[noreturn]] void heap_pure_virtual(void*) {
    fatal("FATAL: _ZTV4Heap pure-virtual slot dispatched -- the base table is live and it should not be (see hal/lk4_eh_dtor_seat)");
}

}  // namespace

// The seats live in host static storage (below 4 GiB), built on first use.
const HeapSeat& heap_base_seat() {
    static const HeapSeat seat = make_base_seat();
    return seat;
}
const HeapSeat& expanding_heap_seat() {
    static const HeapSeat seat = make_expanding_seat();
    return seat;
}
const HeapSeat& solid_heap_seat() {
    static const HeapSeat seat = make_solid_seat();
    return seat;
}

void seat_solid_heap_table() {
    // The cartridge view: word 0 the complete destructor (the teardown), word 1
    // the deleting destructor, host slot k at word k + 1.
    const HeapSeat& solid = solid_heap_seat();
    g_solid_image.word[0] = solid.word[0];
    g_solid_image.word[1] = solid.word[0];
    // Slot 0 is already in both destructor words, so the loop starts at 1; the table is one word
    // longer than a HeapSeat.
    for (int k = 1; k < HeapSeat::words; ++k) g_solid_image.word[k + 1] = solid.word[k];
}
const SolidHeapImageSeat& solid_heap_image_table() { return g_solid_image; }

void seat_heap_image_table() {
    const HeapSeat& base = heap_base_seat();
    g_heap_image.word[0] = base.word[0];
    g_heap_image.word[1] = base.word[0];
    for (int k = 2; k < SolidHeapImageSeat::words; ++k) g_heap_image.word[k] = entry_word(&heap_pure_virtual);
}
const SolidHeapImageSeat& heap_image_table() { return g_heap_image; }

namespace {

template <class T> void record_store(void* record, std::size_t offset, T value) {
    std::memcpy(static_cast<u8*>(record) + offset, &value, sizeof value);
}

// A heap's own block of size + 24 bytes from its parent: a size whose block
// would pass 32 bits is as impossible as one that does not fit, and stops the
// game the same way under the parent's crash flag.
void* allocate_heap_block(Heap* parent, u32 size, s32 alignment) {
    // Without this test a size of 0xFFFFFFF0 plus the 24-byte record would wrap to 8, and the
    // parent would hand over a tiny block.
    if (size > 0xFFFFFFFFu - sizeof(Heap)) {
        if (parent->flags & kHeapCrashOnFailure) Crash();
        return nullptr;
    }
    return parent->Allocate(size + sizeof(Heap), alignment);
}

}  // namespace

// Here size covers the record as well, so the arena gets 24 bytes less; Create takes the arena's
// size alone.
ExpandingHeap* ExpandingHeap::CreateInPlace(void* block, u32 size) {
    if (size < sizeof(Heap)) return nullptr;
    // The block may lie at any address: the record is built aside and its
    // words stored byte by byte.
    u8* arena_start = static_cast<u8*>(block) + sizeof(Heap);
    ExpandingArena* arena = ExpandingArena::Create(arena_start, size - sizeof(Heap), 3);
    if (!arena) {
        // Leaves a size of 0 in the record's place when the region is too small for an arena.
        record_store<u32>(block, offsetof(Heap, size), 0);
        return nullptr;
    }
    Heap record;
    // No parent is recorded, so Teardown will not try to free the region.
    heap_init(&record, expanding_heap_seat(), arena_start, size - sizeof(Heap), nullptr, &arena->head);
    std::memcpy(block, &record, sizeof record);
    return static_cast<ExpandingHeap*>(block);
}

ExpandingHeap* ExpandingHeap::Create(u32 size, Heap* parent, s32 alignment) {
    if (!parent) parent = Memory::defaultHeapPtr();
    if (!parent) return nullptr;
    void* block = allocate_heap_block(parent, size, alignment);
    if (!block) return nullptr;
    u8* arena_start = static_cast<u8*>(block) + sizeof(Heap);
    // The arena is built right behind the record in the same block, so freeing the record's
    // address in Teardown returns both.
    ExpandingArena* arena = ExpandingArena::Create(arena_start, size, 3);
    if (!arena) {
        // The heap record is not built yet, so the block goes straight back to the parent's free
        // slot.
        slot_call<heap_slot::Free>(parent, block);
        return nullptr;
    }
    auto* heap = static_cast<ExpandingHeap*>(block);
    heap_init(heap, expanding_heap_seat(), arena_start, size, parent, &arena->head);
    return heap;
}

SolidHeap* SolidHeap::Create(u32 size, Heap* parent, s32 alignment) {
    if (!parent) parent = Memory::defaultHeapPtr();
    if (!parent) return nullptr;
    void* block = allocate_heap_block(parent, size, alignment);
    if (!block) return nullptr;
    u8* arena_start = static_cast<u8*>(block) + sizeof(Heap);
    FrameArena* arena = FrameArena::Create(arena_start, size, 3);
    if (!arena) {
        slot_call<heap_slot::Free>(parent, block);
        return nullptr;
    }
    auto* heap = static_cast<SolidHeap*>(block);
    heap_init(heap, solid_heap_seat(), arena_start, size, parent, &arena->head);
    return heap;
}

u32 SolidHeap::ShrinkToFit() {
    FrameArena* a = frame();
    // Refuses when anything is allocated at the high end: those blocks would lie in the part being
    // cut off. A heap built without a parent has no block to shrink.
    if (!a || !parent || a->tail.get() != a->head.end.get()) return 0;
    a->head.end = a->top.get();
    a->tail = a->top.get();
    // Measured from the arena's own record, which the block must keep along with the contents. If
    // that comes to 0x200 bytes, the parent is asked to keep 0x218 with the heap record.
    const u32 new_size = static_cast<u32>(addr(a->head.end.get()) - addr(a));
    const u32 whole = new_size + sizeof(Heap);
    // An expanding parent that finds the cut too short to free answers with the old size, which is
    // not 0 and counts as success.
    if (slot_call<heap_slot::ResizeBlock>(parent.get(), static_cast<void*>(this), whole) == 0) return 0;
    size = new_size;
    return whole;
}

// ---- The globals and the memory entries ----

namespace Memory {

// Returned by reference so that callers can assign the word, as InitializeGameHeap does with the
// game heap's.
P32<Heap>& defaultHeapPtr() { return vx_heap_words.default_heap; }
P32<Heap>& rootHeapPtr() { return vx_heap_words.root_heap; }
P32<Heap>& gameHeapPtr() { return vx_heap_words.game_heap; }

void* root_heap() { return vx_heap_words.root_heap.get(); }
void* game_heap() { return vx_heap_words.game_heap.get(); }
void* default_heap() { return vx_heap_words.default_heap.get(); }

void CreateRootHeap() {
    const u32 high = host_arena_high();
    u32 low = host_arena_low();
    // Returns quietly with the heap words untouched; allocations through a null heap then give
    // null.
    if (host_arena_base() == 0 || high <= low) return;
    // The system allocator keeps its bookkeeping for 4 system heaps at the low end.
    low = ArenaHeap::InitAlloc(kMainArena, low, high, 4);
    host_arena_set_low(low);
    // The heap starts and ends on 32-byte boundaries: a low end of 0x1004 becomes 0x1020, and the
    // odd bytes at the top are left out.
    const u32 start = (low + 31) & ~31u;
    if (start >= high) return;
    const u32 size = (high - start) & ~31u;
    // Moves the host arena's low mark past the region, so the heap's memory is not counted as free
    // there as well.
    host_arena_set_low(start + size);
    ExpandingHeap* heap = ExpandingHeap::CreateInPlace(at(start), size);
    if (!heap) return;
    vx_heap_words.root_heap = heap;
    vx_heap_words.default_heap = heap;
}

void* AllocFromHeap(u32 size, s32 alignment, Heap* heap) {
    if (!heap) heap = vx_heap_words.default_heap;
    if (!heap) return nullptr;
    return heap->Allocate(size, alignment);
}
void* AllocAligned4(u32 size) { return AllocFromHeap(size, 4, nullptr); }
// Which end is used depends on the sign of the alignment: the block comes from the high end only
// if the caller passes a negative value.
void* AllocTail(u32 size, s32 alignment) { return AllocFromHeap(size, alignment, nullptr); }

void FreeToHeap(void* block, Heap* heap) {
    if (!heap) heap = vx_heap_words.default_heap;
    if (!heap) return;
    slot_call<heap_slot::Free>(heap, block);
}
void FreeDefault(void* block) { FreeToHeap(block, nullptr); }

// The previous heap is returned so that the caller can put it back. Null is accepted, and
// allocations without a heap of their own then give null.
Heap* SetCurrentHeap(Heap* heap) {
    Heap* previous = vx_heap_words.default_heap;
    vx_heap_words.default_heap = heap;
    return previous;
}

void* operator_new(u32 size) {
    // The negative alignment places objects at the high end of the game heap. Before that heap
    // exists the word is null and the current heap serves.
    void* block = AllocFromHeap(size, -4, vx_heap_words.game_heap);
    // The arena zero-fills already; the game clears again, whatever the heap.
    if (block) std::memset(block, 0, size);
    return block;
}
void operator_delete(void* block) { FreeToHeap(block, nullptr); }

}  // namespace Memory

void Deallocate(void* block) {
    if (block) Memory::FreeToHeap(block, nullptr);
}

void InitializeGameHeap(u32 size, void* parent) {
    // A null parent means the current heap. The size is what the arena gets; the record's 24 bytes
    // are added on top.
    Memory::gameHeapPtr() = ExpandingHeap::Create(size, static_cast<Heap*>(parent), 4);
}

P32<Heap>& secondaryHeapPtr() { return vx_heap_words.secondary_heap; }

Heap* CreateSecondaryHeap() {
    // Built again over a live heap, the region would lose every block in it.
    if (vx_heap_words.secondary_heap) return vx_heap_words.secondary_heap;
    // Taken once for the life of the process: a heap created again after DestroySecondaryHeap is
    // built in the same region.
    static void* const region = low_alloc(kSecondaryHeapBytes, 32, "the secondary heap");
    if (!region) return nullptr;
    vx_heap_words.secondary_heap = ExpandingHeap::CreateInPlace(region, kSecondaryHeapBytes);
    return vx_heap_words.secondary_heap;
}

void DestroySecondaryHeap() {
    // This heap was built without a parent, so the teardown only unlinks its arena and the region
    // stays reserved.
    if (Heap* heap = vx_heap_words.secondary_heap) heap->Teardown();
    vx_heap_words.secondary_heap = nullptr;
}

u32 heap_total_free(void* heap) {
    return heap ? slot_call<heap_slot::GetTotalFreeSize>(static_cast<Heap*>(heap)) : 0;
}
u32 heap_set_node_id(void* heap, u32 id) {
    return heap ? slot_call<heap_slot::SetNodeID>(static_cast<Heap*>(heap), id) : 0;
}
void* heap_allocator(Heap* heap) { return heap ? heap->allocator.get() : nullptr; }
// Takes the arena that heap_allocator returns, not the heap. It is read as an expanding arena
// without a check, so a solid heap's allocator must not be passed.
u32 heap_largest_free_block(void* allocator, u32 alignment) {
    return allocator ? static_cast<const ExpandingArena*>(allocator)->GetAllocatableSize(alignment) : 0;
}
u32 game_heap_free() { return heap_total_free(Memory::game_heap()); }
