// The HUD in a wide picture: the composed cells are grouped into pieces (a
// dilation joins nearby cells, one raster pass with union-find labels them),
// and each piece is moved as a whole to the picture's left edge, its right edge
// or the centre by where its centre lies on the console screen.

#include <cstdio>
#include <cstring>

#include "platform/env.h"
#include "render/twod/twod.h"

namespace {

// Decides the picture column of each composed screen cell when the picture is wider than the
// scaled screen by extra pixels. enga_hud_components rebuilds the marks, labels and offsets in one
// shared Hud; hud_cell_column then only looks its cell up there, so the pass has to run first, on
// the same cells and with the same extra. Two band limits decide the side, 96 and 160 unless the
// environment gives others.
constexpr int kMaxLabels = 4096;

struct Hud {
    u8 marked[kQvCells];
    u8 copy[kQvCells];
    u16 label[kQvCells];
    u16 parent[kMaxLabels];
    s16 min_col[kMaxLabels];
    s16 max_col[kMaxLabels];
    int offset[kMaxLabels];
};

Hud& hud() {
    // The parentheses zero the arrays, so before the first pass label 0 and offset 0 are read.
    static Hud* h = new Hud();
    return *h;
}

bool hud_cell(const EngineACell& c) { return c.set && c.layer != 3 && !(c.layer == 4 && c.msgbox); }

u16 root_of(Hud& h, u16 l) {
    u16 r = l;
    while (h.parent[r] != r) r = h.parent[r];
    while (h.parent[l] != r) {  // shorten the path
        const u16 next = h.parent[l];
        h.parent[l] = r;
        l = next;
    }
    return r;
}

// The smaller root wins, so a parent is never larger than its child and the chains cannot loop.
void unite(Hud& h, u16 a, u16 b) {
    a = root_of(h, a);
    b = root_of(h, b);
    if (a == b) return;
    if (a < b)
        h.parent[b] = a;
    else
        h.parent[a] = b;
}

}  // namespace

u16 hud_label_root(u16 label) {
    if (label >= kMaxLabels) return 0;
    return root_of(hud(), label);
}

bool hud_bands_parse(const char* text, int* left_end, int* right_start) {
    int l = 0, r = 0;
    if (!text || std::sscanf(text, "%d,%d", &l, &r) != 2) return false;
    // "96,160" passes; "160,96" is refused and leaves the caller's values alone.
    if (l < 0 || l >= r || r > 256) return false;
    *left_end = l;
    *right_start = r;
    return true;
}

void hud_bands(int* left_end, int* right_start) {
    static int l = 96, r = 160;
    static const bool read = [] {
        hud_bands_parse(env_get("VORNAX_HUD_BANDS"), &l, &r);
        return true;
    }();
    (void)read;
    *left_end = l;
    *right_start = r;
}

void enga_hud_components(const EngineACell* cells, int left_end, int right_start, int extra) {
    Hud& h = hud();
    // Horizontal dilation: a running count of HUD cells in a 33-wide window.
    for (int y = 0; y < kQvHeight; ++y) {
        const EngineACell* row = cells + y * kQvWidth;
        u8* out = h.marked + y * kQvWidth;
        int count = 0;
        for (int x = 0; x < 16 && x < kQvWidth; ++x) count += hud_cell(row[x]);
        // At column x the window is x-16..x+16, so cells at columns 10 and 43 mark 0..26 and
        // 27..59 and join, while 10 and 44 stay apart on that row.
        for (int x = 0; x < kQvWidth; ++x) {
            if (x + 16 < kQvWidth) count += hud_cell(row[x + 16]);
            if (x - 17 >= 0) count -= hud_cell(row[x - 17]);
            out[x] = count > 0;
        }
    }
    // Vertical dilation over a copy: 8 rows above and below.
    std::memcpy(h.copy, h.marked, sizeof h.copy);
    for (int x = 0; x < kQvWidth; ++x) {
        int count = 0;
        for (int y = 0; y < 8 && y < kQvHeight; ++y) count += h.copy[y * kQvWidth + x];
        for (int y = 0; y < kQvHeight; ++y) {
            if (y + 8 < kQvHeight) count += h.copy[(y + 8) * kQvWidth + x];
            // marked already holds the new value for row y - 9, so the subtraction must read the
            // copy.
            if (y - 9 >= 0) count -= h.copy[(y - 9) * kQvWidth + x];
            h.marked[y * kQvWidth + x] = count > 0;
        }
    }
    // Labelling in row order.
    int next = 1;
    for (int y = 0; y < kQvHeight; ++y)
        for (int x = 0; x < kQvWidth; ++x) {
            const int at = y * kQvWidth + x;
            if (!h.marked[at]) {
                h.label[at] = 0;
                continue;
            }
            // Only neighbours visited earlier carry a label of this pass: three above and the one
            // to the left.
            u16 found[4];
            int n = 0;
            if (y > 0) {
                if (x > 0 && h.label[at - kQvWidth - 1]) found[n++] = h.label[at - kQvWidth - 1];
                if (h.label[at - kQvWidth]) found[n++] = h.label[at - kQvWidth];
                if (x + 1 < kQvWidth && h.label[at - kQvWidth + 1]) found[n++] = h.label[at - kQvWidth + 1];
            }
            if (x > 0 && h.label[at - 1]) found[n++] = h.label[at - 1];
            if (!n) {
                u16 l;
                if (next < kMaxLabels) {
                    l = static_cast<u16>(next++);
                    h.parent[l] = l;
                } else {
                    // Out of labels: further pieces share the last one and move together.
                    l = kMaxLabels - 1;
                }
                h.label[at] = l;
                continue;
            }
            h.label[at] = found[0];
            for (int k = 1; k < n; ++k) unite(h, found[0], found[k]);
        }
    for (int l = 0; l < next; ++l) {
        h.min_col[l] = 256;
        h.max_col[l] = -1;
    }
    for (int at = 0; at < kQvCells; ++at) {
        if (!h.label[at]) continue;
        const u16 r = root_of(h, h.label[at]);
        // Storing the root lets hud_cell_column index offset without a search.
        h.label[at] = r;
        // Cells marked only by the dilation do not widen the piece.
        if (!hud_cell(cells[at])) continue;
        const s16 x = static_cast<s16>(at % kQvWidth);
        if (x < h.min_col[r]) h.min_col[r] = x;
        if (x > h.max_col[r]) h.max_col[r] = x;
    }
    h.offset[0] = extra / 2;
    for (int l = 1; l < next; ++l) {
        if (h.max_col[l] < 0) {
            h.offset[l] = extra / 2;
            continue;
        }
        const int centre = (h.min_col[l] + h.max_col[l]) / 2;
        // With extra 200 and the default bands, columns 60..80 have centre 70 and stay left (0),
        // 150..170 have centre 160 and get 200, and 100..140 get 100.
        h.offset[l] = centre < left_end ? 0 : centre >= right_start ? extra : extra / 2;
    }
}

int hud_cell_column(const EngineACell* cells, int x, int y, int r, int extra, bool centred) {
    static const bool bandsplit = [] {
        const char* v = env_get("VORNAX_HUD_BANDSPLIT");
        return v && *v && *v != '0';
    }();
    const EngineACell& c = cells[y * kQvWidth + x];
    if (c.layer == 3 || (c.layer == 4 && c.msgbox) || centred) return x * r + extra / 2;
    if (!bandsplit) return x * r + hud().offset[hud().label[y * kQvWidth + x]];
    // The split mode judges each cell by its own column, so one piece can be torn across a band
    // limit.
    int left = 96, right = 160;
    hud_bands(&left, &right);
    return x < left ? x * r : x >= right ? x * r + extra : x * r + extra / 2;
}
