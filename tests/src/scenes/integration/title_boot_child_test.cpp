// The program built from the synthetic build tables, run as a child in a
// folder of its own with a window on a private X server, boots into the title:
// the title's profile record comes from the game data, the scene is hosted,
// spawned and run for its frames in the window, and its last picture is
// written: one colour, since the cartridge carries none of the title's files
// and the opening hides every item the game data's tables make.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/run_vornax.h"
#include "tests/support/synthetic_set.h"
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
    const SyntheticSet& set = synthetic_set();
    TempDir dir;
    standard_cart().write(dir);
    dir.write("extracted/qvd/files/data/sound_data.sdat", "SDAT");
    dir.write("build/assets/romdata.bin", std::string(set.blob.begin(), set.blob.end()));
    dir.write("build/assets/romdata.manifest", set.manifest);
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
    // The demo's tables make the title's items, but the cartridge carries no
    // face, panel or sprite file, and the opening's page hides every item: it
    // shows one colour over the whole picture, with nothing drawn into it.
    EXPECT_EQ(picture.colours.size(), 1u);
    for (const auto& [colour, pixels] : picture.colours)
        EXPECT_EQ(pixels, picture.width * picture.height) << std::hex << colour;
}

}  // namespace
