// A scripted walk of 300 frames on a synthetic level built with the KCL
// builder (a floor, a wall and a ceiling): the camera runs its Behavior (the
// follow step through its state) and its Render each frame; the eye never
// goes behind the wall's face, stays under the ceiling and above the floor,
// and its height above the look-at point stays in the mode's band. The eye's
// path is recorded (VORNAX_CAM_WALK_LOG names a file for it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "src/camera/camera.h"
#include "tests/src/camera/camera_world.h"

namespace {

using namespace cam_test;
using kcl_fixture::Tri;

constexpr double kWallZ = 300, kCeilingY = 400, kCeilingFromX = 200;

std::vector<Tri> level() {
    std::vector<Tri> t;
    // The floor, y = 0 over [-1900, 1900] x [-1900, 300]: the camera's orbit
    // (about 1200.0 at this view angle) cannot go round the wall's ends.
    const double f0[3] = {-1900, 0, -1900}, f1[3] = {-1900, 0, kWallZ}, f2[3] = {1900, 0, kWallZ},
                 f3[3] = {1900, 0, -1900};
    kcl_fixture::quad(&t, f0, f1, f2, f3);
    // The wall at z = 300 facing -z, from the floor to 1500.
    const double w0[3] = {-1900, 0, kWallZ}, w1[3] = {-1900, 1500, kWallZ}, w2[3] = {1900, 1500, kWallZ},
                 w3[3] = {1900, 0, kWallZ};
    kcl_fixture::quad(&t, w0, w1, w2, w3);
    // The ceiling at y = 400 facing down over x in [200, 1900].
    const double c0[3] = {kCeilingFromX, kCeilingY, -1900}, c1[3] = {1900, kCeilingY, -1900},
                 c2[3] = {1900, kCeilingY, kWallZ}, c3[3] = {kCeilingFromX, kCeilingY, kWallZ};
    kcl_fixture::quad(&t, c0, c1, c2, c3);
    return t;
}

kcl_fixture::Options box() { return kcl_box(-2048, 12, 9, 3); }

// The walk: toward the wall, along it into the low room under the ceiling
// and back, then with the back to the wall the camera is turned behind the
// walker (into the wall's way) and held there with L, and the walker goes
// away from the wall again.
struct Leg {
    int frames;
    u16 facing;
    fx32 speed;  // per frame
    u16 keys;    // held camera keys (pressed on the leg's first frame)
};
const Leg kLegs[] = {
    {50, 0x0000, 4 * kUnit, 0},       // +z, toward the wall
    {70, 0x4000, 6 * kUnit, 0},       // +x along the wall, under the ceiling
    {40, 0xC000, 5 * kUnit, 0},       // back along -x
    {10, 0x8000, 0, 0},               // the back to the wall
    {40, 0x8000, 0, 0x4300},          // the camera turned behind: toward the wall
    {30, 0x8000, 0, 0x200},           // and swung along it with L
    {60, 0x8000, 3 * kUnit, 0},       // -z, away from the wall
};

struct Frame {
    Vec3 eye, target;
};

TEST_F(CameraWorld, AScriptedWalkKeepsTheEyeOutOfTheWallAndInItsHeightBand) {
    register_mesh(level(), box());
    CameraMode& m = modes()[0];
    m.farDist = 600 * kUnit;
    m.nearDist = 450 * kUnit;
    m.heightLow = 410;   // 0.1 of the distance above the look-at point at least
    m.heightHigh = 2458;  // 0.6 at most
    m.height = 60 * kUnit;
    m.lead = 20 * kUnit;
    m.gapThreshold = -200 * kUnit;
    m.speedThreshold = 1000 * kUnit;
    m.distanceThreshold = 200 * kUnit;
    m.fov = 0x1000;
    m.flags = kModeWallProbe;
    dActor_c* walker = owner();
    walker->position = Vec3{0, 0, -100 * kUnit};
    walker->rotation[1] = 0;
    Camera* c = make_camera(0);
    c->mFov = 0x1000;
    c->mState = camera_state(2);
    c->mFocus = walker->position;
    c->mTarget = Vec3{0, 60 * kUnit, -100 * kUnit};
    c->mEye = Vec3{0, 150 * kUnit, -600 * kUnit};

    std::vector<Frame> path;
    for (const Leg& leg : kLegs) {
        for (int f = 0; f < leg.frames; ++f) {
            keys(leg.keys, f == 0 ? (leg.keys & 0x4000 ? 0x4000 : leg.keys) : 0);
            walker->rotation[1] = leg.facing;
            walker->motionAngle[1] = leg.facing;
            const Vec3 forward{0, 0, leg.speed};
            Vec3 at;
            Vec3::RotateYAdd(&at, &walker->position, leg.facing, &forward);
            // The walker stops 40.0 short of the wall.
            if (at.z > (kWallZ - 40) * 4096) at.z = fx32((kWallZ - 40) * 4096);
            walker->position = at;
            c->Behavior();
            c->Render();
            path.push_back({c->mEye, c->mTarget});
        }
    }
    ASSERT_EQ(path.size(), 300u);
    if (const char* log = std::getenv("VORNAX_CAM_WALK_LOG")) {
        if (FILE* f = std::fopen(log, "w")) {
            for (size_t i = 0; i < path.size(); ++i)
                std::fprintf(f, "%zu %.2f %.2f %.2f %.2f %.2f %.2f\n", i, path[i].eye.x / 4096.0, path[i].eye.y / 4096.0,
                             path[i].eye.z / 4096.0, path[i].target.x / 4096.0, path[i].target.y / 4096.0,
                             path[i].target.z / 4096.0);
            std::fclose(f);
        }
    }
    fx32 lowest = 0x7FFFFFFF, highest = -0x7FFFFFFF;
    for (size_t i = 0; i < path.size(); ++i) {
        const Frame& p = path[i];
        EXPECT_LT(p.eye.z, fx32(kWallZ * 4096)) << "frame " << i << ": the eye went behind the wall";
        EXPECT_GT(p.eye.y, 0) << "frame " << i << ": the eye went under the floor";
        if (p.eye.x > fx32(kCeilingFromX * 4096)) {
            EXPECT_LT(p.eye.y, fx32(kCeilingY * 4096)) << "frame " << i << ": the eye went above the ceiling";
        }
        // The height band: between 0.1 and 0.6 of the distance above the look-at
        // point, with the room of one frame's climb (20.0) while it settles.
        const fx32 d = Vec3::Dist(&p.eye, &p.target);
        const fx32 dy = p.eye.y - p.target.y;
        if (i >= 30) {
            EXPECT_GE(dy, (d / 10) - 20 * kUnit) << "frame " << i;
            EXPECT_LE(dy, (d * 6 / 10) + 20 * kUnit) << "frame " << i;
        }
        if (p.eye.y < lowest) lowest = p.eye.y;
        if (p.eye.y > highest) highest = p.eye.y;
    }
    RecordProperty("eye_y_lowest", std::to_string(lowest / 4096.0));
    RecordProperty("eye_y_highest", std::to_string(highest / 4096.0));
    std::printf("[walk] eye height %.2f .. %.2f over 300 frames\n", lowest / 4096.0, highest / 4096.0);
}

}  // namespace
