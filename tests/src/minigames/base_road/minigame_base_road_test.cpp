// The minigame scene base, linked as the program built from the synthetic set
// is (the core, the stand-ins, the synthetic tables and the entry), with the
// minimal game of tests/support/mg_test_game.h as scene 361:
// - the road: the program's scene run enters the game by its id through the
//   scene registry, plays 300 frames under scripted input (its window on a
//   private X server, the pad script pressed) and leaves it by the
//   game's request for the minigame menu, which comes up;
// - construction over launch rows and spawn parameters, the music rule, the
//   graph callback's hooks, slot 7's holds and slot 17's trap, each on a game
//   record made by the game's factory in a game heap of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/startup/startup.h"
#include "hosting/romdata/game_data.h"
#include "platform/env.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "platform/low_stack.h"
#include "src/fader/fader.h"
#include "src/framework/graph_callback.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/minigames/framework/mg_framework_services.h"
#include "src/minigames/framework/launch_row.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_current.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "src/sound/sound_entries.h"
#include "src/twod/vram_banks.h"
#include "tests/support/demo_road.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_heap.h"
#include "tests/support/mg_test_game.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

namespace {

// ---- The road ----

TEST(MinigameBaseRoad, TheProgramEntersTheGamePlays300FramesAndLeavesItForTheMenu) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        // A windowed run (its window on a private X server): the windowed
        // frame's input step presses the scripted pad (a scene run has no
        // level frame loop, whose step presses VORNAX_PROBE_INPUT).
        XServer x(800, 900);
        checks.expect(x.ok(), "the private X server: " + x.error());
        TempDir dir;
        place_demo_cartridge(dir);
        checks.expect(chdir(dir.path().c_str()) == 0, "the run's own folder");
        use_demo_folder_in_process(dir);
        env_set("VORNAX_NO_PLAYLOG", "1");
        env_set("VORNAX_SCENE", "361");
        env_set("VORNAX_SCENE_WINDOW", "1");
        env_set("SDL_AUDIODRIVER", "dummy");
        env_set("VORNAX_SCENE_FRAMES", "300");
        env_set("VORNAX_HOST_PAD", "1000@100-102");   // the pad's jump button held three frames: B
        env_set("VORNAX_TOUCH_PROBE", "200:128:96");  // the game's way out
        const int code = run_on_low_stack(64ul << 20, [](void*) { return vornax_main(); }, nullptr);
        checks.eq(code, 0, "the scene run ends on its frame budget");

        const MgTestGameLog& log = mg_test_game_log();
        // Entered twice: by the run's scene, then by the game's own request
        // for itself (Scene::StartSceneFade) on the scripted B.
        checks.eq(log.constructed, 2, "the registry made the game twice");
        checks.eq(log.destroyed, 2, "and destroyed both");
        // The scene run's glue copied the launch table's row of the game (the
        // demo's row 0, as the build tables bind the table) into the current
        // launch row, as the menu would: the game took its word 12 from there.
        const MgLaunchRow* table = mg_launch_table();
        checks.expect(table != nullptr, "the demo's launch table is bound");
        if (!table) return;
        checks.eq(table[0].word[0] & 0xFFFF, 361u, "row 0 is the game's");
        checks.expect(std::memcmp(&mg_current_launch_row(), &table[0], sizeof(MgLaunchRow)) == 0,
                      "the current launch row is the table's row 0");
        checks.eq(log.launch_word12, table[0].word[12], "launch word 12 of the table's row");
        checks.eq(mg_current_launch_row().word[10], 13u, "the row's music");
        checks.eq_hex(log.name_text, 0x300, "name text 0 of the demo's table");
        // HIGH SCORE is entry 0 of the game's record list, the save data's own
        // (the round ranks nothing: its result stays 0).
        checks.eq(log.high_score, reinterpret_cast<const u32*>(data_0209caf4())[0],
                  "the best of the save data's record list 0");
        checks.contains(log.order, "1 0 2 ", "pre-init, set-up and post-init first");
        checks.eq(log.order.rfind("1 0 2 ", 0), 0u, "before anything else");
        checks.contains(log.order, " 7 8 10 9 11 ", "then the frames, drawing after the behaviour's turn");
        // Each record plays while the screen is shown: the first from its
        // fade-in to the B at run frame 100 (about 50 frames), the second from
        // its fade-in to the touch at 200 (about 15).
        checks.expect(log.calls[6] > 50, "the game's behaviour ran its frames: " + std::to_string(log.calls[6]));
        checks.eq(log.calls[4] >= 2 && log.calls[3] == 2 && log.calls[5] == 2 && log.calls[16] == 2, true,
                  "cleanup: slots 4, 3, 5 and the destructor once a record");
        checks.expect(log.calls[24] > 150, "the frame asked the graph callback's display gate: " +
                                               std::to_string(log.calls[24]));
        checks.expect(log.scene_requested, "the touch asked for the menu");
        // The scripted pad's B reaches the game's pad record once, as a new
        // press, while the game plays (its behaviour's frames start after the
        // set-up and the fade-in, so its frame is below the run's 100).
        checks.eq(log.b_presses, 1, "B newly pressed on one frame");
        checks.expect(log.b_first_frame > 0 && log.b_first_frame <= 100,
                      "on the scripted frame: " + std::to_string(log.b_first_frame));
        checks.expect(!log.engine_3d_after_slot1, "a 2D game (slot 26 = 0) powers the 3D engine off");
        checks.eq(log.work_buffer_allocations, 2, "the work buffer is allocated once a record");
        checks.expect(!log.slot5_freed_for_other, "only a completed cleanup frees it");
        checks.expect(!log.buffer_after_slot5 && MgGetWorkBuffer() == nullptr, "the completed cleanup freed it");
        checks.eq(log.heap_free_after_destroy, log.heap_free_at_factory, "the game heap's free total is back");
        checks.expect(mg_current_minigame() == nullptr && mg_current_scene() == 0, "no current minigame is left");
        // The game's request for the menu brought the menu up.
        checks.eq(scene_state().pendingId, kNoPendingScene, "the menu is the scene at the end");
        checks.eq(mg_menu_slot_counts().init, 1u, "the menu's init ran");
        checks.eq(data_binding<u32>("minigame.random_state1") != nullptr, true, "the random words are bound");
    });
}

// ---- The record on its own ----

// A game heap in the console's main memory, where the framework looks for its
// current minigame.
constexpr u32 kHeapAt = 0x02200000, kHeapBytes = 1u << 20;

// The game heap, and the game's record made by its factory for
// `scene` with `param` as the spawn parameter.
MgTestGame* make_game(u16 scene, u32 param) {
    static Heap* heap = [] {
        if (!io_init()) return static_cast<Heap*>(nullptr);
        FaderColor_Construct(default_fader());  // as the faders' static initialiser leaves it
        return game_heap::install(reinterpret_cast<u8*>(std::uintptr_t{kHeapAt}), kHeapBytes);
    }();
    if (!heap) return nullptr;
    SetCreateGlobals(scene, nullptr, param, 0);
    return static_cast<MgTestGame*>(mg_test_game_factory());
}

// As a completed cleanup ends a process: out of the tree, destroyed, freed.
void destroy_game(MgTestGame* game) {
    ProcessTree::Remove(ProcessManager::SceneTree(), &game->treeNode);
    slot_call<slot::CompleteDestructor>(game, 0u);
    Memory::FreeToHeap(game, static_cast<Heap*>(Memory::game_heap()));
}

void write_synthetic_framework_words(Checks& checks) {
    u16* texts = data_binding<u16>("minigame.name_texts");
    // The record lists are the save data's (its shared record).
    u32* records = reinterpret_cast<u32*>(data_0209caf4());
    checks.expect(texts != nullptr, "the synthetic set binds the name texts");
    if (!texts) return;
    for (u16 i = 0; i < 8; ++i) texts[i] = static_cast<u16>(0x300 + i);
    for (u32 r = 0; r < 4; ++r)
        for (u32 e = 0; e < 5; ++e) records[5 * r + e] = 1000 * (r + 1) - 100 * e;
}

TEST(MinigameBase, ConstructionTakesTheLaunchRowTheSpawnParameterAndTheRecords) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        write_synthetic_framework_words(checks);
        struct Case {
            u16 scene;
            u32 param;
            u32 word12;
            u32 limit;      // +0x58
            u16 name_text;  // +0x465e
            u32 param_after;
            u32 high_score;
        };
        const Case cases[] = {
            {365, 0x00020100, 7, 60, 0x302, 0x0100, 2000},  {366, 0x00000000, 0, 60, 0x300, 0, 1000},
            {386, 0xFF070301, 9, 60, 0x307, 0x0301, 4000},  {389, 0x00010000, 1, 60, 0x301, 0, 1000},
            {374, 0x00050200, 3, 120, 0x305, 0x0200, 3000}, {361, 0x00000001, 0, 120, 0x300, 1, 1000},
            {390, 0x00402800, 2, 120, 0, 0x2800, 0},  // name index and record index past their tables
        };
        for (const Case& c : cases) {
            const std::string at = "scene " + std::to_string(c.scene);
            mg_current_launch_row().word[12] = c.word12;
            MgTestGame* g = make_game(c.scene, c.param);
            checks.expect(g != nullptr, at + ": made");
            if (!g) return;
            checks.eq(mg_current_minigame() == g, true, at + ": the current minigame");
            checks.eq(g->flags & 0x05, 0x05, at + ": flags 0 and 2");
            checks.eq(g->launchWord12, c.word12, at + ": launch word 12");
            checks.eq(g->tallyBlinkLimit, c.limit, at + ": +0x58");
            checks.eq_hex(g->nameText, c.name_text, at + ": name text");
            checks.eq_hex(g->param, c.param_after, at + ": bytes 2-3 cleared");
            checks.eq(g->highScore, c.high_score, at + ": HIGH SCORE");
            checks.eq(g->rank, -1, at + ": no rank");
            checks.eq(g->flow.state, -1, at + ": the flow is idle");
            checks.eq(static_cast<int>(g->byteC2), 1, at + ": +0xc2");
            checks.eq(g->HasSpawnFlag() != 0, (c.param & 0xFF) != 0, at + ": the spawn flag");
            destroy_game(g);
            checks.expect(mg_current_minigame() == nullptr, at + ": destruction leaves no current minigame");
        }
    });
}

// The game's code keeps locals in its records: the body runs on a low stack,
// as the program's game thread does.
void on_low_stack(Checks& checks, void (*body)(Checks&)) {
    struct Call {
        Checks* checks;
        void (*body)(Checks&);
    } call{&checks, body};
    run_on_low_stack(
        8ul << 20,
        [](void* c) {
            auto* call = static_cast<Call*>(c);
            call->body(*call->checks);
            return 0;
        },
        &call);
}

void music_rule(Checks& checks);

TEST(MinigameBase, TheMusicRuleFollowsTheLaunchRowsMode) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) { on_low_stack(checks, &music_rule); });
}

void music_rule(Checks& checks) {
    {
        struct Case {
            u16 scene;
            u32 mode;
            s32 music_after;  // -1: stopped
        };
        constexpr s32 kMusic = 44, kBefore = 12;
        const Case cases[] = {{361, 0, -1}, {367, 0, kMusic}, {361, 1, kMusic}, {367, 1, kMusic}, {380, 2, kMusic}};
        for (const Case& c : cases) {
            const std::string at = "scene " + std::to_string(c.scene) + " mode " + std::to_string(c.mode);
            MgLaunchRow& row = mg_current_launch_row();
            row.word[10] = kMusic;
            row.word[11] = c.mode;
            MgTestGame* g = make_game(c.scene, 0);
            if (!g) return checks.expect(false, at + ": made");
            checks.expect(slot_call<slot::BeforeInitResources>(g), at + ": pre-init");
            checks.eq(g->musicId, kMusic, at + ": +0xc8 from launch word 10");
            sound_entry_state().music_.musicCurrentId = kBefore;
            slot_call<slot::AfterInitResources>(g, kOutcomeRefused);  // the music rule runs whatever the outcome
            checks.eq(sound_entry_state().music_.musicCurrentId, c.music_after, at + ": the music after post-init");
            slot_call<slot::AfterCleanupResources>(g, kOutcomeRefused);
            checks.expect(MgGetWorkBuffer() != nullptr, at + ": a refused cleanup keeps the work buffer");
            slot_call<slot::AfterCleanupResources>(g, kOutcomeNotYet);
            checks.expect(MgGetWorkBuffer() != nullptr, at + ": so does one not yet done");
            // The completed cleanup frees the record too.
            slot_call<slot::AfterCleanupResources>(g, kOutcomeDone);
            checks.expect(MgGetWorkBuffer() == nullptr, at + ": the completed cleanup frees the work buffer");
            checks.expect(game_current_graphics_block() == nullptr, at + ": and clears the graph callback");
        }
    }
}

s32 single_3d(void*) { return kMgSceneSingle3D; }
s32 dual_3d(void*) { return kMgSceneDual3D; }

void engine_and_buffer(Checks& checks) {
    struct Case {
        const char* kind;
        s32 (*scene_kind)(void*);
        bool engine_on;
    };
    // The 2D game last, after a 3D one left the engine on.
    const Case cases[] = {{"single-screen 3D", &single_3d, true}, {"dual-screen 3D", &dual_3d, true},
                          {"2D", nullptr, false}};
    for (const Case& c : cases) {
        MgTestGame* g = make_game(361, 0);
        if (!g) return checks.expect(false, std::string(c.kind) + ": made");
        static MgBaseSeat seat;
        seat = mg_test_game_seat();
        if (c.scene_kind) seat.put<mg_slot::GetSceneKind>(c.scene_kind);
        seat_bind(g, seat);
        const int before = mg_test_game_log().work_buffer_allocations;
        checks.expect(slot_call<slot::BeforeInitResources>(g), std::string(c.kind) + ": pre-init");
        checks.eq(GX::Is3DEnabled() != 0, c.engine_on, std::string(c.kind) + ": the 3D engine by slot 26");
        void* buffer = MgGetWorkBuffer();
        checks.expect(buffer != nullptr, std::string(c.kind) + ": a work buffer");
        checks.expect(slot_call<slot::BeforeInitResources>(g), std::string(c.kind) + ": a second pre-init");
        checks.expect(MgGetWorkBuffer() == buffer, std::string(c.kind) + ": keeps the buffer it found");
        checks.eq(mg_test_game_log().work_buffer_allocations - before, 1, std::string(c.kind) + ": allocated once");
        slot_call<slot::AfterCleanupResources>(g, kOutcomeDone);
        checks.expect(MgGetWorkBuffer() == nullptr, std::string(c.kind) + ": freed by the completed cleanup");
    }
}

TEST(MinigameBase, SlotOneSetsThe3DEngineBySlot26AndAllocatesTheWorkBufferOnce) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) { on_low_stack(checks, &engine_and_buffer); });
}

TEST(MinigameBase, TheGraphCallbacksHooksForwardToTheirTargetAndAnswerOneWithout) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        MgTestGame* g = make_game(361, 0);
        if (!g) return checks.expect(false, "made");
        dScMgBase_c::graphCallback_c& cb = mg_graph_callback();
        mg_graph_callback_detach();
        seat_bind(&cb, mg_graph_seat());
        const auto hook = [&](int k) {
            return reinterpret_cast<s32 (*)(void*)>(static_cast<std::uintptr_t>(mg_graph_seat().word[k]))(&cb);
        };
        for (int k = 0; k < 4; ++k) checks.eq(hook(k), 1, "hook " + std::to_string(k) + " without a target");
        checks.eq(mg_test_game_log().order, std::string(), "no slot ran");

        mg_graph_callback_attach(g);
        checks.expect(game_current_graphics_block() == &cb && cb.target.get() == g, "attached");
        struct Case {
            int hook;
            u32 open;
            const char* order;  // the slots the hook ran
            u32 reported;       // +0x462c after it
        };
        const Case cases[] = {{0, 0, "23", 0},    {1, 0, "22", 0}, {3, 0, "25", 0},    {2, 0, "24", 0},
                              {2, 1, "24 29", 1}, {2, 1, "24", 1}, {2, 0, "24 30", 0}, {3, 1, "25", 0}};
        for (const Case& c : cases) {
            const std::string at = "hook " + std::to_string(c.hook) + " open " + std::to_string(c.open);
            mg_test_game_log().order.clear();
            g->panelOpen = c.open;
            checks.eq(hook(c.hook), 1, at + ": answers 1");
            checks.eq(mg_test_game_log().order, std::string(c.order), at + ": the slots run");
            checks.eq(g->panelReported, c.reported, at + ": the reported state");
        }
        checks.eq(g->IsPlaying(), 0, "not playing while the panel is open");
        g->panelOpen = 0;
        checks.eq(g->IsPlaying(), 1, "playing while it is closed");
        mg_graph_callback_detach();
        checks.expect(game_current_graphics_block() == nullptr && !cb.target, "detached");
    });
}

TEST(MinigameBase, SlotSevenHoldsTheGameBackWhileThePanelIsUpAndCountsItsFortyFrames) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        MgTestGame* g = make_game(361, 0);
        if (!g) return checks.expect(false, "made");
        scene_reset_for_tests();
        Scene::SetFaders(default_fader());
        FaderOps::SetToStart(default_fader());  // the screen fully shown
        game_frame_step_word() = 1;
        slot_call<slot::BeforeBehavior>(g);  // the scene's first frame lets its descendants start
        struct Case {
            u32 open, reported, cycle_before;
            bool lets_run;
            u32 cycle_after;
        };
        const Case cases[] = {{0, 0, 0, true, 1}, {0, 0, 38, true, 39}, {0, 0, 39, true, 0},
                              {1, 0, 5, false, 5},  {0, 1, 5, false, 5},  {1, 1, 5, false, 5}};
        for (const Case& c : cases) {
            const std::string at = "open " + std::to_string(c.open) + " reported " + std::to_string(c.reported) +
                                   " cycle " + std::to_string(c.cycle_before);
            g->panelOpen = c.open;
            g->panelReported = c.reported;
            g->cycle40 = c.cycle_before;
            checks.eq(slot_call<slot::BeforeBehavior>(g), c.lets_run, at + ": the game's behaviour runs");
            checks.eq(g->cycle40, c.cycle_after, at + ": +0x5c");
        }
        g->panelOpen = g->panelReported = 0;
        g->bonus = 30;
        g->bonusShown = 0;
        slot_call<slot::BeforeBehavior>(g);
        checks.eq(g->bonusShown, 1, "the shown bonus moves one frame step toward the bonus");

        // A new press of A with the stylus up asks the panel to open (slot 27).
        u8* pad = PadState_Block();
        checks.expect(pad != nullptr, "the pad-state block");
        if (!pad) return;
        const int player = GetLocalPlayerIndex();
        mg_test_game_log().order.clear();
        pad[4 * player + 2] = 0x01;
        slot_call<slot::BeforeBehavior>(g);
        pad[4 * player + 2] = 0;
        checks.contains(mg_test_game_log().order, "27", "the A press opened the panel");
        mg_test_game_log().order.clear();
        slot_call<slot::BeforeBehavior>(g);
        checks.eq(mg_test_game_log().order.find("27"), std::string::npos, "no press, no panel");
    });
}

// The base's own table: every slot with the body the base gives it, called on
// a record bound to that table.
TEST(MinigameBase, TheBaseTableGivesEachSlotItsBaseBody) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        MgTestGame* g = make_game(361, 0x00000001);
        if (!g) return checks.expect(false, "made");
        const MgBaseSeat& t = mg_base_seat();
        seat_bind(g, t);
        using namespace slot;
        struct Case {
            const char* slot;
            s32 got, want;
        };
        const Case cases[] = {
            {"0 InitResources", slot_call<InitResources>(g), 1},
            {"3 CleanupResources", slot_call<CleanupResources>(g), 1},
            {"6 Behavior", slot_call<Behavior>(g), 1},
            {"9 Render", slot_call<Render>(g), 1},
            {"12 OnPendingDestroy", slot_call<OnPendingDestroy>(g), 0},
            {"15 OnHeapCreated", slot_call<OnHeapCreated>(g), 1},
            {"19 CanStartRound", slot_call<mg_slot::CanStartRound>(g, 4), 1},
            {"20 OnNewRecord", slot_call<mg_slot::OnNewRecord>(g), 0},
            {"21 GetScoreBand", slot_call<mg_slot::GetScoreBand>(g), 0},
            {"22 GraphHook1", slot_call<mg_slot::GraphHook1>(g), 1},
            {"23 GraphHook0", slot_call<mg_slot::GraphHook0>(g), 1},
            {"24 SyncResultsPanel", slot_call<mg_slot::SyncResultsPanel>(g), 1},
            {"25 IsPlaying", slot_call<mg_slot::IsPlaying>(g), 1},
            {"26 GetSceneKind", slot_call<mg_slot::GetSceneKind>(g), 0},
            {"35 HasSpawnFlag", slot_call<mg_slot::HasSpawnFlag>(g), 1},
        };
        for (const Case& c : cases) checks.eq(c.got, c.want, std::string("slot ") + c.slot);
        g->param = 0x0100;
        checks.eq(slot_call<mg_slot::HasSpawnFlag>(g), 0, "slot 35 reads byte 0 only");
        checks.eq(t.word[4], dscene_seat().word[4], "slot 4 is the scene base's");
        checks.eq(t.word[13], dscene_seat().word[13], "slot 13 is the scene base's");
        checks.eq(t.word[14], dscene_seat().word[14], "slot 14 is the scene base's");
        for (int k = 0; k < kMgBaseSlots; ++k)
            checks.expect(seat_word_is_host_entry(t.word[k]), "slot " + std::to_string(k) + " holds a host entry");
    });
}

TEST(MinigameBaseDeathTest, SlotSeventeenTrapsWithItsLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MgTestGame* g = make_game(361, 0);
            if (g) slot_call<slot::DeletingDestructor>(g);
            std::_Exit(0);
        },
        "ACTORPORT TRAP: a COMPILER vtable destructor slot was dispatched on 0x[0-9a-f]+\\. The port dispatches "
        "ROM-shaped tables; reaching this means one object is running MSVC's own table\\. Report it, do not silence "
        "it\\.");
}

}  // namespace
