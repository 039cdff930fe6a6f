// The level boot as the program runs it on the demo cartridge: the start-up's
// boot of level 1 in the Stage it builds, and a level change's boot of the
// same level in that Stage. Its steps in their order, the switches that act on
// the first boot only, the seeds, the shared models, the versus star order and
// the opening's gate. Every case plays in a child of its own (the switches and
// latches are read once a process).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hal/level/level_boot.h"
#include "hal/level/level_diagnostics.h"
#include "hal/level/level_services.h"
#include "platform/fixed_memory.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/common/star_services.h"
#include "src/framework/graph_callback.h"
#include "src/save/save_data.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "src/twod/twod_game.h"
#include "tests/hal/level/demo_boot/demo_boot.h"
#include "tests/support/game_data_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

void expect_in_order(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "[" << line << "] missing after offset " << at << " in:\n" << text;
        at = found + line.size();
    }
}

#define EXPECT_PLAYED(run, r)                                                   \
    do {                                                                        \
        ASSERT_TRUE((r).ok) << (run).err;                                       \
        ASSERT_EQ((run).exit_code, 0) << (run).err;                             \
        EXPECT_EQ((r).values[63], 0u) << "the run ends on its frame budget\n" << (run).err; \
    } while (0)

// After the start-up's boot the game asks for level 1 again at `entrance`
// (and `act`): the frame loop changes the level, which boots it a second time.
void ask_again(u8 entrance, u8 act) {
    LevelWords& w = game_level_words();
    w.pending_level = 1;
    w.pending_entrance = entrance;
    w.pending_act = act;
}

// Frames enough for the change the first boot's hook asks for.
constexpr int kChangeFrames = 90;

TEST(LevelBoot, TheStepsRunInTheirOrder) {
    Record r;
    BootHooks hooks;
    hooks.before = [](int boot, Record& rec) {
        if (boot != 1) return;
        rec.values[5] = static_cast<u64>(static_cast<s64>(level_descriptor_level()));
        // What the scene before left: its graphics block, the HUD's words.
        static u32 block = 0;
        game_current_graphics_block_set(&block);
        hud_words().slideState = 5;
        hud_words().currentLayer = 2;
        game_display_state_byte() = 9;
        // Cap-icon lists the level before left; characters 0 and 2 unlocked.
        reinterpret_cast<SaveFileRecord*>(data_0209caa0())->unlockWord = 0b101;
        for (CapIconList& list : stage_words().capIcons) list.state = 0xC3;
    };
    hooks.after = [](int boot, Record& rec) {
        if (boot != 1) return;
        rec.values[6] = game_current_graphics_block() == nullptr;
        // The minimap's set-up, part of the boot, then takes the course map's
        // layer (0) for the current layer.
        rec.values[7] = hud_words().slideState == 0 && hud_words().currentLayer == 0 &&
                        hud_words().countdownTimer == 180;
        rec.values[8] = game_display_state_byte();
        rec.values[9] = static_cast<u64>(stage_words().capIcons[0].state) |
                        static_cast<u64>(stage_words().capIcons[1].state) << 8 |
                        static_cast<u64>(stage_words().capIcons[2].state) << 16;
        rec.values[4] = static_cast<u64>(level_descriptor_level());
        rec.values[0] = level_boot_result() != nullptr;
        rec.values[1] = static_cast<u64>(level_current());
        rec.values[2] = game_level_words().current_level;
        rec.values[3] = game_frame_step_word();
    };
    ChildRun run = play_demo_boots({{"VORNAX_MM_STALE", "1"}, {"VORNAX_CANNONS_OPEN", "1"}}, r, 1, hooks);
    EXPECT_PLAYED(run, r);
    EXPECT_EQ(r.values[0], 1u) << "the mounted record comes back";
    EXPECT_EQ(r.values[1], 1u) << "the first boot records the level";
    EXPECT_EQ(r.values[2], 1u) << "the current level byte";
    EXPECT_EQ(r.values[3], 2u) << "the frame step";
    EXPECT_EQ(r.values[4], 1u) << "the mounted descriptor row's level";
    EXPECT_EQ(static_cast<s64>(r.values[5]), -1) << "no row before the first boot";
    EXPECT_EQ(r.values[6], 1u) << "no graphics block of the scene before stays current";
    EXPECT_EQ(r.values[7], 1u) << "the HUD's words at their start values";
    EXPECT_EQ(r.values[8], 0u) << "the display state byte";
    EXPECT_EQ(r.values[9], 0x100010u) << "the cap-icon lists emptied, the unlocked characters marked";
    expect_in_order(run.err, {"[mm-stale] boot entry: area table ", "<note> GX_Enable3D",
                              "[level] 1 = ", "<note> LoadLanguageArchives", "<note> G3_InitDefaultState 31",
                              "<note> subscreen_level_setup", "<note> painting_texture_cache_clear 80",
                              "<note> cannons_open_probe",
                              "<note> current_level_record_set", "[course] sublevel 1 sound row:",
                              "<note> layer mask 0 = 0x11", "[vshud] engine A layer mask seated",
                              "<note> stage_display_setup", "[preload] 12/12 shared models seated\n",
                              "  [wipe] level 1 boot: ", "<note> stage_model_setup",
                              "<note> LoadClsnAndObjects entrance 0", "<note> particle_tracker_check",
                              "[mm-stale] boot done: area table "});
}

// Without a Stage the boot has nothing to run in: the run stops before any of
// its steps, with the one line.
TEST(LevelBoot, ABootWithNoStageStopsTheRun) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& rec) {
        level_boot_run(nullptr, 1);
        rec.values[0] = 1;  // never reached
    });
    EXPECT_EQ(run.signal, SIGABRT) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_THAT(run.err, HasSubstr("FATAL: the level boot ran before the Stage\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("<note> GX_Enable3D")));
    EXPECT_THAT(run.err, Not(HasSubstr("<note> LoadClsnAndObjects")));
}

// A boot without spawn runs no cannon probe and seats no layer mask.
TEST(LevelBoot, TheBootWithoutSpawnRunsNoCannonProbeAndNoLayerSeat) {
    Record r;
    ChildRun run = play_demo_boots({{"VORNAX_CANNONS_OPEN", "1"}, {"VORNAX_BOOT_NOSPAWN", "1"}}, r, 1, {});
    EXPECT_PLAYED(run, r);
    EXPECT_THAT(run.err, Not(HasSubstr("<note> cannons_open_probe")));
    EXPECT_THAT(run.err, Not(HasSubstr("[vshud]")));
    EXPECT_THAT(run.err, HasSubstr("<note> LoadClsnAndObjects"));
}

TEST(LevelBoot, ASpawningBootRunsTheCannonProbeOnlyWithItsSwitch) {
    Record r;
    ChildRun run = play_demo_boots({}, r, 1, {});
    EXPECT_PLAYED(run, r);
    EXPECT_THAT(run.err, HasSubstr("<note> LoadClsnAndObjects"));
    EXPECT_THAT(run.err, Not(HasSubstr("<note> cannons_open_probe")));
}

// The entrance and act switches act on the first boot; the next boot takes the
// game's own pending entrance and act.
TEST(LevelBoot, EntranceAndStarFilterActOnTheFirstBootOnly) {
    struct Case {
        ChildEnv env;
        int first_entrance, first_act;
    };
    const Case cases[] = {
        {{{"VORNAX_ENTRANCE", "3"}}, 3, 1},
        {{{"VORNAX_STAR_FILTER", "2"}}, 0, 2},
        {{}, 0, 1},
    };
    BootHooks hooks;
    hooks.after = [](int boot, Record& rec) {
        LevelWords& w = game_level_words();
        if (boot == 1) {
            rec.values[0] = w.current_entrance;
            rec.values[1] = w.current_act;
            ask_again(5, 3);
        } else if (boot == 2) {
            rec.values[2] = w.current_entrance;
            rec.values[3] = w.current_act;
            rec.values[4] = static_cast<u64>(demo_loaded_entrance());
        }
    };
    for (const Case& c : cases) {
        Record r;
        ChildRun run = play_demo_boots(c.env, r, kChangeFrames, hooks);
        EXPECT_PLAYED(run, r);
        EXPECT_EQ(r.values[0], u64(c.first_entrance));
        EXPECT_EQ(r.values[1], u64(c.first_act));
        EXPECT_EQ(r.values[2], 5u);
        EXPECT_EQ(r.values[3], 3u);
        EXPECT_EQ(r.values[4], 5u) << "the game loads the level at the current entrance";
    }
}

// A title or versus hand-over records the level it stages before the process's
// first level boot: that boot is still the first, so it prints the level line
// and takes the entrance and act switches the hand-over left (a versus start
// sets both); the next boot prints nothing.
TEST(LevelBoot, TheFirstBootAfterAHandOverIsStillTheFirst) {
    Record r;
    BootHooks hooks;
    hooks.before = [](int boot, Record&) {
        if (boot == 1) level_current_record(1);
        if (boot == 2) std::fputs("<second boot>\n", stderr);
    };
    hooks.after = [](int boot, Record& rec) {
        if (boot != 1) return;
        rec.values[0] = game_level_words().current_act;
        ask_again(0, 2);
    };
    ChildRun run = play_demo_boots({{"VORNAX_ENTRANCE", "0"}, {"VORNAX_STAR_FILTER", "2"}}, r, kChangeFrames, hooks);
    EXPECT_PLAYED(run, r);
    EXPECT_EQ(r.values[0], 2u) << "the star filter of the hand-over";
    const std::size_t line = run.err.find("[level] 1 = ");
    ASSERT_NE(line, std::string::npos) << run.err;
    ASSERT_NE(run.err.find("<second boot>"), std::string::npos) << run.err;
    EXPECT_LT(line, run.err.find("<second boot>")) << run.err;
    EXPECT_EQ(run.err.find("[level] 1 = ", line + 1), std::string::npos) << run.err;
}

TEST(LevelBoot, TheSeedsChangeTheSaveRecordOncePerProcess) {
    Record r;
    BootHooks hooks;
    hooks.before = [](int boot, Record&) {
        SaveRecordView s = save_record_view();
        if (boot == 1) {
            // The words start as the test sets them, whatever the save file held.
            for (int i = 0; i < 5; ++i) s.event_words[i] = 0;
            s.event_words[0] = 0x10;
        } else if (boot == 2) {
            // Word 0: word 2 also holds the opening bit the gate sets.
            s.event_words[0] = 0;
        }
    };
    hooks.after = [](int boot, Record& rec) {
        SaveRecordView s = save_record_view();
        if (boot == 1) {
            for (int i = 0; i < 5; ++i) rec.values[i] = s.event_words[i];
            rec.values[5] = s.star_bytes[3];
            rec.values[6] = s.star_bytes[29];
            const u32* t = defeated_object_table();
            int marked = 0;
            for (int i = 0; i < 48; ++i) marked += __builtin_popcount(t[i]);
            rec.values[7] = static_cast<u64>(marked);
            ask_again(0, 1);
        } else if (boot == 2) {
            rec.values[8] = s.event_words[0];  // consumed: nothing again
            rec.values[9] = 1;
        }
    };
    ChildRun run = play_demo_boots({{"VORNAX_EVENT_SEED", "0:1 2:ff0,5:7"},
                                    {"VORNAX_STARS_SEED", "3:5;29:80;30:1"},
                                    {"VORNAX_DEATH_SEED", "600"}},
                                   r, kChangeFrames, hooks);
    EXPECT_PLAYED(run, r);
    EXPECT_EQ(r.values[0], 0x11u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 0xff0u);
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_EQ(r.values[4], 0u) << "index 5 is past the five words";
    EXPECT_EQ(r.values[5], 5u);
    EXPECT_EQ(r.values[6], 0x80u);
    EXPECT_EQ(r.values[7], 3u * 512u) << "a death seed above 512 marks all 512 slots of each part";
    EXPECT_EQ(r.values[9], 1u) << "the level was booted again";
    EXPECT_EQ(r.values[8], 0u) << "the seed acts once a process";
    EXPECT_THAT(run.err, HasSubstr("[event-seed] data_0209caa0 word 0 now 00000011\n"));
    EXPECT_THAT(run.err, HasSubstr("[event-seed] data_0209caa0 word 2 now 00000ff0\n"));
    EXPECT_THAT(run.err, HasSubstr("[stars-seed] course 3 star bits now 05\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("course 30")));
    EXPECT_THAT(run.err, HasSubstr("[death-seed] 512 slot(s) marked dead in each of the three level parts\n"));
}

// A shared model whose file is no model (damaged data) is refused by the
// model load: the boot names it by its handle and counts the others.
TEST(LevelBoot, ASharedModelThatDoesNotLoadIsNamed) {
    Record r;
    BootHooks hooks;
    hooks.before = [](int boot, Record& rec) {
        if (boot != 1) return;
        // The game data's shared-model table, models 2 and 11 files that are no models.
        const u16 not_models[2] = {demo_file_id("data/sound_data.sdat"), demo_file_id("BUILDTIME")};
        rec.values[0] = not_models[0];
        rec.values[1] = not_models[1];
        auto* table = static_cast<SharedFilePtr*>(low_map(sizeof(SharedFilePtr) * kSharedModels));
        for (int i = 0; i < kSharedModels; ++i) {
            const std::string path = "demo/shared/model" + std::to_string(i) + ".bmd";
            table[i].file_id = i == 2 ? not_models[0] : i == 11 ? not_models[1] : demo_file_id(path.c_str());
            table[i].ref_count = 0;
            table[i].data = nullptr;
        }
        static TestGameData data;
        data.bind("level.shared_models", table, sizeof(SharedFilePtr) * kSharedModels);
    };
    ChildRun run = play_demo_boots({}, r, 1, hooks);
    EXPECT_PLAYED(run, r);
    ASSERT_NE(r.values[0], 0u) << "the demo cartridge's files";
    ASSERT_NE(r.values[1], 0u);
    EXPECT_THAT(run.err, HasSubstr("  [preload] shared model 2 (handle " + std::to_string(r.values[0]) +
                                   ") did not load\n"));
    EXPECT_THAT(run.err, HasSubstr("  [preload] shared model 11 (handle " + std::to_string(r.values[1]) +
                                   ") did not load\n"));
    EXPECT_THAT(run.err, HasSubstr("[preload] 10/12 shared models seated\n"));
}

TEST(LevelBoot, TheVersusStarOrderComesFromTheGamesWord) {
    struct Case {
        ChildEnv env;
        u32 word;
        u8 expected[5];
        bool king;
    };
    const Case cases[] = {
        {{}, 0, {0, 1, 2, 3, 4}, false},
        {{}, 7, {0, 1, 3, 2, 4}, false},
        {{}, 11, {0, 3, 1, 2, 4}, false},
        {{{"VORNAX_VS_KING_TARGET", "2"}}, 4, {0, 0xFF, 0xFF, 0xFF, 0xFF}, true},
    };
    for (const Case& c : cases) {
        static u32 word;
        word = c.word;
        Record r;
        BootHooks hooks;
        hooks.before = [](int boot, Record&) {
            if (boot == 1) vs_star_order_word() = word;
        };
        hooks.after = [](int boot, Record& rec) {
            if (boot != 1) return;
            // The order as the stars read it: the entry at the index, the index
            // moved on by each star collected.
            for (int i = 0; i < 5; ++i) {
                rec.values[i] = vs_star_order_current();
                vs_star_order_advance();
            }
            for (int i = 5; i < 255; ++i) vs_star_order_advance();
            rec.values[5] = vs_star_order_current();
            vs_star_order_advance();
            rec.values[6] = vs_star_order_current();
        };
        ChildRun run = play_demo_boots(c.env, r, 1, hooks);
        EXPECT_PLAYED(run, r);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(r.values[i], c.expected[i]) << "word " << c.word << " byte " << i;
        // Past its end an order has no entry: the rows end after their fifth
        // byte, the king order after its 256th.
        EXPECT_EQ(r.values[5], 0xFFu);
        EXPECT_EQ(r.values[6], 0xFFu);
    }
}

// Bit 7 of the save record's flag byte: set unless the opening may play.
TEST(LevelBoot, TheOpeningGate) {
    struct Case {
        const char* what;
        ChildEnv env;
        bool armed;
        u32 pending_cutscene;
        u8 bit7_after;
        bool armed_line;
    };
    const Case cases[] = {
        {"not armed, nothing pending", {}, false, 0, 0x80, false},
        {"not armed, a cutscene pending", {}, false, 1, 0, true},
        {"armed, the opening may play", {}, true, 0, 0, true},
        {"armed, skipped", {{"VORNAX_SKIP_INTRO", ""}}, true, 0, 0x80, false},
    };
    for (const Case& c : cases) {
        static Case now;
        now = c;
        Record r;
        BootHooks hooks;
        hooks.before = [](int boot, Record&) {
            if (boot != 1) return;
            if (now.armed) intro_gate_arm();
            cutscene_pending_word() = now.pending_cutscene;
        };
        hooks.after = [](int boot, Record& rec) {
            if (boot != 1) return;
            rec.values[0] = *save_record_view().flags2 & 0x80;
            rec.values[1] = intro_gate_armed();
        };
        ChildRun run = play_demo_boots(c.env, r, 1, hooks);
        EXPECT_PLAYED(run, r);
        EXPECT_EQ(r.values[0], c.bit7_after) << c.what;
        EXPECT_EQ(r.values[1], 0u) << c.what << ": the boot consumes the armed flag";
        EXPECT_EQ(run.err.find("[intro] the opening is ARMED for this entry") != std::string::npos, c.armed_line)
            << c.what << "\n" << run.err;
    }
}

}  // namespace

namespace {

// Eight players and an entrance table that covers slot 0: slots 1-5 stand on a
// 96-unit ring at 0, 72, 144, 216 and 288 degrees, slots 6 and 7 on a 192-unit
// ring at 36 and 108 degrees.
TEST(VersusStarts, TheRingsAroundTheEntrance) {
    struct Case {
        int slot, radius, degrees, number;
    };
    const Case cases[] = {{1, 96, 0, 1},   {2, 96, 72, 2},   {3, 96, 144, 3},  {4, 96, 216, 1},
                          {5, 96, 288, 2}, {6, 192, 36, 3},  {7, 192, 108, 1}, {11, 288, 0, 2},
                          {15, 288, 288, 3}};
    for (const Case& c : cases) {
        const VsExtraStart p = vs_extra_start_place(c.slot);
        EXPECT_EQ(p.radius, c.radius) << c.slot;
        EXPECT_EQ(p.number, c.number) << c.slot;
        const double rad = c.degrees * 3.14159265358979 / 180.0;
        EXPECT_NEAR(p.cos, 4096.0 * std::cos(rad), 1.0) << c.slot;
        EXPECT_NEAR(p.sin, 4096.0 * std::sin(rad), 1.0) << c.slot;
    }
}

}  // namespace
