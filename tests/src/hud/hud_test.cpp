// The level HUD on a synthetic level, read back from the sprite lists: the
// star counter's off-screen edge and its slide, the timer's clamp, the touch
// buttons (x 45 continues the held key), the bottom rows' order, the versus
// top layout's Y setting, the countdown, the power meter's steps, and the
// process table with its traps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "qvo/io/io.h"
#include "src/game_services.h"
#include "src/hud/hud.h"
#include "src/hud/hud_words.h"
#include "src/hud/minimap.h"
#include "src/player/player_services.h"
#include "src/stage/stage_words.h"
#include "src/twod/twod_game.h"
#include "tests/src/hud/hud_world.h"

namespace {

// Processes live in the console's 32-bit reach: the test's own lies in the program image.
alignas(16) u8 g_hud_block[sizeof(HudProcess)];

// GoogleTest builds a new fixture for each test, so the placement new value-initialises the shared
// static block again, and SetUp then returns the game's words, save bits and settings to known
// values.
struct LevelHud : ::testing::Test {
    HudProcess& hud = *new (g_hud_block) HudProcess{};
    void SetUp() override {
        ASSERT_TRUE(io_init());
        hud_world_reset();
        hud_words() = HudWords{};
        hud_words().currentLayer = -1;
        // Has to follow the HudWords{} assignment, which would wipe it. The countdown test relies
        // on this value: with a frame step of 180, one frame uses up one count.
        hud_words().countdownTimer = 180;
        game_level_words().versus_mode = 0;
        game_level_words().current_level = 2;
        stage_words().localPlayer = 0;
        game_frame_step_word() = 1;
        set_save_stars(0);
        set_save_bit(true);
        for (int i = 0; i < 16; ++i) *player_red_coins(i) = *player_silver_stars(i) = 0;
        unsetenv("VORNAX_VS_COINS_TOP_Y");
        unsetenv("VORNAX_ADV_RS_BOTTOM");
        hud_settings_reread();
        OAM::HideAll();
    }
    void TearDown() override {
        unsetenv("VORNAX_VS_COINS_TOP_Y");
        hud_settings_reread();
    }
};

// The starting edge moves 9 pixels per digit: 297 for one, 306 for two, 315 for three. The slide
// runs a little past 240 and is then set back to it: on the frame before it settles the counter is
// at 237, 238 or 239 respectively.
TEST_F(LevelHud, TheStarCountersOffScreenEdgeFollowsTheStarCountAndSlidesInToItsPlace) {
    struct Case {
        u32 stars;
        s16 edge;
        s16 last_step;  // the one frame before it settles at 240
    } cases[] = {{100, 315, 239}, {150, 315, 239}, {10, 306, 238}, {99, 306, 238}, {0, 297, 237}, {9, 297, 237}};
    for (const Case& c : cases) {
        set_save_stars(c.stars);
        set_save_bit(false);
        Hud::InitResources(&hud);
        EXPECT_EQ(hud.starsX, c.edge) << c.stars << " stars, save bit clear";
        EXPECT_EQ(hud_words().slideState, 6) << c.stars;
        // Entry mode 1: the stars slide in from their edge.
        set_save_bit(true);
        game_level_words().current_reason = 1;  // the entry mode
        Hud::InitResources(&hud);
        EXPECT_EQ(hud.starsX, c.edge) << c.stars << " stars, entry mode 1";
        s16 before_last = 0;
        // State 4 marks the end of the slide. The limit of 100 frames turns a slide that does not
        // end into a failed expectation instead of a hang.
        for (int f = 0; f < 100 && hud_words().slideState != 4; ++f) {
            Hud::Behavior(&hud);
            if (hud.starsX != 240) before_last = hud.starsX;
        }
        EXPECT_EQ(hud_words().slideState, 4) << c.stars;
        EXPECT_EQ(hud.starsX, 240) << c.stars;
        EXPECT_EQ(before_last, c.last_step) << c.stars;
        // Back to mode 0, so that the next case's first InitResources, with the save bit clear,
        // does not run under entry mode 1.
        game_level_words().current_reason = 0;
    }
}

TEST_F(LevelHud, TheTimerShowsMinutesSecondsAndHundredthsAndStopsAt99_59_99) {
    const double tick_hz = 33513982.0 / 64;
    struct Case {
        double seconds;
        HudTime shown;
    } cases[] = {
        {0.0, {0, 0, 0}},
        {61.256, {1, 1, 25}},
        {99 * 60 + 59.5, {99, 59, 50}},
        {100 * 60, {99, 59, 99}},
        {1000 * 60, {99, 59, 99}},
    };
    for (const Case& c : cases) {
        // Adding 0.5 before the cast rounds to the nearest tick, at about 523,656 ticks a second.
        // The display cuts off what is below a hundredth: 61.256 s gives 1:01 and 25, not 26. From
        // 100 minutes on it stays at 99:59:99.
        const HudTime t = hud_time_of_ticks(static_cast<u64>(c.seconds * tick_hz + 0.5));
        EXPECT_EQ(t.minutes, c.shown.minutes) << c.seconds;
        EXPECT_EQ(t.seconds, c.shown.seconds) << c.seconds;
        EXPECT_EQ(t.hundredths, c.shown.hundredths) << c.seconds;
    }
}

TEST_F(LevelHud, ATouchAtX45ContinuesTheKeyAlreadyHeldOrGives0x200) {
    hud_world_camera(0x1000, 0);  // the level's touch-button flag
    struct Step {
        u8 touching, fresh, x, y;
        u16 held, pressed;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a fresh touch at 45 with nothing held", {{1, 1, 45, 150, 0x200, 0x200}}},
        {"the 0x100 button held, then 45", {{1, 1, 60, 150, 0x100, 0x100}, {1, 0, 45, 150, 0x100, 0}}},
        {"the 0x200 button held, then 45", {{1, 1, 30, 150, 0x200, 0x200}, {1, 0, 45, 150, 0x200, 0}}},
        {"released, then a fresh touch at 45", {{1, 1, 60, 150, 0x100, 0x100}, {0, 0, 0, 0, 0, 0}, {1, 1, 45, 150, 0x200, 0x200}}},
        {"the right half: 211 continues, 220 is 0x100", {{1, 1, 220, 150, 0x100, 0x100}, {1, 0, 211, 150, 0x100, 0}}},
        {"above the strip nothing", {{1, 1, 45, 100, 0, 0}}},
    };
    for (const Case& c : cases) {
        // Only the HUD words are reset between cases. The input record still holds the last case's
        // keys, so the expectations also need UpdateTouchButtons to overwrite both of its halves
        // on each step.
        hud_words() = HudWords{};
        for (const Step& s : c.steps) {
            u8* t = hud_world_touch(0);
            t[0] = s.touching;
            t[1] = s.fresh;
            t[2] = s.x;
            t[3] = s.y;
            Hud::UpdateTouchButtons();
            u16 held, pressed;
            // Held keys are bytes 0 and 1 of the record, pressed keys bytes 2 and 3; memcpy reads
            // them without assuming the byte pointer's alignment.
            std::memcpy(&held, hud_input_record(0), 2);
            std::memcpy(&pressed, hud_input_record(0) + 2, 2);
            EXPECT_EQ(held, s.held) << c.what << " x " << int(s.x);
            EXPECT_EQ(pressed, s.pressed) << c.what << " x " << int(s.x);
        }
    }
    // Without the level's touch-button flag nothing is pressed.
    hud_world_camera(0, 0);
    hud_words() = HudWords{};
    hud_world_touch(0)[0] = hud_world_touch(0)[1] = 1;
    hud_world_touch(0)[2] = 45;
    hud_world_touch(0)[3] = 150;
    Hud::UpdateTouchButtons();
    u16 held;
    std::memcpy(&held, hud_input_record(0), 2);
    EXPECT_EQ(held, 0);
}

TEST_F(LevelHud, TheBottomRowCollectedFirstKeepsTheBottomLine) {
    setenv("VORNAX_ADV_RS_BOTTOM", "1", 1);
    hud_settings_reread();
    // InitResources is not run here, so the positions are set by hand: 240 is where the star
    // counter settles, and 16 is the x at which both rows are expected to start.
    hud.livesX = 16;
    hud.starsX = 240;
    const u16 red = hud_sprite_tile(HudSprite::RedCoin, 0), silver = hud_sprite_tile(HudSprite::SilverStar, 0);
    struct Case {
        const char* what;
        bool red_first;
        s32 red_y, silver_y;
    } cases[] = {{"red coins first", true, 166, 148}, {"silver stars first", false, 148, 166}};
    // Each case renders three times: with both counts at 0, with only the first kind collected,
    // and with both. The HUD must remember from the second render which row owns y 166, so the
    // later kind goes 18 pixels higher, to 148.
    for (const Case& c : cases) {
        hud_words().rowOrder = 0;
        *player_red_coins(0) = *player_silver_stars(0) = 0;
        OAM::HideAll();
        Hud::RenderHosted(&hud);  // both empty: the order is forgotten
        (c.red_first ? *player_red_coins(0) : *player_silver_stars(0)) = 2;
        OAM::HideAll();
        Hud::RenderHosted(&hud);
        (c.red_first ? *player_silver_stars(0) : *player_red_coins(0)) = 1;
        OAM::HideAll();
        Hud::RenderHosted(&hud);
        const auto reds = sprites_with_tile(0, red), silvers = sprites_with_tile(0, silver);
        ASSERT_FALSE(reds.empty()) << c.what;
        ASSERT_FALSE(silvers.empty()) << c.what;
        EXPECT_EQ(reds[0].y, c.red_y) << c.what;
        EXPECT_EQ(silvers[0].y, c.silver_y) << c.what;
        EXPECT_EQ(reds[0].x, 16) << c.what;
        // Only the kind collected first has a count of 2, so each case is set up to test one
        // spacing: 16 + 11 = 27 for red coins, 16 + 17 = 33 for silver stars.
        if (reds.size() > 1) EXPECT_EQ(reds[1].x, 27) << c.what << ": red coins step 11";
        if (silvers.size() > 1) EXPECT_EQ(silvers[1].x, 33) << c.what << ": silver stars step 17";
    }
    unsetenv("VORNAX_ADV_RS_BOTTOM");
}

TEST_F(LevelHud, TheVersusTopYIsClampedTo0Through160) {
    struct Case {
        const char* value;
        s32 y;
    } cases[] = {{"500", 160}, {"-5", 0}, {"40", 40}, {nullptr, 18}};
    game_level_words().versus_mode = 1;
    *player_coin_count(0) = 7;
    const u16 coin = hud_sprite_tile(HudSprite::Coin, 0);
    for (const Case& c : cases) {
        // The clamp is tested directly on the parser, then through the environment variable and
        // the drawn sprite. The coin sits 2 pixels below the setting: "500" gives 160 and a coin
        // at 162, an unset variable the default 18 and a coin at 20.
        EXPECT_EQ(hud_y_setting(c.value, 18), c.y) << (c.value ? c.value : "unset");
        if (c.value)
            setenv("VORNAX_VS_COINS_TOP_Y", c.value, 1);
        else
            unsetenv("VORNAX_VS_COINS_TOP_Y");
        hud_settings_reread();
        OAM::HideAll();
        Hud::RenderHosted(&hud);
        const auto coins = sprites_with_tile(0, coin);
        ASSERT_EQ(coins.size(), 1u) << (c.value ? c.value : "unset");
        EXPECT_EQ(coins[0].y, c.y + 2) << (c.value ? c.value : "unset");
    }
}

TEST_F(LevelHud, TheCountdownStepsDownSoundsItsLastNumbersAndFinishes) {
    game_level_words().versus_mode = 1;
    Hud::InitResources(&hud);
    EXPECT_EQ(hud.countdownValue, 30);
    EXPECT_EQ(hud.countdownY, 10);
    game_frame_step_word() = 180;  // one count per frame
    std::vector<u16> ys;
    for (int f = 0; f < 40 && !hud_words().countdownFinished; ++f) {
        Hud::Behavior(&hud);
        // Collects Y from the count of 3 on; the first value must already have moved from the
        // resting 10 to 14.
        if (hud.countdownValue <= 3) ys.push_back(hud.countdownY);
    }
    EXPECT_EQ(hud_words().countdownFinished, 1);
    EXPECT_EQ(hud.countdownValue, 0);
    EXPECT_EQ(hud_words().countdownTimer, 60);
    ASSERT_FALSE(ys.empty());
    EXPECT_EQ(ys.front(), 14);
    // A banner holds the count.
    Hud::InitResources(&hud);
    // The frame step is still 180, which took off one count per frame above, yet the 30 has to
    // survive this Behavior.
    stage_words().vsCountdownStep = 2;
    Hud::Behavior(&hud);
    EXPECT_EQ(hud.countdownValue, 30);
}

TEST_F(LevelHud, ThePowerMeterShowsALossAndHidesAgainAtFullHealth) {
    // Health is kept in 1/256 steps, so 8 << 8 is eight whole units and shows as 8.
    s16* health = game_player_health(0);
    ASSERT_NE(health, nullptr);
    *health = 8 << 8;
    Hud::InitResources(&hud);
    EXPECT_EQ(hud.meterState, 0);
    EXPECT_EQ(hud.meterY, -24);
    *health = 6 << 8;
    // The shown health follows one unit at a time: a drop from 8 to 6 reads 7 after the first
    // step, with the meter brought from its hidden y of -24 to 57. The 200 steps after that let it
    // reach 6 and settle at y 25.
    Hud::StepPowerMeter(&hud);
    EXPECT_EQ(hud.meterState, 1);
    EXPECT_EQ(hud.meterY, 57);
    EXPECT_EQ(hud_words().displayedHealth, 7);
    for (int f = 0; f < 200; ++f) Hud::StepPowerMeter(&hud);
    EXPECT_EQ(hud_words().displayedHealth, 6);
    EXPECT_EQ(hud.meterY, 25);
    // Back to full: the meter counts up, holds, then leaves.
    *health = 8 << 8;
    for (int f = 0; f < 400 && hud.meterState != 0; ++f) Hud::StepPowerMeter(&hud);
    EXPECT_EQ(hud_words().displayedHealth, 8);
    EXPECT_EQ(hud.meterState, 0);
    EXPECT_EQ(hud.meterY, -24);
}

// Needs no level, so it does without the fixture. Each row is seated before its table is read;
// comparing with the trap table at the same index tells a filled slot from one left to trap.
TEST(HudTable, UnhostedSlotsTrapAndTheRowsMakeTheirProcesses) {
    ProcessUnit<Hud_row>::seat();
    ProcessUnit<Minimap_row>::seat();
    const ProcessSeat& traps = process_slot_trap_table();
    for (int k : {13, 14}) {
        EXPECT_EQ(ProcessUnit<Hud_row>::table().word[k], traps.word[k]) << k;
        EXPECT_EQ(ProcessUnit<Minimap_row>::table().word[k], traps.word[k]) << k;
    }
    for (int k : {0, 3, 6, 9, 12, 16, 17}) {
        EXPECT_NE(ProcessUnit<Hud_row>::table().word[k], traps.word[k]) << k;
        EXPECT_NE(ProcessUnit<Minimap_row>::table().word[k], traps.word[k]) << k;
    }
    // Differing from the traps would still allow both rows to share one entry, so slot 6 is also
    // compared between them.
    EXPECT_NE(ProcessUnit<Hud_row>::table().word[6], ProcessUnit<Minimap_row>::table().word[6]);
}

}  // namespace
