// The gap art (a BMP per minigame scene, one colour keyed) and the band's
// ambient gradient between the two screens' inner edges.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/paths.h"
#include "render/band/gap_band.h"
#include "render/window/dual_screen_layout.h"

namespace {

// The one cached image, owned here. It may be null for the scene and row count recorded below,
// which means that the last attempt found nothing usable.
u32* g_art = nullptr;
int g_art_scene = -1, g_art_rows = -1;

bool g_amb_started = false;
// Two followers per edge, segment and colour channel, held as the value times 256. The first
// trails the measured colour slowly; the second is what gets painted, and its speed depends on the
// first.
s32 g_f1[2][24][3], g_f2[2][24][3];
unsigned g_amb_frames = 0;

bool amb_trace() {
    static const bool on = [] {
        const char* v = env_get("VORNAX_GAP_AMB_TRACE");
        return v && *v && *v != '0';
    }();
    return on;
}

const char* consequence(bool custom) {
    return custom ? "the band falls back to the ambient fill" : "peek's backdrop stays black";
}

// The top byte is widened before the shift, because as an int a value of 128 or more would be
// shifted into the sign bit.
u32 le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
u16 le16(const unsigned char* p) { return static_cast<u16>(p[0] | p[1] << 8); }

// Channel 0 is red, 1 green and 2 blue, from shifts of 16, 8 and 0.
int ch(u32 c, int i) { return static_cast<int>((c >> (16 - 8 * i)) & 0xFF); }

}  // namespace

// Makes the next gap_ambient_fill start both followers at the colours it measures, so the band
// does not fade over from what was shown before.
void gap_ambient_reset() { g_amb_started = false; }

// Gives a malloc'd image of 256 x rows pixels that the caller must free, or null after logging the
// reason. The caller also keeps the file and closes it.
u32* gap_art_read_bmp(std::FILE* f, const char* path, int rows, int scene, bool custom) {
    const char* tail = consequence(custom);
    unsigned char h[54];
    if (std::fread(h, 1, 54, f) != 54) {
        std::fprintf(stderr, "[gapart] scene %d: %s is too short to be a BMP; %s\n", scene, path, tail);
        return nullptr;
    }
    if (h[0] != 'B' || h[1] != 'M') {
        std::fprintf(stderr, "[gapart] scene %d: %s does not start with BM; %s\n", scene, path, tail);
        return nullptr;
    }
    // The fields sit at the standard BMP offsets. The height is read as signed because a negative
    // one marks rows stored from the top down.
    const u32 offset = le32(h + 10), header = le32(h + 14);
    const s32 width = static_cast<s32>(le32(h + 18)), height = static_cast<s32>(le32(h + 22));
    const u32 bits = le16(h + 28), compression = le32(h + 30);
    if (header < 40) {
        std::fprintf(stderr, "[gapart] scene %d: %s has a %u-byte DIB header, wants at least 40 (BITMAPINFOHEADER); %s\n",
                     scene, path, header, tail);
        return nullptr;
    }
    if ((bits != 24 && bits != 32) || compression != 0) {
        std::fprintf(stderr, "[gapart] scene %d: %s is %u-bit compression %u, wants 24-bit or 32-bit BI_RGB; %s\n", scene,
                     path, bits, compression, tail);
        return nullptr;
    }
    // The height's magnitude, taken without overflowing on the most negative value.
    const long hh = height < 0 ? -static_cast<long>(height) : height;
    // Only the exact size or its double is taken. For 60 rows that is 256x60 or 512x120; the
    // double size is reduced by reading every second pixel of every second row, without averaging.
    int factor = 0;
    if (width == 256 && hh == rows) factor = 1;
    if (width == 512 && hh == 2L * rows) factor = 2;
    if (!factor) {
        std::fprintf(stderr, "[gapart] scene %d: %s is %dx%ld, wants 256x%d or 512x%d for G=%d; %s\n", scene, path, width,
                     hh, rows, 2 * rows, rows, tail);
        return nullptr;
    }
    const int hrows = static_cast<int>(hh);
    // BMP rows are padded to a multiple of 4 bytes. A width of 256 at 24 bits gives 768, which the
    // rounding leaves unchanged. Width and depth have been checked by now, so the product stays
    // small.
    const u32 row_size = (static_cast<u32>(width) * bits / 8 + 3) & ~3u;
    unsigned char* file = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(row_size) * hrows));
    u32* out = static_cast<u32*>(std::malloc(sizeof(u32) * 256u * static_cast<unsigned>(rows)));
    // Either allocation may have failed; freeing a null pointer does nothing, so both can be freed
    // here.
    if (!file || !out) {
        std::fprintf(stderr, "[gapart] scene %d: out of memory reading %s; %s\n", scene, path, tail);
        std::free(file);
        std::free(out);
        return nullptr;
    }
    const std::size_t want = static_cast<std::size_t>(row_size) * hrows;
    if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(file, 1, want, f) != want) {
        std::fprintf(stderr, "[gapart] scene %d: %s is truncated (wanted %u bytes of pixels at offset %u); %s\n", scene,
                     path, static_cast<unsigned>(want), offset, tail);
        std::free(file);
        std::free(out);
        return nullptr;
    }
    const int bpp = static_cast<int>(bits / 8);
    int keyed = 0;
    for (int r = 0; r < rows; ++r) {
        // Bottom-up files hold the last row first. With 120 file rows and a factor of 2, band row
        // 0 reads file row 119 and row 1 reads 117; top-down files give 0 and 2.
        const int fr = height < 0 ? r * factor : hrows - 1 - r * factor;
        const unsigned char* src = file + static_cast<std::size_t>(fr) * row_size;
        for (int x = 0; x < 256; ++x) {
            const unsigned char* p = src + static_cast<std::size_t>(x) * factor * bpp;
            // Pixels are stored blue, green, red. The fourth byte of a 32-bit pixel is ignored and
            // alpha is forced to full, so only the key colour below can yield a transparent pixel.
            u32 c = 0xFF000000u | static_cast<u32>(p[2]) << 16 | static_cast<u32>(p[1]) << 8 | p[0];
            // The key must match exactly; a magenta that is one level off stays visible.
            if (c == 0xFFFF00FFu) {
                c = 0;
                ++keyed;
            }
            out[r * 256 + x] = c;
        }
    }
    std::free(file);
    std::fprintf(stderr, "[gapart] scene %d: %s, %dx%d %u-bit %s -> 256x%d band pixels, %d keyed (%.1f%%)\n", scene, path,
                 width, hrows, bits, height < 0 ? "top-down" : "bottom-up", rows, keyed,
                 keyed * 100.0 / (rows * 256.0));
    return out;
}

// Gives the cached image for this scene and row count, loading it when either differs from the
// last request. The pointer stays owned by the cache, and custom affects only the log text.
const u32* gap_art_load(int scene, int rows, bool custom) {
    if (scene < 0 || rows < 1) return nullptr;
    // This also returns a cached null, so a missing or refused file is not searched for again
    // until the scene or the row count changes.
    if (scene == g_art_scene && rows == g_art_rows) return g_art;
    // From here on a pointer given out for the previous scene or row count is no longer valid.
    std::free(g_art);
    g_art = nullptr;
    g_art_scene = scene;
    g_art_rows = rows;
    char name[64];
    std::snprintf(name, sizeof name, "gap/scene_%d.bmp", scene);
    std::vector<std::string> candidates;
    auto under = [&](const std::string& folder) {
        std::vector<char> path(folder.size() + sizeof name + 8);
        std::snprintf(path.data(), path.size(), "%s/gap/scene_%d.bmp", folder.c_str(), scene);
        candidates.push_back(path.data());
    };
    const std::string exe = program_path();
    // A program path above 259 characters is passed over, which leaves the other two places to
    // look.
    if (!exe.empty() && exe.size() <= 259) {
        const std::size_t cut = exe.find_last_of("/\\");
        if (cut != std::string::npos) under(exe.substr(0, cut));
    }
    const char* root = env_get("VORNAX_ASSET_ROOT");
    if (root && *root) under(root);
    candidates.push_back(name);
    // The first file that opens decides. If it is refused as a BMP the result is null, and later
    // candidates are not tried.
    for (const std::string& path : candidates) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) continue;
        g_art = gap_art_read_bmp(f, path.c_str(), rows, scene, custom);
        std::fclose(f);
        return g_art;
    }
    std::fprintf(stderr, "[gapart] scene %d: no %s beside the exe, under VORNAX_ASSET_ROOT or in the working directory; %s\n",
                 scene, name, consequence(custom));
    return nullptr;
}

// Paints each art pixel as a block over the fill already in the band. The art must hold at least
// gap_rows rows of 256 pixels, since its size is not carried in the layout.
void gap_band_draw_art(u32* image, int stride, const ScreenLayout& l) {
    const u32* art = static_cast<const u32*>(l.gap_art);
    if (!art) return;
    const int k = std::max(l.image_width / 256, 1);
    const int s = std::max(l.scale, 1);
    for (int r = 0; r < l.gap_rows; ++r)
        for (int x = 0; x < 256; ++x) {
            const u32 c = art[r * 256 + x];
            // Keyed pixels have zero alpha and let the fill show through.
            if (!(c >> 24)) continue;
            for (int y = l.band_y + r * s; y < l.band_y + r * s + s && y < l.bottom_y; ++y)
                for (int j = x * k; j < x * k + k && j < l.image_width; ++j)
                    image[static_cast<long>(y) * stride + j] = c | 0xFF000000u;
        }
}

void gap_average_pixels(const u32* row, int start, int end, int* r, int* g, int* b) {
    long s[3] = {0, 0, 0};
    int n = 0;
    for (int j = start; j < end; ++j, ++n)
        for (int i = 0; i < 3; ++i) s[i] += ch(row[j], i);
    // An empty range gives black instead of a division by zero.
    if (n < 1) n = 1;
    *r = static_cast<int>(s[0] / n);
    *g = static_cast<int>(s[1] / n);
    *b = static_cast<int>(s[2] / n);
}

// Averages host pixels start to end - 1 of an edge row without letting things that cross the edge
// tint the result. Columns under sprites are left out, and columns flagged in diff_mask are pulled
// towards their smoothed colour. The masks and smooth are indexed by console column, hence the
// division by k.
void gap_edge_average(const u32* row, int start, int end, const u8* sprite_mask, const u8* diff_mask,
                      const u32* smooth, int width, int* r, int* g, int* b) {
    const int k = std::max(width / 256, 1);
    long s[3] = {0, 0, 0};
    int n = 0;
    for (int j = start; j < end; ++j) {
        const int q = j / k;
        if (q <= 255 && sprite_mask && sprite_mask[q]) continue;
        int c[3] = {ch(row[j], 0), ch(row[j], 1), ch(row[j], 2)};
        if (q < 256 && diff_mask && smooth && diff_mask[q]) {
            const int m = diff_mask[q];
            // The mask is the blend weight: a channel of 200 with a smoothed value of 100 and a
            // mask of 51 becomes 200 - 100 * 51 / 255 = 180.
            for (int i = 0; i < 3; ++i) c[i] += ((ch(smooth[q], i) - c[i]) * m) / 255;
        }
        for (int i = 0; i < 3; ++i) s[i] += c[i];
        ++n;
    }
    if (n > 0) {
        *r = static_cast<int>(s[0] / n);
        *g = static_cast<int>(s[1] / n);
        *b = static_cast<int>(s[2] / n);
        return;
    }
    // Reached when sprites cover the whole range. The smoothed colours stand in for the hidden
    // background if they are available.
    if (smooth && gap_band_fix_on()) {
        // q1 is the column of the last host pixel: for k = 2 and end = 21 it is (20 + 2) / 2 - 1 =
        // 10.
        const int q0 = start / k, q1 = std::min((end - 1 + k) / k - 1, 255);
        long t[3] = {0, 0, 0};
        int m = 0;
        for (int q = q0; q <= q1; ++q, ++m)
            for (int i = 0; i < 3; ++i) t[i] += ch(smooth[q], i);
        if (m > 0) {
            *r = static_cast<int>(t[0] / m);
            *g = static_cast<int>(t[1] / m);
            *b = static_cast<int>(t[2] / m);
            return;
        }
    }
    // The last resort takes the row as it is, sprites included.
    gap_average_pixels(row, start, end, r, g, b);
}

// Advances both followers by one step and gives the second as a whole colour level. The speed is
// counted in calls, so each channel must be passed once per fill.
int gap_ambient_smooth(int edge, int segment, int channel, int value) {
    s32& F1 = g_f1[edge][segment][channel];
    s32& F2 = g_f2[edge][segment][channel];
    const s32 T = value * 256;
    const s32 d1 = std::abs(T - F1);
    // The step is a sixteenth of the distance, at least one level (256) and at most the whole
    // distance, so the follower arrives without overshooting. From 0 towards 160 (40960) the first
    // step is 2560, ten levels.
    const s32 step1 = std::min(d1, std::max(256, (d1 + 15) / 16));
    F1 += T > F1 ? step1 : -step1;
    if (F2 != T) {
        const s32 D = std::abs(T - F2);
        // If the first follower is nearer the target than it is to the second, the second eases by
        // a fifteenth; otherwise it covers seven eighths at once. With both at 0 and a target of
        // 160, the first moves to 10 and the second straight to 140. A quick return to 0 is then
        // slow, because the first follower is still near 0.
        s32 step = std::abs(T - F1) < std::abs(F2 - F1) ? (D + 14) / 15 : (7 * (D + 1)) / 8;
        step = std::min(D, std::max(256, step));
        F2 += T > F2 ? step : -step;
    }
    return F2 >> 8;
}

// Measures 24 overlapping segments of each screen's inner edge row, smooths them over time, and
// paints a gradient across and down. Both screens must already be in the image and
// gap_edge_analysis must have run for it.
void gap_ambient_fill(u32* image, int stride, const ScreenLayout& l) {
    const int W = l.image_width, R = l.band_height;
    // band_y must be at least 1 because the row above the band is read.
    if (W < 1 || R < 1 || l.band_y < 1) return;
    const GapEdgeState& e = gap_edge_state();
    u32 smooth[2][256];
    for (int edge = 0; edge < 2; ++edge)
        for (int x = 0; x < 256; ++x) smooth[edge][x] = gap_edge_smoothed(edge, x);
    const u32* rows[2] = {image + static_cast<long>(l.band_y - 1) * stride, image + static_cast<long>(l.bottom_y) * stride};
    int raw[2][24][3], out[2][24][3], centre[24];
    for (int j = 0; j < 24; ++j) {
        const int lo = W * j / 24, hi = W * (j + 1) / 24;
        // Each segment is widened by half its width on both sides, cut at the image's edges. At a
        // width of 256, segment 1 spans 10 to 21 and averages pixels 5 to 25, so neighbouring
        // segments share pixels and differ less.
        const int a = std::max(0, lo - (hi - lo) / 2), b = std::min(W, hi + (hi - lo) / 2);
        centre[j] = (lo + hi) / 2;
        // A dropped edge passes no smoothed colours, so a fade of the whole screen is followed at
        // its present colour and not held back.
        for (int edge = 0; edge < 2; ++edge)
            gap_edge_average(rows[edge], a, b, e.sprite_mask[edge], e.diff_mask[edge],
                             e.dropped[edge] ? nullptr : smooth[edge], W, &raw[edge][j][0], &raw[edge][j][1],
                             &raw[edge][j][2]);
    }
    // Starting both followers at the measured colour makes the first fill show it directly.
    if (!g_amb_started) {
        for (int edge = 0; edge < 2; ++edge)
            for (int j = 0; j < 24; ++j)
                for (int c = 0; c < 3; ++c) g_f1[edge][j][c] = g_f2[edge][j][c] = raw[edge][j][c] * 256;
        g_amb_started = true;
    }
    for (int edge = 0; edge < 2; ++edge)
        for (int j = 0; j < 24; ++j)
            for (int c = 0; c < 3; ++c) out[edge][j][c] = gap_ambient_smooth(edge, j, c, raw[edge][j][c]);
    ++g_amb_frames;
    if (amb_trace()) {
        char head[32];
        std::snprintf(head, sizeof head, "[ambtrace] f%u", g_amb_frames);
        std::string line = head;
        const char* names[4] = {"t_raw", "t_out", "b_raw", "b_out"};
        for (int list = 0; list < 4; ++list) {
            line += std::string(" ") + names[list] + "=";
            const int(*v)[3] = list == 0 ? raw[0] : list == 1 ? out[0] : list == 2 ? raw[1] : out[1];
            for (int j = 0; j < 24; ++j) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%s%02x%02x%02x", j ? "," : "", v[j][0], v[j][1], v[j][2]);
                line += buf;
            }
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    for (int x = 0; x < W; ++x) {
        int T[3], B[3];
        // Left of the first centre and right of the last there is no second segment to blend with,
        // so the end colour is kept.
        if (x <= centre[0] || x >= centre[23]) {
            const int j = x <= centre[0] ? 0 : 23;
            for (int c = 0; c < 3; ++c) T[c] = out[0][j][c], B[c] = out[1][j][c];
        } else {
            int j = 0;
            while (j < 22 && !(x < centre[j + 1])) ++j;
            // Linear blend between two segment centres, with t running from 0 to just below d.
            const int t = x - centre[j], d = std::max(centre[j + 1] - centre[j], 1);
            for (int c = 0; c < 3; ++c) {
                T[c] = (out[0][j][c] * (d - t) + out[0][j + 1][c] * t) / d;
                B[c] = (out[1][j][c] * (d - t) + out[1][j + 1][c] * t) / d;
            }
        }
        // Rows are weighted at their middles, so neither edge colour appears pure. With 4 rows the
        // top and bottom weights are 7:1, 5:3, 3:5 and 1:7 out of 8.
        for (int r = 0; r < R; ++r) {
            u32 p = 0xFF000000u;
            for (int c = 0; c < 3; ++c)
                p |= static_cast<u32>((T[c] * (2 * R - 1 - 2 * r) + B[c] * (2 * r + 1)) / (2 * R)) << (16 - 8 * c);
            image[static_cast<long>(l.band_y + r) * stride + x] = p;
        }
    }
}
