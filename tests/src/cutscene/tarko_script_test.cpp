// The cutscene-script runner on synthetic scripts: the frame windows, the
// calls each frame makes (players, cutscene objects, camera), the spawns on
// first use and the clean-up at the end, jumps, the frame counter's stop, and
// damaged scripts that never read outside the game data and always end.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "src/actors/castle/castle_scenery.h"
#include "src/cutscene/cutscene_object.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/script_commands.h"
#include "src/cutscene/tarko_script.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/level/level_objects.h"
#include "src/player/player.h"
#include "tests/support/actor_tree.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "tests/support/game_data_fixture.h"
#include "test_wraps.h"

using actor_tree::spawned;

namespace {

// Scripts live in low memory in the page before a guard page, inside one
// span [g_start, g_end).
constexpr size_t kPage = 4096;
u8* data_page() {
    static u8* page = [] {
        u8* p = static_cast<u8*>(low_map(2 * kPage));
        mprotect(p + kPage, kPage, PROT_NONE);
        return p;
    }();
    return page;
}
u8* const g_data = data_page();
size_t g_start = 0, g_end = 0;
// The scripts' span as the game data's one object, mounted afresh whenever
// either end moves.
TestGameData& script_data() {
    static TestGameData data;
    return data;
}
void publish_span() { script_data().object("scripts", g_data + g_start, g_end - g_start); }

std::vector<std::string> g_calls;
u32 g_camera_word;  // stands for the level's camera
// The skip input: the local player's buttons pressed this frame, in its
// pad-state entry, where the game reads them.
void set_skip_pressed(bool pressed) {
    const u16 keys = pressed ? 0x0001 : 0;
    std::memcpy(PadState_Block() + (kPadStateBytes / 4) * static_cast<u32>(GetLocalPlayerIndex()) + 2, &keys, 2);
}

struct Script {
    std::vector<u8> bytes;
    Script& record(u8 command, s16 start, s16 end, std::vector<u8> args = {}) {
        bytes.push_back(u8(6 + args.size()));
        bytes.push_back(command);
        for (s16 v : {start, end}) {
            bytes.push_back(u8(v));
            bytes.push_back(u8(u16(v) >> 8));
        }
        bytes.insert(bytes.end(), args.begin(), args.end());
        return *this;
    }
    // Ends the script and places it at `offset` of the data page.
    u8* place(size_t offset) {
        bytes.push_back(0);
        std::memcpy(g_data + offset, bytes.data(), bytes.size());
        return g_data + offset;
    }
};

std::vector<u8> word(u32 v) { return {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; }

}  // namespace

// The calls each frame makes are noted on their way to the players', the
// cutscene objects' and the camera's own commands. The spawned actors are
// zeroed blocks of a Player's or a cutscene object's size; the level's camera
// word is no camera, which the camera's entry leaves alone.
extern "C" {
void REAL_Player_RunScriptCommand(void* player, const u8* record, s16 start, s16 end);
void WRAP_Player_RunScriptCommand(void* player, const u8* record, s16 start, s16 end) {
    g_calls.push_back("player " + std::to_string(static_cast<fBase_c*>(player)->param & 7) + " " +
                      std::to_string(start) + ".." + std::to_string(end));
    REAL_Player_RunScriptCommand(player, record, start, end);
}
void REAL_CutsceneObject_RunScriptCommand(void* object, const u8* record, s16 start, s16 end);
void WRAP_CutsceneObject_RunScriptCommand(void* object, const u8* record, s16 start, s16 end) {
    g_calls.push_back("object " + std::to_string(static_cast<fBase_c*>(object)->param));
    REAL_CutsceneObject_RunScriptCommand(object, record, start, end);
}
void REAL_Camera_RunScriptCommand(void* camera, u8 entry, const u8* args, s16 start, s16 end);
void WRAP_Camera_RunScriptCommand(void* camera, u8 entry, const u8* args, s16 start, s16 end) {
    EXPECT_EQ(camera, &g_camera_word);
    g_calls.push_back("camera " + std::to_string(entry) + " " + std::to_string(args[0]));
    REAL_Camera_RunScriptCommand(camera, entry, args, start, end);
}
}

namespace {
size_t cast_block_bytes() { return sizeof(Player) > sizeof(CutsceneObject) ? sizeof(Player) : sizeof(CutsceneObject); }
}  // namespace


struct Tarko : ::testing::Test {
    actor_tree::Tree tree;
    void SetUp() override {
        actor_tree::actor_block_bytes() = cast_block_bytes();
        script_commands_reset_for_tests();
        tree.start({191, 352});
        tarko_reset_for_tests();
        level_objects_reset_for_tests();
        level_object_state().camera = &g_camera_word;
        std::memset(g_data, 0, kPage);
        g_start = 0;
        g_end = kPage;
        publish_span();
        g_calls.clear();
        set_skip_pressed(false);
        ResetTarkoScriptActors();
    }
    void TearDown() override {
        tarko_reset_for_tests();
        tree.stop();
        actor_tree::actor_block_bytes() = sizeof(actor_tree::RecordingActor);
    }
    // Runs frames until the script ends (at most `limit`); the calls of each frame.
    std::vector<std::vector<std::string>> run_frames(int limit) {
        std::vector<std::vector<std::string>> frames{g_calls};
        g_calls.clear();
        for (int i = 0; i < limit && cutscene_running(); ++i) {
            RunTarkoScript();
            frames.push_back(g_calls);
            g_calls.clear();
        }
        return frames;
    }
};

TEST_F(Tarko, AScriptRunsItsRecordsInTheirWindowsAndEndsAfterTheLast) {
    const u8* script = Script()
                           .record(0, 0, 2)
                           .record(4, 1, 1, {7, 42})
                           .record(20, 3, -1)
                           .record(18, 2, 4)
                           .place(0);
    ASSERT_TRUE(StartTarkoScript(script));
    EXPECT_FALSE(StartTarkoScript(script));  // one script at a time
    EXPECT_NE(game_activity_word() & kTarkoActivityBit, 0u);
    const auto frames = run_frames(100);
    const std::vector<std::vector<std::string>> want = {
        {"player 0 0..2"},                        // frame 0, run by the start
        {"player 0 0..2", "camera 7 42"},         // 1
        {"player 0 0..2", "object 18"},           // 2
        {"object 20", "object 18"},               // 3
        {"object 20", "object 18"},               // 4
        {"object 20"},                            // 5: only the open-ended record; the script ends
    };
    EXPECT_EQ(frames, want);
    EXPECT_FALSE(cutscene_running());
    EXPECT_EQ(game_activity_word() & kTarkoActivityBit, 0u);
    // The player was spawned once with kind 17, spawn count 1 and number 0;
    // the two objects once each; the end marked all three for destruction.
    ASSERT_EQ(spawned().size(), 3u);
    EXPECT_EQ(spawned()[0].profile, kProfilePlayer);
    EXPECT_EQ(spawned()[0].param, (17u << 8) | (1u << 6));
    EXPECT_EQ(spawned()[1].profile, kProfileCutsceneObject);
    EXPECT_EQ(spawned()[1].param, 18u);
    EXPECT_EQ(spawned()[2].param, 20u);
    for (u32 id : tarko_state().players) EXPECT_EQ(id, 0u);
    for (u32 id : tarko_state().objects) EXPECT_EQ(id, 0u);
}

TEST_F(Tarko, FrameWindowsAtTheirEdges) {
    struct Case { s16 start, end; std::vector<int> frames; };
    const Case cases[] = {
        {10, 10, {10}},
        {3, 5, {3, 4, 5}},
        {0, 0, {0}},
    };
    for (const Case& c : cases) {
        tarko_reset_for_tests();
        ResetTarkoScriptActors();
        // A second closed record keeps the script open to frame 12.
        const u8* script = Script().record(20, c.start, c.end).record(21, 0, 12).place(0);
        std::vector<int> ran;
        ASSERT_TRUE(StartTarkoScript(script));
        for (int f = 0; cutscene_running() && f < 100; ++f) {
            for (auto& call : g_calls)
                if (call == "object 20") ran.push_back(f);
            g_calls.clear();
            RunTarkoScript();
        }
        EXPECT_EQ(ran, c.frames) << c.start << ".." << c.end;
    }
}

TEST_F(Tarko, AnOpenEndedRecordRunsEveryFrameButDoesNotHoldTheScript) {
    const u8* script = Script().record(20, 2, -1).record(21, 0, 100).place(0);
    ASSERT_TRUE(StartTarkoScript(script));
    int frames = 1;
    for (; cutscene_running() && frames < 1000; ++frames) RunTarkoScript();
    EXPECT_EQ(frames, 102);  // frames 0..101: the last record ends at 100, the script on 101
}

TEST_F(Tarko, AJumpStartsTheTargetAtFrameZeroOnTheNextFrame) {
    const u8* target = Script().record(21, 0, 0).place(512);
    const u8* script = Script()
                           .record(6, 2, 2, word(u32(reinterpret_cast<uintptr_t>(target))))
                           .record(20, 0, 9)
                           .place(0);
    ASSERT_TRUE(StartTarkoScript(script));
    const auto frames = run_frames(100);
    const std::vector<std::vector<std::string>> want = {
        {"object 20"}, {"object 20"}, {"object 20"},  // frames 0-2; the walk of frame 2 still runs
        {"object 21"},                                // the target's frame 0
        {},                                           // its frame 1: over, the script ends
    };
    EXPECT_EQ(frames, want);
    EXPECT_FALSE(cutscene_running());
}

// Record 17 lets the ambient sound points play: it clears their mute word,
// and only on the frames of its window.
TEST_F(Tarko, Record17ClearsTheAmbientSoundsMuteWord) {
    sound_setter_word() = 1;
    const u8* script = Script().record(20, 0, 3).record(17, 2, 2).place(0);
    ASSERT_TRUE(StartTarkoScript(script));  // walks frame 0
    RunTarkoScript();
    EXPECT_EQ(sound_setter_word(), 1u) << "not before its frame";
    RunTarkoScript();
    EXPECT_EQ(sound_setter_word(), 0u);
    sound_setter_word() = 0;
}

TEST_F(Tarko, APendingLevelKeepsAFinishedScriptAndTheCounterStopsAtItsTop) {
    const u8* script = Script().record(20, 0, 0).place(0);
    pending_level().pendingLevel = 5;
    ASSERT_TRUE(StartTarkoScript(script));
    for (int i = 0; i < 70000; ++i) RunTarkoScript();
    EXPECT_TRUE(cutscene_running());
    EXPECT_EQ(tarko_state().frame, 0xFFFF);
    pending_level().pendingLevel = -1;
    RunTarkoScript();
    EXPECT_FALSE(cutscene_running());
}

TEST_F(Tarko, ASkipRecordHoldsTheScriptAndAsksForTheTitleOnInput) {
    const u8* script = Script().record(5, 0, -1).place(0);
    fader_words().current = 0;  // no current fader: it counts as at an end
    ASSERT_TRUE(StartTarkoScript(script));
    for (int i = 0; i < 5; ++i) RunTarkoScript();
    EXPECT_TRUE(cutscene_running());  // open-ended, yet the skip record holds it
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);
    set_skip_pressed(true);  // A
    RunTarkoScript();
    EXPECT_EQ(scene_state().pendingId, 1);
    EXPECT_TRUE(cutscene_running());
}

TEST_F(Tarko, ScriptsOutsideTheGameDataOrDamagedStopWithALine) {
    struct Case { std::vector<u8> bytes; };
    const Case cases[] = {
        {{3, 20, 0, 0, 0, 0, 0}},  // a record shorter than its header
        {{6, 4, 0, 0, 0, 0, 0}},   // a camera record without its entry byte
        {{7, 4, 0, 0, 0, 0, 39, 0}},  // a camera entry past the camera's 39
        {{6, 20, 0, 0, 9, 0}},     // no end: the records run into the guard page
    };
    for (const Case& c : cases) {
        tarko_reset_for_tests();
        g_start = kPage - c.bytes.size();
        g_end = kPage;
        publish_span();
        std::memcpy(g_data + g_start, c.bytes.data(), c.bytes.size());
        testing::internal::CaptureStderr();
        StartTarkoScript(g_data + g_start);
        for (int i = 0; i < 20 && cutscene_running(); ++i) RunTarkoScript();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(cutscene_running());
        EXPECT_NE(err.find("[tarko] script 0x"), std::string::npos) << err;
    }
    g_start = g_end = 0;
    publish_span();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(StartTarkoScript(g_data));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(cutscene_running());
    EXPECT_NE(err.find("outside the game data"), std::string::npos) << err;
}

// The commands that reach the game's level, fader and music services (skip,
// music, system sound, level load, fades, the setters' word) are turned into
// cutscene-object commands in the damaged copies; the others (players, camera,
// jump, sound, message) stay.
void tame_commands(u8* p, const u8* end, bool* jumps) {
    while (p + 1 < end && p[0] != 0) {
        u8& command = p[1];
        if (command == 5 || command == 7 || command == 8 || command >= 11 && command <= 17) command = u8(command + 20);
        if (command == 6) *jumps = true;
        if (p[0] > end - p) break;
        p += p[0];
    }
}

// Damaged copies of a script: any byte may change; the walk stays inside the
// data (which ends at a guard page) and every script ends within its bound
// (frames are signed 16-bit, so every closed record is over by frame 32768)
// unless a jump keeps restarting it.
TEST_F(Tarko, DamagedScriptsNeverReadOutsideTheGameDataAndAlwaysEnd) {
    Script s;
    s.record(0, 0, 3).record(4, 1, 2, {3, 1}).record(20, 0, 5).record(18, 2, -1).record(9, 1, 8, word(4));
    s.record(6, 30, 30, word(0)).record(10, 1, 2, {1, 0});
    s.bytes.push_back(0);
    const std::vector<u8> pristine = s.bytes;
    g_start = kPage - pristine.size();
    g_end = kPage;
    publish_span();
    std::mt19937 rng(37);
    int ended = 0, held = 0;
    for (int copy = 0; copy < 1000; ++copy) {
        tarko_reset_for_tests();
        ResetTarkoScriptActors();
        u8* at = g_data + g_start;
        std::memcpy(at, pristine.data(), pristine.size());
        const int hits = 1 + int(rng() % 6);
        for (int h = 0; h < hits; ++h) at[rng() % pristine.size()] = u8(rng());
        bool jumps = false;
        tame_commands(at, g_data + g_end, &jumps);
        testing::internal::CaptureStderr();
        StartTarkoScript(at);
        for (int i = 0; i < 0x8000 + 2 && cutscene_running(); ++i) {
            RunTarkoScript();
            g_calls.clear();
        }
        testing::internal::GetCapturedStderr();
        if (!cutscene_running())
            ++ended;
        else if (jumps)
            ++held;
        else
            ADD_FAILURE() << "copy " << copy << " did not end";
        EndTarkoScript();
        // The marked actors are never freed here (no frame step): a fresh tree.
        tree.stop();
        tree.start({191, 352});
        level_object_state().camera = &g_camera_word;
    }
    EXPECT_EQ(ended + held, 1000);
    EXPECT_GT(ended, 500);
}
