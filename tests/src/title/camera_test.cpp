// The title camera and its mappings: defaults, the orbit, eased motion, the
// screen-to-world mapping at the centre and at the screen's edges, what
// Project loads into the 3D engine, billboard sizes and the child-under-parent
// draw, the light's aim and the rotation helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/title/camera.h"
#include "tests/src/title/title_fixture.h"
#include "test_wraps.h"

using namespace title;

namespace {
struct DrawSeen {
    u32 calls = 0;
    Vec3 world{};
    fx32 alpha = 0;
    fx32 x = 0;
};
DrawSeen g_drawn;
}  // namespace

// The 3D layer's billboard drawing, noted (what was drawn) on its way to its
// own body.
extern "C" {
void REAL_title_Billboard_Draw(Billboard* b);
void WRAP_title_Billboard_Draw(Billboard* b) {
    ++g_drawn.calls;
    g_drawn.world = b->world;
    g_drawn.alpha = b->alpha;
    g_drawn.x = b->x;
    REAL_title_Billboard_Draw(b);
}
}

namespace {

using title_fixture::TitleTest;
using title_fixture::U;

using title_fixture::gx_writes;
using title_fixture::record_gx;
using title_fixture::written_to;

struct CameraTest : TitleTest {
    static void SetUpTestSuite() {
        static bool hooked = false;
        if (hooked) return;
        ASSERT_TRUE(io_init());
        ASSERT_TRUE(io_hook_register(0x04000440, 0x04000600, nullptr, record_gx));
        hooked = true;
    }
    void SetUp() override {
        TitleTest::SetUp();
        gx_writes().clear();
        g_drawn = DrawSeen{};
    }
};

TEST_F(CameraTest, NewCameraHoldsItsDefaults) {
    TitleCamera* c = TitleCamera::New();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->eye.z, U);
    EXPECT_EQ(c->up.y, U);
    EXPECT_EQ(c->Aspect(), 5461);
    EXPECT_EQ(c->half_fov, 5461);
    EXPECT_EQ(c->near_distance, U);
    EXPECT_EQ(c->far_distance, 0x190000);
    EXPECT_EQ(c->viewport[1], 255);
    EXPECT_EQ(c->viewport[3], 191);
    EXPECT_EQ(c->view.m[1][1], U);
    EXPECT_EQ(c->projection[15], U);
    EXPECT_EQ(static_cast<Vec3*>(c->eye_tween->target.get()), &c->eye);
    EXPECT_EQ(static_cast<fx32*>(c->distance_tween->target.get()), &c->distance);
    TitleCamera::Delete(c);
}

TEST_F(CameraTest, ScreenToWorldMapsTheCentreAndTheEdges) {
    TitleCamera* c = TitleCamera::New();
    struct Row {
        fx32 x, y, depth;
        fx32 wx, wy;  // expected, within 0.3%
    };
    const Row rows[] = {
        {128 * U, 96 * U, -U, 0, 0},           // the centre
        {128 * U, 0, -U, 0, 2365},             // 96 pixels up: tan 30 degrees
        {128 * U, 192 * U, -U, 0, -2365},      // 96 pixels down
        {0, 96 * U, -U, -3153, 0},             // 128 pixels left
        {128 * U, 0, -2 * U, 0, 4730},         // twice as deep: twice as far
        {128 * U, 0, 2 * U, 0, 4730},          // the depth's sign does not flip the spread
    };
    for (const Row& r : rows) {
        Vec3 out;
        c->ScreenToWorld(r.x, r.y, r.depth, &out);
        // The sine table's 30 degrees is a little short: within 0.3%.
        EXPECT_NEAR(out.x, r.wx, 10) << r.x << "," << r.y;
        EXPECT_NEAR(out.y, r.wy, 10) << r.x << "," << r.y;
        EXPECT_EQ(out.z, r.depth);
    }
    EXPECT_NEAR(4096 * std::tan(std::acos(-1.0) / 6), 2365, 1);
    // Through a moved camera: the view's inverse carries the point into the scene.
    Mtx43::LoadTranslation(&c->view, 0, 0, -10 * U);
    Vec3 out;
    c->ScreenToWorld(128 * U, 96 * U, -U, &out);
    EXPECT_EQ(out.z, 9 * U);
    TitleCamera::Delete(c);
}

// World to screen is the inverse mapping: a world point comes back to the
// screen point it was made from, through a moved camera too; a point at the
// eye's own depth maps to the centre.
TEST_F(CameraTest, WorldToScreenGivesBackTheScreenPointAWorldPointCameFrom) {
    TitleCamera* c = TitleCamera::New();
    Mtx43::LoadTranslation(&c->view, 3 * U, -2 * U, -20 * U);
    struct Row {
        s16 x, y;
        fx32 depth;
    };
    const Row rows[] = {{128, 96, -U}, {0, 0, -U}, {255, 191, -5 * U}, {263, 206, -20 * U}, {-8, -30, -3 * U},
                        {40, 150, 7 * U}};
    for (const Row& r : rows) {
        Vec3 world;
        c->ScreenToWorld(r.x * U, r.y * U, r.depth, &world);
        s16 x = 0, y = 0;
        TitleCamera::WorldToScreen(c, &world, &x, &y);
        EXPECT_EQ(x, r.x) << r.x << "," << r.y << " at " << r.depth;
        EXPECT_EQ(y, r.y) << r.x << "," << r.y << " at " << r.depth;
    }
    // 96 pixels up at depth 1.0 is tan 30 degrees up.
    const Vec3 up{-3 * U, 2 * U + 2365, 19 * U};
    s16 x = 0, y = 0;
    TitleCamera::WorldToScreen(c, &up, &x, &y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 0);
    const Vec3 at_eye{-3 * U, 2 * U, 20 * U};
    x = y = 0;
    TitleCamera::WorldToScreen(c, &at_eye, &x, &y);
    EXPECT_EQ(x, 128) << "no depth: the centre";
    EXPECT_EQ(y, 96);
    TitleCamera::Delete(c);
}

TEST_F(CameraTest, OrbitPlacesTheEyeFromTargetDistancePitchAndYaw) {
    TitleCamera* c = TitleCamera::New();
    c->target = {U, 2 * U, 3 * U};
    c->distance = 10 * U;
    struct Row {
        u16 pitch, yaw;
        Vec3 eye;
    };
    const Row rows[] = {
        {0, 0, {U, 2 * U, 13 * U}},
        {0, 0x4000, {11 * U, 2 * U, 3 * U}},
        {0x4000, 0, {U, 12 * U, 3 * U}},
        {0, 0x8000, {U, 2 * U, -7 * U}},
    };
    for (const Row& r : rows) {
        c->pitch = r.pitch;
        c->yaw = r.yaw;
        c->Orbit();
        EXPECT_EQ(c->eye.x, r.eye.x) << r.pitch << "/" << r.yaw;
        EXPECT_EQ(c->eye.y, r.eye.y) << r.pitch << "/" << r.yaw;
        EXPECT_EQ(c->eye.z, r.eye.z) << r.pitch << "/" << r.yaw;
    }
    TitleCamera::Delete(c);
}

TEST_F(CameraTest, MotionStepsRunningTweensAndClearsTheirBitsOnCompletion) {
    TitleCamera* c = TitleCamera::New();
    Tween* d = c->distance_tween;
    d->mode = Tween::kSpeed;
    d->speed = U;
    scalar_end(d) = 2 * U;
    d->state = Tween::kRunning;
    Tween* t = c->target_tween;
    t->mode = Tween::kBlend;
    t->step = 4096;
    t->end[0] = 5 * U;
    t->state = Tween::kRunning;
    c->motion = 4 | 2;
    std::vector<u32> bits;
    for (int i = 0; i < 5; ++i) {
        c->StepMotion();
        bits.push_back(c->motion);
    }
    EXPECT_EQ(bits, (std::vector<u32>{6, 6, 0, 0, 0}));
    EXPECT_EQ(c->distance, 2 * U);
    EXPECT_EQ(c->target.x, 5 * U);
    TitleCamera::Delete(c);
}

TEST_F(CameraTest, ProjectLoadsTheMainCameraAfterOrbitingAndTheItemCameraAsItStands) {
    TitleCamera* main = TitleCamera::New();
    TitleCamera* item = TitleCamera::New();
    title_engine_camera(0) = main;
    title_engine_camera(1) = item;
    main->distance = 10 * U;
    main->yaw = 0x4000;
    item->scale = 2 * U;
    item->eye = {0, 0, 5 * U};
    TitleCamera::Project(0);
    EXPECT_EQ(main->eye.x, 10 * U);  // orbited before the look-at
    Matrix4x3 want;
    Mtx43::LookAt(&main->eye, &main->up, &main->target, false, &want);
    EXPECT_EQ(std::memcmp(&main->view, &want, sizeof want), 0);
    const std::vector<u32> loaded = written_to(g3reg::MTX_LOAD_4x3);
    ASSERT_EQ(loaded.size(), 12u);
    EXPECT_EQ(std::memcmp(loaded.data(), &want, 48), 0);
    EXPECT_EQ(written_to(g3reg::MTX_LOAD_4x4).size(), 16u);

    gx_writes().clear();
    const Vec3 item_eye = item->eye;
    TitleCamera::Project(1);
    EXPECT_EQ(item->eye.z, item_eye.z);  // neither stepped nor orbited
    fx32 projection[16];
    G3::Perspective(sin_of(item->half_fov), cos_of(item->half_fov), 5461, U, 0x190000, 2 * U, false, projection);
    EXPECT_EQ(std::memcmp(item->projection, projection, sizeof projection), 0);
    EXPECT_EQ(written_to(g3reg::MTX_LOAD_4x3).size(), 12u);

    gx_writes().clear();
    TitleCamera::Project(2);
    EXPECT_TRUE(gx_writes().empty());
    TitleCamera::Delete(main);
    TitleCamera::Delete(item);
    EXPECT_FALSE(title_engine_camera(0));
}

TEST_F(CameraTest, BillboardsTakeTheirSizeAtTheirDepth) {
    TitleCamera* c = TitleCamera::New();
    Billboard* b = Billboard::New(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->polygon_id, 35);
    EXPECT_EQ(b->alpha, 0x1f000);
    EXPECT_EQ(b->value_count, 2);
    EXPECT_EQ(b->values[1], 0u);
    EXPECT_EQ(b->shadow_polygon_id, 0x24);
    b->width = 96;
    b->height = 48;
    b->depth = -U;
    b->Size(c);
    EXPECT_NEAR(b->world_width, 2365, 5);  // as wide as 96 pixels map to
    EXPECT_NEAR(b->world_height, 1182, 3);
    Billboard* parent = Billboard::New(0);
    parent->depth = -U;
    b->depth = -U;
    parent->SizeUnder(b, c);
    EXPECT_NEAR(b->world_width, 4730, 10);
    EXPECT_EQ(b->depth, -U);
    b->x = 128 * U;
    b->y = 0;
    b->Project(c);
    EXPECT_NEAR(b->world.y, 2365, 5);
    Billboard::Delete(parent);
    Billboard::Delete(b);
    TitleCamera::Delete(c);
}

TEST_F(CameraTest, DrawUnderDrawsTheChildAtItsOffsetFromTheParent) {
    TitleCamera* c = TitleCamera::New();
    Billboard* parent = Billboard::New(0);
    Billboard* child = Billboard::New(0);
    parent->x = 128 * U;
    parent->y = 96 * U;
    parent->depth = -U;
    parent->alpha = 0x8000;
    parent->scale_x = 3 * U;
    parent->Project(c);
    child->y = -96 * U;  // 96 pixels above the parent
    child->x = 5 * U;
    parent->DrawUnder(child, c);
    EXPECT_EQ(g_drawn.calls, 1u);
    EXPECT_NEAR(g_drawn.world.y, 2365, 5);
    EXPECT_EQ(g_drawn.world.z, 0);
    EXPECT_EQ(g_drawn.alpha, 0x8000);
    EXPECT_EQ(g_drawn.x, 133 * U);  // drawn with the parent's offset added
    EXPECT_EQ(child->x, 5 * U);     // then restored
    EXPECT_EQ(child->depth, 0);
    EXPECT_EQ(child->scale_x, 3 * U);
    TitleCamera::Delete(c);
}

TEST_F(CameraTest, LightAimsFromItsPositionAtItsTarget) {
    Light* l = Light::New(2);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->enabled, 1u);
    EXPECT_EQ(l->colour, 0x7fff);
    EXPECT_EQ(l->direction[0] | l->direction[1] | l->direction[2], 0);  // on its own target
    l->position = {0, 8 * U, 0};
    l->Aim();
    EXPECT_EQ(l->direction[1], 4095);  // clamped
    l->position = {0, 0, -3 * U};
    l->Aim();
    EXPECT_EQ(l->direction[2], -4096);
}

TEST_F(CameraTest, RotationHelpersApplyTheirAnglesInOrder) {
    Matrix3x3 m{};
    m.m[0][0] = 1;
    m.m[0][1] = 2;
    m.m[1][2] = 3;
    const Matrix3x3 kept = m;
    Mtx33::ApplyRotXYZ(&m, 0, 0, 0);
    EXPECT_EQ(std::memcmp(&m, &kept, sizeof m), 0);
    // A quarter turn about x, then one about y (z skipped).
    Matrix3x3 r{};
    r.m[0][0] = r.m[1][1] = r.m[2][2] = U;
    Mtx33::ApplyRotXYZ(&r, 0x4000, 0x4000, 0);
    Matrix4x3 rx, ry, both;
    Mtx43::LoadRotationX(&rx, 0x4000);
    Mtx43::LoadRotationY(&ry, 0x4000);
    Mtx43::Multiply(&rx, &ry, &both);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(r.m[i][j], both.m[i][j]) << i << j;
    Matrix4x3 z;
    Mtx43::LoadTranslation(&z, 7, 8, 9);
    Mtx43::ApplyRotZYX(&z, 0, 0, 0x4000);
    Matrix4x3 rz;
    Mtx43::LoadRotationZ(&rz, 0x4000);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(z.m[i][j], rz.m[i][j]) << i << j;
    EXPECT_EQ(z.m[3][0], -8);  // the translation row turns with the rest
    EXPECT_EQ(z.m[3][1], 7);
    EXPECT_EQ(z.m[3][2], 9);
}

}  // namespace
