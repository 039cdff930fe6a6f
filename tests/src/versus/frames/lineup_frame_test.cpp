// The versus lobby's upper screen as a player sees it. A child console boots
// the versus menu as the program's scene run does (the hosted scene table
// seats the entry and registers the lineup's factory, the scene boot spawns
// the scene, whose set-up creates the lineup by its profile id) and runs the
// program's scene frames until the scene's fade-in is over: the process lists
// step the scene and the lineup (behaviour, then render), the 3D engine
// rasterises the lineup, engine A composes the 3D layer with the entry's
// sprites from the console ranges. Nothing is written to the display
// registers by the test.
//
// The picture must match a reference worked out from the fixture's geometry
// by casting a ray through each pixel with the lineup's camera: the stage's
// floor; four runners at the places of the start-x table for three players
// (the absent slot at its own place), each body lifted by its slot's idle
// animation but the local one, which waves, each head by its own animation;
// the marker over the local runner; the link-strength sprite over them; the
// clear colour everywhere else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "host/frame/world/world_render.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/twod.h"
#include "src/framework/scene.h"
#include "src/twod/twod_game.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_lineup.h"
#include "tests/src/versus/frames/lobby_world.h"
#include "tests/support/boot_fixture.h"

namespace {

using namespace lobby_world;

// The scene fades in over 30 frames once its children are made.
constexpr int kFrames = 40;
// No scene on this path sets the 3D clear colour, whose alpha stays 0: where
// nothing is drawn the picture keeps the host's fill.
constexpr u32 kClearFill = 0xFF101820u;

struct UpperRecord {
    int boot;
    int state;
    bool lineup_made;
    u32 dispcnt;
    u32 top[kW * kH];
};

int g_top_local;

void lobby_upper_frames(UpperRecord& r) {
    env_set("VORNAX_IMPROVED_MINIMAP", "0");
    render_set_scale_and_aspect(0.0, 1);  // one host pixel per console pixel
    ppu_set_qv_aspect(false);
    set_up(g_top_local);
    r.boot = scene_boot(nullptr, 1);
    if (r.boot != 0) return;
    for (int f = 0; f < kFrames; ++f) scene_step(f, 1);
    const auto* scene = static_cast<const dScEntry_c*>(game_current_scene());
    r.state = scene ? vs_state_of(scene) : -1;
    r.lineup_made = scene && scene->lineup;
    r.dispcnt = reg(0x04000000);
    const u32* picture = host_picture();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) r.top[y * kW + x] = picture[y * PICTURE_STRIDE + x];
}

// ---- The reference ----

// A rectangle in a plane of constant x, y or z (axis), bounded on the other two.
struct Rect {
    int axis;
    double at;
    double lo[3], hi[3];
    u16 rgb;
    // The side its faces are drawn from: 0 both, else +1 or -1 along the axis.
    int front = 0;
};

double runner_x(int slot) { return start_x(3, slot < 3 ? slot : 3); }
double body_lift(int slot, int local) { return slot == local ? kWaveLift : kIdleLift[slot]; }

std::vector<Rect> scene_rects(int local) {
    std::vector<Rect> out;
    const double fx = kFloorX * kStageScale, fnear = kFloorNearZ * kStageScale, ffar = kFloorFarZ * kStageScale;
    out.push_back({1, 0, {-fx, 0, ffar}, {fx, 0, fnear}, kFloor});
    // The picture's grid shows its front only, towards +z, where its normals
    // point and the camera stands.
    out.push_back({2, kPictureZ, {-kPictureHalf, kPictureCentreY - kPictureHalf, 0},
                   {kPictureHalf, kPictureCentreY + kPictureHalf, 0}, kPicture, +1});
    for (int slot = 0; slot < 4; ++slot) {
        const double x = runner_x(slot);
        const double lift = body_lift(slot, local);
        out.push_back({2, 0, {x - kBodyHalfWidth, lift, 0}, {x + kBodyHalfWidth, lift + kBodyHeight, 0}, kBody});
        out.push_back({2, 0, {x - kHeadHalfWidth, kHeadLift + kHeadBottom, 0},
                       {x + kHeadHalfWidth, kHeadLift + kHeadTop, 0}, kHead});
        if (slot == local)
            out.push_back({2, 0, {x - kMarkerHalf, kMarkerAbove - kMarkerHalf, 0},
                           {x + kMarkerHalf, kMarkerAbove + kMarkerHalf, 0}, kMarker});
    }
    return out;
}

// The camera's basis from its look-at (up is +y); its projection is the
// game's half field of view with the lineup's aspect.
struct Basis {
    double f[3], right[3], up[3];
};
Basis camera_basis() {
    Basis b;
    double(&f)[3] = b.f;
    double(&right)[3] = b.right;
    double(&up)[3] = b.up;
    for (int i = 0; i < 3; ++i) f[i] = kTarget[i] - kEye[i];
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) v /= fl;
    right[0] = -f[2], right[1] = 0, right[2] = f[0];  // f x (0, 1, 0)
    const double rl = std::sqrt(right[0] * right[0] + right[2] * right[2]);
    right[0] /= rl, right[2] /= rl;
    up[0] = right[1] * f[2] - right[2] * f[1];
    up[1] = right[2] * f[0] - right[0] * f[2];
    up[2] = right[0] * f[1] - right[1] * f[0];
    return b;
}
const double kTanHalf = static_cast<double>(kFovSin) / kFovCos;

// The screen point (console pixels) of a world point.
void project(const double (&p)[3], double* sx, double* sy) {
    const Basis b = camera_basis();
    double v[3], along[3] = {};
    for (int i = 0; i < 3; ++i) v[i] = p[i] - kEye[i];
    for (int i = 0; i < 3; ++i) {
        along[0] += v[i] * b.right[i];
        along[1] += v[i] * b.up[i];
        along[2] += v[i] * b.f[i];
    }
    *sx = (along[0] / along[2] / (kTanHalf * kAspect) + 1) * (kW / 2.0);
    *sy = (1 - along[1] / along[2] / kTanHalf) * (kH / 2.0);
}

// The rectangle seen through the screen point (sx, sy) in console pixels:
// the nearest along the camera's ray that shows that side, else -1.
int seen(const std::vector<Rect>& rects, double sx, double sy) {
    const Basis b = camera_basis();
    const double nx = sx / (kW / 2.0) - 1, ny = 1 - sy / (kH / 2.0);
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = b.f[i] + b.right[i] * nx * kTanHalf * kAspect + b.up[i] * ny * kTanHalf;
    double best = 1e30;
    int hit = -1;
    for (int k = 0; k < static_cast<int>(rects.size()); ++k) {
        const Rect& r = rects[static_cast<std::size_t>(k)];
        if (r.front != 0 && (kEye[r.axis] - r.at) * r.front <= 0) continue;
        if (std::fabs(d[r.axis]) < 1e-12) continue;
        const double t = (r.at - kEye[r.axis]) / d[r.axis];
        if (t <= 0 || t >= best) continue;
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            if (i == r.axis) continue;
            const double p = kEye[i] + t * d[i];
            inside = inside && p >= r.lo[i] && p <= r.hi[i];
        }
        if (!inside) continue;
        best = t;
        hit = k;
    }
    return hit;
}

// The expected pixel, or false for a pixel within one pixel of a projected
// edge: there the rasteriser's fill rule and its fixed-point corners decide,
// which this reference does not model.
bool expected(const std::vector<Rect>& rects, int x, int y, u32* want) {
    const int lx = x - kLinkX, ly = y - kLinkY;
    if (lx >= 0 && lx < kLinkSize && ly >= 0 && ly < kLinkSize) {
        // The sprite's characters in the engine's 2D mapping: 32 tiles a row.
        const u32 tile = kLinkTile + static_cast<u32>(lx / 8) + 32 * static_cast<u32>(ly / 8);
        if (const u8 i = obj_texel(tile, static_cast<u32>(lx % 8), static_cast<u32>(ly % 8))) {
            *want = qv_color_to_host(obj_colour(kLinkPalette * 16 + i));
            return true;
        }
    }
    const int centre = seen(rects, x + 0.5, y + 0.5);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (seen(rects, x + 0.5 + dx, y + 0.5 + dy) != centre) return false;
    *want = centre < 0 ? kClearFill : qv_color_to_host(rects[static_cast<std::size_t>(centre)].rgb);
    return true;
}

void write_bmp(const char* path, const u32* pixels) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return;
    const u32 size = 54 + kW * kH * 4;
    u8 h[54] = {'B', 'M'};
    auto put = [&h](int at, u32 v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<u8>(v >> (8 * i));
    };
    put(2, size);
    put(10, 54);
    put(14, 40);
    put(18, kW);
    put(22, static_cast<u32>(-kH));
    h[26] = 1;
    h[28] = 32;
    std::fwrite(h, 1, 54, f);
    std::fwrite(pixels, 4, kW * kH, f);
    std::fclose(f);
}

struct UpperCase {
    int local;
};
class VsLineupFrame : public ::testing::TestWithParam<UpperCase> {};
INSTANTIATE_TEST_SUITE_P(Consoles, VsLineupFrame, ::testing::Values(UpperCase{0}, UpperCase{2}));

TEST_P(VsLineupFrame, TheUpperScreenOfAThreePlayerLobbyMatchesTheReference) {
    static UpperRecord r;
    r = UpperRecord{};
    g_top_local = GetParam().local;
    const ChildRun run = run_in_child({{"VORNAX_SCENE", "6"}, {"VORNAX_SUB_PANEL", "0"}}, r, [](UpperRecord& rec) {
        if (!child_registers_ready()) std::_Exit(5);
        run_low([&rec] { lobby_upper_frames(rec); });
    }, 60);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(r.boot, 0) << run.err;
    EXPECT_EQ(r.state, kVsLobbyWait);
    EXPECT_TRUE(r.lineup_made);
    // The frame's own display set-up: BG0 is the 3D layer, BG0 and sprites shown.
    EXPECT_EQ(r.dispcnt & 0x1F08u, 0x1108u) << std::hex << r.dispcnt;
    if (const char* dump = std::getenv("VORNAX_TEST_DUMP_TOP")) write_bmp(dump, r.top);
    const std::vector<Rect> rects = scene_rects(GetParam().local);
    if (const char* dump = std::getenv("VORNAX_TEST_DUMP_REF")) {
        static u32 ref[kW * kH];
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                u32 want = 0xFF808080u;
                expected(rects, x, y, &want);
                ref[y * kW + x] = want;
            }
        write_bmp(dump, ref);
    }
    int wrong = 0, compared = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            u32 want = 0;
            if (!expected(rects, x, y, &want)) continue;
            ++compared;
            const u32 got = r.top[y * kW + x];
            if (got != want && wrong++ < 8)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << ", want " << want;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(compared, kW * kH * 9 / 10);

    // The same, by name. A pixel of the picture at a world point:
    auto at = [](double x, double y, double z) {
        double sx, sy;
        const double p[3] = {x, y, z};
        project(p, &sx, &sy);
        return r.top[static_cast<int>(sy) * kW + static_cast<int>(sx)];
    };
    const int local = GetParam().local;
    for (int slot = 0; slot < 4; ++slot) {
        // Each runner stands at its slot's place for three players, not at
        // the place of the few-players table.
        const double x = runner_x(slot), middle = body_lift(slot, local) + kBodyHeight / 2;
        EXPECT_EQ(at(x, middle, 0), qv_color_to_host(kBody)) << "runner " << slot << "'s body";
        EXPECT_EQ(at(x, kHeadLift + (kHeadBottom + kHeadTop) / 2, 0), qv_color_to_host(kHead))
            << "runner " << slot << "'s head";
        EXPECT_NE(at(start_x_few(slot), middle, 0), qv_color_to_host(kBody)) << "runner " << slot;
        // The marker over the local runner only.
        const u32 above = at(x, kMarkerAbove, 0);
        if (slot == local)
            EXPECT_EQ(above, qv_color_to_host(kMarker)) << "the marker over runner " << slot;
        else
            EXPECT_EQ(above, kClearFill) << "nothing over runner " << slot;
    }
    // Behind the runners, the picture they jump into, lit on its front.
    EXPECT_EQ(at(-10, kPictureCentreY + 20, kPictureZ), qv_color_to_host(kPicture)) << "the picture";
    // The link-strength sprite: its characters from its tile in its palette.
    int drawn = 0;
    for (int y = 0; y < kLinkSize; ++y)
        for (int x = 0; x < kLinkSize; ++x) {
            const u32 tile = kLinkTile + static_cast<u32>(x / 8) + 32 * static_cast<u32>(y / 8);
            const u8 i = obj_texel(tile, static_cast<u32>(x % 8), static_cast<u32>(y % 8));
            if (i == 0) continue;
            ++drawn;
            EXPECT_EQ(r.top[(kLinkY + y) * kW + kLinkX + x], qv_color_to_host(obj_colour(kLinkPalette * 16 + i)))
                << "link sprite texel (" << x << ", " << y << ")";
        }
    EXPECT_GT(drawn, kLinkSize * kLinkSize / 2);
}

}  // namespace
