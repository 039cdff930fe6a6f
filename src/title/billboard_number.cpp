// A number under a touch item's billboard, drawn with the three sheet markers
// (the engine's item billboard words) in the item's own frame: a negative value
// shows marker 1 alone; otherwise up to three decimal digits on marker 2, each
// its cell (the marker's cell offset plus its width per digit), in a run whose
// per-digit widths come from the game data, centred 10 pixels right of
// marker 0, and marker 0 at the run's start.
#include <cstdio>

#include "hosting/romdata/game_data.h"
#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/title/camera.h"
#include "src/title/layers.h"
#include "src/title/title_screen_services.h"
#include "src/title/touch_items.h"

namespace title {

namespace {

constexpr u32 kDigits = 3, kPopOne = 1;
constexpr fx32 kPixel = 4096, kRunOffset = 10 * kPixel;

void gx(u32 address, u32 value) { io_write(address, value, 4); }

}  // namespace

void Billboard::DrawNumber(const TouchItem* item, s32 value) {
    Billboard* parent = item ? item->billboard.get() : nullptr;
    P32<Billboard>* markers = title_engine_sheet_markers();
    const TitleCamera* camera = title_engine_camera(1);
    if (!parent || !markers || !camera) return;
    Billboard* label = markers[0];
    Billboard* none = markers[1];
    Billboard* digit = markers[2];
    gx(g3reg::MTX_PUSH, 0);
    parent->ApplyTransform();
    if (value < 0) {
        if (none) parent->DrawUnder(none, camera);
    } else if (label && digit) {
        const u8* widths = data_binding<const u8>("title.digit_widths");
        if (!widths) {
            static bool told = false;
            if (!told) std::fputs("[title] numbers: the game data holds no digit widths; no number is drawn\n", stderr);
            told = true;
        } else {
            u8 digits[kDigits];
            const u32 significant = Digits::Split(static_cast<u32>(value), kDigits, digits, 10);
            const u32 count = significant > 0 ? significant : 1;
            fx32 run = 0;
            for (u32 i = 0; i < count; ++i) run += widths[digits[count - 1 - i]] * kPixel;
            const fx32 start = label->x + kRunOffset - run / 2;
            const fx32 digit_x = digit->x;
            const u32 cell = digit->cell_offset;
            fx32 at = start;
            for (u32 i = 0; i < count; ++i) {
                const u8 d = digits[count - 1 - i];
                digit->cell_offset = (cell & 0xFFFF0000u) | ((cell + u32{digit->width} * d) & 0xFFFFu);
                digit->x = at;
                parent->DrawUnder(digit, camera);
                at += widths[d] * kPixel;
            }
            digit->x = digit_x;
            digit->cell_offset = cell;
            const fx32 label_x = label->x;
            label->x = start;
            parent->DrawUnder(label, camera);
            label->x = label_x;
        }
    }
    gx(g3reg::MTX_POP, kPopOne);
}

}  // namespace title
