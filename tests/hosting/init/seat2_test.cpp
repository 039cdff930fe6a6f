// The traced deleting destructors of Clipper and ShadowModel: each names itself
// the first time it runs when the trace is on, and gives the object back; the
// shadow leaves the shadow list first.
#include <string>

#include "hosting/init/init_services.h"
#include "hosting/models/model_services.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "src/framework/heap.h"
#include "src/models/model.h"
#include "tests/support/fresh_process.h"

namespace {

using D0 = void* (*)(void*);
// The tables keep function addresses as 32-bit words, so this works only for code that lies in the
// low 4 GiB.
D0 word_entry(u32 word) { return reinterpret_cast<D0>(static_cast<std::uintptr_t>(word)); }

Heap* test_heap() {
    constexpr u32 kBytes = 1u << 16;
    // The root list is set up before the heap is created, and the heap becomes the default one
    // before any destructor runs.
    allocator_root_list().Init(offsetof(AllocatorHead, link));
    Heap* heap = ExpandingHeap::CreateInPlace(low_map(kBytes), kBytes);
    Memory::defaultHeapPtr() = heap;
    return heap;
}

void run_both(bool traced, Checks& c) {
    if (traced)
        env_set("VORNAX_SEAT2_TRACE", "1");
    else
        env_unset("VORNAX_SEAT2_TRACE");
    Heap* heap = test_heap();
    // The trace variable is settled before this call, and the table words are looked up after it.
    // The free total is taken later still, so anything set up here does not count as a leak.
    seat2_traced_deleting_destructors();
    const u32 free_before = heap_total_free(heap);
    StderrCapture err;
    // The second round shows that the first-time line is not repeated and that the memory comes
    // back again.
    for (int round = 0; round < 2; ++round) {
        void* clipper = heap->Allocate(64, 4);
        c.eq(word_entry(clipper_image_table()[1])(clipper), clipper, "the Clipper's D0 returns the object");
        auto* shadow = static_cast<ShadowModel*>(heap->Allocate(sizeof(ShadowModel), 4));
        shadow->Construct();
        // It is the only shadow in the list, so a null head after the destructor proves it was
        // unlinked. A freed shadow left there would be a dangling entry.
        ShadowList_Add(shadow, nullptr, 0, 0, 0, 0);
        c.eq(word_entry(image_model_table(ModelTable::ShadowModel).word[1])(shadow), static_cast<void*>(shadow),
             "the ShadowModel's D0 returns the object");
        c.expect(shadow_list_head() == nullptr, "the shadow left the list before it was freed");
    }
    c.eq(heap_total_free(heap), free_before, "both objects went back to the heap, both times");
    const std::string text = err.text();
    if (!traced) {
        c.eq(text, std::string(), "untraced, nothing is printed");
        return;
    }
    for (const char* name : {"Clipper D0 (_ZTV7Clipper+0x04)", "ShadowModel D0 (_ZTV11ShadowModel+0x04)"}) {
        const std::string head = std::string("  [seat2] ") + name + " entered for the first time, this=";
        const std::size_t at = text.find(head);
        c.expect(at != std::string::npos, head + " is printed: " + text);
        // This passes when the line is missing altogether, so that fault is reported once, by the
        // check above.
        c.expect(at == std::string::npos || text.find(head, at + 1) == std::string::npos, head + " is printed once");
    }
}

// "First time" is counted per process, so each run needs a fresh one to start from.
TEST(Seat2, TheTracedDeletingDestructorsNameThemselvesOnceAndGiveTheObjectBack) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) { run_both(true, c); });
}

TEST(Seat2, WithoutTheTraceTheyOnlyGiveTheObjectBack) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) { run_both(false, c); });
}

}  // namespace
