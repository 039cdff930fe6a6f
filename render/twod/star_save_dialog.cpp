// The star-save dialog on the top picture.
#include "render/twod/star_save_dialog.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>

#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/engb.h"
#include "render/twod/screen_compose.h"
#include "render/twod/twod.h"
#include "render/twod/twod_memory.h"
#include "render/twod/twod_services.h"

namespace {

// Recomposes the level-clear screen inside the host picture. The geometry call stores a layout for
// the picture size, the lift hands out the row bands of lettering and coins to take out of the
// composed frame, and the draw puts them back at the top and bottom with the scaled plates between
// them. Drawing and click mapping read the same stored layout, so a click lands on what is shown.
// A frame runs geometry, lift, draw in that order, and the lift and draw share flags that expose a
// skipped draw. The key handling works on the same dialog but needs neither the layout nor those
// flags.
struct State {
    int on_top = -1;
    ClearComposeLayout layout{};
    bool lift_pending = false;
    bool lift_warned = false;
    bool highlight_armed = false;
    bool drawn = false;
    u32 plates[256 * 192] = {};
};
State& st() {
    static State s;
    return s;
}

// Here -1 means not asked yet. Once the answer is kept, a later change of the setting has no
// effect until the test reset.
bool on_top() {
    State& s = st();
    if (s.on_top < 0) s.on_top = settings_save_menu_on_top() ? 1 : 0;
    return s.on_top != 0;
}

// Rounds towards minus infinity where C++ division truncates: -7 / 2 gives -3 with a remainder,
// which becomes -4.
long long floor_div(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

// Splits the height into a text band, a coin band and R rows between them, then fits the 256 x 112
// plates area into W x R. For 512 x 384, s is 2, the bands are 164 and 44 rows and R is 176. An
// early return leaves num at 0, which the other functions take as no layout.
void clear_compose_geometry_into(int W, int H, ClearComposeLayout& l) {
    l = ClearComposeLayout{};
    if (W < 8 || H < 8) return;
    const int s = std::max(H / 192, 1);
    l.text_height = 82 * s;
    l.coin_height = 22 * s;
    // Happens only below 108 rows, where 82 + 22 rows would leave fewer than 4 for the plates;
    // each band then gets a third.
    if (l.text_height + l.coin_height > H - 4) l.text_height = l.coin_height = H / 3;
    l.text_from = std::max(std::min(34 * s, H - l.text_height), 0);
    l.text_to = 0;
    l.coin_from = std::max(std::min(122 * s, H - l.coin_height), 0);
    l.coin_to = H - l.coin_height;
    const int R = H - l.text_height - l.coin_height;
    if (R < 4) return;
    int num, den;
    // Cross-multiplied comparison of W/256 with R/112, so the smaller scale wins without rounding.
    // At 512 x 384, 57344 > 45056 picks 176/112, which reduces to 11/7 and gives plates of 402 x
    // 176 at (55, 164).
    if (static_cast<long long>(W) * 112 > static_cast<long long>(R) * 256) {
        num = R, den = 112;
    } else {
        num = W, den = 256;
    }
    const int g = std::gcd(num, den);
    l.num = num / g;
    l.den = den / g;
    l.plates_width = std::min(static_cast<int>(static_cast<long long>(l.num) * 256 / l.den), W);
    l.plates_height = std::min(static_cast<int>(static_cast<long long>(l.num) * 112 / l.den), R);
    l.plates_x = std::max((W - l.plates_width) / 2, 0);
    l.plates_y = std::max(l.text_height + (R - l.plates_height) / 2, l.text_height);
}

void clear_compose_geometry(int w, int h) { clear_compose_geometry_into(w, h, st().layout); }

const ClearComposeLayout& clear_compose_layout() { return st().layout; }

bool clear_screen_up() {
    ClearDialogState d;
    return clear_dialog_state(&d) && d.flag != 0 && d.step >= 1 && d.step <= 3;
}

// Decides whether the lettering is lifted out of the frame, so whatever else can stop the draw has
// to be a term here too. The last term fails until a geometry call has found room for the plates.
bool clear_compose_active() {
    return on_top() && clear_screen_up() && dual_screen_layout() == 0 && sub_panel_on() && st().layout.num > 0;
}

// Holds from the draw until the next call of clear_lettering_lift, which clears it.
bool clear_compose_drawn() { return st().drawn; }

// Opens the frame's lift and draw pair. The bands returned are the source rows, top inclusive and
// bottom exclusive; on false the outputs are left unwritten.
bool clear_lettering_lift(int* text_from, int* text_to, int* coin_from, int* coin_to) {
    State& s = st();
    s.drawn = false;
    // Still pending here means the previous lift was not followed by a draw, so that frame lost
    // its lettering. The message is printed once, but the flag is cleared each time.
    if (s.lift_pending) {
        if (!s.lift_warned) {
            s.lift_warned = true;
            std::fprintf(stderr,
                         "[compose] LIFT WITHOUT DRAW: the level-clear lettering was lifted out of a frame swap_present never reached; swap_now is missing a term the draw depends on\n");
            std::fflush(stderr);
        }
        s.lift_pending = false;
    }
    if (!clear_compose_active()) return false;
    s.lift_pending = true;
    const ClearComposeLayout& l = s.layout;
    *text_from = l.text_from;
    *text_to = l.text_from + l.text_height;
    *coin_from = l.coin_from;
    *coin_to = l.coin_from + l.coin_height;
    return true;
}

// Copies the masked pixels of a band to other rows and leaves the rest of the picture as it is.
// The source is the separate lift buffer, so overlapping source and target rows do no harm. A band
// that does not fit completely in the picture is dropped, not clipped.
void lift_rows_draw(u32* picture, int w, int h, int from, int to, int rows) {
    if (!lift_ready() || rows <= 0 || from < 0 || to < 0) return;
    const int H = std::min(h, PICTURE_MAX_ROWS), W = std::min(w, PICTURE_STRIDE);
    if (from + rows > H || to + rows > H) return;
    const u32* pic = lift_picture();
    const u8* mask = lift_mask();
    if (!pic || !mask) return;
    for (int r = 0; r < rows; ++r) {
        const long src = static_cast<long>(from + r) * PICTURE_STRIDE, dst = static_cast<long>(to + r) * PICTURE_STRIDE;
        for (int x = 0; x < W; ++x)
            if (mask[src + x]) picture[dst + x] = pic[src + x];
    }
}

void clear_compose_draw(u32* picture, int w, int h) {
    State& s = st();
    const ClearComposeLayout& l = s.layout;
    if (w <= 0 || h <= 0 || l.num <= 0 || l.den <= 0) return;
    // Cleared only after the layout check, so a draw that gives up there is still reported by the
    // next lift.
    s.lift_pending = false;
    s.drawn = true;
    lift_rows_draw(picture, w, h, l.text_from, l.text_to, l.text_height);
    lift_rows_draw(picture, w, h, l.coin_from, l.coin_to, l.coin_height);
    // The plates alone: engine B without BG2, BG3 and sprites.
    sub_layer_suppress_set(0x1C00);
    ppu_scanout_sub(s.plates);
    // Puts back the left-out layers that apply outside this draw: BG2 for the improved minimap,
    // otherwise none. Without it the 0x1C00 mask would stay set for later scan-outs.
    sub_layer_suppress_set(settings_improved_minimap() ? 0x400 : 0);
    // The key colour: the backdrop as the master brightness leaves it.
    u32 key = qv_color_to_host(twod::mem16(0x05000400));
    const u32 bright = twod::reg32(0x0400106C);
    const int factor = std::min(static_cast<int>(bright & 31), 16), mode = static_cast<int>((bright >> 14) & 3);
    // Fades the key along with the picture; otherwise, during a fade, the backdrop would no longer
    // match it and would be painted as a solid block. With factor 8, a channel of 100 becomes 177
    // in mode 1 and 50 in mode 2.
    if (factor && (mode == 1 || mode == 2)) {
        u32 out = 0xFF000000u;
        for (int shift = 16; shift >= 0; shift -= 8) {
            int c = static_cast<int>((key >> shift) & 0xFF);
            c = mode == 1 ? c + (255 - c) * factor / 16 : c - c * factor / 16;
            out |= static_cast<u32>(c) << shift;
        }
        key = out;
    }
    const int W = std::min(w, PICTURE_STRIDE), H = std::min(h, PICTURE_MAX_ROWS);
    for (int i = 0; i < l.plates_height; ++i) {
        // Maps a host row back to a row of the 112-row plates area, which starts at sub-screen row
        // 40. At 11/7, i = 100 gives sy 63 and row 103, while i = 55 gives sy 35, which falls in a
        // gap.
        const int sy = static_cast<int>(static_cast<long long>(i) * l.den / l.num);
        int row;
        if (sy > 111) row = 151;
        else if (sy % 40 >= 34) continue;  // the gaps between the plates
        else row = sy + 40;
        const int py = l.plates_y + i;
        if (py < 0 || py >= H) continue;
        for (int j = 0; j < l.plates_width; ++j) {
            const int sx = std::min(static_cast<int>(static_cast<long long>(j) * l.den / l.num), 255);
            const u32 p = s.plates[row * 256 + sx];
            // Backdrop pixels are skipped so that the host picture shows around the plates. Alpha
            // is left out of the comparison.
            if (((p ^ key) & 0xFFFFFFu) == 0) continue;
            const int px = l.plates_x + j;
            if (px >= 0 && px < W) picture[static_cast<long>(py) * PICTURE_STRIDE + px] = p | 0xFF000000u;
        }
    }
}

// The inverse of the plates' scaling in the draw. Points outside are clamped to the nearest edge
// and still get a touch point, with *on_plates 0; the gaps between plates count as on them. In the
// 512 x 384 layout, (256, 200) becomes touch (127, 62). Without a layout the touch point is -1,
// -1.
void clear_compose_point_to_touch(int px, int py, int* tx, int* ty, int* on_plates) {
    const ClearComposeLayout& l = st().layout;
    if (l.num <= 0 || l.den <= 0 || l.plates_width <= 0 || l.plates_height <= 0) {
        *tx = *ty = -1;
        *on_plates = 0;
        return;
    }
    const int cx = std::clamp(px, l.plates_x, l.plates_x + l.plates_width - 1);
    const int cy = std::clamp(py, l.plates_y, l.plates_y + l.plates_height - 1);
    *tx = static_cast<int>(std::clamp<long long>(floor_div(static_cast<long long>(cx - l.plates_x) * l.den, l.num), 0, 255));
    *ty = static_cast<int>(std::min<long long>(floor_div(static_cast<long long>(cy - l.plates_y) * l.den, l.num) + 40, 151));
    *on_plates = px == cx && py == cy ? 1 : 0;
}

// Turns Up and Down into a move of the highlight and B into Start, rewriting the key words the
// game reads. It acts only in step 3; leaving that step disarms the highlight. While the dialog is
// busy the keys pass through unchanged.
void clear_buttons_keys() {
    State& s = st();
    ClearDialogState d;
    if (!clear_dialog_state(&d) || !d.flag || d.step != 3) {
        s.highlight_armed = false;
        return;
    }
    if (d.busy0 || d.busy1) return;
    const int slot = settings_owner_sync() ? game_local_player_slot() : game_input_pad_slot();
    u16 word = game_keys_pressed(slot);
    if (word & 0xC0) {
        bool taken = false;
        // The first Up or Down only shows the highlight on the current button; later presses move
        // it. At either end nothing moves and no sound plays.
        if (!s.highlight_armed) {
            s.highlight_armed = true;
            taken = true;
        } else if ((word & 0x40) && d.selected > 0) {
            d.selected -= 1;
            taken = true;
        } else if ((word & 0x80) && !(word & 0x40) && d.selected < d.buttons - 1) {
            d.selected += 1;
            taken = true;
        }
        if (taken) {
            clear_dialog_highlight(d.selected);
            Sound::PlayBank2(302);
        }
    }
    // The four direction bits are withheld from the game, and B (bit 1) is replaced by Start (bit
    // 3): 0x0042, Up with B, becomes 0x0008.
    word = static_cast<u16>(word & ~0x00F0u);
    if (word & 0x0002) word = static_cast<u16>((word & ~0x0002u) | 0x0008u);
    game_keys_pressed(slot) = word;
    // The current keys are overwritten with the newly pressed ones, so during step 3 a held key
    // reaches the game only in the frame it goes down.
    game_keys_current(slot) = word;
}

void clear_compose_selftest() {
    const char* v = env_get("VORNAX_LAYOUT_SELFTEST");
    if (!v || !*v) return;
    State& st_ = st();
    const ClearComposeLayout saved = st_.layout;
    const double shapes[5] = {0.0, 1.7777778, 2.3333333, 3.5555556, 4.0};
    int passed = 0, total = 0;
    for (int H : {384, 768}) {
        for (double shape : shapes) {
            int W = shape == 0.0 ? (H * 4) / 3 : static_cast<int>(H * shape + 0.5);
            W &= ~1;
            const int Hh = H & ~1;
            ClearComposeLayout l;
            clear_compose_geometry_into(W, Hh, l);
            st_.layout = l;
            std::string failed;
            auto touch = [](int x, int y, int* tx, int* ty) {
                int on = 0;
                clear_compose_point_to_touch(x, y, tx, ty, &on);
                return on != 0;
            };
            const int x0 = l.plates_x, y0 = l.plates_y, x1 = l.plates_x + l.plates_width - 1,
                      y1 = l.plates_y + l.plates_height - 1;
            {
                // Check 1: the corners of the plates must map to within about a pixel of touch (0,
                // 40) and (255, 151).
                bool ok = true;
                int tx, ty;
                ok &= touch(x0, y0, &tx, &ty) && tx <= 1 && ty < 42;
                ok &= touch(x1, y0, &tx, &ty) && tx > 253 && ty < 42;
                ok &= touch(x0, y1, &tx, &ty) && tx <= 1 && ty >= 150;
                ok &= touch(x1, y1, &tx, &ty) && tx >= 254 && ty >= 150;
                if (!ok) failed += "1";
            }
            {
                int tx, ty;
                const int mx = x0 + l.plates_width / 2, my = y0 + l.plates_height / 2;
                // Check 2: one pixel beyond each edge must count as off the plates.
                const bool any = touch(x0 - 1, my, &tx, &ty) || touch(mx, y0 - 1, &tx, &ty) || touch(x1 + 1, my, &tx, &ty) ||
                                 touch(mx, y1 + 1, &tx, &ty);
                if (any) failed += "2";
            }
            {
                // Check 3: the parts stay inside the picture and do not overlap. Truncation costs
                // each plate dimension less than one pixel, so the aspect difference stays within
                // 112 + 256 = 368; 402 x 176 gives 32.
                bool ok = l.plates_width > 0 && l.plates_height > 0 &&
                          std::abs(l.plates_width * 112 - l.plates_height * 256) <= 368 && l.plates_x >= 0 &&
                          l.plates_x + l.plates_width <= W && l.plates_y >= l.text_to + l.text_height &&
                          l.plates_y + l.plates_height <= l.coin_to && l.text_height >= 1 && l.coin_height >= 1 &&
                          l.text_to == 0 && l.coin_to + l.coin_height == Hh && l.text_from >= 0 &&
                          l.text_from + l.text_height <= Hh && l.coin_from >= 0 && l.coin_from + l.coin_height <= Hh;
                if (!ok) failed += "3";
            }
            {
                bool ok = l.num > 0;
                for (int k = 0; k < 3 && ok; ++k) {
                    // Check 4: the middle of plate k must map into touch rows 40k + 40 to 40k +
                    // 71. At 512 x 384, plate 1 spans rows 226 to 276, and row 251 maps to 95,
                    // within 80 to 111.
                    const int r0 = l.plates_y + 40 * k * l.num / l.den;
                    const int r1 = l.plates_y + (40 * k + 32) * l.num / l.den - 1;
                    ok &= r0 >= y0 && r1 <= y1;
                    int tx, ty;
                    ok &= touch(x0 + l.plates_width / 2, (r0 + r1) / 2, &tx, &ty) && tx >= 0 && tx < 256 &&
                          ty >= 40 * k + 40 && ty <= 40 * k + 71;
                }
                if (!ok) failed += "4";
            }
            ++total;
// The arguments shared by the PASS and FAIL lines, in the order of both format strings; a change
// to one format needs the same change here and in the other.
#define COMPOSEST_LAYOUT                                                                                       \
    W, Hh, W, l.text_height, l.text_from, l.plates_x, l.plates_y, l.plates_width, l.plates_height, l.num, l.den, \
        l.coin_to, W, l.coin_height, l.coin_from
            if (failed.empty()) {
                ++passed;
                std::fprintf(stderr,
                             "[composest] picture %dx%d: text 0,0 %dx%d from row %d  plates %d,%d %dx%d (%d/%d)  coins 0,%d %dx%d from row %d  S1..S4 PASS\n",
                             COMPOSEST_LAYOUT);
            } else {
                std::fprintf(stderr,
                             "[composest] picture %dx%d: text 0,0 %dx%d from row %d  plates %d,%d %dx%d (%d/%d)  coins 0,%d %dx%d from row %d  FAIL S%s\n",
                             COMPOSEST_LAYOUT, failed.c_str());
            }
#undef COMPOSEST_LAYOUT
        }
    }
    std::fprintf(stderr, "COMPOSED LAYOUT SELFTEST: %s %d/%d\n", passed == total ? "PASS" : "FAIL", passed, total);
    std::fflush(stderr);
    st_.layout = saved;
}

// Sets the menu answer back to not asked, so the next call reads the setting again. The plates
// picture is left as it is.
void clear_compose_reset_for_tests() {
    State& s = st();
    s.on_top = -1;
    s.layout = ClearComposeLayout{};
    s.lift_pending = s.lift_warned = s.highlight_armed = s.drawn = false;
}
