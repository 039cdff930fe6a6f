// The HUD's sprite definitions as the game's data gives them: a family's entry
// by its index (none past the table's end), a definition of its own only at
// index 0, the minimap's second-list markers from the adventure's or the
// versus table, and a damaged definition word refused with one line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hosting/runtime/runtime.h"
#include "platform/low_arena.h"
#include "src/hud/hud_services.h"
#include "src/twod/sprite_definitions.h"
#include "tests/support/fresh_process.h"
#include "tests/support/hud_sprite_data.h"

namespace {

u32 tile_of(const void* definition) { return static_cast<const SpriteEntry*>(definition)->attr2 & 0x3FFu; }

TEST(HudSprites, EachComesFromItsTableOrItsOwnDefinition) {
    TestGameData data;
    bind_hud_sprites(data);
    struct Case {
        HudSprite sprite;
        u32 index;
        bool drawn;
    } cases[] = {
        {HudSprite::Numbers, 0, true},       {HudSprite::Numbers, 9, true},
        {HudSprite::Numbers, 10, false},     {HudSprite::Times, 0, true},
        {HudSprite::Times, 1, false},        {HudSprite::MeterFrames, 8, true},
        {HudSprite::MeterFrames, 9, false},  {HudSprite::MmSecondMarkers, 2, true},
        {HudSprite::MmSecondMarkers, 3, true}, {HudSprite::MmSecondMarkers, 5, true},
        {HudSprite::MmSecondMarkers, 6, false}, {HudSprite::MmThirdMarker, 0, true},
        {HudSprite::Count, 0, false},
    };
    for (const Case& c : cases) {
        const void* d = hud_sprite(c.sprite, c.index);
        const std::string what = std::to_string(static_cast<int>(c.sprite)) + "/" + std::to_string(c.index);
        ASSERT_EQ(d != nullptr, c.drawn) << what;
        if (d) EXPECT_EQ(tile_of(d), hud_sprite_tile(c.sprite, c.index)) << what;
    }
}

// A process of its own: the HUD's test world keeps its sprites bound.
TEST(HudSprites, WithoutTheGamesDataThereIsNoSpriteNoDivisorAndNoColour) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(hud_sprite(HudSprite::Numbers, 0) == nullptr, "no digit");
        c.expect(hud_sprite(HudSprite::Coin, 0) == nullptr, "no coin");
        c.expect(hud_digit_divisors() == nullptr, "no divisors");
        c.expect(hud_meter_colours() == nullptr, "no colours");
    });
}

TEST(HudSprites, TheDivisorsAndTheMeterColoursAreTheDatas) {
    static const u16 divisors[3] = {100, 10, 1};
    static u16 colours[9][16] = {};
    colours[8][15] = 0x7FFF;
    TestGameData data;
    data.bind("hud.digit_divisors", divisors).bind("hud.meter_colours", colours);
    ASSERT_NE(hud_digit_divisors(), nullptr);
    EXPECT_EQ(hud_digit_divisors()[1], 10);
    ASSERT_NE(hud_meter_colours(), nullptr);
    EXPECT_EQ(hud_meter_colours()[8 * 16 + 15], 0x7FFF);
}

// The refusal line is said once a process.
TEST(HudSprites, ADamagedDefinitionWordIsRefusedWithOneLine) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        auto* defs = static_cast<SpriteEntry*>(low_alloc(4 * sizeof(SpriteEntry), 16, "the case's definitions"));
        defs[0] = {0, 0, 5, kSpriteLastEntry};  // outside every object
        defs[1] = {0, 0, 6, 0};                  // in an object that ends before its last entry
        defs[2] = {0, 0, 7, 0};
        defs[3] = {0, 0, 8, kSpriteLastEntry};
        const auto word = [](const void* p) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p)); };
        static u32 words[10] = {};
        words[0] = 0;
        words[1] = word(defs) + 2;
        words[2] = word(&defs[0]);
        words[3] = word(&defs[1]);
        words[4] = word(&defs[2]);
        TestGameData data;
        data.object("test:the case's definitions", &defs[1], 2 * sizeof(SpriteEntry));
        data.bind("hud.sprites.numbers", words);
        StderrCapture err;
        for (u32 i = 0; i < 5; ++i) c.expect(hud_sprite(HudSprite::Numbers, i) == nullptr, "word " + std::to_string(i));
        data.object("test:the case's definitions", &defs[1], 3 * sizeof(SpriteEntry));
        c.expect(hud_sprite(HudSprite::Numbers, 4) == &defs[2], "the definition whose last entry is in its object");
        const std::string text = err.text();
        c.contains(text, "[oam] the sprite definition at ", "the refusal");
        c.eq(text.find("[oam]"), text.rfind("[oam]"), "one line");
    });
}

TEST(HudSprites, TheLevelTimerIsAStoppedWatchUntilSomeoneStartsIt) {
    const Stopwatch* watch = hud_level_timer();
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(Timer_ReadTicks64(watch), 0);
    EXPECT_EQ(level_patch_byte(), 0);
}

}  // namespace
