// The raster frame driver: clears the renderer buffers, bins the frame's
// triangles into horizontal bands, chooses the lanes, runs the passes (with the
// graphics card's opaque pass when it is installed) and the edge smoothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/settings/env_switch.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/large_block.h"
#include "platform/processors.h"
#include "render/gx/gx_services.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/raster/raster_band.h"
#include "render/raster/raster_internal.h"
#include "render/raster/raster_pixel.h"
#include "render/raster/raster_pool.h"
#include "render/raster/raster_record.h"
#include "render/raster/raster_services.h"
#include "render/raster/raster_shade.h"
#include "render/texture/texture_cache.h"

namespace {

constexpr std::size_t kPixels = static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS;
// The band renderer reads and writes groups of columns, never past the end of a
// row; the buffers still end with a few spare elements as a margin.
constexpr std::size_t kSpare = 16;
constexpr s64 kLaneThreshold = 16384;

RasterContext g_context;
RasterFrameStats g_stats;

CardOpaqueHook g_card_opaque = nullptr;
bool g_renderer_ab = false;

int g_threads_override = 0;
// The pools of a lane count forced by raster_override_threads, each made on
// first use and, like the process's pool, torn down at exit before the exit
// functions registered earlier.
std::unique_ptr<RasterPool>& override_pool(int lanes) {
    static std::unique_ptr<RasterPool> pools[65];
    return pools[lanes];
}

// One record per drawable triangle of the frame.
struct BinRecord {
    int triangle;
    int kind;
    int first;  // first row, then first band
    int last;   // last row, then last band
};
std::vector<BinRecord> g_records;
std::vector<int> g_cursor;

int thread_count() {
    if (g_threads_override > 0) return g_threads_override;
    // The hardware threads this process may run on (its affinity), not all
    // the machine has.
    static const int count = raster_thread_count_rule(env_get("VORNAX_RASTER_THREADS"),
                                                      static_cast<unsigned>(process_processor_count()));
    return count;
}

int band_height() {
    static const int height = raster_band_height_rule(env_get("VORNAX_RASTER_TILE"));
    return height;
}

bool timing_on() {
    static const bool on = switch_present("VORNAX_FRAME_MS");
    return on;
}

template <class T> T clamp_to(T v, T lo, T hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

RasterContext& raster_context() { return g_context; }

void raster_clear_buffer_span(const RasterContext& c, int lo, int hi, int x0, int x1) {
    if (hi > c.height - 1) hi = c.height - 1;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, c.width);
    if (x0 >= x1) return;
    const std::size_t w = static_cast<std::size_t>(x1 - x0);
    for (int y = std::max(lo, 0); y <= hi; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * PICTURE_STRIDE + static_cast<std::size_t>(x0);
        std::fill_n(c.depth + row, w, 1e30f);
        std::memset(c.coverage + row, 0, w);
        if (c.shadow) std::memset(c.stencil + row, 0, w);
        if (c.id_needed) std::memset(c.attrid + row, 0, w);
        if (c.tl_marks) std::memset(c.tlattr + row, 0, w);
    }
}

void raster_clear_buffer_rows(const RasterContext& c, int lo, int hi) { raster_clear_buffer_span(c, lo, hi, 0, c.width); }

void raster_clear_picture_span(const RasterContext& c, int lo, int hi, int x0, int x1) {
    if (hi > c.height - 1) hi = c.height - 1;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, c.width);
    if (x0 >= x1) return;
    for (int y = std::max(lo, 0); y <= hi; ++y) {
        u32* row = c.picture + static_cast<std::size_t>(y) * PICTURE_STRIDE;
        auto fill = [&](int a, int b, u32 v) {
            a = std::max(a, x0);
            b = std::min(b, x1);
            if (a < b) std::fill(row + a, row + b, v);
        };
        if (y < c.rect_bottom) {
            fill(0, c.rect_left, kRasterBackdrop);
            fill(c.rect_left, c.rect_right, c.clear_colour);
            fill(c.rect_right, c.width, kRasterBackdrop);
        } else {
            fill(0, c.width, kRasterBackdrop);
        }
    }
}

void raster_clear_picture_rows(const RasterContext& c, int lo, int hi) { raster_clear_picture_span(c, lo, hi, 0, c.width); }

RasterFrameStats raster_frame_stats() { return g_stats; }

int raster_thread_count_rule(const char* value, unsigned hardware) {
    if (value) {
        const long n = std::strtol(value, nullptr, 10);
        return n < 1 ? 1 : n > 0x7FFFFFFFL ? 0x7FFFFFFF : static_cast<int>(n);
    }
    if (hardware == 0) return 4;
    if (hardware == 1) return 2;
    if (hardware == 2) return 4;
    if (hardware == 3) return 6;
    return hardware > 8 ? 8 : static_cast<int>(hardware);
}

int raster_band_height_rule(const char* value) {
    if (!value) return 16;
    const long n = std::strtol(value, nullptr, 10);
    // Bands taller than the picture all give one band.
    return n < 1 ? 1 : n > PICTURE_MAX_ROWS ? PICTURE_MAX_ROWS : static_cast<int>(n);
}

void raster_override_threads(int threads) { g_threads_override = threads < 0 ? 0 : threads; }

RasterPool* raster_frame_pool(int lanes) {
    if (lanes <= 1) return nullptr;
    if (g_threads_override > 0) {
        const int slot = std::min(lanes, 64);
        std::unique_ptr<RasterPool>& pool = override_pool(slot);
        if (!pool) pool = std::make_unique<RasterPool>(slot);
        return pool.get();
    }
    return raster_pool_get(lanes);
}

const RasterBuffers& raster_buffers_ensure() {
    static RasterBuffers buffers = [] {
        RasterBuffers b{};
        // One block on large pages: every frame walks these buffers whole.
        u8* block = static_cast<u8*>(large_block_zeroed(8 * (kPixels + kSpare)));
        if (!block) {
            // clang-format off
            std::fprintf(stderr, "FATAL: the 3D renderer could not get its %d x %d buffers (about %.1f MB). There is not enough memory to draw.\n", PICTURE_STRIDE, PICTURE_MAX_ROWS, 12.0234375);
            // clang-format on
            std::fflush(stderr);
            std::exit(3);
        }
        b.depth = reinterpret_cast<float*>(block);
        u8* p = block + 4 * (kPixels + kSpare);
        b.coverage = p;
        b.stencil = p + (kPixels + kSpare);
        b.attrid = p + 2 * (kPixels + kSpare);
        b.tlattr = p + 3 * (kPixels + kSpare);
        return b;
    }();
    return buffers;
}

u8* raster_coverage_buffer() { return raster_buffers_ensure().coverage; }

bool raster_set_card_opaque_pass(CardOpaqueHook hook) {
    g_card_opaque = hook;
    g_renderer_ab = renderer_ab_read_switches();
    return g_renderer_ab;
}

namespace {

// The set-up's shares: rows of the used area to clear (depth 1e30, coverage 0,
// and stencil, attrid and tlattr when the frame needs them) unless the bands
// clear them, then the binned triangles to prepare for the bands. Lanes claim
// shares in turn, so a lane that starts late finds the others have done them.
constexpr int kSetupClearRows = 32;
constexpr std::size_t kSetupTriangles = 64;
// The triangles from which a frame wakes its lanes for the set-up before it
// knows its work.
constexpr int kEarlySetupTriangles = 256;

int setup_clear_shares(const RasterContext& c) {
    return c.clear_in_bands ? 0 : (c.height + kSetupClearRows - 1) / kSetupClearRows;
}

std::size_t setup_triangles(const RasterContext& c) {
    return c.setup_every_triangle ? static_cast<std::size_t>(c.count) : g_records.size();
}

int setup_shares(const RasterContext& c) {
    return setup_clear_shares(c) + static_cast<int>((setup_triangles(c) + kSetupTriangles - 1) / kSetupTriangles);
}

void setup_job(void* context, int, int) {
    RasterContext& c = *static_cast<RasterContext*>(context);
    const int clears = setup_clear_shares(c), shares = setup_shares(c);
    for (;;) {
        const int share = c.setup_counter.fetch_add(1, std::memory_order_relaxed);
        if (share >= shares) break;
        if (share < clears) {
            raster_clear_buffer_rows(c, share * kSetupClearRows, share * kSetupClearRows + kSetupClearRows - 1);
            continue;
        }
        const std::size_t first = static_cast<std::size_t>(share - clears) * kSetupTriangles;
        const std::size_t end = std::min(first + kSetupTriangles, setup_triangles(c));
        for (std::size_t k = first; k < end; ++k) {
            const int i = c.setup_every_triangle ? static_cast<int>(k) : g_records[k].triangle;
            raster_tri_setup(c, i, 0, PICTURE_MAX_ROWS - 1, c.prepared[static_cast<std::size_t>(i)]);
        }
    }
}

void bin_frame(RasterContext& c);

// The early set-up: the caller (lane 0) makes the bins first, then every lane
// prepares. The set-up reads none of what the bins write.
void bin_and_setup_job(void* context, int worker, int lanes) {
    if (worker == 0) bin_frame(*static_cast<RasterContext*>(context));
    setup_job(context, worker, lanes);
}

}  // namespace

namespace {

void prepare_frame(u32* picture, const FrameTriangle* triangles, int count, bool clear_in_bands);

}  // namespace

void raster_prepare_frame(u32* picture, const FrameTriangle* triangles, int count) {
    prepare_frame(picture, triangles, count, false);
}

namespace {

// Steps 11 to 14: the bin records and the frame's work, the lanes and bands,
// the bins and the shadow groups.
void bin_frame(RasterContext& c) {
    // Bin records and the frame's work.
    g_records.clear();
    s64 work = 0;
    for (int i = 0; i < c.count; ++i) {
        const FrameTriangle& f = c.triangles[i];
        if (f.translucent > 1) continue;
        if (c.tex_only && f.teximage_param != c.tex_only) continue;
        float area;
        if (!raster_area_drawn(f, area)) continue;
        int x0, x1, y0, y1;
        if (!raster_clip_box(c, f, 0, PICTURE_MAX_ROWS - 1, x0, x1, y0, y1)) continue;
        work += s64{x1 - x0 + 1} * s64{y1 - y0 + 1};
        g_records.push_back(BinRecord{i, f.translucent, y0, y1});
    }

    int lanes = thread_count() < 2 || work < kLaneThreshold ? 1 : thread_count();
    if (lanes > 1) {
        RasterPool* pool = raster_frame_pool(lanes);
        lanes = pool ? pool->lanes() : 1;
    }
    c.lanes = lanes;
    c.band_height = lanes == 1 ? PICTURE_MAX_ROWS : band_height();
    c.band_count = (c.band_height + PICTURE_MAX_ROWS - 1) / c.band_height;

    // Compressed-row bins, records in list order.
    const std::size_t bands = static_cast<std::size_t>(c.band_count);
    for (int kind = 0; kind < 2; ++kind) c.offsets[kind].assign(bands + 1, 0);
    for (BinRecord& r : g_records) {
        r.first /= c.band_height;
        r.last /= c.band_height;
        std::vector<int>& offsets = c.offsets[r.kind];
        for (int band = r.first; band <= r.last; ++band) ++offsets[static_cast<std::size_t>(band) + 1];
    }
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<int>& offsets = c.offsets[kind];
        for (std::size_t band = 0; band < bands; ++band) offsets[band + 1] += offsets[band];
        c.index[kind].resize(static_cast<std::size_t>(offsets[bands]));
    }
    for (int kind = 0; kind < 2; ++kind) {
        g_cursor.assign(c.offsets[kind].begin(), c.offsets[kind].end() - 1);
        for (const BinRecord& r : g_records) {
            if (r.kind != kind) continue;
            for (int band = r.first; band <= r.last; ++band)
                c.index[kind][static_cast<std::size_t>(g_cursor[static_cast<std::size_t>(band)]++)] = r.triangle;
        }
    }

    // Shadow groups: a new group begins at each mask that follows a non-mask.
    c.groups.clear();
    c.last_group = 0;
    if (c.shadow) {
        c.groups.resize(static_cast<std::size_t>(c.count));
        int g = 0;
        bool previous_mask = false;
        for (int i = 0; i < c.count; ++i) {
            const FrameTriangle& f = c.triangles[i];
            if (f.translucent == 1 && (!c.tex_only || f.teximage_param == c.tex_only)) {
                const bool mask = raster_is_shadow_mask(f);
                if (mask && !previous_mask) ++g;
                previous_mask = mask;
            }
            c.groups[static_cast<std::size_t>(i)] = g;
        }
        c.last_group = g;
    }

    c.work = work;
}

void prepare_frame(u32* picture, const FrameTriangle* triangles, int count, bool clear_in_bands) {
    RasterContext& c = g_context;
    c.clear_in_bands = clear_in_bands;
    if (!triangles || count < 0) count = 0;
    c.triangles = triangles;
    c.count = count;
    c.picture = picture;

    const int w = clamp_to(picture_width, 0, PICTURE_STRIDE);
    const int h = clamp_to(picture_height, 0, PICTURE_MAX_ROWS);
    c.width = w;
    c.height = h;

    const RasterBuffers& b = raster_buffers_ensure();
    c.depth = b.depth;
    c.coverage = b.coverage;
    c.stencil = b.stencil;
    c.attrid = b.attrid;
    c.tlattr = b.tlattr;

    // Frame-wide flags.
    bool shadow = false, translucent = false, may_blend = false;
    int mode2 = 0;
    for (int i = 0; i < count; ++i) {
        const FrameTriangle& f = triangles[i];
        shadow = shadow || f.mode == 3;
        translucent = translucent || f.translucent != 0;
        if (f.mode == 2) ++mode2;
        // A pixel blends when its texel alpha or the polygon alpha is partial.
        may_blend = may_blend || f.pixels.raw != 0 || (f.alpha >= 1 && f.alpha <= 30);
    }
    c.shadow = shadow;
    c.translucent = translucent;
    c.shade = 0;
    if (mode2 != 0) {
        c.shade = raster_load_shading(c.toon);
        raster_toon_probe(mode2, c.shade, c.toon);
    }
    c.id_needed = shadow || (g_card_opaque && g_renderer_ab);
    c.tl_marks = translucent || may_blend;

    c.tex_only = raster_tex_only();
    raster_probe_pixel(triangles, count, c.tex_only);

    // The 3D rectangle, inside the used area.
    c.rect_left = clamp_to(ppu_3d_left(), 0, w);
    c.rect_right = clamp_to(c.rect_left + std::max(ppu_3d_width(), 0), c.rect_left, w);
    c.rect_bottom = clamp_to(ppu_3d_height(), 0, h);

    c.levels.clear();
    if (raster_texture_filter() == 2) {
        c.levels.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const FrameTriangle& f = triangles[i];
            if (!f.pixels || f.tex_width < 1 || f.tex_height < 1) continue;
            const FrameVertex &p0 = f.v[0], &p1 = f.v[1], &p2 = f.v[2];
            const float area = (p2.y - p0.y) * (p1.x - p0.x) - (p2.x - p0.x) * (p1.y - p0.y);
            c.levels[static_cast<std::size_t>(i)] = texcache_select_level(f, area);
        }
    }

    // Clear the buffers and prepare the triangles, on all lanes, with the
    // bins; a frame of many triangles wakes the lanes first and the caller
    // bins while the others start preparing every triangle of the list (a
    // triangle that is not binned is never read), so the bins cost no wait.
    c.prepared.resize(static_cast<std::size_t>(count));
    c.setup_counter.store(0, std::memory_order_relaxed);
    RasterPool* early = count >= kEarlySetupTriangles && thread_count() >= 2 ? raster_frame_pool(thread_count()) : nullptr;
    if (early && early->lanes() > 1) {
        c.setup_every_triangle = true;
        raster_pool_run(early, bin_and_setup_job, &c);
    } else {
        bin_frame(c);
        c.setup_every_triangle = false;
        RasterPool* pool = c.lanes > 1 ? raster_frame_pool(c.lanes) : nullptr;
        if (pool) raster_pool_run(pool, setup_job, &c);
        else setup_job(&c, 0, 1);
    }

    g_stats.lanes = c.lanes;
    g_stats.band_height = c.band_height;
    g_stats.band_count = c.band_count;
    g_stats.work = c.work;
    g_stats.binned = static_cast<int>(g_records.size());
}

}  // namespace

namespace {

// The frame's steps; with `clear_picture` the picture is cleared first as
// raster_clear_picture clears it, by each band for its own rows where the
// bands clear the buffers, else whole before the passes.
void render_triangles(u32* picture, const FrameTriangle* triangles, int count, bool clear_picture) {
    if (smoothmotion_recorder_on()) smoothmotion_record_close();
    raster_edge_smooth_frame_begin();
    RasterFrameTimes times;
    times.timed = timing_on();
    times.triangles = count;
    if (times.timed) times.start_ns = monotonic_ns();
    gx_probe_frame_render();

    const bool in_bands = !g_card_opaque && !raster_ab_on();
    if (clear_picture && !in_bands) raster_clear_picture(picture);
    prepare_frame(picture, triangles, count, in_bands);
    RasterContext& c = g_context;
    c.clear_picture_in_bands = clear_picture && in_bands;
    c.clear_colour = c.clear_picture_in_bands ? raster_clear_colour() : 0;
    // The callers that clear the picture with the frame read only the picture
    // and the coverage after it, so the rest stays in the lanes' caches.
    c.lane_buffers = c.clear_picture_in_bands && c.lanes > 1 && c.band_height <= kRasterLaneBandRows;

    if (times.timed) times.opaque_start_ns = monotonic_ns();
    int first_kind = 0;
    if (g_card_opaque) {
        CardFrameRequest request;
        request.triangles = c.triangles;
        request.triangle_count = c.count;
        request.colour = picture;
        request.depth = c.depth;
        request.coverage = c.coverage;
        request.polygon_ids = c.attrid;
        request.stride = PICTURE_STRIDE;
        request.render_width = c.width;
        request.render_height = c.height;
        request.left = c.rect_left;
        request.top = 0;
        request.width = c.rect_right - c.rect_left;
        request.height = c.rect_bottom;
        request.store_polygon_ids = c.id_needed;
        request.store_depth = c.translucent || c.shadow || g_renderer_ab;
        request.texture_filter = raster_texture_filter();
        request.texture_generation = texcache_generation();
        request.clear_colour = c.width > 0 && c.height > 0 && c.rect_left < c.width ? picture[c.rect_left] : 0xFF000000u;
        request.shade_mode = c.shade;
        request.toon = &c.toon;
        const bool drew = g_renderer_ab ? renderer_ab_opaque(request, g_card_opaque) : g_card_opaque(request);
        if (drew) first_kind = 1;
    }

    if (times.timed) times.rest_start_ns = monotonic_ns();
    raster_draw_pass(first_kind, 1);
    c.clear_in_bands = c.clear_picture_in_bands = c.lane_buffers = false;
    if (times.timed) times.rest_end_ns = monotonic_ns();

    raster_edge_smooth(picture, c.width, c.height, c.lanes);
    if (times.timed) times.end_ns = monotonic_ns();
    raster_frame_report(times);
}

}  // namespace

void raster_render_triangles(u32* picture, const FrameTriangle* triangles, int count) {
    render_triangles(picture, triangles, count, false);
}

void raster_clear_and_render_triangles(u32* picture, const FrameTriangle* triangles, int count) {
    render_triangles(picture, triangles, count, true);
}

void raster_render_frame(u32* picture) {
    int count = 0;
    const FrameTriangle* triangles = raster_frame_triangles(&count);
    raster_record_frame(triangles, count);
    render_triangles(picture, triangles, count, false);
}

void raster_clear_and_render_frame(u32* picture) {
    int count = 0;
    const FrameTriangle* triangles = raster_frame_triangles(&count);
    raster_record_frame(triangles, count);
    render_triangles(picture, triangles, count, true);
}
