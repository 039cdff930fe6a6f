// The teardown's clear of the level's object tables: after it nothing of the
// old level is reachable through the published tables, the object counter,
// the height-mark lists or the level camera, and the spawn tables are cleared
// with them.
#include <gtest/gtest.h>

#include "diag/actors/spawn_gate.h"
#include "hal/level/level_services.h"
#include "platform/fixed_memory.h"
#include "src/framework/bg_actor.h"
#include "src/framework/heap.h"
#include "src/level/level_objects.h"
#include "tests/support/fresh_process.h"

namespace {

TEST(LevelTablesClear, NothingOfTheOldLevelIsLeftToRead) {
    level_objects_reset_for_tests();
    static u8 records[64] = {1, 2, 3};
    LevelObjectState& state = level_object_state();
    for (int kind = 0; kind < 15; ++kind) state.tables[kind] = {records, u32(kind + 1), 0xCAFEu};
    state.objectCounter = 17;
    static int camera = 0;
    state.camera = &camera;
    // No mark was made, so the heads are dropped without being followed: any
    // word stands for a list.
    for (int i = 0; i <= kHeightMarkAreas; ++i) state.heightMarks[i] = 0x02100000u + 16u * u32(i);
    level_object_loaders_install();
    ObjectTableLoader* const loaders_before = state.loaders[1];

    // The spawn gate's tables count a spawn it refused (an id no class has).
    constexpr u16 kUnregistered = 509;
    {
        StdoutCapture quiet_out;
        StderrCapture quiet_err;
        spawn_gate(kUnregistered);
    }
    ASSERT_EQ(spawn_census_skipped(kUnregistered), 1u);
    level_tables_clear();

    for (int kind = 0; kind < 15; ++kind) {
        EXPECT_EQ(level_object_table(kind).records, nullptr) << "kind " << kind;
        EXPECT_EQ(level_object_table(kind).count, 0u) << "kind " << kind;
        EXPECT_EQ(level_object_table(kind).word, 0u) << "kind " << kind;
    }
    EXPECT_EQ(state.objectCounter, 0);
    for (u32 head : state.heightMarks) EXPECT_EQ(head, 0u);
    EXPECT_EQ(level_camera(), nullptr);
    EXPECT_EQ(level_path_nodes().count, 0u);
    EXPECT_EQ(spawn_census_skipped(kUnregistered), 0u) << "the spawn tables are cleared";
    // The loaders are the boot's, not the level's: they stay installed.
    EXPECT_EQ(state.loaders[1], loaders_before);
    EXPECT_NE(loaders_before, nullptr);
}

Heap* heap_in_low_memory(u32 bytes) {
    return static_cast<Heap*>(ExpandingHeap::CreateInPlace(low_map(bytes), bytes));
}
u32 free_bytes(Heap* heap) { return slot_call<heap_slot::GetTotalFreeSize>(heap); }

// Each level's height marks are given back at its teardown, into the heap they
// came from even when another heap is current by then, and nothing else is
// freed into the heaps that were current while the marks were made or cleared.
TEST(LevelTablesClear, TheHeightMarksGoBackToTheirOwnHeap) {
    level_objects_reset_for_tests();
    Heap* const game = heap_in_low_memory(64 * 1024);
    Heap* const at_boot = heap_in_low_memory(64 * 1024);
    Heap* const at_teardown = heap_in_low_memory(64 * 1024);
    ASSERT_TRUE(game && at_boot && at_teardown);
    Memory::gameHeapPtr() = game;
    const u32 game_free = free_bytes(game);
    const u32 boot_free = free_bytes(at_boot);
    const u32 teardown_free = free_bytes(at_teardown);

    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        Memory::SetCurrentHeap(at_boot);
        const int marks = 5 + level * 7;
        for (int i = 0; i < marks; ++i) AddHeightMark(s8(i % (kHeightMarkAreas + 1) - 1), (i * 37 % 11) << 12, u8(i & 15));
        EXPECT_LE(free_bytes(game), game_free - u32(marks) * sizeof(HeightMark)) << "the marks are in the game heap";
        EXPECT_EQ(free_bytes(at_boot), boot_free);
        EXPECT_EQ(level_object_state().markCount, u32(marks));

        Memory::SetCurrentHeap(at_teardown);
        level_tables_clear();
        EXPECT_EQ(free_bytes(game), game_free) << "every mark was freed, none leaks into the next level";
        EXPECT_EQ(free_bytes(at_boot), boot_free);
        EXPECT_EQ(free_bytes(at_teardown), teardown_free) << "nothing was freed into the current heap";
        for (u32 head : level_object_state().heightMarks) EXPECT_EQ(head, 0u);
        EXPECT_EQ(level_object_state().markCount, 0u);
        EXPECT_TRUE(slot_call<heap_slot::IsValid>(game));
    }

    // Without a game heap the marks come from the heap current at boot, and go
    // back there.
    Memory::gameHeapPtr() = nullptr;
    Memory::SetCurrentHeap(at_boot);
    for (int i = 0; i < 4; ++i) AddHeightMark(0, i << 12, 1);
    EXPECT_LT(free_bytes(at_boot), boot_free);
    Memory::SetCurrentHeap(at_teardown);
    level_tables_clear();
    EXPECT_EQ(free_bytes(at_boot), boot_free);
    EXPECT_EQ(free_bytes(at_teardown), teardown_free);
    Memory::SetCurrentHeap(nullptr);
    level_objects_reset_for_tests();
}

}  // namespace

