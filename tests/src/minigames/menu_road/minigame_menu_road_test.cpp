// The minigame menu on the program's road, linked as the program built from
// the synthetic set is, with the minimal game of tests/support/mg_test_game.h
// as scene 361 (the demo's launch row 0): a run of the title, its window on a
// private X server, the stylus scripted: the title's minigames button opens
// the menu (scene 5), a touch on the game's icon starts it, the game plays 300
// frames and a touch asks for the menu again; the same game once more, and
// back to the menu. The menu's save step writes the save data's block 3 on
// its first visit (a new save's records) and on its second (the game was
// played).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/startup/startup.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "qvo/backup/backup_services.h"
#include "qvo/backup/save_blocks.h"
#include "src/framework/scene.h"
#include "src/minigames/framework/launch_row.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_current.h"
#include "src/minigames/menu/mg_menu_save.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "tests/support/demo_road.h"
#include "tests/support/fresh_process.h"
#include "tests/support/mg_test_game.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

namespace {

// The title's opening page waits for a touch; its menu's minigames button is
// touch item 2 (the element trace's box 136..232 x 140..172 on the demo
// cartridge). The menu's icon of position 0 is at (64..111, 24..95).
constexpr int kMenuFrames = 60;    // the menu's fade-in and first save, with room
constexpr int kGameFrames = 300;   // the game's own frames before the touch
constexpr int kFadeFrames = 60;    // from a scene request to the next scene's first frame, with room

struct Script {
    std::string touches;
    int budget = 0;
    int leave1 = 0, leave2 = 0;
};

Script script() {
    Script s;
    int f = 260;
    const auto touch = [&](int at, int x, int y) {
        if (!s.touches.empty()) s.touches += ",";
        s.touches += std::to_string(at) + "-" + std::to_string(at + 3) + ":" + std::to_string(x) + ":" + std::to_string(y);
    };
    touch(40, 128, 96);  // the opening page
    touch(f, 184, 156);  // the minigames button
    for (int visit = 0; visit < 2; ++visit) {
        f += kFadeFrames + kMenuFrames;
        touch(f, 80, 50);  // the game's icon
        f += kFadeFrames + kGameFrames + kFadeFrames;
        touch(f, 128, 96);  // the game's way out, once it played its frames
        (visit ? s.leave2 : s.leave1) = f;
    }
    s.budget = f + kFadeFrames + kMenuFrames;
    return s;
}

u32 word_at(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

TEST(MinigameMenuRoad, TheTitleOpensTheMenuWhichStartsTheGameTwiceAndGetsItBack) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        XServer x(800, 900);
        checks.expect(x.ok(), "the private X server: " + x.error());
        TempDir dir;
        place_demo_cartridge(dir);
        checks.expect(chdir(dir.path().c_str()) == 0, "the run's own folder");
        const Script s = script();
        use_demo_folder_in_process(dir);
        env_set("VORNAX_NO_PLAYLOG", "1");
        env_set("VORNAX_SCENE", "1");
        env_set("VORNAX_SCENE_WINDOW", "1");
        env_set("SDL_AUDIODRIVER", "dummy");
        env_set("VORNAX_SCENE_FRAMES", std::to_string(s.budget).c_str());
        env_set("VORNAX_TOUCH_PROBE", s.touches.c_str());
        StderrCapture err;
        StdoutCapture out;
        const int code = run_on_low_stack(64ul << 20, [](void*) { return vornax_main(); }, nullptr);
        const std::string text = err.text(), printed = out.text();
        checks.eq(code, 0, "the scene run ends on its frame budget");

        const MgTestGameLog& log = mg_test_game_log();
        const MgMenuSlotCounts& menu = mg_menu_slot_counts();
        checks.eq(log.constructed, 2, "the menu started the game twice");
        checks.eq(log.destroyed, 2, "and both records went");
        checks.eq(log.menu_requests, 2, "each record asked for the menu");
        checks.eq(log.record_frames.size(), 2u, "two records' frames");
        for (std::size_t i = 0; i < log.record_frames.size(); ++i)
            checks.expect(log.record_frames[i] >= static_cast<u32>(kGameFrames),
                          "record " + std::to_string(i) + " played its frames: " + std::to_string(log.record_frames[i]));
        checks.eq(menu.init, 3u, "the menu came up three times");
        checks.eq(menu.cleanup, 2u, "and left twice");
        checks.eq(menu.d2, 2u, "through the slot-16 destructor");
        checks.expect(menu.behavior > 0 && menu.render > 0, "its frames ran and drew");
        checks.eq(scene_state().pendingId, kNoPendingScene, "the menu is the scene at the end");
        checks.eq(mg_menu_selection(), 0, "the game's row was the last chosen");
        checks.eq(mg_current_launch_row().word[0], 361u, "the launch record names the game");
        checks.eq(mg_menu_launch_latch(), 0u, "the menu's init cleared the latch");
        checks.expect(mg_current_minigame() == nullptr, "no current minigame is left");

        // The overlays mounted and every check ran once, on the first entry.
        const std::string mounted = "[scene] ov004+ov006 mounted and all 35 overlay constructors run";
        std::size_t mounts = 0;
        for (std::size_t at = printed.find(mounted); at != std::string::npos; at = printed.find(mounted, at + 1))
            ++mounts;
        checks.eq(mounts, 1u, "the overlays mounted once");

        // Block 3 as the menu's save step wrote it: the records set once, the
        // game's row played.
        static u8 block[kSaveExtraRecordSize];
        const s32 read = run_on_low_stack(
            1ul << 20, [](void*) { return save_block_read(block, kSaveExtraRecordSize, kSaveExtraSlot); }, nullptr);
        checks.eq(read, kSaveBlockOk, "block 3 reads back");
        checks.expect((word_at(block + kMgMenuUnlockOffset) & kMgMenuRecordsInitialised) != 0,
                      "block 3: the records were set");
        checks.eq(block[kMgMenuPlayedByteOffset] & 1, 1, "block 3: row 0 played");
        checks.eq(int(mg_menu_save_pending()), 0, "nothing left to save");
        checks.expect(mg_menu_row_played(0), "row 0 played");
        checks.contains(text, "[scene] 1 = SCENE_TITLE", "the run started at the title");
    });
}

// The real program (a child in a folder of its own) in a scene run of the
// menu prints the menu's summary at its exit: the back button touched near
// the budget's end leaves the title's request pending. The launch record is
// the demo's own (scene 361) while no menu has launched anything.
TEST(MinigameMenuRoad, ASceneRunOfTheMenuPrintsItsSummaryAtExit) {
    struct Case {
        const char* touches;
        const char* selection_line;
        const char* pending_line;
    };
    const Case cases[] = {
        {"", "[mgm] selection: data_0208a174 = -1 (-1 = nothing picked), row base data_0208a170 = 0, launch latch data_0209b2fc = 0, picked scene id = 361\n",
         "[mgm] pending scene id data_02092664 = 391 (the scene the menu asked Scene::SetSceneToSpawn for)\n"},
        {"40-43:232:160", "[mgm] selection: data_0208a174 = -1 (-1 = nothing picked), row base data_0208a170 = 0, launch latch data_0209b2fc = 0, picked scene id = 361\n",
         "[mgm] pending scene id data_02092664 = 1 (the scene the menu asked Scene::SetSceneToSpawn for)\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        place_demo_cartridge(dir);
        std::map<std::string, std::string> env = {{"VORNAX_SCENE", "5"}, {"VORNAX_SCENE_FRAMES", "70"}};
        if (*c.touches) env["VORNAX_TOUCH_PROBE"] = c.touches;
        const VornaxRun run = run_vornax(demo_run_options(dir, env));
        ASSERT_FALSE(run.timed_out) << run.err;
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find("[mgm] slots entered: init 1 clean 0 beh "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.selection_line), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.pending_line), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("[mgm] VTABLE SHAPE"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("[mgm] PACK BROKEN"), std::string::npos) << run.err;
    }
}

}  // namespace
