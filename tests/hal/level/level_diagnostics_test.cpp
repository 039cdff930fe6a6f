// The level diagnostics: the debug spawn's list and refusals, the path binding
// guard, the entrance getters and the FX trace level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "hal/level/level_diagnostics.h"
#include "hal/level/level_diagnostics_services.h"
#include "hal/level/level_boot.h"
#include "hosting/framework/framework_services.h"
#include "qvo/io/io.h"
#include "tests/support/boot_fixture.h"
#include "tests/support/run_vornax.h"
#include "tests/support/thread_child.h"

using testing::HasSubstr;
using testing::Not;

namespace {
u8 g_floor_index = 255;
bool g_have_floor = true;
u8 g_entrances[16 * 2];
int g_entrance_count = 0;
int g_path_count = 0;
}  // namespace

u8* player_floor_path_index(void*) { return g_have_floor ? &g_floor_index : nullptr; }
const u8* level_entrance_words(int* count) {
    *count = g_entrance_count;
    return g_entrance_count ? g_entrances : nullptr;
}
int level_path_count() { return g_path_count; }

namespace {

TEST(DebugSpawn, RefusalsAndTheListsEnd) {
    struct Rec {
        int none;
    } r{};
    // No level is booted and no actor 11 exists; no player yet.
    ChildRun run = run_in_child({{"VORNAX_SPAWN_ACTOR", "338, 19:2@1 ,abc,5"}}, r, [](Rec&) { run_low([] { debug_spawn_from_env(); }); });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("  [dbgspawn] no player yet, spawning actor 338 at the origin\n"));
    EXPECT_THAT(run.err, HasSubstr("  [dbgspawn] actor 338 is CASTLE_WATER (ov009) and level "));
    EXPECT_THAT(run.err, HasSubstr(" is booted, so its overlay's static initialisers never ran -- refusing"));
    EXPECT_THAT(run.err, HasSubstr("  [dbgspawn] REFUSED actor 19 (BRICK_BLOCK_SWITCH_ACTIVATED): its ROM Behavior walks the "
                                   "actor list for a partner actor 11 (EXCLAMATION_SWITCH), this level has none, and that "
                                   "search never ends -- skipping this spawn; spell 11,19 to spawn the pair\n"));
    EXPECT_THAT(run.err, HasSubstr("  [dbgspawn] VORNAX_SPAWN_ACTOR: cannot read an id at \"abc,5\"\n"));
    // The list stops at the item it cannot read.
    EXPECT_THAT(run.err, Not(HasSubstr("actor 5 ")));
}

TEST(DebugSpawn, TheOneUpLogoGetsItsOwnParameterUnlessOneIsSpelled) {
    struct Rec {
        int none;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_SPAWN_ACTOR", "331,0x14b:0"}}, r, [](Rec&) { run_low([] { debug_spawn_from_env(); }); });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Only the item without a colon is told about the default parameter.
    std::string line = "  [dbgspawn] actor 331: no :param given, using the ROM's own 8 (param 0 is outside this "
                       "class's domain; spell :0 to force it)\n";
    std::size_t first = run.err.find(line);
    ASSERT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(line, first + 1), std::string::npos);
    EXPECT_THAT(run.err, HasSubstr("param 0x8 at (0, 0, 0) yaw 0000 area 0 -> "));
    EXPECT_THAT(run.err, HasSubstr("param 0x0 at (0, 0, 0) yaw 0000 area 0 -> "));
}

TEST(PathBindingGuard, ImpossibleBindingsAreClearedAndReportedOnce) {
    struct Case {
        u8 index;
        int count;
        u8 nodes;
        int cleared;
        const char* line;  // or null
    };
    const Case cases[] = {
        {255, 4, 2, 0, nullptr},
        {1, 4, 3, 0, nullptr},
        {1, 4, 4, 1, "  [path] ASSERT: binding 1 has 4 nodes and the node walk holds 3"},
        {6, 4, 2, 1, "  [path] ASSERT: binding 6 has -1 nodes and the node walk holds 3"},
        {40, 4, 2, 1, nullptr},  // not below 32: no line
        {2, 0, 2, 1, "  [path] ASSERT: binding 2 has -1 nodes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.index));
        struct Rec {
            int cleared;
            u8 after;
            int again;
        } r{};
        g_floor_index = c.index;
        g_path_count = c.count;
        ChildRun run = run_in_child({}, r, [&](Rec& out) {
            u8* table = level_path_table();
            for (int i = 0; i < 8; ++i) table[6 * i + 2] = c.nodes;
            int player = 0;
            out.cleared = path_binding_guard(&player);
            out.after = g_floor_index;
            g_floor_index = c.index;
            out.again = path_binding_guard(&player);
        });
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.cleared, c.cleared);
        EXPECT_EQ(r.again, c.cleared);
        EXPECT_EQ(r.after, c.cleared ? 255 : c.index);
        if (c.line) {
            std::size_t at = run.err.find(c.line);
            EXPECT_NE(at, std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("[path] ASSERT", at + std::strlen(c.line)), std::string::npos) << "reported twice";
        } else {
            EXPECT_THAT(run.err, Not(HasSubstr("[path] ASSERT")));
        }
    }
}

TEST(LevelGetters, EntranceRecordsAreBoundedByTheirTable) {
    std::memset(g_entrances, 0, sizeof g_entrances);
    auto put16 = [](int at, s16 v) {
        g_entrances[at] = u8(u16(v));
        g_entrances[at + 1] = u8(u16(v) >> 8);
    };
    put16(16 + 2, -100);
    put16(16 + 4, 200);
    put16(16 + 6, 300);
    put16(16 + 10, -0x4000);
    g_entrance_count = 2;
    s32 x = 7, y = 7, z = 7, yaw = 7;
    EXPECT_EQ(level_entrance_record(-1, &x, &y, &z, &yaw), 0);
    EXPECT_EQ(level_entrance_record(2, &x, &y, &z, &yaw), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(level_entrance_record(1, &x, &y, &z, &yaw), 1);
    EXPECT_EQ(x, -100);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(z, 300);
    EXPECT_EQ(yaw, -0x4000);
    EXPECT_EQ(level_entrance_count(), 2);
    g_entrance_count = 0;
    EXPECT_EQ(level_entrance_record(0, &x, &y, &z, &yaw), 0);
    int count = 5;
    EXPECT_EQ(level_entrance_table(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(LevelGetters, TheFxTraceLevel) {
    struct Case {
        const char* value;  // null: unset
        int level;
    };
    const Case cases[] = {{nullptr, 0}, {"3", 3}, {"0", 1}, {"yes", 1}, {"-2", 1}};
    for (const Case& c : cases) {
        struct Rec {
            int level;
        } r{};
        ChildEnv env;
        if (c.value) env["VORNAX_FX_TRACE"] = c.value;
        run_in_child(env, r, [](Rec& out) { out.level = fx_trace_level(); });
        EXPECT_EQ(r.level, c.level) << (c.value ? c.value : "unset");
    }
}

}  // namespace

namespace {

TEST(CrossingShot, ListedFramesWriteThePictureAndTheRegisters) {
    TempDir folder;
    struct Rec {
        bool ok;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_CROSSING_SHOT", "2,5"}}, r, [&](Rec& out) {
        if (!child_registers_ready()) return;
        out.ok = true;
        if (chdir(folder.path().c_str()) != 0) return;
        io_write(0x04000000, 0x12345678, 4);
        io_write(0x04000243, 0x99, 1);
        crossing_shot(1);
        crossing_shot(2);
    });
    ASSERT_TRUE(r.ok) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[cross] f2 wrote crossing_f2.bmp (ok) and crossing_f2_subB.bmp ("));
    EXPECT_THAT(run.err, HasSubstr("[cross] f2 DISPCNT 12345678/"));
    EXPECT_THAT(run.err, HasSubstr("[cross] f2 VRAMCNT A-I "));
    EXPECT_THAT(run.err, HasSubstr(" 99 "));
    EXPECT_THAT(run.err, Not(HasSubstr("[cross] f1 ")));
    EXPECT_TRUE(folder.exists("crossing_f2.bmp"));
    EXPECT_FALSE(folder.exists("crossing_f1.bmp"));
}

}  // namespace

namespace {
u8 g_flags2 = 0;
u8 g_globals[204];
u32 g_globals_word = 0;
}  // namespace

u8 save_record_flags2() { return g_flags2; }
u8* level_globals_block() { return g_globals; }
u32* level_globals_word() { return &g_globals_word; }

namespace {

TEST(IntroWatch, ALineForEachChangeOfTheBit) {
    struct Rec {
        int none;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_INTRO_WATCH", "1"}}, r, [](Rec&) {
        g_flags2 = 0x80;
        intro_flag_watch();  // the first frame only takes the bit
        intro_flag_watch();
        g_flags2 = 0x7F;
        intro_flag_watch();
        g_flags2 = 0xFF;
        intro_flag_watch();
        intro_file_watch("boot");
    });
    std::size_t down = run.err.find("  [intro] flags2 bit 7 1 -> 0\n");
    ASSERT_NE(down, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("[intro]"), down + 2) << "the first frame printed";
    EXPECT_NE(run.err.find("  [intro] flags2 bit 7 0 -> 1\n", down), std::string::npos);
    EXPECT_THAT(run.err, HasSubstr("  [watch] boot                         data_ov085_02130744 fileID 0 numRefs 0 filePtr "));
    ChildRun off = run_in_child({}, r, [](Rec&) {
        g_flags2 = 0;
        intro_flag_watch();
        g_flags2 = 0x80;
        intro_flag_watch();
    });
    EXPECT_THAT(off.err, Not(HasSubstr("[intro]")));
}

TEST(LevelGlobals, TheSavestateHooksPutTheBlockBack) {
    for (int i = 0; i < 204; ++i) g_globals[i] = u8(i);
    g_globals_word = 0x12345678;
    level_globals_restore_copy();  // nothing saved yet: nothing changes
    EXPECT_EQ(g_globals[5], 5);
    level_globals_save_copy();
    std::memset(g_globals, 0xEE, sizeof g_globals);
    g_globals_word = 0;
    level_globals_restore_copy();
    for (int i = 0; i < 204; ++i) ASSERT_EQ(g_globals[i], u8(i)) << i;
    EXPECT_EQ(g_globals_word, 0x12345678u);
}

}  // namespace

namespace {

TEST(StageTree, TheReportWithoutAStageOrScene) {
    struct Rec {
        int none;
    } r{};
    ChildRun run = run_in_child({}, r, [](Rec&) { run_low([] { stage_tree_report(nullptr, "PLAYER"); }); });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[stage] tree: head "));
    EXPECT_THAT(run.err, HasSubstr(", Stage node (nil), Stage flags 00, spawn parent node (nil)\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("PLAYER")));
}

}  // namespace
