// The number writers over the framework's digit table.
#include "src/minigames/framework/mg_numbers.h"

#include <cstdint>

#include "hosting/romdata/game_data.h"
#include "src/framework/fx_math.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_draw_routes.h"

namespace {

u32 g_rotated_calls;

// The count starts at 1, so a value of 0 still yields one digit to draw.
int digit_count(u32 value) {
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

// Position 0 is the units digit: for 375, position 1 divides once to 37 and gives 7.
u32 digit_at(u32 value, int from_last) {
    while (from_last-- > 0) value /= 10;
    return value % 10;
}

// A digit without a sprite leaves its gap, since the caller has already fixed each position.
void draw_digit(s32 route, s32 entry, s32 x, s32 y, s32 palette, const s16* matrix) {
    const void* sprite = mg_digit_sprite(entry);
    if (sprite) mg_draw_by_route(route, sprite, x, y, palette, -1, matrix);
}

}  // namespace

const void* mg_digit_sprite(s32 entry) {
    if (entry < 0 || entry >= kMgDigitTableEntries) return nullptr;
    const u32* table = data_binding<const u32>("mg.digit_sprites");
    // A zero word counts as no sprite; any other is a 32-bit address widened to a pointer.
    if (!table || !table[entry]) return nullptr;
    return reinterpret_cast<const void*>(std::uintptr_t{table[entry]});
}

void MgDrawNumberCentred(s32 x, s32 y, u32 value, s32 route, s32 palette, s32 mode, s32 digit_set) {
    if (!mg_current_minigame()) return;
    const int n = digit_count(value);
    // Holds the last digit's x, from which the digits step left by 16: 375 at x 100 in mode 0
    // lands on 116, 100 and 84.
    s32 last = x;
    if (mode == 0) last = x + 8 * (n - 1);
    else if (mode == 2) last = x + 16 * (n - 1);
    for (int k = 0; k < n; ++k)
        draw_digit(route, digit_set + static_cast<s32>(digit_at(value, k)), last - 16 * k, y, palette, nullptr);
}

void MgDrawNumberSix(s32 x, s32 y, u32 value, s32 route, s32 palette, s32 mode, s32 digit_set) {
    if (!mg_current_minigame()) return;
    if (value > 999999) value = 999999;
    if (digit_set == 0) digit_set = 10;
    else if (digit_set == 20) digit_set = 30;
    const int n = digit_count(value);
    // Here the digits run left to right: three digits at x 100 begin at 92 in mode 0, at 84 in
    // mode 1 and at 100 otherwise.
    s32 first = x;
    if (mode == 0) first = x - 4 * (n - 1);
    else if (mode == 1) first = x - 8 * (n - 1);
    for (int k = 0; k < n; ++k)
        draw_digit(route, digit_set + static_cast<s32>(digit_at(value, n - 1 - k)), first + 8 * k, y, palette,
                   nullptr);
}

void MgDrawNumberRotated(s32 x, s32 y, u32 value, s32 route, s32 palette, s32 scale, s32 angle) {
    if (!mg_current_minigame()) return;
    ++g_rotated_calls;
    if (value > 9999) value = 9999;
    const u16 a = static_cast<u16>(angle);
    // The product is formed in 64 bits so that it cannot overflow before the shift; a scale of
    // 4096 leaves the sine unchanged.
    const s32 s = static_cast<s32>((static_cast<s64>(sin_of(a)) * scale) >> 12);
    const s32 c = static_cast<s32>((static_cast<s64>(cos_of(a)) * scale) >> 12);
    const s16 matrix[4] = {static_cast<s16>(c), static_cast<s16>(-s), static_cast<s16>(s), static_cast<s16>(c)};
    const int n = digit_count(value);
    // Only the digits turn, the row stays level: four digits sit at x - 48, x - 16, x + 16 and x +
    // 48.
    const s32 first = x - 16 * (n - 1);
    for (int k = 0; k < n; ++k)
        draw_digit(route, static_cast<s32>(digit_at(value, n - 1 - k)), first + 32 * k, y, palette, matrix);
}

u32 mg_rotated_number_calls() { return g_rotated_calls; }
