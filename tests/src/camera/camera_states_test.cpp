// The camera's states and slots: the state table as the image holds it and as
// the cartridge's initialiser writes it, the dispatch by address (an unhosted
// address answers 1 with its line), the state change (refused while locked,
// leaving the first-person view), the restart glide, the set-up of a camera
// by its parameter, the pause view, and the view that Render builds (the
// unchanged-view rule, the zoom blend, the second up vector, the angles
// without a sine or cosine and the eye on the target).
#include <gtest/gtest.h>

#include <cstring>

#include "src/camera/camera.h"
#include "src/fader/fader.h"
#include "src/framework/heap.h"
#include "src/g3d/g3.h"
#include "src/level/level_objects.h"
#include "src/stage/stage_words.h"
#include "tests/src/camera/camera_world.h"
#include "tests/support/stage_areas.h"
#include "tests/support/actor_tree.h"

void __sinit_02073a24();

namespace {

using namespace cam_test;

// The state functions' console addresses, state by state (Init, Main).
constexpr u32 kFollow = 0x02009E70;
const u32 kAddresses[19][2] = {
    {0x0200AF0C, kFollow}, {0x02009E50, kFollow}, {0x02009E30, kFollow}, {0x02009E10, kFollow},
    {0x02009DF0, kFollow}, {0x02009DD0, kFollow}, {0x02009DB0, kFollow}, {0x02009D90, kFollow},
    {0x02009D70, kFollow}, {0x02009D30, 0x02009AA8}, {0x020098B8, 0x0200987C}, {0x0200985C, kFollow},
    {0x020097EC, 0x020095E4}, {0x02005324, 0x02005110}, {0x020050DC, 0x02005098}, {0x020095C4, 0x02009540},
    {0x02009A8C, 0x020098E0}, {0x020094E4, 0x020094C0}, {0x02005060, 0x02005000},
};

TEST(CameraStateTable, TheImageHoldsTheNineteenStatesAsTheCartridgesInitialiserWritesThem) {
    for (u32 k = 0; k < kCameraStates; ++k) {
        const CameraState* s = camera_state(k);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->init, kAddresses[k][0]) << k;
        EXPECT_EQ(s->main, kAddresses[k][1]) << k;
        EXPECT_EQ(s->initAdjust, 0) << k;
        EXPECT_EQ(s->mainAdjust, 0) << k;
    }
    EXPECT_EQ(camera_state(19), nullptr);
    EXPECT_EQ(cam_state_address_count(), 29u);
    for (const auto& row : kAddresses) {
        EXPECT_TRUE(cam_state_hosted(row[0]));
        EXPECT_TRUE(cam_state_hosted(row[1]));
    }
    // Scribbled words are what the initialiser writes back.
    CameraState saved[kCameraStates];
    std::memcpy(saved, camera_states(), sizeof saved);
    std::memset(camera_states(), 0xAB, sizeof saved);
    __sinit_02073a24();
    EXPECT_EQ(std::memcmp(saved, camera_states(), sizeof saved), 0);
}

TEST_F(CameraWorld, AnUnhostedStateAddressIsReportedAndAnswersOne) {
    Camera* c = make_camera();
    const Vec3 eye = c->mEye;
    for (u32 address : {0u, 0x02009E71u, 0x02005001u, 0xFFFFFFFFu}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(cam_state_dispatch(c, address), 1u);
        char line[80];
        std::snprintf(line, sizeof line, "  [cam] unhosted camera state fn 0x%08x (no-op)\n", address);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    }
    EXPECT_EQ(c->mEye.x, eye.x);
    // Empty Init and Main words answer 1 without dispatch.
    static CameraState empty{};
    c->mState = &empty;
    testing::internal::CaptureStderr();
    EXPECT_EQ(c->RunStateInit(), 1u);
    EXPECT_EQ(c->RunStateMain(), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(CameraWorld, AStateChangeIsRefusedWhileLockedAndLeavingTheFirstPersonViewDropsItsWipe) {
    Camera* c = make_camera();
    EXPECT_EQ(c->SetState(camera_state(12)), 1u);
    EXPECT_EQ(c->mMode.get(), &modes()[24]);
    // The first-person Main installs the scope wipe as the special fader.
    owner()->position = Vec3{5 * kUnit, 0, 0};
    EXPECT_EQ(c->RunStateMain(), 1u);
    EXPECT_EQ(fader_words().override_, p32_narrow(stage_wipe(6)));
    c->mFlags |= kCamLocked;
    EXPECT_EQ(c->SetState(camera_state(2)), 0u);
    EXPECT_EQ(c->mState.get(), camera_state(12));
    c->mFlags &= ~kCamLocked;
    c->mStateStep = 3;
    c->mLookAtBlend = 100;
    c->mTarget = Vec3{7 * kUnit, 8 * kUnit, 9 * kUnit};
    owner()->position = Vec3{1 * kUnit, 2 * kUnit, 3 * kUnit};
    EXPECT_EQ(c->SetState(camera_state(2)), 1u);
    EXPECT_EQ(fader_words().override_, 0u);
    EXPECT_EQ(c->mState.get(), camera_state(2));
    EXPECT_EQ(c->mStateStep, 0);
    EXPECT_EQ(c->mMode.get(), &modes()[0]);
    EXPECT_EQ(c->mFocus.x, 1 * kUnit);
    EXPECT_EQ(c->mTargetOffset.y, 6 * kUnit);
    EXPECT_EQ(c->mLookAtBlend, 0);
    // The same state again runs its Init again and keeps the step.
    c->mStateStep = 2;
    c->mMode = &modes()[9];
    EXPECT_EQ(c->SetState(camera_state(2)), 1u);
    EXPECT_EQ(c->mStateStep, 2);
    EXPECT_EQ(c->mMode.get(), &modes()[0]);
}

TEST_F(CameraWorld, AStateThatSavedTheViewGlidesBackBeforeTheNextStateRuns) {
    Camera* c = make_camera();
    c->mTarget = Vec3{0, 0, 0};
    c->mEye = Vec3{0, 0, 300 * kUnit};
    c->SetState(camera_state(13));
    EXPECT_EQ(c->mFlags & (kCamRestartAsked | kCamRestarting), kCamRestartAsked);
    c->mTarget = Vec3{400 * kUnit, 0, 0};
    c->mEye = Vec3{400 * kUnit, 0, 300 * kUnit};
    c->SetState(camera_state(7));
    EXPECT_EQ(c->mFlags & (kCamRestartAsked | kCamRestarting), kCamRestarting);
    EXPECT_EQ(c->mMode.get(), &modes()[7]);
    int frames = 0;
    fx32 last = c->mTarget.x;
    while ((c->mFlags & kCamRestarting) && frames < 100) {
        c->RunStateMain();
        ++frames;
        EXPECT_LE(c->mTarget.x, last) << "the glide only moves back";
        EXPECT_LE(last - c->mTarget.x, 64 * kUnit) << "at most 64.0 a frame";
        last = c->mTarget.x;
    }
    EXPECT_EQ(c->mFlags & kCamRestarting, 0u);
    EXPECT_EQ(c->mTarget.x, 0);
    EXPECT_EQ(c->mEye.z, 300 * kUnit);
    EXPECT_GT(frames, 6);

    // The states save through the game's camera: a camera that is not the
    // level's saves nothing.
    level_object_state().camera = nullptr;
    c->mFlags = 0;
    c->SetState(camera_state(16));
    EXPECT_EQ(c->mFlags & (kCamRestartAsked | kCamRestarting), 0u);
    camera_save_view_points();
    EXPECT_EQ(c->mFlags & kCamRestartAsked, 0u);
}

fBase_c* camera_process() { return Camera::Create(); }

// A camera made and set up as the level makes it: through the CAMERA's
// factory under the scene, its InitResources run by the create pass.
struct CameraSetUp : CameraWorld {
    actor_tree::Tree tree;
    void SetUp() override {
        CameraWorld::SetUp();
        tree.start({});
        camera_seat();
        static SpawnInfo camera{&camera_process, 5, 5, 0, 0, 0, 0, 0};
        profile_table().get()[kProfileCamera] = &camera;
        modes()[9].fov = 0x1000;
        modes()[10].fov = 0x1800;
        owner()->position = Vec3{10 * kUnit, 0, 20 * kUnit};
    }
    void TearDown() override {
        tree.stop();
        CameraWorld::TearDown();
    }
    Camera* spawn(u32 param) {
        return static_cast<Camera*>(scene_spawn_actor(kProfileCamera, tree.scene, param, 0));
    }
};

TEST_F(CameraSetUp, ACameraWithParameterFifteenStartsInModeNineWithoutARecord) {
    Camera* c = spawn(15);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mState.get(), camera_state(0));
    EXPECT_EQ(c->mMode.get(), &modes()[9]);
    EXPECT_EQ(c->mAreaMode.get(), &modes()[10]);
    EXPECT_EQ(c->mFov, 0x1000);
    EXPECT_EQ(c->mOwner.get(), owner());
    EXPECT_EQ(c->mFixedPoint.get(), nullptr);
    EXPECT_EQ(c->mViewMatrix.m[3][0] == 0 && c->mViewMatrix.m[3][2] == 0, false) << "Render built a view";
    EXPECT_EQ(global_frustum().angle, 0x1000);
}

TEST_F(CameraSetUp, ARecordNamedByTheParameterPlacesTheEyeAndKindSevenIsTheFixedPoint) {
    std::vector<CameraRecord> records(3);
    records[1].kind = 1;
    records[1].x = 30;
    records[1].y = 40;
    records[1].z = 50;
    records[1].angle = 0x1000;
    records[2].kind = 7;
    records[2].x = -5;
    records[2].y = 6;
    records[2].z = 7;
    publish_records(records);
    Camera* c = spawn(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mMode.get(), &modes()[10]);
    EXPECT_EQ(c->mEye.x, 30 * kUnit);
    EXPECT_EQ(c->mEye.z, 50 * kUnit);
    EXPECT_EQ(c->mAreaYaw, s16(0x1000 - 0x8000));
    ASSERT_NE(c->mFixedPoint.get(), nullptr);
    EXPECT_EQ(c->mFixedPoint->x, -5 * kUnit);
    const u32 free_before = game_heap_free();
    c->CleanupResources();
    EXPECT_EQ(c->mFixedPoint.get(), nullptr);
    EXPECT_GT(game_heap_free(), free_before) << "the fixed point went back to the heap";

    // A parameter naming a record past the level's: one line, the eye stays
    // where the placement behind the player put it.
    testing::internal::CaptureStderr();
    Camera* d = spawn(9);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(err.find("[cam] the camera setting names camera record 9, the level has 3"), std::string::npos) << err;
    EXPECT_NE(d->mEye.x, 0);
}

TEST_F(CameraSetUp, AWideLevelWidensTheViewUnlessTheAreaModeRefuses) {
    publish_stage_areas(nullptr, 0, 1);  // a level whose header flags are 1
    Camera* c = spawn(15);
    EXPECT_NE(c->mFlags & kCamWide, 0u);
    EXPECT_EQ(sounds(), (std::vector<std::pair<u32, u32>>{{2, 7}}));
    modes()[10].flags = kModeNoWiden;
    sounds().clear();
    Camera* d = spawn(15);
    EXPECT_EQ(d->mFlags & kCamWide, 0u);
    EXPECT_TRUE(sounds().empty());
}

// ---- Render ----

struct CameraRender : CameraWorld {
    Camera* c = nullptr;
    void SetUp() override {
        CameraWorld::SetUp();
        c = make_camera(0);
        c->mFov = 0x1000;
        c->mTarget = c->mPrevTarget = Vec3{0, 0, 0};
        c->mEye = c->mPrevEye = Vec3{0, 100 * kUnit, 400 * kUnit};
    }
    Matrix4x3 render() {
        c->Render();
        return c->mViewMatrix;
    }
};

TEST_F(CameraRender, LessThanOneUnitOfMovementKeepsTheView) {
    const Matrix4x3 still = render();
    struct Case { fx32 dt, de; bool kept; };
    const Case cases[] = {{0, 4095, true}, {4095, 4095, true}, {4096, 0, false}, {0, 4096, false}, {-4095, 0, true}};
    for (const Case& k : cases) {
        c->mPrevTarget = Vec3{0, 0, 0};
        c->mPrevEye = Vec3{0, 100 * kUnit, 400 * kUnit};
        c->mTarget = Vec3{k.dt, 0, 0};
        c->mEye = Vec3{k.de, 100 * kUnit, 400 * kUnit};
        const Matrix4x3 m = render();
        EXPECT_EQ(std::memcmp(&m, &still, sizeof m) == 0, k.kept) << k.dt << " " << k.de;
    }
    // A view moved by 3.0 in x sees the world shifted.
    c->mTarget = Vec3{3 * kUnit, 0, 0};
    c->mEye = Vec3{3 * kUnit, 100 * kUnit, 400 * kUnit};
    EXPECT_NE(render().m[3][0], still.m[3][0]);
}

TEST_F(CameraRender, TheZoomBlendLeavesTheFovAtFullAndBlendsBelowIt) {
    struct Case { s32 blend; u16 angle; };
    const Case cases[] = {{0, 0x1000}, {4096, 0x1000}, {2048, u16(0x1000 + (((2730 - 0x1000) * 2048 + 0x800) >> 12))},
                          {4095, u16(0x1000 + (((2730 - 0x1000) * 4095 + 0x800) >> 12))}};
    for (const Case& k : cases) {
        c->mZoomBlend = k.blend;
        render();
        EXPECT_EQ(global_frustum().angle, k.angle) << k.blend;
    }
}

TEST_F(CameraRender, TheEyeStraightAboveTheTargetTakesTheSecondUpVector) {
    c->mTarget = c->mPrevTarget = Vec3{0, 0, 0};
    c->mEye = c->mPrevEye = Vec3{0, 200 * kUnit, 0};
    game_tables().up[1] = Vec3{0, 0, -kUnit};
    EXPECT_EQ(render().m[0][0], kUnit);
    game_tables().up[1] = Vec3{0, 0, kUnit};
    EXPECT_EQ(render().m[0][0], -kUnit);
    // Off the vertical the first one is used, whatever the second says.
    c->mEye = c->mPrevEye = Vec3{0, 200 * kUnit, 8 * 8};
    const fx32 plain = render().m[0][0];
    game_tables().up[1] = Vec3{0, 0, -kUnit};
    EXPECT_EQ(render().m[0][0], plain);
}

TEST_F(CameraRender, AnglesWithoutASineOrCosineAndAnEyeOnTheTargetKeepTheLastView) {
    const Matrix4x3 before = render();
    const fx32 inv_sin = c->mInvSinFov, inv_cos = c->mInvCosFov;
    for (u16 angle : {u16(0), u16(0x4000), u16(0x8000), u16(0xC000), u16(0x000F)}) {
        c->SetFov(angle);
        EXPECT_EQ(c->mInvSinFov, inv_sin) << angle;
        EXPECT_EQ(c->mInvCosFov, inv_cos) << angle;
        EXPECT_EQ(global_frustum().angle, 0x1000) << angle;
    }
    c->SetFov(0x2000);
    EXPECT_EQ(global_frustum().angle, 0x2000);
    EXPECT_NE(c->mInvSinFov, inv_sin);
    c->mTarget = c->mPrevTarget = c->mEye = c->mPrevEye = Vec3{50 * kUnit, 60 * kUnit, 70 * kUnit};
    EXPECT_EQ(std::memcmp(&before, &c->mViewMatrix, sizeof before), 0);
    const Matrix4x3 after = render();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(CameraRender, ThePauseViewNeedsAFixedPoint) {
    stage_words().pauseState = 1;
    render();
    EXPECT_EQ(global_frustum().angle, 0x1000) << "no kind-7 record: no pause view";
    static Vec3 point{100 * kUnit, 50 * kUnit, 0};
    c->mFixedPoint = &point;
    c->mFlags |= kCamUnderWater;
    c->mFocus = Vec3{0, 0, 0};
    render();
    EXPECT_EQ(global_frustum().angle, 3640);
    EXPECT_EQ(c->mFlags & kCamUnderWater, 0u);
    // The star-save and exit dialogs keep the camera's own view.
    stage_words().starSaveFlag = 1;
    render();
    EXPECT_EQ(global_frustum().angle, 0x1000);
}

TEST_F(CameraRender, ThePublishedViewIsTheGlobalCameraMatrixWithTheWorldPositionOfItsInverse) {
    render();
    EXPECT_EQ(std::memcmp(&camera_global_view().matrix, &c->mViewMatrix, sizeof(Matrix4x3)), 0);
    // The eye at (0, 100, 400) over 8, within the inverse's rounding.
    EXPECT_NEAR(camera_global_view().position.x, 0, 64);
    EXPECT_NEAR(camera_global_view().position.y, 100 * kUnit / 8, 64);
    EXPECT_NEAR(camera_global_view().position.z, 400 * kUnit / 8, 64);
}

}  // namespace
