// An actor with its own moving mesh (dBgActor_c) following a path carries an
// actor standing on it, frame by frame; the mesh is registered only in range
// and never while hidden; the path pointer's points, count and closed bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/framework/bg_actor.h"
#include "src/level/level_objects.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/kcl_builder.h"

namespace {

constexpr fx32 U = 4096;
Vec3 at(double x, double y, double z) {
    return {fx32(std::lround(x * U)), fx32(std::lround(y * U)), fx32(std::lround(z * U))};
}

const KclFile* scene_file() {
    static const KclFile* f = [] {
        const std::vector<uint8_t> bytes = kcl_fixture::build(kcl_fixture::test_scene());
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        return static_cast<const KclFile*>(block);
    }();
    return f;
}

// The level's nodes: a path of three points and a closed path of two.
const s16 g_nodes[] = {0, 0, 0, 6, 0, 0, 6, 0, 4, 100, 5, 100, 101, 5, 100};
const PathRecord g_paths[2] = {{0, 3, 0, 7, 0x00}, {3, 2, 0, 9, 0x80}};

// The carry callback a platform class gives its mesh: the point that rode the
// mesh in its previous pose goes where the mesh has taken it.
u32 ride(dBgW* mesh, dActor_c*, dBgPi*, Vec3* point, u32, u32) {
    Vec3 out;
    if (!slot_call<bgw_slot::CarryPoint>(mesh, static_cast<const Vec3*>(point), &out)) return 0;
    *point = out;
    return 1;
}

template <class T> T* low_zeroed() {
    void* p = low_map(sizeof(T));
    std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

}  // namespace

// The level's object loader publishes the nodes (kind 2) as an object of the
// level's data; the path reads what it published.
namespace {
struct LevelNodes {
    TestGameData data;
    LevelNodes() {
        data.object("path nodes", g_nodes, sizeof g_nodes);
        level_object_state().tables[2] = {reinterpret_cast<const u8*>(g_nodes), sizeof g_nodes / 6, 0};
    }
} g_level_nodes;
}  // namespace

struct PlatformCarry : ::testing::Test {
    dBgActor_c* platform = nullptr;
    dActor_c* rider = nullptr;
    dBgCh_Actr* checker = nullptr;
    void SetUp() override {
        collision_world_reset_for_tests();
        platform = low_zeroed<dBgActor_c>();
        seat_bind(platform, dactor_seat());
        platform->serialId = 5;
        platform->area = -1;
        dBgActor_c_ConstructMembers(platform);
        dBgActor_c::UpdateModelMatrix(platform);
        dBgActor_c::UpdateClsnTransform(platform);
        dBgW_KcMbg::SetFile(&platform->mesh, scene_file(), &platform->clsnMatrix, U, 0, nullptr);
        platform->mesh.SetCarryCallback(&ride);
        rider = low_zeroed<dActor_c>();
        seat_bind(rider, dactor_seat());
        rider->serialId = 6;
        rider->area = -1;
        checker = new (low_map(sizeof(dBgCh_Actr))) dBgCh_Actr();
        dBgCh_Actr::Setup(checker, rider, 2 * U, 2 * U, 0, 0);
    }
    void TearDown() override { collision_world_reset_for_tests(); }
    void rider_step() {
        rider->prevPosition = rider->position;
        dBgCh_Actr::Check(checker);
    }
};

TEST_F(PlatformCarry, APlatformFollowingAPathCarriesTheActorOnIt) {
    ASSERT_EQ(dBgActor_c::UpdateClsnByRangeIfShown(platform, 0, 0), 1u);  // range 0: always registered
    // The rider lands on the platform's floor at local (8, 0, 6).
    rider->position = at(8, 0.5, 6);
    rider->prevPosition = at(8, 0.5, 6);
    rider->position = at(8, -0.25, 6);
    dBgCh_Actr::Check(checker);
    ASSERT_TRUE(checker->IsOnGround());
    const Vec3 start = rider->position;

    // The platform walks its path one unit a frame: (0,0,0) -> (6,0,0) -> (6,0,4).
    PathPtr path{&g_paths[0]};
    ASSERT_EQ(PathPtr::NumPoints(&path), 3);
    std::vector<Vec3> want, got;
    Vec3 target;
    u32 next = 1;
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(PathPtr::GetPoint(&path, &target, next));
        Vec3& p = platform->position;
        p.x += p.x < target.x ? U : p.x > target.x ? -U : 0;
        p.z += p.z < target.z ? U : p.z > target.z ? -U : 0;
        if (p.x == target.x && p.z == target.z && next + 1 < PathPtr::NumPoints(&path)) ++next;
        dBgActor_c::UpdateModelMatrix(platform);
        dBgActor_c::UpdateClsnTransform(platform);
        dBgActor_c::UpdateClsnByRangeIfShown(platform, 0, 0);
        rider_step();
        want.push_back({start.x + p.x, start.y, start.z + p.z});
        got.push_back(rider->position);
        EXPECT_TRUE(checker->IsOnGround()) << frame;
    }
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << "frame " << i;
        EXPECT_EQ(got[i].y, want[i].y) << "frame " << i;
        EXPECT_EQ(got[i].z, want[i].z) << "frame " << i;
    }
    EXPECT_EQ(platform->position.x, 6 * U);
    EXPECT_EQ(platform->position.z, 4 * U);
}

TEST_F(PlatformCarry, AHiddenActorNeverKeepsItsMeshRegistered) {
    ASSERT_EQ(dBgActor_c::UpdateClsnByRangeIfShown(platform, 0, 0), 1u);
    EXPECT_TRUE(dBgW::IsRegistered(&platform->mesh));
    platform->actorFlags |= kActorBeyondFar;
    EXPECT_EQ(dBgActor_c::UpdateClsnByRangeIfShown(platform, 0, 0), 0u);
    EXPECT_FALSE(dBgW::IsRegistered(&platform->mesh));
    // Without any player the range test fails and the mesh stays out.
    platform->actorFlags = 0;
    EXPECT_EQ(dBgActor_c::UpdateClsnByRangeIfShown(platform, 0x600000, 0), 0u);
    EXPECT_FALSE(dBgW::IsRegistered(&platform->mesh));
}

TEST(PathPointer, PointsCountParameterAndTheClosedBit) {
    PathPtr open{&g_paths[0]}, closed{&g_paths[1]}, none{};
    Vec3 p;
    ASSERT_TRUE(PathPtr::GetPoint(&open, &p, 2));
    EXPECT_EQ(p.x, 6 * U);
    EXPECT_EQ(p.z, 4 * U);
    ASSERT_TRUE(PathPtr::GetPoint(&closed, &p, 1));
    EXPECT_EQ(p.x, 101 * U);
    EXPECT_EQ(PathPtr::Param(&closed), 9);
    EXPECT_EQ(PathPtr::IsClosed(&open), 0u);
    EXPECT_NE(PathPtr::IsClosed(&closed), 0u);
    // Past the node table, or no path: none.
    EXPECT_FALSE(PathPtr::GetPoint(&closed, &p, 2));
    EXPECT_FALSE(PathPtr::GetPoint(&none, &p, 0));
    EXPECT_EQ(PathPtr::NumPoints(&none), 0);
}
