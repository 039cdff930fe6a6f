/*
 * Gives each HUD sprite key a one-entry definition whose tile number alone says which sprite and
 * which table index it is. The definitions and their pointer tables are built once in low memory
 * and bound to the test's game data by key. A test that sees a drawn tile can turn it back into
 * sprite and index. Building and binding walk the same key table in the same order, which keeps
 * their offsets in step.
 */
#include "tests/support/hud_sprite_data.h"

#include <cstdint>

#include "platform/low_arena.h"
#include "src/twod/sprite_definitions.h"

namespace {

struct HudSpriteKey {
    DataKeyFor<void> key;
    HudSprite sprite;
    u32 first;  // the sprite's index of the table's first definition
    u32 count;  // 0: a definition of its own, not a table
};

// Row order fixes each key's place in the block: the numbers take slots 0 to 9, the next key slot
// 10. Two rows may share a sprite if their index ranges stay apart, as the second markers do with
// 0-2 and 3-5.
constexpr HudSpriteKey kHudSpriteKeys[] = {
    {"hud.sprites.numbers", HudSprite::Numbers, 0, 10},
    {"hud.sprites.times", HudSprite::Times, 0, 0},
    {"hud.sprites.coin", HudSprite::Coin, 0, 0},
    {"hud.sprites.power_star", HudSprite::PowerStar, 0, 0},
    {"hud.sprites.silver_star", HudSprite::SilverStar, 0, 0},
    {"hud.sprites.red_coin", HudSprite::RedCoin, 0, 0},
    {"hud.sprites.life_icons", HudSprite::LifeIcons, 0, 4},
    {"hud.sprites.timer_minute_mark", HudSprite::TimerMinuteMark, 0, 0},
    {"hud.sprites.timer_second_mark", HudSprite::TimerSecondMark, 0, 0},
    {"hud.sprites.timer_clock", HudSprite::TimerClock, 0, 0},
    {"hud.sprites.countdown_caption", HudSprite::CountdownCaption, 0, 5},
    {"hud.sprites.countdown_finish", HudSprite::CountdownFinish, 0, 5},
    {"hud.sprites.versus_header", HudSprite::VersusHeader, 0, 5},
    {"hud.sprites.versus_banners", HudSprite::VersusBanner, 0, 8},
    {"hud.sprites.new_star_text", HudSprite::NewStarText, 0, 5},
    {"hud.sprites.countdown_digits", HudSprite::CountdownDigits, 0, 10},
    {"hud.sprites.countdown_small", HudSprite::CountdownSmall, 0, 3},
    {"hud.sprites.meter_frames", HudSprite::MeterFrames, 0, 9},
    {"hud.sprites.meter_caption", HudSprite::MeterCaption, 0, 3},
    {"hud.sprites.touch_buttons", HudSprite::TouchButton, 0, 6},
    {"hud.sprites.mm_player_icons", HudSprite::MmPlayerIcons, 0, 16},
    {"hud.sprites.mm_vs_player_icons", HudSprite::MmVsPlayerIcons, 0, 16},
    {"hud.sprites.mm_vs_player_icons_s", HudSprite::MmVsPlayerIconsS, 0, 16},
    {"hud.sprites.mm_arrow", HudSprite::MmArrow, 0, 0},
    {"hud.sprites.mm_star_markers", HudSprite::MmStarMarkers, 0, 8},
    {"hud.sprites.mm_kind4_marker", HudSprite::MmKind4Marker, 0, 0},
    {"hud.sprites.mm_second_markers", HudSprite::MmSecondMarkers, 0, 3},
    {"hud.sprites.mm_second_markers_vs", HudSprite::MmSecondMarkers, 3, 3},
    {"hud.sprites.mm_star_keys", HudSprite::MmStarKeys, 0, 2},
    {"hud.sprites.mm_third_marker", HudSprite::MmThirdMarker, 0, 0},
};

// A key with count 0 still takes one slot, for its single definition.
constexpr u32 kDefinitions = [] {
    u32 n = 0;
    for (const HudSpriteKey& k : kHudSpriteKeys) n += k.count ? k.count : 1;
    return n;
}();

// The definitions, then the tables of words that point at them; below 4 GiB,
// as the words hold 32-bit addresses.
struct Block {
    SpriteEntry definitions[kDefinitions];
    u32 words[kDefinitions];
};

Block& block() {
    // Built on the first call and kept for the whole run, so the addresses stored in the words
    // stay valid.
    static Block* b = [] {
        auto* out = static_cast<Block*>(low_alloc(sizeof(Block), 16, "the test's HUD sprites"));
        u32 at = 0;
        for (const HudSpriteKey& k : kHudSpriteKeys) {
            const u32 n = k.count ? k.count : 1;
            for (u32 i = 0; i < n; ++i, ++at) {
                // Each definition is a single entry, marked as the last, so drawing it yields
                // exactly one tile number.
                out->definitions[at] = {0, 0, hud_sprite_tile(k.sprite, k.first + i), kSpriteLastEntry};
                out->words[at] = static_cast<u32>(reinterpret_cast<std::uintptr_t>(&out->definitions[at]));
            }
        }
        return out;
    }();
    return *b;
}

}  // namespace

// Tiles 0-31 are left to the other drawers.
u16 hud_sprite_tile(HudSprite sprite, u32 index) {
    // Each sprite owns 32 tiles, so an index must stay below 32 to be told apart from the next
    // sprite's. Sprite value 2 with index 3 gives 3 * 32 + 3 = 99. The mask keeps the number
    // within 10 bits.
    return static_cast<u16>(((static_cast<u32>(sprite) + 1) * 32 + index) & 0x3FF);
}

bool hud_sprite_of_tile(u16 tile, HudSprite* sprite, u32* index) {
    // Undoes the sum above: 99 / 32 - 1 = 2 and 99 % 32 = 3. On false the outputs are left
    // untouched. The index is not checked against the sprite's table length.
    if (tile < 32 || tile / 32 > static_cast<u32>(HudSprite::Count)) return false;
    *sprite = static_cast<HudSprite>(tile / 32 - 1);
    *index = tile % 32u;
    return true;
}

void bind_hud_sprites(TestGameData& data) {
    Block& b = block();
    data.object("test:hud sprite definitions", b.definitions, sizeof b.definitions);
    u32 at = 0;
    for (const HudSpriteKey& k : kHudSpriteKeys) {
        // A table key gets the pointer words, 4 bytes each; a single key gets the definition
        // itself.
        if (k.count)
            data.bind(k.key, &b.words[at], k.count * sizeof(u32));
        else
            data.bind(k.key, &b.definitions[at], sizeof(SpriteEntry));
        // Must advance exactly as the loop that filled the block, or later keys would bind to
        // another sprite's slots.
        at += k.count ? k.count : 1;
    }
}
