// The minimap panel: geometry, decoration, handle and self-test.
#include "render/twod/minimap_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/settings/settings.h"
#include "hosting/romdata/game_data.h"
#include "platform/env.h"
#include "render/picture/picture_file.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/star_save_dialog.h"
#include "render/twod/twod_services.h"

namespace {

// Lays out and draws the inset map's panel in the bottom right corner, from PNG artwork, from a
// wallpaper built out of cartridge data, or in flat colours. minimap_geometry fits the map into
// the picture and stores the result in one shared State; the rectangle, overhang, drawing and
// handle functions read it from there, so it has to run first. Artwork and wallpaper are each
// tried once and a failure is remembered too. minimap_panel_draw_back builds the wallpaper, so it
// comes before the plaque and the handle. A drag writes a new scale to the settings, where
// minimap_geometry gets its ratio.
constexpr u32 kPlain = 0xFF4A3B18u;
constexpr u32 kDark = 0xFF201408u;
constexpr u32 kPlaque = 0xFFE0C060u;

struct Geometry {
    // The map's scale as a fraction: 256 by 192 map pixels become 128 by 96 at 1/2.
    int num = 1, den = 2;
    int map_x = 0, map_y = 0, map_w = 128, map_h = 96;
    int margin = 8;
    int pic_w = 0, pic_h = 0;
    bool improved = false;
    bool computed = false;
};

enum class Decided { kNotYet, kYes, kNone };

struct State {
    int improved = -1;
    Geometry geom;
    int forced = 0;
    Decided art = Decided::kNotYet;
    MinimapArt plate, text;
    MinimapWell well{};
    ScaledArt plate_cache, text_cache;
    Decided motif = Decided::kNotYet;
    u32 motif_pixels[32 * 32] = {};
    u32 motif_frame = kDark, motif_plaque = kPlaque;
    bool grabbed = false;
    // Scale and pointer position at the press; a drag is measured from these and not from the
    // previous frame.
    int grab_num = 0, grab_x = 0, grab_y = 0;
    long grabs = 0, drag_frames = 0;
    bool tiles_done = false;
    int tile_count = 0;
    u16 tiles[64] = {};
    // What the geometry trace printed last.
    int trace_w = -1, trace_h = -1, trace_num = -1, trace_margin = -1, trace_x = -1, trace_y = -1;
};
State& st() {
    static State s;
    return s;
}

bool env_on(const char* name) {
    const char* v = env_get(name);
    return v && *v;
}
bool trace_on() {
    static const bool on = env_on("VORNAX_MINIMAP_TRACE");
    return on;
}

bool improved() {
    State& s = st();
    // Read once and then kept, so a later change of the setting has no effect here.
    if (s.improved < 0) s.improved = settings_improved_minimap() ? 1 : 0;
    return s.improved != 0;
}

// C++ division truncates towards zero: -7 / 2 is -3, and this gives -4. Positions left of or above
// an origin need the lower value.
long long floor_div(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
long long ceil_div(long long a, long long b) { return -floor_div(-a, b); }

void free_art(MinimapArt& a) {
    std::free(a.pixels);
    a = MinimapArt{};
}

// The artwork's sides: 8..4096 pixels, held to before anything is decoded.
constexpr int kArtMinSide = 8;
constexpr int kArtMaxSide = 4096;
constexpr std::size_t kArtMaxFile = std::size_t{kArtMaxSide} * kArtMaxSide * 4;

// out is written only after everything has succeeded. Its pixels come from malloc and belong to
// the caller, who releases them through free_art.
bool load_png(const std::string& path, MinimapArt& out) {
    std::vector<u8> bytes;
    if (!picture_read_file(path.c_str(), kArtMaxFile, &bytes)) return false;
    PictureLimits limits;
    limits.formats = kPicturePng;
    limits.max_side = kArtMaxSide;
    PictureRgba picture;
    if (!picture_decode(bytes.data(), bytes.size(), limits, &picture)) return false;
    const int w = picture.width(), h = picture.height();
    if (w < kArtMinSide || h < kArtMinSide) return false;
    u32* px = static_cast<u32*>(std::malloc(sizeof(u32) * static_cast<std::size_t>(w) * h));
    if (!px) return false;
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) px[y * w + x] = picture.argb(x, y);
    out.width = w;
    out.height = h;
    out.pixels = px;
    return true;
}

// The first call loads the artwork. A true result means the well is at least one pixel each way,
// so rects_for can divide by its sides.
bool art_used() { return minimap_art_load() && st().well.x1 >= st().well.x0 && st().well.y1 >= st().well.y0; }

// The handle square's side for the current map.
int handle_side() { return std::clamp((st().geom.map_w * 8 + 50) / 100, 8, 32); }

// Drawing and dragging ask the same question, so a handle that is not shown cannot be grabbed.
bool handle_allowed() {
    return improved() && dual_screen_layout() == 0 && !clear_compose_drawn() && !settings_mouse_capture();
}

void recompute_map_size(Geometry& g) {
    g.map_w = g.num * 256 / g.den;
    g.map_h = g.num * 192 / g.den;
}

void geometry_trace() {
    State& s = st();
    const Geometry& g = s.geom;
    if (g.pic_w == s.trace_w && g.pic_h == s.trace_h && g.num == s.trace_num && g.margin == s.trace_margin &&
        g.map_x == s.trace_x && g.map_y == s.trace_y)
        return;
    s.trace_w = g.pic_w, s.trace_h = g.pic_h, s.trace_num = g.num, s.trace_margin = g.margin, s.trace_x = g.map_x,
    s.trace_y = g.map_y;
    MinimapPanelRects r{};
    const bool art = minimap_panel_rects(r);
    const bool shown = handle_allowed();
    std::fprintf(stderr,
                 "[mmtrace] geom: picture %dx%d scale %.5f ratio %d/%d map %d,%d %dx%d panel %d,%d %dx%d plaque %d,%d %dx%d handle %d,%d %d well %d,%d %dx%d gap %d,%d art %d\n",
                 g.pic_w, g.pic_h, 2.0 * g.num / g.den, g.num, g.den, g.map_x, g.map_y, g.map_w, g.map_h, r.plate_x,
                 r.plate_y, r.plate_w, r.plate_h, r.plaque_x, r.plaque_y, r.plaque_w, r.plaque_h, shown ? r.handle_x : 0,
                 shown ? r.handle_y : 0, shown ? handle_side() : 0, r.well_x, r.well_y, r.well_w, r.well_h,
                 (r.well_w - g.map_w) / 2, (r.well_h - g.map_h) / 2, art ? 1 : 0);
}

// Panel rectangles around a map rectangle, for the current artwork state.
bool rects_for(int map_x, int map_y, int map_w, int map_h, int num, int den, MinimapPanelRects& o) {
    State& s = st();
    o = MinimapPanelRects{};
    if (art_used() && map_w > 0 && map_h > 0) {
        const long long ww = s.well.x1 - s.well.x0 + 1, wh = s.well.y1 - s.well.y0 + 1;
        long long D, C;
        // Cross-multiplied comparison of the two shapes. A map narrower than the well takes the
        // well's height and the well grows wider; otherwise the widths match. A 256 by 192 map in
        // a 200 by 100 well gives 25600 < 38400, so D is 384 and C is 192.
        if (static_cast<long long>(map_w) * wh < static_cast<long long>(map_h) * ww) {
            D = map_h * ww / wh;
            C = map_h;
        } else {
            D = map_w;
            C = map_w * wh / ww;
        }
        const long long E = map_x - (D - map_w) / 2, G = map_y - (C - map_h) / 2;
        const long long x0 = s.well.x0, y0 = s.well.y0;
        const long long pw = s.plate.width, ph = s.plate.height, tw = s.text.width, th = s.text.height;
        // Offsets of the plate's edges from the well's, rounded down. With D 384, ww 200 and x0
        // 10, -19.2 becomes -20, the same start minimap_art_scale computes for its pixels.
        const long long I = floor_div(-D * x0, ww), J = floor_div(-C * y0, wh);
        o.well_x = static_cast<int>(E), o.well_y = static_cast<int>(G);
        o.well_w = static_cast<int>(D), o.well_h = static_cast<int>(C);
        o.plate_x = static_cast<int>(E + I), o.plate_y = static_cast<int>(G + J);
        // Right edge minus left edge, each rounded by itself: a plate 220 wide ends at 403 and is
        // 403 + 20 = 423 wide. Scaling the width directly would give 422, one less than the drawn
        // artwork.
        o.plate_w = static_cast<int>(floor_div(D * (pw - x0), ww) - I);
        o.plate_h = static_cast<int>(floor_div(C * (ph - y0), wh) - J);
        o.plaque_x = static_cast<int>(E + floor_div(D * ((pw - tw) / 2 - x0), ww));
        o.plaque_y = static_cast<int>(G + J);
        o.plaque_w = static_cast<int>(floor_div(D * tw, ww));
        o.plaque_h = static_cast<int>(floor_div(C * th, wh));
        o.handle_x = static_cast<int>(E + I);
        o.handle_y = static_cast<int>(G + J + floor_div(C * s.well.notch_rows, wh));
        return true;
    }
    // Without artwork the borders follow the scale with a minimum. At 1/2 they are 6 and 7, so a
    // 128 by 96 map has a 141 by 109 plate and a 60 by 17 plaque that starts 5 rows above it.
    const int lt = std::max(num * 7 / den, 6), rb = std::max(num * 8 / den, 7);
    o.plate_x = map_x - lt, o.plate_y = map_y - lt;
    o.plate_w = map_w + lt + rb, o.plate_h = map_h + lt + rb;
    o.plaque_w = std::max(o.plate_w * 109 / 255, 12);
    o.plaque_h = std::max(o.plate_h * 32 / 195, 6);
    o.plaque_x = o.plate_x + (o.plate_w - o.plaque_w) / 2;
    o.plaque_y = o.plate_y - o.plate_h * 10 / 195;
    o.handle_x = o.plate_x, o.handle_y = o.plate_y;
    o.well_x = map_x, o.well_y = map_y, o.well_w = map_w, o.well_h = map_h;
    return false;
}

void overhang_for(int num, int den, int map_w, int map_h, int* l, int* t, int* r, int* b) {
    // With the map at the origin, a negative edge is directly the overhang on that side. The
    // plaque can rise above the plate: at 1/2 without artwork the top is 11, 6 from the plate and
    // 5 more from the plaque.
    MinimapPanelRects o;
    rects_for(0, 0, map_w, map_h, num, den, o);
    *l = std::max({0, -o.plate_x, -o.plaque_x});
    *t = std::max({0, -o.plate_y, -o.plaque_y});
    *r = std::max({0, o.plate_x + o.plate_w - map_w, o.plaque_x + o.plaque_w - map_w});
    *b = std::max({0, o.plate_y + o.plate_h - map_h, o.plaque_y + o.plaque_h - map_h});
}

const u8 kLetters[3][7] = {
    {0x11, 0x1B, 0x15, 0x11, 0x11, 0x11, 0x11},
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},
};

}  // namespace

void picture_fill_rect(u32* picture, int w, int h, int x, int y, int width, int height, u32 colour) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min({x + width, w, PICTURE_STRIDE}), y1 = std::min({y + height, h, PICTURE_MAX_ROWS});
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) picture[static_cast<long>(yy) * PICTURE_STRIDE + xx] = colour;
}

// Turns the picture size into the map rectangle and the overhangs, and stores the rectangle and
// scale in State. In improved mode the map shrinks until its panel fits or the smallest size is
// reached; otherwise the scale is 1 / sub_scale and the overhangs stay 0.
MinimapPanel minimap_geometry(int W, int H, int sub_scale) {
    State& s = st();
    Geometry& g = s.geom;
    g.improved = improved();
    g.pic_w = W, g.pic_h = H;
    int smallest;
    if (g.improved) {
        int n = 128, d = 256;
        settings_minimap_scale(&n, &d);
        g.num = s.forced > 0 ? s.forced : n;
        g.den = d > 0 ? d : 256;
        // Half of den is the smallest map, 128 pixels wide.
        smallest = std::max(g.den / 2, 1);
    } else {
        g.num = 1;
        g.den = std::max(sub_scale, 1);
        smallest = g.num;
    }
    recompute_map_size(g);
    int l = 0, t = 0, r = 0, b = 0;
    if (g.improved) {
        for (;;) {
            // The overhang depends on the map's size, so it is worked out again after each step.
            overhang_for(g.num, g.den, g.map_w, g.map_h, &l, &t, &r, &b);
            if (g.num <= smallest || (W >= g.map_w + l + r && H >= g.map_h + t + b)) break;
            // A step of 4 lowers the height by exactly 3 when den is 256, which keeps 4:3 for a
            // num divisible by 4. Clamping at smallest makes the loop end.
            g.num = std::max(g.num - 4, smallest);
            recompute_map_size(g);
        }
    }
    g.margin = 8;
    // The margin gives way before the panel does: a picture 400 wide with a 384 map and overhangs
    // 5 and 7 leaves 4. The last clamp covers a panel too large even at the smallest size.
    g.margin = std::min(g.margin, W - g.map_w - r - l);
    g.margin = std::min(g.margin, H - g.map_h - b - t);
    g.margin = std::max(g.margin, 0);
    // Placed from the right edge inwards: 400 - 4 - 384 - 7 = 5, which is just the left overhang.
    g.map_x = std::max(W - g.margin - g.map_w - r, 0);
    g.map_y = std::max(H - g.margin - g.map_h - b, 0);
    g.computed = true;
    if (g.improved && trace_on()) geometry_trace();
    MinimapPanel p;
    p.map_x = g.map_x, p.map_y = g.map_y, p.map_width = g.map_w, p.map_height = g.map_h;
    p.map_num = g.num, p.map_den = g.den;
    p.overhang_left = l, p.overhang_top = t, p.overhang_right = r, p.overhang_bottom = b;
    return p;
}

MinimapRect minimap_rect() {
    const Geometry& g = st().geom;
    // A caller that comes before the first layout gets one from the picture globals with sub_scale
    // 2. g is a reference and sees the new values.
    if (!g.computed) minimap_geometry(picture_width, picture_height, 2);
    return MinimapRect{g.map_x, g.map_y, g.map_w, g.map_h, g.num, g.den};
}

bool minimap_panel_rects(MinimapPanelRects& out) {
    const Geometry& g = st().geom;
    return rects_for(g.map_x, g.map_y, g.map_w, g.map_h, g.num, g.den, out);
}

void minimap_overhang(int* left, int* top, int* right, int* bottom) {
    const Geometry& g = st().geom;
    int l = 0, t = 0, r = 0, b = 0;
    if (g.improved) overhang_for(g.num, g.den, g.map_w, g.map_h, &l, &t, &r, &b);
    if (left) *left = l;
    if (top) *top = t;
    if (right) *right = r;
    if (bottom) *bottom = b;
}

// Looks for the dark lines around the plate's opening. Rows and columns that are dark over more
// than half their length form bands, and the well is what lies between the first band and the
// last. out also gets the notch and, once the pixels are scanned, the palest and darkest colours,
// even when no well is found.
bool minimap_find_well(const MinimapArt& p, MinimapWell* out) {
    const int w = p.width, h = p.height;
    MinimapWell well{};
    well.palest = 0xFFFFFFFFu;
    well.darkest = 0xFF000000u;
    // Leading fully transparent rows, whatever else is found.
    int notch = 0;
    for (int y = 0; y < h; ++y) {
        bool clear = true;
        for (int x = 0; x < w && clear; ++x) clear = (p.pixels[static_cast<long>(y) * w + x] >> 24) == 0;
        if (!clear) break;
        ++notch;
    }
    well.notch_rows = notch;
    // The weights add up to 256, so the result is 0..255: 0xFF4A3B18 gives 15279 >> 8 = 59.
    auto lum = [](u32 c) { return static_cast<int>((77 * ((c >> 16) & 0xFF) + 151 * ((c >> 8) & 0xFF) + 28 * (c & 0xFF)) >> 8); };
    long hist[256] = {};
    long present = 0;
    for (long i = 0; i < static_cast<long>(w) * h; ++i)
        if (p.pixels[i] >= 0x01000000u) {
            ++hist[lum(p.pixels[i])];
            ++present;
        }
    *out = well;
    if (present < 64) return false;
    int m = 0;
    // Finds the median brightness by counting up the histogram. Half of it is the limit for dark,
    // so a median of 120 makes pixels below 60 dark.
    for (long run = 0; m < 256; ++m) {
        run += hist[m];
        if (run >= present / 2) break;
    }
    const int threshold = m < 2 ? 1 : m / 2;
    std::vector<int> row_dark(static_cast<std::size_t>(h)), col_dark(static_cast<std::size_t>(w));
    int lo = 256, hi = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const u32 c = p.pixels[static_cast<long>(y) * w + x];
            if (c < 0x01000000u) continue;
            const int L = lum(c);
            if (L < lo) lo = L, well.darkest = c | 0xFF000000u;
            if (L >= hi) hi = L, well.palest = c | 0xFF000000u;
            if (L < threshold) ++row_dark[y], ++col_dark[x];
        }
    auto bands = [](const std::vector<int>& dark, int half, int* first_end, int* last_start, int* first, int* last) {
        const int n = static_cast<int>(dark.size());
        *first = -1, *last = -1;
        for (int i = 0; i < n; ++i)
            if (dark[i] > half) {
                if (*first < 0) *first = i;
                *last = i;
            }
        if (*first < 0) return;
        // Follows the outer bands inwards to their ends: with dark rows 10..13 and 85..88 this
        // gives 13 and 85, and the well spans rows 14..84.
        int a = *first;
        while (a + 1 < n && dark[a + 1] > half) ++a;
        int b = *last;
        while (b - 1 >= 0 && dark[b - 1] > half) --b;
        *first_end = a, *last_start = b;
    };
    int fy = -1, ly = -1, fx = -1, lx = -1, top_end = 0, bottom_start = 0, left_end = 0, right_start = 0;
    bands(row_dark, w / 2, &top_end, &bottom_start, &fy, &ly);
    bands(col_dark, h / 2, &left_end, &right_start, &fx, &lx);
    *out = well;
    if (fy < 0 || fx < 0 || !(fy < ly) || !(fx < lx)) return false;
    well.x0 = left_end + 1, well.x1 = right_start - 1;
    well.y0 = top_end + 1, well.y1 = bottom_start - 1;
    *out = well;
    // Needs at least 16 by 12 pixels with two or more rows and columns of plate around them. A
    // single band fails here too: its far end lies past its start, so the height or width comes
    // out negative.
    return well.x1 - well.x0 + 1 >= 16 && well.y1 - well.y0 + 1 >= 12 && well.x0 >= 2 && well.y0 >= 2 &&
           well.x1 <= w - 3 && well.y1 <= h - 3;
}

bool minimap_art_load() {
    State& s = st();
    if (s.art != Decided::kNotYet) return s.art == Decided::kYes;
    const char* dir = settings_minimap_dir();
    const std::string folder = dir ? dir : "minimap";
    bool ok = load_png(folder + "/VORNAXMapBase.png", s.plate) && load_png(folder + "/VORNAXMapText.png", s.text);
    if (ok) ok = minimap_find_well(s.plate, &s.well) && s.plate.width >= s.text.width;
    if (!ok) {
        free_art(s.plate);
        free_art(s.text);
        s.well = MinimapWell{};
        // x1 below x0 marks the well as empty.
        s.well.x1 = s.well.y1 = -1;
        s.art = Decided::kNone;
        std::fprintf(stderr, "[minimap] no panel artwork in %s -- the panel is composed from the game's own data instead\n",
                     folder.c_str());
        return false;
    }
    s.art = Decided::kYes;
    const int ww = s.well.x1 - s.well.x0 + 1, wh = s.well.y1 - s.well.y0 + 1;
    std::fprintf(stderr, "[minimap] panel artwork from %s: plate %dx%d, plaque %dx%d, map well %d,%d %dx%d, notch %d rows\n",
                 folder.c_str(), s.plate.width, s.plate.height, s.text.width, s.text.height, s.well.x0, s.well.y0, ww, wh,
                 s.well.notch_rows);
    if (ww * 3 == wh * 4)
        std::fprintf(stderr, "[minimap] the well is exactly 4:3, so the map fills it to all four sides at every size\n");
    else
        std::fprintf(stderr,
                     "[minimap] the well is %dx%d, which is %d pixels off 4:3 in width (4:3 at that height is %d): the map keeps its own shape and is centred in the well, so it touches two sides and not four\n",
                     ww, wh, ww - wh * 4 / 3, wh * 4 / 3);
    return true;
}

// Scales the whole artwork by the ratio that takes the source rectangle to tw by th. Parts left of
// or above that rectangle get negative positions, which off_x and off_y record. The result stays
// in c, which owns the pixels, until one of the arguments changes.
void minimap_art_scale(ScaledArt& c, const MinimapArt& art, int sx, int sy, int sw, int sh, int tw, int th) {
    // The artwork is compared by address and not by content, so a picture replaced in place needs
    // its cache cleared as well.
    if (c.made && c.art == &art && c.src_x == sx && c.src_y == sy && c.src_w == sw && c.src_h == sh && c.target_w == tw &&
        c.target_h == th)
        return;
    std::free(c.pixels);
    c = ScaledArt{};
    c.art = &art, c.src_x = sx, c.src_y = sy, c.src_w = sw, c.src_h = sh, c.target_w = tw, c.target_h = th;
    // Set before the early returns, so a size that cannot be made is not tried again on each draw.
    c.made = true;
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0 || !art.pixels) return;
    const long long ox = -ceil_div(static_cast<long long>(sx) * tw, sw);
    const long long oy = -ceil_div(static_cast<long long>(sy) * th, sh);
    const long long cols = floor_div(static_cast<long long>(art.width - sx) * tw, sw) - ox;
    const long long rows = floor_div(static_cast<long long>(art.height - sy) * th, sh) - oy;
    if (cols <= 0 || rows <= 0 || cols > 16384 || rows > 16384) return;
    c.off_x = static_cast<int>(ox), c.off_y = static_cast<int>(oy);
    c.cols = static_cast<int>(cols), c.rows = static_cast<int>(rows);
    c.pixels = static_cast<u32*>(std::calloc(static_cast<std::size_t>(cols) * rows, sizeof(u32)));
    if (!c.pixels) {
        c.cols = c.rows = 0;
        return;
    }
    const bool shrink_x = tw < sw, shrink_y = th < sh;
    // The footprint of target index t in source units scaled by the target
    // size: [sx*tw + t*sw, sx*tw + (t+1)*sw) over source pixels of width tw.
    for (long long E = oy; E < oy + rows; ++E)
        for (long long D = ox; D < ox + cols; ++D) {
            long long wr = 0, wg = 0, wb = 0, wt = 0;
            auto span = [](long long s0, long long t, long long sz, long long tz, bool shrink, long long limit,
                           long long* a, long long* b) {
                // Enlarging takes the source pixel under the start of the footprint. Shrinking
                // takes all it touches, and end - 1 keeps out a pixel it merely borders: s0 0, sz
                // 4, tz 2, t 1 gives 4..8 and source pixels 2 and 3.
                const long long start = s0 * tz + t * sz, end = start + sz;  // in units of 1/tz source pixel
                if (!shrink) {
                    *a = floor_div(start, tz);
                    *b = *a;
                } else {
                    *a = floor_div(start, tz);
                    *b = floor_div(end - 1, tz);
                }
                (void)limit;
            };
            long long xa, xb, ya, yb;
            span(sx, D, sw, tw, shrink_x, art.width, &xa, &xb);
            span(sy, E, sh, th, shrink_y, art.height, &ya, &yb);
            for (long long y = ya; y <= yb; ++y) {
                if (y < 0 || y >= art.height) continue;
                long long wy = 1;
                if (shrink_y) {
                    const long long start = static_cast<long long>(sy) * th + E * sh, end = start + sh;
                    // Length of the overlap between footprint and source row, so a row cut by the
                    // edge counts only in part.
                    wy = std::min(end, (y + 1) * th) - std::max(start, y * th);
                    if (wy <= 0) continue;
                }
                for (long long x = xa; x <= xb; ++x) {
                    if (x < 0 || x >= art.width) continue;
                    const u32 p = art.pixels[y * art.width + x];
                    // Fully transparent pixels are left out of the average, so they cannot darken
                    // an edge. Others count alike whatever their alpha, and the result is opaque.
                    if (p < 0x01000000u) continue;
                    long long wx = 1;
                    if (shrink_x) {
                        const long long start = static_cast<long long>(sx) * tw + D * sw, end = start + sw;
                        wx = std::min(end, (x + 1) * tw) - std::max(start, x * tw);
                        if (wx <= 0) continue;
                    }
                    const long long wgt = wx * wy;
                    wr += ((p >> 16) & 0xFF) * wgt;
                    wg += ((p >> 8) & 0xFF) * wgt;
                    wb += (p & 0xFF) * wgt;
                    wt += wgt;
                }
            }
            if (!wt) continue;
            const u32 r = static_cast<u32>((wr + wt / 2) / wt), g = static_cast<u32>((wg + wt / 2) / wt),
                      b = static_cast<u32>((wb + wt / 2) / wt);
            c.pixels[(E - oy) * cols + (D - ox)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    if (trace_on())
        std::fprintf(stderr, "[mmtrace] artwork scaled: %dx%d -> %dx%d at %d/%d, %s\n", art.width, art.height, c.cols,
                     c.rows, tw, sw, shrink_x || shrink_y ? "area average" : "nearest");
}

// x and y place the source rectangle's corner, and the cached offsets put the rest of the artwork
// around it.
void minimap_art_blit(ScaledArt& c, const MinimapArt& art, u32* picture, int w, int h, int sx, int sy, int sw, int sh,
                      int x, int y, int tw, int th) {
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
    minimap_art_scale(c, art, sx, sy, sw, sh, tw, th);
    if (!c.pixels) return;
    const int W = std::min(w, PICTURE_STRIDE), H = std::min(h, PICTURE_MAX_ROWS);
    for (int r = 0; r < c.rows; ++r) {
        const long long py = static_cast<long long>(y) + c.off_y + r;
        if (py < 0 || py >= H) continue;
        for (int q = 0; q < c.cols; ++q) {
            const long long px = static_cast<long long>(x) + c.off_x + q;
            if (px < 0 || px >= W) continue;
            const u32 p = c.pixels[static_cast<long>(r) * c.cols + q];
            if (p) picture[py * PICTURE_STRIDE + px] = p;
        }
    }
}

// Returns a malloc'd buffer the caller frees, or null. size is 0 on every failure and set only at
// the end.
u8* game_file_unpack(u32 id, unsigned* size) {
    if (size) *size = 0;
    u32 stored = 0;
    const u8* in = cartridge_file_bytes(id, &stored);
    if (!in || stored < 4 || in[0] != 0x10) return nullptr;
    // Three bytes, lowest first: 0x00 0x08 0x00 is 2048. Sizes outside 32 bytes to 1 MiB are
    // refused before allocating.
    const u32 n = static_cast<u32>(in[1] | in[2] << 8 | in[3] << 16);
    if (n < 32 || n > (1u << 20)) return nullptr;
    u8* out = static_cast<u8*>(std::malloc(n));
    if (!out) return nullptr;
    // LZ77 type 0x10: flag bytes, eight blocks each, high bit first; a set bit
    // is a back-reference of 3..18 bytes up to 4096 back, a clear one a literal.
    u32 at = 4, got = 0;
    bool ok = true;
    while (got < n && ok) {
        if (at >= stored) {
            ok = false;
            break;
        }
        const u8 flags = in[at++];
        for (int bit = 7; bit >= 0 && got < n; --bit) {
            if (!(flags & (1 << bit))) {
                if (at >= stored) {
                    ok = false;
                    break;
                }
                out[got++] = in[at++];
                continue;
            }
            if (at + 1 >= stored) {
                ok = false;
                break;
            }
            // Bytes 0x12 0x34 mean length 1 + 3 = 4 and distance 0x234 + 1 = 565.
            const u32 length = static_cast<u32>(in[at] >> 4) + 3;
            const u32 back = (static_cast<u32>(in[at] & 15) << 8 | in[at + 1]) + 1;
            at += 2;
            if (back > got) {
                ok = false;
                break;
            }
            // Copies byte by byte because source and target can overlap: distance 1 repeats the
            // last byte, and a block copy would break that. Stops at n even inside a reference.
            for (u32 k = 0; k < length && got < n; ++k, ++got) out[got] = out[got - back];
        }
    }
    if (!ok) {
        std::free(out);
        return nullptr;
    }
    if (size) *size = n;
    return out;
}

bool minimap_motif_build() {
    State& s = st();
    if (s.motif != Decided::kNotYet) return s.motif == Decided::kYes;
    // Failure is the default, so each way out other than the full build is remembered as one.
    s.motif = Decided::kNone;
    unsigned map_size = 0, tile_size = 0;
    u32 pal_size = 0;
    u8* map = game_file_unpack(33793, &map_size);
    u8* tiles = game_file_unpack(33794, &tile_size);
    const u8* pal = cartridge_file_bytes(33798, &pal_size);
    if (!pal) pal_size = 0;
    // 2048 bytes hold 32 by 32 two-byte entries, and the 16 colours are read from palette bytes
    // 64..95, hence 96.
    bool ok = map && tiles && pal && map_size >= 2048 && tile_size >= 1024 && pal_size >= 96;
    u32 colours[16] = {};
    int bx = -1, by = -1;
    if (ok) {
        for (int i = 0; i < 16; ++i) colours[i] = qv_color_to_host(static_cast<u16>(pal[64 + 2 * i] | pal[65 + 2 * i] << 8));
        int distinct = 0;
        for (int i = 0; i < 16; ++i) {
            bool seen = false;
            for (int j = 0; j < i && !seen; ++j) seen = colours[j] == colours[i];
            distinct += !seen;
        }
        ok = distinct >= 12;
    }
    auto entry = [&](int r, int c) { return static_cast<u16>(map[2 * (r * 32 + c)] | map[2 * (r * 32 + c) + 1] << 8); };
    if (ok) {
        // Stops at 28 so that the 4 by 4 block stays inside the 32 by 32 map. The first block
        // whose entries share one nonzero palette number is used.
        for (int r = 0; r <= 28 && bx < 0; ++r)
            for (int c = 0; c <= 28 && bx < 0; ++c) {
                const int pn = entry(r, c) >> 12;
                if (pn == 0) continue;
                bool same = true;
                for (int i = 0; i < 16 && same; ++i) same = (entry(r + i / 4, c + i % 4) >> 12) == pn;
                if (same) bx = c, by = r;
            }
        ok = bx >= 0;
    }
    if (ok) {
        long count[16] = {};
        // Low ten bits select a 32-byte tile, 0x400 and 0x800 mirror it, and each byte holds two
        // pixels, the left one in the low half. Entry 0x0405 at x 1, y 2 mirrors to x 6 and reads
        // the low half of byte 5 * 32 + 8 + 3 = 171.
        auto texel = [&](u16 e, int x, int y) -> int {
            const u32 t = e & 0x3FFu;
            if (e & 0x400) x = 7 - x;
            if (e & 0x800) y = 7 - y;
            const u32 at = t * 32u + static_cast<u32>(y * 4 + x / 2);
            if (at >= tile_size) return 0;
            return (x & 1) ? tiles[at] >> 4 : tiles[at] & 15;
        };
        for (int i = 0; i < 16; ++i)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) ++count[texel(entry(by + i / 4, bx + i % 4), x, y)];
        // Index 0 is see-through in tile graphics; the most frequent other index replaces it, so
        // the wallpaper has no holes. A tie keeps the lower index.
        int sub = 1;
        for (int v = 2; v < 16; ++v)
            if (count[v] > count[sub]) sub = v;
        for (int i = 0; i < 16; ++i)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    int v = texel(entry(by + i / 4, bx + i % 4), x, y);
                    if (v == 0) v = sub;
                    s.motif_pixels[((i / 4) * 8 + y) * 32 + (i % 4) * 8 + x] = colours[v];
                }
        int hi = -1, lo = 1 << 30;
        u32 pale = 0, dark = 0;
        for (u32 c : s.motif_pixels) {
            const int sum = static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
            if (sum > hi) hi = sum, pale = c;
            if (sum < lo) lo = sum, dark = c;
        }
        s.motif_plaque = pale;
        // The darkest colour at a third of each channel: 0x306090 becomes 0x102030.
        s.motif_frame = 0xFF000000u | (((dark >> 16) & 0xFF) / 3) << 16 | (((dark >> 8) & 0xFF) / 3) << 8 | (dark & 0xFF) / 3;
        s.motif = Decided::kYes;
        if (trace_on())
            std::fprintf(stderr, "[mmtrace] wallpaper motif built from the player's data; frame %06x plaque %06x\n",
                         s.motif_frame & 0xFFFFFFu, s.motif_plaque & 0xFFFFFFu);
    } else if (trace_on()) {
        std::fprintf(stderr, "[mmtrace] wallpaper not available (screen %u tiles %u palette %u); plain panel\n", map_size,
                     tile_size, static_cast<unsigned>(pal_size));
    }
    // Both are freed whether or not the build succeeded, as free accepts null; pal was not
    // allocated here.
    std::free(map);
    std::free(tiles);
    return ok;
}

// Plain and wallpaper panels cover the map's own rectangle as well, so the map has to be drawn
// afterwards.
void minimap_panel_draw_back(u32* picture, int w, int h) {
    State& s = st();
    const Geometry& g = s.geom;
    const bool art = art_used();
    if (!art && s.motif == Decided::kNotYet) minimap_motif_build();
    MinimapPanelRects r;
    rects_for(g.map_x, g.map_y, g.map_w, g.map_h, g.num, g.den, r);
    if (art) {
        const int ww = s.well.x1 - s.well.x0 + 1, wh = s.well.y1 - s.well.y0 + 1;
        minimap_art_blit(s.plate_cache, s.plate, picture, w, h, s.well.x0, s.well.y0, ww, wh, r.well_x, r.well_y,
                         r.well_w, r.well_h);
        return;
    }
    if (s.motif == Decided::kYes) {
        const int x0 = std::max(r.plate_x, 0), y0 = std::max(r.plate_y, 0);
        const int x1 = std::min({r.plate_x + r.plate_w, w, PICTURE_STRIDE});
        const int y1 = std::min({r.plate_y + r.plate_h, h, PICTURE_MAX_ROWS});
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // The wallpaper scales with the map and repeats every 32 motif pixels: at 1/2, row
                // 20 of the plate shows motif row 40 % 32 = 8. The clipped start keeps the offset
                // from going negative.
                const int my = static_cast<int>((static_cast<long long>(y - r.plate_y) * g.den / g.num) % 32);
                const int mx = static_cast<int>((static_cast<long long>(x - r.plate_x) * g.den / g.num) % 32);
                picture[static_cast<long>(y) * PICTURE_STRIDE + x] = s.motif_pixels[my * 32 + mx];
            }
    } else {
        picture_fill_rect(picture, w, h, r.plate_x, r.plate_y, r.plate_w, r.plate_h, kPlain);
    }
    const u32 frame = s.motif == Decided::kYes ? s.motif_frame : kDark;
    const int gap = g.map_x - r.plate_x;
    // Line widths follow the border: a gap of 14 gives 2, and 1 is the least.
    const int t = gap > 6 ? gap / 7 : 1;
    const int right_pad = r.plate_x + r.plate_w - (g.map_x + g.map_w);
    const int u = 2 * right_pad > 6 ? right_pad / 4 : 1;
    picture_fill_rect(picture, w, h, g.map_x - t, g.map_y - t, g.map_w + 2 * t, t, frame);
    picture_fill_rect(picture, w, h, g.map_x - t, g.map_y + g.map_h, g.map_w + t + u, u, frame);
    picture_fill_rect(picture, w, h, g.map_x - t, g.map_y - t, t, g.map_h + 2 * t, frame);
    picture_fill_rect(picture, w, h, g.map_x + g.map_w, g.map_y - t, u, g.map_h + t + u, frame);
}

void minimap_plaque_draw(u32* picture, int w, int h) {
    State& s = st();
    const Geometry& g = s.geom;
    MinimapPanelRects r;
    const bool art = rects_for(g.map_x, g.map_y, g.map_w, g.map_h, g.num, g.den, r);
    if (art) {
        const int ww = s.well.x1 - s.well.x0 + 1, wh = s.well.y1 - s.well.y0 + 1;
        // The source rectangle has the well's size, not the plaque's, so the text gets the plate's
        // scale.
        minimap_art_blit(s.text_cache, s.text, picture, w, h, 0, 0, ww, wh, r.plaque_x, r.plaque_y, r.well_w, r.well_h);
        return;
    }
    const bool motif = s.motif == Decided::kYes;
    const u32 fill = motif ? s.motif_plaque : kPlaque, dark = motif ? s.motif_frame : kDark;
    const int b = r.plaque_w * 7 / 109;
    for (int i = 0; i < r.plaque_h; ++i) {
        // Cuts the corners: with b 3 the first three rows are inset by 3, 2 and 1 and the last
        // three by 1, 2 and 3.
        int gi = 0;
        if (i < b) gi = b - i;
        else if (i >= r.plaque_h - b) gi = b + i - r.plaque_h + 1;
        const int x0 = r.plaque_x + gi, x1 = r.plaque_x + r.plaque_w - gi;
        picture_fill_rect(picture, w, h, x0, r.plaque_y + i, x1 - x0 + 1, 1, fill);
        picture_fill_rect(picture, w, h, x0, r.plaque_y + i, 1, 1, dark);
        picture_fill_rect(picture, w, h, x1, r.plaque_y + i, 1, 1, dark);
    }
    const int span = r.plaque_w - 2 * b + 1;
    picture_fill_rect(picture, w, h, r.plaque_x + b, r.plaque_y, span, 1, dark);
    picture_fill_rect(picture, w, h, r.plaque_x + b, r.plaque_y + r.plaque_h - 1, span, 1, dark);
    // One letter dot; nine fit the height, seven for the letter. Three letters of 5 with two gaps
    // of 2 make 19 dots across: a height of 32 gives dots of 3 and a text of 57 by 21.
    const int l = std::max(r.plaque_h / 9, 1);
    const int left = r.plaque_x + (r.plaque_w - 19 * l) / 2, top = r.plaque_y + (r.plaque_h - 7 * l) / 2;
    for (int k = 0; k < 3; ++k)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (kLetters[k][row] & (0x10 >> col))
                    picture_fill_rect(picture, w, h, left + (k * 7 + col) * l, top + row * l, l, l, dark);
}

void minimap_handle_draw(u32* picture, int w, int h) {
    if (!handle_allowed()) return;
    State& s = st();
    MinimapPanelRects r;
    const bool art = minimap_panel_rects(r);
    const bool motif = s.motif == Decided::kYes;
    const u32 fill = art ? s.well.palest : motif ? s.motif_plaque : kPlaque;
    const u32 dark = art ? s.well.darkest : motif ? s.motif_frame : kDark;
    const int c = handle_side();
    picture_fill_rect(picture, w, h, r.handle_x, r.handle_y, c, c, dark);
    picture_fill_rect(picture, w, h, r.handle_x + 1, r.handle_y + 1, c - 2, c - 2, fill);
}

// Returns true while the press belongs to the handle. Once grabbed, pressed is no longer looked
// at; the grab ends through minimap_handle_release or when the handle is no longer allowed.
bool minimap_handle_drag(int px, int py, bool pressed) {
    State& s = st();
    if (!handle_allowed()) {
        s.grabbed = false;
        return false;
    }
    const Geometry& g = s.geom;
    if (!s.grabbed) {
        if (!pressed) return false;
        MinimapPanelRects r;
        minimap_panel_rects(r);
        // Eight percent of the map's width, rounded and held to 8..32: 256 gives 20.
        const int c = handle_side();
        if (px < r.handle_x || px >= r.handle_x + c || py < r.handle_y || py >= r.handle_y + c) return false;
        s.grabbed = true;
        s.grab_num = g.num;
        s.grab_x = px, s.grab_y = py;
        ++s.grabs;
        std::fprintf(stderr, "[minimap] handle grabbed at picture (%d,%d); the map is %dx%d and this press reaches nothing else\n",
                     px, py, g.map_w, g.map_h);
    }
    ++s.drag_frames;
    const int den = g.den > 0 ? g.den : 256;
    // Moving left or up enlarges. With den 256, 40 left and 30 up give (120 + 120) / 6 = 40, so
    // 128 becomes 168.
    int n = s.grab_num + den * (((s.grab_x - px) * 3 + (s.grab_y - py) * 4) / 6) / 256;
    n = std::max(n, std::max(den / 2, 1));
    // The setting counts 1.0 as half of den: 168 of 256 is 1.3125.
    settings_set_minimap_scale(2.0 * n / den);
    return true;
}

bool minimap_handle_grabbed() { return st().grabbed; }
void minimap_handle_release() { st().grabbed = false; }

void camera_button_tiles_collect() {
    State& s = st();
    if (s.tiles_done) return;
    s.tiles_done = true;
    using Run = const u16[4][4][4];
    Run* runs[2] = {data_binding<Run>("twod.camera_buttons.first"), data_binding<Run>("twod.camera_buttons.second")};
    for (int t = 0; t < 8; ++t) {
        if (!runs[t / 4]) continue;
        const u16(&rec)[4][4] = (*runs[t / 4])[t % 4];
        for (int i = 0; i < 4; ++i) {
            const u16 tile = rec[i][2] & 0x3FF;
            // The end mark sits on the last entry itself, so that entry's tile is taken before the
            // loop stops.
            const bool last = rec[i][3] == 0xFFFF;
            if (!tile || s.tile_count >= 64) {
                if (last) break;
                continue;
            }
            bool dup = false;
            for (int k = 0; k < s.tile_count && !dup; ++k) dup = s.tiles[k] == tile;
            if (!dup) s.tiles[s.tile_count++] = tile;
            if (last) break;
        }
    }
    if (trace_on()) {
        std::fprintf(stderr, "[mmtrace] camera-button tiles (%d):", s.tile_count);
        for (int k = 0; k < s.tile_count; ++k) std::fprintf(stderr, " %d", s.tiles[k]);
        std::fprintf(stderr, "\n");
    }
}

u32 camera_button_tile_class(u16 a2) {
    camera_button_tiles_collect();
    const State& s = st();
    const u16 tile = a2 & 0x3FF;
    for (int k = 0; k < s.tile_count; ++k)
        if (s.tiles[k] == tile) return improved() ? 3 : 1;
    return 0;
}

void minimap_inset_selftest(int W, int H) {
    if (!env_on("VORNAX_LAYOUT_SELFTEST")) return;
    State& s = st();
    // minimap_geometry overwrites the shared geometry, so it is put back at the end.
    const Geometry saved = s.geom;
    const int sizes[9] = {128, 160, 192, 220, 256, 300, 384, 460, 512};
    int passed = 0;
    for (int n : sizes) {
        s.forced = n;
        const MinimapPanel p = minimap_geometry(W, H, 2);
        // The way back from picture to map pixels; floor makes a position left of the map
        // negative.
        auto map = [&](int v, int origin) { return floor_div(static_cast<long long>(v - origin) * p.map_den, p.map_num); };
        std::string failed;
        // The last pixel must reach the map's edge. 254 is accepted because a half-size map shows
        // every second pixel: at size 128 with den 256, 127 * 256 / 128 = 254.
        const long long lx = map(p.map_x + p.map_width - 1, p.map_x), ly = map(p.map_y + p.map_height - 1, p.map_y);
        if (!((lx == 254 || lx == 255) && (ly == 190 || ly == 191))) failed += "1";
        if (!(map(p.map_x - 1, p.map_x) < 0 && map(p.map_x + p.map_width, p.map_x) > 255 &&
              map(p.map_y + p.map_height, p.map_y) > 191))
            failed += "2";
        if (p.map_height * 4 != p.map_width * 3) failed += "3";
        const int px = p.map_x - p.overhang_left, py = p.map_y - p.overhang_top;
        const int pw = p.map_width + p.overhang_left + p.overhang_right;
        const int ph = p.map_height + p.overhang_top + p.overhang_bottom;
        if (!(px >= 0 && py >= 0 && px + pw <= W && py + ph <= H)) failed += "4";
        if (failed.empty()) {
            ++passed;
            std::fprintf(stderr, "[insetst] size %d: map %d,%d %dx%d panel %d,%d %dx%d G1..G4 PASS\n", n, p.map_x, p.map_y,
                         p.map_width, p.map_height, px, py, pw, ph);
        } else {
            std::fprintf(stderr, "[insetst] size %d: map %d,%d %dx%d panel %d,%d %dx%d FAIL G%s\n", n, p.map_x, p.map_y,
                         p.map_width, p.map_height, px, py, pw, ph, failed.c_str());
        }
    }
    std::fprintf(stderr, "INSET MAP SELFTEST: %s %d/9\n", passed == 9 ? "PASS" : "FAIL", passed);
    std::fflush(stderr);
    s.forced = 0;
    s.geom = saved;
}

// Takes effect at the next minimap_geometry in improved mode; 0 returns to the settings.
void minimap_force_numerator(int n) { st().forced = n; }

void minimap_reset_for_tests() {
    State& s = st();
    free_art(s.plate);
    free_art(s.text);
    std::free(s.plate_cache.pixels);
    std::free(s.text_cache.pixels);
    // Rebuilt in place, since st() hands out references to this one object. What State reads once
    // is read again; the trace flag lives outside it and keeps its value.
    s.~State();
    new (&s) State();
}
