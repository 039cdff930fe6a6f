// Shared fixtures of the SmoothMotion tests: a recorded tick of a synthetic
// scene (objects placed by a 4x3 position load, one triangle each) and the
// game camera's 12 words.
#pragma once

#include <cmath>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/frame/world/world_render_services.h"
#include "render/raster/raster_services.h"
#include "render/smoothmotion/smoothmotion.h"
#include "tests/render/gx/gx_fixture.h"

namespace smtest {

using namespace gxtest;

// A camera: identity rotation turned by `yaw_degrees` about y, translation
// words (x, y, z) in units.
inline std::array<s32, 12> camera(double x, double y, double z, double yaw_degrees = 0) {
    const double a = yaw_degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    std::array<s32, 12> v{};
    const double rot[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    for (int i = 0; i < 9; ++i) v[static_cast<std::size_t>(i)] = static_cast<s32>(std::llround(rot[i] * 4096));
    v[9] = static_cast<s32>(x * 4096);
    v[10] = static_cast<s32>(y * 4096);
    v[11] = static_cast<s32>(z * 4096);
    return v;
}

// The words of a 4x3 position load that places an object at (x, y, z),
// scaled by `k`.
inline std::vector<u32> placement(double x, double y, double z, double k = 1.0) {
    return {fx(k), 0, 0, 0, fx(k), 0, 0, 0, fx(k), fx(x), fx(y), fx(z)};
}

struct Object {
    double x, y, z;
    int extra_matrices = 0;  // MTX_TRANS commands after the load (a different shape)
};

// The geometry of one object: its load, then one triangle.
inline void draw_object(const Object& o) {
    const std::vector<u32> load = placement(o.x, o.y, o.z, 0.25);
    gx_geometry_command(0x17, load.data(), 12);
    for (int i = 0; i < o.extra_matrices; ++i) cmd(0x1C, {0, 0, 0});
    cmd(0x29, {0x1F00C0});
    cmd(0x40, {0});
    cmd(0x20, {0x7FFF});
    vtx(-0.5, -0.5, 0);
    vtx(0.5, -0.5, 0);
    vtx(0, 0.5, 0);
    cmd(0x41);
}

// The per-frame set-up of a tick: an orthographic (identity) or a perspective
// projection, position mode.
inline void frame_setup(bool perspective) {
    cmd(0x10, {0});
    if (perspective) {
        // x and y as they are, w = -z: the eye looks down -z.
        gx_geometry_command(0x16, std::vector<u32>{fx(1), 0, 0, 0, 0, fx(1), 0, 0, 0, 0, fx(-1), fx(-1), 0, 0, fx(-0.2), 0}.data(), 16);
    } else {
        cmd(0x15);
    }
    cmd(0x10, {1});
}

// Records one tick of `objects` and takes its step; returns the step's result.
inline int record_tick(const std::vector<Object>& objects, const std::array<s32, 12>& view, int cut = 0,
                       SmStepStats* stats = nullptr, bool perspective = false) {
    gx_reset();
    frame_setup(perspective);
    for (const Object& o : objects) draw_object(o);
    smoothmotion_record_close();
    return smoothmotion_step(view.data(), cut, stats);
}

inline std::vector<FrameTriangle> frame_list() {
    int n = 0;
    const FrameTriangle* t = raster_frame_triangles(&n);
    return std::vector<FrameTriangle>(t, t + n);
}

class SmoothTest : public GxTest {
protected:
    void SetUp() override {
        smoothmotion_reset_for_test();
        GxTest::SetUp();
        smoothmotion_set_enabled(1);
    }
    void TearDown() override {
        smoothmotion_reset_for_test();
        GxTest::TearDown();
    }
};

}  // namespace smtest
