// The framework class tables: the moving mesh table's copied and seated words,
// its callback word, the scratch layout line, the blend animation's member
// words, the destructor words, the process-list step pairs and the running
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
#include "tests/support/fresh_process.h"

namespace {

std::vector<std::string> g_calls;
u32 g_word9_during_callback;
const void* g_destroyed;
std::string g_destroy;
u32 g_flag_words[16];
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

void* model_class_destroy(ModelTable table, Model* model, bool free) {
    g_destroyed = model;
    g_destroy = std::to_string(static_cast<int>(table)) + (free ? " free" : " destroy");
    return model;
}
u32 blend_anim_member_offset() { return 0x40; }
u32* level_part_flag_words() { return g_flag_words; }
u8* level_path_table() { return g_paths; }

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

TEST(ModelTables, BlendMemberWordsDestroyTheWholeObject) {
    seat_model_anim_tables();
    seat_model_tables();
    ModelSeat& t = image_model_table(ModelTable::BlendModelAnim);
    static u32 object[40];
    void* member = reinterpret_cast<u8*>(object) + 0x40;
    struct Case {
        int word;
        std::string want;
    };
    for (const Case& c : {Case{10, std::to_string(static_cast<int>(ModelTable::BlendModelAnim)) + " destroy"},
                          Case{11, std::to_string(static_cast<int>(ModelTable::ModelAnim2)) + " free"}}) {
        auto* e = reinterpret_cast<void* (*)(void*)>(static_cast<std::uintptr_t>(t.word[c.word]));
        g_destroyed = nullptr;
        EXPECT_EQ(e(member), object);
        EXPECT_EQ(g_destroyed, object);
        EXPECT_EQ(g_destroy, c.want);
    }
    // seat_model_tables wrote the destroy words over the empty bodies.
    auto* d0 = reinterpret_cast<void* (*)(void*)>(static_cast<std::uintptr_t>(t.word[0]));
    d0(object);
    EXPECT_EQ(g_destroy, std::to_string(static_cast<int>(ModelTable::BlendModelAnim)) + " destroy");
    auto* tt = reinterpret_cast<void* (*)(void*)>(
        static_cast<std::uintptr_t>(image_model_table(ModelTable::TextureTransformer).word[0]));
    tt(object);
    EXPECT_EQ(g_destroy, std::to_string(static_cast<int>(ModelTable::TextureTransformer)) + " free");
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
    std::fill(std::begin(g_flag_words), std::end(g_flag_words), 0u);
    // The bit is the actor's spawn slot.
    alignas(dActor_c) static unsigned char storage[sizeof(dActor_c)] = {};
    auto* actor = reinterpret_cast<dActor_c*>(storage);
    EXPECT_EQ(cshim_Actor_SetLevelFlagBit(nullptr), 0u);
    actor->spawnSlot = -1;
    EXPECT_EQ(cshim_Actor_SetLevelFlagBit(actor), 0u);
    actor->spawnSlot = 37;
    EXPECT_EQ(cshim_Actor_SetLevelFlagBit(actor), 1u << 5);
    EXPECT_EQ(g_flag_words[1], 1u << 5);
    actor->spawnSlot = 127;
    g_flag_words[3] = 1;
    EXPECT_EQ(cshim_Actor_SetLevelFlagBit(actor), 0x80000001u);
    static u32 ref;
    EXPECT_EQ(cshim_PathRef_FromIndex(&ref, 3), &ref);
    EXPECT_EQ(ref, p32_narrow(g_paths + 18));
}

}  // namespace

namespace {
TEST(FrameworkEntries, PolygonFlag20) {
    static dBgCh_Actr checker;
    checker.sphere.floor.clps.low = 0x25;
    EXPECT_EQ(cshim_CLPS_GetFlag20(&checker), 0x20u);
    EXPECT_EQ(cshim_CLPS_GetFlag20(nullptr), 0u);
}
}  // namespace
