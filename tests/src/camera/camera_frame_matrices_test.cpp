// The frame's camera matrices as the name tags read them: the view the game
// camera published through SetGlobalViewMatrix, the projection and viewport
// loaded in the 3D engine; none without a game camera or a viewport.
#include <gtest/gtest.h>

#include "render/gx/gx_engine.h"
#include "render/twod/twod_services.h"
#include "src/level/level_objects.h"
#include "tests/src/camera/camera_world.h"

namespace {

using namespace cam_test;

struct FrameCameraMatrices : CameraWorld {};

TEST_F(FrameCameraMatrices, TheViewIsTheCamerasAndTheProjectionTheEngines) {
    make_camera(10);
    Matrix4x3 view{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) view.m[r][c] = (r * 3 + c + 1) * 256;
    SetGlobalViewMatrix(&view);
    GxEngineState& gx = gx_state();
    const GxEngineState before = gx;
    for (int i = 0; i < 16; ++i) gx.projection.m[i / 4][i % 4] = 0.5f * i;
    gx.viewport_x = 3, gx.viewport_y = 4, gx.viewport_width = 250, gx.viewport_height = 180;
    s32 v[12];
    float p[16];
    int vp[4];
    ASSERT_TRUE(frame_camera_matrices(v, p, vp));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(v[i], (i + 1) * 256) << i;
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(p[i], 0.5f * i) << i;
    EXPECT_EQ(vp[0], 3);
    EXPECT_EQ(vp[1], 4);
    EXPECT_EQ(vp[2], 250);
    EXPECT_EQ(vp[3], 180);
    gx.viewport_width = 0;
    EXPECT_FALSE(frame_camera_matrices(v, p, vp)) << "no viewport, no picture";
    gx.viewport_width = 250;
    level_object_state().camera = nullptr;
    EXPECT_FALSE(frame_camera_matrices(v, p, vp)) << "no game camera";
    gx = before;
}

}  // namespace
