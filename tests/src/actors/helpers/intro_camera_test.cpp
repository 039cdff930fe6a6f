// The villain's intro camera step by step, on the program's own game camera:
// taking the camera onto the villain's two points, the settle that waits for
// the player to stop jumping, the draw toward the villain, the look at its
// front and the hand-back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "src/player/player_table.h"
#include "platform/fixed_memory.h"
#include "src/actors/enemy/gorrak.h"
#include "src/camera/camera.h"
#include "src/framework/actor.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "tests/src/actors/helpers/helper_recorders.h"
#include "tests/support/game_heap.h"

using namespace course_rec;

namespace {

constexpr double kUnit = 4096.0;
constexpr double kPi = 3.14159265358979323846;

// A villain at the origin, 100.0 high, and one player 1000.0 away toward +z, with the program's
// camera placed far from both. Each test sets villain->cameraStep or moves the player from there
// and calls step() once per frame.
struct IntroCamera : ::testing::Test {
    Gorrak* villain = nullptr;
    Player* player = nullptr;
    Camera* camera = nullptr;

    void SetUp() override {
        void* block = low_map(sizeof(Gorrak));
        std::memset(block, 0, sizeof(Gorrak));
        // Only the dActor_c part is constructed, in a zeroed block large enough for a Gorrak. The
        // villain's own fields therefore start at 0, among them cameraStep, which makes the first
        // step the opening one.
        villain = static_cast<Gorrak*>(::new (block) dActor_c());
        villain->position = {0, 100 * U, 0};
        void* pblock = low_map(sizeof(Player));
        std::memset(pblock, 0, sizeof(Player));
        player = static_cast<Player*>(::new (pblock) dActor_c());
        player->profileId = 191;
        player->position = {0, 0, 1000 * U};
        for (int seat = 0; seat < 4; ++seat) game_player_actor_set(seat, nullptr);
        game_player_actor_set(0, player);
        game_player_count_set(1);
        closest_player_cache() = {};
        // The heap goes in before the camera is made. TearDown works the other way round: it takes
        // the camera out of the level's state before the heap goes.
        ASSERT_NE(game_heap::install(game_heap::region<1u << 16>(), 1u << 16), nullptr);
        camera = Camera::Create();
        ASSERT_NE(camera, nullptr);
        // These points are far from any the intro uses, so a camera that was left alone can be
        // told from one that was moved.
        camera->mTarget = {5000 * U, 5000 * U, 5000 * U};
        camera->mEye = {-5000 * U, 5000 * U, -5000 * U};
        level_object_state().camera = camera;
    }
    void TearDown() override {
        level_object_state().camera = nullptr;
        game_heap::uninstall();
        for (int seat = 0; seat < 4; ++seat) game_player_actor_set(seat, nullptr);
        closest_player_cache() = {};
    }
    s32 step() {
        // Without this, a player moved or unseated between two steps could still be answered from
        // the cache.
        closest_player_cache() = {};  // a new frame
        return FireSeaCamera_Step(villain);
    }
};

// The point `distance` world units from (x, z) along a 16-bit yaw, in Fix12.
void expect_along(const Vec3& at, double x, double z, u16 yaw, double distance, const char* what) {
    // A full turn is 65536, yaw 0 looks toward +z and 0x4000 toward +x. That is why x takes the
    // sine and z the cosine.
    const double a = yaw * 2 * kPi / 65536.0;
    EXPECT_NEAR(at.x / kUnit, x + distance * std::sin(a), 0.5) << what;
    EXPECT_NEAR(at.z / kUnit, z + distance * std::cos(a), 0.5) << what;
}

TEST_F(IntroCamera, WithoutAPlayerItIsDoneAndTheCameraIsLeftAlone) {
    game_player_actor_set(0, nullptr);
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(villain->cameraStep, 0);
    EXPECT_EQ(camera->mFlags & kCamFrozen, 0u);
    EXPECT_EQ(camera->mTarget.x, 5000 * U);
}

TEST_F(IntroCamera, TheFirstStepHoldsTheCameraOnThePlayerAndAnEyeBesideTheVillain) {
    struct Case {
        const char* what;
        Vec3 player;
        u16 toPlayer;  // the yaw from the villain to the player
        double distance;
    };
    const Case cases[] = {
        {"player toward +z", {0, 0, 1000 * U}, 0x0000, 1000},
        {"player toward +x, farther", {1600 * U, -50 * U, 0}, 0x4000, 1600},
        {"player toward -z", {0, 30 * U, -800 * U}, 0x8000, 800},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The step and the flags are put back, so each case takes the camera over from the start
        // and must set the frozen flag itself.
        villain->cameraStep = 0;
        camera->mFlags = 0;
        player->position = k.player;
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(villain->cameraStep, 1);
        EXPECT_EQ(camera->mFlags & kCamFrozen, kCamFrozen) << "the camera stays on its two points";
        const Vec3 look{k.player.x, 100 * U, k.player.z};
        EXPECT_EQ(villain->cameraLook.x, look.x);
        EXPECT_EQ(villain->cameraLook.y, look.y) << "at the villain's height";
        EXPECT_EQ(villain->cameraLook.z, look.z);
        EXPECT_EQ(camera->mTarget.x, look.x);
        EXPECT_EQ(camera->mTarget.z, look.z);
        EXPECT_EQ(villain->cameraEye.y, 300 * U) << "200.0 above the villain";
        // The eye lies at 0.625 of the player's distance, turned 0x2000 (45 degrees) from the line
        // to the player. For a player 1000.0 away toward +z this is 625.0 along yaw 0xE000, about
        // x -442, z 442.
        expect_along(villain->cameraEye, 0, 0, u16(k.toPlayer - 0x2000), 0.625 * k.distance, "the eye");
        EXPECT_EQ(camera->mEye.x, villain->cameraEye.x);
        EXPECT_EQ(camera->mEye.z, villain->cameraEye.z);
    }
}

TEST_F(IntroCamera, TheSettleWaitsThirtyStillFramesAndAJumpStartsTheCountAgain) {
    step();
    ASSERT_EQ(villain->cameraStep, 1);
    // The first step put the target on the look point, so it is moved back over the villain,
    // 1000.0 away. Otherwise there would be no gap for the settle to close.
    camera->mTarget = {0, 100 * U, 0};
    const fx32 gap_before = Vec3::Dist(&camera->mTarget, &villain->cameraLook);
    for (int frame = 1; frame <= 30; ++frame) {
        EXPECT_EQ(step(), 0);
        ASSERT_EQ(villain->cameraStep, 1) << "frame " << frame;
    }
    EXPECT_LT(Vec3::Dist(&camera->mTarget, &villain->cameraLook), gap_before) << "the target drew to the look point";
    // A jump (airborne after a jump) before the 31st still frame: counted anew.
    player->mAirborne = player->mJumped = 1;
    step();
    EXPECT_EQ(villain->cameraStep, 1);
    player->mJumped = 0;  // only airborne: not a jump
    for (int frame = 1; frame <= 30; ++frame) {
        step();
        ASSERT_EQ(villain->cameraStep, 1) << "frame " << frame << " after the jump";
    }
    step();
    EXPECT_EQ(villain->cameraStep, 2) << "the 31st still frame";
}

TEST_F(IntroCamera, TheDrawTowardTheVillainKeepsTheEyeAtLeast500Away) {
    struct Case {
        const char* what;
        Vec3 player;
        double reach;  // from the villain, along the yaw to the player - 0x1000
    };
    // The reach is 0.375 of the player's distance but at least 500.0: 1000.0 gives 375.0 and is
    // raised to 500.0, while 2000.0 gives 750.0 and is kept.
    const Case cases[] = {
        {"near player: 0.375 x 1000 is under 500", {0, 0, 1000 * U}, 500},
        {"far player: 0.375 x 2000", {0, 0, 2000 * U}, 750},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        villain->cameraStep = 0;
        player->position = k.player;
        step();
        // The opening step has just set the look point and the eye. The settle is skipped by
        // setting the step by hand, so the draw starts from those points.
        villain->cameraStep = 2;
        int frames = 0;
        while (villain->cameraStep == 2 && frames < 2000) {
            EXPECT_EQ(step(), 0);
            ++frames;
        }
        ASSERT_EQ(villain->cameraStep, 3) << "the target reached the look point";
        EXPECT_GT(frames, 1);
        EXPECT_EQ(villain->cameraLook.x, 0) << "the look point came to the villain";
        EXPECT_EQ(villain->cameraLook.z, 0);
        EXPECT_EQ(camera->mTarget.x, villain->cameraLook.x);
        EXPECT_EQ(camera->mTarget.z, villain->cameraLook.z);
        EXPECT_EQ(villain->cameraEye.y, 300 * U) << "the eye keeps its height";
        // The eye goes on at 4.0 a frame per axis in later frames of the step
        // (the target already on the look point ends each one at once).
        for (int more = 0; more < 300; ++more) {
            const Vec3 before = villain->cameraEye;
            villain->cameraStep = 2;
            step();
            ASSERT_LE(std::abs(villain->cameraEye.x - before.x), 4 * U);
            ASSERT_LE(std::abs(villain->cameraEye.z - before.z), 4 * U);
        }
        expect_along(villain->cameraEye, 0, 0, u16(0 - 0x1000), k.reach, "the eye settled");
        EXPECT_NEAR(camera->mEye.x, villain->cameraEye.x, 2 * U) << "the camera's eye followed it";
        EXPECT_NEAR(camera->mEye.z, villain->cameraEye.z, 2 * U);
    }
}

TEST_F(IntroCamera, TheFrontLookAnswersOneWhenTheTargetIsThereAndTheLastStepGivesTheCameraBack) {
    // The opening step runs first because it freezes the camera, and the hand-back at the end can
    // only be seen on a frozen one.
    step();
    villain->rotation[1] = 0x4000;  // facing +x
    villain->cameraStep = 3;
    // The look point and the camera's target both start on the villain, so the way to the front
    // point is the full 192.0 along its facing, here +x.
    villain->cameraLook = {0, 100 * U, 0};
    camera->mTarget = villain->cameraLook;
    int frames = 0;
    s32 result = 0;
    while ((result = step()) == 0 && frames < 5000) ++frames;
    ASSERT_EQ(result, 1);
    // Only the frames answered with 0 are counted. 192.0 / 10.0 = 19.2 means the look point cannot
    // arrive before the 20th call, which leaves at least 19 before it.
    EXPECT_GE(frames, 19) << "192.0 at 10.0 a frame";
    EXPECT_NEAR(villain->cameraLook.x, 192 * U, 2);
    EXPECT_EQ(villain->cameraLook.y, 350 * U) << "250.0 above the villain";
    EXPECT_NEAR(villain->cameraLook.z, 0, 2);
    EXPECT_EQ(camera->mTarget.x, villain->cameraLook.x);
    EXPECT_EQ(camera->mTarget.y, villain->cameraLook.y);
    EXPECT_EQ(villain->cameraStep, 3) << "the villain itself moves on to the last step";
    ASSERT_EQ(camera->mFlags & kCamFrozen, kCamFrozen);
    // The step answers 1 but does not move on by itself, so the test sets the last step as the
    // villain would. That step clears the frozen flag and answers 0.
    villain->cameraStep = 4;
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(camera->mFlags & kCamFrozen, 0u) << "the camera is the player's again";
}

}  // namespace
