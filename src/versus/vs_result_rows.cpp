// The versus results' per-player pieces: each player's panel frame in the
// main BG1 map, the rows of stars and points, the win totals with the
// winners' panels blinking, and the message pair of the lower screen.
#include <cstring>

#include "hal/display/display_helpers.h"
#include "hosting/p32.h"
#include "src/message/text_box_printer.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/versus/vs_entry_internal.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_services.h"

namespace {

using vs_entry::data;
using vs_entry::kTextWidth;
using vs_entry::player_count;

// The number fits a map entry's low ten bits, so cells filled with it have no flip and use palette
// 0.
constexpr u16 kBlankTextTile = 767;
constexpr u32 kSecondMessage = 34;

// Replaces the top four bits of one map entry and keeps its tile and flip bits; a cell outside the
// map is skipped, so callers need not clip.
void set_palette(u16* map, s32 entries, s32 at, u16 palette) {
    if (at < 0 || at >= entries) return;
    map[at] = static_cast<u16>((map[at] & 0x0FFF) | (palette << 12));
}

// A sprite definition drawn with its first entry's tile moved on by `add`.
void draw_with_tile(u32 definition, s32 add, s32 x, s32 y) {
    const u16* src = p32_widen<const u16>(definition);
    if (!src) return;
    // The tile is changed in a local copy, so the shared definition stays as loaded. It holds at
    // most eight entries of four halfwords.
    u16 copy[4 * 8];
    int n = 0;
    for (; n < 8; ++n) {
        std::memcpy(&copy[n * 4], &src[n * 4], 8);
        if (src[n * 4 + 3] == 0xFFFF) break;
    }
    // Without an end mark in the first eight entries, the last one is made the end so that the
    // draw stops inside the copy.
    if (n == 8) copy[7 * 4 + 3] = 0xFFFF;
    // Tile numbers are ten bits and wrap within them; the priority and palette bits above are
    // kept.
    copy[2] = static_cast<u16>((copy[2] & ~0x3FFu) | ((copy[2] + add) & 0x3FF));
    OAM::DrawSpriteAt(copy, x, y);
}

void draw_digit(const u32* digits, int d, s32 x, s32 y) {
    if (digits && digits[d]) OAM::DrawSpriteAt(p32_widen<const void>(digits[d]), x, y);
}

}  // namespace

void VsPaintPlayerPanel(int ordinal, bool highlight) {
    const int n = player_count(), slot = VsSlotOfOrdinal(ordinal);
    if (slot < 0) return;
    u16* map = p32_widen<u16>(G2::GetBG1ScrPtr());
    const s32 entries = static_cast<s32>(console_room(map) / 2);
    const u16 palette = static_cast<u16>(slot + (highlight ? 6 : 10));
    // 388 is row 12, column 4 of a 32-wide map. With four players the first panel starts at row 12
    // - 8 = 4 and each next one 5 rows lower; with two, at rows 8 and 15.
    const s32 first = 388 + ((9 - n) * ordinal - 2 * n) * 32;
    for (s32 c = 0; c < 24; ++c) {
        set_palette(map, entries, first + c, palette);
        set_palette(map, entries, first + 3 * 32 + c, palette);
    }
    // The top and bottom rows are done, so the two rows between need just their end cells; the
    // inside keeps its palette.
    for (s32 r = 1; r <= 2; ++r) {
        set_palette(map, entries, first + r * 32, palette);
        set_palette(map, entries, first + r * 32 + 23, palette);
    }
}

void VsDrawResultRows() {
    const VsEntrySceneData d = data();
    const VsGlobals& g = vs_globals();
    const int n = player_count();
    if (!d.rowX) return;
    s32 x = d.rowX[n];
    // The step shrinks as players are added: 88 pixels for two, 56 for four. It sits in the loop
    // header, so an ordinal without a slot still leaves its gap.
    for (int i = 0; i < n; ++i, x += 120 - 16 * n) {
        const int slot = VsSlotOfOrdinal(i);
        if (slot < 0) continue;
        draw_with_tile(d.starSprite, g.stars[slot], x, 152);
        if (d.pointsSprite) OAM::DrawSpriteAt(p32_widen<const void>(d.pointsSprite), x, 176);
        const int points = g.points[slot] + d.displayOffset;
        const int hundreds = (points / 100) % 10, tens = (points / 10) % 10, ones = points % 10;
        if (hundreds) draw_digit(d.digits, hundreds, x + 8, 176);
        // A zero in the tens is drawn when a hundreds digit precedes it: 105 shows all three
        // digits, 5 just the last.
        if (tens || hundreds) draw_digit(d.digits, tens, x + 16, 176);
        draw_digit(d.digits, ones < 0 ? 0 : ones, x + 24, 176);
    }
}

void VsDrawWinTotals(dScEntry_c* self) {
    const VsEntrySceneData d = data();
    const VsGlobals& g = vs_globals();
    const int n = player_count();
    for (int i = 0; i < n; ++i) {
        const int slot = VsSlotOfOrdinal(i);
        if (slot < 0) continue;
        int wins = (g.wins[slot] + d.displayOffset) % 100;
        // The remainder keeps the sign of a negative total, so it is brought back into 0-99 before
        // it picks digits: -1 becomes 99.
        if (wins < 0) wins += 100;
        // This follows the panel rows of VsPaintPlayerPanel, 16 pixels below each panel's top: for
        // four players 48, 88, 128 and 168.
        const s32 y = (7 - n) * 16 + i * (72 - 8 * n);
        if (wins / 10) draw_digit(d.winDigits, wins / 10, 206, y);
        draw_digit(d.winDigits, wins % 10, 216, y);
    }
    // Every third call flips work2 and repaints the winners, so a full blink takes six calls; in
    // between, the map keeps the last palette.
    if (++self->moves < 3) return;
    self->moves = 0;
    self->work2 = self->work2 ? 0 : 1;
    for (int i = 0; i < n; ++i) {
        const int slot = VsSlotOfOrdinal(i);
        if (slot >= 0 && g.winners[slot]) VsPaintPlayerPanel(i, self->work2 != 0);
    }
}

void VsShowMessagePair(u32 message) {
    TextBox::SetMessage(message);
    // Old glyphs and map cells are cleared before either print, so a shorter message leaves no
    // remains of a longer one. Both clears are cut to the memory behind the pointer.
    if (u8* chars = p32_widen<u8>(G2S::GetBG0CharPtr() + 0x4000)) {
        const u32 room = console_room(chars);
        std::memset(chars, 0, room < 0x2000 ? room : 0x2000);
    }
    if (u16* map = p32_widen<u16>(G2S::GetBG0ScrPtr())) {
        const u32 entries = console_room(map) / 2;
        for (u32 i = 0; i < 1024 && i < entries; ++i) map[i] = kBlankTextTile;
    }
    TextBox::PrintCentred(256, kTextWidth);
    // PrintCentred takes no message argument, so the second message is set after the first has
    // been printed.
    TextBox::SetMessage(kSecondMessage);
    TextBox::PrintCentred(448, kTextWidth);
}
