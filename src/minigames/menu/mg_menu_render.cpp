// The minigame menu's render (slot 9): every sprite of the touch screen, each
// frame, from the menu's sprite table. In order: the caption, the four tabs
// with their "new" badges, the page arrows, the records and badges of the
// page's icons, the back button. While the page scrolls only the caption,
// the tabs and the back button show. All on the sub engine's list (the touch
// screen: the menu swaps the displays so the main engine shows the top).
//
// The sprite table's entries are console addresses of the cartridge's data; an
// entry that lies in no object of the game data, or whose definition runs past
// the end of its object, is refused with one line and not drawn.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hosting/romdata/game_data.h"
#include "src/minigames/framework/launch_row.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "src/twod/twod_game.h"

namespace {

constexpr s32 kTouchList = 1;
constexpr s32 kUnscaled = 4096;
constexpr s32 kDigitStep = 8;
constexpr u16 kDefinitionEnd = 0xFFFF;

// Score types as the launch rows give them (word 2).
constexpr u32 kScoreCount1 = 1, kScoreCount2 = 2, kScoreNumber = 3, kScoreCount4 = 4, kScoreTime = 5;
constexpr s32 kFramesPerSecond = 60;

// Sprite definitions already refused, one bit each, so each says its line once.
u32 g_refused_sprites = 0;

// The definition of `which`, when its entry list ends inside the game data
// object it lies in.
const void* menu_sprite(MgMenuSprite which) {
    const void* def = mg_menu_sprite(which);
    if (!def) return nullptr;
    const GameDataSpan span = game_data_span(def);
    const u8* at = static_cast<const u8*>(def);
    bool whole = false;
    if (span.begin) {
        for (; at + 8 <= span.end; at += 8) {
            u16 end_word;
            std::memcpy(&end_word, at + 6, 2);
            if (end_word == kDefinitionEnd) {
                whole = true;
                break;
            }
        }
    }
    if (whole) return def;
    const u32 bit = 1u << which;
    if (!(g_refused_sprites & bit)) {
        g_refused_sprites |= bit;
        std::fprintf(stderr, "[mgm] menu sprite %d at 0x%08x %s; not drawn\n", static_cast<int>(which),
                     static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(def)),
                     span.begin ? "runs past the end of its data" : "lies in no object of the game data");
    }
    return nullptr;
}

void draw(MgMenuSprite which, s32 x, s32 y, s32 scale = kUnscaled) {
    if (const void* def = menu_sprite(which))
        OAM::DrawSprite(kTouchList, def, x, y, -1, -1, scale, scale, 0, 0);
}

// Right to left from x + 8 x (digits - 1): 0 is one digit, a negative value
// draws nothing.
void draw_number(s32 x, s32 y, s32 value) {
    if (value < 0) return;
    s32 digits = 1;
    for (s32 rest = value / 10; rest; rest /= 10) ++digits;
    s32 at = x + kDigitStep * (digits - 1);
    do {
        draw(static_cast<MgMenuSprite>(kMgMenuDigit0 + value % 10), at, y);
        value /= 10;
        at -= kDigitStep;
    } while (value);
}

// The press swell of an arrow (from 18) or the back button (from 28): flat
// until `rise`, up by a quarter over four frames, back down to 1.0 at `end`.
s32 swell(s32 t, s32 rise, s32 end) {
    if (t < rise) return kUnscaled;
    if (t < rise + 4) return (t * 4096 - rise * 4096) / 16 + kUnscaled;
    return (end * 4096 - t * 4096) / 16 + kUnscaled;
}

s32 tab_of(const s32* bases, s32 row_base) {
    for (int k = 0; k < kMgMenuGroups; ++k)
        if (bases[k] == row_base) return k;
    return -1;
}

bool unlocked_unplayed(int row) { return mg_menu_row_unlocked(row) && !mg_menu_row_played(row); }

bool group_has_news(s32 row_base) {
    for (int position = 0; position < kMgMenuPositions; ++position)
        if (unlocked_unplayed(row_base + 4 * position)) return true;
    return false;
}

MgMenuSprite badge_frame(const dScMiniGm_c* self) {
    return static_cast<MgMenuSprite>(kMgMenuBadge0 + (self->blinkB < 32 ? 0 : 1));
}

void draw_tabs(const dScMiniGm_c* self) {
    const s32* bases = mg_menu_tab_row_bases();
    if (!bases) return;
    const s32 hovered = tab_of(bases, self->hoveredGroup);
    for (int k = 0; k < kMgMenuGroups; ++k) {
        if (group_has_news(bases[k])) draw(badge_frame(self), 24, 40 + 48 * k);
        draw(static_cast<MgMenuSprite>((k == hovered ? kMgMenuTabSelected0 : kMgMenuTabPlain0) + k), 24, 24 + 48 * k);
    }
}

void draw_arrows(const dScMiniGm_c* self) {
    const s32 w = (self->blinkA < 32 ? self->blinkA : 64 - self->blinkA) / 2;
    if (mg_menu_page() == 1)
        draw(kMgMenuArrowLeft, 80 - w, 96, swell(self->leftPress, 10, 18));
    else if (mg_menu_page1_has_unlocked())
        draw(kMgMenuArrowRight, 224 + w, 96, swell(self->rightPress, 10, 18));
}

void draw_record(const MgLaunchRow& row, const u32* records, s32 x, s32 y) {
    const s32 first = static_cast<s32>(records[0]);
    switch (row.word[2]) {
    case kScoreCount1:
    case kScoreCount2:
    case kScoreCount4: {
        const u32 type = row.word[2];
        const s32 icon = type == kScoreCount1 ? 0 : type == kScoreCount2 ? 1 : 2;
        draw(static_cast<MgMenuSprite>(kMgMenuRecordIcon0 + icon), x - 16, y);
        draw_number(x - 4, y, first);
        break;
    }
    case kScoreNumber:
        draw_number(x - 20, y, first);
        break;
    case kScoreTime: {
        if (first < 0) break;
        const s32 hundredths = first % kFramesPerSecond * 100 / kFramesPerSecond;
        draw_number(x - 16, y, first / kFramesPerSecond);
        draw(kMgMenuColon, x, y - 8);
        draw(static_cast<MgMenuSprite>(kMgMenuDigit0 + hundredths / 10), x + 8, y);
        draw(static_cast<MgMenuSprite>(kMgMenuDigit0 + hundredths % 10), x + 16, y);
        break;
    }
    default:
        break;
    }
}

// The positions of the shown page: 0..5 on the first, 6..8 on the second.
struct PageSpan {
    int first, end;
};
PageSpan page_positions() { return mg_menu_page() == 1 ? PageSpan{6, kMgMenuPositions} : PageSpan{0, 6}; }

void draw_records(const MgMenuPlace* places, const MgLaunchRow* rows) {
    if (!rows) return;
    const PageSpan page = page_positions();
    for (int position = page.first; position < page.end; ++position) {
        const int row = mg_menu_row_base() + 4 * position;
        if (!mg_menu_row_unlocked(row)) continue;
        if (const u32* records = mg_menu_row_records(row))
            draw_record(rows[row], records, places[position].recordX, places[position].recordY);
    }
}

void draw_badges(const dScMiniGm_c* self, const MgMenuPlace* places) {
    const PageSpan page = page_positions();
    for (int position = page.first; position < page.end; ++position)
        if (unlocked_unplayed(mg_menu_row_base() + 4 * position))
            draw(badge_frame(self), places[position].badgeX, places[position].badgeY + 48);
}

}  // namespace

s32 dScMiniGm_c::Render() {
    draw(mg_menu_save_pending() ? kMgMenuCaptionSaving : kMgMenuCaption, 128, 164);
    draw_tabs(this);
    if (!scrolling) {
        draw_arrows(this);
        if (const MgMenuPlace* places = mg_menu_places()) {
            draw_records(places, mg_launch_table());
            draw_badges(this, places);
        }
    }
    draw(kMgMenuBack, 232, 160, swell(backPress, 20, 28));
    return 1;
}
