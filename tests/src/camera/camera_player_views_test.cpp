// The Player's views on the camera of the test world: each view enters its
// camera state (and through it its mode record), the teleport places eye and
// target behind the player at once, another player's view leaves the camera
// as it was, and a locked camera refuses every view.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fixed_memory.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"
#include "tests/src/camera/camera_world.h"

namespace {

using namespace cam_test;

// The block is zeroed and cast, with no constructor run, and made on the first call only. Every
// call returns that same object with a new number, so asking for player 1 also renumbers a player
// 0 obtained earlier.
Player* test_player(u8 number) {
    static Player* const p = [] {
        void* block = low_map(sizeof(Player));
        std::memset(block, 0, sizeof(Player));
        return static_cast<Player*>(block);
    }();
    p->mPlayerNo = number;
    return p;
}

// The base SetUp has to run before the camera is made in its world. State 0 is the starting point
// that the tests compare against.
struct CameraPlayerViews : CameraWorld {
    Camera* cam = nullptr;
    void SetUp() override {
        CameraWorld::SetUp();
        cam = make_camera(10);
        cam->mState = camera_state(0);
    }
};

TEST_F(CameraPlayerViews, EachViewEntersItsCameraState) {
    const struct {
        PlayerCameraView view;
        u32 state;
        // An index into modes(), separate from the state number: Flight enters state 9 and Look
        // state 16, yet both take record 18.
        u32 mode;  // the mode record the state's Init takes
    } rows[] = {
        {PlayerCameraView::Water, 1, 1},          {PlayerCameraView::DeepWater, 2, 0},
        {PlayerCameraView::Flight, 9, 18},         {PlayerCameraView::Float, 4, 2},
        {PlayerCameraView::Whirl, 5, 3},          {PlayerCameraView::PoleTop, 3, 6},
        {PlayerCameraView::Look, 16, 18},         {PlayerCameraView::Respawn, 18, 32},
        {PlayerCameraView::PointLook, 13, 25},    {PlayerCameraView::Hint, 13, 25},
        {PlayerCameraView::StarView, 17, 31},     {PlayerCameraView::EventMode, 14, 30},
        {PlayerCameraView::SecondEventMode, 14, 30}, {PlayerCameraView::Swing, 8, 16},
        {PlayerCameraView::EndEventView, 7, 7},   {PlayerCameraView::Hang, 7, 7},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.view));
        // A fresh camera for each row keeps one result from passing for the next: Hint expects the
        // same state 13 and record 25 as PointLook just before it.
        cam = make_camera(10);
        cam->mState = camera_state(0);
        // Any non-null address will do here; it lets the null check below prove that the view
        // cleared the pointer.
        cam->mTargetPtr = reinterpret_cast<Vec3*>(&cam->mEye);
        camera_enter_player_view(cam, test_player(0), r.view, 0);
        EXPECT_EQ(cam->mState.get(), camera_state(r.state));
        EXPECT_EQ(cam->mMode.get(), &modes()[r.mode]);
        if (r.state == 13) EXPECT_EQ(cam->mTargetPtr.get(), nullptr) << "the point look has no external point";
    }
}

// This entry takes no player, so it has no row in the table above.
TEST_F(CameraPlayerViews, TheSlideModeIsStateSix) {
    camera_slide_mode(cam);
    EXPECT_EQ(cam->mState.get(), camera_state(6));
    EXPECT_EQ(cam->mMode.get(), &modes()[4]);
}

TEST_F(CameraPlayerViews, TheTeleportPlacesTheCameraBehindThePlayerAtOnce) {
    // Record 10 is the one SetUp makes the camera with.
    modes()[10].nearDist = 30 * kUnit;
    owner()->position = Vec3{500 * kUnit, 40 * kUnit, -200 * kUnit};
    // Eye and target start at the origin, so the values checked below can only come from the call.
    cam->mEye = cam->mTarget = Vec3{};
    camera_enter_player_view(cam, test_player(0), PlayerCameraView::Teleport, 0);
    EXPECT_EQ(cam->mFocus.x, owner()->position.x);
    EXPECT_EQ(cam->mFocus.z, owner()->position.z);
    EXPECT_EQ(cam->mTarget.x, owner()->position.x);
    EXPECT_NE(cam->mEye.z, 0) << "the eye stands off the player";
    EXPECT_EQ(cam->mState.get(), camera_state(0)) << "the state stays";
}

TEST_F(CameraPlayerViews, AnotherPlayersViewOrALockedCameraChangesNothing) {
    for (PlayerCameraView v : {PlayerCameraView::Water, PlayerCameraView::StarView, PlayerCameraView::Teleport,
                               PlayerCameraView::PointLook, PlayerCameraView::Hang}) {
        camera_enter_player_view(cam, test_player(1), v, 0);
        EXPECT_EQ(cam->mState.get(), camera_state(0)) << static_cast<int>(v);
        EXPECT_EQ(cam->mEye.x, 0) << static_cast<int>(v);
    }
    // Player 0 is used from here on, so a refusal comes from the lock and not from the player's
    // number.
    cam->mFlags |= kCamLocked;
    camera_enter_player_view(cam, test_player(0), PlayerCameraView::Look, 0);
    camera_slide_mode(cam);
    EXPECT_EQ(cam->mState.get(), camera_state(0));
    // No expectation follows: the call passes by returning without a crash.
    camera_enter_player_view(nullptr, test_player(0), PlayerCameraView::Look, 0);  // no camera: nothing
}

}  // namespace
