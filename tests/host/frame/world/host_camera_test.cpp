// The host camera modes on a camera and a player of the test's own: the stick
// curve, the orbit's seed, eye and follow target, the ZUMEL cam's impulses,
// ticks and look mode, and the hook after the camera's render standing aside
// in cutscenes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "host/frame/input/host_input.h"
#include "host/frame/input/input_step_services.h"
#include "host/frame/world/host_camera.h"
#include "hosting/seats/camera_seat.h"
#include "platform/fixed_memory.h"
#include "src/camera/camera.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/actor.h"
#include "hosting/seats/seat.h"
#include "qvo/io/io.h"
#include "render/gx/gx_engine.h"
#include "render/picture/picture_geometry.h"
#include "src/g3d/g3.h"
#include "frontend/backdrop/backdrop_services.h"
#include "host/frame/world/world_render_services.h"
#include "diag/actors/frame_counts.h"
#include "tests/support/fresh_process.h"


namespace {

constexpr fx32 kOne = 4096;

Vec3 at(s32 x, s32 y, s32 z) { return Vec3{x * kOne, y * kOne, z * kOne}; }

template <class T> T* low_zero() {
    void* p = low_map(sizeof(T));
    std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

struct HostCamera : ::testing::Test {
    Camera* camera = low_zero<Camera>();
    dActor_c* player = low_zero<dActor_c>();
    void SetUp() override {
        host_input_reset_for_test();
        seat_bind(camera, camera_table());
        camera->mTarget = at(0, 0, 0);
        camera->mEye = at(0, 0, 500);
        camera->mFov = 0x1000;
        camera->mAspect = 5461;
        camera->mNear = kOne;
        camera->mFar = 4096 * kOne;
        cutscene_running_word() = 0;
    }
    void TearDown() override { cutscene_running_word() = 0; }
};

TEST(HostCameraStick, TheCurveHasADeadZoneAnEaseAndFullScale) {
    struct Case {
        s32 value, scale;
        int want;
    } cases[] = {
        {0, 1024, 0},
        {8000, 1024, 0},
        {-8000, 1024, 0},
        {9000, 1024, 21},           // near the dead zone about half the linear 41
        {20383, 1024, 383},         // the linear value would be 512
        {32767, 1024, 1024},        // full deflection: the product is about 1.3 x 10^12
        {-32767, 1024, -1024},
        {-32768, 512, -512},
        {40000, 1024, 1024},        // past full deflection
        {INT_MIN, 1024, -1024},
        {32767, 1 << 20, 1 << 20},  // a product past 2^50
    };
    for (const Case& k : cases) EXPECT_EQ(hostcam_stick_curve(k.value, k.scale), k.want) << k.value << " x " << k.scale;
}

TEST_F(HostCamera, TheDistanceIsAtLeast64) {
    camera->mEye = at(0, 0, 10);
    EXPECT_EQ(hostcam_distance(camera), 64 * kOne);
    camera->mEye = at(0, 300, 400);
    EXPECT_EQ(hostcam_distance(camera), 500 * kOne);
}

TEST_F(HostCamera, TheSeedTakesTheGameCamerasViewAndForgetsTheZoom) {
    camera->mYaw = 0x1234;
    camera->mEye = at(0, 500, 500);  // 45 degrees above the target
    host_camera_keys().distance_set = true;
    zumel_cam().active = true;
    hostcam_follow_seed(camera);
    const HostCameraKeys& k = host_camera_keys();
    EXPECT_EQ(k.yaw, 0x1234);
    EXPECT_NEAR(k.pitch, 0x2000, 4);
    EXPECT_NEAR(k.distance, 707.1 * kOne, kOne);
    EXPECT_FALSE(k.distance_set);
    EXPECT_FALSE(zumel_cam().active);
}

TEST_F(HostCamera, TheOrbitsEyeLiesAtItsYawPitchAndDistance) {
    HostCameraKeys& k = host_camera_keys();
    struct Case {
        u16 yaw;
        s32 pitch;
        Vec3 want;
    } cases[] = {
        {0, 0, at(10, 20, 130)},
        {0x4000, 0, at(110, 20, 30)},
        {0x8000, 0, at(10, 20, -70)},
        {0, 0x4000, at(10, 120, 30)},
    };
    const Vec3 target = at(10, 20, 30);
    for (const Case& c : cases) {
        k.yaw = c.yaw;
        k.pitch = c.pitch;
        k.distance = 100 * kOne;
        Vec3 eye;
        hostcam_follow_eye(&target, &eye);
        EXPECT_NEAR(eye.x, c.want.x, 2) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(eye.y, c.want.y, 2) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(eye.z, c.want.z, 2) << c.yaw << " " << c.pitch;
    }
}

TEST_F(HostCamera, TheFollowTargetMovesAQuarterAndJumpsFarGaps) {
    Vec3 t;
    EXPECT_FALSE(hostcam_follow_target(&t));
    player->position = at(0, 0, 0);
    hostcam_follow_target_update(player);
    ASSERT_TRUE(hostcam_follow_target(&t));
    EXPECT_EQ(t.y, 140 * kOne);
    player->position = at(400, 0, -3);
    hostcam_follow_target_update(player);
    hostcam_follow_target(&t);
    EXPECT_EQ(t.x, 100 * kOne);
    EXPECT_EQ(t.z, -3 * kOne / 4);  // a quarter, toward zero
    player->position = at(5000, 0, 0);
    hostcam_follow_target_update(player);
    hostcam_follow_target(&t);
    EXPECT_EQ(t.x, 5000 * kOne) << "more than 4000.0 away: a jump";
    hostcam_target_snap();
    EXPECT_FALSE(hostcam_follow_target(&t));
}

// ---- The ZUMEL cam ----

TEST_F(HostCamera, TwoLeftPressesTurnTheZumelCam90DegreesIn32Ticks) {
    player->position = at(0, 0, 0);
    const u16 facing = 0x8000;  // the eye at (0, 0, 500) is behind him
    zumel_cam_input(player, camera, facing, 0, true, 0, 0);
    ASSERT_TRUE(zumel_cam().active);
    const u16 start = zumel_cam().yaw;
    EXPECT_EQ(start, 0);
    zumel_cam_input(player, camera, facing, kZumelLeft, true, 0, 0);
    for (int i = 0; i < 16; ++i) zumel_cam_tick(&player->position, facing, false);
    EXPECT_EQ(zumel_cam().yaw, u16(start - 0x2000)) << "45 degrees in 16 ticks";
    EXPECT_EQ(zumel_cam().side, 0);
    zumel_cam_input(player, camera, facing, 0, true, 0, 0);
    zumel_cam_input(player, camera, facing, kZumelLeft, true, 0, 0);
    for (int i = 0; i < 16; ++i) zumel_cam_tick(&player->position, facing, false);
    EXPECT_EQ(zumel_cam().yaw, u16(start - 0x4000));
}

TEST_F(HostCamera, APressDuringAnImpulseRestartsIt) {
    player->position = at(0, 0, 0);
    zumel_cam_input(player, camera, 0x8000, kZumelLeft, true, 0, 0);
    for (int i = 0; i < 4; ++i) zumel_cam_tick(&player->position, 0x8000, false);
    EXPECT_EQ(zumel_cam().side, -4096 + 4 * 256);
    zumel_cam_input(player, camera, 0x8000, 0, true, 0, 0);
    zumel_cam_input(player, camera, 0x8000, kZumelLeft, true, 0, 0);
    EXPECT_EQ(zumel_cam().side, -4096);
    zumel_cam_input(player, camera, 0x8000, kZumelRight, true, 0, 0);
    EXPECT_EQ(zumel_cam().side, 4096) << "a new press of the other side";
}

TEST_F(HostCamera, TheZumelCamTicksOncePerHostFrame) {
    player->position = at(0, 0, 0);
    player->rotation[1] = 0x8000;
    zumel_cam_input(player, camera, 0x8000, kZumelLeft, true, 0, 0);
    // Several pictures of one host frame turn the camera once.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(zumel_cam_frame(3, camera, player, nullptr));
    EXPECT_EQ(zumel_cam().side, -4096 + 256);
    EXPECT_EQ(zumel_cam().yaw, u16(-512));
    EXPECT_EQ(host_camera_keys().yaw, u16(-512)) << "the orbit keeps the heading";
    // The camera's points are the ZUMEL cam's.
    EXPECT_NEAR(camera->mTarget.y, 125 * kOne, kOne);
    EXPECT_FALSE(zumel_cam_frame(2, camera, player, nullptr)) << "another mode";
    cutscene_running_word() = 1;
    EXPECT_FALSE(zumel_cam_frame(3, camera, player, nullptr)) << "a cutscene runs";
}

TEST_F(HostCamera, TheLookModeNeedsAStillPlayerAndEndsOnAJumpOrAWalk) {
    player->position = at(0, 0, 0);
    zumel_cam_input(player, camera, 0x8000, 0, false, 0, 0);
    zumel_cam_input(player, camera, 0x8000, kZumelUp, false, 0, 0);
    EXPECT_FALSE(zumel_cam().look) << "walking: no look mode";
    zumel_cam_input(player, camera, 0x8000, 0, true, 0, 0);
    zumel_cam().yaw = 0x1111;
    zumel_cam_input(player, camera, 0x8000, kZumelUp, true, 0, 0);
    ASSERT_TRUE(zumel_cam().look);
    zumel_cam_input(player, camera, 0x8000, 0, true, 0.5f, 0.1f);
    EXPECT_FLOAT_EQ(zumel_cam().look_x, 0.5f);
    EXPECT_FLOAT_EQ(zumel_cam().look_y, 0.0f) << "inside the dead zone";
    zumel_cam_tick(&player->position, 0x8000, false);
    EXPECT_EQ(zumel_cam().look_yaw, -400);
    zumel_cam_input(player, camera, 0x8000, kZumelAction, true, 0, 0);
    EXPECT_FALSE(zumel_cam().look) << "a jump leaves it";
    EXPECT_EQ(zumel_cam().yaw, 0x1111) << "and the saved yaw comes back";
    zumel_cam_input(player, camera, 0x8000, 0, true, 0, 0);
    zumel_cam_input(player, camera, 0x8000, kZumelUp, true, 0, 0);
    ASSERT_TRUE(zumel_cam().look);
    zumel_cam_input(player, camera, 0x8000, 0, false, 0, 0);
    EXPECT_FALSE(zumel_cam().look) << "walking away leaves it";
}

TEST_F(HostCamera, TheZumelDistanceGoalsStepBy30) {
    player->position = at(0, 0, 0);
    zumel_cam_input(player, camera, 0x8000, 0, true, 0, 0);
    struct Case {
        bool close, far;
        float goal;
    } cases[] = {{false, false, 800}, {true, false, 350}, {false, true, 1200}, {true, true, 1400}};
    for (const Case& c : cases) {
        zumel_cam().close = c.close;
        zumel_cam().far = c.far;
        zumel_cam().distance = 800;
        zumel_cam_tick(&player->position, 0x8000, false);
        const float want = c.goal > 800 ? 830.0f : c.goal < 800 ? 770.0f : 800.0f;
        EXPECT_FLOAT_EQ(zumel_cam().distance, want) << c.goal;
    }
}

// ---- The hook after the render ----

TEST_F(HostCamera, TheHookStandsAsideInACutscene) {
    hostcam_frame_set({1, false, player, nullptr});
    HostCameraKeys& k = host_camera_keys();
    k.yaw = 0x4000;
    k.pitch = 0;
    k.distance = 300 * kOne;
    camera_global_view().matrix = Matrix4x3{};
    cutscene_running_word() = 1;
    hostcam_after_render(camera);
    EXPECT_EQ(camera_global_view().matrix.m[3][0], 0) << "the game's camera shows in a cutscene";
    cutscene_running_word() = 0;
    hostcam_after_render(camera);
    Matrix4x3 empty{};
    EXPECT_NE(std::memcmp(&camera_global_view().matrix, &empty, sizeof empty), 0) << "the orbit's view";
    // The QV camera never takes the view.
    hostcam_frame_set({2, false, player, nullptr});
    camera_global_view().matrix = Matrix4x3{};
    hostcam_after_render(camera);
    EXPECT_EQ(std::memcmp(&camera_global_view().matrix, &empty, sizeof empty), 0);
}

// The staff roll's record of the cutscene camera: each record counts one
// sample and keeps the eye; the samples answer both.
TEST_F(HostCamera, TheStaffRollsCameraSamplesCountAndKeepTheEye) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        s32 eye[3] = {1, 2, 3};
        c.eq(hostcam_cutscene_samples(eye), 0u, "samples before any record");
        c.eq(eye[0], 0, "no eye before any record");
        camera->mEye = at(10, 20, 30);
        hostcam_cutscene_record(camera);
        camera->mEye = at(-5, 7, 900);
        hostcam_cutscene_record(camera);
        hostcam_cutscene_record(nullptr);
        c.eq(hostcam_cutscene_samples(eye), 2u, "samples");
        c.eq(eye[0], -5 * kOne, "eye x");
        c.eq(eye[1], 7 * kOne, "eye y");
        c.eq(eye[2], 900 * kOne, "eye z");
        c.eq(hostcam_cutscene_samples(nullptr), 2u, "samples without a position");
    });
}

// ---- Through the camera's render slot ----

// The camera's position in the world as the global view has it, in 20.12.
Vec3 view_position() {
    const Vec3& p = camera_global_view().position;
    return Vec3{p.x * 8, p.y * 8, p.z * 8};
}

TEST_F(HostCamera, TheRenderSlotRunsTheHookAfterTheGamesRender) {
    camera_seat();
    camera_gated_seat();
    seat_bind(camera, camera_table());
    camera->mOwner = player;
    camera->mZoomBlend = 4096;
    camera->mInvSinFov = camera->mInvCosFov = kOne;
    camera->mViewport[2] = 255;
    camera->mViewport[3] = 191;
    camera->mTarget = at(0, 100, 0);
    camera->mEye = at(0, 100, 600);
    k1_in_pass_set(1);  // the camera's render runs in a whole-frame tick only
    // The QV camera: the game's own view, its eye 600 behind the target.
    hostcam_frame_set({2, false, player, nullptr});
    slot_call<slot::Render>(camera);
    EXPECT_NEAR(view_position().z, 600 * kOne, kOne);
    EXPECT_NEAR(view_position().x, 0, kOne);
    // Freecam after a quarter turn: the orbit's eye lies 600 along +x of the
    // game camera's target.
    hostcam_follow_seed(camera);
    host_camera_keys().yaw = u16(host_camera_keys().yaw + 0x4000);
    hostcam_frame_set({1, false, player, nullptr});
    slot_call<slot::Render>(camera);
    EXPECT_NEAR(view_position().x, 600 * kOne, kOne);
    EXPECT_NEAR(view_position().y, 100 * kOne, kOne);
    EXPECT_NEAR(view_position().z, 0, kOne);
    k1_in_pass_set(0);
}

// ---- The wide picture ----

struct Loaded {
    float horizontal, vertical;
    s32 clipper;
};

// The game camera's render through its slot on a picture of the given size,
// then the hook: the projection left in the 3D engine and the object clipper's
// aspect term.
Loaded rendered_view(Camera* camera, dActor_c* player, int mode, int width, int height) {
    picture_width = width;
    picture_height = height;
    picture_is_wide = height * 4 != width * 3;
    hostcam_follow_seed(camera);
    hostcam_frame_set({mode, false, player, nullptr});
    k1_in_pass_set(1);  // the camera's render runs in a whole-frame tick only
    slot_call<slot::Render>(camera);
    k1_in_pass_set(0);
    float p[16];
    gx_get_projection(p);
    return {p[0], p[5], clipper_aspect_term()};
}

// The 3D engine widens clip x to the picture itself, so on a wide picture the
// hook leaves the projection the camera loaded alone and widens only the
// clipper, to the field the engine draws: the picture's aspect over the
// camera's 4:3.
TEST_F(HostCamera, OnAWidePictureTheHookKeepsTheLoadedProjectionAndWidensTheClipper) {
    ASSERT_TRUE(io_init());
    const int saved_w = picture_width, saved_h = picture_height;
    const bool saved_wide = picture_is_wide;
    camera_seat();
    camera_gated_seat();
    seat_bind(camera, camera_table());
    camera->mOwner = player;
    camera->mZoomBlend = 4096;
    camera->mViewport[2] = 255;
    camera->mViewport[3] = 191;
    const double cot = 1 / std::tan(22.5 * M_PI / 180);  // mFov 0x1000: 22.5 degrees up and down
    struct Picture {
        int width, height;
    } pictures[] = {{1024, 768}, {1368, 768}, {1024, 384}, {340, 192}};
    for (int mode : {1, 2}) {  // freecam's orbit, the QV camera's own view
        for (const Picture& k : pictures) {
            const Loaded got = rendered_view(camera, player, mode, k.width, k.height);
            const double widen = (static_cast<double>(k.width) / k.height) / (4.0 / 3);
            EXPECT_NEAR(got.vertical, cot, 0.002) << "mode " << mode << ", " << k.width << "x" << k.height;
            EXPECT_NEAR(got.horizontal, cot * 0.75, 0.002)
                << "the camera's 4:3 term stays, mode " << mode << ", " << k.width << "x" << k.height;
            EXPECT_NEAR(got.clipper, 5461 * widen, 1.0)
                << "the clipper's aspect term, mode " << mode << ", " << k.width << "x" << k.height;
        }
    }
    picture_width = saved_w;
    picture_height = saved_h;
    picture_is_wide = saved_wide;
}

}  // namespace
