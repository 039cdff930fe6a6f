// The camera's table, its gated form, the camera layout check and the clipper
// widening.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>

#include "diag/actors/frame_counts.h"
#include "host/frame/world/host_camera.h"
#include "hosting/seats/camera_seat.h"
#include "platform/low_arena.h"
#include "hosting/seats/census.h"
#include "hosting/seats/stage_camera_services.h"
#include "render/picture/picture_geometry.h"
#include "src/camera/camera.h"
#include "src/framework/fbase.h"
#include "src/g3d/g3.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_heap.h"
#include "test_wraps.h"

// The camera's own methods and the host camera's render hook, each counted on
// its way to its own body; the whole frame is the frame pass's own flag.
namespace {
int g_init, g_cleanup, g_behavior, g_render, g_hook;
}  // namespace
extern "C" {
s32 REAL_Camera_InitResources(Camera* c);
s32 WRAP_Camera_InitResources(Camera* c) {
    ++g_init;
    return REAL_Camera_InitResources(c);
}
s32 REAL_Camera_CleanupResources(Camera* c);
s32 WRAP_Camera_CleanupResources(Camera* c) {
    ++g_cleanup;
    return REAL_Camera_CleanupResources(c);
}
s32 REAL_Camera_Behavior(Camera* c);
s32 WRAP_Camera_Behavior(Camera* c) {
    ++g_behavior;
    return REAL_Camera_Behavior(c);
}
s32 REAL_Camera_Render(Camera* c);
s32 WRAP_Camera_Render(Camera* c) {
    ++g_render;
    return REAL_Camera_Render(c);
}
void REAL_hostcam_render_hook(void* camera);
void WRAP_hostcam_render_hook(void* camera) {
    ++g_hook;
    REAL_hostcam_render_hook(camera);
}
}

namespace {

using namespace slot;

// The level's camera before its set-up: a record in low memory, zeroed but for
// its table, on a game heap of its own.
constexpr u32 kCameraHeapBytes = 1u << 20;
Camera* fresh_camera() {
    static Camera* const c = static_cast<Camera*>(low_alloc(sizeof(Camera), 16, "the test's camera"));
    std::memset(static_cast<void*>(c), 0, sizeof(Camera));
    seat_bind(c, camera_table());
    return c;
}

struct CameraSeatTest : ::testing::Test {
    Camera* camera = nullptr;
    void SetUp() override {
        g_init = g_cleanup = g_behavior = g_render = g_hook = 0;
        k1_in_pass_set(0);
        ASSERT_NE(game_heap::install(game_heap::region<kCameraHeapBytes>(), kCameraHeapBytes), nullptr);
        camera_seat();
        camera = fresh_camera();
    }
    void TearDown() override { game_heap::uninstall(); }
};

TEST_F(CameraSeatTest, EveryWordOfTheTableRunsWhatTheCameraSlotHolds) {
    // The camera's own set-up, clean-up, step and view each answer 1.
    EXPECT_EQ(slot_call<InitResources>(camera), 1);
    EXPECT_EQ(g_init, 1);
    EXPECT_TRUE(slot_call<BeforeInitResources>(camera));
    EXPECT_EQ(slot_call<CleanupResources>(camera), 1);
    EXPECT_EQ(g_cleanup, 1);
    EXPECT_EQ(slot_call<Behavior>(camera), 1);
    EXPECT_EQ(g_behavior, 1);
    EXPECT_EQ(slot_call<Render>(camera), 1);
    EXPECT_EQ(g_render, 1);
    EXPECT_FALSE(slot_call<OnPendingDestroy>(camera));
    EXPECT_TRUE(slot_call<OnHeapCreated>(camera));
    slot_call<AfterBehavior>(camera, 2);
    slot_call<AfterRender>(camera, 2);
    // The inherited words are the framework's own (dBase_c's table).
    const ProcessSeat& base = dbase_seat();
    for (int k : {2, 4, 5, 7, 10, 16, 17}) EXPECT_EQ(camera_table().word[k], base.word[k]) << "slot " << k;
    // Slot 16 is the census wrapper: a dispatch is counted.
    EXPECT_EQ(seated_entry<CompleteDestructor>(reinterpret_cast<fBase_c*>(camera)),
              base.get<CompleteDestructor>());
}

TEST_F(CameraSeatTest, SlotsThirteenAndFourteenAbortWithTheirTrapLine) {
    EXPECT_EXIT(slot_call<Virtual34>(camera, 0u, nullptr), ::testing::KilledBySignal(SIGABRT),
                literal("FATAL: Camera vtable slot 13 trap\n"));
    EXPECT_EXIT(slot_call<Virtual38>(camera, 0u, nullptr), ::testing::KilledBySignal(SIGABRT),
                literal("FATAL: Camera vtable slot 14 trap\n"));
}

// The host camera's hook stands once the host camera has its first frame, and
// stays for the process: the case runs in a fresh copy of the program, where
// the host camera has none yet.
TEST_F(CameraSeatTest, TheGatedSlotsRunOnlyInsideTheWholeFrameAndTheUngatedSeatComesBack) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        camera_gated_seat();
        c.eq(slot_call<Behavior>(camera), 1, "outside the whole frame the behaviour answers 1");
        c.eq(slot_call<Render>(camera), 1, "... and so does the render");
        c.eq(g_behavior + g_render + g_hook, 0, "outside the whole frame nothing runs");

        k1_in_pass_set(1);
        c.eq(slot_call<Behavior>(camera), 1, "the camera's behaviour");
        c.eq(slot_call<Render>(camera), 1, "the camera's render");
        c.eq(g_behavior + g_render, 2, "inside the whole frame the camera's own run");
        c.eq(g_hook, 0, "no host camera frame yet: no hook called");
        // The host camera's first frame (the default one stands aside).
        hostcam_frame_set(HostCameraFrame{});
        slot_call<Render>(camera);
        c.eq(g_hook, 1, "the render calls the installed hook");
        c.eq(g_render, 2, "after the camera's own render");

        camera_seat();
        k1_in_pass_set(0);
        c.eq(slot_call<Behavior>(camera), 1, "main's later seat puts the ungated body back");
        c.eq(g_behavior, 2, "... the camera's own");
    });
}

TEST(CameraEntries, TheSlotBodiesAndTheValueEntryReachTheCamera) {
    g_init = g_behavior = g_render = 0;
    ASSERT_NE(game_heap::install(game_heap::region<kCameraHeapBytes>(), kCameraHeapBytes), nullptr);
    Camera* camera = fresh_camera();
    EXPECT_EQ(Camera_InitResources(camera), 1);
    Camera_Behavior(camera);
    Camera_Render(camera);
    EXPECT_EQ(g_init, 1);
    EXPECT_EQ(g_behavior, 1);
    EXPECT_EQ(g_render, 1);
    game_heap::uninstall();
    // No game camera (the stand-in has none): the value comes back unchanged.
    EXPECT_EQ(camera_value_entry([](Camera*, s32 v) { return v * 2; }, 21), 21);
}

CameraLayout good_layout() {
    CameraLayout l{};
    l.hosted = true;
    l.mode_start = 0x1000;
    l.mode_end = 0x1000 + 1320;
    l.mode_expected = 1320;
    l.marker_a = 400;
    l.marker_b = 960;
    const u32 at[9] = {0, 4, 8, 16, 24, 32, 40, 80, 112};
    for (int i = 0; i < 9; ++i) l.piece[i] = 0x2000 + at[i];
    for (int i = 0; i < 6; ++i) l.comms[i] = 0x3000 + (i == 5 ? 16 : 4 * i);
    l.record_end = 0x2000 + 576;
    return l;
}

TEST(CameraLayoutCheck, EachBrokenRunIsReportedAndFailsTheCheck) {
    struct Case {
        const char* what;
        void (*breakit)(CameraLayout&);
        const char* line;
    } cases[] = {
        {"mode run", [](CameraLayout& l) { l.mode_end -= 40; },
         "  [cam] MODE TABLE NOT CONTIGUOUS: 1280 bytes linked, 1320 expected\n"},
        {"marker", [](CameraLayout& l) { l.marker_b = 920; }, "  [cam] MODE TABLE ORDER WRONG: +400 / +920\n"},
        {"piece", [](CameraLayout& l) { l.piece[6] += 4; }, "  [cam] COMMS BLOCKS NOT CONTIGUOUS\n"},
        {"comms", [](CameraLayout& l) { l.comms[5] += 4; }, "  [cam] COMMS BLOCKS NOT CONTIGUOUS\n"},
        {"record run", [](CameraLayout& l) { l.record_end -= 36; }, "  [cam] COMMS RECORD RUN IS NOT SIXTEEN WIDE\n"},
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(camera_layout_check(good_layout()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const Case& c : cases) {
        CameraLayout l = good_layout();
        c.breakit(l);
        testing::internal::CaptureStderr();
        EXPECT_EQ(camera_layout_check(l), 0) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.what;
    }
}

// A reference cull independent of the widening: a point (x, z) in front of
// the camera is inside the picture when |x| / z is within the aspect the term
// stands for (4096 = 1.0).
bool point_visible(s32 term, double x, double z) { return x / z <= term / 4096.0; }

TEST(ClipperWiden, TheTermFollowsThePictureAndASidePointSurvivesOnlyTheWidePicture) {
    constexpr s32 kConsoleTerm = 5461;  // 4:3 in 12 fraction bits
    struct Case {
        int width, height;
        s32 want;
        bool side_point_kept;  // the point at x = 1.7 z
    } cases[] = {
        {512, 384, kConsoleTerm, false},   // 4:3: unchanged
        {1024, 768, kConsoleTerm, false},  // 4:3 at a larger scale: unchanged
        {683, 384, 7284, true},            // 16:9
        {1024, 384, 10922, true},          // twice as wide: doubled
    };
    for (const Case& c : cases) {
        picture_width = c.width;
        picture_height = c.height;
        clipper_aspect_term() = kConsoleTerm;
        clipper_widen();
        EXPECT_EQ(clipper_aspect_term(), c.want) << c.width << "x" << c.height;
        EXPECT_EQ(point_visible(clipper_aspect_term(), 1.7, 1.0), c.side_point_kept) << c.width << "x" << c.height;
    }
    EXPECT_FALSE(point_visible(kConsoleTerm, 1.7, 1.0)) << "the console's own aspect drops the side point";
    EXPECT_EQ(clipper_widened_term(-4096, 1024, 384), -8192) << "signed division";
    EXPECT_EQ(clipper_widened_term(0x7FFFFFF, 1368, 384), static_cast<s32>(0x7FFFFFFLL * 4104 / 1536))
        << "the product does not overflow";
}

// The same cases through the game's own clipper: the frustum is set up at the
// console's aspect, widened for the picture, and its sphere test keeps or drops
// a point at the side of the view. The point lies 1.55 times the vertical
// half-extent to the side: past 4:3 (1.33), within 16:9 (1.78).
TEST(ClipperWiden, TheGameClipperKeepsASidePointOnlyInAWidePicture) {
    constexpr u16 kHalfAngle = 0x1000;            // 22.5 degrees
    constexpr fx32 kNear = 4096, kFar = 4096 * 1000;
    const double half_height = std::tan(22.5 * 3.14159265358979 / 180.0);  // per unit of depth
    const fx32 depth = 100 * 4096;
    const Vec3 side{static_cast<fx32>(depth * half_height * 1.55), 0, -depth};
    const Vec3 centre{0, 0, -depth};
    struct Case {
        int width, height;
        bool side_kept;
    } cases[] = {
        {512, 384, false},  // 4:3
        {1024, 768, false}, // 4:3, larger
        {683, 384, true},   // 16:9
        {1366, 768, true},  // 16:9, larger
    };
    for (const Case& c : cases) {
        picture_width = c.width;
        picture_height = c.height;
        Clipper::SetPerspective(&global_frustum(), 5461, kHalfAngle, kNear, kFar);
        clipper_widen();
        EXPECT_EQ(global_frustum().aspect, clipper_aspect_term());
        EXPECT_EQ(Clipper_TestSphere(&global_frustum(), &side, 0, nullptr) != 0x7FFFFFFF, c.side_kept)
            << c.width << "x" << c.height;
        EXPECT_EQ(Clipper_TestSphere(&global_frustum(), &centre, 0, nullptr), depth) << c.width << "x" << c.height;
        Vec3 mirrored = side;
        mirrored.x = -side.x;
        EXPECT_EQ(Clipper_TestSphere(&global_frustum(), &mirrored, 0, nullptr) != 0x7FFFFFFF, c.side_kept)
            << "the left side, " << c.width << "x" << c.height;
    }
}

TEST(ClipperWiden, TheSceneFormWidensAChangedTermOnceAndDeclinesAZeroTerm) {
    picture_width = 1024;
    picture_height = 384;
    unsigned long calls0, declined0;
    clipper_widen_counts(&calls0, &declined0);

    clipper_aspect_term() = 5000;
    scene_clipper_widen();
    EXPECT_EQ(clipper_aspect_term(), 10000);
    scene_clipper_widen();  // the same (already widened) term: counted, not widened again
    EXPECT_EQ(clipper_aspect_term(), 10000);
    clipper_aspect_term() = 5000;  // a render seeded the term again
    scene_clipper_widen();
    EXPECT_EQ(clipper_aspect_term(), 10000);

    clipper_aspect_term() = 0;
    scene_clipper_widen();
    EXPECT_EQ(clipper_aspect_term(), 0);
    unsigned long calls, declined;
    clipper_widen_counts(&calls, &declined);
    EXPECT_EQ(calls - calls0, 3u);
    EXPECT_EQ(declined - declined0, 1u);
}

}  // namespace
