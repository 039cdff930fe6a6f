// The versus entry's own texts beside the printer's layouts: the text
// switched off when the scene leaves, the results' winner name line and the
// join screen's name rows of the other players. The lines' places on the
// lower text map are the scene's data; a place that does not fit the map is
// refused with one line and left alone.
#include <cstdio>
#include <cstring>

#include "hosting/p32.h"
#include "src/message/text_box_printer.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/versus/vs_entry_internal.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_services.h"

namespace {

constexpr u16 kBlankTextTile = 767;
constexpr u32 kMapEntries = 1024;
// The printer's text tiles: from + 0x4000 of the lower text layer's
// characters, and the main engine's sub text line from + 0x5000 of BG2's.
constexpr u32 kTextChars = 0x4000, kSubLineChars = 0x5000;
// A name row: 12 tiles, two map rows.
constexpr u32 kRowTiles = 12;
constexpr u32 kNameLineBytes = 0x800;

// `bytes` from `offset` of a base (none for a base that is not there), bounded
// by the console range they lie in.
void zero(u32 base, u32 offset, u32 bytes) {
    if (!base) return;
    if (u8* at = p32_widen<u8>(base + offset)) {
        const u32 room = console_room(at);
        std::memset(at, 0, bytes < room ? bytes : room);
    }
}

// `tiles` entries at `at` and the row below them, blank.
void blank_rows(u32 at, u32 tiles) {
    u16* map = p32_widen<u16>(G2S::GetBG0ScrPtr());
    if (!map) return;
    const u32 entries = console_room(map) / 2;
    for (u32 i = 0; i < tiles; ++i)
        for (u32 row : {at, at + 32})
            if (row + i < entries && row + i < kMapEntries) map[row + i] = kBlankTextTile;
}

// Whether two map rows of `tiles` entries from `at` lie inside the map.
bool fits(u32 at, u32 tiles) { return tiles > 0 && tiles <= 32 && at + 32 + tiles <= kMapEntries; }

}  // namespace

void VsTextOff() {
    PrinterWords& g = printer_words();
    TextBox::ClearText(false);
    TextBox::ClearText(true);
    zero(G2::GetBG2CharPtr(), kSubLineChars, g.lineTileBase * 32u);
    g.lineTileBase = 0;
    TextBox::ResetState();
    g.message = -1;
}

void VsShowWinnerName(int player) {
    const VsEntrySceneData d = vs_entry::data();
    if (!d.winnerNameLine) return;  // this build's data places no winner line
    const u32 at = d.winnerNameLine[0], width = d.winnerNameLine[1];
    if (!fits(at, width / 8)) {
        std::fprintf(stderr, "[vs-entry] the winner's name line at %u, %u pixels wide, lies outside the text map; not shown\n",
                     at, width);
        return;
    }
    if (player >= 0 && player < kVsSlots) {
        TextBox::DrawNameLine(at, width, static_cast<u32>(player));
        return;
    }
    zero(G2S::GetBG0CharPtr(), kTextChars + printer_words().subTileBase * 32u, kNameLineBytes);
    blank_rows(at, width / 8);
}

void VsClearJoinRows() {
    const VsEntrySceneData d = vs_entry::data();
    if (!d.joinRows) return;  // this build's data places no join rows
    static bool told = false;
    for (int k = 0; k < kVsSlots - 1; ++k) {
        const u32 at = d.joinRows[k];
        if (fits(at, kRowTiles)) {
            blank_rows(at, kRowTiles);
        } else if (!told) {
            told = true;
            std::fprintf(stderr, "[vs-entry] the join row of player %d at %u lies outside the text map; not cleared\n", k + 1,
                         at);
        }
    }
}
