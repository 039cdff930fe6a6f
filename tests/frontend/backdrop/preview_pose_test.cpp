// The preview pose: the table's spots and the yaw toward the eye, the
// fall-back above and behind the player's own spot, and on a synthetic
// collision mesh the ground under the spot, the eye kept above its ground and
// pulled in front of a far wall, but not of a near one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "frontend/backdrop/preview_pose.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "platform/fixed_memory.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/player_states.h"

namespace {

constexpr s32 U = 4096;

struct PoseRowCase {
    int level;
    s32 position[3], eye[3];  // whole units
    s16 yaw;                  // atan2(eye x - x, eye z - z) x 10430.378, worked out beforehand
};

class PreviewPoseRows : public ::testing::TestWithParam<PoseRowCase> {};

TEST_P(PreviewPoseRows, TheTablesSpotFacesItsEye) {
    const PoseRowCase k = GetParam();
    const s32 anywhere[3] = {5 * U, 6 * U, 7 * U};
    const PreviewPose p = preview_pose_compute(k.level, anywhere, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.position[i], k.position[i] * U) << i;
        EXPECT_EQ(p.eye[i], k.eye[i] * U) << i;
    }
    EXPECT_EQ(p.yaw, k.yaw);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, PreviewPoseRows,
    ::testing::Values(PoseRowCase{1, {-1328, 260, 4664}, {-1328, 390, 6064}, 0},
                      PoseRowCase{6, {7008, 864, 1943}, {7909, 1064, 2843}, 8198},
                      PoseRowCase{7, {-2904, 2560, -327}, {-4504, 2760, -777}, -19244},
                      PoseRowCase{8, {3639, 1536, 6202}, {5039, 1736, 6402}, 14904},
                      PoseRowCase{10, {-1127, -3580, 6162}, {-1330, -2830, 9099}, -720},
                      PoseRowCase{14, {-2376, 638, 956}, {-3576, 938, 1576}, -11410}),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

TEST(PreviewPose, ALevelWithoutARowLooksFrom250UpAnd1400Behind) {
    const s32 at[3] = {100 * U, 200 * U, -300 * U};
    const PreviewPose p = preview_pose_compute(3, at, nullptr);
    EXPECT_EQ(p.position[0], 100 * U);
    EXPECT_EQ(p.position[1], 200 * U);
    EXPECT_EQ(p.position[2], -300 * U);
    EXPECT_EQ(p.eye[0], 100 * U);
    EXPECT_EQ(p.eye[1], 450 * U);
    EXPECT_EQ(p.eye[2], 1100 * U);
    EXPECT_EQ(p.yaw, 0);
    s32 pos[3], eye[3];
    EXPECT_FALSE(preview_pose_row(3, pos, eye));
}

// A floor at y = 100 over x and z in [-3000, 3000], optionally a wall facing
// the player at z = wall_z, and a platform at y = 400 under the eye.
struct PoseScene {
    dBgW_Kc* mesh = nullptr;
    PoseScene(double wall_z, bool platform) {
        using kcl_fixture::quad;
        std::vector<kcl_fixture::Tri> t;
        const double f0[3] = {-3000, 100, -3000}, f1[3] = {-3000, 100, 3000}, f2[3] = {3000, 100, 3000},
                     f3[3] = {3000, 100, -3000};
        quad(&t, f0, f1, f2, f3);
        if (wall_z > 0) {
            const double w0[3] = {-3000, 0, wall_z}, w1[3] = {-3000, 3000, wall_z}, w2[3] = {3000, 3000, wall_z},
                         w3[3] = {3000, 0, wall_z};
            quad(&t, w0, w1, w2, w3);
        }
        if (platform) {
            const double p0[3] = {-300, 400, 1200}, p1[3] = {-300, 400, 1600}, p2[3] = {300, 400, 1600},
                         p3[3] = {300, 400, 1200};
            quad(&t, p0, p1, p2, p3);
        }
        kcl_fixture::Options o;
        o.origin[0] = o.origin[1] = o.origin[2] = -4096;
        o.size_log2 = 13;
        o.top_shift = 10;
        o.depth = 2;
        const std::vector<uint8_t> bytes = kcl_fixture::build(t, o);
        const char* why = nullptr;
        EXPECT_TRUE(kcl_check(bytes.data(), u32(bytes.size()), &why)) << (why ? why : "");
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        collision_world_reset_for_tests();
        mesh = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
        dBgW_Kc::SetFile(mesh, static_cast<const KclFile*>(block), nullptr);
    }
    ~PoseScene() { collision_world_reset_for_tests(); }
};

// Heights as the KCL queries give them: within a fraction of a unit of the
// exact plane (the file keeps 1/64-unit steps and the queries floor).
double units(s32 v) { return v / 4096.0; }

TEST(PreviewPose, TheSpotStandsOnTheGroundAndTheEyeMovesWithIt) {
    PoseScene scene(0, false);
    const s32 at[3] = {0, 500 * U, 0};
    const PreviewPose p = preview_pose_compute(3, at, scene.mesh);
    EXPECT_NEAR(units(p.position[1]), 100, 0.25);
    EXPECT_NEAR(units(p.eye[1]), 350, 0.25) << "the eye comes down by as much";
    EXPECT_EQ(p.eye[2], 1400 * U);
}

TEST(PreviewPose, TheEyeStays160AboveItsOwnGround) {
    PoseScene scene(0, true);
    const s32 at[3] = {0, 500 * U, 0};
    const PreviewPose p = preview_pose_compute(3, at, scene.mesh);
    EXPECT_NEAR(units(p.eye[1]), 560, 0.25);
}

TEST(PreviewPose, AFarWallPullsTheEyeInFrontOfItAndANearOneDoesNot) {
    {
        PoseScene scene(1000, false);
        const s32 at[3] = {0, 500 * U, 0};
        const PreviewPose p = preview_pose_compute(3, at, scene.mesh);
        // From (0, 225, 0) toward (0, 350, 1400): the hit at z = 1000 lies
        // 1003.98 units away; the eye goes to (d - 80) / d of the way there.
        EXPECT_NEAR(units(p.eye[2]), 920.32, 0.5);
        EXPECT_NEAR(units(p.eye[1]), 225 + 125 * 920.32 / 1400, 0.5);
    }
    {
        PoseScene scene(200, false);
        const s32 at[3] = {0, 500 * U, 0};
        const PreviewPose p = preview_pose_compute(3, at, scene.mesh);
        EXPECT_EQ(p.eye[2], 1400 * U) << "a wall closer than 240 units leaves the eye";
    }
}

}  // namespace

namespace {

// A synthetic player record, already standing: each frame puts it back on the
// pose, still and facing the eye, and leaves its state alone.
TEST(PreviewPose, EachFrameHoldsAStandingPlayerStillOnThePoseFacingTheEye) {
    void* block = low_map(sizeof(Player));
    std::memset(block, 0, sizeof(Player));
    auto* player = static_cast<Player*>(block);
    player->mCurrentState = player_state_object_by_index(ST_WAIT);
    player->position = Vec3{1, 2, 3};
    player->prevPosition = Vec3{4, 5, 6};
    player->rotation[0] = 100;
    player->rotation[1] = 200;
    player->rotation[2] = 300;
    player->horzSpeed = 7 * U;
    player->velocity = Vec3{U, -U, U};
    player->mTimer = 9;
    player->mWait = 10;
    PreviewPose pose{};
    pose.position[0] = 10 * U, pose.position[1] = 20 * U, pose.position[2] = 30 * U;
    pose.yaw = -720;
    EXPECT_EQ(preview_pose_apply(player, pose, 1), 0) << "already standing: no state change";
    EXPECT_EQ(player->mCurrentState.get(), player_state_object_by_index(ST_WAIT));
    for (const Vec3* v : {&player->position, &player->prevPosition, &player->mPrevPos}) {
        EXPECT_EQ(v->x, 10 * U);
        EXPECT_EQ(v->y, 20 * U);
        EXPECT_EQ(v->z, 30 * U);
    }
    EXPECT_EQ(player->rotation[0], 0);
    EXPECT_EQ(player->rotation[1], static_cast<u16>(-720));
    EXPECT_EQ(player->rotation[2], 0);
    EXPECT_EQ(player->motionAngle[1], static_cast<u16>(-720));
    EXPECT_EQ(player->mDesiredYaw, -720);
    EXPECT_EQ(player->horzSpeed, 0);
    EXPECT_EQ(player->velocity.x, 0);
    EXPECT_EQ(player->velocity.y, 0);
    EXPECT_EQ(player->velocity.z, 0);
    EXPECT_EQ(player->mTimer, 0);
    EXPECT_EQ(player->mWait, 0);
}

}  // namespace
