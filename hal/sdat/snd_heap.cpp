// Sound heap levels and named blocks over the game's frame heap.
#include "hal/sdat/snd_heap.h"

#include <cstdint>

#include "hal/sdat/snd_command.h"

namespace {

// Equals sizeof(SndHeap); the frame heap starts right after this header.
constexpr u32 kHeaderBytes = 16;
constexpr u32 kFreeAllFlags = 3;

SndHeapLevel* newest_level(SndHeap* heap) {
    return static_cast<SndHeapLevel*>(Heap_GetBlockList(&heap->levels, nullptr));
}

// Runs the release callbacks of a level's blocks, newest first, and unlinks it.
void release_level(SndHeap* heap, SndHeapLevel* level) {
    for (void* item = Heap_GetBlockList(&level->blocks, nullptr); item;) {
        auto* block = static_cast<SndNamedBlock*>(item);
        // The next older block is looked up before the callback runs, so the walk doesn't depend
        // on what the callback does to this one.
        item = Heap_GetBlockList(&level->blocks, item);
        if (block->release)
            block->release(reinterpret_cast<u8*>(block) + sizeof(SndNamedBlock), block->size, block->owner.get(),
                           block->value);
    }
    // Only unlinks the level; its memory goes back when the caller frees the frame heap.
    List::Remove(&heap->levels, level);
}

void release_above(SndHeap* heap, u32 keep) {
    while (heap->levels.count > keep) {
        SndHeapLevel* level = newest_level(heap);
        if (!level) break;
        release_level(heap, level);
    }
}

}  // namespace

u32 SndHeap_AllocNode(SndHeap* heap) {
    auto* level = static_cast<SndHeapLevel*>(FrameHeap::Alloc(heap->frame_heap, sizeof(SndHeapLevel), 4));
    if (!level) return 0;
    // Offset 0 because a named block begins with its link.
    List::Init(&level->blocks, 0);
    level->link = SndLink{};
    List::Append(&heap->levels, level);
    return 1;
}

void* SndHeap_AllocNamedBlock(SndHeap* heap, u32 size, SndReleaseFn* release, void* owner, u32 value) {
    SndHeapLevel* level = newest_level(heap);
    // The limit keeps the sums below from wrapping: the largest size, 0xFFFFFFBF, rounds to
    // 0xFFFFFFC0 and with the header makes 0xFFFFFFE0.
    if (!level || size > 0xFFFFFFFFu - 64) return nullptr;
    // 33 bytes become 64 and 0 stays 0. The header keeps the unrounded size, which is what the
    // callback receives.
    const u32 rounded = (size + 31) & ~31u;
    auto* block = static_cast<SndNamedBlock*>(
        FrameHeap::Alloc(heap->frame_heap, sizeof(SndNamedBlock) + rounded, 32));
    if (!block) return nullptr;
    block->link = SndLink{};
    block->size = size;
    block->release = release;
    block->owner = owner;
    block->value = value;
    List::Append(&level->blocks, block);
    return reinterpret_cast<u8*>(block) + sizeof(SndNamedBlock);
}

void SndHeap_ReleaseAll(SndHeap* heap) {
    // Callbacks come first, while their blocks are still allocated. The wait precedes the new
    // level, so pending commands finish before the memory is handed out again.
    release_above(heap, 0);
    FrameHeap::FreeAll(heap->frame_heap, kFreeAllFlags);
    SndCmd::FlushAndWait();
    SndHeap_AllocNode(heap);
}

s32 SndHeap_SaveLevel(SndHeap* heap) {
    // With one level the tag is 2 and the result is 1; SndHeap_LoadLevel(1) then keeps one level
    // and frees back to tag 2.
    const u32 tag = heap->levels.count + 1u;
    if (!FrameHeap::RecordLevel(heap->frame_heap, tag)) return -1;
    if (!SndHeap_AllocNode(heap)) {
        // Undoes the record just made, so a failed save leaves the frame heap and the level list
        // in step.
        FrameHeap::FreeToLevel(heap->frame_heap, tag);
        return -1;
    }
    return static_cast<s32>(heap->levels.count) - 1;
}

void SndHeap_LoadLevel(SndHeap* heap, s32 level) {
    if (level <= 0) {
        SndHeap_ReleaseAll(heap);
        return;
    }
    release_above(heap, static_cast<u32>(level));
    FrameHeap::FreeToLevel(heap->frame_heap, static_cast<u32>(level) + 1);
    SndCmd::FlushAndWait();
    SndHeap_AllocNode(heap);
}

SndHeap* SndHeap_Create(void* block, u32 size) {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t aligned = (start + 3) & ~std::uintptr_t{3};
    // The order of the tests keeps the unsigned subtraction from wrapping. A block at 0x1001 of
    // 100 bytes skips 3, and 81 remain after the header.
    if (!block || aligned - start > size || size - (aligned - start) < kHeaderBytes) return nullptr;
    const u32 rest = size - static_cast<u32>(aligned - start) - kHeaderBytes;
    auto* heap = reinterpret_cast<SndHeap*>(aligned);
    heap->frame_heap = FrameHeap::Create(reinterpret_cast<u8*>(aligned) + kHeaderBytes, rest);
    if (!heap->frame_heap) return nullptr;
    List::Init(&heap->levels, offsetof(SndHeapLevel, link));
    if (!SndHeap_AllocNode(heap)) {
        FrameHeap::Destroy(heap->frame_heap);
        return nullptr;
    }
    return heap;
}

void SndHeap_Destroy(SndHeap* heap) {
    if (!heap) return;
    // Runs the outstanding callbacks before the memory goes; the fresh level it adds disappears
    // with the frame heap.
    SndHeap_ReleaseAll(heap);
    FrameHeap::Destroy(heap->frame_heap);
}
