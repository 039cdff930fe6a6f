// The program built from the synthetic build tables, run as a child in a
// folder of its own with a window on a private X server, boots into the title:
// the title's profile record comes from the game data, the scene is hosted,
// spawned and run for its frames in the window, and its last picture is
// written: the demo cartridge's title files are drawn in it (its red and blue
// checkered model over the screens' tiles).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

namespace {

struct Bitmap {
    int width = 0, height = 0;
    std::map<u32, int> colours;  // 0xRRGGBB -> pixels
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
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset + row * y + 3 * x);
            ++out->colours[u32(p[2]) << 16 | u32(p[1]) << 8 | p[0]];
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
    for (const char* line : {"[scene] 3 scene classes registered", "[scene] WINDOWED ", "[scene] 1 = SCENE_TITLE\n",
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

}  // namespace
