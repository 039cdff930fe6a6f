// The teardown's clear of the level's object tables: after it nothing of the
// old level is reachable through the published tables, the object counter,
// the height-mark lists or the level camera, and the spawn tables are cleared
// with them.
#include <gtest/gtest.h>

#include "hal/level/level_services.h"
#include "src/framework/bg_actor.h"
#include "src/level/level_objects.h"

namespace {

int g_spawn_tables_cleared = 0;

}  // namespace

void spawn_tables_clear() { ++g_spawn_tables_cleared; }

namespace {

TEST(LevelTablesClear, NothingOfTheOldLevelIsLeftToRead) {
    level_objects_reset_for_tests();
    static u8 records[64] = {1, 2, 3};
    LevelObjectState& state = level_object_state();
    for (int kind = 0; kind < 15; ++kind) state.tables[kind] = {records, u32(kind + 1), 0xCAFEu};
    state.objectCounter = 17;
    static int camera = 0;
    state.camera = &camera;
    // The heads are only dropped, never followed, so any word stands for a list.
    for (int i = 0; i <= kHeightMarkAreas; ++i) state.heightMarks[i] = 0x02100000u + 16u * u32(i);
    level_object_loaders_install();
    ObjectTableLoader* const loaders_before = state.loaders[1];

    g_spawn_tables_cleared = 0;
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
    EXPECT_EQ(g_spawn_tables_cleared, 1);
    // The loaders are the boot's, not the level's: they stay installed.
    EXPECT_EQ(state.loaders[1], loaders_before);
    EXPECT_NE(loaders_before, nullptr);
}

}  // namespace
