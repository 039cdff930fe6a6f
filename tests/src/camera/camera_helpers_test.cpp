// The camera helpers on a camera and a followed actor in low memory: the view
// set-up with and without a camera point, the placement behind the actor with
// the eye pulled to 1000.0 of the target, the rounding of the zoom scalings,
// the saved view points, the flag switches for local and remote players, the
// state switches, and the input fan-out.
#include <gtest/gtest.h>

#include <cstring>

#include "src/camera/camera_helpers.h"
#include "src/camera/camera_services.h"
#include "src/save/save_data_services.h"
#include "tests/src/camera/camera_world.h"

namespace {

using namespace cam_test;

struct CameraHelpers : CameraWorld {
    Camera* cam = nullptr;
    dActor_c* actor = nullptr;
    void SetUp() override {
        CameraWorld::SetUp();
        for (u32 n : {9u, 10u}) {
            modes()[n].height = 10 << 12;
            modes()[n].lead = 2 << 12;
            modes()[n].nearDist = 30 << 12;
            // A quarter and three quarters of a turn: angles without a cosine,
            // so the view keeps its reciprocals (1.0 each) and the expected
            // placements stay whole.
            modes()[n].fov = n == 9 ? 0x4000 : 0xC000;
        }
        // Camera point 3: (100, 200, 300), angle 0x1234.
        std::vector<CameraRecord> records(4);
        records[3].x = 100;
        records[3].y = 200;
        records[3].z = 300;
        records[3].angle = 0x1234;
        publish_records(records);
        std::memset(camera_offset_vectors(), 0, 3 * sizeof(Vec3));
        actor = owner();
        actor->position = Vec3{5 << 12, 0, 7 << 12};
        actor->area = 2;
        cam = make_camera();
        cam->mMode = nullptr;
        cam->mAreaMode = nullptr;
        cam->mFocus = Vec3{0, 0, 0};
        cam->mInvSinFov = cam->mInvCosFov = 4096;  // as SetFov would leave them for 90 degrees here
    }
};

TEST_F(CameraHelpers, TheZoomScalingsRoundHalfUp) {
    cam->mInvCosFov = cam->mInvSinFov = 1;
    struct Case { fx32 a, result; };
    for (const Case c : {Case{-2048, 0}, Case{-2049, -1}, Case{2047, 0}, Case{2048, 1}, Case{0, 0}}) {
        EXPECT_EQ(cam->ScaleByInvCos(c.a), c.result) << c.a;
        EXPECT_EQ(cam->ScaleByInvSin(c.a), c.result) << c.a;
    }
}

TEST_F(CameraHelpers, InitViewWithAndWithoutACameraPoint) {
    cam->param = 15;
    cam->mAreaYaw = 0x777;
    cam->InitView();
    EXPECT_EQ(cam->mMode.get(), &modes()[9]);
    EXPECT_EQ(cam->mAreaMode.get(), &modes()[10]);
    EXPECT_EQ(cam->mFov, 0x4000);
    EXPECT_EQ(cam->mInvSinFov, 4096) << "an angle without a cosine keeps the last reciprocals";
    EXPECT_EQ(cam->mInvCosFov, 4096);
    EXPECT_EQ(cam->mViewport[2], 255);
    EXPECT_EQ(cam->mViewport[3], 191);
    EXPECT_EQ(cam->mAspect, 0x1555);
    EXPECT_EQ(cam->mFar, 0x1388000);
    // Target: the actor's position + the lead (0, 0, 2) + the height 10; the
    // eye 30 behind the target, then up by 246406 (no ground below it).
    EXPECT_EQ(cam->mTarget.x, 5 << 12);
    EXPECT_EQ(cam->mTarget.y, 10 << 12);
    EXPECT_EQ(cam->mTarget.z, 9 << 12);
    EXPECT_EQ(cam->mEye.z, (9 - 30) << 12);
    EXPECT_EQ(cam->mEye.y, (10 << 12) + 246406);
    EXPECT_EQ(cam->mAreaYaw, 0x777);
    EXPECT_NE(cam->mFlags & kCamPlaced, 0u);

    cam->param = 3;
    cam->InitView();
    EXPECT_EQ(cam->mMode.get(), &modes()[10]);
    EXPECT_EQ(cam->mEye.x, 100 << 12);
    EXPECT_EQ(cam->mEye.y, 200 << 12);
    EXPECT_EQ(cam->mEye.z, 300 << 12);
    EXPECT_EQ(cam->mAreaYaw, s16(0x1234 - 0x8000));
}

TEST_F(CameraHelpers, TheEyeIsPulledToAThousandUnitsOfTheTarget) {
    cam->SetModeParams(9);
    struct Case { fx32 offsetY; fx32 want; };
    // The placement eye offset's y decides the rise; 246406 more is added after.
    const Case cases[] = {
        {5000 << 12, 4096000},
        {-(5000 << 12), -4096000},
        {4096000 - 246406, 4096000},       // exactly 1000.0: kept
        {4096000 - 246406 + 1, 4096000},   // one past: pulled back
        {100 << 12, (100 << 12) + 246406},
    };
    for (const Case& c : cases) {
        camera_offset_vectors()[1].y = c.offsetY;
        cam->PlaceBehindFollowed();
        EXPECT_EQ(cam->mEye.y - cam->mTarget.y, c.want) << c.offsetY;
    }
    // Without a followed actor only the placed flag is set.
    cam->mOwner = nullptr;
    cam->mFlags = 0;
    const Vec3 eye = cam->mEye;
    cam->PlaceBehindFollowed();
    EXPECT_EQ(cam->mFlags, kCamPlaced);
    EXPECT_EQ(cam->mEye.y, eye.y);
}

TEST_F(CameraHelpers, SavedViewPointsStayThoseOfTheFirstSave) {
    cam->mTarget = Vec3{1, 2, 3};
    cam->mEye = Vec3{4, 5, 6};
    cam->SaveViewPoints();
    const Vec3 move{100, 100, 100};
    cam->Translate(&move);
    cam->SaveViewPoints();
    EXPECT_EQ(cam->mRestartTarget.x, 1);
    EXPECT_EQ(cam->mRestartEye.z, 6);
    EXPECT_EQ(cam->mTarget.x, 101);
    EXPECT_NE(cam->mFlags & kCamSaved, 0u);
}

TEST_F(CameraHelpers, FlagsAndStateSwitchesApplyToTheLocalPlayerOnly) {
    cam->mAreaMode = &modes()[10];
    EXPECT_EQ(cam->FlagOnWithSound(1), 1u);  // a remote player: nothing changes
    EXPECT_EQ(cam->mFlags, 0u);
    EXPECT_EQ(cam->FlagOnWithSound(0), 1u);
    EXPECT_EQ(cam->mFlags, kCamFlagOn);
    cam->FlagOffWithSound(0);
    EXPECT_EQ(cam->mFlags, 0u);
    modes()[10].flags = 1;  // the area refuses the switch
    EXPECT_EQ(cam->FlagOnWithSound(0), 0u);
    EXPECT_EQ(cam->mFlags, 0u);
    cam->MarkForPlayer(0, 1);
    cam->MarkForPlayer(0, 0);
    cam->MarkForPlayer(2, 1);
    EXPECT_EQ(cam->mFlags, kCamMarkOn | kCamMarkOff);

    // The switches change the state through the camera's own state change:
    // the state's Init runs (state 3 takes mode 6, state 13 mode 25 and saves
    // the view for the glide back).
    cam->mFlags = 0;
    EXPECT_EQ(cam->SwitchToState3(0x100), 1u);  // the low byte is the local player
    EXPECT_EQ(cam->mState.get(), camera_state(3));
    EXPECT_EQ(cam->mMode.get(), &modes()[6]);
    EXPECT_EQ(cam->SwitchToState9(0x100), 0u);  // the whole word is compared
    EXPECT_EQ(cam->mState.get(), camera_state(3));
    static Vec3 marker;  // state targets are 32-bit fields: static storage
    EXPECT_EQ(cam->SwitchToState13(0, &marker), 1u);
    EXPECT_EQ(cam->mTargetPtr.get(), &marker);
    EXPECT_EQ(cam->mState.get(), camera_state(13));
    EXPECT_EQ(cam->mMode.get(), &modes()[25]);
    EXPECT_NE(cam->mFlags & kCamSaved, 0u);
    EXPECT_EQ(cam->SwitchToState18(1), 0u);  // a remote player
    EXPECT_EQ(cam->mState.get(), camera_state(13));
    struct Case { u32 (Camera::*fn)(u32); u32 state; u32 mode; };
    const Case cases[] = {{&Camera::SwitchToState1, 1, 1},  {&Camera::SwitchToState2, 2, 0},
                          {&Camera::SwitchToState4, 4, 2},  {&Camera::SwitchToState5, 5, 3},
                          {&Camera::SwitchToState6, 6, 4},  {&Camera::SwitchToState9, 9, 18},
                          {&Camera::SwitchToState16, 16, 18}, {&Camera::SwitchToState18, 18, 32}};
    for (const Case& k : cases) {
        EXPECT_EQ((cam->*k.fn)(0), 1u) << k.state;
        EXPECT_EQ(cam->mState.get(), camera_state(k.state)) << k.state;
        EXPECT_EQ(cam->mMode.get(), &modes()[k.mode]) << k.state;
    }
    cam->mFlags |= kCamLocked;
    EXPECT_EQ(cam->SwitchToState1(0), 0u);
    EXPECT_EQ(cam->mState.get(), camera_state(18)) << "a locked state is kept";
}

TEST_F(CameraHelpers, TheInputBlockFansOutToTheFourPlayers) {
    u8* block = game_input_block();
    for (int i = 0; i < 31; ++i) block[i] = u8(i + 1);
    block[9] = 0x80 | block[9];  // status bit 15
    Camera::SetInputYaw(0xBEEF);
    Input::FanOut();
    EXPECT_EQ(block[9] & 0x80, 0);
    for (int p = 0; p < 4; ++p) {
        const u8* r = game_player_record(p);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::memcmp(r, block, 31), 0) << p;
        EXPECT_EQ(r[12] | r[13] << 8, 0xBEEF) << p;
    }
}

}  // namespace
