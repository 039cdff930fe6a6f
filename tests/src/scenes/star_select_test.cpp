// The star select scene on synthetic save records, each case in a fresh
// process and each course entered from the castle (the scene shows the
// course being entered, not the castle being left): which slots are shown
// and open with the preselection and their x positions, a secret course's
// single confirm, and the repeat timing of a held Right.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fixed_memory.h"
#include "platform/low_stack.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/framework/soft_reset.h"
#include "src/level/level_objects_services.h"
#include "src/pause/pause_services.h"
#include "src/player/player_services.h"
#include "src/player/player_table.h"
#include "src/save/save_data.h"
#include "src/scenes/scenes_services.h"
#include "src/scenes/star_select.h"
#include "tests/src/scenes/scene_doubles.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace {

namespace sd = scene_doubles;

constexpr s8 kLevel = 5, kSecretLevel = 9, kCastleLevel = 2;
constexpr int kCourse = 3, kSecretCourse = 16, kCastleCourse = 29;

dScStarSel_c& scene() {
    static auto* s = static_cast<dScStarSel_c*>(low_map(sizeof(dScStarSel_c)));
    return *s;
}

// The local player's pad words, where the game's input step leaves them.
void keys(u16 held, u16 pressed) {
    u8* pad = PadState_Block() + 4 * GetLocalPlayerIndex();
    std::memcpy(pad, &held, 2);
    std::memcpy(pad + 2, &pressed, 2);
}

// A level of the main course (or of the secret one) whose save holds the
// given star bits, entered from the castle: the change that asks for the star
// select has the level pending while the castle still runs.
void enter(s8 level, const std::vector<int>& star_bits) {
    io_init();
    std::memset(sd::courses, -1, sizeof sd::courses);
    sd::courses[kLevel] = kCourse;
    sd::courses[kSecretLevel] = kSecretCourse;
    sd::courses[kCastleLevel] = kCastleCourse;
    sd::bind_courses();
    for (int b : star_bits) SaveData::SetStarCollected(GetCourseOfLevel(level), b);
    game_level_words().current_level = kCastleLevel;
    game_level_words().pending_level = level;
    std::memset(static_cast<void*>(&scene()), 0, sizeof(dScStarSel_c));
    // The set-up's file requests carry records on the game thread's stack,
    // which is in low memory.
    run_on_low_stack(
        256 * 1024, [](void* s) { return static_cast<int>(static_cast<dScStarSel_c*>(s)->InitResources()); },
        &scene());
    scene_state().pendingId = kNoPendingScene;
}

struct SlotCase {
    const char* name;
    std::vector<int> bits;
    int count;
    u8 mask;
    int selected;
    std::vector<int> x;
};

TEST(StarSelect, TheOpenSlotsAndThePreselectionFollowTheSave) {
    const std::vector<SlotCase> cases = {
        {"no star", {}, 1, 0x01, 0, {128}},
        {"stars 1-6 without star 0", {1, 2, 3, 4, 5, 6}, 7, 0x7F, 6, {23, 58, 93, 128, 163, 198, 233}},
        {"all seven", {0, 1, 2, 3, 4, 5, 6, 7}, 7, 0x7F, 0, {23, 58, 93, 128, 163, 198, 233}},
        {"stars 1 and 3", {1, 3}, 3, 0x07, 1, {93, 128, 163}},
        {"star 2 only", {2}, 2, 0x03, 0, {111, 146}},
    };
    for (const SlotCase& k : cases) {
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            enter(kLevel, k.bits);
            const dScStarSel_c& s = scene();
            c.eq(static_cast<int>(s.starCount), k.count, std::string(k.name) + ": count");
            c.eq_hex(s.selectableMask, k.mask, std::string(k.name) + ": open mask");
            c.eq(static_cast<int>(s.selected), k.selected, std::string(k.name) + ": preselected");
            for (std::size_t i = 0; i < k.x.size(); ++i)
                c.eq(static_cast<int>(s.starX[i]), k.x[i], std::string(k.name) + ": x of slot " + std::to_string(i));
            c.eq(game_frame_step_word(), 1u, "frame step 1");
        });
    }
}

TEST(StarSelect, ConfirmingAfterTheFirstKeyTakesTheStarAndTheActFollowsSixteenFramesLater) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        enter(kLevel, {1, 3});
        sd::advance_keys_set(0x001);
        scene().Behavior();
        c.eq(static_cast<int>(scene().inputPhase), 2, "the first confirm wakes the keys");
        c.eq(static_cast<int>(scene().choice), 0, "and chooses nothing");
        scene().Behavior();
        sd::advance_keys_set(0);
        c.eq(static_cast<int>(scene().choice), 1, "the second takes the star");
        c.eq(static_cast<int>(scene().exitCountdown), 16, "exit countdown");
        int frames = 0;
        while (scene_state().pendingId == kNoPendingScene && frames < 40) {
            scene().Behavior();
            ++frames;
        }
        c.eq(frames, 16, "the level is asked for 16 frames on");
        c.eq(static_cast<int>(scene_state().pendingId), 3, "the level scene");
        c.eq(static_cast<int>(game_level_words().pending_act), 2, "act = the preselected slot 1 + 1");
    });
}

TEST(StarSelect, ASecretCourseShowsNoStarsAndOneConfirmStartsActOne) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        enter(kSecretLevel, {1, 2});
        c.eq(static_cast<int>(scene().starCount), 0, "no stars");
        scene().Behavior();
        c.eq(static_cast<int>(scene_state().pendingId), static_cast<int>(kNoPendingScene), "nothing without a key");
        sd::advance_keys_set(0x001);
        scene().Behavior();
        c.eq(static_cast<int>(scene_state().pendingId), 3, "one confirm asks for the level");
        c.eq(static_cast<int>(game_level_words().pending_act), 1, "act 1");
    });
}

TEST(StarSelect, HoldingRightMovesOnceThenEveryEightFramesAfterSixteen) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        enter(kLevel, {0, 1, 2, 3, 4, 5, 6, 7});
        sd::advance_keys_set(0x001);
        scene().Behavior();
        sd::advance_keys_set(0);
        sd::sounds.clear();
        std::vector<int> moves;
        for (int f = 0; f < 60; ++f) {
            keys(0x10, f == 0 ? 0x10 : 0);
            const int before = scene().selected;
            scene().Behavior();
            if (scene().selected != before) moves.push_back(f);
        }
        c.expect(moves == std::vector<int>({0, 16, 24, 32, 40, 48}),
                 "moves at 0, 16, 24, 32, 40 and 48, then the last slot holds");
        c.eq(static_cast<int>(scene().selected), 6, "the last slot");
        c.eq(sd::sounds.size(), 6u, "one sound per move");
    });
}

// The keys are the local player's: with the local player on slot 1, Right in
// slot 0's pad words moves nothing and Right in slot 1's moves the star.
TEST(StarSelect, TheKeysAreTheLocalPlayersPadWords) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        enter(kLevel, {0, 1, 2, 3, 4, 5, 6, 7});
        local_player_index_set(1);
        sd::advance_keys_set(0x001);
        scene().Behavior();
        sd::advance_keys_set(0);
        const u16 right = 0x10;
        std::memcpy(PadState_Block(), &right, 2);
        std::memcpy(PadState_Block() + 2, &right, 2);
        scene().Behavior();
        c.eq(static_cast<int>(scene().selected), 0, "another slot's Right moves nothing");
        std::memset(PadState_Block(), 0, kPadStateBytes);
        for (int f = 0; f < 20; ++f) scene().Behavior();
        keys(right, right);
        scene().Behavior();
        c.eq(static_cast<int>(scene().selected), 1, "the local player's Right moves one star");
    });
}

TEST(StarSelect, WithoutTheCharacterRowUpAndDownSwapTheStarRowAndTheEnterRow) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        enter(kLevel, {1});
        auto frame = [](u16 key) {
            keys(key, key);
            scene().Behavior();
            keys(0, 0);
        };
        frame(0x80);
        c.eq(static_cast<int>(scene().inputPhase), 2, "a first direction key wakes the keys");
        c.eq(static_cast<int>(scene().cursorRow), 0, "on the star row");
        frame(0x80);
        c.eq(static_cast<int>(scene().cursorRow), 2, "Down skips the character row");
        frame(0x80);
        c.eq(static_cast<int>(scene().cursorRow), 2, "and stops at the last row");
        frame(0x40);
        c.eq(static_cast<int>(scene().cursorRow), 0, "Up comes back to the stars");
        frame(0x80);
        sd::advance_keys_set(0x001);
        scene().Behavior();
        sd::advance_keys_set(0);
        c.eq(static_cast<int>(scene().choice), 1, "a confirm on the enter row takes the star");
        c.eq(static_cast<int>(scene().chosenCharacter), 3, "no character icon");
    });
}

// The save record's unlock bits decide the character row: character 3 with
// characters 0 and 1 unlocked (and 3, as a fresh record has it) gets the row
// lower down, Down from the stars enters it at its first icon, and a confirm
// there enters the course as character 0.
TEST(StarSelect, TheSaveRecordsUnlockBitsOpenTheCharacterRowForCharacterThree) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        reinterpret_cast<SaveFileRecord*>(data_0209caa0())->unlockWord = 0b1011;
        game_current_character_byte_set(3);
        enter(kLevel, {1});
        c.eq(static_cast<int>(scene().unlockedCount), 3, "three of the four unlock bits");
        c.eq(static_cast<int>(scene().rowY), 136, "the row lower down for the icons");
        auto frame = [](u16 key) {
            keys(key, key);
            scene().Behavior();
            keys(0, 0);
        };
        frame(0x80);
        frame(0x80);
        c.eq(static_cast<int>(scene().cursorRow), 1, "Down enters the character row");
        c.eq(static_cast<int>(scene().characterCursor), 0, "at its first icon");
        sd::advance_keys_set(0x001);
        scene().Behavior();
        sd::advance_keys_set(0);
        c.eq(static_cast<int>(scene().choice), 2, "a character chosen");
        c.eq(static_cast<int>(scene().chosenCharacter), 0, "the first unlocked character");
        c.eq(static_cast<int>(*game_player_character_entry(GetLocalPlayerIndex())), 0,
             "the local player's entry of the character table: the level spawns it");
        c.eq(static_cast<int>(*game_queued_swap()), 0, "and the Player's queued swap names it");
        c.eq(static_cast<int>(game_current_character_byte()), 3, "the current character stays");
    });
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        reinterpret_cast<SaveFileRecord*>(data_0209caa0())->unlockWord = 0b1011;
        game_current_character_byte_set(1);
        enter(kLevel, {1});
        c.eq(static_cast<int>(scene().rowY), 96, "another character keeps the row up");
    });
}

// The control mode is the local player's control-mode byte, the one the pause
// menu sets: in mode 0 a held Right moves the star, in the touch modes it does
// not.
TEST(StarSelect, TheControlModeIsTheLocalPlayersControlModeByte) {
    struct Case {
        u32 mode;
        int selected;
    } cases[] = {{0, 1}, {1, 0}, {2, 0}};
    for (const Case& k : cases) {
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            enter(kLevel, {0, 1, 2, 3, 4, 5, 6, 7});
            Player_SetControlMode(k.mode);
            c.eq(static_cast<int>(game_control_mode()), static_cast<int>(k.mode), "the local player's byte");
            sd::advance_keys_set(0x001);
            scene().Behavior();
            sd::advance_keys_set(0);
            keys(0x10, 0x10);
            scene().Behavior();
            c.eq(static_cast<int>(scene().selected), k.selected,
                 "mode " + std::to_string(k.mode) + ": Right moves the star only with the buttons");
        });
    }
}

// The current character is the game's current-character byte (the one a
// file's start copies from its record, FileSelectView's case): character 3
// opens the character row; the character chosen there becomes the local
// player's spawn body and the Player's queued swap, and the current character
// stays 3. Character 1 has no row, and is the level's character as it enters.
TEST(StarSelect, TheCurrentCharacterIsTheGamesByteAndTheChoiceReachesTheLevelsWords) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        reinterpret_cast<SaveFileRecord*>(data_0209caa0())->unlockWord = 0b1011;
        game_current_character_byte_set(3);
        enter(kLevel, {1});
        c.eq(static_cast<int>(scene().rowY), 136, "character 3 has the character row");
        c.eq(static_cast<int>(*game_player_character_entry(GetLocalPlayerIndex())), 3,
             "the level character starts as the current one");
        auto frame = [](u16 key) {
            keys(key, key);
            scene().Behavior();
            keys(0, 0);
        };
        frame(0x80);
        frame(0x80);
        for (int f = 0; f < 20; ++f) scene().Behavior();
        frame(0x10);  // the second unlocked character
        c.eq(static_cast<int>(scene().characterCursor), 1, "Right moves along the icons");
        sd::advance_keys_set(0x001);
        scene().Behavior();
        sd::advance_keys_set(0);
        c.eq(static_cast<int>(scene().choice), 2, "a character chosen");
        c.eq(static_cast<int>(*game_player_character_entry(GetLocalPlayerIndex())), 1, "the level spawns character 1");
        c.eq(static_cast<int>(*game_queued_swap()), 1, "the Player takes the swap at its entrance");
        c.eq(static_cast<int>(game_current_character_byte()), 3, "the current character stays");
    });
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        reinterpret_cast<SaveFileRecord*>(data_0209caa0())->unlockWord = 0b1011;
        game_current_character_byte_set(1);
        enter(kLevel, {1});
        c.eq(static_cast<int>(scene().rowY), 96, "no character row");
        c.eq(static_cast<int>(*game_player_character_entry(GetLocalPlayerIndex())), 1, "the level character");
    });
}

// A touch of the lower screen, as the local player's touch record gives it
// for one frame (touching and new), then the pen up.
void touch_frame(int x, int y) {
    u8* t = PadState_InputRecords() + kInputRecordBytes * GetLocalPlayerIndex();
    const u8 down[4] = {1, 1, static_cast<u8>(x), static_cast<u8>(y)};
    std::memcpy(t, down, 4);
    scene().Behavior();
    std::memset(t, 0, 4);
}

struct TouchCase {
    int x, y;
    int selected;  // the star selected after the touch
    int choice;    // 0 none, 1 the star taken, 2 a character chosen
    int chosen;    // the chosen character (0xFF none, 3 the star without an icon)
};

// Where a touch of the lower screen lands: on an open star of the row above
// y 40 (8 pixels either side of its x) it selects that star; on the face's
// box (x 88-167, 40 above to 39 below the row's y 96) it takes the selected
// star; elsewhere it does nothing. Stars 1 and 3 collected: slots 0-2 at x 93,
// 128, 163, slot 1 preselected.
TEST(StarSelect, ATouchSelectsTheStarUnderItAndTheFaceTakesTheSelectedStar) {
    const TouchCase cases[] = {
        {93, 20, 0, 0, 0xFF},   {85, 0, 0, 0, 0xFF},    {100, 39, 0, 0, 0xFF},  {163, 10, 2, 0, 0xFF},
        {101, 20, 1, 0, 0xFF},  {93, 40, 1, 0, 0xFF},   {171, 20, 1, 0, 0xFF},  {128, 96, 1, 1, 3},
        {88, 56, 1, 1, 3},      {167, 135, 1, 1, 3},    {87, 96, 1, 0, 0xFF},   {168, 96, 1, 0, 0xFF},
        {128, 55, 1, 0, 0xFF},  {128, 136, 1, 0, 0xFF}, {20, 180, 1, 0, 0xFF},
    };
    for (const TouchCase& k : cases) {
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            enter(kLevel, {1, 3});
            touch_frame(k.x, k.y);
            const std::string at = "(" + std::to_string(k.x) + "," + std::to_string(k.y) + ")";
            c.eq(static_cast<int>(scene().selected), k.selected, at + ": selected star");
            c.eq(static_cast<int>(scene().choice), k.choice, at + ": choice");
            c.eq(static_cast<int>(scene().chosenCharacter), k.chosen, at + ": chosen character");
            c.eq(static_cast<int>(scene().exitCountdown), k.choice ? 16 : 0, at + ": exit countdown");
        });
    }
}

// A touch that only moves the pen on (no new touch) takes nothing: the face's
// box answers the press, not a pen held there.
TEST(StarSelect, APenHeldOnTheFaceTakesNothing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        enter(kLevel, {1, 3});
        u8* t = PadState_InputRecords() + kInputRecordBytes * GetLocalPlayerIndex();
        const u8 held[4] = {1, 0, 128, 96};
        std::memcpy(t, held, 4);
        scene().Behavior();
        c.eq(static_cast<int>(scene().choice), 0, "no choice");
    });
}

// Character 3 with characters 0 and 1 unlocked: the icons stand at the
// scene's start and step for two icons (x 40 and 216 on the row at y 136);
// a new touch within 24 pixels left, 23 right, 24 above and 18 below an icon
// enters the course as that character, the face's box still takes the star.
TEST(StarSelect, ATouchOnACharacterIconChoosesThatCharacter) {
    const TouchCase cases[] = {
        {40, 136, 1, 2, 0},  {16, 112, 1, 2, 0},    {63, 154, 1, 2, 0},    {64, 136, 1, 0, 0xFF},
        {40, 155, 1, 0, 0xFF}, {216, 112, 1, 2, 1}, {239, 154, 1, 2, 1},   {128, 136, 1, 1, 3},
        {192, 111, 1, 0, 0xFF},
    };
    for (const TouchCase& k : cases) {
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            // By the unlocked count (index 3 of each row of five).
            static const u8 start[15] = {0, 0, 0, 40, 0, 0, 0, 0, 136, 0, 0, 0, 0, 5, 0};
            static const s8 step[10] = {0, 0, 0, -80, 0, 0, 0, 0, 0, 0};
            TestGameData data;
            data.bind("star_select.icon_start", start).bind("star_select.icon_step", step);
            reinterpret_cast<SaveFileRecord*>(data_0209caa0())->unlockWord = 0b1011;
            game_current_character_byte_set(3);
            enter(kLevel, {1, 3});
            c.eq(static_cast<int>(scene().iconX[0]), 40, "icon 0 x");
            c.eq(static_cast<int>(scene().iconX[1]), 216, "icon 1 x");
            c.eq(static_cast<int>(scene().iconY[1]), 136, "icon 1 y");
            touch_frame(k.x, k.y);
            const std::string at = "(" + std::to_string(k.x) + "," + std::to_string(k.y) + ")";
            c.eq(static_cast<int>(scene().choice), k.choice, at + ": choice");
            c.eq(static_cast<int>(scene().chosenCharacter), k.chosen, at + ": chosen character");
            if (k.choice == 2) {
                c.eq(static_cast<int>(scene().cursorRow), 1, at + ": the character row");
                c.eq(static_cast<int>(*game_queued_swap()), k.chosen, at + ": the Player's queued swap");
            }
        });
    }
}

// The scene's tables by key: a table bound whole gives its field, one shorter
// than its shape is refused (null), the icon sprites count as many as are
// bound, and with nothing bound the scene has no data.
TEST(StarSelectData, EachTableComesByKeyWhenItsWholeShapeIsBound) {
    StarSelData d{};
    EXPECT_FALSE(starsel_scene_data(&d)) << "nothing bound";
    EXPECT_EQ(d.fov, nullptr);
    static const u8 start[15] = {10, 20, 30, 40, 50, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
    static const s8 short_step[8] = {};
    static const u32 pictures[2] = {0x02001000, 0x02001010};  // two of three
    static const u32 icons[3] = {0x02002000, 0x02002010, 0x02002020};
    TestGameData data;
    data.bind("star_select.icon_start", start)
        .bind("star_select.icon_step", short_step)
        .bind("star_select.sprites.pictures", pictures)
        .bind("star_select.sprites.icons", icons);
    ASSERT_TRUE(starsel_scene_data(&d));
    EXPECT_EQ(d.iconStart[0], start);
    EXPECT_EQ(d.iconStart[1], start + 5);
    EXPECT_EQ(d.iconStart[2], start + 10);
    EXPECT_EQ(d.iconStep[0], nullptr) << "8 bytes of the 10 the steps take";
    EXPECT_EQ(d.sprites.pictures, nullptr) << "two words of the three pictures";
    ASSERT_NE(d.sprites.iconSprites, nullptr);
    EXPECT_EQ(d.sprites.iconSpriteCount, 3u);
    EXPECT_EQ(d.sprites.iconSprites[2].get(), reinterpret_cast<const void*>(std::uintptr_t{0x02002020}));
    EXPECT_EQ(d.sprites.pointer, nullptr);
}

}  // namespace
