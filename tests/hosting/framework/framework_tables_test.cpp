// The framework class tables: the moving mesh table's copied and seated words,
// its callback word, the scratch layout line, the destructor words of the
// process bases, the process-list step pairs and the running
// node, and the C entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/faults/fault_hooks.h"
#include "hosting/framework/framework_entries.h"
#include "hosting/framework/framework_services.h"
#include "hosting/framework/framework_tables.h"
#include "hosting/framework/process_list_steps.h"
#include "hosting/guard/guard.h"
#include "hosting/static_init.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/framework/actor.h"
#include "src/framework/scene.h"
#include "src/level/level_objects.h"
#include "src/stage/stage_services.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace {

std::vector<std::string> g_calls;
u32 g_word9_during_callback;
u8 g_paths[6 * 8];

// The carry callback a mesh holds: (mesh, owner, polygon info, point, a, b).
u32 the_callback(dBgW* mesh, dActor_c* a, dBgPi* b, Vec3* c, u32 d, u32 e) {
    g_word9_during_callback = image_moving_mesh_table().word[9];
    (void)mesh;
    return static_cast<u32>(reinterpret_cast<std::uintptr_t>(a)) * 1000 +
           static_cast<u32>(reinterpret_cast<std::uintptr_t>(b)) * 100 +
           static_cast<u32>(reinterpret_cast<std::uintptr_t>(c)) * 10 + d + e;
}

}  // namespace

namespace {

// The static initialiser copies the collision mesh's 13 words into the moving
// mesh's table, whose seat then keeps word 1 of the copy.
TEST(MovingMeshTable, StartsAsACopyOfTheCollisionMeshTable) {
    CollisionMeshSeat& mesh = image_collision_mesh_table();
    CollisionMeshSeat& moving = image_moving_mesh_table();
    for (u32 i = 0; i < 13; ++i) {
        mesh.word[i] = 0x00500000u + i;
        moving.word[i] = 0;
    }
    collision_mesh_dispatch_install();
    for (u32 i = 0; i < 13; ++i) EXPECT_EQ(moving.word[i], 0x00500000u + i) << i;
    seat_moving_mesh_table();
    EXPECT_EQ(moving.word[1], 0x00500001u) << "word 1 keeps the copied base word";
    EXPECT_NE(moving.word[0], 0x00500000u);
}

TEST(MovingMeshTable, CopiedWordStaysAndCallbackWordSwapsAndRestores) {
    CollisionMeshSeat& t = image_moving_mesh_table();
    for (u32& w : t.word) w = 0x00777000u;  // the copied collision mesh words
    t.word[1] = 0x00abc000u;
    seat_moving_mesh_table();
    EXPECT_EQ(t.word[1], 0x00abc000u) << "word 1 keeps the copied base word";
    for (int k = 0; k < 13; ++k) {
        if (k != 1) {
            EXPECT_NE(t.word[k], 0x00777000u) << k;
        }
    }
    EXPECT_EQ(t.word[4], t.word[5]) << "one body";
    EXPECT_EQ(t.word[11], t.word[12]) << "one body";
    static dBgW mesh;
    mesh.seat = t.address();
    mesh.SetCarryCallback(&the_callback);
    const u32 word9 = t.word[9];
    const u32 r = slot_call<mesh_slot::RunCallback>(&mesh, reinterpret_cast<void*>(1), reinterpret_cast<void*>(2),
                                                    reinterpret_cast<void*>(3), 4u, 5u);
    EXPECT_EQ(r, 2u * 1000 + 1u * 100 + 3u * 10 + 9u) << "first two arguments swapped";
    EXPECT_EQ(g_word9_during_callback, p32_narrow(reinterpret_cast<const void*>(&moving_mesh_slot10)));
    EXPECT_EQ(t.word[9], word9) << "word 9 restored";
}

// A callback that faults inside the guarded actor step: the guard takes the
// fault, and the shared table keeps its own word 9 for every other moving mesh.
u32 faulting_callback(dBgW*, dActor_c*, dBgPi*, Vec3*, u32, u32) {
    g_word9_during_callback = image_moving_mesh_table().word[9];
    return *reinterpret_cast<volatile u32*>(std::uintptr_t{0x40});
}

TEST(MovingMeshTable, AFaultInTheCallbackLeavesWord9AsItWas) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        fault_hooks_install();
        CollisionMeshSeat& t = image_moving_mesh_table();
        seat_moving_mesh_table();
        const u32 word9 = t.word[9];
        static dBgW mesh;
        mesh.seat = t.address();
        mesh.SetCarryCallback(&faulting_callback);
        const int faulted = guarded_call([](void*) {
            slot_call<mesh_slot::RunCallback>(&mesh, nullptr, nullptr, nullptr, 0u, 0u);
        }, nullptr);
        c.eq(faulted, 1, "the guard took the callback's fault");
        c.eq_hex(g_word9_during_callback, p32_narrow(reinterpret_cast<const void*>(&moving_mesh_slot10)),
                 "word 9 during the callback");
        c.eq_hex(t.word[9], word9, "word 9 after the fault");
    });
}

TEST(MovingMeshTable, ScratchLayoutLine) {
    // The shared line checker the program keeps is laid out as the seat
    // expects: seating prints nothing.
    {
        StderrCapture err;
        seat_moving_mesh_table();
        EXPECT_EQ(err.text(), std::string());
    }
    static u8 block[96];
    struct Case {
        int first, second;
        const char* line;
    };
    const Case cases[] = {{16, 84, ""},
                          {16, 88, "  [clsn] MOVING-COLLIDER SCRATCH NOT CONTIGUOUS: +16 +88\n"},
                          {20, 84, "  [clsn] MOVING-COLLIDER SCRATCH NOT CONTIGUOUS: +20 +84\n"}};
    for (const Case& c : cases) {
        EXPECT_EQ(moving_collider_scratch_line({block, block + c.first, block + c.second}), c.line)
            << c.first << " " << c.second;
    }
}

TEST(ProcessBases, DestructorSlotsAreSeated) {
    seat_process_base_dtor_slots();
    for (ProcessSeat* t : {&image_fbase_table(), &image_dbase_table(), &dbase_host_table()}) {
        EXPECT_NE(t->word[16], 0u);
        EXPECT_NE(t->word[17], 0u);
    }
    EXPECT_NE(image_fbase_table().word[16], image_dbase_table().word[16]);
    EXPECT_EQ(image_dbase_table().word[16], dbase_host_table().word[16]);
}

TEST(ProcessListSteps, PublishedNodeNestsAndRestores) {
    static int a, b, c;
    walker_restore_current(&a);
    void* p1 = walker_set_current(&b);
    EXPECT_EQ(p1, &a);
    void* p2 = walker_set_current(&c);
    EXPECT_EQ(p2, &b);
    EXPECT_EQ(walker_current(), &c);
    walker_restore_current(p2);
    EXPECT_EQ(walker_current(), &b);
    walker_restore_current(p1);
    EXPECT_EQ(walker_current(), &a);
    walker_restore_current(nullptr);
    EXPECT_EQ(walker_current(), nullptr);
}

TEST(FrameworkEntries, LevelFlagBitPathRefAndPolygonFlag) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Level 5 is of part 1: its flag words are the defeated-object table's second 16.
        static u8 parts[52] = {};
        parts[5] = 1;
        TestGameData data;
        data.bind("level.parts", parts);
        pending_level().currentLevel = 5;
        u32* flags = level_part_flag_words();
        c.expect(flags == defeated_object_table() + 16, "level 5's part");
        if (!flags) return;
        // Path references index the path table the level's object loader published.
        const ObjectTableEntry paths = {3, 8, 0, p32_narrow(g_paths)};
        level_object_game_loader(3)(&paths, 0, 0);
        static u32 ref;
        c.expect(PathRef_FromIndex(&ref, 3) == &ref, "the reference");
        c.eq_hex(ref, p32_narrow(g_paths + 18), "path 3");
    });
}

}  // namespace

namespace {
TEST(FrameworkEntries, PolygonFlag20) {
    static dBgCh_Actr checker;
    checker.sphere.floor.clps.low = 0x25;
    EXPECT_EQ(CLPS_GetFlag20(&checker), 0x20u);
    EXPECT_EQ(CLPS_GetFlag20(nullptr), 0u);
}
}  // namespace
