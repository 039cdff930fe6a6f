// The versus entry's touch icons: their set-up by kind, their look on the
// lower screen (a block of the sub BG2 map recoloured, or a sprite) and their
// tick (the stage cursor's slide, the blink after a fire).
#include <cstdint>

#include "hosting/p32.h"
#include "src/minigames/framework/th_icon.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "src/versus/vs_entry.h"
#include "src/versus/vs_entry_internal.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_seat_rows.h"
#include "src/versus/vs_entry_services.h"

namespace {

using Icon = dScEntry_c::icon_c;

// Kinds run from 0 to 13, one row of kHalf each; vs_icon_half_size turns away any other kind
// before it indexes the table.
constexpr int kKinds = 14;
// The half sizes by kind; kinds 5, 6 and 11 by language below.
constexpr s16 kHalf[kKinds][2] = {{128, 16}, {60, 16}, {28, 16}, {8, 16}, {8, 16}, {0, 16}, {0, 16},
                                  {32, 32},  {40, 16}, {88, 16}, {120, 16}, {0, 16}, {10, 16}, {0, 0}};
// Half widths by language index 0 to 4. They replace the zero widths that kHalf holds for kinds 5,
// 6 and 11.
constexpr s16 kSoundLabelHalf[5] = {32, 24, 28, 28, 32};
constexpr s16 kPowerLabelHalf[5] = {48, 48, 48, 48, 24};
constexpr s16 kOkHalf[5] = {32, 32, 40, 32, 48};

// Screen heights in pixels of the stage cursor. The slide between hidden and shown covers 56
// pixels, so it takes 7 ticks of 8.
constexpr s16 kCursorShown = 20, kCursorHidden = -36, kCursorStep = 8;

// Kinds 0 to 6 slide in, 7 to 12 need a new touch, and 13, the stage cursor, takes no touch.
s32 touch_type(s32 kind) { return kind < 7 ? kThIconSlideIn : kind <= 12 ? kThIconNewTouch : kThIconNever; }

const void* sprite(u32 address) { return p32_widen<const void>(address); }

using vs_entry::data;

// The icon's rectangle of the sub BG2 map gets the palette, its tiles kept.
void paint_block(const Icon* icon, u16 palette) {
    if (icon->halfH < 4) return;
    u16* map = p32_widen<u16>(G2S::GetBG2ScrPtr());
    if (!map) return;
    const s32 entries = static_cast<s32>(console_room(map) / 2);
    // The map has 32 entries a row, each 8 pixels square. An icon at 128, 96 with halves 60 and 16
    // starts at column 8, row 10, entry 328, and covers 15 columns and 4 rows.
    const s32 first = (icon->x - icon->halfW) / 8 + ((icon->y - icon->halfH) / 8) * 32;
    const s32 columns = icon->halfW / 4, rows = icon->halfH / 4;
    for (s32 r = 0; r < rows; ++r)
        for (s32 c = 0; c < columns; ++c) {
            // Entries before or past the map are skipped one by one, so an icon partly above or
            // below it still gets its remaining rows painted.
            const s32 at = first + r * 32 + c;
            if (at < 0 || at >= entries) continue;
            // The palette is the top four bits of an entry; the lower twelve, tile number and
            // flips, stay.
            map[at] = static_cast<u16>((map[at] & 0x0FFF) | (palette << 12));
        }
}

// Scale for the blink count, 4096 being 1.0. It peaks at 5120 (1.25) for t = 4 and is symmetric
// around it: 3 and 5 both give 4864, and 8 is back at 4096.
s32 picture_scale(s32 t) {
    if (t <= 0) return 4096;
    if (t < 4) return 4096 + 256 * t;
    return 6144 - 256 * t;
}

}  // namespace

// A language index out of range counts as 0, and an unknown kind gets an empty size.
void vs_icon_half_size(s32 kind, int language_index, s16* half_w, s16* half_h) {
    if (language_index < 0 || language_index > 4) language_index = 0;
    if (kind < 0 || kind >= kKinds) {
        *half_w = *half_h = 0;
        return;
    }
    *half_w = kHalf[kind][0];
    *half_h = kHalf[kind][1];
    if (kind == 5) *half_w = kSoundLabelHalf[language_index];
    if (kind == 6) *half_w = kPowerLabelHalf[language_index];
    if (kind == 11) *half_w = kOkHalf[language_index];
}

void VsIconSetup(Icon* icon, s32 kind, s32 value, s16 x, s16 y) {
    icon->kind = kind;
    icon->value = value;
    s16 w = 0, h = 0;
    // The size depends on the language at the time of the set-up, so kind and language must be
    // settled before Init receives it.
    vs_icon_half_size(kind, VsLanguageIndex(GetLanguage()), &w, &h);
    icon->Init(touch_type(kind), x, y, w, h);
}

bool VsIconTouched(Icon* icon, int player) { return MgPlayerNearRange(icon, player); }

void Icon::Render() {
    const bool lit = selected != 0;
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 5:
        case 6: paint_block(this, lit ? 6 : 5); break;
        case 8:
        case 9:
        case 10:
        case 11: paint_block(this, lit ? 2 : 1); break;
        case 3:
        case 4: {
            const VsEntrySceneData d = data();
            const u32 arrow = d.arrows[kind - 3];
            // A lit arrow moves two pixels outwards, kind 3 to the left and kind 4 to the right.
            const s32 shift = lit ? (kind == 3 ? -2 : 2) : 0;
            if (arrow) OAM::DrawSpriteAt(sprite(arrow), x + shift, y);
            break;
        }
        case 7: {
            const VsEntrySceneData d = data();
            if (!d.stagePictures || value < 0 || value > 3) break;
            // The table holds two sets of four pictures. Stage 2 takes picture 6 while enabled and
            // unlit, and picture 2 when lit or disabled.
            const s32 index = (!lit && enabled) ? value + 4 : value;
            const s32 scale = picture_scale(blink);
            if (d.stagePictures[index])
                OAM::DrawSprite(1, sprite(d.stagePictures[index]), x, y, -1, -1, scale, scale, 0, 0);
            break;
        }
        case 13: {
            const VsEntrySceneData d = data();
            if (value < 0 || value > 3 || !d.stageCursors || !d.stageCursors[value]) break;
            OAM::DrawSpriteAt(sprite(d.stageCursors[value]), x, y);
            break;
        }
        default: break;  // kind 12 is a touch area only
    }
}

void Icon::Tick() {
    if (kind == 13) {
        const s32 stage = *vs_globals().selectedStage;
        // Here value is the stage whose cursor is drawn, which may lag behind the selected one.
        // After a change the old cursor first leaves upwards, 20, 12, 4 and so on to -36; only
        // there does value switch, so the picture never changes in view. The next tick starts the
        // slide down.
        if (value == stage) {
            y = static_cast<s16>(y + kCursorStep > kCursorShown ? kCursorShown : y + kCursorStep);
        } else {
            y = static_cast<s16>(y - kCursorStep < kCursorHidden ? kCursorHidden : y - kCursorStep);
            if (y == kCursorHidden) value = stage;
        }
    }
    dThIcon::CountDownBlink(this);
}

namespace {
void icon_tick(void* self) { static_cast<Icon*>(self)->Tick(); }
void icon_render(void* self) { static_cast<Icon*>(self)->Render(); }
void icon_none(void*) {}
VsIconSeat g_icon_seat = [] {
    VsIconSeat s{};
    s.put<slot::IconTick>(&icon_tick);
    s.put<slot::IconRender>(&icon_render);
    // The third slot gets a function that does nothing, so a call through it is harmless to the
    // icon.
    s.word[2] = p32_narrow(reinterpret_cast<const void*>(&icon_none));
    return s;
}();
}  // namespace

VsIconSeat& vs_icon_seat() { return g_icon_seat; }

u32 vs_icon_host_word(int slot) {
    switch (slot) {
        case 0: return p32_narrow(reinterpret_cast<const void*>(&icon_tick));
        case 1: return p32_narrow(reinterpret_cast<const void*>(&icon_render));
        case 2: return p32_narrow(reinterpret_cast<const void*>(&icon_none));
        default: return 0;
    }
}

// Only the tick's word is looked up by name; the render and the empty slot keep what the
// initialiser above put there.
void vs_icon_seat_sinit() { g_icon_seat.word[0] = vs_seated_word("icon.tick", vs_icon_host_word(0)); }
