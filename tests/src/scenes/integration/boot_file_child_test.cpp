// The program built from the synthetic build tables, on the extracted demo
// cartridge with its save (file B written, its opening seen), run as a child
// in a folder of its own, headless or in a window: with VORNAX_BOOT_FILE the title plays its
// opening, the host's shortcut opens the file select through the title's own
// menu choice and presses the file through the title's own file press, the
// title fades out and starts that file, the run hands over to the level path
// and the file's level boots in the same process, which then ends cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

namespace {

// Headless, or in a window on the X server in DISPLAY.
VornaxRun boot_with(const TempDir& dir, const std::map<std::string, std::string>& env, bool windowed = false) {
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = env;
    o.env["VORNAX_ASSET_ROOT"] = dir.path();
    o.env["VORNAX_NO_PLAYLOG"] = "1";
    o.env["SDL_AUDIODRIVER"] = "dummy";
    if (windowed) {
        o.env["VORNAX_SCENE_WINDOW"] = "1";
        o.env["DISPLAY"] = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        o.unset = {"WAYLAND_DISPLAY"};
    } else {
        o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    }
    o.timeout_seconds = 120;
    return run_vornax(o);
}

// Each line found after the one before it; the first missing one is named.
std::string first_out_of_order(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = text.find(line, at);
        if (found == std::string::npos) return line;
        at = found + line.size();
    }
    return "";
}

void expect_the_adventure_starts(int file, bool windowed) {
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    const std::string digit(1, static_cast<char>('0' + file)), letter(1, static_cast<char>('A' + file));
    const VornaxRun run = boot_with(dir, {{"VORNAX_BOOT_FILE", digit}, {"VORNAX_SCENE_FRAMES", "500"}}, windowed);
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(first_out_of_order(run.err, {"[boot-file] VORNAX_BOOT_FILE=" + digit + ": the title presses that file's button once the file select is up\n",
                                           "[skip-menu] f", ": chose 9 through the ROM's own func_ov007_020aec94, which asked its own top-state machine for 6.",
                                           "[boot-file] f", ": the file select is up; pressed file " + letter + " through the ROM's own func_ov007_020b6134(" + digit + ") (top-state now asks for 11)\n",
                                           " frames of scene 1 (SCENE_TITLE), clean\n",
                                           "[title-entry] ENTERING THE ADVENTURE: level 1, entrance 0, save slot " + digit + ", character ",
                                           "[title-entry] scene run over; falling through to the level boot in this process\n",
                                           "[level] 1 = ov009, ov009\n"}),
              "")
        << run.err;
    EXPECT_EQ(run.err.find("[scene] WINDOWED ") != std::string::npos, windowed) << run.err;
    EXPECT_EQ(run.err.find("[title-entry] REFUSED"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("not booting"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("FATAL"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Crash() reached"), std::string::npos) << run.err;
}

// File A headless, and file C in a window (a windowed run with a frame
// budget) on a private X server: the save slot is the file pressed.
TEST(BootFile, TheTitleStartsTheFileAndItsLevelBootsInTheSameProcess) {
    struct Case {
        int file;
        bool windowed;
    };
    for (const Case c : {Case{0, false}, Case{2, true}}) {
        SCOPED_TRACE(c.windowed ? "windowed" : "headless");
        std::unique_ptr<XServer> x;
        if (c.windowed) {
            x = std::make_unique<XServer>(800, 900);
            ASSERT_TRUE(x->ok()) << x->error();
        }
        expect_the_adventure_starts(c.file, c.windowed);
    }
}


// VORNAX_SKIP_MENU alone opens the file select through the title's own menu
// choice and leaves the files to the player: the file select's main page
// waits, and no level boots.
TEST(BootFile, TheSkippedMenuOpensTheFileSelectAndWaits) {
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    const VornaxRun run =
        boot_with(dir, {{"VORNAX_SKIP_MENU", "1"}, {"VORNAX_SCENE_FRAMES", "320"}, {"VORNAX_TITLE_ELEMS", "300"}});
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(first_out_of_order(run.err, {"[skip-menu] f", ": chose 9 through the ROM's own func_ov007_020aec94",
                                           "[elems] f300: top-state 0, element-machine 5, choice -1\n",
                                           "[scene] 320 frames of scene 1 (SCENE_TITLE), clean\n"}),
              "")
        << run.err;
    EXPECT_EQ(run.err.find("[boot-file]"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("ENTERING THE ADVENTURE"), std::string::npos) << run.err;
}

// Without the switch nothing presses the title's buttons: the title runs its
// frames and no level boots.
TEST(BootFile, WithoutTheSwitchTheTitleKeepsItsFrames) {
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    const VornaxRun run = boot_with(dir, {{"VORNAX_SCENE_FRAMES", "400"}});
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("[scene] 400 frames of scene 1 (SCENE_TITLE), clean\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("[boot-file]"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("ENTERING THE ADVENTURE"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("[level] "), std::string::npos) << run.err;
}

}  // namespace
