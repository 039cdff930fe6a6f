// The path lift, the question switch, the enemy switch tag and the enemy
// spawner, created through the registry's rows and stepped by the frame, with
// a rider standing on their real moving meshes (the background checker of an
// actor resolving it against the registered mesh): the lift's wait for a
// rider, its return and blink, its pauses at the ends of an open path and
// none on a closed one, the degenerate paths; the switch's eight frames and
// its pressed flag; the tag's rearm and the spawner's rising edge; and the
// rider callbacks' carry and turn.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/actors/actor_registry.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/enemy_switch_tag.h"
#include "src/actors/common/mesh_rider.h"
#include "src/actors/common/path_lift.h"
#include "src/actors/common/question_switch.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/collision/kcl.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/actors/common/walking_bomb.h"
#include "src/framework/factories.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/registered_class.h"

namespace lifts_test {

using enemy_world::kWhole;

// The module's rows as the game data gives them, holding the cartridge's
// words of their six cells until the seat runs; bound for the whole program
// (the seat runs once).
constexpr u32 kRomWords[6] = {0x02141000, 0x02141040, 0x02141080, 0x021410C0, 0x02141100, 0x02141140};
ActorStateEx g_image_rows[3] = {
    {{kRomWords[0], 0}, {kRomWords[1], 0}, 0},
    {{kRomWords[2], 0}, {kRomWords[3], 0}, 0},
    {{kRomWords[4], 0}, {kRomWords[5], 0}, 0},
};
struct LiftRows {
    TestGameData data;
    LiftRows() {
        data.bind("path_lift.state_rows", g_image_rows).bind("path_lift.state_rom_words", kRomWords, sizeof kRomWords);
    }
} g_lift_rows;

alignas(16) u8 g_player_block[sizeof(Player)];
Player* player() { return reinterpret_cast<Player*>(g_player_block); }

// A collision file in low memory, relocated once, handed out through a
// handle that already holds one reference (the actors' loads and releases
// leave it at one).
const KclFile* collision_file(const std::vector<kcl_fixture::Tri>& tris, const kcl_fixture::Options& o = {}) {
    const std::vector<uint8_t> bytes = kcl_fixture::build(tris, o);
    void* block = low_map(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    kcl_relocate(block);
    return static_cast<const KclFile*>(block);
}
// An octree of 256 units a side from (-128, y, -128).
kcl_fixture::Options octree_from(double y) {
    kcl_fixture::Options o;
    o.origin[0] = o.origin[2] = -128;
    o.origin[1] = y;
    o.size_log2 = 8;
    return o;
}
// A floor quad at local height y from -e to e.
std::vector<kcl_fixture::Tri> floor_at(double y, double e) {
    std::vector<kcl_fixture::Tri> t;
    const double a[3] = {-e, y, -e}, b[3] = {-e, y, e}, c[3] = {e, y, e}, d[3] = {e, y, -e};
    kcl_fixture::quad(&t, a, b, c, d, 0);
    return t;
}
// The lift's mesh, at scale 1.0: a floor 40.0 across round its middle.
const KclFile* lift_kcl() {
    static const KclFile* f = collision_file(floor_at(0, 20));
    return f;
}
// The switch's meshes, at scale 0.1: the raised top 110.0 above the switch,
// the pressed one 10.0.
const KclFile* raised_kcl() {
    static const KclFile* f = collision_file(floor_at(1100, 100), octree_from(1024));
    return f;
}
const KclFile* pressed_kcl() {
    static const KclFile* f = collision_file(floor_at(100, 100), octree_from(0));
    return f;
}

SharedFilePtr g_model, g_marker, g_anim, g_raised, g_pressed, g_bomb;
QuestionSwitchFiles g_switch_files;
// The save word whose bit 31 the switch keeps.
u32& flag_word() { return *question_switch_flag_word(); }
// The level's paths and nodes: the enemy world's table.
enemy_world::Paths& g_paths = enemy_world::level_paths();

void held(SharedFilePtr* h, const KclFile* data) { *h = {1, 1, 0, const_cast<KclFile*>(data)}; }

void reset_files() {
    const u16 model = enemy_world::cart_file_id("obj/other.bmd");
    g_model = {model, 0, 0, nullptr};
    g_marker = {model, 0, 0, nullptr};
    g_bomb = {model, 0, 0, nullptr};
    g_anim = {0, 0, 0, nullptr};
    held(&g_raised, raised_kcl());
    held(&g_pressed, pressed_kcl());
    g_switch_files = {&g_model, nullptr, &g_raised, &g_pressed, nullptr};
    // The lift's own records: the world's model and mesh.
    const PathLiftFiles lift = path_lift_files();
    *lift.model = {model, 0, 0, nullptr};
    held(lift.kcl.get(), lift_kcl());
}

// The bomb the spawner lets out: a counted plain actor.
ActorSeat& plain_seat() {
    static ActorSeat seat{};
    return seat;
}
void seat_plain() { dactor_seat_defaults(plain_seat()); }
std::vector<dActor_c*> g_bombs;
// The walking bomb itself (its model is the world's), each one counted.
fBase_c* counted_bomb() {
    fBase_c* p = unit_factory<daBmb_c_row>()();
    if (p) g_bombs.push_back(static_cast<dActor_c*>(p));
    return p;
}

SpawnInfo g_info[6];
const ActorClassRow* rows() {
    static ActorClassRow table[] = {
        {kProfilePathLift, "PATH_LIFT", &g_info[0], unit_factory<daObjPathLift_c_row>(), &unit_seat<daObjPathLift_c_row>},
        {kProfileQuestionSwitch, "QUESTION_SWITCH", &g_info[1], unit_factory<daObjHatenaSwitch_c_row>(),
         &unit_seat<daObjHatenaSwitch_c_row>},
        {kProfileEnemySwitchTag, "ENEMY_SWITCH_TAG", &g_info[2], unit_factory<EnemySwitchTag_row>(), &unit_seat<EnemySwitchTag_row>},
        {kProfileEnemySpawner, "ENEMY_SPAWNER", &g_info[3], unit_factory<EnemySpawner_row>(), &unit_seat<EnemySpawner_row>},
        {206, "FIZ_ZOT", &g_info[4], &counted_bomb, &unit_seat<daBmb_c_row>},
        {0, "", nullptr, nullptr, nullptr},
    };
    for (int i = 0; i < 5; ++i) {
        g_info[i].factory = nullptr;
        g_info[i].behaviorPriority = table[i].id;
    }
    return table;
}

// A path of whole-unit points; closed or open. Returns its number.
u32 add_path(std::initializer_list<std::array<s16, 3>> points, bool closed) {
    const u16 first = g_paths.add_nodes(points);
    g_paths.records[g_paths.count] = {first, u8(points.size()), 0, 0, u8(closed ? 0x80 : 0)};
    const u32 number = g_paths.count++;
    g_paths.publish();
    return number;
}

Vec3 whole(s32 x, s32 y, s32 z) { return {x * kWhole, y * kWhole, z * kWhole}; }

struct LiftWorld : enemy_world::World {
    dBgCh_Actr* checker = nullptr;
    TestGameData data;

    void SetUp() override {
        enemy_world::World::SetUp();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        actor_registry_install_rows(rows());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        collision_world_reset_for_tests();
        collider_list_head() = nullptr;
        actor_run_all() = 1;
        reset_files();
        data.bind("question_switch.files", &g_switch_files, sizeof g_switch_files)
            .bind("path_lift.marker_file", &g_marker, sizeof g_marker)
            .bind("walking_bomb.model_file", &g_bomb, sizeof g_bomb);
        flag_word() = 0;
        g_paths.clear();
        g_bombs.clear();
        enemy_world::list_player(player(), 0x7200);
        enemy_world::player_seat(0) = player();
        game_player_count_set(1);
        player()->position = whole(0, 0, 0);
        checker = new (low_map(sizeof(dBgCh_Actr))) dBgCh_Actr();
        dBgCh_Actr::Setup(checker, player(), 2 * kWhole, 2 * kWhole, p32_narrow(player()->motionAngle),
                          p32_narrow(player()->rotation));
    }
    void TearDown() override {
        // Every model file back, so that nothing remembers the heap's blocks.
        for (SharedFilePtr* h : {&g_model, &g_marker, &g_bomb, &g_anim, path_lift_files().model.get()})
            actor_world::release_all(h);
        data.clear();
        flag_word() = 0;
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        game_player_count_set(0);
        actor_run_all() = 0;
        for (int n = 0; n < 32; ++n) ClearEventBit(n);
        enemy_world::World::TearDown();
    }
    static dActor_c* spawn(u16 id, u32 param, Vec3 at, std::array<u16, 3> rotation = {0, 0, 0}) {
        static Vec3 position;
        static u16 angles[3];
        position = at;
        for (int i = 0; i < 3; ++i) angles[i] = rotation[i];
        auto* a = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, angles, 0, 0xFFFF));
        if (!a) return nullptr;
        const u32 serial = a->serialId;
        ProcessManager::StepFrame();
        // The frame's hit pass (the stage's, which the tests' frames do not run)
        // takes in the cylinders it registered.
        dCc_c::CheckAll();
        return dActor_c::FindWithUniqueId(serial);
    }
    // Marks the actor for destruction and runs the frames that remove it.
    static void remove(dActor_c* a) {
        a->MarkForDestruction();
        for (int i = 0; i < 3; ++i) ProcessManager::StepFrame();
    }
    // The rider lands on the mesh at `offset` from the actor's position (it
    // falls onto it from just above) and is resolved against the world.
    void land_on(const dActor_c* a, Vec3 offset) {
        player()->prevPosition = {a->position.x + offset.x, a->position.y + offset.y + kWhole / 2,
                                  a->position.z + offset.z};
        player()->position = {a->position.x + offset.x, a->position.y + offset.y - kWhole / 4,
                              a->position.z + offset.z};
        dBgCh_Actr::Check(checker);
    }
    // One frame of a rider standing where it is: the actors' step, then the
    // rider's check (the mesh carries it).
    void ride_step() {
        ProcessManager::StepFrame();
        player()->prevPosition = player()->position;
        dBgCh_Actr::Check(checker);
    }
};

// ---- The path lift ----

struct PathLifts : LiftWorld {
    daObjPathLift_c* lift(u32 param, Vec3 at = {0, 0, 0}, std::array<u16, 3> rotation = {0, 0, 0}) {
        auto* a = spawn(kProfilePathLift, param, at, rotation);
        if (!a) return nullptr;
        // One more frame registers its mesh (the rider is near).
        ProcessManager::StepFrame();
        return static_cast<daObjPathLift_c*>(static_cast<dPathLiftActor_c*>(static_cast<dBgActor_c*>(a)));
    }
    // One frame with the rider on the lift (landing on it) or away from it.
    void frame(daObjPathLift_c* l, bool riding) {
        if (riding) land_on(l, whole(0, 0, 0));
        else player()->position = {l->position.x, l->position.y + 300 * kWhole, l->position.z};
        ProcessManager::StepFrame();
    }
};

TEST_F(PathLifts, AKindOneLiftStartsAfterTwentyFourFramesRiddenAndLeavingKeepsTheCount) {
    enemy_world::on_low_stack([&] {
        const u32 path = add_path({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}, false);
        daObjPathLift_c* l = lift(path | 1u << 8);
        ASSERT_NE(l, nullptr);
        ASSERT_TRUE(dBgW::IsRegistered(&l->mesh));
        EXPECT_EQ(l->state, u32(kLiftWaiting));
        for (int i = 0; i < 10; ++i) frame(l, true);
        EXPECT_EQ(l->startDelay, 14);
        for (int i = 0; i < 30; ++i) frame(l, false);
        EXPECT_EQ(l->state, u32(kLiftWaiting)) << "a kind-1 lift waits as long as it takes";
        EXPECT_EQ(l->startDelay, 14) << "leaving keeps the count";
        for (int i = 0; i < 13; ++i) frame(l, true);
        EXPECT_EQ(l->state, u32(kLiftWaiting));
        frame(l, true);
        EXPECT_EQ(l->state, u32(kLiftMoving));
        const Vec3 start = l->position;
        frame(l, true);
        frame(l, true);
        EXPECT_GT(l->position.x, start.x) << "it moves along its path";
    });
}

TEST_F(PathLifts, AKindTwoLiftReturnsAfterThreeHundredIdleFramesBlinkingInTheLastNinety) {
    enemy_world::on_low_stack([&] {
        const u32 path = add_path({{0, 0, 0}, {1000, 0, 0}}, false);
        daObjPathLift_c* l = lift(path | 2u << 8);
        ASSERT_NE(l, nullptr);
        const Vec3 start = l->position;
        for (int i = 0; i < 24; ++i) frame(l, true);
        ASSERT_EQ(l->state, u32(kLiftMoving));
        for (int i = 0; i < 5; ++i) frame(l, true);
        ASSERT_NE(l->position.x, start.x);
        // Idle: the blink is the last 90 frames, every other frame.
        std::vector<int> hidden;
        for (int i = 1; i < 300; ++i) {
            frame(l, false);
            ASSERT_EQ(l->state, u32(kLiftMoving)) << "idle frame " << i;
            if (l->BlinkedOut()) hidden.push_back(i);
        }
        ASSERT_EQ(hidden.size(), 45u);
        EXPECT_EQ(hidden.front(), 211);
        EXPECT_EQ(hidden.back(), 299);
        for (std::size_t k = 1; k < hidden.size(); ++k) EXPECT_EQ(hidden[k] - hidden[k - 1], 2);
        frame(l, false);
        EXPECT_EQ(l->state, u32(kLiftWaiting)) << "back at its start, waiting again";
        EXPECT_EQ(l->position.x, start.x);
        EXPECT_EQ(l->position.z, start.z);
        EXPECT_FALSE(l->BlinkedOut());
    });
}

// The frames in which the lift stood still while moving, in runs.
std::vector<int> still_runs(PathLifts* t, daObjPathLift_c* l, int frames) {
    std::vector<int> runs;
    int run = 0;
    for (int i = 0; i < frames; ++i) {
        const Vec3 before = l->position;
        t->frame(l, false);
        const bool still = before.x == l->position.x && before.y == l->position.y && before.z == l->position.z;
        if (still) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run) runs.push_back(run);
    return runs;
}

TEST_F(PathLifts, OpenPathsPauseTwentyFramesAtEachEndAndLoopsNeverPause) {
    struct Case {
        const char* name;
        bool closed;
        std::vector<int> runs;
    };
    // 100.0 a segment at 10.0 a frame; the lift starts on point 0: in 125
    // frames of an open path it reaches an end three times.
    const Case cases[] = {
        {"open", false, {20, 20, 20}},
        {"closed", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enemy_world::on_low_stack([&] {
            const u32 path = add_path({{0, 0, 0}, {100, 0, 0}, {100, 0, 100}}, c.closed);
            daObjPathLift_c* l = lift(path);
            ASSERT_NE(l, nullptr);
            ASSERT_EQ(l->state, u32(kLiftMoving));
            EXPECT_EQ(still_runs(this, l, 125), c.runs);
            remove(l);
        });
    }
}

TEST_F(PathLifts, AnOpenLiftThatFallsAtTheEndLeavesItsPathAndFalls) {
    enemy_world::on_low_stack([&] {
        const u32 path = add_path({{0, 0, 0}, {100, 0, 0}}, false);
        daObjPathLift_c* l = lift(path | 1u << 10);
        ASSERT_NE(l, nullptr);
        for (int i = 0; i < 15 && l->state != kLiftFalling; ++i) frame(l, false);
        ASSERT_EQ(l->state, u32(kLiftFalling));
        const fx32 top = l->position.y;
        for (int i = 0; i < 60; ++i) frame(l, false);
        EXPECT_EQ(l->position.y, top) << "it waits 60 frames before it drops";
        for (int i = 0; i < 5; ++i) frame(l, false);
        EXPECT_LT(l->position.y, top);
    });
}

TEST_F(PathLifts, DegeneratePathsRunWithoutAFault) {
    struct Case {
        const char* name;
        std::vector<std::array<s16, 3>> points;
        u16 first_node_past;  // non-zero: the record names nodes past the table
        bool moves;           // still moving after its first frames
        bool stays;           // never leaves where it stands
    };
    const Case cases[] = {
        {"coincident points", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {50, 0, 0}}, 0, true, false},
        {"a segment shorter than the speed", {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}}, 0, true, false},
        {"a single point", {{40, 0, 40}}, 0, false, true},
        {"no points", {}, 0, false, true},
        // Points past the node table read as the origin: it goes there and stays.
        {"nodes past the table", {{0, 0, 0}, {50, 0, 0}}, 500, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enemy_world::on_low_stack([&] {
            g_paths.clear();
            const u16 first = g_paths.add_nodes(c.points);
            g_paths.records[g_paths.count++] = {u16(first + c.first_node_past), u8(c.points.size()), 0, 0, 0};
            g_paths.publish();
            daObjPathLift_c* l = lift(0, whole(5, 0, 5));
            ASSERT_NE(l, nullptr);
            int moving_frames = 0;
            for (int i = 0; i < 200; ++i) {
                const Vec3 before = l->position;
                frame(l, false);
                if (before.x != l->position.x || before.z != l->position.z) ++moving_frames;
            }
            EXPECT_EQ(moving_frames > 0, c.moves);
            if (c.stays) EXPECT_EQ(l->position.x, 5 * kWhole) << "it stays where it stands";
            EXPECT_EQ(l->state, u32(kLiftMoving));
            remove(l);
        });
    }
}

TEST_F(PathLifts, ARiderIsCarriedAndTurnsOnlyWithTheLiftsTurn) {
    enemy_world::on_low_stack([&] {
        // Facing +x along the first segment (no turn there), then a corner.
        const u32 path = add_path({{0, 0, 0}, {100, 0, 0}, {100, 0, 100}}, false);
        daObjPathLift_c* l = lift(path, whole(0, 0, 0), {0, 0x4000, 0});
        ASSERT_NE(l, nullptr);
        land_on(l, whole(0, 0, 0));
        ASSERT_TRUE(checker->IsOnGround());
        player()->rotation[1] = 0x1234;
        player()->motionAngle[1] = 0x1234;
        int translating = 0, turning = 0;
        for (int i = 0; i < 25; ++i) {
            const u16 lift_yaw = l->rotation[1], rider_yaw = player()->rotation[1];
            const Vec3 lift_at = l->position;
            ride_step();
            ASSERT_TRUE(checker->IsOnGround()) << "frame " << i;
            const u16 lift_turn = u16(l->rotation[1] - lift_yaw), rider_turn = u16(player()->rotation[1] - rider_yaw);
            EXPECT_EQ(rider_turn, lift_turn) << "frame " << i;
            EXPECT_EQ(u16(player()->motionAngle[1] - player()->rotation[1]), 0) << "both angle vectors turn";
            if (lift_turn == 0 && lift_at.x != l->position.x) ++translating;
            if (lift_turn != 0) ++turning;
        }
        EXPECT_GE(translating, 5) << "frames of a translating mesh";
        EXPECT_GE(turning, 1) << "frames of a turning mesh";
        EXPECT_EQ(player()->rotation[1], u16(0x1234 + u16(l->rotation[1] - 0x4000)));
    });
}

// ---- The rider callbacks on their own ----

TEST_F(LiftWorld, TheRiderCallbacksCarryTurnAndDisplace) {
    enemy_world::on_low_stack([&] {
        auto* mesh = new (low_map(sizeof(dBgW_KcMbg))) dBgW_KcMbg();
        Matrix4x3 m;
        Mtx43::LoadRotationY(&m, 0);
        m.m[3][0] = m.m[3][1] = m.m[3][2] = 0;
        dBgW_KcMbg::SetFile(mesh, lift_kcl(), &m, kWhole, 0, nullptr);
        struct Case {
            const char* name;
            u16 turn;
            Vec3 move;
        };
        const Case cases[] = {
            {"translating", 0, whole(5, 1, -2)},
            {"turning", 0x2000, whole(0, 0, 0)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Matrix4x3 before;
            Mtx43::LoadRotationY(&before, 0);
            before.m[3][0] = before.m[3][1] = before.m[3][2] = 0;
            dBgW_KcMbg::SetFile(mesh, lift_kcl(), &before, kWhole, 0, nullptr);
            Matrix4x3 after;
            Mtx43::LoadRotationY(&after, c.turn);
            after.m[3][0] = c.move.x;
            after.m[3][1] = c.move.y;
            after.m[3][2] = c.move.z;
            dBgW_KcMbg::SetTransform(mesh, &after, s16(c.turn));

            static u16 a[3], b[3];
            a[1] = 100;
            b[1] = 200;
            static Vec3 point;
            point = whole(10, 0, 0);
            MeshRider_CarryPointAndTurn(mesh, nullptr, nullptr, &point, p32_narrow(a), p32_narrow(b));
            EXPECT_EQ(a[1], u16(100 + c.turn));
            EXPECT_EQ(b[1], u16(200 + c.turn));
            Vec3 expect;
            Vec3 start = whole(10, 0, 0);
            Vec3::MulMtx43(&start, &after, &expect);
            EXPECT_EQ(point.x, expect.x);
            EXPECT_EQ(point.z, expect.z);
            // A null angle vector is skipped; the point is still carried.
            point = whole(10, 0, 0);
            MeshRider_CarryPointAndTurn(mesh, nullptr, nullptr, &point, 0, p32_narrow(b));
            EXPECT_EQ(point.x, expect.x);
            EXPECT_EQ(b[1], u16(200 + 2 * c.turn));
            point = whole(10, 0, 0);
            EXPECT_EQ(MeshRider_CarryPoint(mesh, nullptr, nullptr, &point, 0, 0), 1u);
            EXPECT_EQ(point.z, expect.z);
            static Vec3 d;
            d = whole(1, 1, 1);
            EXPECT_EQ(MeshRider_AddMovement(mesh, nullptr, nullptr, &d, 0, 0), u32(c.move.z));
            EXPECT_EQ(d.x, kWhole + c.move.x);
            EXPECT_EQ(d.y, kWhole + c.move.y);
            EXPECT_EQ(d.z, kWhole + c.move.z);
        }
    });
}

// ---- The question switch ----

struct QuestionSwitches : LiftWorld {
    daObjHatenaSwitch_c* make() {
        auto* a = spawn(kProfileQuestionSwitch, 0, whole(0, 0, 0));
        if (!a) return nullptr;
        ProcessManager::StepFrame();
        return static_cast<daObjHatenaSwitch_c*>(static_cast<dBgActor_c*>(a));
    }
    // One frame standing on the switch's top, or off it.
    void frame(daObjHatenaSwitch_c* s, bool on) {
        if (on) land_on(s, whole(0, 110, 0));
        else player()->position = whole(0, 400, 0);
        ProcessManager::StepFrame();
    }
    static bool pressed(daObjHatenaSwitch_c* s) { return s->currentMesh.get() == &s->pressedMesh; }
};

TEST_F(QuestionSwitches, SevenFramesThenAJumpNeedEightMoreAndAPoundPressesOnTheNextLanding) {
    enemy_world::on_low_stack([&] {
        daObjHatenaSwitch_c* s = make();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(dBgW::IsRegistered(&s->raisedMesh));
        for (int i = 0; i < 7; ++i) frame(s, true);
        EXPECT_FALSE(pressed(s));
        frame(s, false);
        for (int i = 0; i < 7; ++i) frame(s, true);
        EXPECT_FALSE(pressed(s)) << "a jump starts the eight frames again";
        EXPECT_EQ(flag_word(), 0u);
        frame(s, true);
        EXPECT_TRUE(pressed(s));
        EXPECT_EQ(flag_word(), kQuestionSwitchPressedBit);
        EXPECT_FALSE(dBgW::IsRegistered(&s->raisedMesh));
        EXPECT_TRUE(dBgW::IsRegistered(&s->pressedMesh));
        EXPECT_NE(s->talk, 0);

        flag_word() = 0;
        remove(s);
        daObjHatenaSwitch_c* t = make();
        ASSERT_NE(t, nullptr);
        frame(t, true);
        // The pound lands on the top: the switch goes down in that frame.
        land_on(t, whole(0, 110, 0));
        slot_call<slot::OnGroundPounded>(static_cast<dActor_c*>(t), player());
        ProcessManager::StepFrame();
        EXPECT_TRUE(pressed(t)) << "the frame on top after a pound";
    });
}

TEST_F(QuestionSwitches, ReenteringWithTheFlagSetShowsThePressedSwitch) {
    enemy_world::on_low_stack([&] {
        flag_word() = kQuestionSwitchPressedBit;
        daObjHatenaSwitch_c* s = make();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(pressed(s));
        EXPECT_TRUE(dBgW::IsRegistered(&s->pressedMesh));
        EXPECT_FALSE(dBgW::IsRegistered(&s->raisedMesh));
        for (int i = 0; i < 10; ++i) frame(s, true);
        EXPECT_EQ(s->talk, 0) << "a switch pressed in an earlier visit starts no talk";
        remove(s);
        EXPECT_EQ(g_raised.ref_count, 1) << "both collision files given back";
        EXPECT_EQ(g_pressed.ref_count, 1);
    });
}

// ---- The enemy switch tag and the enemy spawner ----

struct EventTags : LiftWorld {
    dCcAc_c* toucher = nullptr;
    void SetUp() override {
        LiftWorld::SetUp();
        toucher = new (low_map(sizeof(dCcAc_c))) dCcAc_c();
        // A body that the tag's attack mask meets.
        dCcAc_c::Init(toucher, player(), 30 * kWhole, 150 * kWhole, 0x400000, 2);
    }
    // One frame; with contact the toucher meets the tag in the hit pass.
    void frame(bool contact) {
        ProcessManager::StepFrame();
        if (contact) dCc_c::Register(toucher);
        dCc_c::CheckAll();
    }
};

TEST_F(EventTags, ARepeatingTagRearmsAfterItsTimeAndIgnoresContactsMeanwhile) {
    struct Case {
        const char* name;
        u16 rearm;
        int frames;
    };
    const Case cases[] = {{"rotation z 0", 0, 150}, {"rotation z 40", 40, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enemy_world::on_low_stack([&] {
            // Event bit 7, repeating.
            dActor_c* tag = spawn(kProfileEnemySwitchTag, 7 | 0x20, whole(0, 0, 0), {0, 0, c.rearm});
            ASSERT_NE(tag, nullptr);
            player()->position = whole(500, 0, 0);
            frame(false);
            player()->position = whole(10, 0, 0);
            frame(true);
            frame(false);
            ASSERT_TRUE(TestGlobalFlagBit(7));
            int cleared_at = -1;
            for (int i = 1; i <= c.frames + 5; ++i) {
                const bool contact = i == c.frames / 2;  // one contact while it rearms
                frame(contact);
                if (cleared_at < 0 && !TestGlobalFlagBit(7)) cleared_at = i;
            }
            EXPECT_EQ(cleared_at, c.frames);
            EXPECT_NE(dActor_c::FindWithUniqueId(tag->serialId), nullptr);
            remove(tag);
        });
    }
}

TEST_F(EventTags, AOneShotTagGoesAfterOneContactAndItsCleanupClearsTheBit) {
    enemy_world::on_low_stack([&] {
        dActor_c* tag = spawn(kProfileEnemySwitchTag, 3, whole(0, 0, 0));
        ASSERT_NE(tag, nullptr);
        const u32 serial = tag->serialId;
        player()->position = whole(10, 0, 0);
        frame(true);
        EXPECT_FALSE(TestGlobalFlagBit(3));
        frame(false);
        EXPECT_TRUE(TestGlobalFlagBit(3)) << "set by the contact";
        for (int i = 0; i < 3; ++i) frame(false);
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr) << "removed after its contact";
        EXPECT_FALSE(TestGlobalFlagBit(3)) << "its cleanup cleared the bit it set";
    });
}

TEST_F(EventTags, ASpawnerWhoseBitIsSetAlreadyWaitsForTheNextRisingEdge) {
    enemy_world::on_low_stack([&] {
        SetEventBit(9);
        dActor_c* spawner = spawn(kProfileEnemySpawner, 0, whole(20, 0, 30), {0, 0x1234, 9});
        ASSERT_NE(spawner, nullptr);
        for (int i = 0; i < 5; ++i) frame(false);
        EXPECT_TRUE(g_bombs.empty());
        ClearEventBit(9);
        frame(false);
        EXPECT_TRUE(g_bombs.empty());
        SetEventBit(9);
        frame(false);
        ASSERT_EQ(g_bombs.size(), 1u);
        EXPECT_EQ(g_bombs[0]->param, 4u);
        EXPECT_EQ(g_bombs[0]->position.x, 20 * kWhole);
        EXPECT_EQ(g_bombs[0]->position.z, 30 * kWhole);
        // Its fuse is lit at once, capped at 150 frames, aimed at the player.
        auto* bomb = static_cast<daBmb_c*>(static_cast<dEnemyBase_c*>(g_bombs[0]));
        EXPECT_GT(bomb->fuse, 140);
        EXPECT_LE(bomb->fuse, 150);
        EXPECT_EQ(bomb->target.get(), player());
        for (int i = 0; i < 5; ++i) frame(false);
        EXPECT_EQ(g_bombs.size(), 1u) << "one bomb per rising edge";
        EXPECT_EQ(g_bomb.ref_count, 2) << "the model kept by the spawner and by the bomb it let out";
        remove(g_bombs[0]);  // a walking bomb left alive would outlive the test's heap
        remove(spawner);
        EXPECT_EQ(g_bomb.ref_count, 0);
    });
}

// The markers stand on the three points ahead, the first moving on once the
// lift comes within 200.0 of it; past the end of an open path there are fewer.
TEST_F(PathLifts, TheMarkersShowThePointsAhead) {
    enemy_world::on_low_stack([&] {
        const u32 path = add_path({{0, 0, 0}, {300, 0, 0}, {600, 0, 0}, {900, 0, 0}}, false);
        daObjPathLift_c* plain = lift(path);
        ASSERT_NE(plain, nullptr);
        frame(plain, false);
        EXPECT_EQ(plain->markersPlaced, 0) << "bits 12-13 clear: no markers";
        remove(plain);
        daObjPathLift_c* l = lift(path | 1u << 12);
        ASSERT_NE(l, nullptr);
        int fewer = 0;
        for (int i = 0; i < 120; ++i) {
            frame(l, false);
            if (l->step < 0) break;
            const s32 first = l->markerIndex;
            for (int m = 0; m < 3; ++m) {
                const bool on_path = first + m < 4;
                ASSERT_EQ((l->markersPlaced >> m) & 1, on_path ? 1 : 0) << "frame " << i << " marker " << m;
                if (!on_path) continue;
                EXPECT_EQ(l->markers[m].transform.m[3][0], (300 * (first + m) * kWhole) >> 3);
            }
            fewer += (l->markersPlaced & 4) == 0;
            if (first < 3) {
                const Vec3 p = whole(300 * first, 0, 0);
                EXPECT_GE(Vec3::Dist(&p, &l->position), 0xC8000 - 0xA000) << "frame " << i;
            }
        }
        EXPECT_GT(fewer, 0) << "near the end the third marker is not shown";
    });
}

// The seat proved the image's six cells against the cartridge's words and
// wrote the host routines into them: the lifts of the tests above run through
// those rows.
TEST_F(PathLifts, TheImageRowsAreSeatedWithTheHostRoutines) {
    const ActorStateEx* rows = g_image_rows;
    const u32* rom = kRomWords;
    for (u32 cell = 0; cell < 6; ++cell) {
        SCOPED_TRACE(cell);
        const StateMemberFn& pair = cell % 2 ? rows[cell / 2].main : rows[cell / 2].init;
        EXPECT_NE(pair.function, rom[cell]);
        EXPECT_NE(pair.function, 0u);
        EXPECT_EQ(pair.adjustment, 0);
    }
    enemy_world::on_low_stack([&] {
        const u32 path = add_path({{0, 0, 0}, {100, 0, 0}}, false);
        daObjPathLift_c* l = lift(path | 1u << 8);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->state, u32(kLiftWaiting));
        EXPECT_EQ(l->startDelay, kPathLiftRideFrames) << "row 0's enter ran";
    });
}

}  // namespace lifts_test
