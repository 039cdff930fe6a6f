// The Stage's draw and its cap icons: the number drawing, the versus HUD's
// sprites by countdown step, the cap icons' blink, the versus choice by
// priority, single play's release of the icons, the Stage's globals as the
// camera reads them, what the HUD reads of the local player and the cutscene
// script, and the players the minimap marks and follows.
#include <gtest/gtest.h>

#include "src/player/player_table.h"

#include <cstring>
#include <new>
#include <vector>

#include "hal/level/level_services.h"
#include "platform/low_arena.h"
#include "src/camera/camera_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/hud/hud_services.h"
#include "src/framework/actor.h"
#include "src/stage/cap_icons.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "src/player/player.h"
#include "tests/support/game_data_fixture.h"
#include "test_wraps.h"

// The sprites the draw adds (noted on their way to the 2D side's own) and the
// game data's digit sprites (one entry each, its first word 300 + the digit).
namespace {
struct Added {
    s32 list;
    u32 def;
    s32 x, y;
};
std::vector<Added> g_added;
constexpr u32 kDigit = 300;
struct DigitSprites {
    u32 entries[10][2];
    TestGameData data;
    DigitSprites() {
        for (u32 d = 0; d < 10; ++d) entries[d][0] = kDigit + d, entries[d][1] = 0xFFFF0000;
        data.bind("stage.sprites.digits", entries);
    }
} g_digit_sprites;
}  // namespace
// The sprites are the 2D side's own, each noted on its way there.
extern "C" {
s32 REAL_OAM_AddObj(s32 list, const void* def, s32 x, s32 y, s32 a, s32 b, const s16* m);
s32 WRAP_OAM_AddObj(s32 list, const void* def, s32 x, s32 y, s32 a, s32 b, const s16* m) {
    g_added.push_back({list, *static_cast<const u32*>(def), x, y});
    return REAL_OAM_AddObj(list, def, x, y, a, b, m);
}
void REAL_OAM_DrawSpriteAt(const void* def, s32 x, s32 y);
void WRAP_OAM_DrawSpriteAt(const void* def, s32 x, s32 y) {
    g_added.push_back({0, *static_cast<const u32*>(def), x, y});
    REAL_OAM_DrawSpriteAt(def, x, y);
}
}

namespace {

TEST(StageDraw, ANumberIsUpToThreeDigitsNinePixelsApartWithoutItsLeadingZeros) {
    const struct {
        u32 value;
        std::vector<u32> digits;
    } cases[] = {{0, {0}}, {7, {7}}, {40, {4, 0}}, {305, {3, 0, 5}}, {999, {9, 9, 9}}, {1234, {2, 3, 4}}};
    for (const auto& c : cases) {
        g_added.clear();
        DrawNumber(c.value, 128, 112, true, 3);
        ASSERT_EQ(g_added.size(), c.digits.size()) << c.value;
        for (std::size_t i = 0; i < c.digits.size(); ++i) {
            EXPECT_EQ(g_added[i].def, kDigit + c.digits[i]) << c.value;
            EXPECT_EQ(g_added[i].x, 128 + 9 * static_cast<s32>(i)) << c.value;
            EXPECT_EQ(g_added[i].y, 112);
            EXPECT_EQ(g_added[i].list, 1) << "engine B";
        }
    }
}

class CapIcons : public ::testing::Test {
  protected:
    void SetUp() override {
        stage_words_reset_for_tests();
        game_level_words().versus_mode = 0;
        game_player_actor_set(0, nullptr);
        actors = static_cast<dActor_c*>(low_alloc(4 * sizeof(dActor_c), 16));
        icons = static_cast<CapIcon*>(low_alloc(4 * sizeof(CapIcon), 16));
        std::memset(static_cast<void*>(icons), 0, 4 * sizeof(CapIcon));
        for (int i = 0; i < 4; ++i) icons[i].slot = -1;
    }
    void TearDown() override {
        game_player_actor_set(0, nullptr);
        low_free(icons);
        low_free(actors);
    }
    CapIcon* icon(int i, u8 priority, u8 flags = 0) {
        icons[i].actor = &actors[i];
        icons[i].priority = priority;
        icons[i].flags = flags;
        return &icons[i];
    }
    dActor_c* actors = nullptr;
    CapIcon* icons = nullptr;
};

TEST_F(CapIcons, TheBlinkTurnsAnIconOnAndOffEveryTenCountsAndEndsWithTheCountdown) {
    StageWords& s = stage_words();
    CapIcon* a = icon(0, 0);
    CapIcon* b = icon(1, 0);
    a->slot = 0;
    b->slot = 1;
    a->next = b;
    s.capIcons[0].head = a;
    a->blink = 21;  // 20: (20 / 10) even, hidden
    b->blink = 11;  // 10: odd, shown
    s.capIconSlots[0].visible = s.capIconSlots[1].visible = 7;
    s.capBlink = 1;
    s.capBlinkCountdown = 2;
    CapIcons_Step();
    EXPECT_EQ(s.capIconSlots[0].visible, 0);
    EXPECT_EQ(s.capIconSlots[1].visible, 1);
    EXPECT_EQ(s.capBlink, 1);
    s.capIconSlots[1].visible = 7;
    CapIcons_Step();
    EXPECT_EQ(a->blink, 19);
    EXPECT_EQ(s.capIconSlots[1].visible, 7) << "9 is no multiple of ten";
    EXPECT_EQ(s.capBlinkCountdown, 0);
    EXPECT_EQ(s.capBlink, 0) << "the countdown ended the blink";
    CapIcons_Step();
    EXPECT_EQ(a->blink, 19) << "no countdown, no blink";
}

// A frame in which the Stage did not draw still steps the cap icons: the
// world render's cap manager pass blinks them as the Stage's draw does.
TEST_F(CapIcons, TheCapManagerPassOfAFrameWithoutTheStagesDrawStepsTheIcons) {
    StageWords& s = stage_words();
    CapIcon* a = icon(0, 0);
    a->slot = 0;
    s.capIcons[0].head = a;
    a->blink = 11;
    s.capIconSlots[0].visible = 7;
    s.capBlink = 1;
    s.capBlinkCountdown = 1;
    cap_manager_draw();
    EXPECT_EQ(a->blink, 10);
    EXPECT_EQ(s.capIconSlots[0].visible, 1) << "10: (10 / 10) odd, shown";
    EXPECT_EQ(s.capBlinkCountdown, 0);
    EXPECT_EQ(s.capBlink, 0);
}

TEST_F(CapIcons, AVersusMatchShowsTheIconOfTheHighestPriority) {
    StageWords& s = stage_words();
    game_level_words().versus_mode = 1;
    CapIcon* first = icon(0, 1);
    CapIcon* second = icon(1, 2);
    first->next = second;
    s.capIcons[0].head = first;
    s.capIcons[0].show = 1;
    CapIcons_Step();
    EXPECT_EQ(s.capIcons[0].choice, 1) << "a priority-1 icon is there";
    EXPECT_TRUE(second->flags & kCapIconShown);
    EXPECT_FALSE(first->flags & kCapIconShown);
    ASSERT_EQ(second->slot, 0);
    EXPECT_EQ(s.capIconSlots[0].actor.get(), second->actor.get());
    EXPECT_EQ(s.capIconSlots[0].visible, 1);
    EXPECT_EQ(s.capIcons[0].state & 0x81, 0x81) << "shown once";
    // A list without a priority-1 icon is left out.
    CapIcon* lone = icon(2, 2);
    s.capIcons[1].head = lone;
    s.capIcons[1].show = 1;
    CapIcons_Step();
    EXPECT_EQ(s.capIcons[1].choice, 2);
    EXPECT_EQ(lone->slot, -1);
    // A locked character is left out too.
    CapIcon* locked = icon(3, 4);
    s.capIcons[2].head = locked;
    s.capIcons[2].show = 1;
    s.capIcons[2].choice = 1;
    s.capIcons[2].state = 0x01;
    CapIcons_Step();
    EXPECT_EQ(locked->slot, -1);
}

TEST_F(CapIcons, SinglePlayReleasesTheIconsWhenThePlayersGateOpens) {
    StageWords& s = stage_words();
    // The local player: Pello without its cap, so its capless test opens.
    alignas(8) static u8 block[kPlayerBlockBytes];
    std::memset(block, 0, sizeof block);
    Player* player = new (block) Player();
    player->mCapLost = 1;
    game_player_actor_set(0, player);
    CapIcon* plain = icon(0, 0);
    CapIcon* special = icon(1, 4);
    plain->slot = 3;
    s.capIconSlots[3] = {plain->actor.get(), 0, 1, {}};
    plain->flags = kCapIconShown;
    s.capIcons[0].head = plain;
    s.capIcons[1].head = special;
    CapIcons_Step();
    EXPECT_EQ(s.capRelease, 1);
    EXPECT_EQ(plain->slot, -1) << "the icon lost its slot";
    EXPECT_FALSE(plain->flags & kCapIconShown);
    EXPECT_EQ(s.capIconSlots[3].actor.get(), nullptr);
    // Character 0 is the player's own (the stand-in's character): not held;
    // the others are held, so the priority-4 icon of character 1 stays down.
    EXPECT_EQ(s.capIcons[0].state & 0x02, 0);
    EXPECT_EQ(s.capIcons[1].state & 0x02, 0x02);
    EXPECT_EQ(special->slot, -1);
    // While the player changes character the gate does not release.
    player->mChangePhase = 1;
    s.capRelease = 1;
    CapIcons_Step();
    EXPECT_EQ(s.capRelease, 0);
}

TEST(StageCameraView, TheCameraReadsTheEntryEventTheDialogsThePauseAndTheEventFlags) {
    stage_words_reset_for_tests();
    StageWords& s = stage_words();
    EXPECT_FALSE(camera_stage_view().pauseOpen);
    s.currentEntryEvent = 3;
    s.pauseState = 2;
    s.starSaveFlag = 1;
    s.exitDialogFlag = 1;
    s.msgWindowActive = 1;
    s.eventFlags = 0x40000000;
    const CameraStageView v = camera_stage_view();
    EXPECT_TRUE(v.entryEventPending && v.pauseOpen && v.starSaveOpen && v.exitDialogOpen && v.messageOpen);
    EXPECT_EQ(v.eventFlags, 0x40000000u);
    EXPECT_EQ(v.headerFlags, 0) << "no level header";
    stage_words_reset_for_tests();
}

// The HUD's view of the level takes the local player's character and facing
// from the player actor and the cutscene flag from the running script word.
TEST(StageHudView, TheHudReadsTheLocalPlayersCharacterAndFacingAndTheCutsceneScript) {
    stage_words_reset_for_tests();
    auto* player = static_cast<dActor_c*>(low_alloc(sizeof(dActor_c), 16));
    std::memset(static_cast<void*>(player), 0, sizeof(dActor_c));
    struct Case {
        const char* name;
        bool hasPlayer;
        u32 param;
        u16 facing;
        u32 script;
        u8 character, wantFacing, cutscene;
    } const cases[] = {
        {"no player, no script", false, 2, 0x4000, 0, 0, 0, 0},
        {"the third character facing a quarter turn", true, 2, 0x4000, 0, 2, 1, 0},
        {"a parameter word above the four characters", true, 0x107, 0xC123, 0, 3, 1, 0},
        {"a cutscene script runs", true, 1, 0, 0x02100000u, 1, 1, 1},
    };
    for (const Case& c : cases) {
        player->param = c.param;
        player->rotation[1] = c.facing;
        game_player_actor_set(0, c.hasPlayer ? player : nullptr);
        cutscene_running_word() = c.script;
        const HudView v = hud_view();
        EXPECT_EQ(v.character, c.character) << c.name;
        EXPECT_EQ(v.facing, c.wantFacing ? c.facing : 0) << c.name;
        EXPECT_EQ(v.cutsceneRunning, c.cutscene) << c.name;
    }
    cutscene_running_word() = 0;
    game_player_actor_set(0, nullptr);
    low_free(player);
}

// The minimap marks each player slot's actor at its position and area, and
// follows the local player's; an empty slot marks nothing.
TEST(StageHudView, TheMinimapMarksAndFollowsThePlayerActors) {
    stage_words_reset_for_tests();
    auto* player = static_cast<dActor_c*>(low_alloc(sizeof(dActor_c), 16));
    std::memset(static_cast<void*>(player), 0, sizeof(dActor_c));
    player->position = {0x12000, -0x3000, 0x7D000};
    player->area = 2;
    game_player_actor_set(0, player);
    MapObject o{};
    ASSERT_TRUE(map_player(0, &o));
    EXPECT_EQ(o.x, 0x12000);
    EXPECT_EQ(o.y, -0x3000);
    EXPECT_EQ(o.z, 0x7D000);
    EXPECT_EQ(o.area, 2);
    EXPECT_EQ(o.present, 1);
    EXPECT_FALSE(map_player(1, &o)) << "an empty slot";
    EXPECT_FALSE(map_player(-1, &o));
    EXPECT_FALSE(map_player(16, &o));
    MapObject me{};
    ASSERT_TRUE(map_followed_object(&me)) << "the local player, slot 0";
    EXPECT_EQ(me.x, 0x12000);
    EXPECT_EQ(me.z, 0x7D000);
    stage_words().localPlayer = 1;
    EXPECT_FALSE(map_followed_object(&me)) << "the local player's slot is empty";
    stage_words_reset_for_tests();
    game_player_actor_set(0, nullptr);
    low_free(player);
}

}  // namespace
