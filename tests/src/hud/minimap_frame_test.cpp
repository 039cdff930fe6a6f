// The sub screen composed from a synthetic map: the minimap's set-up and frame
// run on a small map of four coloured quadrants and a marked corner block,
// turned by the camera's angle, with two star markers; engine B then composes
// the sub screen from the registers, the map memory and the sprite list the
// minimap left. The reference frame is worked out here from the angle, the
// zoom and the scales alone (floating point, the hardware's affine mapping),
// not from the minimap's own fixed-point rules: the background matches it but
// for pixels on the quadrants' edges, each marker sits where its world point
// lies, and on the map's colour of that world point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/engb.h"
#include "render/twod/twod_services.h"
#include "src/game_services.h"
#include "src/hud/hud_words.h"
#include "src/hud/minimap.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage_words.h"
#include "src/twod/twod_game.h"
#include "tests/src/hud/hud_world.h"
#include "tests/support/game_data_fixture.h"

namespace {

constexpr u32 kSubChars4 = 0x06210000, kSubScreen31 = 0x0620F800, kSubBgPalette = 0x05000400,
              kSubObjPalette = 0x05000600, kSubObj = 0x06600000;
constexpr u16 kColours[7] = {0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FE0, 0x03FF, 0x7C1F};  // backdrop, 1-5, marker
constexpr fx32 kFrameUnit = 4096;

alignas(16) u8 g_frame_map_block[sizeof(MinimapProcess)];
// The course table, bound for the whole program: levels 0..7 are courses 0, 1
// and 5, the others none.
const bool g_courses_bound = [] {
    static u8 courses[52];
    std::memset(courses, 0xFF, sizeof courses);
    const u8 first[8] = {0, 1, 5, 5, 5, 5, 5, 5};
    std::memcpy(courses, first, sizeof first);
    static TestGameData data;
    data.bind("level.courses", courses);
    return true;
}();

// Memory written through the register layer, as the 2D engines' tests do.
void w8(u32 a, u8 v) { io_write(a, v, 1); }
void w16(u32 a, u16 v) { io_write(a, v, 2); }

// The map's colour index at texel (u, v) of the 128-pixel map (16 x 16
// 16-bit entries, 8 bpp tiles): quadrants 1-4,
// the 16 x 16 block at (16, 16) colour 5; 0 outside the map.
int map_colour(double u, double v) {
    if (u < 0 || v < 0 || u >= 128 || v >= 128) return 0;
    const int tu = static_cast<int>(u) / 8, tv = static_cast<int>(v) / 8;
    if (tu >= 2 && tu < 4 && tv >= 2 && tv < 4) return 5;
    return 1 + (tu >= 8 ? 1 : 0) + (tv >= 8 ? 2 : 0);
}

void synthetic_map() {
    for (int t = 1; t <= 5; ++t)
        for (int i = 0; i < 64; ++i) w8(kSubChars4 + 64 * t + i, static_cast<u8>(t));
    for (int tv = 0; tv < 16; ++tv)
        for (int tu = 0; tu < 16; ++tu) w16(kSubScreen31 + 2 * (tv * 16 + tu), static_cast<u16>(map_colour(tu * 8, tv * 8)));
    for (int i = 0; i < 6; ++i) w16(kSubBgPalette + 2 * i, kColours[i]);
    w16(kSubObjPalette + 2, kColours[6]);
}

}  // namespace

TEST(MinimapFrame, TheComposedSubScreenMatchesTheReferenceFrame) {
    ASSERT_TRUE(io_init());
    hud_world_reset();
    hud_words() = HudWords{};
    hud_words().currentLayer = -1;
    game_level_words().versus_mode = 0;
    game_level_words().current_level = 2;  // course 5: the 128-pixel map
    stage_words().localPlayer = 0;
    game_frame_step_word() = 1;
    set_save_bit(true);
    // One area on layer 0 at zoom 1.0; size constant 16: 0.8 texels per unit.
    use_minimap_record(build_minimap_record({{0, {}}}, {0}, {4096}, 16));
    hud_world_player(0);  // the local player, at the origin
    const double world[2][2] = {{40, -30}, {-50, 35}};
    for (int i = 0; i < 2; ++i)
        hud_world_star(i, static_cast<fx32>(world[i][0] * kFrameUnit), 0, static_cast<fx32>(world[i][1] * kFrameUnit),
                       static_cast<u8>(i));
    hud_world_camera(0, 0x2000);  // an eighth of a turn

    io_write(0x04000304, 0x8000, 2);                     // list 1 goes to engine B
    // Mode 3: BG3 the extended affine background of 16-bit map entries the
    // level's sub screen uses; BG3 and sprites shown, sprite tiles 1D.
    io_write(0x04001000, 0x10000 | 3 | 0x800 | 0x1000 | 0x10, 4);
    game_display_layer_mask_set(1, 0x10);  // sprites wanted; the map adds BG3
    auto* map = new (g_frame_map_block) MinimapProcess{};
    OAM::HideAll();
    Minimap::InitResources(map);
    ASSERT_EQ(map->refused, 0);
    ASSERT_EQ(hud_words().currentLayer, 0);
    synthetic_map();
    // The star markers' sprites: 8 x 8, solid colour 1 of the sprite palette.
    for (u32 k : {0u, 2u}) {
        const u32 tile = hud_sprite_tile(HudSprite::MmStarMarkers, k);
        for (int i = 0; i < 32; ++i) w8(kSubObj + tile * 32 + i, 0x11);
    }
    Minimap::Behavior(map);
    ASSERT_EQ(map->rotation, 0x2000);
    Minimap::Render(map);
    minimap_vblank_update();
    OAM::Flush();
    std::vector<u32> picture(256 * 192, 0);
    u8 hide[128] = {};
    sub_obj_hide_flags(static_cast<u32>(io_read(0x04001000, 4)), hide);
    engb_render_reference(picture.data(), static_cast<u32>(io_read(0x04001000, 4)), hide);

    // The reference: texel = R(angle) x zoom x (screen - centre) + the map's
    // centre; a world point at the map's centre + 0.8 x (x, z) texels, shown
    // at the screen centre + R(-angle) x 0.8 x (x, z).
    const double a = 0x2000 * 2 * M_PI / 65536, c = std::cos(a), s = std::sin(a);
    const double texels_per_unit = 128.0 / 16 / 10;
    std::vector<bool> marker(256 * 192, false);
    for (const auto& w : world) {
        const double mx = 128 + texels_per_unit * (c * w[0] - s * w[1]);
        const double my = 96 + texels_per_unit * (s * w[0] + c * w[1]);
        const int x0 = static_cast<int>(std::lround(mx)), y0 = static_cast<int>(std::lround(my));
        for (int y = y0 - 1; y < y0 + 9; ++y)
            for (int x = x0 - 1; x < x0 + 9; ++x)
                if (x >= 0 && x < 256 && y >= 0 && y < 192) marker[y * 256 + x] = true;
        // The marker's body is where its world point is...
        EXPECT_EQ(picture[(y0 + 4) * 256 + x0 + 4], qv_color_to_host(kColours[6])) << w[0] << ", " << w[1];
        // ... and that place of the screen shows the map's colour of the point.
        const double u = 64 + texels_per_unit * w[0], v = 64 + texels_per_unit * w[1];
        const double dx = x0 - 128, dy = y0 - 96;
        EXPECT_EQ(map_colour(c * dx + s * dy + 64, -s * dx + c * dy + 64), map_colour(u, v)) << w[0] << ", " << w[1];
    }
    int mismatched = 0, compared = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            if (marker[y * 256 + x]) continue;
            const double dx = x - 128, dy = y - 96;
            const int want = map_colour(c * dx + s * dy + 64, -s * dx + c * dy + 64);
            ++compared;
            if (picture[y * 256 + x] != qv_color_to_host(kColours[want])) ++mismatched;
        }
    EXPECT_LT(mismatched, compared / 100) << mismatched << " of " << compared << " pixels differ from the reference frame";
    // The turn is the camera's: the marked block lies up and to the left of the
    // centre on the map, and turned an eighth it is straight up on screen.
    EXPECT_EQ(picture[(96 - 50) * 256 + 128], qv_color_to_host(kColours[5]));
}
