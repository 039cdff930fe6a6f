// What a person sees of a course painting, through the real geometry engine,
// the rasteriser and the game window on a private X server: a synthetic
// picture of four coloured quarters on a 300 x 300 painting off the view's
// axis. Still, the flat quad shows the quarters where the projection of the
// painting puts them; rippling after an entry through its plane, the quarter
// boundaries (which lie on the grid's middle column and row) follow the
// projection of the displaced grid vertices, and the painting's outline stays.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "render/gx/gx.h"
#include "render/gx/gx_engine.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/raster/raster.h"
#include "render/texture/texture_cache.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "src/actors/castle/painting.h"
#include "src/g3d/g3.h"
#include "src/models/bmd.h"
#include "src/player/player.h"
#include "tests/src/actors/castle/castle_world.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"

namespace painting_picture {

using castle_world::kWhole;

// The quarters as 15-bit colours (opaque), upright: the picture's rows from
// its top, its columns from its left.
constexpr u16 kRed = 0x801F, kGreen = 0x83E0, kBlue = 0xFC00, kYellow = 0x83FF;
constexpr u32 kSide = 128;  // texels
constexpr u32 kTexelOffset = 0x10000;

u16 quarter(bool upper, bool left) { return upper ? (left ? kRed : kGreen) : (left ? kBlue : kYellow); }

// The painting in units of the view (position / 8): its left edge, bottom
// edge and depth; 300.0 wide and high is 37.5 view units.
constexpr double kLeft = -4.75, kBottom = -10.75, kDepth = 80.0, kSize = 37.5;
constexpr Vec3 kAt{fx32((kLeft + kSize / 2) * 8 * kWhole), fx32(kBottom * 8 * kWhole), fx32(-kDepth * 8 * kWhole)};

// The projection the 3D set-up loads: a 40-degree vertical field at 4:3.
struct Pixel {
    double x, y;
};
Pixel project(double x, double y, double z) {
    const double g = 3849.0 / 1401.0, aspect = 5461.0 / 4096.0;
    const double nx = x * g / aspect / -z, ny = y * g / -z;
    return {(nx + 1.0) * 0.5 * picture_width, (1.0 - (ny + 1.0) * 0.5) * picture_height};
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

// The picture as the window shows it, read back from the X server.
struct Screen {
    std::vector<std::uint32_t> pixels;
    int cw = 0, ch = 0, x = 0, y = 0, w = 0, h = 0;
    u32 at(Pixel q) const {
        const int px = int(std::floor(q.x)), py = int(std::floor(q.y));
        const int sx = x + int((px + 0.5) * w / picture_width), sy = y + int((py + 0.5) * h / picture_height);
        return pixels[std::size_t(sy) * std::size_t(cw) + std::size_t(sx)] & 0xFFFFFFu;
    }
};

u32 host_colour(u16 c) {
    auto w = [](u32 v) { return (v << 3) | (v >> 2); };
    return w(c & 31) << 16 | w((c >> 5) & 31) << 8 | w((c >> 10) & 31);
}

// The frame's triangles rasterised into the host picture and shown.
Screen show(void* window, std::vector<u32>& picture) {
    raster_set_texture_filter(0);
    raster_set_edge_smoothing(0);
    raster_clear_picture(picture.data());
    raster_render_frame(picture.data());
    Screen s;
    window_client_size(window, &s.cw, &s.ch);
    layout_fit_rect(s.cw, s.ch, picture_width, picture_height, &s.x, &s.y, &s.w, &s.h);
    present_software(window, picture.data(), PICTURE_STRIDE, picture_width, picture_height, s.x, s.y, s.w, s.h, false);
    settle();
    present_software(window, picture.data(), PICTURE_STRIDE, picture_width, picture_height, s.x, s.y, s.w, s.h, false);
    settle();
    s.pixels = x_window_capture(window, s.cw, s.ch);
    return s;
}

void draw(Painting* p) {
    gx_reset();
    G3::InitDefaultState(31);
    p->Render();
}

// A ripple record that moves the grid well out of the wall: 120.0 high, its
// front past the middle ring within a few frames.
constexpr RippleParams kStrongRipple{120 * kWhole, 0x2000, 150 * kWhole, 2000 * kWhole, 60};

struct PaintingPicture : castle_world::World {};

TEST_F(PaintingPicture, TheQuartersFollowTheProjectionStillAndRippling) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1400, 1000);
        c.expect(x.ok(), x.error());
        // The world's ripple records, bound under their key.
        RippleParams* records = castle_world::ripple_records();
        c.expect(records != nullptr, "the ripple records");
        if (!records) return;
        for (u32 i = 0; i < kRippleRecords; ++i) records[i] = kStrongRipple;
        env_set("VORNAX_PRESENT_BACKEND", "0");
        env_unset("VORNAX_DUAL_SCREEN");
        void* window = window_create(0, nullptr, "painting picture", nullptr);
        c.expect(window != nullptr, "the window opens");
        if (!window) return;
        SDL_SetWindowSize(static_cast<SDL_Window*>(window), 1024, 768);
        settle();
        std::vector<u32> picture(std::size_t(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
        castle_world::on_low_stack([&] {
            Player* pl = castle_world::player();
            pl->position = pl->prevPosition = {kAt.x, 0, 2000 * kWhole};
            auto* p = static_cast<Painting*>(castle_world::spawn(kProfilePainting, 2 | 2 << 4, kAt));
            c.expect(p != nullptr && p->columns == 5 && p->rows == 5, "a 5 x 5 painting");
            if (!p || p->columns != 5) return;
            c.expect(p->texture.get() && p->texture.get()->loaded, "its picture loaded");

            // Still: the flat quad; the quarters at the projection of each
            // quarter's middle, the wall around it.
            draw(p);
            const Screen still = show(window, picture);
            c.expect(!still.pixels.empty(), "the screen is read back");
            if (still.pixels.empty()) return;
            const Pixel outside = project(kLeft - 4, kBottom - 4, -kDepth);
            const u32 wall = still.at(outside);
            for (int qy = 0; qy < 2; ++qy)
                for (int qx = 0; qx < 2; ++qx) {
                    const Pixel q = project(kLeft + kSize * (0.25 + 0.5 * qx), kBottom + kSize * (0.25 + 0.5 * qy), -kDepth);
                    c.eq_hex(still.at(q), host_colour(quarter(qy == 1, qx == 0)),
                             "still quarter " + std::to_string(qx) + "," + std::to_string(qy));
                }
            // The outline: two pixels in from each corner the corner's
            // quarter, two pixels out the wall.
            const double in = 2.0, out = 3.0;
            struct Corner {
                double x, y;
                int sx, sy;  // outward
            };
            const Corner corners[] = {{kLeft, kBottom, -1, 1},
                                      {kLeft + kSize, kBottom, 1, 1},
                                      {kLeft, kBottom + kSize, -1, -1},
                                      {kLeft + kSize, kBottom + kSize, 1, -1}};
            auto outline = [&](const Screen& s, const std::string& when) {
                for (const Corner& k : corners) {
                    const Pixel q = project(k.x, k.y, -kDepth);
                    const bool upper = k.y > kBottom, left = k.x == kLeft;
                    c.eq_hex(s.at({q.x - k.sx * in, q.y - k.sy * in}), host_colour(quarter(upper, left)),
                             when + ": inside the corner");
                    c.eq_hex(s.at({q.x + k.sx * out, q.y + k.sy * out}), wall, when + ": outside the corner");
                }
            };
            outline(still, "still");

            // An entry through the plane at the painting's middle.
            pl->prevPosition = {kAt.x, fx32((kBottom + kSize / 2) * 8 * kWhole), kAt.z + 10 * kWhole};
            pl->position = {kAt.x, pl->prevPosition.y, kAt.z - 10 * kWhole};
            castle_world::frames(1);
            pl->prevPosition = pl->position;
            castle_world::frames(6);
            c.expect(p->rippleTimer != 0, "the painting ripples");
            if (p->rippleTimer == 0) return;
            draw(p);
            const Screen rippling = show(window, picture);
            outline(rippling, "rippling");
            // The boundaries through the displaced vertices of the middle
            // column (rows 1 and 3) and the middle row (columns 1 and 3).
            double largest = 0;
            for (int k = 1; k <= 3; k += 2) {
                const PaintingVertex& col = *p->At(u32(k), 2);
                const double cy = kBottom + kSize * k / 4, cz = -kDepth + col.z / 8.0 / kWhole;
                const Pixel moved = project(kLeft + kSize / 2, cy, cz), flat = project(kLeft + kSize / 2, cy, -kDepth);
                const bool upper = k == 3;
                const std::string at_col = "column vertex of row " + std::to_string(k);
                c.eq_hex(rippling.at({moved.x - 3, moved.y}), host_colour(quarter(upper, true)), at_col + ", left");
                c.eq_hex(rippling.at({moved.x + 3, moved.y}), host_colour(quarter(upper, false)), at_col + ", right");
                if (std::fabs(moved.x - flat.x) >= 4) {
                    // Half-way between where the boundary was and where it is
                    // the colour of the side that moved over it.
                    const bool right = moved.x > flat.x;
                    c.eq_hex(rippling.at({(moved.x + flat.x) / 2, moved.y}), host_colour(quarter(upper, right)),
                             at_col + ": the boundary moved");
                }
                largest = std::max(largest, std::fabs(moved.x - flat.x));

                const PaintingVertex& row = *p->At(2, u32(k));
                const double rx = kLeft + kSize * k / 4, rz = -kDepth + row.z / 8.0 / kWhole;
                const Pixel rmoved = project(rx, kBottom + kSize / 2, rz);
                const Pixel rflat = project(rx, kBottom + kSize / 2, -kDepth);
                const bool left = k == 1;
                const std::string at_row = "row vertex of column " + std::to_string(k);
                c.eq_hex(rippling.at({rmoved.x, rmoved.y - 3}), host_colour(quarter(true, left)), at_row + ", above");
                c.eq_hex(rippling.at({rmoved.x, rmoved.y + 3}), host_colour(quarter(false, left)), at_row + ", below");
                if (std::fabs(rmoved.y - rflat.y) >= 4) {
                    const bool up = rmoved.y < rflat.y;
                    c.eq_hex(rippling.at({rmoved.x, (rmoved.y + rflat.y) / 2}), host_colour(quarter(!up, left)),
                             at_row + ": the boundary moved");
                }
                largest = std::max(largest, std::fabs(rmoved.y - rflat.y));
            }
            c.expect(largest >= 4, "a boundary moved at least 4 pixels (" + std::to_string(largest) + ")");
            if (!c.failures().empty() || env_get("PAINTING_PPM")) {
                write_ppm("painting_still.ppm", still.pixels, still.cw, still.ch);
                write_ppm("painting_rippling.ppm", rippling.pixels, rippling.cw, rippling.ch);
            }
        });
        SDL_DestroyWindow(static_cast<SDL_Window*>(window));
    });
}

}  // namespace painting_picture

// The picture: 128 x 128 direct-colour texels in rows, its quarters upright.
bool painting_load_picture(u32, PaintingTexture* record) {
    using namespace painting_picture;
    static u16 texels[kSide * kSide];
    for (u32 row = 0; row < kSide; ++row)
        for (u32 column = 0; column < kSide; ++column)
            texels[row * kSide + column] = quarter(row < kSide / 2, column < kSide / 2);
    texture_vram_write(texels, kTexelOffset, sizeof texels);
    texcache_flush();
    *record = {};
    record->texAddress = kTexelOffset;
    record->param0 = 7u << 26 | 4u << 23 | 4u << 20;  // direct colour, 128 x 128
    return true;
}
