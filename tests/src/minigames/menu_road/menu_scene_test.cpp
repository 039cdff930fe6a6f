// The minigame menu's rules on a menu object of the test's own, in a process
// where the program built from the synthetic set has booted the demo
// cartridge (a short scene run of the menu): its files, tables, save blocks
// and services are the program's. Each case starts the object with the
// menu's InitResources, then runs its Behavior frame by frame with the
// stylus as the case scripts it, and its CleanupResources where the case
// leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/startup/startup.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "qvo/backup/backup.h"
#include "qvo/backup/backup_services.h"
#include "qvo/backup/save_blocks.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/game_services.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/minigames/framework/launch_row.h"
#include "src/minigames/hosting/mg_hosting.h"
#include "src/minigames/hosting/mg_raw_traps.h"
#include "src/minigames/menu/mg_menu_save.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "tests/support/demo_road.h"
#include "tests/support/fresh_process.h"
#include "tests/support/mg_test_game.h"
#include "tests/support/run_vornax.h"

namespace {

// The demo's rows: row 0 the synthetic game (record index 0, every record
// against 9999), row 1 (record index 1, the first record only against 9999,
// defaults 12, 0, 0, 0, 0), row 6 (no limit), row 24 group 0's position 6.
constexpr int kRowAllFive = 0, kRowFirstOnly = 1, kRowNoLimit = 6, kRowPage2 = 24;
constexpr u16 kGameScene = 361;  // row 0's

// The menu object lives in main memory, where the game's records live.
constexpr u32 kMenuAt = 0x02310000;
dScMiniGm_c& menu() { return *reinterpret_cast<dScMiniGm_c*>(std::uintptr_t{kMenuAt}); }

struct Stylus {
    bool touching = false;
    s32 x = 0, y = 0;
};
Stylus g_last;

// Runs `body` on a low stack, as the program's game thread runs the game (a
// case runs whole on one).
bool g_on_low = false;
void low(const std::function<void()>& body) {
    if (g_on_low) return body();
    g_on_low = true;
    run_on_low_stack(
        8ul << 20,
        [](void* b) {
            (*static_cast<const std::function<void()>*>(b))();
            return 0;
        },
        const_cast<std::function<void()>*>(&body));
    g_on_low = false;
}

void idle_fader() {
    Scene::SetFaders(reinterpret_cast<Fader*>(default_fader()));
    FaderOps::SetToStart(reinterpret_cast<Fader*>(default_fader()));
}

// One frame of the menu with the stylus at (x, y) (or up): a touch is new on
// the frame it goes down.
void frame(Stylus s = {}) {
    u8* record = PadState_InputRecords() + kInputRecordBytes * static_cast<u32>(GetLocalPlayerIndex());
    record[0] = s.touching;
    record[1] = s.touching && !g_last.touching;
    record[2] = static_cast<u8>(s.x);
    record[3] = static_cast<u8>(s.y);
    g_last = s;
    low([] { menu().Behavior(); });
}
void frames(int n, Stylus s = {}) {
    for (int i = 0; i < n; ++i) frame(s);
}

// A fresh menu object: InitResources, then the screen shown.
void start_menu() {
    std::memset(&menu(), 0, sizeof(dScMiniGm_c));
    g_last = {};
    low([] { menu().InitResources(); });
    idle_fader();
}

// The save data as a case leaves it before the menu starts: records set to
// their defaults once, nothing played, nothing pending.
void settled_save(u32 unlock = 0) {
    const MgMenuSave save = mg_menu_save();
    *save.unlock = unlock | kMgMenuRecordsInitialised;
    *save.played = 0;
    *save.playedByte = 0;
    mg_menu_save_pending() = 0;
    mg_menu_saving_notice() = 0;
    mg_menu_selection() = -1;
    mg_menu_row_base() = 0;
    mg_menu_page() = 0;
    mg_menu_launch_latch() = 0;
    mg_menu_return_to_level() = 0;
    scene_state().pendingId = kNoPendingScene;
}

// Block 3 read back (into the program's own data, where the card code's
// 32-bit words can point).
std::vector<u8> block3() {
    static u8 block[kSaveExtraRecordSize];
    low([] { save_block_read(block, kSaveExtraRecordSize, kSaveExtraSlot); });
    return std::vector<u8>(block, block + kSaveExtraRecordSize);
}
u32 word_of(const std::vector<u8>& block, u32 offset) {
    u32 v;
    std::memcpy(&v, block.data() + offset, 4);
    return v;
}
std::vector<u32> records(int row) {
    const u32* r = mg_menu_row_records(row);
    return r ? std::vector<u32>(r, r + 5) : std::vector<u32>{};
}

// The program boots the demo cartridge: a scene run of the menu, a few frames.
void boot(Checks& checks) {
    static TempDir dir;
    place_demo_cartridge(dir);
    checks.expect(chdir(dir.path().c_str()) == 0, "the run's own folder");
    use_demo_folder_in_process(dir);
    env_set("VORNAX_NO_PLAYLOG", "1");
    env_set("VORNAX_SCENE", "5");
    env_set("VORNAX_SCENE_FRAMES", "4");
    env_unset("DISPLAY");
    env_unset("WAYLAND_DISPLAY");
    const int code = run_on_low_stack(64ul << 20, [](void*) { return vornax_main(); }, nullptr);
    checks.eq(code, 0, "the scene run of the menu");
    checks.expect(mg_launch_table() != nullptr, "the demo's launch table is bound");
}

constexpr Stylus kIcon0{true, 80, 50};       // page 0, position 0
constexpr Stylus kBack{true, 232, 160};      // the back button
constexpr Stylus kRightArrow{true, 232, 96};  // page 0's arrow
Stylus tab(int k, s32 dy = 20) { return {true, 24, 2 + 48 * k + dy}; }

TEST(MinigameMenu, TheFirstMenuOfANewSaveSetsTheDefaultsAndSavesBeforeInput) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        boot(checks);
        low([&] {
            struct Case {
                const char* what;
                bool fader_idle;  // during the first frame
                bool saved_after_first;
            };
            const Case cases[] = {{"the screen shown", true, true}, {"still fading in", false, false}};
            for (const Case& c : cases) {
                settled_save();
                *mg_menu_save().unlock = 0;  // a new save: the records never set
                u32* list = mg_menu_row_records(kRowFirstOnly);
                list[0] = 77;
                list[1] = 66;
                start_menu();
                const std::string at = std::string(c.what) + ": ";
                checks.expect((*mg_menu_save().unlock & kMgMenuRecordsInitialised) != 0, at + "bit 31 set at init");
                checks.expect(records(kRowFirstOnly) == std::vector<u32>({12, 0, 0, 0, 0}), at + "row 1's defaults");
                checks.eq(int(mg_menu_save_pending()), 1, at + "the save is pending");
                checks.eq(int(soft_reset_inhibit()), 1, at + "the saving notice holds the soft reset");
                if (!c.fader_idle) FaderOps::SetToEnd(reinterpret_cast<Fader*>(default_fader()));
                frame(kIcon0);  // the touch is new on the save's frame
                checks.eq(int(mg_menu_save_pending()), c.saved_after_first ? 0 : 1, at + "the save step");
                checks.eq(mg_menu_selection(), -1, at + "no input while the save is pending");
                checks.eq(int(menu().launched), 0, at + "nothing launched");
                if (!c.saved_after_first) continue;
                checks.eq(int(soft_reset_inhibit()), 0, at + "the notice is down");
                const std::vector<u8> block = block3();
                checks.expect((word_of(block, kMgMenuUnlockOffset) & kMgMenuRecordsInitialised) != 0,
                              at + "block 3 holds bit 31");
                const u32 table = static_cast<u32>(data_0209caf4() - data_0209cae4());
                checks.eq(word_of(block, table + 5 * 4), 12u, at + "block 3 holds row 1's first default");
                frame();
                frame(kIcon0);
                checks.eq(mg_menu_selection(), kRowAllFive, at + "the next new touch picks the icon");
            }
        });
    });
}

TEST(MinigameMenu, APlayedGameLosesItsBadgeAndTheNextMenuWritesTheSave) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        boot(checks);
        low([&] {
            struct Case {
                int row;
                bool played_before;
                bool pending;  // after the cleanup
            };
            const Case cases[] = {{0, false, true}, {7, false, true}, {9, false, true}, {35, false, true}, {9, true, false},
                                  {-1, false, false}};
            for (const Case& c : cases) {
                const std::string at = "row " + std::to_string(c.row) + (c.played_before ? " played" : "") + ": ";
                settled_save(0x0FFFFFFF);
                if (c.played_before) mg_menu_mark_played(c.row);
                const MgMenuSave save = mg_menu_save();
                const u32 word_before = *save.played;
                const u8 byte_before = *save.playedByte;
                mg_menu_selection() = c.row;
                low([] { menu().CleanupResources(); });
                checks.eq(int(mg_menu_save_pending()), c.pending ? 1 : 0, at + "save pending");
                if (c.row >= 0) checks.expect(mg_menu_row_played(c.row), at + "played");
                // No other bit changes.
                const u32 word_bit = c.row >= 8 ? 1u << (c.row - 8) : 0;
                const u8 byte_bit = c.row >= 0 && c.row < 8 ? static_cast<u8>(1u << c.row) : 0;
                checks.eq_hex(*save.played, word_before | word_bit, at + "the played word");
                checks.eq_hex(*save.playedByte, byte_before | byte_bit, at + "the played byte");
                if (!c.pending) continue;
                // The next visit: the notice is raised, the first frame writes block 3.
                start_menu();
                checks.eq(int(soft_reset_inhibit()), 1, at + "the saving notice");
                frame();
                checks.eq(int(mg_menu_save_pending()), 0, at + "written");
                const std::vector<u8> block = block3();
                checks.eq_hex(word_of(block, kMgMenuPlayedOffset), *save.played, at + "block 3's played word");
                checks.eq_hex(block[kMgMenuPlayedByteOffset], *save.playedByte, at + "block 3's played byte");
            }
        });
    });
}

TEST(MinigameMenu, ADragChangesTheGroupAfterThirtyFramesOnOneTabAFreshTapAtOnce) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        boot(checks);
        low([&] {
            struct Case {
                const char* what;
                std::vector<std::pair<int, Stylus>> script;  // frames of each stylus position
                s32 base, hovered;
            };
            const Case cases[] = {
                {"a tap on tab 2", {{1, tab(2)}}, 2, 2},
                {"a tap, then a drag onto tab 3 for 30 frames", {{1, tab(1)}, {30, tab(3)}}, 1, 3},
                {"a tap, then a drag onto tab 3 for 31 frames", {{1, tab(1)}, {31, tab(3)}}, 3, 3},
                {"a drag over tab 2 to tab 3, 31 frames on tab 3", {{1, tab(1)}, {10, tab(2)}, {31, tab(3)}}, 3, 3},
                {"a drag over tab 2 to tab 3, 30 frames on tab 3", {{1, tab(1)}, {10, tab(2)}, {30, tab(3)}}, 1, 3},
                {"a drag back to the shown tab", {{1, tab(1)}, {10, tab(2)}, {40, tab(1)}}, 1, 1},
                {"a held touch once the timer ran out", {{1, tab(1)}, {40, {}}, {1, tab(1)}, {1, tab(2, 30)}}, 2, 2},
                {"a stylus beside the tabs", {{1, {true, 60, 60}}}, 0, 0},
            };
            for (const Case& c : cases) {
                settled_save();
                start_menu();
                for (const auto& [n, s] : c.script) frames(n, s);
                checks.eq(mg_menu_row_base(), c.base, std::string(c.what) + ": the shown group");
                checks.eq(menu().hoveredGroup, c.hovered, std::string(c.what) + ": the hovered group");
            }
        });
    });
}

TEST(MinigameMenu, TheArrowsNeedAPositionSixToEightUnlockedSomewhere) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        boot(checks);
        low([&] {
            struct Case {
                const char* what;
                u32 unlock;
                s32 press;  // rightPress after the touch
                u8 page;    // after the press ran out and the scroll ended
                s32 scroll;
            };
            const Case cases[] = {
                {"nothing past position 5", 0x0000FFFF, 0, 0, 0},
                {"row 24 (group 0, position 6)", 1u << (kRowPage2 - 8), 18, 1, kMgMenuPageScroll},
                {"row 35 (group 3, position 8)", 1u << 27, 18, 1, kMgMenuPageScroll},
            };
            for (const Case& c : cases) {
                settled_save(c.unlock);
                start_menu();
                frame(kRightArrow);
                checks.eq(menu().rightPress, c.press, std::string(c.what) + ": the right arrow's press");
                frames(18 + 176 / 8 + 2);
                checks.eq(int(mg_menu_page()), int(c.page), std::string(c.what) + ": the page");
                checks.eq(menu().scrollX, c.scroll, std::string(c.what) + ": the scroll");
                checks.eq(int(menu().scrolling), 0, std::string(c.what) + ": the scroll ended");
            }
        });
    });
}

TEST(MinigameMenu, AnIconAndTheBackButtonNeverBothRun) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        boot(checks);
        low([&] {
            struct Case {
                const char* what;
                Stylus first, second;
                s32 selection, back_press;
                u16 pending_scene;  // after 30 frames more
            };
            const Case cases[] = {
                {"the icon, then the back button", kIcon0, kBack, kRowAllFive, 0, kGameScene},
                {"the back button, then the icon", kBack, kIcon0, -1, 26, 1},
                {"a locked icon, then the back button", {true, 80, 120}, kBack, -1, 28, 1},
            };
            for (const Case& c : cases) {
                settled_save();  // rows 0 to 7 unlocked; position 3 of group 0 is row 12, locked
                start_menu();
                frame(c.first);
                frame();
                frame(c.second);
                const std::string at = std::string(c.what) + ": ";
                checks.eq(mg_menu_selection(), c.selection, at + "the selection");
                checks.eq(menu().backPress, c.back_press, at + "the back button's press");
                frames(30);
                checks.eq(scene_state().pendingId, c.pending_scene, at + "the scene asked for");
                checks.eq(int(menu().launched), 1, at + "launched");
            }
        });
    });
}

TEST(MinigameMenu, AStoredRecordAboveItsLimitGetsTheDefaultsBack) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        boot(checks);
        low([&] {
            struct Case {
                int row;
                std::vector<u32> stored, after;
                bool pending;
            };
            const Case cases[] = {
                {kRowFirstOnly, {10000, 0, 0, 0, 0}, {12, 0, 0, 0, 0}, true},
                {kRowFirstOnly, {9999, 0, 0, 0, 0}, {9999, 0, 0, 0, 0}, false},
                {kRowFirstOnly, {5, 0, 0, 0, 10000}, {5, 0, 0, 0, 10000}, false},  // the first only
                {kRowAllFive, {5, 0, 0, 0, 10000}, {0, 0, 0, 0, 0}, true},
                {kRowAllFive, {0xFFFFFFFF, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, true},  // unsigned
                {kRowNoLimit, {0xFFFFFFFF, 5, 5, 5, 5}, {0xFFFFFFFF, 5, 5, 5, 5}, false},
            };
            for (const Case& c : cases) {
                settled_save();
                std::memcpy(mg_menu_row_records(c.row), c.stored.data(), 20);
                start_menu();
                const std::string at = "row " + std::to_string(c.row) + " stored " + std::to_string(c.stored[0]) + "..." +
                                       std::to_string(c.stored[4]) + ": ";
                checks.expect(records(c.row) == c.after, at + "the records after init");
                checks.eq(int(mg_menu_save_pending()), c.pending ? 1 : 0, at + "save pending");
            }
        });
    });
}

// ---- A save write that fails ----

// The save file's path made unwritable (something that is no file stands
// there, which no write replaces, whoever runs the test) and good again.
struct SavePath {
    std::string path = backup_save_path(), aside = path + ".aside";
    bool moved = false;
    bool block() {
        moved = std::rename(path.c_str(), aside.c_str()) == 0;
        return mkdir(path.c_str(), 0700) == 0;
    }
    bool open() {
        const bool removed = rmdir(path.c_str()) == 0;
        if (moved && std::rename(aside.c_str(), path.c_str()) != 0) return false;
        moved = false;
        return removed;
    }
};

constexpr const char* kGaveUp = "[mgm] the minigame records could not be saved (3 writes of save block 3 failed); "
                                "the menu goes on without saving them, and the next save writes them\n";

// A pending save whose write fails stays pending (input held, the notice up)
// and is written again on the next frames, up to three writes: one that then
// succeeds puts the records into block 3; one that keeps failing gives up with
// one line and the menu takes input again. Where saving is off (game mode 2)
// the write touches nothing and is no failure.
TEST(MinigameMenu, AFailedSaveIsWrittenAgainOnTheNextFramesThenGivenUpWithOneLine) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        boot(checks);
        low([&] {
            struct Case {
                const char* what;
                int failing;   // frames whose write fails (-1: every one)
                u8 game_mode;
                int pending_frames;  // frames the save stays pending
                bool in_block;       // the records reach block 3
                int gave_up;         // lines
            };
            const Case cases[] = {
                {"one failed write, then a good one", 1, 0, 1, true, 0},
                {"two failed writes, then a good one", 2, 0, 2, true, 0},
                {"a write that keeps failing", -1, 0, 2, false, 1},
                {"saving off", 0, 2, 0, false, 0},
            };
            u32 stamp = 100;
            for (const Case& c : cases) {
                const std::string at = std::string(c.what) + ": ";
                settled_save();
                u32* list = mg_menu_row_records(kRowAllFive);
                list[0] = ++stamp;  // a changed record, not yet saved
                mg_menu_save_pending() = 1;
                start_menu();
                game_mode_set(c.game_mode);
                SavePath save;
                const bool failing = c.failing != 0;
                if (failing) checks.expect(save.block(), at + "the save path made unwritable");
                StderrCapture err;
                int frame_number = 0, pending_frames = 0;
                for (; frame_number < 8 && mg_menu_save_pending(); ++frame_number) {
                    if (failing && frame_number == c.failing) checks.expect(save.open(), at + "the save path good again");
                    frame(kIcon0);
                    if (!mg_menu_save_pending()) break;
                    ++pending_frames;
                    checks.eq(int(mg_menu_saving_notice()), 1, at + "the notice is up while the save is pending");
                    checks.eq(mg_menu_selection(), -1, at + "no input while the save is pending");
                }
                if (failing && c.failing < 0) checks.expect(save.open(), at + "the save path good again");
                game_mode_set(0);
                const std::string text = err.text();
                checks.eq(pending_frames, c.pending_frames, at + "frames the save stayed pending");
                checks.eq(int(mg_menu_save_pending()), 0, at + "nothing pending at the end");
                checks.eq(int(mg_menu_saving_notice()), 0, at + "the notice is down");
                int lines = 0;
                for (std::size_t p = text.find(kGaveUp); p != std::string::npos; p = text.find(kGaveUp, p + 1)) ++lines;
                checks.eq(lines, c.gave_up, at + "the line that gives up");
                const u32 place = static_cast<u32>(reinterpret_cast<u8*>(list) - data_0209cae4());
                const bool in_block = word_of(block3(), place) == stamp;
                checks.eq(in_block, c.in_block, at + "the changed record in block 3");
                // The menu is not stuck: the next new touch picks the icon.
                frame();
                frame(kIcon0);
                checks.eq(mg_menu_selection(), kRowAllFive, at + "the next new touch picks the icon");
            }
        });
    });
}

// ---- From an icon to its scene's class ----

// The thirty minigame classes' tables, by scene id, as the demo binds them.
struct ClassTable {
    u16 id;
    MgTableRef table;
};
#define VX_TABLE(Id, Key, Words) {Id, {DataKeyFor<void>("mg.tables." Key).index, Words, Key}}
const ClassTable kClassTables[] = {
    VX_TABLE(361, "cup", 36),         VX_TABLE(362, "memory", 36),      VX_TABLE(363, "memory2", 36),
    VX_TABLE(364, "slot1", 36),       VX_TABLE(365, "slot3", 36),       VX_TABLE(366, "garro", 36),
    VX_TABLE(367, "sound", 36),       VX_TABLE(368, "pachinko", 36),    VX_TABLE(369, "pachinko2", 36),
    VX_TABLE(370, "bomroom", 36),     VX_TABLE(371, "amida", 37),       VX_TABLE(372, "jump", 36),
    VX_TABLE(373, "jump2", 36),       VX_TABLE(374, "curling", 36),     VX_TABLE(375, "curling2", 36),
    VX_TABLE(376, "smartball", 36),   VX_TABLE(377, "snowball", 36),    VX_TABLE(378, "coin", 36),
    VX_TABLE(379, "card", 36),        VX_TABLE(380, "panel", 36),       VX_TABLE(381, "mcarlo", 36),
    VX_TABLE(382, "mcarlo2", 36),     VX_TABLE(383, "roulette", 36),    VX_TABLE(384, "trampoline", 36),
    VX_TABLE(385, "trampoline2", 36), VX_TABLE(386, "tsubomin", 36),    VX_TABLE(387, "pallow", 36),
    VX_TABLE(388, "bsc", 36),         VX_TABLE(389, "esp3d", 36),       VX_TABLE(390, "flower", 36),
};
#undef VX_TABLE

// The icon of a position on its page (the middle of its box).
Stylus icon(int position) {
    if (position < 6) return {true, 64 + 48 * (position % 3) + 24, 24 + 72 * (position / 3) + 36};
    return {true, 96 + 48 * (position - 6) + 24, 90};
}

// The program's process frames until the scene latch is down (the scene that
// was spawned last is freed); false when it stays up.
bool frames_until_latch_down(int most) {
    for (int f = 0; f < most && scene_state().latch; ++f) ProcessManager::StepFrame();
    return scene_state().latch == 0;
}

// What a spawn in a child leaves on its stderr: the trap's line, then the
// current scene (the object the spawn made, current from its
// BeforeInitResources on) as an exit handler sees it.
void report_current_scene() {
    const dScene_c* scene = scene_state().current.get();
    std::fprintf(stderr, "[road] current scene %u runs %08X\n", scene ? unsigned(scene->profileId) : 0u,
                 scene ? scene->seat : 0u);
    std::fflush(stderr);
    _exit(3);  // the exit's other handlers are the parent's
}
struct ChildSpawn {
    int code = -1;
    std::string err;
};
ChildSpawn spawn_in_child() {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        std::atexit(report_current_scene);
        const fBase_c* made = Scene::SpawnIfNecessary();
        std::fprintf(stderr, "[road] the spawn returned %s\n", made ? "an object" : "nothing");
        std::fflush(stderr);
        _exit(0);
    }
    close(fds[1]);
    ChildSpawn out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.err.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) out.code = WEXITSTATUS(status);
    return out;
}

// Each of the 36 launch rows made selectable the way the save data makes it
// (its unlock bit, its group shown, its page), its icon touched: the menu asks
// for the row's scene, and the scene machinery spawns that id's class. The
// game the program has (the test game, scene 361) is spawned, run and freed
// the program's way in this process; a class whose game is not built spawns
// in a child, where its InitResources (a raw slot) reaches its trap: the line
// names the class and its table's word, and the spawned object is that id's,
// on that id's table.
TEST(MinigameMenu, EveryRowsIconSpawnsItsScenesClassThroughTheSceneRoad) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        boot(checks);
        low([&] {
            const MgLaunchRow* rows = mg_launch_table();
            const s32* bases = mg_menu_tab_row_bases();
            if (!rows || !bases) return checks.expect(false, "the launch table and the tab bases");
            // The booted menu scene goes first, the way a scene leaves.
            if (dScene_c* booted = scene_state().current.get(); booted && scene_state().latch) booted->MarkForDestruction();
            checks.expect(frames_until_latch_down(16), "the booted scene is freed");
            std::set<u16> reached;
            for (int row = 0; row < kMgMenuRows; ++row) {
                const u16 id = static_cast<u16>(rows[row].word[0] & 0xFFFF);
                const std::string at = "row " + std::to_string(row) + " (scene " + std::to_string(id) + "): ";
                const int group = row % kMgMenuGroups, position = row / kMgMenuGroups;
                checks.eq(bases[group], group, at + "its group's row base");
                settled_save(row >= 8 ? 1u << (row - 8) : 0);
                mg_menu_row_base() = bases[group];
                mg_menu_page() = position >= 6 ? 1 : 0;
                start_menu();
                frame(icon(position));
                checks.eq(mg_menu_selection(), row, at + "the icon picks the row");
                checks.eq(scene_state().pendingId, id, at + "the scene asked for");
                checks.eq(scene_state().pendingParam, rows[row].word[1], at + "its parameter");
                const ClassTable* cls = nullptr;
                for (const ClassTable& c : kClassTables)
                    if (c.id == id) cls = &c;
                if (!cls) {
                    checks.expect(false, at + "a minigame id");
                    continue;
                }
                reached.insert(id);
                // The registry's record of the id: the program's game for the
                // id it has, the id's hosting row's create function otherwise.
                const SpawnInfo* record = profile_record(id);
                const MgCreate want = id == kMgTestGameScene ? &mg_test_game_factory : mg_scene_create(id);
                checks.eq_hex(record ? record->factory.raw : 0u, p32_narrow(reinterpret_cast<const void*>(want)),
                              at + "the registry's factory");
                if (id == kMgTestGameScene) {
                    const int destroyed = mg_test_game_log().destroyed;
                    const fBase_c* made = Scene::SpawnIfNecessary();
                    checks.expect(made != nullptr, at + "spawned");
                    if (!made) continue;
                    checks.eq(unsigned(made->profileId), unsigned(id), at + "the object's process id");
                    checks.eq_hex(made->seat, p32_narrow(&mg_test_game_seat()), at + "the object runs the game's table");
                    checks.expect(scene_state().current.get() == made, at + "the current scene");
                    scene_state().current->MarkForDestruction();
                    checks.expect(frames_until_latch_down(16), at + "freed");
                    checks.eq(mg_test_game_log().destroyed, destroyed + 1, at + "the game's record went");
                    continue;
                }
                const u32* table = mg_table_words(cls->table);
                checks.expect(table != nullptr, at + "its table is bound");
                if (!table) continue;
                const ChildSpawn child = spawn_in_child();
                checks.eq(child.code, 3, at + "the spawn reached one of the class's traps: " + child.err);
                // The first raw slot the spawn dispatches: InitResources, or a
                // 3D base's own slot its BeforeInitResources asks first.
                const std::string head = std::string("UNHOSTED: ") + mg_class_name(id) + " slot ";
                const std::size_t found = child.err.find(head);
                checks.expect(found != std::string::npos, at + "the trap names the class: " + child.err);
                if (found == std::string::npos) continue;
                const int slot = std::atoi(child.err.c_str() + found + head.size());
                char line[160], current[80];
                std::snprintf(line, sizeof line, "%s%d (%s) still holds the cartridge word %08X that no seat replaced",
                              head.c_str(), slot, mg_slot_name(slot), mg_trapped_word(table, slot));
                std::snprintf(current, sizeof current, "[road] current scene %u runs %08X\n", unsigned(id),
                              p32_narrow(table));
                checks.expect(mg_trapped_word(table, slot) != 0, at + "the slot is one the fill left raw");
                checks.contains(child.err, line, at + "the trap's line");
                checks.contains(child.err, current, at + "the spawned object");
            }
            checks.eq(reached.size(), std::size_t{30}, "the thirty ids");
            checks.expect(*reached.begin() == 361 && *reached.rbegin() == 390, "361 to 390");
        });
    });
}

}  // namespace
