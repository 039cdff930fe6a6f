// The minimap panel: its geometry for a table of settings and picture sizes,
// the game's-data panel drawn into a picture, the artwork panel from two PNG
// pictures, and the resize handle following scripted drags.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/input/input_services.h"
#include "render/picture/picture_file.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/minimap_panel.h"
#include "render/twod/twod_services.h"
#include "render/window/dual_screen_layout.h"
#include "tests/support/fresh_process.h"
#include "tests/render/twod/game_files.h"
#include "tests/support/minimap_art_fixture.h"

namespace {

// Names are reused (each row of a table passes the same one), so the folder is emptied first:
// artwork or settings left by the previous case would otherwise be found by the next. Calling this
// again for a folder that has just been filled deletes its contents.
std::filesystem::path fresh_dir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vornax_minimap_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A process with the inset layout, the given switches and no settings file.
void start(const std::filesystem::path& dir, const char* improved, const char* scale) {
    // The environment is written before the two resets, so whatever is read again after them sees
    // this case's switches. The artwork folder and the settings folder are the same directory.
    env_set("VORNAX_DUAL_SCREEN", "0");
    env_set("VORNAX_IMPROVED_MINIMAP", improved);
    // A null scale removes the variable, so the built-in default is tested and a value inherited
    // from the caller's shell cannot leak in.
    if (scale) env_set("VORNAX_MINIMAP_SCALE", scale); else env_unset("VORNAX_MINIMAP_SCALE");
    env_set("VORNAX_MINIMAP_DIR", dir.string().c_str());
    env_unset("VORNAX_ASSET_ROOT");
    env_unset("VORNAX_MOUSE_CAPTURE");
    settings_reset_for_test(dir.string().c_str());
    minimap_reset_for_tests();
}

// One row: the two switches (a null scale means unset), the picture's size, then the expected map
// rectangle, without the plate around it.
struct GeomCase {
    const char* improved;
    const char* scale;
    int w, h;
    int x, y, mw, mh;
};

TEST(MinimapGeometry, MapRectangleForATableOfSettingsAndPictureSizes) {
    // The expected corners come from a margin of 8 pixels plus the plate's right or bottom pad.
    // Improved at scale 1 in 682 x 384: 682 - 8 - 7 - 128 = 539 and 384 - 8 - 7 - 96 = 273. The
    // classic panel has no pad here: 1364 - 8 - 128 = 1228.
    const GeomCase cases[] = {
        {"0", nullptr, 1364, 768, 1228, 664, 128, 96},  // classic, half size
        {"1", "2", 682, 384, 410, 176, 256, 192},       // pads 7 and 8
        {"1", "1", 682, 384, 539, 273, 128, 96},        // pads 6 and 7
        {"1", "1", 1364, 768, 1221, 657, 128, 96},
        {"1", "1", 100, 60, 0, 0, 128, 96},             // too small: clamped to the corner
    };
    for (const GeomCase& c : cases) {
        // Each row gets its own process because the switches and the panel's geometry are
        // process-wide state that would carry over into the next row.
        EXPECT_IN_FRESH_PROCESS([c](Checks& k) {
            start(fresh_dir("geom"), c.improved, c.scale);
            const MinimapPanel p = minimap_geometry(c.w, c.h, 2);
            const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
            k.eq(p.map_x, c.x, at + " x");
            k.eq(p.map_y, c.y, at + " y");
            k.eq(p.map_width, c.mw, at + " width");
            k.eq(p.map_height, c.mh, at + " height");
            // minimap_rect takes no picture size: it reports the geometry that the last
            // minimap_geometry call settled, so it has to follow that call.
            const MinimapRect r = minimap_rect();
            k.eq(r.x == p.map_x && r.y == p.map_y && r.width == p.map_width, true, at + " rect");
        });
    }
}

TEST(MinimapGeometry, ALargeScaleShrinksInStepsOfFourUntilThePanelFits) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        // Scale 4 asks for a numerator of 512, a map 512 x 384. That is already the full height of
        // the picture before the plate's overhangs are added, so the panel has to shrink.
        start(fresh_dir("shrink"), "1", "4");
        const MinimapPanel p = minimap_geometry(682, 384, 2);
        // The height is the numerator times 192 / 256, that is three quarters of it. Only a
        // multiple of 4 makes that a whole number, which is what lets the exact 4:3 check below
        // hold.
        k.eq(p.map_num % 4, 0, "numerator on the grid");
        k.eq(p.map_num < 512 && p.map_num >= 128, true, "shrunk");
        k.eq(p.map_height + p.overhang_top + p.overhang_bottom <= 384, true, "panel fits");
        k.eq(p.map_height * 4, p.map_width * 3, "4:3");
        // One step larger would not have fitted.
        minimap_force_numerator(p.map_num + 4);
        // The huge picture keeps the forced numerator from being shrunk again, so the overhangs
        // are those of the next larger step. They are then measured against the 384 rows of the
        // real picture.
        const MinimapPanel q = minimap_geometry(100000, 100000, 2);
        k.eq(q.map_num * 192 / 256 + q.overhang_top + q.overhang_bottom > 384, true, "next step too tall");
    });
}

// Rows are PICTURE_STRIDE apart whatever the width of the picture in use, so a 682-wide picture is
// not packed. The cast comes before the product so that it is computed in size_t.
u32 px(const std::vector<u32>& pic, int x, int y) { return pic[static_cast<std::size_t>(y) * PICTURE_STRIDE + x]; }

TEST(MinimapPanel, TheGameDataPanelIsDrawnAroundTheMap) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        start(fresh_dir("plain"), "1", "1");
        twodtest::mount_game_files({});  // a cartridge without the file-select graphics
        render_set_scale_and_aspect(16.0 / 9.0, 2);
        // The buffer has the full stride and row count, and its grey differs from the panel's
        // colours, so a pixel that still reads grey was not drawn.
        std::vector<u32> pic(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0xFF808080u);
        StderrCapture err;
        // Geometry comes first: the three draw calls receive only the picture and its size and use
        // the placement settled here. It also looks for the artwork, so the capture must already
        // be open to catch the fallback line.
        const MinimapPanel p = minimap_geometry(682, 384, 2);
        k.eq(p.map_x, 539, "map x");
        // Back to front: the plaque overlaps the plate's upper rows and the handle covers its
        // top-left corner, so drawing the plate later would hide both.
        minimap_panel_draw_back(pic.data(), 682, 384);
        minimap_plaque_draw(pic.data(), 682, 384);
        minimap_handle_draw(pic.data(), 682, 384);
        k.contains(err.text(), "[minimap] no panel artwork in ", "fallback line");
        const u32 plain = 0xFF4A3B18u, dark = 0xFF201408u, plaque = 0xFFE0C060u, grey = 0xFF808080u;
        // Plate (533, 267) 141 x 109; frame bars one pixel around the map.
        k.eq_hex(px(pic, 560, 268), plain, "plate");
        // The plate's last pixel is 533 + 141 - 1 = 673 across and 267 + 109 - 1 = 375 down; one
        // column further must still be grey.
        k.eq_hex(px(pic, 673, 375), plain, "plate's last pixel");
        k.eq_hex(px(pic, 674, 375), grey, "right of the plate");
        k.eq_hex(px(pic, 532, 300), grey, "left of the plate");
        // The bars lie just outside the map at (539, 273), 128 x 96: row 272 and column 538 before
        // it, column 539 + 128 = 667 and row 273 + 96 = 369 after it.
        k.eq_hex(px(pic, 600, 272), dark, "top bar");
        k.eq_hex(px(pic, 538, 300), dark, "left bar");
        k.eq_hex(px(pic, 667, 300), dark, "right bar");
        k.eq_hex(px(pic, 600, 369), dark, "bottom bar");
        k.eq_hex(px(pic, 600, 300), plain, "under the map (the sub screen is drawn over it)");
        // Plaque 60 x 17 at (573, 262), bevel 3; MAP at (593, 267), one pixel per dot.
        k.eq_hex(px(pic, 573, 262), grey, "bevelled corner");
        // The plaque is centred on the map, 539 + 64 - 30 = 573, and starts 5 rows above the
        // plate. That is why its cut corner shows the grey picture and not the plate.
        k.eq_hex(px(pic, 580, 262), dark, "plaque top row");
        k.eq_hex(px(pic, 573, 270), dark, "plaque left end");
        k.eq_hex(px(pic, 580, 265), plaque, "plaque face");
        k.eq_hex(px(pic, 593, 267), dark, "M top-left");
        k.eq_hex(px(pic, 594, 267), plaque, "M's gap");
        k.eq_hex(px(pic, 597, 267), dark, "M top-right");
        // Letters are 7 dots apart and 7 rows high: P starts at 593 + 2 times 7 = 607 and its last
        // row is 267 + 6 = 273.
        k.eq_hex(px(pic, 607, 273), dark, "P's stem bottom");
        k.eq_hex(px(pic, 608, 273), plaque, "P's bottom right is empty");
        // Handle: 10 x 10 at the plate's corner.
        k.eq_hex(px(pic, 533, 267), dark, "handle outline");
        k.eq_hex(px(pic, 537, 271), plaque, "handle face");
        // Ten pixels from the plate's corner end at 533 + 9 = 542 and 267 + 9 = 276.
        k.eq_hex(px(pic, 542, 276), dark, "handle outline far corner");
    });
}

void write_png(const std::filesystem::path& path, int w, int h, const std::vector<u32>& argb) {
    const std::vector<unsigned char> png = minimap_png_bytes(w, h, argb);
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    // ASSERT_NE leaves the current function with a plain return, so this helper has to return
    // void; the caller carries on after a failure.
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
}

std::vector<u32> plate_pixels(bool dark_lines) { return minimap_plate_pixels(dark_lines); }

TEST(MinimapPanel, ArtworkWithAFourThreeWellFramesTheMap) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        // The folder is kept in a variable because the pictures are written into it before start.
        // Passing a new fresh_dir call to start would erase them.
        const auto dir = fresh_dir("art");
        write_png(dir / "VORNAXMapBase.png", 60, 48, plate_pixels(true));
        write_png(dir / "VORNAXMapText.png", 40, 10, std::vector<u32>(400, 0xFF3060F0u));
        start(dir, "1", "1");
        render_set_scale_and_aspect(16.0 / 9.0, 2);
        StderrCapture err;
        const MinimapPanel p = minimap_geometry(682, 384, 2);
        k.contains(err.text(),
                   "[minimap] panel artwork from " + dir.string() +
                       ": plate 60x48, plaque 40x10, map well 6,6 48x36, notch 2 rows\n"
                       "[minimap] the well is exactly 4:3, so the map fills it to all four sides at every size\n",
                   "artwork lines");
        // The 48-pixel well is stretched to the 128-pixel map, a factor of 8 / 3. The plate's
        // border of 6 pixels on each side of the well becomes 6 times 8 / 3 = 16.
        k.eq(p.overhang_left, 16, "left");
        k.eq(p.overhang_top, 16, "top");
        k.eq(p.overhang_right, 16, "right");
        k.eq(p.overhang_bottom, 16, "bottom");
        k.eq(p.map_x, 530, "map x");
        k.eq(p.map_y, 264, "map y");
        MinimapPanelRects r{};
        k.eq(minimap_panel_rects(r), true, "artwork used");
        // The plate is 60 times 8 / 3 = 160 by 48 times 8 / 3 = 128, and starts 16 pixels before
        // the map: 530 - 16 = 514, 264 - 16 = 248.
        k.eq(r.plate_x == 514 && r.plate_y == 248 && r.plate_w == 160 && r.plate_h == 128, true, "plate");
        // Fractions are cut, not rounded: 40 times 8 / 3 = 106.67 gives 106 and 10 times 8 / 3 =
        // 26.67 gives 26.
        k.eq(r.plaque_x == 540 && r.plaque_y == 248 && r.plaque_w == 106 && r.plaque_h == 26, true, "plaque");
        // The handle sits below the notch: 2 rows times 8 / 3 = 5.33, cut to 5, and 248 + 5 = 253.
        k.eq(r.handle_x == 514 && r.handle_y == 253, true, "handle");
        std::vector<u32> pic(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0xFF808080u);
        minimap_panel_draw_back(pic.data(), 682, 384);
        // Going back to the artwork: (526, 276) is 12 across and 28 down in the plate, and times 3
        // / 8 that is source column 4, row 10.
        k.eq_hex(px(pic, 526, 276), 0xFF100C08u, "the plate's dark line, scaled");
        k.eq_hex(px(pic, 560, 300), 0xFFC8C8C8u, "the plate's well");
        // Row 249 is one row into the plate, which maps to source row 0, inside the two notch
        // rows; the grey of the picture must survive there.
        k.eq_hex(px(pic, 520, 249), 0xFF808080u, "the notch rows stay clear");
        minimap_plaque_draw(pic.data(), 682, 384);
        k.eq_hex(px(pic, 560, 252), 0xFF3060F0u, "plaque");
    });
}

TEST(MinimapPanel, PlatesWithoutAUsableWellFallBack) {
    struct Case {
        const char* name;
        std::vector<u32> plate;
    } cases[] = {
        {"no dark lines", plate_pixels(false)},
        {"few pixels", std::vector<u32>(60 * 48, 0)},
    };
    for (Case& c : cases) {
        EXPECT_IN_FRESH_PROCESS([&c](Checks& k) {
            const auto dir = fresh_dir("noart");
            write_png(dir / "VORNAXMapBase.png", 60, 48, c.plate);
            // The plaque is valid in both cases, so only the plate can be the reason for the
            // fallback.
            write_png(dir / "VORNAXMapText.png", 40, 10, std::vector<u32>(400, 0xFF3060F0u));
            start(dir, "1", "1");
            StderrCapture err;
            minimap_geometry(682, 384, 2);
            k.contains(err.text(), "[minimap] no panel artwork in " + dir.string() +
                                       " -- the panel is composed from the game's own data instead\n",
                       c.name);
            MinimapPanelRects r{};
            // False means that no artwork is in use, the counterpart of the true result in the
            // artwork test.
            k.eq(minimap_panel_rects(r), false, c.name);
        });
    }
}

// Artwork files that claim a larger picture than they hold are refused from
// their header and chunk list: the decoder never allocates for the claim.
TEST(MinimapPanel, ArtworkClaimingMoreThanItHoldsIsRefusedBeforeDecoding) {
    // PNG stores its numbers with the highest byte first, so byte i takes the bits from 24 - 8i
    // upwards.
    auto be32 = [](std::vector<unsigned char>& b, std::size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    };
    std::vector<unsigned char> huge = minimap_png_bytes(60, 48, plate_pixels(true));
    // The width is at byte 16: 8 bytes of signature, 4 of chunk length and 4 of chunk type come
    // before it. The height follows at 20.
    be32(huge, 16, 10000);  // IHDR: 10000 x 11250, 450 MB of pixels
    be32(huge, 20, 11250);
    std::vector<unsigned char> long_chunk = minimap_png_bytes(60, 48, plate_pixels(true));
    // IHDR ends at 8 + 4 + 4 + 13 + 4 = 33, where the length field of the next chunk begins.
    be32(long_chunk, 33, 0x7FFFFFF0u);  // the chunk after IHDR claims 2 GB
    struct Case {
        const char* name;
        std::vector<unsigned char> plate;
    } cases[] = {{"10000 x 11250 in a small file", huge}, {"a chunk of 2 GB", long_chunk}};
    for (Case& c : cases) {
        EXPECT_IN_FRESH_PROCESS([&c](Checks& k) {
            const auto dir = fresh_dir("claims");
            // Written raw and not through write_png, which would encode pixels afresh and lose the
            // patched bytes.
            std::FILE* f = std::fopen((dir / "VORNAXMapBase.png").c_str(), "wb");
            std::fwrite(c.plate.data(), 1, c.plate.size(), f);
            std::fclose(f);
            write_png(dir / "VORNAXMapText.png", 40, 10, std::vector<u32>(400, 0xFF3060F0u));
            start(dir, "1", "1");
            StderrCapture err;
            // Reset right before the load, so the figure read below belongs to this load alone.
            picture_reset_largest_allocation();
            minimap_geometry(682, 384, 2);
            k.contains(err.text(), "[minimap] no panel artwork in " + dir.string(), c.name);
            // 64 KiB leaves ample room for the genuine pictures (60 x 48 pixels of 4 bytes are
            // 11520 bytes) but is far below either claim.
            k.eq(picture_largest_allocation() < (64u << 10), true, c.name);
        });
    }
}

// A press point and a point dragged to, both in picture pixels, then the map rectangle expected
// after the release and whether the handle accepts the press.
struct Drag {
    int from_x, from_y, to_x, to_y;
    int map_x, map_y, map_w, map_h;
    bool owned;
};

// An LZ77 file of literals only.
std::vector<u8> lz_literals(const std::vector<u8>& data) {
    // The header is the type byte and the unpacked size in 24 bits, lowest byte first, so the data
    // must stay under 16 MB. For the 2048-byte map the size bytes are 0x00, 0x08, 0x00.
    std::vector<u8> out = {0x10, static_cast<u8>(data.size()), static_cast<u8>(data.size() >> 8),
                           static_cast<u8>(data.size() >> 16)};
    for (std::size_t i = 0; i < data.size(); ++i) {
        // A flag byte precedes each group of up to eight items, and a zero bit marks a literal.
        // 2048 bytes therefore grow by 256 flag bytes and the 4-byte header to 2308.
        if (i % 8 == 0) out.push_back(0);
        out.push_back(data[i]);
    }
    return out;
}

// Packs 15-bit colour with red in the low five bits. Arguments must be 0 to 31, or they spill into
// the next channel: qv(6, 25, 3) = 6 + 800 + 3072 = 0x0F26.
u16 qv(int r, int g, int b) { return static_cast<u16>(r | g << 5 | b << 10); }

TEST(MinimapPanel, TheWallpaperMotifComesFromTheFileSelectGraphics) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        // Map: a 4 x 4 block of palette 1 at rows 2..5, columns 3..6 (tiles
        // 1..16; the second of the first row flipped horizontally).
        std::vector<u8> map(2048, 0);
        for (int i = 0; i < 16; ++i) {
            // Entries hold the tile number in the low bits, the palette from bit 12 and the
            // horizontal flip in 0x400. Numbering starts at 1, so tile 0 remains the filler of the
            // rest of the map.
            u16 e = static_cast<u16>((i + 1) | 1 << 12);
            if (i == 1) e |= 0x400;
            // Two bytes per entry, 32 entries per row: i = 5 lands in row 3, column 4, at byte 2
            // times (3 times 32 + 4) = 200.
            const int at = 2 * ((2 + i / 4) * 32 + 3 + i % 4);
            map[at] = static_cast<u8>(e);
            map[at + 1] = static_cast<u8>(e >> 8);
        }
        // Tiles: value 3 everywhere but texel (0, 0) = 0 and texel (1, 0) = 5.
        std::vector<u8> tiles(1024, 0x33);
        // Tiles are 32 bytes with two texels per byte, the low half being the left one, so 0x50
        // gives texel 0 the value 0 and texel 1 the value 5.
        for (int t = 0; t < 32; ++t) tiles[static_cast<std::size_t>(t) * 32] = 0x50;
        std::vector<u8> palette(96, 0);
        for (int i = 0; i < 16; ++i) {
            // A different colour for each index, so a wrong index shows up as a wrong pixel. They
            // go to byte 64 onwards; the 64 bytes before stay zero, so reading an earlier row
            // would give black.
            const u16 c = qv(i * 2, 31 - i * 2, i);
            palette[64 + 2 * i] = static_cast<u8>(c);
            palette[65 + 2 * i] = static_cast<u8>(c >> 8);
        }
        env_set("VORNAX_MINIMAP_TRACE", "1");
        start(fresh_dir("motif"), "1", "2");
        // The map and the tiles are mounted compressed, the palette as plain bytes.
        twodtest::mount_game_files({{33793, lz_literals(map)}, {33794, lz_literals(tiles)}, {33798, palette}});
        render_set_scale_and_aspect(16.0 / 9.0, 2);
        const MinimapPanel p = minimap_geometry(682, 384, 2);
        k.eq(p.map_x, 410, "map x");
        std::vector<u32> pic(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0xFF808080u);
        StderrCapture err;
        minimap_panel_draw_back(pic.data(), 682, 384);
        // Indices 3 and 5 of the palette loop above: (3 times 2, 31 - 6, 3) and (5 times 2, 31 -
        // 10, 5).
        const u32 c3 = qv_color_to_host(qv(6, 25, 3)), c5 = qv_color_to_host(qv(10, 21, 5));
        // The motif starts at the plate's corner, 7 pixels before the map on both axes: 410 - 7 =
        // 403 and 176 - 7 = 169.
        k.eq_hex(px(pic, 403, 169), c3, "texel 0 stands in as the most frequent value");
        k.eq_hex(px(pic, 404, 169), c5, "texel 1");
        // The second tile begins at 403 + 8 = 411; flipped, its texel 1 is shown at position 7 - 1
        // = 6, so at 417.
        k.eq_hex(px(pic, 417, 169), c5, "the flipped tile's texel 1");
        k.eq_hex(px(pic, 403 + 32, 169), c3, "the motif repeats every 32 pixels");
        k.contains(err.text(), "[mmtrace] wallpaper motif built from the player's data; frame ", "trace line");
    });
}

TEST(MinimapHandle, ScriptedDragsResizeThePanel) {
    // The plate's corner is (1221 - 6, 657 - 6) = (1215, 651), so the first two presses land 2
    // pixels inside the handle. The lower right corner stays fixed while resizing: at width 200
    // the map starts at 1364 - 8 - 7 - 200 = 1149.
    const Drag drags[] = {
        {1217, 653, 1157, 593, 1149, 603, 200, 150, true},  // 60 up and left: 128 -> 198 -> 200 on the grid
        {1217, 653, 1277, 713, 1221, 657, 128, 96, true},   // down and right: held at the smallest
        {1300, 700, 1200, 600, 1221, 657, 128, 96, false},  // a press off the handle moves nothing
    };
    for (const Drag& d : drags) {
        EXPECT_IN_FRESH_PROCESS([d](Checks& k) {
            start(fresh_dir("drag"), "1", "1");
            minimap_geometry(1364, 768, 2);
            StderrCapture err;
            const bool grabbed = minimap_handle_drag(d.from_x, d.from_y, true);
            k.eq(grabbed, d.owned, "grab");
            // A press that missed the handle stays refused while the button is held, even though
            // the pointer moves on.
            k.eq(minimap_handle_drag(d.to_x, d.to_y, true), d.owned, "drag");
            if (d.owned) k.contains(err.text(), "[minimap] handle grabbed at picture (", "grab line");
            minimap_handle_release();
            k.eq(minimap_handle_grabbed(), false, "released");
            // The rectangle is read after laying the panel out again, as the next frame would, so
            // the new size must outlast the release.
            minimap_geometry(1364, 768, 2);
            const MinimapRect r = minimap_rect();
            k.eq(r.x, d.map_x, "x");
            k.eq(r.y, d.map_y, "y");
            k.eq(r.width, d.map_w, "width");
            k.eq(r.height, d.map_h, "height");
        });
    }
}

TEST(MinimapHandle, TheClassicPanelHasNoHandle) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        start(fresh_dir("nohandle"), "0", "1");
        minimap_geometry(1364, 768, 2);
        // The point is 2 and 6 pixels inside the classic map's top-left corner (1228, 664), where
        // a handle would be expected.
        k.eq(minimap_handle_drag(1230, 670, true), false, "no grab");
        k.eq(minimap_handle_grabbed(), false, "not grabbed");
    });
}

TEST(MinimapSelftest, NineNumeratorsPassInAWidePicture) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        start(fresh_dir("selftest"), "1", "1");
        env_set("VORNAX_LAYOUT_SELFTEST", "1");
        // Sets the 128-wide geometry that the self-test, which tries other sizes, must put back;
        // the last check relies on it.
        minimap_geometry(1364, 768, 2);
        StderrCapture err;
        minimap_inset_selftest(1364, 768);
        // The panel box includes the plaque's rise: the plate's top at 651 less 5 rows is 646, and
        // its height of 109 becomes 114.
        k.contains(err.text(), "[insetst] size 128: map 1221,657 128x96 panel 1215,646 141x114 G1..G4 PASS\n", "first line");
        k.contains(err.text(), "INSET MAP SELFTEST: PASS 9/9\n", "summary");
        k.eq(minimap_rect().width, 128, "geometry restored");
    });
}

}  // namespace
