// Engine A's composition: the text backgrounds, windows, blending and the
// brightness mask, the cells written into the host picture against the 3D
// layer, the lettering lift and the brightness effect.

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/twod/twod.h"
#include "render/twod/twod_internal.h"
#include "render/twod/twod_memory.h"
#include "render/twod/twod_services.h"

using namespace twod;

namespace {

constexpr u32 kDispcnt = 0x04000000;
constexpr u32 kBgPalette = 0x05000000;

// enga_compose_frame keeps its instance in a static, so these values are fixed at the first
// composition and later changes to the environment are not seen there.
struct Switches {
    u32 layers = 0x1F;
    bool no_publish, blend_off, prio3d_off, bright_mask_off, objwin_off, old, verify, bandsplit;
    Switches() {
        // The text is read as hexadecimal and cut to five bits: bits 0 to 3 admit the backgrounds
        // and bit 4 the object pass. Text without hex digits reads as 0 and hides all five; an
        // unset or empty variable keeps 0x1F.
        if (const char* v = env_get("VORNAX_ENGINE_A_LAYERS"); v && *v)
            layers = static_cast<u32>(std::strtoul(v, nullptr, 16)) & 0x1F;
        no_publish = switch_present("VORNAX_ENGINE_A_NO_PUBLISH");
        blend_off = switch_nonzero_on("VORNAX_BLEND_OFF");
        prio3d_off = switch_nonzero_on("VORNAX_3D_PRIORITY_OFF");
        bright_mask_off = switch_nonzero_on("VORNAX_BRIGHT_MASK_OFF");
        objwin_off = switch_nonzero_on("VORNAX_OBJWIN_OFF");
        old = switch_nonzero_on("VORNAX_TWOD_OLD");
        verify = switch_nonzero_on("VORNAX_TWOD_VERIFY");
        bandsplit = switch_nonzero_on("VORNAX_HUD_BANDSPLIT");
    }
};

// What outlives one composition. The buffers behind pointers start null, are allocated at first
// need without throwing and are then kept, so code that uses them has to cope with null.
struct State {
    EngineACell cells[kQvCells];
    EngineACell* reference = nullptr;  // VORNAX_TWOD_VERIFY
    u8* bright_mask = nullptr;
    // Says that bright_mask belongs to the current frame. The buffer keeps older contents between
    // frames, so readers test this flag and not the pointer.
    bool bright_built = false;
    u32* lift_pic = nullptr;
    u8* lift_msk = nullptr;
    bool lift = false;
    // Bit n stands for cells whose layer is n: diverted layers go to the lift picture inside their
    // band, dropped layers are not drawn at all. Both are set again by lift_setup in each
    // composition.
    u32 divert = 0, drop = 0;
    int text_top = 0, text_bottom = 0, coin_top = 0, coin_bottom = 0;
    long composites = 0, verify_compared = 0, verify_differ = 0, verify_cells = 0;
    bool verify_report_registered = false;
    int display_answer = 0;
    u8 row_bits[kQvWidth];
};

// The object is never deleted, so verify_exit_report can still read the counters while the process
// is ending.
State& state() {
    static State* s = new State();
    return *s;
}

// Host row `hy` lies in the lift band of cells of `layer`.
bool in_lift_band(const State& s, int layer, int hy) {
    // lift_setup diverts layers 3 and 4, so the second return serves layer 4. Both bands include
    // their top row and exclude their bottom row.
    if (layer == 3) return hy >= s.text_top && hy < s.text_bottom;
    return hy >= s.coin_top && hy < s.coin_bottom;
}

// Whether a host pixel counts as 3D for the brightness mask.
bool is_3d_pixel(u32 dispcnt, bool clear_alpha, const u8* coverage, std::size_t at) {
    // Bit 8 switches background 0 on and bit 3 makes it the 3D layer, so both must be set before a
    // pixel can be 3D. A clear colour with alpha then makes the whole picture count, otherwise the
    // coverage byte decides.
    if ((dispcnt & 0x108) != 0x108) return false;
    return clear_alpha || (coverage && coverage[at]);
}

// The console column of host column x (or -1 outside the 256 x 192 area).
int qv_column(int x, int r) {
    if (!picture_is_wide) {
        const int bw = picture_width / kQvWidth;
        return bw > 0 ? x / bw : -1;
    }
    // The console area is centred in a wide picture. With a width of 1364 and r = 4, left is (1364
    // - 1024) / 2 = 170, so host column 174 maps to console column 1 and column 169 to -1.
    const int left = (picture_width - kQvWidth * r) / 2;
    if (x < left) return -1;
    const int c = (x - left) / r;
    return c < kQvWidth ? c : -1;
}

// Fills the mask for what lies under the 2D cells: a host pixel gets 1 where the brightness effect
// reaches the 3D picture or the backdrop there. blit later replaces the values under the cells it
// draws, so this has to run before it. On an early return bright_built stays false and
// enga_brightness_apply works without a mask.
void brightness_mask_build(State& s, u32 dispcnt, const WindowState& w, const BlendParams& b) {
    if (!s.bright_mask) {
        s.bright_mask = new (std::nothrow) u8[static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS];
        if (!s.bright_mask) return;
    }
    const int r = picture_height / kQvHeight;
    if (r <= 0) return;
    const bool clear_alpha = ((reg32(0x04000350) >> 16) & 0x1F) != 0;
    const u8* coverage = raster_coverage_buffer();
    static int column[PICTURE_STRIDE];
    // The column mapping is the same for all rows, so it is worked out once here instead of once
    // per pixel.
    for (int x = 0; x < picture_width; ++x) column[x] = qv_column(x, r);
    u8 bits[kQvWidth];
    for (int y = 0; y < picture_height; ++y) {
        const int qy = y / r;
        // A height that is no multiple of 192 leaves rows over: 1080 rows give r = 5, and rows 960
        // to 1079 have no console row. They take the outside-window bits, as do columns mapped to
        // -1.
        const bool on_screen = qy < kQvHeight;
        if (on_screen) window_bits_row(w, qy, bits);
        const u8 outside = w.active ? w.outside : 0x3F;
        u8* row = s.bright_mask + static_cast<std::size_t>(y) * PICTURE_STRIDE;
        for (int x = 0; x < picture_width; ++x) {
            const int qx = column[x];
            const u8 wb = (on_screen && qx >= 0) ? bits[qx] : outside;
            const std::size_t at = static_cast<std::size_t>(y) * PICTURE_STRIDE + x;
            // Bit 0 of the first targets stands for the 3D layer, which takes the place of
            // background 0, and bit 5 for the backdrop.
            const u32 target = is_3d_pixel(dispcnt, clear_alpha, coverage, at) ? 1u : 0x20u;
            // Bit 5 of the window bits allows colour effects at this pixel; the pixel is marked
            // when that bit and its target bit are both set.
            row[x] = (wb & 0x20) && (b.first & target) ? 1 : 0;
        }
    }
    s.bright_built = true;
}

// A mask is needed only if the effect is active and leaves something out. With all six first
// targets chosen and bit 5 set in each window region in use, the whole picture changes and
// enga_brightness_apply can do without the mask.
bool brightness_needs_mask(const Switches& sw, const WindowState& w, const BlendParams& b) {
    if (sw.bright_mask_off) return false;
    if (b.mode != 2 && b.mode != 3) return false;
    if ((reg16(0x04000054) & 0x1F) == 0) return false;
    if ((b.first & 0x3F) != 0x3F) return true;
    if (!w.active) return false;
    // The settings alone are tested, not the window's area, so an enabled window that covers no
    // pixel can still ask for a mask. That costs time but does not change the picture.
    for (int i = 0; i < 2; ++i)
        if (w.enabled[i] && !(w.inside[i] & 0x20)) return true;
    if (w.objwin_enabled && !(w.objwin_inside & 0x20)) return true;
    return !(w.outside & 0x20);
}

void verify_exit_report() {
    const State& s = state();
    std::fprintf(stderr, "[twod] SUMMARY engA verify: %ld composites compared, %ld differ (%ld cells)\n",
                 s.verify_compared, s.verify_differ, s.verify_cells);
}

// Compares the fast pass's cells with the reference pass's.
void verify_compare(State& s, u32 dispcnt) {
    ++s.verify_compared;
    long differ = 0;
    int first = -1;
    for (int i = 0; i < kQvCells; ++i) {
        const EngineACell& a = s.cells[i];
        const EngineACell& r = s.reference[i];
        // Colour, layer and priority count only in set cells. clear_set_bytes leaves old values in
        // the others, and those say nothing about the current frame.
        const bool same = a.set == r.set && (!a.set || (a.colour == r.colour && a.layer == r.layer &&
                                                        a.priority == r.priority));
        if (!same) {
            if (first < 0) first = i;
            ++differ;
        }
    }
    if (!differ) return;
    ++s.verify_differ;
    s.verify_cells += differ;
    // Details are printed for the first 20 differing compositions; the totals for the exit report
    // go on counting after that.
    if (s.verify_differ <= 20) {
        const EngineACell& a = s.cells[first];
        const EngineACell& r = s.reference[first];
        std::fprintf(stderr,
                     "[twod] engA MISMATCH composite %ld: %ld cells, first (%d,%d) new %08x/%d/%u ref %08x/%d/%u, DISPCNT %08x\n",
                     s.composites, differ, first % kQvWidth, first / kQvWidth, a.colour, a.set, a.layer, r.colour,
                     r.set, r.layer, dispcnt);
    }
}

// The first cell of the row at or after `x` that some layer covers, or
// kQvWidth: four cells (two 16-byte words) at a time where the row is bare.
inline int next_set_cell(const EngineACell* row, int x) {
    static_assert(sizeof(EngineACell) == 8 && offsetof(EngineACell, set) == 4, "the set byte is byte 4 of a cell");
    // Single steps up to a multiple of four, so that the four-cell loads below end exactly at the
    // end of the row. From x = 5 this looks at cells 5, 6 and 7 first.
    for (; x < kQvWidth && (x & 3); ++x)
        if (row[x].set) return x;
    // The arguments run from the highest lane down, so the two 0xFF bytes land on bytes 4 and 12,
    // the set bytes of the two cells in a 16-byte word.
    const __m128i set_bytes = _mm_set_epi32(0xFF, 0, 0xFF, 0);
    const __m128i zero = _mm_setzero_si128();
    for (; x < kQvWidth; x += 4) {
        const __m128i* at = reinterpret_cast<const __m128i*>(row + x);
        // ORing the two words tests four cells at once. A hit says that at least one of them is
        // set but not which, so the loop below looks for the first.
        const __m128i any = _mm_and_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)), set_bytes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) continue;
        for (int k = x; k < x + 4; ++k)
            if (row[k].set) return k;
    }
    return kQvWidth;
}

// Every cell's set byte cleared, the rest of it kept: two cells at a time.
void clear_set_bytes(EngineACell* cells) {
    // Just bytes 4 and 12 of each word are cleared. Colour, layer, priority and the message-box
    // byte stay, so the other fields of a cell mean something only after its set byte has been
    // tested.
    const __m128i keep = _mm_set_epi32(static_cast<int>(0xFFFFFF00u), -1, static_cast<int>(0xFFFFFF00u), -1);
    for (int i = 0; i < kQvCells; i += 2) {
        __m128i* at = reinterpret_cast<__m128i*>(cells + i);
        _mm_storeu_si128(at, _mm_and_si128(_mm_loadu_si128(at), keep));
    }
}

// A block of `bw` host pixels of one colour; the usual block widths get loops
// of a fixed length.
inline void fill_block(u32* dst, int bw, u32 colour) {
    switch (bw) {
    case 1: dst[0] = colour; return;
    case 2: for (int k = 0; k < 2; ++k) dst[k] = colour; return;
    case 3: for (int k = 0; k < 3; ++k) dst[k] = colour; return;
    case 4: for (int k = 0; k < 4; ++k) dst[k] = colour; return;
    default: for (int k = 0; k < bw; ++k) dst[k] = colour; return;
    }
}

// Cells [first, last) of a staged host row (four pixels a cell) into an
// aligned picture row, past the cache.
inline void stream_run(u32* out, const u32* line, int first, int last) {
    for (int k = first; k < last; ++k)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + k * 4),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(line + k * 4)));
}

// The blit of a 4:3 picture where every set cell is in front and nothing is
// diverted or counted: each run of set cells is written into the block's first
// host row and copied down to the others.
void blit_plain(const State& s, u32* picture, u32* scratch, u8* mask, int r, int bw, const BlendParams& b,
                const WindowState& w, u8* row_bits) {
    const int width = picture_width;
    // ORing the addresses leaves a low bit set if either one is unaligned, while a null scratch
    // adds none. Rows after the first stay aligned as long as PICTURE_STRIDE is a multiple of four
    // pixels.
    const bool streaming = ((reinterpret_cast<std::uintptr_t>(picture) |
                             reinterpret_cast<std::uintptr_t>(scratch)) & 15) == 0;
    for (int y = 0; y < kQvHeight; ++y) {
        const EngineACell* row = s.cells + y * kQvWidth;
        if (mask) window_bits_row(w, y, row_bits);
        const std::size_t first_base = static_cast<std::size_t>(y * r) * PICTURE_STRIDE;
        u32* dst = picture + first_base;
        u32* sdst = scratch ? scratch + first_base : nullptr;
        u8* mdst = mask ? mask + first_base : nullptr;
        int x = 0;
        while (x < kQvWidth) {
            x = next_set_cell(row, x);
            if (x >= kQvWidth) break;
            int start = x;
            if (bw == 4 && r == 4 && !mdst && streaming) {
                // The usual 4 x 4 blocks: the run's first host row is put
                // together in a line that stays in the cache, then written
                // into each of the block's four rows (and the scratch copy's)
                // one row after the other, with stores that do not first read
                // the picture's lines into the cache. Row by row, each store
                // buffer fills a whole line before it goes out; block by
                // block, four or eight rows' lines are open at once and go
                // out part-filled, several times slower than plain stores.
                alignas(16) u32 line[kQvWidth * 4];
                for (; x < kQvWidth && row[x].set && (x + 1) * 4 <= width; ++x)
                    _mm_store_si128(reinterpret_cast<__m128i*>(line + x * 4),
                                    _mm_set1_epi32(static_cast<int>(row[x].colour)));
                for (int hy = 0; hy < 4; ++hy) {
                    const std::size_t at = static_cast<std::size_t>(hy) * PICTURE_STRIDE;
                    stream_run(dst + at, line, start, x);
                    if (sdst) stream_run(sdst + at, line, start, x);
                }
                // A run that ended at a bare cell or at the end of the row is finished. Only a cut
                // by the picture width leaves set cells over, and the general path below takes
                // those from the new start.
                if (x == kQvWidth || !row[x].set) continue;
                start = x;
            } else if (bw == 4 && r == 4 && !mdst) {
                for (; x < kQvWidth && row[x].set && (x + 1) * 4 <= width; ++x) {
                    const __m128i block = _mm_set1_epi32(static_cast<int>(row[x].colour));
                    for (int hy = 0; hy < 4; ++hy) {
                        const std::size_t at = static_cast<std::size_t>(hy) * PICTURE_STRIDE + static_cast<std::size_t>(x) * 4;
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), block);
                        if (sdst) _mm_storeu_si128(reinterpret_cast<__m128i*>(sdst + at), block);
                    }
                }
                if (x == kQvWidth || !row[x].set) continue;
                start = x;
            }
            // This fills the block's first host row alone. It has to be complete for the whole run
            // before the copies below, which use it as their source for the picture and the
            // scratch copy alike.
            for (; x < kQvWidth && row[x].set; ++x) fill_block(dst + x * bw, bw, row[x].colour);
            const int x0 = start * bw, x1 = std::min(x * bw, width);
            if (sdst) std::memcpy(sdst + x0, dst + x0, static_cast<std::size_t>(x1 - x0) * sizeof(u32));
            if (mdst)
                for (int k = start; k < x; ++k)
                    std::memset(mdst + k * bw, (row_bits[k] & 0x20) && (b.first & (1u << row[k].layer)) ? 1 : 0,
                                static_cast<std::size_t>(bw));
            // Starts at 1 because host row 0 of the block is the source. With r = 1 nothing is
            // copied.
            for (int hy = 1; hy < r; ++hy) {
                const std::size_t base = static_cast<std::size_t>(hy) * PICTURE_STRIDE;
                const std::size_t n = static_cast<std::size_t>(x1 - x0);
                std::memcpy(dst + base + x0, dst + x0, n * sizeof(u32));
                if (sdst) std::memcpy(sdst + base + x0, dst + x0, n * sizeof(u32));
                if (mdst) std::memcpy(mdst + base + x0, mdst + x0, n);
            }
        }
    }
    // Streaming stores may become visible later than ordinary stores that follow them. The fence
    // puts them first, so a later signal that the picture is ready cannot overtake its pixels.
    if (streaming) _mm_sfence();
}

// Writes the set cells into the host picture.
// With `counts`, also counts the 3D pixels kept behind cells and buried under
// cells in front ([0] kept, [1] buried); that costs a look at every block's
// coverage, so only the message composition report asks for it.
void blit(State& s, u32* picture, u32 dispcnt, const WindowState& w, const BlendParams& b, bool wide,
          bool centred, const Switches& sw, u32* counts) {
    const int r = picture_height / kQvHeight;
    if (r <= 0) return;
    // A wide picture uses square blocks of r x r pixels and places them by hud_cell_column. A 4:3
    // picture divides its width by 256, so its blocks need not be square.
    const int bw = wide ? r : picture_width / kQvWidth;
    const int extra = picture_width - kQvWidth * r;
    const bool counts3d = (dispcnt & 0x108) == 0x108 && !sw.prio3d_off;
    // Background 0's priority, which the 3D layer uses; a lower number lies further in front.
    const int p3 = reg16(0x04000008) & 3;
    const u8* coverage = raster_coverage_buffer();
    u32* lift_pic = s.lift ? s.lift_pic : nullptr;
    // Without a mask built for this frame the pointer is null, and the mask writes below are left
    // out.
    u8* mask = s.bright_built ? s.bright_mask : nullptr;
    // The edge-smoothing pass's unsmoothed copy gets every 2D pixel too, so
    // that it holds the composed frame for the capture and the sprite blends.
    u32* scratch = raster_unsmoothed_picture();
    // In a 4:3 picture the blocks of a row never overlap, so the plain cells
    // (in front, not diverted) are written into the block's first host row and
    // their runs copied down to the other rows.
    if (!wide && !counts3d && !lift_pic && !counts && !s.drop && kQvWidth * bw <= picture_width) {
        blit_plain(s, picture, scratch, mask, r, bw, b, w, s.row_bits);
        return;
    }
    struct Run {
        int x0, x1;
    };
    // Each cell adds at most one run, so kQvWidth entries are enough for a row.
    Run runs[kQvWidth];
    for (int y = 0; y < kQvHeight; ++y) {
        const EngineACell* row = s.cells + y * kQvWidth;
        if (mask) window_bits_row(w, y, s.row_bits);
        int run_count = 0;
        const std::size_t first_base = static_cast<std::size_t>(y * r) * PICTURE_STRIDE;
        for (int x = next_set_cell(row, 0); x < kQvWidth; x = next_set_cell(row, x + 1)) {
            const EngineACell& c = row[x];
            const u32 layer_bit = 1u << c.layer;
            // A dropped cell leaves the picture, the scratch copy and the brightness mask as they
            // were under it.
            if (s.drop & layer_bit) continue;
            const int x0 = wide ? hud_cell_column(s.cells, x, y, r, extra, centred) : x * bw;
            if (x0 >= picture_width) continue;
            const int x1 = std::min(x0 + bw, picture_width);
            // At equal priority an object cell (layer 4) lies in front of the 3D layer and a
            // background cell behind it. With p3 = 1, a background of priority 1 is behind and an
            // object of priority 1 is in front; at priority 2 both are behind.
            const bool behind = counts3d && (c.layer == 4 ? c.priority > p3 : c.priority >= p3);
            const bool divert = lift_pic && (s.divert & layer_bit);
            // The cell's own layer now decides whether brightness applies, in place of the 3D or
            // backdrop value that brightness_mask_build stored there.
            const u8 mask_value = mask && (s.row_bits[x] & 0x20) && (b.first & layer_bit) ? 1 : 0;
            if (counts && coverage)
                for (int hy = y * r; hy < y * r + r; ++hy)
                    for (int hx = x0; hx < x1; ++hx)
                        if (coverage[static_cast<std::size_t>(hy) * PICTURE_STRIDE + hx]) ++counts[behind ? 0 : 1];
            // Such a block looks the same in all its host rows, so the first row is enough here
            // and the rest is copied at the end of the cell row. Wide pictures stay out because
            // their blocks may overlap, and a cell behind the 3D layer has to look at the coverage
            // of each pixel.
            if (!wide && !behind && !divert) {
                u32* dst = picture + first_base;
                for (int hx = x0; hx < x1; ++hx) dst[hx] = c.colour;
                if (scratch)
                    for (int hx = x0; hx < x1; ++hx) scratch[first_base + hx] = c.colour;
                if (mask) std::memset(mask + first_base + x0, mask_value, static_cast<std::size_t>(x1 - x0));
                // Touching blocks join into one run, which makes fewer and longer copies: with bw
                // = 4, cells 10 and 11 give [40, 44) and [44, 48), stored as [40, 48).
                if (run_count && runs[run_count - 1].x1 == x0)
                    runs[run_count - 1].x1 = x1;
                else
                    runs[run_count++] = {x0, x1};
                continue;
            }
            for (int hy = y * r; hy < y * r + r; ++hy) {
                const std::size_t base = static_cast<std::size_t>(hy) * PICTURE_STRIDE;
                // Tested per host row, so one cell can go partly to the lift picture and partly to
                // the host picture. Lifted pixels still reach the scratch copy, but the host
                // picture and its brightness mask are not touched.
                if (divert && in_lift_band(s, c.layer, hy)) {
                    for (int hx = x0; hx < x1; ++hx) {
                        if (behind && coverage && coverage[base + hx]) continue;
                        lift_pic[base + hx] = c.colour;
                        s.lift_msk[base + hx] = 1;
                        if (scratch) scratch[base + hx] = c.colour;
                    }
                    continue;
                }
                u32* dst = picture + base;
                // A cell behind the 3D layer fills just the pixels without coverage. With no
                // coverage buffer there is nothing to hide it, and it is drawn like a cell in
                // front.
                if (behind && coverage) {
                    const u8* cov = coverage + base;
                    for (int hx = x0; hx < x1; ++hx)
                        if (!cov[hx]) {
                            dst[hx] = c.colour;
                            if (scratch) scratch[base + hx] = c.colour;
                            if (mask) mask[base + hx] = mask_value;
                        }
                } else {
                    for (int hx = x0; hx < x1; ++hx) dst[hx] = c.colour;
                    if (scratch)
                        for (int hx = x0; hx < x1; ++hx) scratch[base + hx] = c.colour;
                    if (mask) std::memset(mask + base + x0, mask_value, static_cast<std::size_t>(x1 - x0));
                }
            }
        }
        // Runs after all cells of the row, when the first host row holds every run in full. Blocks
        // written directly above are in no run, so they are not copied a second time.
        for (int hy = y * r + 1; hy < y * r + r; ++hy) {
            const std::size_t base = static_cast<std::size_t>(hy) * PICTURE_STRIDE;
            for (int k = 0; k < run_count; ++k) {
                const std::size_t n = static_cast<std::size_t>(runs[k].x1 - runs[k].x0);
                std::memcpy(picture + base + runs[k].x0, picture + first_base + runs[k].x0, n * sizeof(u32));
                if (scratch)
                    std::memcpy(scratch + base + runs[k].x0, scratch + first_base + runs[k].x0, n * sizeof(u32));
                if (mask) std::memcpy(mask + base + runs[k].x0, mask + first_base + runs[k].x0, n);
            }
        }
    }
}

void lift_setup(State& s) {
    // Cleared before anything can return, so a frame without a lift, or with a failed allocation,
    // draws all layers into the picture as usual.
    s.divert = s.drop = 0;
    s.lift = false;
    int tt = 0, tb = 0, ct = 0, cb = 0;
    if (!clear_lettering_lift(&tt, &tb, &ct, &cb)) return;
    const std::size_t n = static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS;
    if (!s.lift_pic) s.lift_pic = new (std::nothrow) u32[n];
    if (!s.lift_msk) s.lift_msk = new (std::nothrow) u8[n];
    if (!s.lift_pic || !s.lift_msk) return;
    // Clearing the mask is enough: lift_pic keeps old pixels, but they count only where the mask
    // is 1.
    std::memset(s.lift_msk, 0, n);
    s.text_top = tt;
    s.text_bottom = tb;
    s.coin_top = ct;
    s.coin_bottom = cb;
    // 0x18 diverts layers 3 and 4, and 0x04 drops layer 2.
    s.divert = 0x18;
    s.drop = 0x04;
    s.lift = true;
}

}  // namespace

const EngineACell* enga_cells() { return state().cells; }

BgLayer enga_read_bg_layer(int n, u32 dispcnt) {
    BgLayer l;
    if (!(dispcnt & (0x100u << n))) return l;
    // With bit 3 set, background 0 is the 3D picture and has no tiles to read. blit accounts for
    // it through coverage and priority instead.
    if (n == 0 && (dispcnt & 8)) return l;
    const u16 cnt = reg16(0x04000008 + 2 * n);
    l.enabled = true;
    l.priority = cnt & 3;
    l.bpp8 = cnt & 0x80;
    // With both DISPCNT base fields 0, a control word of 0x0784 puts the map at 7 * 0x800 =
    // 0x06003800 and the tiles at 1 * 0x4000 = 0x06004000, with 8 bits per texel. The DISPCNT
    // fields move either base in steps of 64 KiB.
    l.screen_base = 0x06000000 + ((cnt >> 8) & 31) * 0x800 + ((dispcnt >> 27) & 7) * 0x10000;
    l.char_base = 0x06000000 + ((cnt >> 2) & 15) * 0x4000 + ((dispcnt >> 24) & 7) * 0x10000;
    l.width_tiles = (cnt & 0x4000) ? 64 : 32;
    l.height_tiles = (cnt & 0x8000) ? 64 : 32;
    l.hofs = reg16(0x04000010 + 4 * n) & 0x1FF;
    l.vofs = reg16(0x04000012 + 4 * n) & 0x1FF;
    return l;
}

WindowState read_windows(int engine, u32 dispcnt, bool objwin_allowed, const u8* objwin_mask) {
    const u32 base = engine ? 0x04001000 : 0x04000000;
    WindowState w;
    const u16 winin = reg16(base + 0x48), winout = reg16(base + 0x4A);
    for (int i = 0; i < 2; ++i) {
        w.enabled[i] = dispcnt & (0x2000u << i);
        const u16 h = reg16(base + 0x40 + 2 * i), v = reg16(base + 0x44 + 2 * i);
        w.x1[i] = h >> 8;
        w.x2[i] = h & 0xFF;
        // An end that is not past the start runs to the edge of the screen: 0xC810 gives x1 = 200
        // and x2 = 16, which becomes 256, so columns 200 to 255 are inside. The rows below follow
        // the same rule with 192.
        if (w.x1[i] >= w.x2[i]) w.x2[i] = 256;
        w.y1[i] = v >> 8;
        w.y2[i] = v & 0xFF;
        if (w.y1[i] >= w.y2[i]) w.y2[i] = 192;
        w.inside[i] = static_cast<u8>((winin >> (8 * i)) & 0x3F);
    }
    static const bool objwin_off = switch_nonzero_on("VORNAX_OBJWIN_OFF");
    w.objwin_enabled = (dispcnt & 0x8000) && objwin_allowed && !objwin_off;
    w.objwin_inside = static_cast<u8>((winout >> 8) & 0x3F);
    // The mask is set only together with the enable flag, but it may still be null if the caller
    // had none; window_bits tests for that.
    w.objwin_mask = w.objwin_enabled ? objwin_mask : nullptr;
    w.outside = static_cast<u8>(winout & 0x3F);
    w.active = w.enabled[0] || w.enabled[1] || w.objwin_enabled;
    u32 lines[kQvHeight];
    // When the horizontal edges change from line to line, each word holds window 0's pair in its
    // low half and window 1's in its high half. The raw edges are stored here without the widening
    // above, because window_x_test handles the wrapped cases itself.
    if (hblank_window_lines(engine, lines)) {
        w.per_line = true;
        for (int i = 0; i < 2; ++i)
            for (int y = 0; y < kQvHeight; ++y) {
                const u16 h = static_cast<u16>(lines[y] >> (16 * i));
                w.line_x1[i][y] = static_cast<u8>(h >> 8);
                w.line_x2[i][y] = static_cast<u8>(h);
                w.line_carry[i][y] = y > 0 && (lines[y - 1] >> (16 * i + 8) & 0xFF) > (lines[y - 1] >> (16 * i) & 0xFF);
            }
    }
    return w;
}

BlendParams read_blend(int engine) {
    const u32 base = engine ? 0x04001000 : 0x04000000;
    const u16 cnt = reg16(base + 0x50), alpha = reg16(base + 0x52);
    BlendParams b;
    b.mode = (cnt >> 6) & 3;
    b.first = cnt & 0x3F;
    b.second = (cnt >> 8) & 0x3F;
    // The fields are five bits wide but the weights stop at 16, the full weight: a register value
    // of 0x101F gives eva 31, cut to 16, and evb 16.
    b.eva = std::min(alpha & 0x1F, 16);
    b.evb = std::min((alpha >> 8) & 0x1F, 16);
    static const bool blend_off = switch_nonzero_on("VORNAX_BLEND_OFF");
    b.off = blend_off;
    return b;
}

namespace {
bool window_x_test(const WindowState& w, int i, int x, int y) {
    if (!w.per_line) return x >= w.x1[i] && x < w.x2[i];
    const int x1 = w.line_x1[i][y], x2 = w.line_x2[i][y];
    const bool carry = w.line_carry[i][y];
    // A carried window is already open at column 0 and closes at x2. With x1 = 200 and x2 = 16,
    // columns 200 to 255 are inside, and columns 0 to 15 as well if the line before carried over.
    // Equal edges open nothing new and leave just the carried part.
    if (x1 < x2) return (x >= x1 && x < x2) || (x < x1 && carry);
    if (x1 > x2) return x >= x1 || (x < x2 && carry);
    return x < x2 && carry;
}
}  // namespace

// The first region that holds the pixel wins: window 0, window 1, the object window, then outside.
// Bits 0 to 4 of the answer admit the layers and bit 5 the colour effects, so with no window
// active 0x3F allows everything.
u8 window_bits(const WindowState& w, int x, int y) {
    if (!w.active) return 0x3F;
    for (int i = 0; i < 2; ++i)
        if (w.enabled[i] && y >= w.y1[i] && y < w.y2[i] && window_x_test(w, i, x, y)) return w.inside[i];
    if (w.objwin_enabled && w.objwin_mask && w.objwin_mask[y * kQvWidth + x]) return w.objwin_inside;
    return w.outside;
}

void window_bits_row(const WindowState& w, int y, u8* out) {
    if (!w.active) {
        std::memset(out, 0x3F, kQvWidth);
        return;
    }
    for (int x = 0; x < kQvWidth; ++x) out[x] = window_bits(w, x, y);
}

u32 enga_sample_bg(const BgLayer& l, int x, int y) {
    // The map is 256 or 512 pixels wide, a power of two, so the AND wraps the scrolled position
    // around it.
    const int px = (x + l.hofs) & (l.width_tiles * 8 - 1);
    const int py = (y + l.vofs) & (l.height_tiles * 8 - 1);
    // The map is stored in blocks of 32 x 32 entries. In a map 64 tiles wide, px = 300 and py = 10
    // lie in block 1, and the entry is 1024 + 1 * 32 + 5 = 1061, two bytes each.
    const int block = (py / 256) * (l.width_tiles / 32) + px / 256;
    const u16 e = mem16(l.screen_base + 2u * static_cast<u32>(block * 1024 + ((py / 8) % 32) * 32 + (px / 8) % 32));
    const u32 tile = e & 0x3FF;
    int col = px % 8, row = py % 8;
    if (e & 0x400) col = 7 - col;
    if (e & 0x800) row = 7 - row;
    u32 index;
    if (l.bpp8) {
        index = mem8(l.char_base + tile * 64 + static_cast<u32>(row * 8 + col));
    } else {
        const u8 byte = mem8(l.char_base + tile * 32 + static_cast<u32>(row * 4 + col / 2));
        const u32 nibble = (col & 1) ? byte >> 4 : byte & 15u;
        // Tested before the bank is added: colour 0 of bank 3 would become index 48 and pass the
        // test below, although it is transparent.
        if (!nibble) return 0;
        index = (e >> 12) * 16u + nibble;
    }
    if (!index) return 0;
    // Callers take 0 as transparent, so the host word of an opaque colour must not be 0.
    return qv_color_to_host(mem16(kBgPalette + 2 * index));
}

void enga_bg_pass_reference(EngineACell* cells, const BgLayer* layers, u32 layer_mask, const WindowState& w,
                            const BlendParams& b) {
    // Runs from back to front: priority 3 first, and within one priority background 3 first. A
    // later layer overwrites the cell, so at equal priority the lower background number ends up on
    // top.
    for (int prio = 3; prio >= 0; --prio)
        for (int n = 3; n >= 0; --n) {
            const BgLayer& l = layers[n];
            if (!l.enabled || l.priority != prio || !(layer_mask & (1u << n))) continue;
            for (int y = 0; y < kQvHeight; ++y)
                for (int x = 0; x < kQvWidth; ++x) {
                    const u8 wb = window_bits(w, x, y);
                    if (!(wb & (1u << n))) continue;
                    u32 colour = enga_sample_bg(l, x, y);
                    if (!colour) continue;
                    EngineACell& c = cells[y * kQvWidth + x];
                    // The cell holds what has been drawn so far, so the second target is the layer
                    // directly beneath, perhaps already blended itself. A cell that is not set has
                    // no layer beneath it and takes the plain colour.
                    if (!b.off && b.mode == 1 && (wb & 0x20) && (b.first & (1u << n)) && c.set &&
                        (b.second & (1u << c.layer)))
                        colour = blend_alpha(colour, c.colour, b.eva, b.evb);
                    c.colour = colour;
                    c.set = 1;
                    c.layer = static_cast<u8>(n);
                    c.priority = static_cast<u8>(prio);
                }
        }
}

namespace {

// The eight texels of one row of a tile into out[0..7], from the right when
// the map entry flips the tile.
inline void whole_tile(const BgLayer& l, u32 tile, int row, u16 e, const u32* pal8, const u32* pal4, u32* out) {
    const bool flip = e & 0x400;
    if (l.bpp8) {
        const u8* t = mem(l.char_base + tile * 64 + static_cast<u32>(row * 8));
        if (flip)
            for (int k = 0; k < 8; ++k) out[7 - k] = pal8[t[k]];
        else
            for (int k = 0; k < 8; ++k) out[k] = pal8[t[k]];
        return;
    }
    const u8* t = mem(l.char_base + tile * 32 + static_cast<u32>(row * 4));
    const u32* pal = pal4 + (e >> 12) * 16;
    if (flip) {
        for (int k = 0; k < 4; ++k) {
            // The low nibble is the left texel of its pair, so in a flipped tile byte 0 fills
            // out[7] and then out[6].
            out[7 - 2 * k] = pal[t[k] & 15];
            out[6 - 2 * k] = pal[t[k] >> 4];
        }
    } else {
        for (int k = 0; k < 4; ++k) {
            out[2 * k] = pal[t[k] & 15];
            out[2 * k + 1] = pal[t[k] >> 4];
        }
    }
}

// The frontmost opaque layer of each pixel of a row into its cell, where no
// blend can happen: four pixels at a time, each layer from the back replacing
// the colour and the cell's set, layer and priority bytes where it is opaque
// and the window shows it; a cell no layer covers keeps its words, and every
// cell keeps its message-box byte.
void front_layers_row(EngineACell* row, const u32 (*lines)[kQvWidth], int count, const u8* bits,
                      const u8* layer_bit, const u8* layer_id, const u8* layer_prio) {
    static_assert(sizeof(EngineACell) == 8 && kQvWidth % 4 == 0, "four cells are two 16-byte words");
    __m128i tags[4], want[4];
    for (int k = 0; k < count; ++k) {
        // A tag is laid out like a cell's second word: set, layer, priority, then a zero byte
        // where the message-box byte sits. Layer 3 with priority 2 gives 0x00020301. The set byte
        // keeps a tag from being 0, so 0 can stand for no layer.
        tags[k] = _mm_set1_epi32(static_cast<int>(1u | u32{layer_id[k]} << 8 | u32{layer_prio[k]} << 16));
        want[k] = _mm_set1_epi32(layer_bit[k]);
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i msgbox = _mm_set_epi32(static_cast<int>(0xFF000000u), 0, static_cast<int>(0xFF000000u), 0);
    for (int x = 0; x < kQvWidth; x += 4) {
        int window_word;
        std::memcpy(&window_word, bits + x, 4);
        // Widens the four window bytes to one 32-bit lane per pixel, to match the colours and
        // tags.
        const __m128i window = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(window_word), zero), zero);
        __m128i colour = zero, tag = zero;
        for (int k = 0; k < count; ++k) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[k] + x));
            const __m128i hidden = _mm_or_si128(_mm_cmpeq_epi32(c, zero),
                                                _mm_cmpeq_epi32(_mm_and_si128(window, want[k]), zero));
            // Where the layer is hidden the earlier result stays, elsewhere the layer replaces it.
            // The layers come from back to front, so the last visible one remains.
            colour = _mm_or_si128(_mm_and_si128(hidden, colour), _mm_andnot_si128(hidden, c));
            tag = _mm_or_si128(_mm_and_si128(hidden, tag), _mm_andnot_si128(hidden, tags[k]));
        }
        const __m128i none = _mm_cmpeq_epi32(tag, zero);
        __m128i* cells = reinterpret_cast<__m128i*>(row + x);
        // Doubles each pixel's flag to cover the eight bytes of its cell: pixels 0 and 1 in the
        // low half, 2 and 3 in the high half.
        const __m128i none_lo = _mm_unpacklo_epi32(none, none), none_hi = _mm_unpackhi_epi32(none, none);
        const __m128i old_lo = _mm_loadu_si128(cells), old_hi = _mm_loadu_si128(cells + 1);
        // Interleaving colour and tag gives the cell layout. Old bytes survive where no layer
        // shows and in the message-box byte; the tag's zero byte there keeps the OR from changing
        // it.
        _mm_storeu_si128(cells, _mm_or_si128(_mm_and_si128(old_lo, _mm_or_si128(none_lo, msgbox)),
                                             _mm_andnot_si128(none_lo, _mm_unpacklo_epi32(colour, tag))));
        _mm_storeu_si128(cells + 1, _mm_or_si128(_mm_and_si128(old_hi, _mm_or_si128(none_hi, msgbox)),
                                                 _mm_andnot_si128(none_hi, _mm_unpackhi_epi32(colour, tag))));
    }
}

// One row of a text background: 0 where transparent. `pal8` and `pal4` are the
// BG palette as host pixels with the transparent entries 0 (entry 0, and for
// 4 bpp every bank's entry 0), so a tile row decodes without branches.
void bg_row(const BgLayer& l, int y, const u32* pal8, const u32* pal4, u32* out) {
    const int wmask = l.width_tiles * 8 - 1;
    const int py = (y + l.vofs) & (l.height_tiles * 8 - 1);
    const int blocks_across = l.width_tiles / 32;
    // All tiles of a screen row share one map row, so this part of the address is worked out once
    // and the loop adds just the column.
    const u32 row_base = l.screen_base + 2u * static_cast<u32>((py / 256) * blocks_across * 1024 + ((py / 8) % 32) * 32);
    const int trow = py % 8;
    u32 texels[8];
    int x = 0;
    while (x < kQvWidth) {
        const int px = (x + l.hofs) & wmask;
        const int first = px & 7;
        // Ends at the tile border or at the edge of the row. A scroll of 3 gives a span of 5, then
        // 31 whole tiles, then a last span of 3, 256 pixels in all.
        const int span = std::min(8 - first, kQvWidth - x);
        const u16 e = mem16(row_base + 2u * static_cast<u32>((px / 256) * 1024 + (px / 8) % 32));
        const u32 tile = e & 0x3FF;
        const int row = (e & 0x800) ? 7 - trow : trow;
        if (span == 8) {
            // A whole tile: its texels go straight to their columns.
            whole_tile(l, tile, row, e, pal8, pal4, out + x);
            x += 8;
            continue;
        }
        if (l.bpp8) {
            const u8* t = mem(l.char_base + tile * 64 + static_cast<u32>(row * 8));
            for (int k = 0; k < 8; ++k) texels[k] = pal8[t[k]];
        } else {
            const u8* t = mem(l.char_base + tile * 32 + static_cast<u32>(row * 4));
            const u32* pal = pal4 + (e >> 12) * 16;
            for (int k = 0; k < 4; ++k) {
                texels[2 * k] = pal[t[k] & 15];
                texels[2 * k + 1] = pal[t[k] >> 4];
            }
        }
        // A flipped tile reads its texels from the right: 7 - m is m ^ 7.
        const int flip = (e & 0x400) ? 7 : 0;
        // With first = 3 in a flipped tile, the first pixel comes from texel 3 ^ 7 = 4, the next
        // from texel 3.
        for (int k = 0; k < span; ++k) out[x + k] = texels[(first + k) ^ flip];
        x += span;
    }
}

}  // namespace

void enga_bg_pass_fast(EngineACell* cells, const BgLayer* layers, u32 layer_mask, const WindowState& w,
                       const BlendParams& b) {
    int list[4];
    int count = 0;
    // This must be the same back-to-front order as in enga_bg_pass_reference, since both the layer
    // on top and the blending depend on it.
    for (int prio = 3; prio >= 0; --prio)
        for (int n = 3; n >= 0; --n)
            if (layers[n].enabled && layers[n].priority == prio && (layer_mask & (1u << n))) list[count++] = n;
    if (!count) return;
    u32 pal8[256], pal4[256];
    // Converted once per pass, so bg_row looks up finished host pixels. The zeros put in
    // afterwards mark the transparent entries: index 0 for 8 bits per texel, the first of each 16
    // for 4 bits.
    for (int i = 0; i < 256; ++i) pal8[i] = pal4[i] = qv_color_to_host(mem16(kBgPalette + 2u * static_cast<u32>(i)));
    pal8[0] = 0;
    for (int i = 0; i < 256; i += 16) pal4[i] = 0;
    // Static storage shared by all calls, so two passes must not run at the same time.
    static u32 lines[4][kQvWidth];
    u8 bits[kQvWidth];
    const bool may_blend = !b.off && b.mode == 1;
    bool any_first = false;
    u8 layer_bit[4], layer_id[4], layer_prio[4];
    for (int k = 0; k < count; ++k) {
        layer_bit[k] = static_cast<u8>(1u << list[k]);
        layer_id[k] = static_cast<u8>(list[k]);
        layer_prio[k] = static_cast<u8>(layers[list[k]].priority);
        // Blending needs a listed layer as first target. If there is none, each cell simply ends
        // as its frontmost visible layer and front_layers_row can do the whole row.
        any_first = any_first || (may_blend && (b.first & layer_bit[k]));
    }
    for (int y = 0; y < kQvHeight; ++y) {
        window_bits_row(w, y, bits);
        for (int k = 0; k < count; ++k) bg_row(layers[list[k]], y, pal8, pal4, lines[k]);
        EngineACell* row = cells + y * kQvWidth;
        if (!any_first) {
            front_layers_row(row, lines, count, bits, layer_bit, layer_id, layer_prio);
            continue;
        }
        for (int k = 0; k < count; ++k) {
            const int n = list[k];
            const u32 bit = 1u << n;
            const u32* line = lines[k];
            const u8 prio = static_cast<u8>(layers[n].priority);
            const bool first = may_blend && (b.first & bit);
            for (int x = 0; x < kQvWidth; ++x) {
                u32 colour = line[x];
                if (!colour || !(bits[x] & bit)) continue;
                EngineACell& c = row[x];
                // The same conditions as in the reference pass. A change to one has to be made in
                // the other, or VORNAX_TWOD_VERIFY reports the cells as different.
                if (first && (bits[x] & 0x20) && c.set && (b.second & (1u << c.layer)))
                    colour = blend_alpha(colour, c.colour, b.eva, b.evb);
                c.colour = colour;
                c.set = 1;
                c.layer = static_cast<u8>(n);
                c.priority = prio;
            }
        }
    }
}

int enga_display_answer() { return state().display_answer; }
u32 enga_composite_number() { return static_cast<u32>(state().composites); }

long enga_verify_mismatches() { return state().verify_differ; }
void enga_verify_exit_report() { verify_exit_report(); }

// Composes one frame in a fixed order: the lift and display registers, the windows and brightness
// mask, the background cells, the object pass, and last the blit into `picture`. Each stage reads
// what the ones before it left in the cells or the state, so they cannot be swapped freely.
void enga_compose_frame(u32* picture) {
    static const Switches sw;
    State& s = state();
    if (!picture || !memory_ready()) return;
    ++s.composites;
    // This and the reset of bright_built come before the early returns below, so a blanked or
    // empty frame does not go on offering the lift or the mask of the frame before.
    lift_setup(s);
    s.bright_built = false;

    s.display_answer = graph_block_tail();
    if (s.display_answer != 0) {
        oam_load_early();
        if (!sw.no_publish) {
            const u32 d = reg32(kDispcnt);
            // Replaces bits 8 to 12 alone, the enable bits of the four backgrounds and the
            // objects: a layer mask of 0x13 stores 0x1300 there.
            io_write(kDispcnt, (d & ~0x1F00u) | static_cast<u32>(game_display_layer_mask(0) & 0x1F) << 8, 4);
        }
    }
    // Read after the write above, so that the whole composition uses the layer bits just
    // published.
    const u32 dispcnt = reg32(kDispcnt);
    enga_trace_registers(static_cast<u32>(s.composites), dispcnt, s.display_answer, sw.no_publish);
    if (dispcnt & 0x80) return;  // forced blank: the 3D picture stays as it is

    BgLayer layers[4];
    bool any_bg = false;
    for (int n = 0; n < 4; ++n) {
        layers[n] = enga_read_bg_layer(n, dispcnt);
        any_bg = any_bg || layers[n].enabled;
    }
    const BlendParams blend = read_blend(0);
    // With no background to draw and the objects off, no cell is drawn and the stored cells stay
    // as they were. Brightness may still apply to the 3D picture and the backdrop, so the mask is
    // built before leaving.
    if (!any_bg && !(dispcnt & 0x1000)) {
        const WindowState w = read_windows(0, dispcnt, false, nullptr);
        if (brightness_needs_mask(sw, w, blend)) brightness_mask_build(s, dispcnt, w, blend);
        return;
    }
    const u8* objwin = enga_objwin_mask(dispcnt);
    const WindowState w = read_windows(0, dispcnt, true, objwin);
    if (brightness_needs_mask(sw, w, blend)) brightness_mask_build(s, dispcnt, w, blend);

    clear_set_bytes(s.cells);
    if (sw.verify) {
        if (!s.reference) s.reference = new (std::nothrow) EngineACell[kQvCells];
        if (s.reference && !s.verify_report_registered) {
            s.verify_report_registered = true;
            std::atexit(verify_exit_report);
        }
    }
    const bool compare = sw.verify && s.reference;
    // Copied after the set bytes are cleared, so both passes start from the same cells, the
    // message-box bytes included.
    if (compare) std::memcpy(s.reference, s.cells, sizeof s.cells);
    if (sw.old)
        enga_bg_pass_reference(s.cells, layers, sw.layers, w, blend);
    else
        enga_bg_pass_fast(s.cells, layers, sw.layers, w, blend);
    if (compare) {
        enga_bg_pass_reference(s.reference, layers, sw.layers, w, blend);
        // Compared before the object pass changes the cells, so a difference always comes from the
        // background passes.
        verify_compare(s, dispcnt);
    }

    if ((dispcnt & 0x1000) && (sw.layers & 0x10)) enga_obj_pass(s.cells, dispcnt, blend, w, picture);

    const bool wide = picture_is_wide;
    const bool centred = ppu_qv_aspect() || (dispcnt & 0x108) != 0x108;
    // Components are looked for only in a wide picture whose cells are not centred, which means
    // that the 3D layer is showing. The last argument is the number of host columns left over
    // beside the 256 blocks.
    if (wide && !centred && !sw.bandsplit) {
        int left = 96, right = 160;
        hud_bands(&left, &right);
        const int r = picture_height / kQvHeight;
        enga_hud_components(s.cells, left, right, picture_width - kQvWidth * r);
    }
    u32 counts[2] = {0, 0};
    // A null count pointer saves the look at the coverage and also keeps the plain blit possible,
    // which is not used while counting.
    blit(s, picture, dispcnt, w, blend, wide, centred, sw, enga_trace_counts_3d() ? counts : nullptr);
    enga_trace_composed(s.cells, layers, sw.layers, w.objwin_enabled ? objwin : nullptr, counts[0], counts[1]);
}

bool lift_ready() { return state().lift; }
// Null unless the latest composition set up a lift. The pixels mean something only where lift_mask
// holds 1.
const u32* lift_picture() { return state().lift ? state().lift_pic : nullptr; }
const u8* lift_mask() { return state().lift ? state().lift_msk : nullptr; }

void brightness_mask_mark_rect(int x0, int y0, int x1, int y1) {
    State& s = state();
    // Without a mask enga_brightness_apply already changes all pixels, so there is nothing to
    // mark.
    if (!s.bright_built) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, picture_width);
    y1 = std::min(y1, picture_height);
    for (int y = y0; y < y1; ++y)
        if (x1 > x0) std::memset(s.bright_mask + static_cast<std::size_t>(y) * PICTURE_STRIDE + x0, 1,
                                 static_cast<std::size_t>(x1 - x0));
}

bool enga_brightness_level(int* level, int* up) {
    const int mode = (reg16(0x04000050) >> 6) & 3;
    const int y = std::min(reg16(0x04000054) & 0x1F, 16);
    // On false neither output is written, so the caller's values stay. Mode 2 brightens and mode 3
    // darkens; levels above 16 count as 16.
    if ((mode != 2 && mode != 3) || y == 0) return false;
    *level = y;
    *up = mode == 2;
    return true;
}

// Changes the picture in place, so a second call would apply the effect again. It belongs after
// the composition, when blit has brought the mask up to date.
void enga_brightness_apply(u32* picture, int width, int height) {
    int level = 0, up = 0;
    if (!picture || !enga_brightness_level(&level, &up)) return;
    width = std::min(width, PICTURE_STRIDE);
    height = std::min(height, PICTURE_MAX_ROWS);
    const State& s = state();
    const u8* mask = s.bright_built ? s.bright_mask : nullptr;
    u8 lut[256];
    // At level 8 a channel of 100 becomes 100 + (155 * 8 >> 4) = 177 when brightening and 100 - 50
    // = 50 when darkening. Level 16 gives 255 or 0.
    for (int c = 0; c < 256; ++c)
        lut[c] = static_cast<u8>(up ? c + ((255 - c) * level >> 4) : c - (level * c >> 4));
    // Four pixels at a time, each channel widened to 16 bits: brightening adds
    // (255 - c) x level / 16 to c, darkening takes c x level / 16 from it
    // (the table's rule); a pixel the mask leaves out keeps its word.
    const __m128i zero = _mm_setzero_si128(), white = _mm_set1_epi16(255), y16 = _mm_set1_epi16(static_cast<short>(level));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto change = [&](__m128i half) {
        const __m128i part = up ? _mm_sub_epi16(white, half) : half;
        // The largest product is 255 * 16 = 4080, which fits a 16-bit lane, so the low half of the
        // multiplication is exact.
        const __m128i step = _mm_srli_epi16(_mm_mullo_epi16(part, y16), 4);
        return up ? _mm_add_epi16(half, step) : _mm_sub_epi16(half, step);
    };
    for (int y = 0; y < height; ++y) {
        u32* row = picture + static_cast<std::size_t>(y) * PICTURE_STRIDE;
        const u8* m = mask ? mask + static_cast<std::size_t>(y) * PICTURE_STRIDE : nullptr;
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            __m128i keep = zero;
            if (m) {
                u32 bytes;
                std::memcpy(&bytes, m + x, 4);
                // Four pixels that are all left out are skipped without reading or writing the
                // picture.
                if (bytes == 0) continue;
                const __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), zero), zero);
                keep = _mm_cmpeq_epi32(b, zero);
            }
            __m128i* at = reinterpret_cast<__m128i*>(row + x);
            const __m128i p = _mm_loadu_si128(at);
            // The alpha byte goes through the same change as the colours, so it is forced back to
            // 255 here. Pixels kept by the mask take the old word, alpha included.
            const __m128i out = _mm_or_si128(
                _mm_packus_epi16(change(_mm_unpacklo_epi8(p, zero)), change(_mm_unpackhi_epi8(p, zero))), alpha);
            _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(keep, p), _mm_andnot_si128(keep, out)));
        }
        // Handles the last one to three pixels when the width is no multiple of four. The table
        // must round like the vector code, or the right edge would show a different shade.
        for (; x < width; ++x) {
            if (m && !m[x]) continue;
            const u32 p = row[x];
            row[x] = 0xFF000000u | static_cast<u32>(lut[(p >> 16) & 0xFF]) << 16 |
                     static_cast<u32>(lut[(p >> 8) & 0xFF]) << 8 | lut[p & 0xFF];
        }
    }
}
