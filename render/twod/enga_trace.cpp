// Engine A's traces: the register and layer trace ("[engA]"), the message
// composition report ("[msgcomp]": raw registers once, frames that cover more
// than before, and the attribution of the last composed frame at exit), and
// the message-box step with its optional "[dialogue]" line.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/settings/env_switch.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/twod.h"
#include "render/twod/twod_internal.h"
#include "render/twod/twod_memory.h"
#include "render/twod/twod_services.h"

using namespace twod;

namespace {

// Indexed by EngineACell::layer: 0 to 3 are the backgrounds and 4 is the sprite layer, the same
// order as the LayerCount arrays.
constexpr const char* kLayerNames[5] = {"BG0", "BG1", "BG2", "BG3", "OBJ"};

// The members take their values when the object is built, so a change to the environment after the
// first use of switches() has no effect.
struct TraceSwitches {
    bool layers = switch_nonzero_on("VORNAX_ENGA_LAYERS");
    bool msgcomp = switch_present("VORNAX_MSG_COMPOSITE_DEBUG");
    bool dialogue = switch_present("VORNAX_DIALOGUE_TRACE");
    bool prio3d_off = switch_nonzero_on("VORNAX_3D_PRIORITY_OFF");
};

const TraceSwitches& switches() {
    static const TraceSwitches s;
    return s;
}

// Carries values between the entry points: enga_trace_registers stores frame and dispcnt,
// enga_trace_composed prints with them and adds the layer totals, and exit_report reads what the
// last composed frame left.
struct TraceState {
    u32 frame = 0;
    bool hash_valid = false;
    u32 hash = 0;
    bool raw_printed = false;
    // High-water mark of covered cells; frame_lines runs when a frame exceeds it, or while the
    // message box is past step 3.
    u32 best_cells = 0;
    u32 composed = 0;       // frames that reached the layer pass
    u32 layer_mask = 0x1F;
    u32 kept_3d = 0, buried_3d = 0;
    u32 objwin_cells = 0;
    u32 dispcnt = 0;
    bool exit_registered = false;
};

TraceState& trace() {
    static TraceState t;
    return t;
}

// The size in pixels of a BG from its control register.
void bg_size(u16 cnt, int* w, int* h) {
    *w = (cnt & 0x4000) ? 512 : 256;
    *h = (cnt & 0x8000) ? 512 : 256;
}

void register_lines(u32 f, u32 dispcnt, u8 d45c, bool changed) {
    std::fprintf(stderr, "[engA] f%u DISPCNT=%08x d45c=%02x enables=%02x bg0_3d=%d%s\n", f, dispcnt, d45c,
                 (dispcnt >> 8) & 0x1F, (dispcnt >> 3) & 1, changed ? " CHANGED" : "");
    for (int n = 0; n < 4; ++n) {
        const u16 cnt = reg16(0x04000008 + 2u * static_cast<u32>(n));
        // Bits 8 to 11 of DISPCNT enable BG0 to BG3, so the bit for background n is 0x100 << n.
        // Bit 3 turns BG0 into the 3D layer, but it is shown as such only if BG0 is enabled.
        const bool on = dispcnt & (0x100u << n);
        const char* state = !on ? "off" : (n == 0 && (dispcnt & 8)) ? "3D" : "ON";
        int w = 0, h = 0;
        bg_size(cnt, &w, &h);
        // The control register picks the map in 2 KB steps and the tiles in 16 KB steps, and
        // DISPCNT adds a 64 KB step to each. With those DISPCNT fields zero, cnt=0704 gives screen
        // 06003800 (7 * 0x800) and chars 06004000 (1 * 0x4000).
        const u32 screen = 0x06000000 + ((cnt >> 8) & 31) * 0x800u + ((dispcnt >> 27) & 7) * 0x10000u;
        const u32 chars = 0x06000000 + ((cnt >> 2) & 15) * 0x4000u + ((dispcnt >> 24) & 7) * 0x10000u;
        std::fprintf(stderr, "[engA] f%u   BG%d %-8s cnt=%04x prio=%d bpp%d %dx%d screen=%08x chars=%08x ofs(%d,%d)\n", f,
                     n, state, cnt, cnt & 3, (cnt & 0x80) ? 8 : 4, w, h, screen, chars,
                     reg16(0x04000010 + 4u * static_cast<u32>(n)) & 0x1FF,
                     reg16(0x04000012 + 4u * static_cast<u32>(n)) & 0x1FF);
    }
}

// Pixels, first and last row and pixels in rows 0..31 of each layer's cells.
struct LayerCount {
    u32 px = 0, top_rows = 0;
    int first_row = -1, last_row = -1;
    // The box starts inside out so that the first cell sets all four edges. A layer without cells
    // keeps these values, so check px before using the box or the rows.
    int x0 = kQvWidth, y0 = kQvHeight, x1 = -1, y1 = -1;
};

// Adds to out without clearing it, so the caller must pass five freshly initialised entries; only
// *msgbox is reset here.
void count_layers(const EngineACell* cells, LayerCount* out, u32* msgbox) {
    *msgbox = 0;
    for (int y = 0; y < kQvHeight; ++y)
        for (int x = 0; x < kQvWidth; ++x) {
            const EngineACell& c = cells[y * kQvWidth + x];
            // Besides skipping empty cells, this keeps the layer number within the five entries of
            // out. Cells dropped here are missing from the message-box count too.
            if (!c.set || c.layer > 4) continue;
            LayerCount& l = out[c.layer];
            ++l.px;
            if (y < 32) ++l.top_rows;
            // Rows are visited from top to bottom, so the first hit is the top row and the last
            // overwrite is the bottom one.
            if (l.first_row < 0) l.first_row = y;
            l.last_row = y;
            l.x0 = std::min(l.x0, x);
            l.x1 = std::max(l.x1, x);
            l.y0 = std::min(l.y0, y);
            l.y1 = std::max(l.y1, y);
            if (c.msgbox) ++*msgbox;
        }
}

// The strip comparison of a background: the 32 rows above the screen against
// the top 32 rows of the screen.
void strip_line(u32 f, int n, const BgLayer& l) {
    const int rows = l.height_tiles * 8;
    // The remainder of a negative number is negative in C++, hence the second wrap. With 256 rows
    // and vofs 0, row -32 becomes 224 and row -1 becomes 255. The height must not be zero.
    auto map_row = [&](int y) { return ((y + l.vofs) % rows + rows) % rows; };
    u32 above = 0, top = 0, agree = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < kQvWidth; ++x) {
            // A sample of 0 counts as transparent. Two transparent pixels also agree, so two blank
            // bands report full agreement; the 8192 in the text is 32 rows of 256 pixels.
            const u32 a = enga_sample_bg(l, x, y - 32), b = enga_sample_bg(l, x, y);
            above += a != 0;
            top += b != 0;
            agree += a == b;
        }
    std::fprintf(stderr,
                 "[engA] f%u   BG%d strip: engine rows -32..-1 are map rows %d..%d, %u/8192 opaque; engine rows 0..31 are map rows %d..%d, %u/8192 opaque; the two bands agree on %u/8192 pixels\n",
                 f, n, map_row(-32), map_row(-1), above, map_row(0), map_row(31), top, agree);
}

// Walks the 128 entries of object memory, 8 bytes apart, and passes the three attribute halfwords
// of each displayed sprite to enga_msgbox_sprite.
u32 message_box_sprites() {
    u32 n = 0;
    for (u32 slot = 0; slot < 128; ++slot) {
        const u32 at = 0x07000000 + slot * 8;
        const u16 a0 = mem16(at), a1 = mem16(at + 2), a2 = mem16(at + 4);
        // Bit 9 hides a sprite only while bit 8 is clear. With bit 8 set the sprite is affine and
        // bit 9 means double size, so 0x0200 is skipped and 0x0300 is kept.
        if ((a0 & 0x0300) == 0x0200) continue;
        n += enga_msgbox_sprite(a0, a1, a2);
    }
    return n;
}

void raw_lines(u32 dispcnt, int answer, bool no_publish, u8 d45c) {
    std::fprintf(stderr,
                 "[msgcomp] raw engA DISPCNT=%08x mode=%u fblank=%d BG0CNT=%04x BG1CNT=%04x BG2CNT=%04x BG3CNT=%04x d45c=%02x boxed=%u\n",
                 dispcnt, dispcnt & 7, (dispcnt >> 7) & 1, reg16(0x04000008), reg16(0x0400000A), reg16(0x0400000C),
                 reg16(0x0400000E), d45c, message_box_sprites());
    std::fprintf(stderr, "[msgcomp] BG0 is %s\n",
                 (dispcnt & 8) ? "3D LAYER, not composited here (the 3D frame is already in the framebuffer)"
                               : "an ordinary 2D text background");
    // The first matching reason wins: the switch hides an answer of 0, which in turn hides an
    // empty mask. Only the low five bits of d45c count, so 0x20 reads as nothing to publish.
    const char* publish = no_publish         ? "disabled by VORNAX_ENGINE_A_NO_PUBLISH"
                          : answer == 0      ? "skipped because the graphics block answered 0"
                          : (d45c & 0x1F) == 0 ? "nothing to publish"
                                               : "published";
    std::fprintf(stderr, "[msgcomp] layer mask %02x: %s\n", d45c, publish);
}

// The BG3 tiles, colour indices and palette banks on the screen, most used first.
void bg3_histograms(u32 f, const BgLayer& l) {
    // Static to keep 4 KB off the stack, which is why it has to be cleared on every call.
    static u32 tiles[1024];
    u32 indices[256] = {}, banks[16] = {};
    std::memset(tiles, 0, sizeof tiles);
    for (int y = 0; y < kQvHeight; ++y)
        for (int x = 0; x < kQvWidth; ++x) {
            // The mask wraps the scrolled position around the map and works only because map sizes
            // are powers of two, such as 255 for a width of 256.
            const int px = (x + l.hofs) & (l.width_tiles * 8 - 1);
            const int py = (y + l.vofs) & (l.height_tiles * 8 - 1);
            // The map is stored as blocks of 32x32 entries, placed left to right and then down. In
            // a 512x512 map, px=10 and py=300 fall in block 2, row 5, column 1, which is entry 2 *
            // 1024 + 5 * 32 + 1 = 2209.
            const int block = (py / 256) * (l.width_tiles / 32) + px / 256;
            const u16 e =
                mem16(l.screen_base + 2u * static_cast<u32>(block * 1024 + ((py / 8) % 32) * 32 + (px / 8) % 32));
            // Counts are per screen pixel, not per map entry, so a fully visible tile adds 64. The
            // low 10 bits of the entry are the tile, bits 10 and 11 the flips and the top four the
            // palette bank.
            ++tiles[e & 0x3FF];
            ++banks[e >> 12];
            int col = px % 8, row = py % 8;
            if (e & 0x400) col = 7 - col;
            if (e & 0x800) row = 7 - row;
            const u32 tile = e & 0x3FF;
            if (l.bpp8) {
                ++indices[mem8(l.char_base + tile * 64 + static_cast<u32>(row * 8 + col))];
            } else {
                // Each byte holds two pixels with the left one in the low nibble: column 5 reads
                // the high nibble of byte 2 in its row.
                const u8 byte = mem8(l.char_base + tile * 32 + static_cast<u32>(row * 4 + col / 2));
                ++indices[(col & 1) ? byte >> 4 : byte & 15];
            }
        }
    // Picks the largest remaining count up to six times. Zero counts are never listed, and a tie
    // goes to the lower index because the comparison is strict.
    auto top = [](const u32* counts, int n, char* out, std::size_t size) {
        std::size_t used = 0;
        out[0] = '\0';
        // Sized for the largest histogram, the 1024 tiles; a bigger n would run past it.
        bool taken[1024] = {};
        for (int k = 0; k < 6; ++k) {
            int best = -1;
            for (int i = 0; i < n; ++i)
                if (!taken[i] && counts[i] && (best < 0 || counts[i] > counts[best])) best = i;
            if (best < 0) break;
            taken[best] = true;
            const int w = std::snprintf(out + used, size - used, " %d:%u", best, counts[best]);
            // snprintf returns the length it wanted to write, so a result that does not fit ends
            // the list before used can pass the end of the buffer.
            if (w < 0 || static_cast<std::size_t>(w) >= size - used) break;
            used += static_cast<std::size_t>(w);
        }
    };
    char t[160], c[160];
    top(tiles, 1024, t, sizeof t);
    top(indices, 256, c, sizeof c);
    std::fprintf(stderr, "[msgcomp] f%u   BG3 tiles%s | characters%s | banks", f, t, c);
    for (int b = 0; b < 16; ++b) std::fprintf(stderr, " %u", banks[b]);
    std::fprintf(stderr, "\n");
}

void frame_lines(u32 f, u32 dispcnt, const BgLayer* layers, const LayerCount* counts, u32 total, u32 msgbox) {
    std::fprintf(stderr, "[msgcomp] f%u engA %u cells covered (BG0 %u, BG1 %u, BG2 %u, BG3 %u, OBJ %u; %u message-box), "
                 "DISPCNT=%08x\n",
                 f, total, counts[0].px, counts[1].px, counts[2].px, counts[3].px, counts[4].px, msgbox, dispcnt);
    for (int n = 0; n < 4; ++n) {
        const BgLayer& l = layers[n];
        if (!l.enabled) continue;
        std::fprintf(stderr, "[msgcomp] f%u   BG%d prio=%d bpp%d %dx%d screen=%08x chars=%08x ofs(%d,%d)\n", f, n,
                     l.priority, l.bpp8 ? 8 : 4, l.width_tiles * 8, l.height_tiles * 8, l.screen_base, l.char_base,
                     l.hofs, l.vofs);
    }
    if (layers[3].enabled) bg3_histograms(f, layers[3]);
}

// Runs through atexit. The 3D and object-window counts were saved by the last composed frame, but
// the cells, palette and WINOUT are read again here, so they show the state at exit.
void exit_report() {
    const TraceState& t = trace();
    std::fprintf(stderr, "[msgcomp] LAST COMPOSITED FRAME, per-layer attribution over %u composited frame(s), layer mask %02x\n",
                 t.composed, t.layer_mask);
    const EngineACell* cells = enga_cells();
    LayerCount counts[5];
    u32 msgbox = 0;
    count_layers(cells, counts, &msgbox);
    for (int k = 0; k < 5; ++k) {
        const LayerCount& l = counts[k];
        if (!l.px)
            std::fprintf(stderr, "[msgcomp]   %-3s %6u px\n", kLayerNames[k], 0u);
        else
            std::fprintf(stderr, "[msgcomp]   %-3s %6u px, box (%d,%d)-(%d,%d)\n", kLayerNames[k], l.px, l.x0, l.y0,
                         l.x1, l.y1);
    }
    std::fprintf(stderr, "[msgcomp]   3D  %6u px kept, %u px buried under a 2D layer in front of it (host %dx%d px)%s\n",
                 t.kept_3d, t.buried_3d, PICTURE_STRIDE, PICTURE_MAX_ROWS,
                 switches().prio3d_off ? "  [VORNAX_3D_PRIORITY_OFF=1]" : "");
    // Colour statistics: the share of near-black cells and the two most frequent colours.
    for (int k = 0; k < 5; ++k) {
        if (!counts[k].px) continue;
        u32 dark = 0, c1 = 0, n1 = 0, c2 = 0, n2 = 0;
        // Static because one entry for each cell is large for the stack. Despite its name,
        // distinct counts every collected cell, repeated colours included.
        static u32 colours[kQvCells];
        int distinct = 0;
        for (int i = 0; i < kQvCells; ++i) {
            const EngineACell& c = cells[i];
            if (!c.set || c.layer != k) continue;
            const u32 r = (c.colour >> 16) & 0xFF, g = (c.colour >> 8) & 0xFF, b = c.colour & 0xFF;
            // Near black means all three channels are below 0x20: 1F1F1F counts, 200000 does not.
            dark += r < 0x20 && g < 0x20 && b < 0x20;
            colours[distinct++] = c.colour;
        }
        // Sorting puts equal colours side by side, so the length of each run is the number of
        // pixels with that colour.
        std::sort(colours, colours + distinct);
        for (int i = 0; i < distinct;) {
            int j = i;
            while (j < distinct && colours[j] == colours[i]) ++j;
            const u32 n = static_cast<u32>(j - i);
            // A new leader pushes the old one into second place. Runs of 5, 9 and 7 end with n1=9
            // and n2=7: the 9 moves the 5 down, then the 7 replaces it.
            if (n > n1) {
                c2 = c1, n2 = n1;
                c1 = colours[i], n1 = n;
            } else if (n > n2) {
                c2 = colours[i], n2 = n;
            }
            i = j;
        }
        // The division is safe from zero because layers without pixels were skipped above; the
        // percentage is rounded down.
        std::fprintf(stderr, "[msgcomp]   %-3s colours: %u%% near black, most frequent %08x (%u px), then %08x (%u px)\n",
                     kLayerNames[k], dark * 100 / counts[k].px, c1, n1, c2, n2);
    }
    u32 nonzero = 0;
    for (u32 i = 0; i < 256; ++i) nonzero += mem16(0x05000000 + 2 * i) != 0;
    std::fprintf(stderr, "[msgcomp]   BG palette: %u non-zero entries", nonzero);
    for (u32 i = 0; i < 256; ++i)
        if (const u16 c = mem16(0x05000000 + 2 * i)) std::fprintf(stderr, " %u=%04x", i, c);
    std::fprintf(stderr, "\n");
    const u16 winout = reg16(0x0400004A);
    // The low six bits of WINOUT apply outside the windows and bits 8 to 13 inside the object
    // window. The DISPCNT bit comes from the last enga_trace_registers call.
    std::fprintf(stderr,
                 "[msgcomp]   OBJ WINDOW: DISPCNT bit 15 = %u, WINOUT %04x (out %02x, objwin-in %02x), mask covers %u/49152 px on the last frame\n",
                 (t.dispcnt >> 15) & 1, winout, winout & 0x3F, (winout >> 8) & 0x3F, t.objwin_cells);
}

}  // namespace

// Tied to the msgcomp switch alone because the 3D kept and buried counts are printed only in the
// exit report.
bool enga_trace_counts_3d() { return switches().msgcomp; }

// Has to run before enga_trace_composed for the same frame, which labels its lines with the frame
// number and DISPCNT stored here.
void enga_trace_registers(u32 frame, u32 dispcnt, int display_answer, bool no_publish) {
    const TraceSwitches& sw = switches();
    if (!sw.layers && !sw.msgcomp) return;
    TraceState& t = trace();
    t.frame = frame;
    t.dispcnt = dispcnt;
    const u8 d45c = game_display_layer_mask(0);
    if (sw.layers) {
        // Folds DISPCNT, the layer mask and each background's control and scroll registers into
        // one wrapping 32-bit value, so a change can be noticed without keeping a copy of them
        // all.
        u32 h = dispcnt ^ (static_cast<u32>(d45c) << 3);
        for (int n = 0; n < 4; ++n)
            h = reg16(0x04000008 + 2u * static_cast<u32>(n)) + reg16(0x04000012 + 4u * static_cast<u32>(n)) * 13u +
                reg16(0x04000010 + 4u * static_cast<u32>(n)) * 7u + h * 131u;
        const bool changed = !t.hash_valid || h != t.hash;
        t.hash = h;
        t.hash_valid = true;
        // The first call always counts as changed. After that, lines appear on a change and on
        // each frame number divisible by 60, where an unchanged state lacks the CHANGED mark.
        if (changed || frame % 60 == 0) register_lines(frame, dispcnt, d45c, changed);
    }
    if (sw.msgcomp && !t.raw_printed) {
        t.raw_printed = true;
        raw_lines(dispcnt, display_answer, no_publish, d45c);
    }
}

void enga_trace_composed(const EngineACell* cells, const BgLayer* layers, u32 layer_mask, const u8* objwin_mask,
                         u32 kept_3d, u32 buried_3d) {
    const TraceSwitches& sw = switches();
    if (!sw.layers && !sw.msgcomp) return;
    TraceState& t = trace();
    LayerCount counts[5];
    u32 msgbox = 0;
    count_layers(cells, counts, &msgbox);
    if (sw.layers) {
        for (int k = 0; k < 5; ++k)
            if (counts[k].px)
                std::fprintf(stderr, "[engA] f%u   %-3s %6u px, rows %d..%d, %u of them in engine rows 0..31\n", t.frame,
                             kLayerNames[k], counts[k].px, counts[k].first_row, counts[k].last_row,
                             counts[k].top_rows);
        for (int n = 0; n < 4; ++n)
            if (layers[n].enabled) strip_line(t.frame, n, layers[n]);
    }
    if (!sw.msgcomp) return;
    ++t.composed;
    t.layer_mask = layer_mask;
    t.kept_3d = kept_3d;
    t.buried_3d = buried_3d;
    // Cleared first so that a frame without an object-window mask reports 0 instead of the
    // previous count.
    t.objwin_cells = 0;
    if (objwin_mask)
        for (int i = 0; i < kQvCells; ++i) t.objwin_cells += objwin_mask[i] != 0;
    // Registered once, on the first composed frame, so a run that never composes one prints no
    // exit report.
    if (!t.exit_registered) {
        t.exit_registered = true;
        std::atexit(exit_report);
    }
    u32 total = 0;
    for (const LayerCount& c : counts) total += c.px;
    MessageBoxTrace box;
    // The step is looked at only if message_box_trace succeeds. Past step 3 each composed frame is
    // printed, even when it covers less than the best one.
    const bool message_past_3 = message_box_trace(&box) && box.step > 3;
    if (total > t.best_cells || message_past_3) {
        // The maximum matters when the message box forced the print: with a best of 30000 and a
        // total of 12000, the mark stays at 30000.
        t.best_cells = std::max(t.best_cells, total);
        frame_lines(t.frame, t.dispcnt, layers, counts, total, msgbox);
    }
}

// The step runs whether or not tracing is on, and comes first, so the printed line shows the state
// after it.
void dialogue_step_traced() {
    message_box_step();
    if (!switches().dialogue) return;
    // Counts calls made with the dialogue switch on, not video frames.
    static u32 tick = 0;
    const u32 now = tick++;
    MessageBoxTrace box;
    // When there is no state to read, a value-initialised box is used, so nothing left by the
    // failed call gets printed.
    if (!message_box_trace(&box)) box = {};
    // Prints ticks 0, 10, 20 and so on, plus every tick with a nonzero pressed value, so input
    // between the samples is not lost.
    if (now % 10 != 0 && box.pressed == 0) return;
    std::fprintf(stderr, "[dialogue] tick=%u active=%u step=%u wait=%u pressed=%04x owner=%u session=%u player=%u\n", now,
                 box.active, box.step, box.wait, box.pressed, box.owner, box.session, box.player);
}
