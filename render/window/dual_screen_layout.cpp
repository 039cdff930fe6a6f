// The dual-screen layout: decision, geometry, present rectangle and mappings.
#include "render/window/dual_screen_layout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"
#include "render/band/gap_inputs.h"
#include "render/picture/picture_geometry.h"
#include "render/window/layout_services.h"

namespace {

// Holds -1 until the first dual_screen_layout call settles it, then 0 for the inset panel or 1 for
// the stacked image. After that only dual_screen_scene_changed replaces it.
int g_decided = -1;
int g_proposal = 0;
// -2 not read yet, -1 unset, else 0 or 1.
int g_env = -2;
// Set by the first dual_screen_layout call. From then on dual_screen_request drops its proposal,
// while dual_screen_scene_changed still records one.
bool g_read_latch = false;

int env_dual_screen() {
    if (g_env == -2) {
        const char* v = env_get("VORNAX_DUAL_SCREEN");
        if (!v) {
            g_env = -1;
        } else {
            // The leading number decides; no number reads as 0.
            g_env = std::strtol(v, nullptr, 10) != 0 ? 1 : 0;
        }
    }
    return g_env;
}

const char* long_name(int layout) {
    return layout ? "STACKED, both QV screens full size" : "corner inset panel";
}

// Callers get this record by reference and compute rewrites it in place, so a kept reference shows
// new values after a refresh. Code that needs stable values has to copy it, as layout_selftest
// does.
ScreenLayout g_layout{};
ScreenLayoutBand g_band{};
// Starts true so that the first screen_layout_get runs compute even if no band was ever set.
bool g_band_dirty = true;
int g_computed_for_w = -1, g_computed_for_h = -1;
int g_generation = 0;

// Derives the geometry from the picture size and the band. With a 1368 x 768 picture and a gap of
// 10 rows the scale is 768 / 192 = 4: the upper screen takes rows 0 to 767, the band 40 rows from
// row 768, the lower screen starts at row 808, and the image is 1576 rows high. The 1024 pixel
// wide screens are centred at column 172.
void compute() {
    ScreenLayout& l = g_layout;
    int gap = g_band.gap_rows < 0 ? 0 : g_band.gap_rows > 96 ? 96 : g_band.gap_rows;
    int s = picture_height / 192;
    // Read before the record is overwritten, because the generation test at the end compares
    // against it. It is 0 on the first run, so a first non-zero height moves the generation to 1.
    int old_height = l.image_height;
    l.gap_rows = gap;
    l.scale = s;
    l.image_width = picture_width;
    l.image_height = gap * s + 2 * 192 * s;
    l.band_y = 192 * s;
    l.band_height = gap * s;
    l.bottom_y = l.band_y + l.band_height;
    l.fill_mode = g_band.fill_mode;
    l.fill_colour = g_band.fill_colour;
    l.peek = g_band.peek ? 1 : 0;
    l.gap_art = gap != 0 ? g_band.gap_art : nullptr;
    l.engine_a_lower = g_band.engine_a_lower ? 1 : 0;
    l.game_gap = g_band.game_gap;
    l.screen_x = (l.image_width - 256 * s) / 2;
    l.screen_width = 256 * s;
    l.screen_height = 192 * s;
    if (l.image_height != old_height) ++g_generation;
    g_computed_for_w = picture_width;
    g_computed_for_h = picture_height;
    g_band_dirty = false;
}

PresentRect g_present{};
int g_fallback_zoom = 1;

int max1(int v) { return v < 1 ? 1 : v; }

}  // namespace

int dual_screen_layout() {
    if (g_decided == -1) {
        int env = env_dual_screen();
        // A set variable wins over the scene's proposal; -1 (unset) leaves the choice to the
        // scene.
        g_decided = env == 0 || env == 1 ? env : g_proposal;
        std::printf("[sub] layout: %s (default %s, %s)\n", long_name(g_decided), g_proposal ? "stacked" : "inset",
                    env == -1  ? "VORNAX_DUAL_SCREEN unset"
                    : env == 1 ? "VORNAX_DUAL_SCREEN=1 forces it on"
                               : "VORNAX_DUAL_SCREEN=0 forces it off");
        std::fflush(stdout);
    }
    g_read_latch = true;
    return g_decided;
}

void dual_screen_request(bool stacked) {
    if (g_read_latch) {
        std::fprintf(stderr,
                     "  [sub] stacked layout already latched at %d; the request for %d is IGNORED (it arrived after the first reader)\n",
                     g_decided, stacked ? 1 : 0);
        return;
    }
    g_proposal = stacked ? 1 : 0;
}

bool dual_screen_scene_changed(bool stacked) {
    // Stored even when nothing has read the layout yet: the first dual_screen_layout call then
    // picks it up, and false is returned because there is no earlier presentation to change.
    g_proposal = stacked ? 1 : 0;
    if (g_decided == -1) return false;
    int env = env_dual_screen();
    bool forced = env == 0 || env == 1;
    // The variable is read once, so a forced answer equals the one already decided and ends in the
    // unchanged branch.
    int answer = forced ? env : g_proposal;
    if (answer == g_decided) {
        std::printf("[sub] layout: the scene changed and the answer did not (%s, %s)\n",
                    g_decided ? "STACKED" : "corner inset panel", forced ? "VORNAX_DUAL_SCREEN forces it" : "proposed");
        std::fflush(stdout);
        return false;
    }
    std::printf("[sub] layout: the scene changed and so does the presentation: %s -> %s (proposal %s)\n",
                long_name(g_decided), long_name(answer), g_proposal ? "stacked" : "inset");
    std::fflush(stdout);
    g_decided = answer;
    return true;
}

ScreenLayout& screen_layout_get() {
    // The band's inputs first: a new minigame, gap or settings re-read sets them.
    bool lower = false, band_changed = false;
    int game_gap = 0;
    const bool engaged = gap_layout_refresh(&lower, &game_gap, &band_changed);
    // A new picture size (a full-screen toggle, a new render scale) recomputes
    // the record too, so every mapping matches the picture that is presented.
    if (g_band_dirty || g_computed_for_w != picture_width || g_computed_for_h != picture_height) compute();
    if (engaged) {
        // These two fields do not enter the geometry, so they are patched in without a
        // recomputation. This has to follow compute, which fills the same fields from g_band.
        g_layout.engine_a_lower = lower ? 1 : 0;
        g_layout.game_gap = game_gap;
    }
    if (band_changed) gap_layout_log(g_layout);
    return g_layout;
}

int screen_layout_generation() {
    screen_layout_get();
    return g_generation;
}

// Returns the counter without refreshing the record, so a pending band or picture change is not
// counted yet.
int layout_generation_get() { return g_generation; }

void screen_layout_set_band(const ScreenLayoutBand& band) {
    g_band = band;
    g_band_dirty = true;
}

void layout_image_size(int* width, int* height) {
    const ScreenLayout& l = screen_layout_get();
    if (width) *width = l.image_width;
    if (height) *height = l.image_height;
}

const PresentRect& layout_present_rect() { return g_present; }

void layout_publish_present(int x, int y, int width, int height, int source_width, int source_height) {
    PresentRect next{x, y, width, height, source_width, source_height};
    bool changed = std::memcmp(&next, &g_present, sizeof next) != 0;
    // Stored before the log call, since layout_log reads the rectangle back from here. Publishing
    // the same rectangle again logs nothing.
    g_present = next;
    if (changed) layout_log("present");
}

void layout_set_fallback_zoom(int zoom) { g_fallback_zoom = max1(zoom); }

// Compares the two aspects by cross multiplication in 64 bits, without rounding. Content of 1368 x
// 1576 in a 1920 x 1080 box gives 1477440 < 3025920, so the height limits: 1080 rows, 1080 * 1368
// / 1576 = 937 columns, placed at x = 491, y = 0.
void layout_fit_rect(int box_w, int box_h, int content_w, int content_h, int* x, int* y, int* w, int* h) {
    int rx = 0, ry = 0, rw = 0, rh = 0;
    if (box_w > 0 && box_h > 0 && content_w > 0 && content_h > 0) {
        long long a = static_cast<long long>(box_h) * content_w;
        long long b = static_cast<long long>(box_w) * content_h;
        if (a < b) {
            rh = box_h;
            rw = static_cast<int>(static_cast<long long>(box_h) * content_w / content_h);
        } else {
            rw = box_w;
            rh = static_cast<int>(static_cast<long long>(box_w) * content_h / content_w);
        }
        rw = max1(rw);
        rh = max1(rh);
        rx = (box_w - rw) / 2;
        ry = (box_h - rh) / 2;
    }
    if (x) *x = rx;
    if (y) *y = ry;
    if (w) *w = rw;
    if (h) *h = rh;
}

// Undoes the scaling of the published rectangle. Before one is published, the source size falls
// back to the stacked image or 1368 x 768, and the point is taken as it is when stacked or divided
// by the fallback zoom when inset.
void layout_client_to_source(int cx, int cy, int* sx, int* sy, int* source_w, int* source_h) {
    bool stacked = dual_screen_layout() != 0;
    int w = g_present.source_width, h = g_present.source_height;
    if (w <= 0 || h <= 0) {
        int iw = 1368, ih = 768;
        if (stacked) layout_image_size(&iw, &ih);
        if (w <= 0) w = iw;
        if (h <= 0) h = ih;
    }
    int x, y;
    if (g_present.present_width <= 0 || g_present.present_height <= 0) {
        x = stacked ? cx : cx / g_fallback_zoom;
        y = stacked ? cy : cy / g_fallback_zoom;
    } else {
        x = static_cast<int>(static_cast<long long>(w) * (cx - g_present.present_x) / g_present.present_width);
        y = static_cast<int>(static_cast<long long>(h) * (cy - g_present.present_y) / g_present.present_height);
        // Integer division rounds toward zero, so a point just left of or above the rectangle
        // would come out as 0 and count as a hit. Forcing -1 keeps it outside.
        if (cx < g_present.present_x) x = -1;
        if (cy < g_present.present_y) y = -1;
    }
    if (sx) *sx = x;
    if (sy) *sy = y;
    if (source_w) *source_w = w;
    if (source_h) *source_h = h;
}

bool layout_client_to_top(int cx, int cy, int* px, int* py) {
    int sx, sy;
    layout_client_to_source(cx, cy, &sx, &sy, nullptr, nullptr);
    bool stacked = dual_screen_layout() != 0;
    int rows = stacked ? screen_layout_get().screen_height : picture_height;
    // Tested on the unclamped point; the outputs below are clamped to the picture, so they hold a
    // usable position even when the result is false.
    bool on = sx >= 0 && sx < picture_width && sy >= 0 && sy < rows;
    if (px) *px = sx < 0 ? 0 : sx > picture_width - 1 ? picture_width - 1 : sx;
    if (py) *py = sy < 0 ? 0 : sy > picture_height - 1 ? picture_height - 1 : sy;
    return on;
}

// Scales the lower screen's rectangle to source pixels, then to 256 x 192 touch units. With the
// 1368 x 1576 image presented from itself, source point (684, 1192) is 512 columns and 384 rows
// into the screen, which gives touch (128, 96).
bool layout_client_to_touch(int cx, int cy, int* tx, int* ty) {
    int sx, sy, sw, sh;
    layout_client_to_source(cx, cy, &sx, &sy, &sw, &sh);
    const ScreenLayout& l = screen_layout_get();
    bool stacked = dual_screen_layout() != 0;
    long long iw = max1(l.image_width), ih = max1(l.image_height);
    // Both stay 0 for the inset layout, so no point hits there and the touch position comes back
    // as (0, 0).
    long long by = 0, bh = 0;
    if (stacked) {
        by = sh * static_cast<long long>(l.bottom_y) / ih;
        bh = sh * static_cast<long long>(l.screen_height) / ih;
    }
    long long bx = sw * static_cast<long long>(l.screen_x) / iw;
    long long bw = sw * static_cast<long long>(l.screen_width) / iw;
    long long rx = sx - bx, ry = sy - by;
    bool on = bh > 0 && rx >= 0 && rx < bw && ry >= 0 && ry < bh;
    long long x = 0, y = 0;
    if (bh > 0 && bw > 0) {
        x = rx * 256 / bw;
        y = ry * 192 / bh;
    }
    if (x < 0) x = 0;
    if (x > 255) x = 255;
    if (y < 0) y = 0;
    if (y > 191) y = 191;
    if (tx) *tx = static_cast<int>(x);
    if (ty) *ty = static_cast<int>(y);
    return on;
}

namespace {
int g_seen_generation = -1;
u32* g_image = nullptr;
std::size_t g_image_bytes = 0;
bool g_alloc_failed = false;
}  // namespace

u32* stacked_image_compose(const u32* picture) {
    if (!dual_screen_layout()) return nullptr;
    int generation = screen_layout_generation();
    if (generation != g_seen_generation) {
        g_seen_generation = generation;
        layout_log("layout");
        layout_selftest();
    }
    const u32* sub = sub_screen_last_picture();
    if (!sub || !picture) return nullptr;
    const ScreenLayout& l = screen_layout_get();
    std::size_t need = static_cast<std::size_t>(l.image_width) * static_cast<std::size_t>(l.image_height) * 4u;
    // The buffer only grows, and a smaller layout reuses it. One failed allocation stops further
    // attempts for the rest of the run.
    if (g_image_bytes < need && !g_alloc_failed) {
        // The result goes to a separate pointer because realloc leaves the old block valid when it
        // fails. Success may move the block, so an image pointer returned earlier must not be used
        // after the buffer grows.
        void* grown = std::realloc(g_image, need);
        if (!grown) {
            g_alloc_failed = true;
            std::fprintf(stderr, "  [sub] stacked layout: could not allocate the %dx%d image; presenting the top screen alone\n",
                         l.image_width, l.image_height);
        } else {
            g_image = static_cast<u32*>(grown);
            g_image_bytes = need;
        }
    }
    if (!g_image || g_image_bytes < need) return nullptr;
    gap_band_compose(g_image, l, picture, sub);
    return g_image;
}

bool sub_picture_write_bmp(const char* path) {
    const u32* sub = sub_screen_last_picture();
    if (!sub) return false;
    return sub_screen_bmp_write(path, sub);
}
