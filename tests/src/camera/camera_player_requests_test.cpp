// The camera's small answers to the Player on the camera of the test world:
// the talk views look at the talk's point or at the partner (and glide back
// when the Player's next state comes), the screen blend let go, a hurt's zoom,
// a heavy landing's shake, a spin's wobble, the look flag with its refusal,
// the climbing view, the pitch the Player aims by and the cast commands'
// pitch offset.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fixed_memory.h"
#include "src/cutscene/cutscene_object_services.h"
#include "src/framework/actor.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"
#include "tests/src/camera/camera_world.h"

namespace {

using namespace cam_test;

template <class T> T* low_object() {
    void* block = low_map(sizeof(T));
    std::memset(block, 0, sizeof(T));
    return static_cast<T*>(block);
}

Player* asking_player(u8 number) {
    static Player* const p = low_object<Player>();
    p->mPlayerNo = number;
    return p;
}

struct CameraPlayerRequests : CameraWorld {
    Camera* cam = nullptr;
    void SetUp() override {
        CameraWorld::SetUp();
        cam = make_camera(10);
        cam->mState = camera_state(7);
    }
};

TEST_F(CameraPlayerRequests, TheTalkViewsLookAtThePointOrThePartner) {
    static Vec3* const point = low_object<Vec3>();
    camera_talk_view(asking_player(0), point);
    EXPECT_EQ(cam->mState.get(), camera_state(13));
    EXPECT_EQ(cam->mTargetPtr.get(), point);
    EXPECT_NE(cam->mFlags & kCamRestartAsked, 0u) << "the view is kept for the glide back";

    cam = make_camera(10);
    static dActor_c* const partner = low_object<dActor_c>();
    camera_partner_view(asking_player(0), partner);
    EXPECT_EQ(cam->mState.get(), camera_state(13));
    EXPECT_EQ(cam->mTargetPtr.get(), &partner->position);

    cam = make_camera(10);
    cam->mState = camera_state(7);
    camera_talk_view(asking_player(1), point);
    camera_partner_view(asking_player(1), partner);
    EXPECT_EQ(cam->mState.get(), camera_state(7)) << "another player's talk moves no camera";
}

TEST_F(CameraPlayerRequests, TheBlendIsLetGoAndTheWideRangeCleared) {
    actor_wide_range() = 1;
    camera_release_blend();
    EXPECT_EQ(actor_wide_range(), 0);
}

TEST_F(CameraPlayerRequests, HurtLandingAndSpinMoveTheirWords) {
    camera_hurt_zoom(384);
    EXPECT_EQ(cam->mZoomBlend, 384);
    camera_landing_bias(cam, 0x4000);
    EXPECT_EQ(cam->mShake, 0x4000);
    camera_spin_view(cam);
    EXPECT_EQ(cam->mTiltAmp, 384);
    camera_landing_bias(nullptr, 0x4000);  // no camera: nothing
    camera_spin_view(nullptr);
}

TEST_F(CameraPlayerRequests, TheLookFlagIsTheWideViewAndAnAreaModeMayRefuseIt) {
    const struct {
        u16 area_flags;
        bool on;
        bool answer;
        u32 flag;
    } rows[] = {{0, true, true, kCamWide}, {0, false, true, 0}, {kModeNoWiden, true, false, 0}};
    for (const auto& r : rows) {
        cam->mFlags = r.on ? 0 : kCamWide;
        modes()[10].flags = r.area_flags;
        EXPECT_EQ(camera_look_flag(cam, r.on), r.answer);
        EXPECT_EQ(cam->mFlags & kCamWide, r.flag);
    }
    EXPECT_FALSE(camera_look_flag(nullptr, true));
}

TEST_F(CameraPlayerRequests, TheClimbingViewIsItsFollowStateForTheLocalPlayer) {
    camera_climb_view(cam, asking_player(1));
    EXPECT_EQ(cam->mState.get(), camera_state(7));
    camera_climb_view(cam, asking_player(0));
    EXPECT_EQ(cam->mState.get(), camera_state(11));
    EXPECT_EQ(cam->mMode.get(), &modes()[23]);
}

TEST_F(CameraPlayerRequests, ThePitchIsTheCamerasLineOfSight) {
    cam->mPitch = -0x1234;
    EXPECT_EQ(camera_pitch(cam), -0x1234);
    EXPECT_EQ(camera_pitch(nullptr), 0);
}

TEST_F(CameraPlayerRequests, TheCastsPitchOffsetIsTheScriptsAccumulatedPitch) {
    cam->mScriptPitch = 0x0321;
    EXPECT_EQ(camera_pitch_offset(cam), 0x0321);
    EXPECT_EQ(camera_pitch_offset(owner()), 0) << "an object that is no camera";
}

}  // namespace
