// The program built from the synthetic build tables, run as a child in a
// folder of its own with a window on a private X server, boots into the title:
// the title's profile record comes from the game data, the scene is hosted,
// spawned and run for its frames in the window, and its last picture is
// written: the demo cartridge's title files are drawn in it (its red and blue
// checkered models on the touch screen, its layers and sprites on the other).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

namespace {

struct Bitmap {
    int width = 0, height = 0;
    std::map<u32, int> colours;  // 0xRRGGBB -> pixels
    std::vector<u32> pixels;     // 0xRRGGBB, row after row from the top
    u32 at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A 24-bit bottom-up BMP as the program writes it.
bool read_bmp(const std::string& bytes, Bitmap* out) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    auto word = [&](std::size_t at) {
        u32 v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const int w = static_cast<int>(word(18)), h = static_cast<int>(word(22));
    const u32 offset = word(10);
    const std::size_t row = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    if (w <= 0 || h <= 0 || offset + row * h > bytes.size()) return false;
    out->width = w;
    out->height = h;
    out->pixels.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset + row * y + 3 * x);
            const u32 colour = u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
            ++out->colours[colour];
            out->pixels[static_cast<std::size_t>(h - 1 - y) * w + x] = colour;
        }
    return true;
}

TEST(TitleBoot, TheProgramBootsIntoTheTitleInAWindowOfItsOwn) {
    const std::string program = build_paths::synthetic_program;
    XServer x(800, 900);
    ASSERT_TRUE(x.ok()) << x.error();
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()},
             {"VORNAX_NO_PLAYLOG", "1"},
             {"VORNAX_SCENE", "1"},
             {"VORNAX_SCENE_WINDOW", "1"},
             {"VORNAX_SCENE_FRAMES", "12"},
             {"VORNAX_SCENE_BMP", dir.file("title.bmp")},
             {"SDL_AUDIODRIVER", "dummy"},
             {"DISPLAY", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""}};
    const VornaxRun run = run_vornax(o);
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const char* line : {"[scene] 38 scene classes registered", "[scene] WINDOWED ", "[scene] 1 = SCENE_TITLE\n",
                             "[scene] spawned ", "[scene] 12 frames of scene 1 (SCENE_TITLE), clean\n"})
        EXPECT_NE(run.err.find(line), std::string::npos) << "[" << line << "] missing\n" << run.err;
    EXPECT_EQ(run.err.find("WRONG RECORD"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("FATAL"), std::string::npos) << run.err;

    ASSERT_TRUE(dir.exists("title.bmp")) << run.err;
    Bitmap picture;
    ASSERT_TRUE(read_bmp(dir.read("title.bmp"), &picture));
    // The stacked layout at twice the console's size: both screens, 256 x 192 each.
    EXPECT_EQ(picture.width, 512);
    EXPECT_EQ(picture.height, 384);
    // The opening's page hides every item, but the title's models are the
    // demo cartridge's one model, whose picture is a checker of pure red and
    // pure blue (as bright as the screens' fade leaves them): both are drawn,
    // and neither covers the picture.
    std::string seen;
    int red = 0, blue = 0;
    for (const auto& [colour, pixels] : picture.colours) {
        seen += std::to_string(colour) + ":" + std::to_string(pixels) + " ";
        if (colour > 0xFFFF && (colour & 0xFFFF) == 0) red += pixels;
        if (colour > 0 && colour <= 0xFF) blue += pixels;
    }
    EXPECT_GT(red, 0) << seen;
    EXPECT_GT(blue, 0) << seen;
    EXPECT_LT(red + blue, picture.width * picture.height / 8) << seen;
}

// The colour that fills the rectangle x0..x1, y0..y1 (inclusive), or 0xFF000000
// when it holds more than one.
u32 fill_of(const Bitmap& b, int x0, int y0, int x1, int y1) {
    const u32 first = b.at(x0, y0);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (b.at(x, y) != first) return 0xFF000000u;
    return first;
}

// With the demo's save (its opening seen) the title plays its opening and its
// reveal and stands idle; its picture then shows what the demo cartridge's
// title tables give it. On the other screen (engine B) the logo layer (the
// bouncing logo, back at rest) is the demo's block of tile 3 at map columns
// 8-23 and rows 6-11 in one colour, the layer under it shows the rows of its
// own block below that in another, the logo sprites stand at the top left, and
// the rest is the backdrop; on the touch screen the title's models stand in
// the middle on the 3D clear colour.
TEST(TitleBoot, TheIdleTitleDrawsItsLayersSpritesAndModels) {
    const std::string program = build_paths::synthetic_program;
    XServer x(800, 900);
    ASSERT_TRUE(x.ok()) << x.error();
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    VornaxRunOptions o;
    o.program = program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()},
             {"VORNAX_NO_PLAYLOG", "1"},
             {"VORNAX_SCENE", "1"},
             {"VORNAX_SCENE_WINDOW", "1"},
             {"VORNAX_SCENE_FRAMES", "260"},
             {"VORNAX_SCENE_BMP", dir.file("title.bmp")},
             {"VORNAX_SCENE_BMP_STACKED", dir.file("both.bmp")},
             {"SDL_AUDIODRIVER", "dummy"},
             {"DISPLAY", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""}};
    const VornaxRun run = run_vornax(o);
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("[scene] 260 frames of scene 1 (SCENE_TITLE), clean\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("FATAL"), std::string::npos) << run.err;

    Bitmap sub, touch;
    ASSERT_TRUE(dir.exists("both_subB.bmp")) << run.err;
    ASSERT_TRUE(read_bmp(dir.read("both_subB.bmp"), &sub));
    ASSERT_EQ(sub.width, 256);
    ASSERT_EQ(sub.height, 192);
    const u32 backdrop = fill_of(sub, 0, 120, 255, 191);
    const u32 logo = fill_of(sub, 64, 48, 191, 95);
    const u32 under = fill_of(sub, 88, 96, 151, 111);
    EXPECT_NE(backdrop, 0xFF000000u) << "the lower rows are the backdrop alone";
    EXPECT_NE(logo, 0xFF000000u) << "the logo block is one colour";
    EXPECT_NE(under, 0xFF000000u) << "the block under it is one colour";
    EXPECT_NE(logo, backdrop);
    EXPECT_NE(under, backdrop);
    EXPECT_NE(logo, under);
    // The logo block's edges lie where its map puts them.
    EXPECT_EQ(sub.at(63, 60), backdrop);
    EXPECT_EQ(sub.at(192, 60), backdrop);
    EXPECT_EQ(sub.at(100, 47), backdrop);
    EXPECT_EQ(sub.at(152, 100), backdrop);
    EXPECT_EQ(sub.at(100, 112), backdrop);
    // The logo sprites: more than the backdrop in the top left corner.
    int sprite_pixels = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x) sprite_pixels += sub.at(x, y) != backdrop;
    EXPECT_GT(sprite_pixels, 0);

    ASSERT_TRUE(read_bmp(dir.read("title.bmp"), &touch)) << run.err;
    ASSERT_EQ(touch.width, 512);
    ASSERT_EQ(touch.height, 384);
    const u32 clear = fill_of(touch, 0, 0, 511, 127);
    EXPECT_NE(clear, 0xFF000000u) << "the upper third is the 3D clear colour alone";
    EXPECT_EQ(fill_of(touch, 0, 256, 511, 383), clear) << "and so is the lower third";
    int red = 0, blue = 0;
    for (int y = 128; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            const u32 c = touch.at(x, y);
            red += c > 0xFFFF && (c & 0xFFFF) == 0;
            blue += c > 0 && c <= 0xFF;
        }
    EXPECT_GT(red, 0) << "the models' red";
    EXPECT_GT(blue, 0) << "the models' blue";
}

}  // namespace
