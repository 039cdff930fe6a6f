// The camera's small answers to the Player on the camera of the test world:
// the talk views look at the talk's point or at the partner (and glide back
// when the Player's next state comes), the screen blend let go, a hurt's zoom,
// a heavy landing's shake, a spin's wobble, the look flag with its refusal,
// the area mode a climbable ceiling's attribute picks (by the rule of a
// floor's, and from the Player's hang probe), the climbing view, the pitch the
// Player aims by and the cast commands' pitch offset.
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

// The ceiling's attribute picks the area mode as a floor's would: from the
// default mode by the attribute's own record, from another mode that mode;
// attribute 0 and a mode that ignores attributes pick none.
TEST_F(CameraPlayerRequests, AClimbableCeilingsAttributePicksTheAreaMode) {
    struct Case {
        const char* name;
        u32 mode;
        u32 attribute;
        u32 area_mode;  // the area mode after it (it starts at 3)
    };
    const Case cases[] = {
        {"attribute 6 in the default mode", 10, 6, 11},  {"attribute 10", 10, 10, 14},
        {"attribute 2", 10, 2, 21},                      {"attribute 11", 10, 11, 15},
        {"attribute 9", 10, 9, 22},                      {"an attribute of no mode", 10, 5, 10},
        {"attribute 0", 10, 0, 3},                       {"attribute 6 in mode 4", 4, 6, 4},
        {"attribute 6 in a mode ignoring attributes", 7, 6, 3},
    };
    modes()[7].flags = kModeIgnoreAttributes;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        cam = make_camera(k.mode);
        cam->mAreaMode = &modes()[3];
        camera_ceiling_attribute(cam, k.attribute);
        EXPECT_EQ(cam->mAreaMode.get(), &modes()[k.area_mode]);
    }
    modes()[7].flags = 0;
    camera_ceiling_attribute(nullptr, 6);  // no camera: nothing
}

// The Player's hang probe under a climbable ceiling (collision kind 3) with
// camera attribute 10 hands that attribute to the local camera; a plain
// ceiling hands nothing.
TEST_F(CameraPlayerRequests, TheHangProbePassesTheCeilingsAttributeOn) {
    struct Case {
        const char* name;
        u32 kind;
        u32 area_mode;
    };
    for (const Case k : {Case{"a climbable ceiling", 3, 14}, Case{"a plain ceiling", 0, 3}}) {
        SCOPED_TRACE(k.name);
        world_reset();
        std::vector<kcl_fixture::Tri> t;
        const double a[3] = {-512, 150, -512}, b[3] = {512, 150, -512}, c[3] = {512, 150, 512}, d[3] = {-512, 150, 512};
        kcl_fixture::quad(&t, a, b, c, d, 0);
        register_mesh(t, kcl_box(-1024, 11, 8, 2), {(k.kind << 19) | clps_low(10, 63)});
        cam = make_camera(10);
        cam->mAreaMode = &modes()[3];
        Player* p = asking_player(0);
        p->position = {0, 0, 0};
        const s32 height = p->ProbeHangCeiling();
        EXPECT_EQ(height != s32(0x80000000), k.kind == 3);
        EXPECT_EQ(cam->mAreaMode.get(), &modes()[k.area_mode]);
    }
    world_reset();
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
