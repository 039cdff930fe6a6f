// The scene boot and the headless scene run over the debug level select, a
// hosted scene of the game's data: the registration, the boot, N frames of the
// game's whole frame and the end-of-run report; a scene without a row ends the
// run with one line listing the hosted ones and code 2, one whose record the
// game's data lacks with its one line and code 2. The scene table's helpers
// (the beat table, the scene fill) are checked directly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/online/fanout.h"
#include "hal/online/mp_frame_step.h"
#include "hosting/actors/actor_registry.h"
#include "host/frame/world/world_render.h"
#include "host/startup/session.h"
#include "hosting/p32.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/romdata_build.h"
#include "hosting/seats/seat.h"
#include "platform/low_arena.h"
#include "render/window/dual_screen_layout.h"
#include "hal/sdat/playback/audio_out.h"
#include "hal/boot/boot_os.h"
#include "hal/threads/irq.h"
#include "qvo/io/io.h"
#include "tests/support/run_vornax.h"
#include "src/framework/actor.h"
#include "src/framework/scene.h"
#include "render/picture/picture_geometry.h"
#include "diag/faults/fault_hooks.h"
#include "tests/hal/level/fakes.h"
#include "tests/support/card_mount.h"
#include "tests/support/boot_fixture.h"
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

ChildRun scene_run(const ChildEnv& env, Record& r) {
    ChildEnv e = env;
    e["VORNAX_ROM_LOOP"] = "0";
    return run_boot_child(e, r, [](Record& rec) {
        game_heap_setup();
        scene_game_data();
        rec.values[0] = static_cast<u64>(scene_loop_headless());
        rec.values[1] = static_cast<u64>(fakes().scene_behaviors);
        rec.values[2] = static_cast<u64>(scene_is_hosted(2));
    });
}

TEST(SceneRun, AHostedSceneRunsItsFramesAndReports) {
    for (const char* frames : {"1", "10"}) {
        Record r;
        ChildRun run = scene_run({{"VORNAX_SCENE", "2"}, {"VORNAX_SCENE_FRAMES", frames}}, r);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.values[0], 0u) << run.err;
        EXPECT_EQ(r.values[1], std::stoul(frames) - 1)
            << "one behaviour of the scene a frame after the first, which sets it up";
        EXPECT_EQ(r.values[2], 1u);
        EXPECT_THAT(run.err, HasSubstr("[scene] 38 scene classes registered (ov003, ov005, ov006, ov007, ov075)\n"));
        EXPECT_THAT(run.err, HasSubstr("[scene] 2 = SCENE_DBGLVLSEL\n"));
        EXPECT_THAT(run.err, HasSubstr("[scene] f0 ticked\n"));
        EXPECT_THAT(run.err, HasSubstr("[scene] scene request at exit: NONE (data_02092664 == 0x187, the sentinel)\n"));
        EXPECT_THAT(run.err, HasSubstr(std::string("[scene] ") + frames + " frames of scene 2 (SCENE_DBGLVLSEL), clean\n"));
        EXPECT_THAT(run.err, HasSubstr("[scene] tree root 0x"));
        EXPECT_THAT(run.err, HasSubstr("[scene] irq2: 0 HBlank deliver(s), 0 table read(s) into WIN0H (0 bytes), 0 of "
                                       "them CHANGING the latched window\n"));
        EXPECT_THAT(run.err, HasSubstr("[scene] irq2 gates at exit: handler=0 ie=0 cpsr="));
        EXPECT_THAT(run.err, HasSubstr(" ime=1 dispstat=0\n")) << "the scene boot set IME";
        EXPECT_THAT(run.err, Not(HasSubstr("[scene] irq2 rows:"))) << "no line was delivered";
    }
}

// A windowed run with a frame budget: the window opens (or the run falls back
// to the headless loop), the frames run and the report closes the run.
TEST(SceneRun, AWindowedRunWithABudgetReportsItsFrames) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_SCENE", "2"}, {"VORNAX_SCENE_FRAMES", "3"}, {"VORNAX_ROM_LOOP", "0"}}, r,
                                  [](Record& rec) {
                                      game_heap_setup();
                                      scene_game_data();
                                      rec.values[0] = static_cast<u64>(scene_run_windowed());
                                      rec.values[1] = static_cast<u64>(fakes().scene_behaviors);
                                  },
                                  60);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u) << run.err;
    EXPECT_EQ(r.values[1], 2u) << "a behaviour in each frame after the first";
    const bool fell_back = run.err.find("[scene] the window did NOT open") != std::string::npos;
    if (!fell_back) {
        EXPECT_THAT(run.err, HasSubstr("[scene] WINDOWED "));
        EXPECT_THAT(run.err, HasSubstr(", corner inset panel, frame budget set\n"));
        EXPECT_THAT(run.err, HasSubstr("[scene] window closed after 3 frame(s)\n"));
    } else {
        EXPECT_THAT(run.err, Not(HasSubstr("[scene] WINDOWED "))) << "the headless loop ran instead";
    }
    std::fprintf(stderr, "(the window %s)\n", fell_back ? "did not open: the headless fallback ran" : "opened");
    EXPECT_THAT(run.err, HasSubstr("[scene] 3 frames of scene 2 (SCENE_DBGLVLSEL), clean\n"));
}

// An id with no row of the scene table is not a hosted scene: the number is
// the user's, so the run ends with one line naming it and the scenes that are
// hosted, and code 2; nothing aborts.
TEST(SceneRun, ASceneWithoutARowEndsWithOneLineListingTheHostedAndCode2) {
    for (const char* scene : {"450", "3", "511"}) {
        Record r;
        ChildRun run = scene_run({{"VORNAX_SCENE", scene}, {"VORNAX_SCENE_FRAMES", "4"}}, r);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.values[0], 2u);
        EXPECT_EQ(r.values[1], 0u) << "no frame ran";
        // The minigames' rows are hosted from their records in the demo's data.
        EXPECT_THAT(run.err, HasSubstr(std::string("[scene] VORNAX_SCENE=") + scene + ": scene " + scene +
                                       " is not a hosted scene. Hosted: " +
                                       "0 (SCENE_BOOT) 1 (SCENE_TITLE) 2 (SCENE_DBGLVLSEL) 4 (SCENE_STAR_SELECT) "
                                       "5 (SCENE_MG_MENU) 6 (SCENE_VS_MENU) 8 (SCENE_GAMEOVER) 360 (SCENE_MULTIBOOT) "
                                       "361 (SCENE_MG_CUP) 362 (SCENE_MG_MEMORY1) 363 (SCENE_MG_MEMORY2) 364 (SCENE_MG_SLOT1) "
                                       "365 (SCENE_MG_SLOT3) 366 (SCENE_MG_GARRO) 367 (SCENE_MG_BOOMBOX) 368 (SCENE_MG_PACHINKO) "
                                       "369 (SCENE_MG_PACHINKO2) 370 (SCENE_MG_BOMROOM) 371 (SCENE_MG_AMIDA) 372 (SCENE_MG_JUMP) "
                                       "373 (SCENE_MG_JUMP2) 374 (SCENE_MG_CURLING) 375 (SCENE_MG_CURLING2) "
                                       "376 (SCENE_MG_SMARTBALL) 377 (SCENE_MG_SNOWBALL) 378 (SCENE_MG_COIN) 379 (SCENE_MG_CARD) "
                                       "380 (SCENE_MG_PANEL) 381 (SCENE_MG_MCARLO) 382 (SCENE_MG_MCARLO2) 383 (SCENE_MG_ROULETTE) "
                                       "384 (SCENE_MG_TRAMPOLINE) 385 (SCENE_MG_TRAMPOLINE2) 386 (SCENE_MG_SQUIRMET) "
                                       "387 (SCENE_MG_SPEKKSEEK) 388 (SCENE_MG_LUCKYSTARS) 389 (SCENE_MG_ESP3D) "
                                       "390 (SCENE_MG_FLOWER) -- not starting it\n"))
            << "only the hosted scenes are listed";
        EXPECT_THAT(run.err, Not(HasSubstr("FATAL")));
        EXPECT_THAT(run.err, Not(HasSubstr("did not spawn")));
        EXPECT_THAT(run.err, Not(HasSubstr("frames of scene")));
    }
}

// A scene of the table whose profile record the game's data lacks is the
// data's refusal, not a broken program: one line naming the record, code 2,
// no "FATAL:". (The demo's data holds every minigame's record; the menu's it
// lacks.)
TEST(SceneRun, ASceneWhoseRecordTheDataLacksEndsWithOneLineAndCode2) {
    // The demo's data holds every hosted scene's record: the child takes the
    // minigame menu's out of the game data's symbol list (renames it), as a
    // build of a cartridge without it would have it.
    Record r;
    ChildEnv env = {{"VORNAX_SCENE", "5"}, {"VORNAX_SCENE_FRAMES", "4"}, {"VORNAX_ROM_LOOP", "0"}};
    ChildRun run = run_boot_child(env, r, [](Record& rec) {
        game_heap_setup();
        scene_game_data();
        if (!hosted_scene_profile(5)) return;
        rec.values[3] = 1;
        auto writable = [](const void* at) {
            const long page = sysconf(_SC_PAGESIZE);
            auto* first = reinterpret_cast<u8*>(reinterpret_cast<uintptr_t>(at) & ~static_cast<uintptr_t>(page - 1));
            return mprotect(first, 2 * page, PROT_READ | PROT_WRITE) == 0;
        };
        const char* const kTaken = "g_profile_MINIGAME_taken_out";
        const RomdataBuild& build = romdata_build();
        for (u32 i = 0; i < build.host_sym_count; ++i)
            if (std::strcmp(build.host_syms[i].name, "g_profile_MINIGAME") == 0 && writable(&build.host_syms[i]))
                const_cast<RomdataHostSym&>(build.host_syms[i]).name = kTaken;
        const ModuleDataSet set = module_data();
        for (u32 m = 0; m < set.count; ++m)
            for (u32 k = 0; k < set.modules[m].row_count; ++k)
                if (std::strcmp(set.modules[m].rows[k].name, "g_profile_MINIGAME") == 0 && writable(&set.modules[m].rows[k]))
                    const_cast<ModuleDataRow&>(set.modules[m].rows[k]).name = kTaken;
        if (hosted_scene_profile(5)) return;
        rec.values[2] = 1;
        rec.values[0] = static_cast<u64>(scene_loop_headless());
        rec.values[1] = static_cast<u64>(fakes().scene_behaviors);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(r.values[3], 1u) << "the game's data holds the menu's record";
    ASSERT_EQ(r.values[2], 1u) << "the record was taken out of the game's data";
    EXPECT_EQ(r.values[0], 2u);
    EXPECT_EQ(r.values[1], 0u) << "no frame ran";
    EXPECT_THAT(run.err, HasSubstr("[scene] scene 5 (SCENE_MG_MENU) is not in this game's data: it holds no "
                                   "g_profile_MINIGAME record; not starting it\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("FATAL")));
    EXPECT_THAT(run.err, Not(HasSubstr("did not spawn")));
    EXPECT_THAT(run.err, Not(HasSubstr("frames of scene")));
}

// A record of the table's scene that says another scene's id (damaged data)
// is not registered, and the scene boot refuses it with one line and code 2.
TEST(SceneRun, ASceneWhoseRecordSaysAnotherSceneEndsWithOneLineAndCode2) {
    Record r;
    ChildEnv env = {{"VORNAX_SCENE", "2"}, {"VORNAX_SCENE_FRAMES", "4"}, {"VORNAX_ROM_LOOP", "0"}};
    ChildRun run = run_boot_child(env, r, [](Record& rec) {
        game_heap_setup();
        scene_game_data();
        // The debug level select's record says scene 7 after its first word.
        SpawnInfo* record = scene_record(2);
        if (!record) return;
        record->behaviorPriority = 7;
        rec.values[0] = static_cast<u64>(scene_loop_headless());
        rec.values[1] = static_cast<u64>(fakes().scene_behaviors);
        rec.values[2] = 1;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(r.values[2], 1u) << "the game's data holds the debug level select's record";
    EXPECT_EQ(r.values[0], 2u);
    EXPECT_EQ(r.values[1], 0u) << "no frame ran";
    EXPECT_THAT(run.err, HasSubstr("says id 7, the spawn table says 2 -- WRONG RECORD\n"));
    EXPECT_THAT(run.err, HasSubstr("[scene] scene 2 (SCENE_DBGLVLSEL): this game's data's g_profile_TITLE record is "
                                   "of scene 7; not starting it\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("FATAL")));
    EXPECT_THAT(run.err, Not(HasSubstr("frames of scene")));
}

// One traced frame: the game's frame, then the probes after the tick, then the
// render's stages into the scene picture, then the probes after the render.
// Without render the render's stages do not run and the picture is untouched.
TEST(SceneRun, AFrameRunsItsProbesAndRenderStagesInOrder) {
    for (const bool render : {true, false}) {
        Record r;
        ChildEnv env = {{"VORNAX_SCENE", "2"}, {"VORNAX_SCENE_FRAMES", "1"}, {"VORNAX_SCENE_TRACE", "1"},
                        {"VORNAX_ROM_LOOP", "0"}, {"VORNAX_TITLE_ATTRACT_PROBE", "1"}};
        if (!render) env["VORNAX_SCENE_NO_RENDER"] = "1";
        ChildRun run = run_boot_child(env, r, [](Record& rec) {
            game_heap_setup();
            scene_game_data();
            u32* picture = host_picture();
            picture[0] = 0;
            rec.values[0] = static_cast<u64>(scene_loop_headless());
            rec.values[1] = picture[0];
            rec.values[2] = host_picture() == picture;
            rec.values[3] = static_cast<u64>(picture_width) << 16 | static_cast<u64>(picture_height);
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.values[0], 0u) << run.err;
        EXPECT_EQ(r.values[2], 1u) << "the scene run draws into the host picture";
        const std::string size = std::to_string(r.values[3] >> 16) + "x" + std::to_string(r.values[3] & 0xFFFF);
        std::vector<std::string> order = {"[scene-trace] f0 gx_reset\n", "[scene-trace] f0 actor_frame\n",
                                          "<note> mg_results_probe 0\n", "<note> mg_results_watch 0\n",
                                          "[attract] tick f0    NO SCENE GLOBAL\n", "<note> doodle_probe 0 tick\n"};
        if (render) {
            for (const char* stage : {"clear", "gx_render", "composite", "sub_present"})
                order.push_back(std::string("[scene-trace] f0 ") + stage + "\n");
            order.push_back("<note> subscreen_scene_present picture " + size + "\n");
            order.push_back("[scene-trace] f0 render done\n");
        }
        order.push_back("[attract] rend f0    NO SCENE GLOBAL\n");
        order.push_back("[scene] f0 ticked\n");
        expect_in_order(run.err, order);
        if (render) {
            EXPECT_NE(r.values[1] & 0xFF000000u, 0u) << "the clear filled the picture";
        } else {
            EXPECT_EQ(r.values[1], 0u) << "nothing was drawn";
            EXPECT_THAT(run.err, Not(HasSubstr("[scene-trace] f0 clear")));
            EXPECT_THAT(run.err, Not(HasSubstr("subscreen_scene_present")));
        }
    }
}

// The sub screen's panel step runs in every scene step: its first call runs the
// OAM walk probe when that is asked for, and only the first.
TEST(SceneRun, TheSubScreensPanelStepRunsInTheSceneStep) {
    for (const bool probe : {true, false}) {
        Record r;
        ChildEnv env = {{"VORNAX_SCENE", "2"}, {"VORNAX_SCENE_FRAMES", "3"}, {"VORNAX_ROM_LOOP", "0"}};
        if (probe) env["VORNAX_OAM_WALK_PROBE"] = "1";
        ChildRun run = run_boot_child(env, r, [](Record& rec) {
            // The start-up's fault hooks: the probe's walks off the end of
            // their lists are guarded calls.
            fault_hooks_install();
            game_heap_setup();
            scene_game_data();
            rec.values[0] = static_cast<u64>(scene_loop_headless());
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.values[0], 0u) << run.err;
        size_t count = 0;
        for (size_t at = run.err.find("<note> oam_walk_probe\n"); at != std::string::npos;
             at = run.err.find("<note> oam_walk_probe\n", at + 1))
            ++count;
        EXPECT_EQ(count, probe ? 1u : 0u) << run.err;
        // The probe's own report: the walk on screen stops at 128 entries, the
        // one off screen faults at the guard page.
        if (probe) {
            EXPECT_THAT(run.err, HasSubstr("  [oam]   on screen  (x=64):    128 entries emitted, returned\n"));
            EXPECT_THAT(run.err, HasSubstr("  [oam]   off screen (x=0x108): 0 entries emitted, ACCESS VIOLATION at "));
        } else {
            EXPECT_THAT(run.err, Not(HasSubstr("[oam] walk probe")));
        }
    }
}

// The clipper probe: with its switch, the widen report before the game's frame
// and after the render, each with the frame's triangles so far.
TEST(SceneRun, TheClipperProbeReportsBeforeAndAfterTheRender) {
    for (const bool probe : {true, false}) {
        Record r;
        ChildEnv env = {{"VORNAX_SCENE", "2"}, {"VORNAX_SCENE_FRAMES", "2"}, {"VORNAX_ROM_LOOP", "0"}};
        if (probe) env["VORNAX_WIDEN_PROBE"] = "1";
        ChildRun run = run_boot_child(env, r, [](Record& rec) {
            game_heap_setup();
            scene_game_data();
            rec.values[0] = static_cast<u64>(scene_loop_headless());
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.values[0], 0u) << run.err;
        if (probe) {
            expect_in_order(run.err, {"[widen] scene f0 pre  m4c ", " tris ", "[widen] scene f0 post m4c ",
                                      "[widen] scene f1 pre  m4c ", "[widen] scene f1 post m4c "});
        } else {
            EXPECT_THAT(run.err, Not(HasSubstr("[widen] scene")));
        }
    }
}

// The pictures of the report: none without render; a stacked picture asked for
// in the inset layout is reported and not written.
TEST(SceneRun, ThePicturesOfTheReport) {
    struct Case {
        ChildEnv env;
        const char* present;
        const char* absent;
    };
    const Case cases[] = {
        {{{"VORNAX_SCENE_NO_RENDER", "1"}, {"VORNAX_SCENE_BMP", "never.bmp"}}, "frames of scene 2", "never.bmp"},
        {{{"VORNAX_SCENE_BMP_STACKED", "both.bmp"}},
         "  [scene] VORNAX_SCENE_BMP_STACKED asked for both.bmp but the stacked layout is off and the bottom screen was "
         "never scanned out; nothing written\n",
         "both_subB.bmp"},
    };
    for (const Case& c : cases) {
        Record r;
        ChildEnv env = c.env;
        env["VORNAX_SCENE"] = "2";
        env["VORNAX_SCENE_FRAMES"] = "2";
        ChildRun run = scene_run(env, r);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.present));
        EXPECT_THAT(run.err, Not(HasSubstr(c.absent)));
    }
}

// Step 1 of the boot: the download-play scene's graphics block (the game's
// data_02094390) joins the beat with its table's four words; a table word
// outside the game's data prints zeros, a missing block registers nothing.
TEST(SceneRun, TheDownloadPlayGraphicsBlockJoinsTheBeat) {
    enum Form { kWhole, kTableOutside, kNoBlock };
    for (Form form : {kWhole, kTableOutside, kNoBlock}) {
        Record r;
        ChildRun run = run_boot_child({{"VORNAX_SCENE", "2"}, {"VORNAX_ROM_LOOP", "0"}}, r, [form](Record& rec) {
            game_heap_setup();
            scene_game_data();
            static u32 table[4] = {0x02001000, 0x02001004, 0x02001008, 0x0200100C};
            static u32 elsewhere[4];
            static P32<u32> block[2];
            block[0] = form == kTableOutside ? elsewhere : table;
            TestGameData data;
            if (form != kNoBlock) data.object("data_02094390", block, sizeof block).object("gb table", table, sizeof table);
            scene_boot(nullptr, 1);
            rec.values[0] = beat_table_holds(block);
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const std::string line = "  [r3h] scene 360's graphics block registered with the port's beat: data_02094390 at ";
        if (form == kNoBlock) {
            EXPECT_EQ(r.values[0], 0u);
            EXPECT_THAT(run.err, Not(HasSubstr(line)));
            continue;
        }
        EXPECT_EQ(r.values[0], 1u) << form;
        EXPECT_THAT(run.err, HasSubstr(line));
        EXPECT_THAT(run.err, HasSubstr(form == kWhole ? "vt[0..3]={02001000,02001004,02001008,0200100C}"
                                                       : "vt[0..3]={00000000,00000000,00000000,00000000}"));
    }
}

TEST(SceneRun, TheSublevelIsWrittenOnlyForTheStarSelect) {
    struct Case {
        ChildEnv env;
        const char* line;
    };
    const Case cases[] = {
        {{{"VORNAX_SCENE", "4"}}, "[scene] sublevel 6 -> course -1\n"},
        {{{"VORNAX_SCENE", "4"}, {"VORNAX_SCENE_SUBLEVEL", "9"}}, "[scene] sublevel 9 -> course -1\n"},
        {{{"VORNAX_SCENE", "2"}},
         "[scene] sublevel NOT written (SCENE_DBGLVLSEL does not read data_02092110; 0 relocations from ov007). It holds "
         "-1.\n"},
    };
    // The game data's course table: no level lies in a course.
    u8 courses[52];
    std::memset(courses, 0xFF, sizeof courses);
    TestGameData data;
    data.bind("level.courses", courses);
    for (const Case& c : cases) {
        Record r;
        ChildEnv env = c.env;
        env["VORNAX_SCENE_FRAMES"] = "1";
        ChildRun run = scene_run(env, r);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.line));
    }
}

// The scene step: a full step runs the game, the debug menu's step only keeps
// the display alive; the scene's key word reaches the game's receive record
// and, through the game's key read, its pad words; VORNAX_SCENE_NO_TOUCH
// leaves the game's input words alone.
TEST(SceneRun, TheStepWithTheMenuOpenAndWithoutTouch) {
    for (bool no_touch : {false, true}) {
        Record r;
        ChildEnv env = {{"VORNAX_SCENE", "2"}, {"VORNAX_ROM_LOOP", "0"}};
        if (no_touch) env["VORNAX_SCENE_NO_TOUCH"] = "1";
        ChildRun run = run_boot_child(env, r, [](Record& rec) {
            // A cartridge without the sub screen's files: its panel keeps its
            // plain colours.
            mount_world_cart({{"BUILDTIME", Bytes(40, 'x')}});
            game_heap_setup();
            scene_game_data();
            rec.values[0] = static_cast<u64>(scene_boot(nullptr, 1));
            rec.values[5] = static_cast<u64>(fakes().oam_hides);
            // B and right, which the level select's list does not take.
            scene_key_word() = 0x0012;
            // The first full step sets the scene up; the next two run its behaviour.
            scene_step(0, 1);
            scene_step(1, 1);
            scene_step(2, 1);
            rec.values[1] = static_cast<u64>(fakes().scene_behaviors);
            scene_step(3, 0);
            scene_step(4, 0);
            rec.values[2] = static_cast<u64>(fakes().scene_behaviors);
            rec.values[3] = static_cast<u64>(fakes().oam_hides);
            rec.values[4] = mp_game_data().receive[0].keys;
            rec.values[6] = fanout_words().pad[0].held;
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.values[0], 0u);
        EXPECT_EQ(r.values[1], 2u);
        EXPECT_EQ(r.values[2], 2u) << "no tick with the menu open";
        EXPECT_EQ(r.values[5], 1u) << "the sub screen's bring-up empties the sprite lists once";
        EXPECT_EQ(r.values[3] - r.values[5], 5u)
            << "the sprites are hidden on every step: by the full steps' frame closing step "
               "(the graphics-reset arm) and by the menu's steps";
        EXPECT_EQ(r.values[4], no_touch ? 0u : 0x12u) << "the receive record's keys";
        EXPECT_EQ(r.values[6], no_touch ? 0u : 0x12u) << "the key read's held keys";
    }
}

TEST(SceneRun, TheMinigameRandomNumbers) {
    struct Case {
        ChildEnv env;
        int scene, windowed;
        u32 first, second;  // the drawn word and the second word after the seed
    };
    const u32 once_a = 1u * 1664525u + 1013904223u, once_b = 1234u * 1664525u + 1013904223u;
    const Case cases[] = {
        {{{"VORNAX_RNG_MENU_FRAMES", "0"}}, 361, 1, 1234, 1},
        {{{"VORNAX_RNG_MENU_FRAMES", "0x1"}}, 390, 0, once_b, once_a},
        {{}, 361, 0, 0, 0},                                 // headless: left at zero
        {{{"VORNAX_RNG_MENU_FRAMES", "5"}}, 5, 1, 0, 0},    // not a minigame
    };
    for (const Case& c : cases) {
        Record r;
        ChildRun run = run_boot_child(c.env, r, [&](Record& rec) {
            mg_rng_seed(c.scene, c.windowed);
            mg_rng_seed(c.scene, c.windowed);  // once a process
            rec.values[0] = mg_random_word();
            rec.values[1] = mg_random_word2();
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.values[0], c.first) << c.scene;
        EXPECT_EQ(r.values[1], c.second) << c.scene;
    }
}

TEST(SceneTable, TheBeatTableAndTheSceneFill) {
    // The beat table is filled in a child of its own, so that the table this
    // process keeps stays empty for the cases that run after this one.
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& rec) {
        static int blocks[9];
        for (int i = 0; i < 8; ++i) rec.values[i] = static_cast<u64>(port_beat_register_graph(&blocks[i]));
        rec.values[8] = static_cast<u64>(port_beat_register_graph(&blocks[3]));
        rec.values[9] = static_cast<u64>(port_beat_register_graph(&blocks[8]));
        rec.values[10] = static_cast<u64>(port_beat_register_graph(&blocks[8]));
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.values[i], static_cast<u64>(i));
    EXPECT_EQ(r.values[8], 3u) << "the same block answers its index";
    EXPECT_EQ(r.values[9], 8u) << "a full table registers nothing";
    EXPECT_EQ(r.values[10], 8u);

    // A word of the address table takes its row's host body; any other word
    // stays as it was and counts.
    u32 words[3] = {0x0202E638, 0x02043BF0, 0x02001234};
    EXPECT_EQ(port_scene_fill_rom(words, 3), 1);
    EXPECT_EQ(words[0], scene_fill_rom_body(0));
    EXPECT_EQ(words[1], scene_fill_rom_body(12));
    EXPECT_TRUE(seat_word_is_host_entry(words[0]));
    EXPECT_TRUE(seat_word_is_host_entry(words[1]));
    EXPECT_EQ(words[2], 0x02001234u);
    EXPECT_STREQ(hosted_scene_name(360), "SCENE_MULTIBOOT");
    EXPECT_STREQ(hosted_scene_name(3), "?") << "the Stage is not a hosted scene";
    int rows = 0;
    for (const HostedScene* row = hosted_scenes(); row->name; ++row) ++rows;
    EXPECT_EQ(rows, 38);
}

// The current graphics block's table: the beat and the vertical-blank entry are
// called through it, the display gate answers through it, and a gate that is
// not seated lets the display tail run.
int g_beats = 0, g_vblanks = 0;
void beat_entry(void*) { ++g_beats; }
void vblank_entry(void*) { ++g_vblanks; }
u32 gate_entry(void*) { return 0; }

TEST(SceneTable, TheGraphicsBlocksSlotsAreCalledThroughItsTable) {
    auto* table = static_cast<u32*>(low_alloc(16, 16, "test graphics table"));
    auto* block = static_cast<u32*>(low_alloc(16, 16, "test graphics block"));
    block[0] = p32_narrow(table);
    table[0] = 0;
    table[1] = static_cast<u32>(reinterpret_cast<std::uintptr_t>(&beat_entry));
    table[2] = static_cast<u32>(reinterpret_cast<std::uintptr_t>(&gate_entry));
    table[3] = static_cast<u32>(reinterpret_cast<std::uintptr_t>(&vblank_entry));
    graphics_block_call(block, 0);  // not seated: nothing
    graphics_block_call(block, 1);
    graphics_block_call(block, 1);
    graphics_block_call(block, 3);
    EXPECT_EQ(g_beats, 2);
    EXPECT_EQ(g_vblanks, 1);
    EXPECT_EQ(graphics_block_call_int(block, 2), 0) << "the gate's own answer";
    table[2] = 0;
    EXPECT_EQ(graphics_block_call_int(block, 2), 1) << "no gate: the tail runs";
    EXPECT_EQ(graphics_block_call_int(nullptr, 2), 1);
    graphics_block_call(nullptr, 1);
    EXPECT_EQ(g_beats, 2);
}

// A local boot handed over by the front end hides the run that opens the save
// file until that run is over; any other boot shows the game.
TEST(SceneRun, OnlyALocalBootHidesTheRunThatOpensTheFile) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& rec) {
        rec.values[0] = scene_run_hidden();
        session_env_reset(1);
        rec.values[1] = scene_run_hidden();
        scene_run_hidden_clear();
        rec.values[2] = scene_run_hidden();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u) << "no hand-off yet";
    EXPECT_EQ(r.values[1], 1u) << "a local boot";
    EXPECT_EQ(r.values[2], 0u) << "the run is over";
}

// The presentation a scene run proposes reaches the screen layout and the
// picture's 4:3 field, and the line names the field as the picture holds it.
TEST(SceneRun, TheProposedPresentationReachesTheLayout) {
    struct Case {
        ChildEnv env;
        const char* line;
        u64 stacked, keep_4_3;
    };
    const Case cases[] = {
        {{{"VORNAX_SCENE", "5"}},
         "[scene] presentation: the QV's own 4:3, centred field, layout proposal corner inset panel (scene 5)\n", 0, 1},
        {{{"VORNAX_SCENE", "374"}},
         "[scene] presentation: the QV's own 4:3, centred field, layout proposal STACKED, both QV screens full size "
         "(scene 374)\n",
         1, 1},
        {{{"VORNAX_SCENE", "374"}, {"VORNAX_MG_WIDE", "1"}},
         "[scene] presentation: the wide field, layout proposal STACKED, both QV screens full size (scene 374)\n", 1, 0},
    };
    for (const Case& c : cases) {
        Record r;
        ChildRun run = run_boot_child(c.env, r, [](Record& rec) {
            scene_presentation_propose();
            rec.values[0] = static_cast<u64>(dual_screen_layout());
            rec.values[1] = ppu_qv_aspect();
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.line));
        EXPECT_EQ(r.values[0], c.stacked) << c.line;
        EXPECT_EQ(r.values[1], c.keep_4_3) << c.line;
    }
}

// The report's host words name the base tables of the counting seats' scenes;
// a scene without a counting seat has none.
TEST(SceneTable, TheHostWordsOfTheCountingSeats) {
    SceneHostWords over{}, dbg{}, other{};
    scene_host_words(8, &over);
    scene_host_words(2, &dbg);
    other.table = &other;
    scene_host_words(5, &other);
    EXPECT_EQ(over.scene, static_cast<const void*>(&dscene_seat()));
    EXPECT_EQ(over.dbase, static_cast<const void*>(&dbase_seat()));
    EXPECT_EQ(over.actor_derived, static_cast<const void*>(&dactor_seat()));
    EXPECT_NE(over.table, nullptr);
    EXPECT_NE(dbg.table, nullptr);
    EXPECT_EQ(dbg.object_after_d2, nullptr) << "its destructor records nothing";
    EXPECT_EQ(other.table, nullptr);
    EXPECT_EQ(other.scene, nullptr);
}

// The scene loop's account of the game's phases: one soft-reset check (phase
// 0x17) and one phase-6 step a frame; no phase-7 sleep on the host's loop.
TEST(SceneRun, ThePhaseAccountOfAHeadlessRun) {
    Record counts;
    ChildRun again = run_boot_child({{"VORNAX_SCENE", "2"}, {"VORNAX_SCENE_FRAMES", "7"}, {"VORNAX_ROM_LOOP", "0"}},
                                    counts, [](Record& rec) {
                                        game_heap_setup();
                                        scene_game_data();
                                        rec.values[0] = static_cast<u64>(scene_loop_headless());
                                        u32 phase17 = 0, phase7 = 0;
                                        int phase6 = 0;
                                        scene_loop_phase_counts(&phase17, &phase7, &phase6);
                                        rec.values[1] = phase17;
                                        rec.values[2] = phase7;
                                        rec.values[3] = static_cast<u64>(phase6);
                                    });
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(counts.values[0], 0u);
    EXPECT_EQ(counts.values[1], 7u);
    EXPECT_EQ(counts.values[2], 0u);
    EXPECT_EQ(counts.values[3], 7u);
}

// A settings file changed during a scene run is read again by the run, and its
// volume becomes the audio master volume.
std::string g_settings_path;
void rewrite_settings(int run) {
    if (run != 10) return;
    if (std::FILE* f = std::fopen(g_settings_path.c_str(), "w")) {
        std::fputs("{\n  \"Volume\": 55,\n  \"GapPeek\": false\n}\n", f);
        std::fclose(f);
    }
}

TEST(SceneRun, ASettingsVolumeChangedDuringTheRunIsApplied) {
    TempDir dir;
    dir.write("settings.json", "{\n  \"Volume\": 30\n}\n");
    g_settings_path = dir.file("settings.json");
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_SCENE", "2"}, {"VORNAX_SCENE_FRAMES", "70"}, {"VORNAX_ROM_LOOP", "0"},
                                   {"VORNAX_ASSET_ROOT", dir.path()}},
                                  r, [](Record& rec) {
                                      game_heap_setup();
                                      scene_game_data();
                                      fakes().on_behavior = &rewrite_settings;
                                      audio_set_master_volume(100);
                                      rec.values[0] = static_cast<u64>(scene_loop_headless());
                                      rec.values[1] = static_cast<u64>(audio_master_volume());
                                  });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 55u) << run.err;
}

// An HBlank handler that moves engine A's window on the lower half of the
// screen: every scan line of each scene frame delivers it, the report counts
// the deliveries and the window changes and names the rows it moved.
void move_window() {
    const u32 line = static_cast<u32>(io_read(kRegVcount, 2));
    io_write(kRegWindowA, line >= 96 && line < 192 ? 0x1020u : 0x00FFu, 4);
}

TEST(SceneRun, TheHBlankHandlerRunsOnEveryLineAndIsReported) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_SCENE", "2"}, {"VORNAX_SCENE_FRAMES", "2"}, {"VORNAX_ROM_LOOP", "0"}}, r,
                                  [](Record& rec) {
                                      game_heap_setup();
                                      scene_game_data();
                                      IRQ::SetIRQHandler(kIrqHBlank, &move_window);
                                      io_write(kRegIe, io_read(kRegIe, 4) | kIrqHBlank, 4);
                                      io_write(kRegDispstat, io_read(kRegDispstat, 2) | 0x10, 2);
                                      rec.values[0] = static_cast<u64>(scene_loop_headless());
                                  });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    // Two frames of 263 lines; the window changes at line 0 of the first frame
    // and at lines 96 and 192 of both. A delivery on line n sets the window of
    // line n + 1, so lines 97..191 show the moved window.
    EXPECT_THAT(run.err, HasSubstr("[scene] irq2: 526 HBlank deliver(s), 526 table read(s) into WIN0H (1052 bytes), 5 of "
                                   "them CHANGING the latched window\n"));
    EXPECT_THAT(run.err, HasSubstr("[scene] irq2 rows: the last frame's window moved on 95 of 192 line(s) on engine A, "
                                   "0 on engine B\n"));
    EXPECT_THAT(run.err, HasSubstr("[scene] irq2 gates at exit: handler=1 ie=1 cpsr=1 ime=1 dispstat=1\n"));
}

}  // namespace
