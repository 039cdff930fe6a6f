// The gap band's composition of the stacked image, its fill, edge analysis,
// peek and ghost layers.
#include "render/band/gap_band.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"
#include "render/band/band_sprites.h"
#include "render/picture/picture_geometry.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/layout_services.h"

namespace {

// For switches that are on by default: unset or empty counts as on, and only a value starting with
// 0 turns them off.
bool switch_on_unless_zero(const char* name) {
    const char* v = env_get(name);
    return !(v && *v == '0');
}
// The opposite default: it takes a non-empty value that does not start with 0 to turn the switch
// on.
bool switch_set(const char* name) {
    const char* v = env_get(name);
    return v && *v && *v != '0';
}
bool band_trace() {
    static const bool on = switch_set("VORNAX_BAND_TRACE");
    return on;
}

// Filled by gap_edge_analysis and read later in the same composition by the ambient fill and the
// ghost layer, so the analysis has to come first.
GapEdgeState g_edge{};
unsigned g_band_frames = 0;
unsigned g_ghost_carried = 0;
unsigned g_peek_passes = 0;

BandCell* g_peek_buffer = nullptr;
BandCell* g_ghost_buffer = nullptr;
struct GhostEntry {
    s32 r, g, b, a;
};
GhostEntry* g_grid0 = nullptr;
GhostEntry* g_grid1 = nullptr;
// The row capacity of the cell buffers and ghost grids. band_rows limits the sprite layers to it,
// so in a taller gap they cover only the first 96 rows while the fill covers the whole band.
constexpr int kBandRowsMax = 96;

// Allocates on first use and keeps the buffer from then on. After a failure it gives null and
// tries again at the next call; the layers skip their work in that case.
BandCell* band_buffer(BandCell** slot) {
    if (!*slot) *slot = static_cast<BandCell*>(std::calloc(kBandRowsMax * 256, sizeof(BandCell)));
    return *slot;
}

// The engines as the band sees them: the upper one is A unless A drives the
// lower screen.
void band_engines(const ScreenLayout& l, BandEngine* upper, BandEngine* lower) {
    *upper = l.engine_a_lower ? band_engine_b() : band_engine_a();
    *lower = l.engine_a_lower ? band_engine_a() : band_engine_b();
}

void paint_rows(u32* image, int stride, int width, int y0, int rows, u32 colour) {
    for (int y = y0; y < y0 + rows; ++y) std::fill_n(image + static_cast<long>(y) * stride, width, colour);
}

int band_rows(const ScreenLayout& l) { return std::min(l.gap_rows, kBandRowsMax); }

// Renders both engines and the continuity layer into `buffer` (rows rows).
void render_engines(BandCell* buffer, int rows, const ScreenLayout& l) {
    // The buffer outlives the frame, so the old filled flags and priorities must go first. rows
    // must not exceed kBandRowsMax.
    std::memset(buffer, 0, sizeof(BandCell) * 256u * static_cast<unsigned>(rows));
    BandEngine upper, lower;
    band_engines(l, &upper, &lower);
    // Band row 0 follows row 191 of the upper screen, and the lower screen's row 0 follows the
    // band. With a gap of 60, an upper sprite at y = 200 starts in row 8 and a lower one at y = -8
    // starts in row 52.
    upper.row_offset = -192;
    lower.row_offset = l.gap_rows;
    int first, end;
    gap_engine_rows(l, false, &first, &end);
    // Upper first, lower second: where both have a pixel of equal priority, the lower engine's
    // replaces the upper's.
    gappeek_draw_engine(buffer, rows, upper, upper.name, first, end);
    gap_engine_rows(l, true, &first, &end);
    gappeek_draw_engine(buffer, rows, lower, lower.name, first, end);
    // Back from screen position to engine letter. The copies keep the row offsets set above, which
    // the continuity layer needs to compare positions.
    const BandEngine& a = l.engine_a_lower ? lower : upper;
    const BandEngine& b = l.engine_a_lower ? upper : lower;
    gap_continuity_layer(buffer, rows, a, b);
}

// Writes colour into the image block of band cell (r, x).
template <class F>
void each_block_pixel(u32* image, int stride, const ScreenLayout& l, int r, int x, F f) {
    // One console pixel covers k host columns and s host rows. The loops stop at the lower screen
    // and at the image's right edge, so a rounded or short band is not overrun.
    const int k = std::max(l.image_width / 256, 1);
    const int s = std::max(l.scale, 1);
    for (int y = l.band_y + r * s; y < l.band_y + r * s + s && y < l.bottom_y; ++y)
        for (int c = x * k; c < x * k + k && c < l.image_width; ++c) f(image[static_cast<long>(y) * stride + c]);
}

}  // namespace

// On by default and read once. Switched off, the edge differences are zeroed, both engines may
// write every gap row, and gap_edge_average no longer falls back to smoothed colours.
bool gap_band_fix_on() {
    static const bool on = switch_on_unless_zero("VORNAX_BAND_FIX");
    return on;
}

const GapEdgeState& gap_edge_state() { return g_edge; }

u32 gap_edge_smoothed(int edge, int column) {
    const u32* s = g_edge.smooth[edge][column];
    // The followers hold colour times 256, so the shift drops the fraction.
    return 0xFF000000u | (s[0] >> 8) << 16 | (s[1] >> 8) << 8 | (s[2] >> 8);
}

// Forgets what was learned from earlier images. The next analysis starts its followers again from
// the colours it finds, and the ambient fill does the same.
void gap_band_reset() {
    g_edge.smooth_started = false;
    std::memset(g_edge.diff_mask, 0, sizeof g_edge.diff_mask);
    std::memset(g_edge.sprite_mask, 0, sizeof g_edge.sprite_mask);
    g_edge.dropped[0] = g_edge.dropped[1] = false;
    gap_ambient_reset();
}

// Limits each engine to the part of the band that the game's own gap covers, measured from its own
// screen. With a layout of 60 rows and a game gap of 40, the upper engine gets rows 0 to 39 and
// the lower 20 to 59; they overlap in the middle. A game gap of 0, or one not below the layout's,
// opens all rows.
void gap_engine_rows(const ScreenLayout& l, bool lower, int* first, int* end) {
    int w = l.gap_rows;
    if (gap_band_fix_on() && l.game_gap >= 1 && l.game_gap < l.gap_rows) w = l.game_gap;
    *first = lower ? l.gap_rows - w : 0;
    *end = lower ? l.gap_rows : w;
}

void gap_band_fill_solid(u32* image, int stride, const ScreenLayout& l, u32 colour) {
    paint_rows(image, stride, l.image_width, l.band_y, l.band_height, colour);
}

// Compares the two rows next to the band with a slow average of themselves to find columns where
// something crosses the edge. It reads the finished screens from the image, so they must have been
// copied already.
void gap_edge_analysis(u32* image, int stride, const ScreenLayout& l) {
    // 1. Which columns of the two edge rows sprites cover.
    BandCell row[256];
    BandEngine upper, lower;
    band_engines(l, &upper, &lower);
    std::memset(row, 0, sizeof row);
    // This offset puts row 191 of the upper screen into the one-row buffer; the lower engine's 0
    // does the same for its first row.
    upper.row_offset = -191;
    gappeek_draw_engine(row, 1, upper, upper.name, 0, 0x1000000);
    for (int x = 0; x < 256; ++x) g_edge.sprite_mask[0][x] = row[x].filled ? 1 : 0;
    std::memset(row, 0, sizeof row);
    lower.row_offset = 0;
    gappeek_draw_engine(row, 1, lower, lower.name, 0, 0x1000000);
    for (int x = 0; x < 256; ++x) g_edge.sprite_mask[1][x] = row[x].filled ? 1 : 0;

    // 2. The edge rows' colours per console column.
    const int k = std::max(l.image_width / 256, 1);
    const int edge_rows[2] = {l.band_y - 1, l.bottom_y};
    for (int e = 0; e < 2; ++e) {
        const u32* src = image + static_cast<long>(edge_rows[e]) * stride;
        for (int x = 0; x < 256; ++x) {
            u32 sum[3] = {0, 0, 0};
            int n = 0;
            for (int c = x * k; c < x * k + k && c < l.image_width; ++c, ++n) {
                sum[0] += (src[c] >> 16) & 0xFF;
                sum[1] += (src[c] >> 8) & 0xFF;
                sum[2] += src[c] & 0xFF;
            }
            // A column past the end of an image narrower than 256 has no pixels and comes out
            // black.
            if (n == 0) n = 1;
            g_edge.colour[e][x] = 0xFF000000u | (sum[0] / n) << 16 | (sum[1] / n) << 8 | (sum[2] / n);
        }
    }
    // 3, 4. The slow followers.
    if (!g_edge.smooth_started) {
        // Starting at the present colour means that the first image shows no difference and flags
        // no column.
        for (int e = 0; e < 2; ++e)
            for (int x = 0; x < 256; ++x)
                for (int ch = 0; ch < 3; ++ch) g_edge.smooth[e][x][ch] = ((g_edge.colour[e][x] >> (16 - 8 * ch)) & 0xFF) << 8;
        g_edge.smooth_started = true;
    }
    int counts[2] = {0, 0};
    for (int e = 0; e < 2; ++e) {
        for (int x = 0; x < 256; ++x) {
            // The largest difference of the three channels decides, so a change in one colour
            // alone is enough to flag the column.
            int D = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int c = static_cast<int>((g_edge.colour[e][x] >> (16 - 8 * ch)) & 0xFF);
                const int T = c * 256;
                int S = static_cast<int>(g_edge.smooth[e][x][ch]);
                const int d = T - S;
                if (d != 0) {
                    const int ad = std::abs(d);
                    // A sixteenth of the distance, at least one level. After a jump of 100 levels
                    // the follower moves 1600, or 6.25 levels, so an object passing briefly stands
                    // out while a lasting change is absorbed.
                    const int step = std::min(ad, std::max(256, (ad + 15) / 16));
                    S += d > 0 ? step : -step;
                    g_edge.smooth[e][x][ch] = static_cast<u32>(S);
                }
                D = std::max(D, std::abs((S >> 8) - c));
            }
            // Differences of up to 8 levels are ignored, and 24 or more give full strength.
            // Between them it ramps: 9 gives 15, 16 gives 127 and 23 gives 239.
            int m = D < 9 ? 0 : D < 24 ? ((D - 8) * 255) / 16 : 255;
            // Only the mask is cleared; the followers above keep running with the switch off.
            if (!gap_band_fix_on()) m = 0;
            g_edge.diff_mask[e][x] = static_cast<u8>(m);
            if (m) ++counts[e];
        }
        // 6. A change across most of the edge (a fade) is not something crossing it.
        if (counts[e] > 85) {
            // Taken from 86 flagged columns upwards. The cleared mask keeps the ghost layer from
            // carrying the edge into the band, and the flag makes the ambient fill do without the
            // smoothed colours.
            g_edge.dropped[e] = true;
            std::memset(g_edge.diff_mask[e], 0, 256);
            // The negative count only marks a dropped edge in the trace line.
            counts[e] = -counts[e];
        } else {
            g_edge.dropped[e] = false;
        }
    }
    ++g_band_frames;
    g_ghost_carried = 0;
    if (band_trace()) {
        int first, end;
        gap_engine_rows(l, false, &first, &end);
        const int w = end;
        std::fprintf(stderr,
                     "[band] f%u scene G %d QV rows, layout draws %d (%d host), upper engine writes band rows 0..%d, lower %d..%d; crossers: upper edge %d/256 columns, lower edge %d/256%s\n",
                     g_band_frames, l.game_gap, l.gap_rows, l.band_height, w - 1, l.gap_rows - w, l.gap_rows - 1,
                     counts[0], counts[1], gap_band_fix_on() ? "" : "  [VORNAX_BAND_FIX=0]");
    }
}

// The analysis runs for every kind of fill, since the ghost layer that follows uses its masks even
// over a solid colour.
void gap_band_fill(u32* image, int stride, const ScreenLayout& l) {
    if (l.band_height <= 0) return;
    gap_edge_analysis(image, stride, l);
    // Peek puts its sprites on black, or on art over black. Otherwise mode 0 is a solid colour and
    // other modes are the ambient gradient, with art on top only in mode 2.
    if (l.peek) {
        gap_band_fill_solid(image, stride, l, 0xFF000000u);
        if (l.gap_art) gap_band_draw_art(image, stride, l);
    } else if (l.fill_mode == 0) {
        gap_band_fill_solid(image, stride, l, l.fill_colour);
    } else {
        gap_ambient_fill(image, stride, l);
        if (l.fill_mode == 2 && l.gap_art) gap_band_draw_art(image, stride, l);
    }
}

// Shows the sprites in the gap at full strength on top of the fill. A cell without a sprite leaves
// the fill untouched.
void gap_peek_layer(u32* image, int stride, const ScreenLayout& l) {
    const int rows = band_rows(l);
    if (l.band_height < 1 || rows < 1) return;
    BandCell* buffer = band_buffer(&g_peek_buffer);
    if (!buffer) return;
    ++g_peek_passes;
    gap_peek_pass_count_set(g_peek_passes);
    render_engines(buffer, rows, l);
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < 256; ++x) {
            const BandCell& cell = buffer[r * 256 + x];
            if (!cell.filled) continue;
            const u32 c = cell.colour | 0xFF000000u;
            each_block_pixel(image, stride, l, r, x, [c](u32& p) { p = c; });
        }
}

// Lays a soft, translucent trace of the gap's sprites over the fill. Cells get a colour and an
// alpha, edge columns flagged by the analysis are drawn into the band as well, and two blur passes
// come before the blend.
void gap_ghost_layer(u32* image, int stride, const ScreenLayout& l) {
    const int R = band_rows(l);
    if (l.band_height < 1 || R < 1) return;
    BandCell* buffer = band_buffer(&g_ghost_buffer);
    if (!g_grid0) g_grid0 = static_cast<GhostEntry*>(std::calloc(kBandRowsMax * 256, sizeof(GhostEntry)));
    if (!g_grid1) g_grid1 = static_cast<GhostEntry*>(std::calloc(kBandRowsMax * 256, sizeof(GhostEntry)));
    if (!buffer || !g_grid0 || !g_grid1) return;
    render_engines(buffer, R, l);
    bool any = false;
    for (int i = 0; i < R * 256; ++i) {
        const BandCell& cell = buffer[i];
        if (cell.filled) {
            g_grid0[i] = GhostEntry{static_cast<s32>((cell.colour >> 16) & 0xFF), static_cast<s32>((cell.colour >> 8) & 0xFF),
                                    static_cast<s32>(cell.colour & 0xFF), 255};
            any = true;
        } else {
            g_grid0[i] = GhostEntry{0, 0, 0, 0};
        }
    }
    if (gap_band_fix_on()) {
        for (int e = 0; e < 2; ++e)
            for (int x = 0; x < 256; ++x) {
                const int m = g_edge.diff_mask[e][x];
                if (!m) continue;
                const u32 c = g_edge.colour[e][x];
                for (int r = 0; r < R; ++r) {
                    // The strength fades with the distance from the edge the colour comes from.
                    // With 60 rows and a full mask, the upper edge gives 255 in row 0, 127 in row
                    // 30 and 4 in row 59; the lower edge is the mirror image.
                    const int a = e == 0 ? ((255 * (R - r)) / R * m) / 255 : ((255 * (r + 1)) / R * m) / 255;
                    GhostEntry& g = g_grid0[r * 256 + x];
                    // The stronger source keeps the cell. A sprite cell has 255 already, so
                    // carried edge colours cannot replace it.
                    if (a > g.a) {
                        g = GhostEntry{static_cast<s32>((c >> 16) & 0xFF), static_cast<s32>((c >> 8) & 0xFF),
                                       static_cast<s32>(c & 0xFF), a};
                        ++g_ghost_carried;
                        any = true;
                    }
                }
            }
    }
    if (band_trace())
        std::fprintf(stderr, "[band] f%u ghost: %u band cell(s) carried from the edge rows\n", g_band_frames,
                     g_ghost_carried);
    // With an empty grid the blurs and the blend would change nothing.
    if (!any) return;
    // A 5-tap blur across, then down; the ghost is at most three-quarters opaque.
    for (int r = 0; r < R; ++r)
        for (int x = 0; x < 256; ++x) {
            // Colours are weighted by alpha, so empty neighbours thin the ghost without darkening
            // it. A lone cell of 255 among five keeps its colour and spreads with an alpha of 255
            // / 5 = 51.
            long A = 0, cr = 0, cg = 0, cb = 0;
            int taps = 0;
            for (int t = x - 2; t <= x + 2; ++t) {
                if (t < 0 || t > 255) continue;
                const GhostEntry& g = g_grid0[r * 256 + t];
                A += g.a;
                cr += static_cast<long>(g.r) * g.a;
                cg += static_cast<long>(g.g) * g.a;
                cb += static_cast<long>(g.b) * g.a;
                // Dividing by the taps inside the band keeps the border as strong as the middle:
                // column 0 has only three.
                ++taps;
            }
            g_grid1[r * 256 + x] = A ? GhostEntry{static_cast<s32>(cr / A), static_cast<s32>(cg / A),
                                                  static_cast<s32>(cb / A), static_cast<s32>(A / taps)}
                                     : GhostEntry{0, 0, 0, 0};
        }
    // The second pass reads the first one's grid, as blurring in place would mix in cells already
    // done. A solid area ends at 255 * 3 / 4 = 191.
    for (int r = 0; r < R; ++r)
        for (int x = 0; x < 256; ++x) {
            long A = 0, cr = 0, cg = 0, cb = 0;
            int taps = 0;
            for (int t = r - 2; t <= r + 2; ++t) {
                if (t < 0 || t >= R) continue;
                const GhostEntry& g = g_grid1[t * 256 + x];
                A += g.a;
                cr += static_cast<long>(g.r) * g.a;
                cg += static_cast<long>(g.g) * g.a;
                cb += static_cast<long>(g.b) * g.a;
                ++taps;
            }
            g_grid0[r * 256 + x] = A ? GhostEntry{static_cast<s32>(cr / A), static_cast<s32>(cg / A),
                                                  static_cast<s32>(cb / A), static_cast<s32>(((A / taps) * 3) / 4)}
                                     : GhostEntry{0, 0, 0, 0};
        }
    for (int r = 0; r < R; ++r)
        for (int x = 0; x < 256; ++x) {
            const GhostEntry g = g_grid0[r * 256 + x];
            if (g.a <= 0) continue;
            each_block_pixel(image, stride, l, r, x, [&g](u32& p) {
                const int pr = static_cast<int>((p >> 16) & 0xFF), pg = static_cast<int>((p >> 8) & 0xFF),
                          pb = static_cast<int>(p & 0xFF);
                // Moves each channel towards the ghost by alpha over 255: from 100 towards 200 at
                // 191 gives 100 + 74 = 174.
                const int nr = pr + ((g.r - pr) * g.a) / 255, ng = pg + ((g.g - pg) * g.a) / 255,
                          nb = pb + ((g.b - pb) * g.a) / 255;
                p = 0xFF000000u | static_cast<u32>(nr) << 16 | static_cast<u32>(ng) << 8 | static_cast<u32>(nb);
            });
        }
}

// Builds the whole stacked image: both screens first, then the band's fill, then the peek or ghost
// layer. Fill and layer depend on the edge rows, so the screens must be complete before them.
// Without sub, its area turns black.
void gap_band_compose(u32* image, const ScreenLayout& layout, const u32* main, const u32* sub) {
    if (!image || !main) return;
    const ScreenLayout& l = layout;
    const int s = l.scale;
    // Refuses a layout whose parts do not add up. The loops below index rows from these fields
    // without further checks, so writes stay inside the image only if the sums hold.
    if (s < 1 || l.image_width < 1 || l.image_height < 1 || l.screen_height != 192 * s ||
        l.bottom_y + l.screen_height != l.image_height || l.band_y + l.band_height != l.bottom_y)
        return;
    const int stride = l.image_width;
    // The picture may have changed size since the record was made: every copy
    // is bounded by the record's image as well as by the picture.
    const int W = std::min({picture_width, l.image_width, PICTURE_STRIDE});
    // The main picture goes where engine A is shown, and the sub screen takes the other place.
    const int main_row = l.engine_a_lower ? l.bottom_y : 0;
    const int sub_row = l.engine_a_lower ? 0 : l.bottom_y;
    // With no side margin both screens fill the width; otherwise the sub screen and the band sit
    // in a column starting at screen_x.
    if (l.screen_x <= 0) {
        const int H = std::min({picture_height, l.screen_height, PICTURE_MAX_ROWS});
        for (int i = 0; i < l.screen_height; ++i) {
            u32* dst = image + static_cast<long>(main_row + i) * stride;
            if (i < H) {
                // Source rows lie PICTURE_STRIDE pixels apart however wide the picture is; what it
                // does not cover turns black.
                std::memcpy(dst, main + static_cast<long>(i) * PICTURE_STRIDE, sizeof(u32) * static_cast<unsigned>(W));
                std::fill(dst + W, dst + l.image_width, 0xFF000000u);
            } else {
                std::fill_n(dst, l.image_width, 0xFF000000u);
            }
        }
        // Whole-number magnification of the 256 x 192 sub screen. Either factor is 0 when the
        // picture is smaller than that, and the position is then scaled in proportion: at a width
        // of 200, column 100 reads 100 * 256 / 200 = 128.
        const int kx = W / 256, ky = H / 192;
        for (int i = 0; i < l.screen_height; ++i) {
            u32* dst = image + static_cast<long>(sub_row + i) * stride;
            // Rows from H on are finished here, so the division by H below is not reached when H
            // is 0.
            if (!sub || i >= H) {
                std::fill_n(dst, l.image_width, 0xFF000000u);
                continue;
            }
            const int sy = std::min(ky ? i / ky : i * 192 / H, 191);
            for (int c = 0; c < W; ++c) {
                const int sx = std::min(kx ? c / kx : c * 256 / W, 255);
                dst[c] = sub[sy * 256 + sx];
            }
            std::fill(dst + W, dst + l.image_width, 0xFF000000u);
        }
        gap_band_fill(image, stride, l);
        if (l.peek)
            gap_peek_layer(image, stride, l);
        else
            gap_ghost_layer(image, stride, l);
        return;
    }
    for (int i = 0; i < l.screen_height; ++i) {
        u32* dst = image + static_cast<long>(main_row + i) * stride;
        if (i < picture_height && i < PICTURE_MAX_ROWS) {
            std::memcpy(dst, main + static_cast<long>(i) * PICTURE_STRIDE, sizeof(u32) * static_cast<unsigned>(W));
            std::fill(dst + W, dst + l.image_width, 0xFF000000u);
        } else {
            std::fill_n(dst, l.image_width, 0xFF000000u);
        }
    }
    const int right = std::min(l.screen_x + l.screen_width, l.image_width);
    for (int i = 0; i < l.screen_height; ++i) {
        u32* dst = image + static_cast<long>(sub_row + i) * stride;
        // Here the sub screen is magnified by the layout's scale and not by the picture's size; at
        // a scale of 3, row 7 reads sub row 2.
        const int sy = std::min(i / s, 191);
        for (int j = 0; j < l.image_width; ++j) {
            if (j < l.screen_x || j >= right || !sub) {
                dst[j] = 0xFF000000u;
            } else {
                dst[j] = sub[sy * 256 + std::min((j - l.screen_x) / s, 255)];
            }
        }
    }
    // Only the parts beside the column are blackened; the column itself is painted by
    // gap_band_fill below.
    for (int y = l.band_y; y < l.bottom_y; ++y) {
        u32* dst = image + static_cast<long>(y) * stride;
        for (int j = 0; j < l.image_width; ++j)
            if (j < l.screen_x || j >= right) dst[j] = 0xFF000000u;
    }
    // A column reaching past the image would make the shifted writes below run on into the next
    // row.
    if (l.screen_x + l.screen_width > l.image_width) return;
    // The band functions count columns from 0, so they get a pointer moved to the column's left
    // edge and a copy of the layout as wide as the column. The stride stays that of the full
    // image, and the edge colours are thus taken only from pixels directly above and below the
    // column.
    ScreenLayout inner = l;
    inner.image_width = l.screen_width;
    u32* shifted = image + l.screen_x;
    gap_band_fill(shifted, stride, inner);
    if (l.peek)
        gap_peek_layer(shifted, stride, inner);
    else
        gap_ghost_layer(shifted, stride, inner);
}
