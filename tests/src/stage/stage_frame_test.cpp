// The Stage's frame: Behavior's order where it decides (a fader still fading,
// the pause's keys and conditions, the level change's next scene), the versus
// start countdown, the hit-cylinder pass over pairs, the frame's closing step,
// the render's two passes round the areas and its fog, and the host's thunks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hal/level/level_crossing.h"
#include "hal/level/level_mount.h"
#include "hal/level/level_services.h"
#include "hosting/seats/camera_seat.h"
#include "hosting/seats/stage_seat.h"
#include "platform/low_arena.h"
#include "qvo/io/io.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx.h"
#include "src/camera/camera.h"
#include "src/collision/hit_cylinder.h"
#include "src/cutscene/tarko_script.h"
#include "src/fader/fader.h"
#include "src/framework/actor.h"
#include "src/framework/soft_reset.h"
#include "src/g3d/g3.h"
#include "src/level/level_objects.h"
#include "src/hud/hud_services.h"
#include "src/hud/hud_words.h"
#include "src/pause/pause_services.h"
#include "hosting/runtime/runtime.h"
#include "src/stage/stage_boot_steps.h"
#include "src/stage/stage_frame_steps.h"
#include "tests/src/stage/stage_fixture.h"
#include "src/twod/twod_game.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/hud_sprite_data.h"
#include "hal/level/course_hooks.h"
#include "src/hud/hud.h"
#include "platform/env.h"
#include "test_wraps.h"

// The sprite buffers' reset, counted on its way to the game's own, and the
// level's camera, whose under-water flag is the fog zone the Stage reads.
namespace {
int g_hides = 0;
alignas(Camera) u8 g_camera_record[sizeof(Camera)];
// The level's camera: a record on the camera's table, under water or not.
void set_fog_zone(bool zone) {
    // The record is never constructed as a Camera. It is zeroed, its first four bytes take the
    // 32-bit address of the camera table, and the under-water bit comes last because the memset
    // would wipe it.
    std::memset(g_camera_record, 0, sizeof g_camera_record);
    const u32 table = camera_table().address();
    std::memcpy(g_camera_record, &table, 4);
    if (zone) reinterpret_cast<Camera*>(g_camera_record)->mFlags |= kCamUnderWater;
    level_object_state().camera = g_camera_record;
}
}  // namespace
extern "C" {
void REAL_OAM_HideAll();
void WRAP_OAM_HideAll() {
    ++g_hides;
    REAL_OAM_HideAll();
}
}
// The HUD's sprite definitions of the test's game data: each one entry whose
// tile names it, so the sprite lists tell which the level's draw asked for.
namespace {
struct HudAsk {
    HudSprite sprite;
    u32 index;
};
std::vector<HudAsk> g_hud_asks;
// Empties both sprite lists; hud_asks_drawn() then reads what was drawn since.
void hud_asks_clear() {
    oam_list(0).count = 0;
    oam_list(1).count = 0;
    g_hud_asks.clear();
}
// Walks list 0 and then list 1, taking the tile number from the low ten bits of each entry's third
// word and turning it back into a sprite and an index. Entries whose tile names no HUD sprite are
// skipped, and the walk stops at 128 entries a list. The asks are appended, so hud_asks_clear()
// has to come before each draw that is to be read alone.
void hud_asks_drawn() {
    for (int list : {0, 1}) {
        const OamList& l = oam_list(list);
        for (u32 i = 0; i < l.count && i < 128; ++i) {
            HudAsk a{};
            if (hud_sprite_of_tile(l.entries[i][2] & 0x3FF, &a.sprite, &a.index)) g_hud_asks.push_back(a);
        }
    }
}
}  // namespace

namespace {

using namespace stagetest;

// One whole unit in fixed point with 12 fraction bits: U * 3 / 2 is 6144, one and a half units.
constexpr fx32 U = 4096;
constexpr u16 kSelect = 0x4, kStart = 0x8, kR = 0x100, kL = 0x200;

// The held keys go to byte 0 of the pad block and the newly pressed ones to byte 2. A key that
// goes down this frame belongs in both, which is why a plain press passes the same key twice.
void keys(u16 held, u16 pressed) {
    u8* pad = PadState_Block();
    std::memcpy(pad, &held, 2);
    std::memcpy(pad + 2, &pressed, 2);
}

// Changes bit 7 alone, so the other flags in the same save byte keep their values.
void opening_seen(bool seen) {
    u8* flags2 = save_record_view().flags2;
    *flags2 = static_cast<u8>(seen ? *flags2 | 0x80 : *flags2 & 0x7F);
}

class StageFrameTest : public StageTest {
  protected:
    // Brings the words that Behavior decides on to a neutral state: no pending level (-1), no
    // scene asked for, no fader, no keys and the opening seen. From there a plain START opens the
    // pause, so a test only has to write what it is about.
    void SetUp() override {
        StageTest::SetUp();
        g_hides = 0;
        level_object_state().camera = nullptr;
        std::memset(PadState_Block(), 0, kPadStateBytes);
        opening_seen(true);
        fader_words() = {};
        game_level_words().pending_level = -1;
        game_level_words().previous_entrance = kNoPreviousEntrance;
        scene_pending_id() = kNoScene;
    }
};

// ---- Behavior ----

// The current fader: none, fading midway, the fade-in ended (the picture
// shown) or the fade-out ended (the screen dark).
enum class FadeAt : u8 { none, midway, shown, dark };

// One frame's input and what the pause should do with it. The field with_select is compared only
// in rows that open the pause, and a countdown_step other than 0 also loads 40 countdown frames.
struct PauseCase {
    const char* name;
    u8 versus;
    u16 held, pressed;
    FadeAt fade;
    bool seen;
    u8 countdown_step;
    u16 cooldown;
    bool opens;
    u8 with_select;
};

TEST_F(StageFrameTest, ThePauseOpensOnItsKeysAndOnlyWhenTheLevelAllowsIt) {
    // Each row that stays shut, apart from the last, differs from a row that opens in a single
    // input column, so a failure points at one condition. SELECT, for example, opens in the
    // adventure and stays shut once only the versus column turns 1.
    const PauseCase cases[] = {
        {"START", 0, kStart, kStart, FadeAt::none, true, 0, 0, true, 0},
        {"START with L held", 0, kStart | kL, kStart, FadeAt::none, true, 0, 0, false, 0},
        {"START with R held", 0, kStart | kR, kStart, FadeAt::none, true, 0, 0, false, 0},
        {"SELECT in the adventure", 0, kSelect, kSelect, FadeAt::none, true, 0, 0, true, 1},
        {"SELECT in a versus match", 1, kSelect, kSelect, FadeAt::none, true, 0, 0, false, 0},
        {"START in a versus match", 1, kStart, kStart, FadeAt::none, true, 0, 0, true, 0},
        {"START while the versus countdown runs", 1, kStart, kStart, FadeAt::none, true, 3, 0, false, 0},
        {"START with SELECT held", 0, kStart | kSelect, kStart, FadeAt::none, true, 0, 0, false, 0},
        {"SELECT with START held", 0, kStart | kSelect, kSelect, FadeAt::none, true, 0, 0, false, 0},
        {"START while a fader fades", 0, kStart, kStart, FadeAt::midway, true, 0, 0, false, 0},
        {"START once the fade-in has ended", 0, kStart, kStart, FadeAt::shown, true, 0, 0, true, 0},
        {"START while the screen is dark", 0, kStart, kStart, FadeAt::dark, true, 0, 0, false, 0},
        {"START before the opening was seen", 0, kStart, kStart, FadeAt::none, false, 0, 0, false, 0},
        {"START while the cooldown runs", 0, kStart, kStart, FadeAt::none, true, 0, 2, false, 0},
        {"no key", 0, 0, 0, FadeAt::none, true, 0, 0, false, 0},
    };
    run_low([&] {
        Stage* stage = build();
        // A failed ASSERT returns from the lambda only, not from the test, so everything that
        // needs the stage stays inside the lambda.
        ASSERT_NE(stage, nullptr);
        static FaderColor fading, shown, dark;
        FaderColor_Construct(&fading, true);
        // A value of 2048 with a speed other than 0 makes a fade still under way. The other two
        // faders keep the state their construction gives them: true for a shown picture, false for
        // a dark screen.
        fading.value = 2048;
        fading.speed = 100;
        FaderColor_Construct(&shown, true);
        FaderColor_Construct(&dark, false);
        FaderColor* const faders[] = {nullptr, &fading, &shown, &dark};
        for (const PauseCase& c : cases) {
            StageWords& s = stage_words();
            // One Stage serves all the rows, and a row that opens the pause leaves pauseState at 1
            // and the cooldown at 15. These words are therefore written again before each frame,
            // or the next row would start with the pause open.
            s.pauseState = 0;
            s.pauseCooldown = c.cooldown;
            s.vsCountdownStep = c.countdown_step;
            s.vsCountdownFrames = c.countdown_step ? 40 : 0;
            s.pauseWithSelect = 0;
            s.playerCount = 1;
            game_level_words().versus_mode = c.versus;
            opening_seen(c.seen);
            FaderColor* const fader = faders[static_cast<int>(c.fade)];
            fader_words().current = fader ? p32_narrow(fader) : 0;
            keys(c.held, c.pressed);
            EXPECT_EQ(stage->Behavior(), 1) << c.name;
            EXPECT_EQ(s.pauseState, c.opens ? 1 : 0) << c.name;
            if (c.opens) {
                // Opening loads the cooldown with 15. It is the same word that keeps START from
                // opening the pause while it is not 0, as the row with a cooldown of 2 shows.
                EXPECT_EQ(s.pauseCooldown, 15) << c.name;
                EXPECT_EQ(s.pauseWithSelect, c.with_select) << c.name;
            } else if (c.cooldown && c.fade == FadeAt::none) {
                // One Behavior takes one off: the row that starts at 2 must read 1, even though
                // START was refused in that frame.
                EXPECT_EQ(s.pauseCooldown, c.cooldown - 1) << c.name << ": the cooldown counts down";
            }
        }
        // Destroy() comes first, while the object's memory is still held; FreeToHeap() then gives
        // the block back to the fixture's heap.
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

// The pause stops a running level timer at its opening and starts it again
// when it closes, from the value it held; a timer that was not running stays
// stopped through the pause.
TEST_F(StageFrameTest, ThePauseHoldsTheRunningLevelTimerUntilItCloses) {
    run_low([&] {
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        // The accessor hands out a const pointer. The cast lets the test reset and start the very
        // timer that the pause stops, not a copy of it.
        Stopwatch* timer = const_cast<Stopwatch*>(hud_level_timer());
        for (const bool running : {true, false}) {
            SCOPED_TRACE(running ? "running" : "stopped");
            Timer_Reset(timer);
            if (running) Timer_Start(timer);
            StageWords& s = stage_words();
            s.pauseState = 0;
            s.pauseCooldown = 0;
            s.vsCountdownStep = 0;
            s.playerCount = 1;
            game_level_words().versus_mode = 0;
            opening_seen(true);
            fader_words().current = 0;
            keys(kStart, kStart);
            EXPECT_EQ(stage->Behavior(), 1);
            ASSERT_EQ(s.pauseState, 1);
            EXPECT_EQ(timer->running, 0) << "the pause stops the timer";
            const s64 held = Timer_ReadTicks64(timer);
            // The spin gives the clock time to move on, so a timer that had not been stopped would
            // read higher afterwards. The volatile counter keeps the loop from being optimised
            // away.
            for (volatile int spin = 0; spin < 200000; ++spin) {}
            EXPECT_EQ(Timer_ReadTicks64(timer), held) << "the paused timer keeps its value";
            Pause_Close();
            EXPECT_EQ(timer->running, running ? 1 : 0);
            // At least the held value, not more: the read may come before another tick has passed,
            // and in the stopped round the value does not move at all.
            EXPECT_GE(Timer_ReadTicks64(timer), held) << "it goes on from the value it held";
            Pause_Close();
            EXPECT_EQ(timer->running, running ? 1 : 0) << "a second close changes nothing";
        }
        Timer_Reset(timer);
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

// The field scene is the id expected in scene_pending_id() after one Behavior: 3 is the Stage and
// 4 the star select.
struct SceneCase {
    const char* name;
    int pending, current, entrance;
    u8 versus;
    u8 previous_entrance;
    u16 scene;
};

// The star select comes between a course and another one entered from it,
// also after a star (which leaves no previous entrance); a previous entrance
// held to come back to (0 is an entrance) leads to the Stage again.
TEST_F(StageFrameTest, APendingLevelAsksForTheStageAgainOrTheStarSelect) {
    constexpr u8 kNone = kNoPreviousEntrance;
    // Going from level 1 to level 6 is the base row that asks for scene 4. The last three rows
    // each change one word of it and get 3 instead. The row with previous entrance 0 guards
    // against reading 0 as no entrance, which is what kNoPreviousEntrance is for. Level 12 is the
    // course where the entrance decides: 3 leads to the star select and 4 straight to the Stage.
    const SceneCase cases[] = {
        {"same course", 5, 5, 0, 0, kNone, 3},
        {"another course up to 14", 6, 1, 0, 0, kNone, 4},
        {"a course above 14", 20, 1, 0, 0, kNone, 3},
        {"level 12 at entrance 4", 12, 1, 4, 0, kNone, 3},
        {"level 12 at entrance 3", 12, 1, 3, 0, kNone, 4},
        {"a scripted entry", 6, 1, 0, 2, kNone, 3},
        {"a previous entrance 14 held", 6, 1, 0, 0, 14, 3},
        {"a previous entrance 0 held", 6, 1, 0, 0, 0, 3},
    };
    run_low([&] {
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        for (const SceneCase& c : cases) {
            LevelWords& w = game_level_words();
            w.pending_level = static_cast<s8>(c.pending);
            w.current_level = static_cast<s8>(c.current);
            w.pending_entrance = static_cast<u8>(c.entrance);
            w.versus_mode = c.versus;
            w.previous_entrance = c.previous_entrance;
            // Cleared for each row, so that the id compared below was asked for by this row's
            // Behavior and is not left over from the row before.
            scene_pending_id() = kNoScene;
            scene_spawned_latch() = 0;
            // START is down in every row, so a pause that stays shut is the pending level's doing
            // and not a lack of input.
            keys(kStart, kStart);
            EXPECT_EQ(stage->Behavior(), 1);
            EXPECT_EQ(scene_pending_id(), c.scene) << c.name;
            EXPECT_EQ(stage_words().pauseState, 0) << c.name << ": a pending level keeps the pause shut";
        }
        game_level_words().pending_level = -1;
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

// ---- The HUD's touch buttons ----

// A running cutscene script takes one frame per Behavior: one record of a
// command that drives nothing, open through frame 4, then the end.
TEST_F(StageFrameTest, BehaviorStepsTheRunningCutsceneScriptOnceAFrame) {
    static u8 script[] = {6, 17, 0, 0, 4, 0, 0};
    static TestGameData data;
    data.object("stage_test.script", script, sizeof script);
    run_low([&] {
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        ASSERT_TRUE(StartTarkoScript(script));
        EXPECT_EQ(tarko_state().frame, 1) << "the start runs the first frame";
        // StartTarkoScript() has already run frame 1, so these four Behaviors reach frames 2 to 5
        // with the script still running. The fifth Behavior, after the loop, finds nothing left to
        // run and ends it.
        for (int frame = 2; frame <= 5; ++frame) {
            stage->Behavior();
            EXPECT_EQ(tarko_state().frame, frame);
            EXPECT_TRUE(cutscene_running()) << frame;
        }
        stage->Behavior();
        EXPECT_FALSE(cutscene_running()) << "every record over: the script ends";
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

TEST_F(StageFrameTest, BehaviorRunsTheHudsTouchButtonsOnThePlayersRecords) {
    struct Case {
        const char* name;
        u8 mode, touching, fresh, x, y, pause;
        u8 state;
        u16 highlight;
    } cases[] = {
        {"the extra button of touch mode 1", 1, 1, 1, 220, 150, 0, 2, 16},
        {"the extra button of touch mode 2", 2, 1, 1, 220, 130, 0, 2, 16},
        {"beside the button", 1, 1, 1, 200, 150, 0, 0, 0},
        {"a held touch is no new press", 1, 1, 0, 220, 150, 0, 0, 0},
        {"no extra button in touch mode 0", 0, 1, 1, 220, 150, 0, 0, 0},
        {"the pause clears the buttons", 1, 1, 1, 220, 150, 1, 0, 0},
    };
    run_low([&] {
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        for (const Case& c : cases) {
            HudWords& h = hud_words();
            // The rows that hit a button leave state 2 and highlight 16 behind, so both words go
            // back to 0 before the next touch.
            h.buttonState[0] = 0;
            h.highlight = 0;
            stage_words().pauseState = c.pause;
            game_level_words().versus_mode = 0;
            u8* record = PlayerTable_GameRecord(0);
            ASSERT_NE(record, nullptr);
            // Byte 22 of player 0's record is the touch mode, which places the extra button: x 220
            // hits it at y 150 in mode 1 and at y 130 in mode 2, while x 200 falls beside it.
            record[22] = c.mode;
            // The touch goes into the input records and not into the player's record, so the press
            // has to travel through the controller part of Behavior before the HUD's buttons can
            // see it.
            u8* touch = PadState_InputRecords();
            touch[0] = c.touching;
            touch[1] = c.fresh;
            touch[2] = c.x;
            touch[3] = c.y;
            // With no key down, no press can open the pause during the frame and change what the
            // row set.
            keys(0, 0);
            stage->Behavior();
            EXPECT_EQ(h.buttonState[0], c.state) << c.name;
            EXPECT_EQ(h.highlight, c.highlight) << c.name;
        }
        std::memset(PadState_InputRecords(), 0, kInputRecordBytes);
        stage_words().pauseState = 0;
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

// No Stage is built here. hud_view() fills its answer from the stage words and from the record of
// the player that localPlayer names, so writing those is enough. The rows with local player 1 show
// that the record follows that index and is not fixed to player 0.
TEST_F(StageFrameTest, TheHudsViewReadsTheStageAndTheLocalPlayersRecord) {
    struct Case {
        const char* name;
        u8 pause, starSave, exitDialog, step;
        u16 frames;
        u8 local, touch, x, y;
    } const cases[] = {
        {"nothing open", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"the pause menu", 1, 0, 0, 0, 0, 0, 1, 100, 50},
        {"the star-save dialog", 0, 1, 0, 2, 40, 1, 1, 7, 9},
        {"the exit dialog", 0, 0, 1, 0, 40, 1, 0, 255, 0},
    };
    for (const Case& c : cases) {
        StageWords& s = stage_words();
        s.pauseState = c.pause;
        s.starSaveFlag = c.starSave;
        s.exitDialogFlag = c.exitDialog;
        s.vsCountdownStep = c.step;
        s.vsCountdownFrames = c.frames;
        s.localPlayer = c.local;
        u8* record = PlayerTable_GameRecord(c.local);
        ASSERT_NE(record, nullptr);
        // Byte 20 of the record is the touch flag, and bytes 16 and 17 are the touch position.
        record[20] = c.touch;
        record[16] = c.x;
        record[17] = c.y;
        const HudView v = hud_view();
        EXPECT_EQ(v.pause[2], c.pause) << c.name << ": the pause screen";
        // The star-save and exit dialogs come out in the first two pause entries. The check
        // accepts either entry, so it proves that a dialog is reported but not which entry belongs
        // to which dialog.
        EXPECT_EQ(v.pause[0] || v.pause[1], c.starSave || c.exitDialog) << c.name;
        EXPECT_EQ(v.bannerId, c.step) << c.name;
        EXPECT_EQ(v.newStarTimer, c.frames) << c.name;
        EXPECT_EQ(v.padTouch, c.touch) << c.name;
        EXPECT_EQ(v.padX, c.x) << c.name;
        EXPECT_EQ(v.padY, c.y) << c.name;
    }
    stage_words_reset_for_tests();
}

// ---- The versus countdown ----

TEST_F(StageFrameTest, TheVersusCountdownCountsThreeStepsOfFortyFrames) {
    // The divider is what each call takes off the frame count, so a step of 40 frames lasts 20
    // calls with divider 2 and 40 calls with divider 1.
    for (u32 divider : {2u, 1u}) {
        StageWords& s = stage_words();
        s.playerCount = 0;  // every player (none here) stands at the start
        s.pauseState = 0;
        vs_countdown_arm(3, 40);
        game_frame_step_word() = divider;
        std::vector<std::pair<int, int>> sounds;  // (frame, sound)
        // 200 calls outlast the slower run: at divider 1 the three steps and the start sprite
        // after them take 4 times 40, which is 160 calls.
        for (int frame = 1; frame <= 200; ++frame)
            if (const int sound = stage_vs_countdown_step(s)) sounds.push_back({frame, sound});
        const int step = static_cast<int>(40 / divider);
        // With divider 2 the sounds fall on calls 1, 20, 40 and 60. The first call sounds at once,
        // the two step changes repeat sound 43, and the end of the last step gives sound 42.
        const std::vector<std::pair<int, int>> want = {{1, 43}, {step, 43}, {2 * step, 43}, {3 * step, 42}};
        EXPECT_EQ(sounds, want) << "divider " << divider;
        EXPECT_EQ(s.vsCountdownStep, 0);
        EXPECT_EQ(s.vsCountdownFrames, 0) << "the start sprite's frames ran out";
    }
    // The pause holds the countdown.
    StageWords& s = stage_words();
    vs_countdown_arm(3, 40);
    s.pauseState = 1;
    game_frame_step_word() = 2;
    // The first call after arming still returns its sound with the pause open; only the frame
    // count stands still at 40.
    EXPECT_EQ(stage_vs_countdown_step(s), 43);
    EXPECT_EQ(s.vsCountdownFrames, 40);
    // A divider that does not divide the step's frames stops at 0.
    s.pauseState = 0;
    game_frame_step_word() = 3;
    // At 3 a call, 13 calls bring 40 down to 1. The 14th would pass below 0, so the count stops
    // there, the step goes from 3 to 2 and the frames are loaded with 40 again.
    for (int i = 0; i < 14; ++i) stage_vs_countdown_step(s);
    EXPECT_EQ(s.vsCountdownStep, 2);
    EXPECT_EQ(s.vsCountdownFrames, 40);
    game_frame_step_word() = 2;
}

// ---- The hit-cylinder pass ----

struct Cylinder {
    // A cylinder is of the kinds in kind and looks for those in mask. The owner number becomes the
    // serial id of its actor, and two cylinders with the same one never hit each other.
    u32 kind, mask, owner;
    Vec3 at;
    fx32 radius, height;
};
struct Pushes {
    bool hit;
    // Each side receives the other's kind bits: hit_a is built from B's kind and hit_b from A's. A
    // hard hit adds 0x8000000 on both sides.
    u32 hit_a, hit_b;
    Vec3 push_a, push_b;
};
struct PairCase {
    const char* name;
    Cylinder a, b;
    Pushes want;
};

// Builds a two-cylinder list for each case, runs the pass once and reads the hit owner, the hit
// flags and the push back from both. A {false} case ends after the owner check, so its zero flags
// and pushes are not compared.
TEST(HitCylinderPass, EachPairHitsAndIsPushedAsItsFlagsSay) {
    // Two owners; A's kind meets B's mask. Positions and sizes in whole units.
    const u32 K = 0x10, M = 0x10;
    // The pushes follow from the sizes. Radii 1.5 + 1.5 at distance 2 overlap by 1, so each side
    // moves 0.5, and 6 units of shared height give 3 each. Coincident centres count as 1 apart: 3
    // - 1 = 2, so 1 each. A hard hit takes 80 off first: 100 - 2 - 80 = 18 gives 9 each, while an
    // overlap of 1 pushes nothing. With one vertical cylinder the other takes the whole push, here
    // 1 across and 6 in height.
    const PairCase cases[] = {
        {"apart", {K, M, 1, {0, 0, 0}, U, 6 * U}, {K, M, 2, {3 * U, 0, 0}, U, 6 * U}, {false}},
        {"no kind meets the other's mask", {K, 0, 1, {0, 0, 0}, 2 * U, 6 * U}, {K, 0, 2, {U, 0, 0}, 2 * U, 6 * U},
         {false}},
        {"the same owner never hits itself", {K, M, 7, {0, 0, 0}, 2 * U, 6 * U}, {K, M, 7, {U, 0, 0}, 2 * U, 6 * U},
         {false}},
        {"above the other", {K, M, 1, {0, 0, 0}, 2 * U, 6 * U}, {K, M, 2, {U, 6 * U, 0}, 2 * U, 6 * U}, {false}},
        {"overlapping: each pushed half of the overlap, and half the height apart",
         {K, M, 1, {0, 0, 0}, U * 3 / 2, 6 * U}, {K, M, 2, {2 * U, 0, 0}, U * 3 / 2, 6 * U},
         {true, K, K, {-U / 2, -3 * U, 0}, {U / 2, 3 * U, 0}}},
        {"coincident: pushed along +x", {K, M, 1, {0, 0, 0}, U * 3 / 2, 6 * U},
         {K, M, 2, {0, 0, 0}, U * 3 / 2, 6 * U}, {true, K, K, {-U, -3 * U, 0}, {U, 3 * U, 0}}},
        {"a hard hit needs 80 more", {K | 0x4000000, M, 1, {0, 0, 0}, U * 3 / 2, 6 * U},
         {K, M | 0x4000000, 2, {2 * U, 0, 0}, U * 3 / 2, 6 * U},
         {true, K | 0x8000000, K | 0x4000000 | 0x8000000, {0, 0, 0}, {0, 0, 0}}},
        {"a hard hit deep enough", {K | 0x4000000, M, 1, {0, 0, 0}, 50 * U, 6 * U},
         {K, M | 0x4000000, 2, {2 * U, 0, 0}, 50 * U, 6 * U},
         {true, K | 0x8000000, K | 0x4000000 | 0x8000000, {-9 * U, -3 * U, 0}, {9 * U, 3 * U, 0}}},
        {"both vertical only", {K | 4, M, 1, {0, 0, 0}, U * 3 / 2, 6 * U}, {K | 4, M, 2, {2 * U, U, 0}, U * 3 / 2, 6 * U},
         {true, K | 4, K | 4, {0, -5 * U / 2, 0}, {0, 5 * U / 2, 0}}},
        {"only A vertical: B is pushed off A", {K | 4, M, 1, {0, 0, 0}, U, 6 * U}, {K, M, 2, {U, 0, 0}, U, 6 * U},
         {true, K, K | 4, {0, 0, 0}, {U, 6 * U, 0}}},
        {"only B vertical: A is pushed off B", {K, M, 1, {0, 0, 0}, U, 6 * U}, {K | 4, M, 2, {U, 0, 0}, U, 6 * U},
         {true, K | 4, K, {-U, -6 * U, 0}, {0, 0, 0}}},
        {"bit 28 keeps a pair in place", {K | 0x10000000, M, 1, {0, 0, 0}, U * 3 / 2, 6 * U},
         {K, M, 2, {2 * U, 0, 0}, U * 3 / 2, 6 * U}, {true, K, K | 0x10000000, {0, 0, 0}, {0, 0, 0}}},
        {"bit 1 is never pushed", {K | 2, M, 1, {0, 0, 0}, U * 3 / 2, 6 * U}, {K, M, 2, {2 * U, 0, 0}, U * 3 / 2, 6 * U},
         {true, K, K | 2, {0, 0, 0}, {0, 0, 0}}},
    };
    // Allocated once and reused: the statics keep the low arena from growing with each case, and
    // the loop below rebuilds both objects in place.
    static dActor_c* owners = static_cast<dActor_c*>(low_alloc(2 * sizeof(dActor_c), 16));
    static dCcAcPos_c* cyl = static_cast<dCcAcPos_c*>(low_alloc(2 * sizeof(dCcAcPos_c), 16));
    for (const PairCase& c : cases) {
        const Cylinder* spec[2] = {&c.a, &c.b};
        collider_list_head() = nullptr;
        // Registered B first, then A: A heads the list.
        for (int i = 1; i >= 0; --i) {
            // No actor is constructed. The owner is zeroed memory carrying a serial id, which is
            // what the pass uses to tell one owner from another.
            std::memset(static_cast<void*>(&owners[i]), 0, sizeof(dActor_c));
            owners[i].serialId = spec[i]->owner;
            // Constructed anew for each case, so links, flags and pushes of the case before do not
            // carry over. Init() sets size, kind and mask, the position is written after it, and
            // the cylinder joins the list only once it is complete.
            new (&cyl[i]) dCcAcPos_c();
            cyl[i].owner = &owners[i];
            dCc_c::Init(&cyl[i], spec[i]->radius, spec[i]->height, spec[i]->kind, spec[i]->mask);
            cyl[i].position = spec[i]->at;
            dCc_c::ClearHits(&cyl[i]);
            dCc_c::Register(&cyl[i]);
        }
        // The expected values for A and B rely on the order in the list, so the case stops here if
        // the last one registered is not at the head.
        ASSERT_EQ(collider_list_head().get(), &cyl[0]);
        dCc_c::CheckAll();
        EXPECT_EQ(collider_list_head().get(), nullptr) << c.name << ": the list is consumed";
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(!cyl[i].prev && !cyl[i].next) << c.name;
        const Pushes& w = c.want;
        // An owner id of 0 reads as no hit, which is why these tests number their owners from 1.
        EXPECT_EQ(cyl[0].hitOwnerId != 0, w.hit) << c.name;
        if (!w.hit) continue;
        EXPECT_EQ(cyl[0].hitOwnerId, c.b.owner) << c.name;
        EXPECT_EQ(cyl[1].hitOwnerId, c.a.owner) << c.name;
        EXPECT_EQ(cyl[0].hitFlags, w.hit_a) << c.name;
        EXPECT_EQ(cyl[1].hitFlags, w.hit_b) << c.name;
        EXPECT_EQ(cyl[0].push.x, w.push_a.x) << c.name;
        EXPECT_EQ(cyl[0].push.y, w.push_a.y) << c.name;
        EXPECT_EQ(cyl[0].push.z, w.push_a.z) << c.name;
        EXPECT_EQ(cyl[1].push.x, w.push_b.x) << c.name;
        EXPECT_EQ(cyl[1].push.y, w.push_b.y) << c.name;
        EXPECT_EQ(cyl[1].push.z, w.push_b.z) << c.name;
    }
}

// A pair overlaps horizontally exactly when the summed radii pass the rounded
// horizontal length, whether the pass decides it from the squares or takes the
// root: distances on and around the edge, over many sizes.
TEST(HitCylinderPass, TheOverlapFollowsTheRoundedHorizontalLengthOnTheEdge) {
    static dActor_c* owners = static_cast<dActor_c*>(low_alloc(2 * sizeof(dActor_c), 16));
    static dCcAcPos_c* cyl = static_cast<dCcAcPos_c*>(low_alloc(2 * sizeof(dCcAcPos_c), 16));
    u32 seed = 12345;
    // A linear congruential generator from a fixed seed, wrapping at 32 bits: every run draws the
    // same numbers, so a failing round can be repeated.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    int hits = 0, misses = 0;
    for (int round = 0; round < 4000; ++round) {
        // The radii run from 1 raw step, not 0, up to 8 units, and the gap below reaches up to 8
        // units either way on x and z. The even rounds therefore mix clear hits with clear misses.
        const fx32 ra = fx32(next() % (8u * U)) + 1, rb = fx32(next() % (8u * U)) + 1;
        Vec3 gap{fx32(next() % (16u * U)) - 8 * U, 0, fx32(next() % (16u * U)) - 8 * U};
        if (round % 2) {
            // Put B on the edge: along x at the summed radii, give or take two.
            gap = {ra + rb + fx32(next() % 5) - 2, 0, fx32(next() % 3) - 1};
        }
        fx32 d = Vec3::HorzLen(&gap);
        // Centres that coincide count as one unit apart, the same rule that gives the coincident
        // pair its push along x.
        if (d == 0) d = 4096;
        // Touching is not a hit. With radii of 5000 and 3192 raw steps the sum is 8192: a length
        // of 8192 leaves 0 and misses, while 8191 leaves 1 and hits.
        const bool want = ra + rb - d > 0;
        collider_list_head() = nullptr;
        for (int i = 1; i >= 0; --i) {
            std::memset(static_cast<void*>(&owners[i]), 0, sizeof(dActor_c));
            owners[i].serialId = u32(i + 1);
            new (&cyl[i]) dCcAcPos_c();
            cyl[i].owner = &owners[i];
            // Both cylinders have the same height and stand at y 0, so only the horizontal
            // distance can decide. Bit 1 in the kind keeps them from being pushed, which leaves
            // this test to the hit alone.
            dCc_c::Init(&cyl[i], i ? rb : ra, 6 * U, 0x10 | 2, 0x10);
            cyl[i].position = i ? gap : Vec3{0, 0, 0};
            dCc_c::ClearHits(&cyl[i]);
            dCc_c::Register(&cyl[i]);
        }
        dCc_c::CheckAll();
        ASSERT_EQ(cyl[0].hitOwnerId != 0, want) << "radii " << ra << "+" << rb << " gap " << gap.x << "," << gap.z;
        (want ? hits : misses)++;
    }
    // Both outcomes must turn up often, or the comparison above could pass on rounds that all fall
    // on one side of the edge.
    EXPECT_GT(hits, 500);
    EXPECT_GT(misses, 500);
}

// The pass over a list it copies gives what the link-by-link walk of a list
// too long to copy gives: the same random cylinders, then behind them enough
// cylinders that meet nothing to pass the copy.
TEST(HitCylinderPass, TheCopiedPassMatchesTheWalkOfALongList) {
    // The two list lengths must stay on either side of the pass's copy limit: 300 short enough to
    // be copied, 1300 too long. If that limit moves, kQuiet has to move with it, or both runs
    // would take the same path and compare nothing.
    constexpr int kLive = 300, kQuiet = 1000, kAll = kLive + kQuiet;
    static dActor_c* owners = static_cast<dActor_c*>(low_alloc(kAll * sizeof(dActor_c), 16));
    static dCcAcPos_c* cyl = static_cast<dCcAcPos_c*>(low_alloc(kAll * sizeof(dCcAcPos_c), 16));
    // Besides plain kinds, these mix in the bits that the pair cases above single out: 4 for
    // vertical only, 2 for never pushed, 0x4000000 for a hard hit and 0x10000000 for a pair kept
    // in place.
    const u32 kinds[] = {0x10, 0x20, 0x10 | 4, 0x20 | 8 | 4, 0x10 | 0x4000000, 0x40 | 2, 0x10 | 0x10000000};
    const u32 masks[] = {0x10, 0x20, 0x30, 0, 0x4000000 | 0x10, 0x40};
    struct Result {
        u32 hit_flags, hit_owner;
        Vec3 push;
    };
    auto run = [&](int count) {
        // The seed starts over in each run, so the live cylinders get the same sizes, kinds and
        // places both times.
        u32 seed = 99;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        collider_list_head() = nullptr;
        // The quiet ones are registered first, so they trail the list.
        for (int i = count - 1; i >= 0; --i) {
            std::memset(static_cast<void*>(&owners[i]), 0, sizeof(dActor_c));
            // Ids run from 1 to 37 and then repeat, so cylinders 0 and 37 share an owner and the
            // same-owner rule is exercised as well.
            owners[i].serialId = u32(i % 37 + 1);
            new (&cyl[i]) dCcAcPos_c();
            cyl[i].owner = &owners[i];
            const bool quiet = i >= kLive;
            // The quiet cylinders are built first and must not draw from the generator. If they
            // did, the live ones would start at another point of the sequence in the long run and
            // the two results could not be compared.
            const u32 r = quiet ? 0 : next();
            dCc_c::Init(&cyl[i], fx32(r % (3u * U)) + U, fx32(r % (5u * U)) + U, quiet ? 0 : kinds[r % 7],
                        quiet ? 0 : masks[(r >> 8) % 6]);
            // The live ones are spread over 40 by 40 units and only 4 in height, close enough
            // together for many of the 300 to meet.
            cyl[i].position = quiet ? Vec3{0, 0, 0}
                                    : Vec3{fx32(next() % (40u * U)), fx32(next() % (4u * U)), fx32(next() % (40u * U))};
            dCc_c::ClearHits(&cyl[i]);
            dCc_c::Register(&cyl[i]);
        }
        dCc_c::CheckAll();
        EXPECT_EQ(collider_list_head().get(), nullptr);
        std::vector<Result> out;
        // The results are copied out because the second run rebuilds the same cylinders in place.
        for (int i = 0; i < kLive; ++i) out.push_back({cyl[i].hitFlags, cyl[i].hitOwnerId, cyl[i].push});
        for (int i = 0; i < count; ++i) EXPECT_TRUE(!cyl[i].prev && !cyl[i].next) << i;
        return out;
    };
    // The short run comes first, then the long one. The results are compared for exact equality,
    // so both ways through the pass have to visit the pairs with the same outcome, down to the
    // last raw step of the push.
    const std::vector<Result> copied = run(kLive), walked = run(kAll);
    int touched = 0;
    for (int i = 0; i < kLive; ++i) {
        EXPECT_EQ(copied[i].hit_flags, walked[i].hit_flags) << i;
        EXPECT_EQ(copied[i].hit_owner, walked[i].hit_owner) << i;
        EXPECT_EQ(copied[i].push.x, walked[i].push.x) << i;
        EXPECT_EQ(copied[i].push.y, walked[i].push.y) << i;
        EXPECT_EQ(copied[i].push.z, walked[i].push.z) << i;
        touched += copied[i].hit_owner != 0;
    }
    EXPECT_GT(touched, 50) << "the random frame has hits to compare";
}

// ---- The frame's closing step ----

namespace {
u32 g_answer = 1;
// Ignores its argument and returns what the current case asks for, so one entry serves both
// answers.
u32 reset_entry(const void*) { return g_answer; }
alignas(4) u32 g_reset_table[1];
alignas(4) u32 g_reset_block[1];
}  // namespace

TEST_F(StageFrameTest, TheClosingStepResetsTheSpritesAndAdvancesTheFadersUnlessTheResetBlockHoldsTheFrame) {
    static FaderColor current, special;
    // Links the block by 32-bit addresses: its first word names the table, and the table's first
    // word names reset_entry(). The closing step gets from resetBlock to the answer through these
    // two words.
    g_reset_table[0] = p32_narrow(reinterpret_cast<const void*>(&reset_entry));
    g_reset_block[0] = p32_narrow(g_reset_table);
    struct Case {
        bool block;
        u32 answer;
        bool sprites, special_moves;
    } cases[] = {{false, 1, true, true}, {true, 1, true, true}, {true, 0, false, false}};
    for (const Case& c : cases) {
        // Constructed again for each case, which puts the value back to 0. With a speed of 512, a
        // single advance then reads exactly 512.
        FaderColor_Construct(&current, true);
        current.speed = 512;
        FaderColor_Construct(&special, true);
        special.speed = 512;
        FaderWords& w = fader_words();
        w = {};
        // The same fader is named by two words, yet it must advance once a frame: 512 is right,
        // and 1024 would mean that it was stepped through both.
        w.current = w.currentSecond = p32_narrow(&current);
        w.override_ = p32_narrow(&special);
        // Without a block the step goes ahead. With one, the entry's answer decides: 1 lets the
        // frame through as usual, while 0 leaves the sprites and the override fader untouched.
        stage_words().resetBlock = c.block ? g_reset_block : nullptr;
        g_answer = c.answer;
        g_hides = 0;
        testing::internal::CaptureStderr();
        FrameEndStep();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_hides, c.sprites ? 1 : 0) << c.block << c.answer;
        EXPECT_EQ(current.value, 512) << "the current fader advances in every case";
        EXPECT_EQ(special.value, c.special_moves ? 512 : 0) << c.block << c.answer;
    }
    // The block and the faders belong to this test, so the words that name them are cleared before
    // other tests run a frame.
    stage_words().resetBlock = nullptr;
    fader_words() = {};
}

// ---- Render ----

class StageRender : public StageFrameTest {
  protected:
    void SetUp() override {
        StageFrameTest::SetUp();
        bind_hud_sprites(sprites_);
    }
    TestGameData sprites_;
    // Keeps only the number of triangles that the rasteriser reports for the frame; the triangles
    // themselves are not looked at.
    int triangles() {
        int n = 0;
        raster_frame_triangles(&n);
        return n;
    }
};

TEST_F(StageRender, TheLevelModelDrawsTheVisibleAreasAndSkipsTheHiddenOnes) {
    run_low([&] {
        // A square is two triangles, so both areas drawn once make 4 and a single area 2. With no
        // area records the whole model goes through both passes, which makes 2 times 4, or 8.
        struct Case {
            u8 areas;
            u8 visible0, visible1;
            int triangles;
        } cases[] = {
            {2, 1, 1, 4},  // both squares, once (the synthetic model's materials are opaque)
            {2, 1, 0, 2},  // area 1 hidden: the left square only
            {2, 0, 1, 2},
            {2, 0, 0, 0},
            {0, 0, 0, 8},  // no areas: the model twice, as it is
        };
        for (const Case& c : cases) {
            stage_words_reset_for_tests();
            // The header and the level words have to be in place before InitResources(), which
            // loads level 1 through them. A new Stage is built for each case, because the number
            // of areas comes from the header.
            write_level(1, c.areas, 0);
            pending(1, 1);
            Stage* stage = build();
            ASSERT_NE(stage, nullptr);
            testing::internal::CaptureStderr();
            stage->InitResources();
            testing::internal::GetCapturedStderr();
            // Written after InitResources(), so the case has the last word on which areas are
            // visible, whatever the loading left there.
            stage->mAreas[0].visible = c.visible0;
            stage->mAreas[1].visible = c.visible1;
            // Starts the geometry afresh after the loading, so the count covers what this Render()
            // submits and nothing from the case before.
            gx_reset();
            G3::InitDefaultState(31);
            EXPECT_EQ(stage->Render(), 1);
            EXPECT_EQ(triangles(), c.triangles) << int(c.areas) << " " << int(c.visible0) << int(c.visible1);
            stage->CleanupResources();
            stage->Destroy();
            Memory::FreeToHeap(stage, heap);
        }
    });
}

TEST_F(StageRender, AVersusMatchDrawsTheHudsCountdownBanner) {
    // The list asked holds the sprites in the order they are drawn. The field banner is the index
    // expected of the second one, equal to the countdown step, and is compared only when it is not
    // 0.
    struct Case {
        const char* name;
        u8 step;
        u16 frames;
        u8 pause;
        std::vector<HudSprite> asked;
        u32 banner;
    } cases[] = {
        {"step 2", 2, 40, 0, {HudSprite::VersusHeader, HudSprite::VersusBanner}, 2},
        {"the start text after the steps", 0, 40, 0, {HudSprite::NewStarText}, 0},
        {"the countdown over", 0, 0, 0, {}, 0},
        {"the pause open", 2, 40, 1, {}, 0},
    };
    run_low([&] {
        write_level(1, 1, 0);
        pending(1, 1, 0, 1);
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        testing::internal::CaptureStderr();
        stage->InitResources();
        testing::internal::GetCapturedStderr();
        for (const Case& c : cases) {
            StageWords& s = stage_words();
            // Written again for each case along with the countdown words, because all four cases
            // render the same Stage without loading the level again.
            game_level_words().versus_mode = 1;
            s.vsCountdownStep = c.step;
            s.vsCountdownFrames = c.frames;
            s.pauseState = c.pause;
            s.msgWindowActive = 0;
            s.playerCount = 0;
            fader_words().current = 0;
            hud_asks_clear();
            stage->Render();
            hud_asks_drawn();
            // Asserted and not just expected, since the loop and the banner check below index
            // g_hud_asks by the expected size.
            ASSERT_EQ(g_hud_asks.size(), c.asked.size()) << c.name;
            for (std::size_t i = 0; i < c.asked.size(); ++i) EXPECT_EQ(g_hud_asks[i].sprite, c.asked[i]) << c.name;
            if (c.banner) EXPECT_EQ(g_hud_asks[1].index, c.banner) << c.name;
        }
        stage_words().pauseState = 0;
        game_level_words().versus_mode = 0;
        stage->CleanupResources();
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

// In the tag mode, with a HUD standing, the countdown hook draws the banner
// and the Stage's versus step does not: it is drawn once a frame either way.
TEST_F(StageRender, TheTagModesCountdownHookDrawsTheBannerInsteadOfTheStage) {
    // Counts the banners from Render() and from the hook apart. Their sum is 1 in each case but
    // the paused one, where neither draws.
    struct Case {
        const char* what;
        bool with_hud;
        u8 pause;
        int stage_draws, hook_draws;
    };
    // The tag switch is read once a process: one process for each setting.
    const std::vector<Case> tag_cases = {
        {"the tag mode with the HUD", true, 0, 0, 1},
        {"the tag mode without a HUD", false, 0, 1, 0},
        {"the tag mode with the pause open", true, 1, 0, 0},
    };
    const std::vector<Case> plain_cases = {
        {"plain versus with the HUD", true, 0, 1, 0},
        {"plain versus without a HUD", false, 0, 1, 0},
    };
    for (bool tag : {true, false}) {
        const std::vector<Case>& cases = tag ? tag_cases : plain_cases;
        EXPECT_IN_FRESH_PROCESS([&](Checks& k) {
            // Set before anything in the new process renders, since the first read of the switch
            // fixes the mode until the process ends.
            if (tag) env_set("VORNAX_VS_GARRO_INFECTION", "1");
            run_low([&] {
                write_level(1, 1, 0);
                pending(1, 1, 0, 1);
                Stage* stage = build();
                k.expect(stage != nullptr, "a stage");
                // Returns from the low-stack body only; the failed check is already recorded in k
                // and carries the result out of the process.
                if (!stage) return;
                testing::internal::CaptureStderr();
                stage->InitResources();
                testing::internal::GetCapturedStderr();
                // The HUD's process record, put in the scene tree by the cases.
                auto* hud = static_cast<fBase_c*>(low_alloc(sizeof(fBase_c), 16, "the HUD's record"));
                std::memset(static_cast<void*>(hud), 0, sizeof(fBase_c));
                // Only the profile id and the node's owner are filled in, enough for
                // hud_process_present() to see a HUD. The owner link leads from a tree node back
                // to its record, so it has to be set before the node is inserted.
                hud->profileId = kHudClassId;
                hud->treeNode.owner = hud;
                ProcessTree* tree = ProcessManager::SceneTree();
                ProcessTreeNode* root = tree->root.get();
                auto banners = [] {
                    int n = 0;
                    // Only banners with index 2 count, matching the countdown step that each case
                    // sets.
                    for (const HudAsk& a : g_hud_asks) n += a.sprite == HudSprite::VersusBanner && a.index == 2;
                    return n;
                };
                for (const Case& c : cases) {
                    const std::string what = c.what;
                    if (c.with_hud)
                        k.expect(ProcessTree::Insert(tree, &hud->treeNode, root), what + ": the HUD in the tree");
                    k.eq(hud_process_present(), c.with_hud, what + ": the HUD seen");
                    game_level_words().versus_mode = 1;
                    StageWords& s = stage_words();
                    s.vsCountdownStep = 2;
                    s.vsCountdownFrames = 40;
                    s.pauseState = c.pause;
                    s.msgWindowActive = 0;
                    s.playerCount = 0;
                    fader_words().current = 0;
                    hud_asks_clear();
                    stage->Render();
                    hud_asks_drawn();
                    k.eq(banners(), c.stage_draws, what + ": the Stage's banners");
                    // Emptied between the two draws; otherwise the Stage's banner would be counted
                    // again as the hook's.
                    hud_asks_clear();
                    tag_countdown_hud();
                    hud_asks_drawn();
                    k.eq(banners(), c.hook_draws, what + ": the hook's banners");
                    // The same node is used for each case, so it must leave the tree before the
                    // next one inserts it again or runs without a HUD.
                    if (c.with_hud) ProcessTree::Remove(tree, &hud->treeNode);
                }
                stage_words().pauseState = 0;
                game_level_words().versus_mode = 0;
                stage->CleanupResources();
                stage->Destroy();
                Memory::FreeToHeap(stage, heap);
            });
        });
    }
}

TEST_F(StageRender, TheFogComesFromTheRecordOfTheCamerasZone) {
    run_low([&] {
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        // The level is not loaded here: InitFog() fills the fog records by itself, and UpdateFog()
        // then writes the one for the camera's zone to the 3D registers.
        stage->InitFog();
        for (bool zone : {false, true}) {
            set_fog_zone(zone);
            stage->UpdateFog();
            // The camera's under-water flag picks the record: 1 with the flag set, 0 without.
            const FogRecord& r = stage->mFog[zone ? 1 : 0];
            const u32 cnt = static_cast<u32>(io_read(g3reg::DISP3DCNT, 2));
            // In the 3D control register, bit 7 switches the fog on, bit 6 would limit it to
            // alpha, and bits 8 to 11 hold the depth shift.
            EXPECT_EQ((cnt >> 7) & 1, zone ? 1u : 0u) << "the fog is on in record 1 only";
            EXPECT_EQ((cnt >> 6) & 1, 0u) << "colour and alpha";
            EXPECT_EQ((cnt >> 8) & 0xF, r.shift);
            // The colour fills the low half of the register and the fog's alpha sits from bit 16
            // up; 0x1F0000 is the full alpha of 31.
            EXPECT_EQ(io_read(0x04000358, 4), u32(r.colour) | 0x1F0000u);
            EXPECT_EQ(io_read(0x0400035C, 2), u32(u16(r.offset)));
            // Samples entries 0, 7, 14, 21 and 28 of the 32 densities, a spread from one end of
            // the table to the other.
            for (int i = 0; i < 32; i += 7) EXPECT_EQ(io_read(g3reg::FOG_TABLE + i, 1), r.table[i]) << i;
        }
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

// ---- The host's thunks ----

TEST_F(StageFrameTest, TheThunksCountTheirSlotsAndStandStillInTheStarSelectInterlude) {
    run_low([&] {
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        // The counts run on through the whole process, so the test remembers where they stood and
        // checks only the difference.
        const u32 behaviors = stage_frame_behavior_count(), renders = stage_frame_render_count();
        // While the interlude runs, both thunks still return 1, the answer of a normal frame, but
        // neither counts a call.
        level_mount_registry().interlude_running = 1;
        EXPECT_EQ(stage_frame_behavior(stage), 1);
        EXPECT_EQ(stage_frame_render(stage), 1);
        EXPECT_EQ(stage_frame_behavior_count(), behaviors);
        EXPECT_EQ(stage_frame_render_count(), renders);
        level_mount_registry().interlude_running = 0;
        // The controller records are copied for the Player states.
        u8* record = PlayerTable_GameRecord(0);
        const u16 held = 0x0802;
        // Bytes 4 and 5 of player 0's record hold the held buttons, and byte 16 the touch position
        // that is published as anchorX.
        std::memcpy(record + 4, &held, 2);
        record[16] = 77;
        stage_words().hostInput = 1;  // the host writes the button words: the update keeps them
        testing::internal::CaptureStdout();
        EXPECT_EQ(stage_frame_behavior(stage), 1);
        EXPECT_EQ(stage_frame_render(stage), 1);
        testing::internal::GetCapturedStdout();
        // After the Behavior the host's publication copies the records as the
        // controller update left them.
        u16 now_held;
        // Read back after the frame and not taken from the value written above, because the
        // controller update runs in between. What must hold is that the copy equals the record as
        // it now stands.
        std::memcpy(&now_held, record + 4, 2);
        EXPECT_EQ(stage_words().inputCopies[0].held, now_held);
        EXPECT_EQ(stage_words().inputCopies[0].anchorX, record[16]);
        EXPECT_EQ(stage_frame_behavior_count(), behaviors + 1);
        EXPECT_EQ(stage_frame_render_count(), renders + 1);
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

TEST_F(StageFrameTest, TheCountsAreReportedAtExitWhenAsked) {
    // A fresh copy of this program: the switch is read at the first real call.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // EXPECT_EXIT matches the pattern against what the child process writes to its error stream.
    // The report is made at exit, so the statement has to end the process itself, with code 0.
    EXPECT_EXIT(
        {
            env_set("VORNAX_STAGE_FRAME_COUNT", "1");
            run_low([&] {
                // The Stage is not destroyed here, since the process ends right after the calls.
                Stage* stage = build();
                stage_words().hostInput = 1;
                // Three Behaviors against one Render: with unequal numbers, a report that mixed up
                // the two counts would not match.
                for (int i = 0; i < 3; ++i) stage_frame_behavior(stage);
                stage_frame_render(stage);
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[stageframe\\] Stage::Behavior ran 3 time\\(s\\), Stage::Render ran 1 time\\(s\\)");
}

}  // namespace
