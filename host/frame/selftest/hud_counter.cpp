// Reads the HUD's counters back from engine A's sprite memory.
#include "host/frame/selftest/hud_counter.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "qvo/io/io.h"
#include "src/hud/hud_services.h"
#include "src/twod/sprite_definitions.h"

namespace {

constexpr u32 kOamA = 0x07000000;
constexpr int kOamEntries = 128;
constexpr int kSpriteRow = 4;  // the sprite memory's row of the fixed ranges
constexpr int kRowSlack = 8;   // digits and icon may sit a few pixels apart

struct Shown {
    int x, y, tile;
};

Shown entry_at(int i) {
    u16 a[3];
    std::memcpy(a, reinterpret_cast<const void*>(std::uintptr_t{kOamA + 8u * static_cast<u32>(i)}), sizeof a);
    // Disabled (not affine, bit 9 set): nothing shows.
    if ((a[0] & 0x0300) == 0x0200) return {0, 0, -1};
    // Y wraps at 256 and X at 512: the top rows above the screen are 192-255.
    const int y = a[0] & 0xFF, x = a[1] & 0x1FF;
    return {x >= 256 ? x - 512 : x, y >= 192 ? y - 256 : y, a[2] & 0x3FF};
}

int tile_of(const void* definition) {
    if (!definition) return -1;
    return static_cast<const SpriteEntry*>(definition)->attr2 & 0x3FF;
}

}  // namespace

int hud_counter_shown(HudCounter counter) {
    if (!io_range_held(kSpriteRow)) return -1;
    // The counter's icon: the coin, or the life icon of any character.
    int icons[4] = {-1, -1, -1, -1};
    if (counter == HudCounter::coins) {
        icons[0] = tile_of(hud_sprite(HudSprite::Coin, 0));
    } else {
        for (u32 k = 0; k < 4; ++k) icons[k] = tile_of(hud_sprite(HudSprite::LifeIcons, k));
    }
    int digit_tiles[10];
    for (u32 d = 0; d < 10; ++d) digit_tiles[d] = tile_of(hud_sprite(HudSprite::Numbers, d));
    int icon = -1;
    for (int i = 0; i < kOamEntries && icon < 0; ++i)
        for (int k = 0; k < 4; ++k)
            if (icons[k] >= 0 && entry_at(i).tile == icons[k]) icon = i;
    if (icon < 0) return -1;
    const Shown c = entry_at(icon);
    // The next icon of the HUD in the same row ends this counter's digits.
    int end_x = 512;
    const int others[2] = {tile_of(hud_sprite(HudSprite::Coin, 0)), tile_of(hud_sprite(HudSprite::PowerStar, 0))};
    for (int i = 0; i < kOamEntries; ++i) {
        const Shown e = entry_at(i);
        if (e.tile < 0 || e.x <= c.x || e.y < c.y - kRowSlack || e.y > c.y + kRowSlack) continue;
        if ((e.tile == others[0] || e.tile == others[1]) && e.tile != c.tile && e.x < end_x) end_x = e.x;
    }
    // The digits right of the icon in its row, from left to right.
    struct Digit {
        int x, value;
    } digits[kOamEntries];
    int n = 0;
    for (int i = 0; i < kOamEntries; ++i) {
        const Shown e = entry_at(i);
        if (e.tile < 0 || e.x <= c.x || e.x >= end_x || e.y < c.y - kRowSlack || e.y > c.y + kRowSlack) continue;
        for (int d = 0; d < 10; ++d)
            if (digit_tiles[d] >= 0 && e.tile == digit_tiles[d] && e.tile != c.tile) {
                digits[n++] = {e.x, d};
                break;
            }
    }
    if (n == 0) return -1;
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && digits[j].x < digits[j - 1].x; --j) std::swap(digits[j], digits[j - 1]);
    int value = 0;
    for (int i = 0; i < n && value < 100000; ++i) value = value * 10 + digits[i].value;
    return value;
}
