// The boot scene's frames with the keys and touches of the local player: the
// start-up screen leaves after 60 frames, only the exact six-key hold opens the
// erase dialog, "no" at either question returns to state 0 and the scene leaves
// 60 frames later, "yes" twice erases every save record; the seat counts its
// slots for the exit census.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/seats/seat.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"
#include "src/framework/soft_reset.h"
#include "src/scenes/boot_scene.h"
#include "src/scenes/download_play_scene.h"
#include "tests/qvo/backup/save_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace {

constexpr u16 kPadA = 0x01, kPadStart = 0x08, kPadRight = 0x10, kPadLeft = 0x20, kPadSelect = 0x04;

dScBoot_c g_boot;

struct BootScene : SaveTest {
    void SetUp() override {
        ASSERT_TRUE(io_init());  // the console ranges, the shared block among them
        SaveTest::SetUp();
        scene_reset_for_tests();
        fader_words().current = 0;
        std::memset(PadState_Block(), 0, kPadStateBytes);
        std::memset(PadState_InputRecords(), 0, kInputRecordBytes);
        std::memset(&g_boot, 0, sizeof g_boot);
        ASSERT_EQ(g_boot.InitResources(), 1);
    }
    void frame(u16 held = 0, u16 pressed = 0) {
        std::memcpy(PadState_Block(), &held, 2);
        std::memcpy(PadState_Block() + 2, &pressed, 2);
        ASSERT_EQ(on_low_stack([] { return g_boot.Behavior(); }), 1);
        std::memset(PadState_Block(), 0, 4);
    }
    // Frames until the scene files its request (at most `limit`); -1 if none.
    int frames_to_leave(int limit) {
        for (int f = 1; f <= limit; ++f) {
            frame();
            if (scene_state().pendingId != kNoPendingScene) return f;
        }
        return -1;
    }
    void press(u16 key) { frame(key, key); }
    // The 32-frame wait of a confirmed choice.
    void wait_out() {
        for (int f = 0; f < 32; ++f) frame();
    }
};

TEST_F(BootScene, TheStartUpScreenLeavesForTheTitleAfterSixtyFrames) {
    EXPECT_EQ(frames_to_leave(100), 60);
    EXPECT_EQ(scene_state().pendingId, 1);
}

TEST_F(BootScene, OnlyTheExactSixKeyHoldOpensTheEraseDialog) {
    const struct {
        u16 held;
        u8 state;
    } rows[] = {
        {0x0F03, 1},           {0x0F03 | kPadSelect, 0}, {0x0F03 | kPadStart, 0}, {0x0F02, 0},
        {0x0F01, 0},           {0x0703, 0},           {0x0000, 0},
    };
    for (const auto& r : rows) {
        SetUp();
        frame(r.held);
        EXPECT_EQ(g_boot.state, r.state) << std::hex << r.held;
        if (r.state == 1) EXPECT_EQ(g_boot.selected, 1) << "the right button (no) is selected";
    }
}

TEST_F(BootScene, NoAtEitherQuestionReturnsToStateZeroAndLeavesSixtyFramesLater) {
    for (int question : {1, 2}) {
        SetUp();
        const std::vector<u8> before = save_bytes();
        frame(0x0F03);
        ASSERT_EQ(g_boot.state, 1);
        if (question == 2) {
            press(kPadLeft);
            press(kPadA);
            wait_out();
            frame();  // the second question is drawn
            ASSERT_EQ(g_boot.state, 3) << "yes at the first question";
        }
        press(kPadA);  // the right button is selected: no
        wait_out();
        EXPECT_EQ(g_boot.state, 6) << "question " << question;
        frame();
        EXPECT_EQ(g_boot.state, 0) << "question " << question;
        EXPECT_EQ(g_boot.frameCounter, 60);
        EXPECT_EQ(frames_to_leave(100), 60) << "question " << question;
        EXPECT_EQ(scene_state().pendingId, 1);
        EXPECT_EQ(save_bytes(), before) << "nothing erased";
    }
}

TEST_F(BootScene, ATouchInAButtonConfirmsItAtOnce) {
    const struct {
        u8 x, y;
        u8 selected, state_after;  // after the wait
    } rows[] = {
        {60, 160, 0, 2}, {200, 170, 1, 6}, {128, 160, 1, 1} /* between the buttons */, {60, 140, 1, 1} /* above */,
    };
    for (const auto& r : rows) {
        SetUp();
        frame(0x0F03);
        u8* touch = PadState_InputRecords();
        touch[0] = 1;
        touch[1] = 1;
        touch[2] = r.x;
        touch[3] = r.y;
        frame();
        std::memset(touch, 0, 4);
        wait_out();
        EXPECT_EQ(g_boot.selected, r.selected) << int(r.x) << "," << int(r.y);
        EXPECT_EQ(g_boot.state, r.state_after) << int(r.x) << "," << int(r.y);
    }
}

TEST_F(BootScene, YesTwiceErasesAndLeaves) {
    const std::vector<u8> before = save_bytes();
    frame(0x0F03);
    press(kPadLeft);
    press(kPadA);
    wait_out();
    frame();
    press(kPadLeft);
    press(kPadStart);
    wait_out();
    ASSERT_EQ(g_boot.state, 4);
    frame();
    EXPECT_EQ(g_boot.state, 5);
    EXPECT_EQ(g_boot.eraseCountdown, 120);
    for (int f = 0; f < 120; ++f) frame();
    EXPECT_EQ(g_boot.state, 7);
    EXPECT_NE(save_bytes(), before) << "the erase wrote the records";
    EXPECT_EQ(frames_to_leave(100), 60);
    EXPECT_EQ(scene_state().pendingId, 1);
}

TEST_F(BootScene, TheSeatCountsItsSlotsForTheExitCensus) {
    SceneUnit<dScBoot_c_scene_row>::seat();
    const ProcessSeat& t = image_scene_table(0);
    const FilledSceneCounts before = boot_slot_counts();
    t.get<slot::InitResources>()(&g_boot);
    t.get<slot::Behavior>()(&g_boot);
    t.get<slot::Behavior>()(&g_boot);
    EXPECT_EQ(t.get<slot::Render>()(&g_boot), 1);
    EXPECT_EQ(boot_slot_counts().init, before.init + 1);
    EXPECT_EQ(boot_slot_counts().behavior, before.behavior + 2);
    EXPECT_EQ(boot_slot_counts().render, before.render + 1);
    StreamCapture out(stdout);
    boot_exit_census();
    char want[128];
    std::snprintf(want, sizeof want, "[boot] slots entered: init %u beh %u render %u pdes %u d2 %u d0 %u\n",
                  before.init + 1, before.behavior + 2, before.render + 1, before.pending_destroy, before.d2, before.d0);
    EXPECT_EQ(out.text(), want);
}

// A table whose cartridge words the fill does not answer (none here: this
// build's tables hold no such words) must not keep them: a call through one
// jumps into nowhere. The slots the cartridge gives take the scene base's
// bodies, the scene's own slots are its own, and no slot is left empty.
TEST(SceneSeats, SlotsTheFillLeftRawTakeTheSceneBasesBodies) {
    ProcessSeat base{};
    scene_base_slots_into(base);
    base.word[3] = dscene_seat().word[3];
    struct Case {
        u16 scene;
        void (*seat)();
        std::vector<int> own;
    };
    const Case cases[] = {
        {0, &SceneUnit<dScBoot_c_scene_row>::seat, {0, 6, 9, 12, 16, 17}},
        {360, &SceneUnit<dScMB_c_scene_row>::seat, {0, 3, 6, 9, 12, 16, 17}},
    };
    for (const Case& c : cases) {
        ProcessSeat& t = image_scene_table(c.scene);
        for (int round = 0; round < 2; ++round) {  // the first seating and a later one
            std::memset(t.word, 0, sizeof t.word);
            c.seat();
            for (int k = 0; k < 18; ++k) {
                EXPECT_NE(t.word[k], 0u) << "scene " << c.scene << " slot " << k;
                const bool own = std::find(c.own.begin(), c.own.end(), k) != c.own.end();
                if (own)
                    EXPECT_NE(t.word[k], base.word[k]) << "scene " << c.scene << " slot " << k << " is the scene's own";
                else
                    EXPECT_EQ(t.word[k], base.word[k]) << "scene " << c.scene << " slot " << k;
            }
        }
    }
}

// The first seating of each scene says when the fill left another number of
// raw cartridge words than its class expects (a zeroed table: the fill maps
// none of its 18 words); a later seating says nothing.
TEST(SceneSeats, TheFirstSeatingSaysWhenTheRawWordsAreNotTheClasssCount) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        for (u16 scene : {u16(0), u16(360)}) std::memset(image_scene_table(scene).word, 0, 18 * sizeof(u32));
        StderrCapture first;
        SceneUnit<dScBoot_c_scene_row>::seat();
        SceneUnit<dScMB_c_scene_row>::seat();
        c.eq(first.text(),
             std::string("  [boot] VTABLE SHAPE: port_scene_fill_rom left 18 raw QV word(s) in the 18-slot table, expected 6\n"
                         "  [mb] VTABLE SHAPE: port_scene_fill_rom left 18 raw QV word(s) in the 18-slot table, expected 7\n"),
             "the two shape lines");
        StderrCapture again;
        SceneUnit<dScBoot_c_scene_row>::seat();
        SceneUnit<dScMB_c_scene_row>::seat();
        c.eq(again.text(), std::string(), "a later seating is silent");
    });
}

// A table of the cartridge's shape: every slot the class takes from the scene
// base holds the console address of the base's body, which the fill maps to
// its host body; the class's own slots hold its own methods' addresses. Such
// a table seats silently; one base slot more left raw (an address the map
// does not know) is named with the count.
TEST(SceneSeats, ASoundTableSeatsSilentlyAndAWrongOneSaysItsCount) {
    // The scene-fill address table, in its order.
    constexpr u32 kFill[13] = {0x0202E638, 0x0202E62C, 0x0202E5F0, 0x0202E5D0, 0x0202E3D4, 0x0202E3C8, 0x0202E3A4,
                               0x0202E398, 0x0204357C, 0x0204349C, 0x02043494, 0x02043C80, 0x02043BF0};
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        ProcessSeat base{};
        scene_base_slots_into(base);
        base.word[3] = dscene_seat().word[3];
        // Which row answers each base slot: the map gives a host body for each.
        const auto table_of = [&](std::initializer_list<int> own, int wrong_slot) {
            ProcessSeat t{};
            for (int k = 0; k < 18; ++k) {
                t.word[k] = 0x02150000u + 4u * static_cast<u32>(k);
                if (std::find(own.begin(), own.end(), k) != own.end() || k == wrong_slot) continue;
                for (int row = 0; row < 13; ++row)
                    if (scene_fill_rom_body(row) == base.word[k]) t.word[k] = kFill[row];
            }
            return t;
        };
        for (int k = 0; k < 13; ++k) c.expect(seat_word_is_host_entry(scene_fill_rom_body(k)), "every row has a body");
        c.eq(scene_fill_rom_body(13), 0u, "no row past the 13");
        static ProcessSeat boot_words, mb_words;
        boot_words = table_of({0, 6, 9, 12, 16, 17}, -1);
        mb_words = table_of({0, 3, 6, 9, 12, 16, 17}, 13);
        TestGameData data;
        data.bind("scenes.tables.boot", &boot_words, sizeof boot_words);
        data.bind("scenes.tables.download_play", &mb_words, sizeof mb_words);
        StderrCapture err;
        SceneUnit<dScBoot_c_scene_row>::seat();
        SceneUnit<dScMB_c_scene_row>::seat();
        c.eq(err.text(),
             std::string("  [mb] VTABLE SHAPE: port_scene_fill_rom left 8 raw QV word(s) in the 18-slot table, expected 7\n"),
             "only the wrong table speaks");
        for (int k : {1, 2, 3, 4, 5, 7, 8, 10, 11, 13, 14, 15}) c.eq(boot_words.word[k], base.word[k], "a base slot");
    });
}

// Each hosted scene's table is the game's data's when it binds one whole, and
// the image's own otherwise; a binding short of the 18 slots is refused, and
// the seat writes into the table the scene resolves to.
TEST(SceneTables, AHostedScenesTableIsTheGameDatasWhenItBindsOne) {
    const struct {
        u16 scene;
        DataKeyFor<void> key;
    } rows[] = {{0, "scenes.tables.boot"},       {1, "scenes.tables.title"},
                {2, "scenes.tables.debug_level_select"}, {4, "scenes.tables.star_select"},
                {6, "scenes.tables.versus_entry"}, {8, "scenes.tables.game_over"},
                {360, "scenes.tables.download_play"}};
    for (const auto& r : rows) {
        ProcessSeat* own = &image_scene_table(r.scene);
        static u32 cartridge[22], short_table[17];
        TestGameData data;
        data.bind(r.key, cartridge);
        EXPECT_EQ(static_cast<void*>(&image_scene_table(r.scene)), cartridge) << "scene " << r.scene;
        data.bind(r.key, short_table);
        EXPECT_EQ(&image_scene_table(r.scene), own) << "scene " << r.scene << ": 68 bytes of the 72";
    }
    EXPECT_EQ(&image_scene_table(3), &image_scene_table(7)) << "the other ids share the spare table";
    static ProcessSeat boot_words;
    TestGameData data;
    data.bind("scenes.tables.boot", &boot_words, sizeof boot_words);
    SceneUnit<dScBoot_c_scene_row>::seat();
    EXPECT_NE(boot_words.word[0], 0u) << "the boot seat's InitResources went into the game's table";
}

}  // namespace
