// The band renderer: draws the binned triangles of one band of rows several
// pixels at a time (four with SSE2, eight with AVX2, sixteen with AVX-512):
// edge, weight and depth tests, texels of all three filters, toon and
// highlight shading, alpha, translucent blending with its marks and the
// shadow polygons. Only the last group of columns of a picture row goes one
// pixel at a time. Edge smoothing's rows use the same lanes. This unit
// prepares the triangles and picks the widest lanes the processor has; each
// instruction set's lanes are a unit of their own (raster_band_<set>.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "render/raster/raster_band_lanes.h"

bool raster_tri_setup(const RasterContext& c, int i, int row_lo, int row_hi, TriSetup& t) {
    const FrameTriangle& f = c.triangles[i];
    float area;
    if (!raster_area_drawn(f, area)) return false;
    if (!raster_clip_box(c, f, row_lo, row_hi, t.bx0, t.bx1, t.by0, t.by1)) return false;
    const FrameVertex &a = f.v[0], &b = f.v[1], &d = f.v[2];
    t.A = area;
    t.x0 = a.x, t.y0 = a.y, t.x1 = b.x, t.y1 = b.y, t.x2 = d.x, t.y2 = d.y;
    t.dx01 = b.x - a.x, t.dy01 = b.y - a.y;
    t.dx12 = d.x - b.x, t.dy12 = d.y - b.y;
    t.dx20 = a.x - d.x, t.dy20 = a.y - d.y;
    bool bounded = true;
    for (float v : {a.x, a.y, b.x, b.y, d.x, d.y}) bounded = bounded && std::fabs(v) <= 1e18f;
    t.narrow = bounded && t.bx1 - t.bx0 >= 8;
    t.one_side = false;
    if (t.narrow) {
        // Every edge value of the pixel test is r - p, with r = (py - ya) dx and
        // p = (px - xa) dy, each rounded three times: it lies within
        // 3u (|r| + |p|) of the exact value (u = 2^-24), and the rounded r that
        // the crossing estimate uses within 2u |r|. Over the box and the
        // vertices |py - ya| <= hb and |px - xa| <= wb.
        const double u = 1.0 / 16777216.0;
        const double ymin = min3(a.y, b.y, d.y), ymax = max3(a.y, b.y, d.y);
        const double xmin = min3(a.x, b.x, d.x), xmax = max3(a.x, b.x, d.x);
        const double hb = std::max(t.by1 + 0.5, ymax) - std::min(t.by0 + 0.5, ymin);
        const double wb = std::max(t.bx1 + 0.5, xmax) - std::min(t.bx0 + 0.5, xmin);
        const float dx[3] = {t.dx01, t.dx12, t.dx20};
        const float dy[3] = {t.dy01, t.dy12, t.dy20};
        const float xa[3] = {t.x0, t.x1, t.x2};
        double bound_sum = 0;
        for (int k = 0; k < 3; ++k) {
            const double bound = 8.0 * u * (hb * std::fabs(dx[k]) + wb * std::fabs(dy[k])) + 1e-30;
            bound_sum += bound;
            t.inv_dy[k] = dy[k] == 0.0f ? 0.0 : 1.0 / static_cast<double>(dy[k]);
            // The crossing moves by at most bound / |dy|; the double estimate
            // itself is good to far better than 1e-9 of its size.
            t.slack[k] = bound * std::fabs(t.inv_dy[k]) + 1e-9 * (std::fabs(xa[k]) + hb * std::fabs(dx[k] * t.inv_dy[k]) + 1.0);
        }
        // The three exact edge values sum to the exact area; the computed area
        // and the rounded deltas are off by a few u of the products. With all
        // edge values of the other sign the area could not exceed this.
        const double area_bound = 2.0 * bound_sum + 16.0 * u * (xmax - xmin) * (ymax - ymin) + 1e-30;
        t.one_side = std::fabs(static_cast<double>(area)) > area_bound;
        const int sign = area > 0.0f ? 1 : -1;
        for (int k = 0; k < 3; ++k) {
            t.side_upper[k] = (sign > 0) == (dy[k] > 0.0f);
            t.side_offset[k] = static_cast<double>(xa[k]) - 0.5 + (t.side_upper[k] ? t.slack[k] : -t.slack[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        const FrameVertex& v = f.v[k];
        t.z[k] = v.depth;
        t.s[k] = v.s;
        t.t[k] = v.t;
        t.iw[k] = std::fabs(v.w) <= 1e-6f ? 0.0f : 1.0f / v.w;
        t.sw[k] = v.s * t.iw[k];
        t.tw[k] = v.t * t.iw[k];
        t.col[k][0] = static_cast<float>((v.colour >> 16) & 0xFF);
        t.col[k][1] = static_cast<float>((v.colour >> 8) & 0xFF);
        t.col[k][2] = static_cast<float>(v.colour & 0xFF);
    }
    const u32* pixels = f.pixels.get();
    t.textured = pixels && f.tex_width >= 1 && f.tex_height >= 1;
    t.image = TexImage{pixels, f.tex_width, f.tex_height};
    t.scale = static_cast<float>(f.texel_scale ? f.texel_scale : 1);
    t.wrap = TexWrap::from_bits(f.wrap);
    t.alpha = f.alpha >= 1 && f.alpha <= 30 ? f.alpha : 31;
    t.shade = f.mode == 2 ? c.shade : 0;
    t.poly_id = f.poly_id;
    t.kind = f.mode != 3 ? kPixelNormal : f.poly_id == 0 ? kPixelShadowMask : kPixelShadowDraw;
    t.level = static_cast<std::size_t>(i) < c.levels.size() ? &c.levels[static_cast<std::size_t>(i)] : nullptr;
    // A covered pixel of a triangle that can only hold pixels of its own
    // orientation has weights of one sign, so with every 1/w positive its
    // coordinates lie between the vertices'.
    t.uv_in_range = t.one_side;
    for (int k = 0; k < 3; ++k)
        t.uv_in_range = t.uv_in_range && t.iw[k] > 0.0f && std::fabs(t.s[k] * t.scale) < 536870912.0f &&
                        std::fabs(t.t[k] * t.scale) < 536870912.0f;
    t.wrap_mode_s = raster_wrap_mode(f.tex_width, t.wrap.repeat_s, t.wrap.mirror_s);
    t.wrap_mode_t = raster_wrap_mode(f.tex_height, t.wrap.repeat_t, t.wrap.mirror_t);
    return true;
}

namespace {

// A lane's own depth, stencil, ids and marks: the rows of one band, and a few
// spare elements past the last as the whole buffers have.
struct LaneBuffers {
    static constexpr std::size_t kSpare = 16;
    std::unique_ptr<float[]> depth;
    std::unique_ptr<u8[]> bytes;  // stencil, attrid, tlattr
    std::unique_ptr<u32[]> picture;
    std::unique_ptr<u8[]> coverage;
    std::size_t elements = 0;
    int rows = 0;
};

// A row of a lane's buffer into the frame's, elements 0..n-1, with stores that
// go past the cache: the frame's picture and coverage are read next by the 2D
// stages after the whole pass, so fetching their lines for the stores only
// costs time.
template <class T>
void stream_row(T* out, const T* in, int n) {
    constexpr int kGroup = 16 / sizeof(T);
    int c = 0;
    for (; c < n && (reinterpret_cast<std::uintptr_t>(out + c) & 15) != 0; ++c) out[c] = in[c];
    for (; c + kGroup <= n; c += kGroup)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + c), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c)));
    for (; c < n; ++c) out[c] = in[c];
}

// Fills n elements with `value`, with the same stores as stream_row.
template <class T>
void stream_fill(T* out, T value, int n) {
    constexpr int kGroup = 16 / sizeof(T);
    int c = 0;
    for (; c < n && (reinterpret_cast<std::uintptr_t>(out + c) & 15) != 0; ++c) out[c] = value;
    __m128i v;
    if constexpr (sizeof(T) == 4) v = _mm_set1_epi32(static_cast<int>(value));
    else v = _mm_set1_epi8(static_cast<char>(value));
    for (; c + kGroup <= n; c += kGroup) _mm_stream_si128(reinterpret_cast<__m128i*>(out + c), v);
    for (; c < n; ++c) out[c] = value;
}

// Columns a..b - 1 of a picture row from a lane's row: the pixel where its
// coverage is set, else `value`, with the stores of stream_row.
void stream_drawn(u32* out, const u32* in, const u8* coverage, u32 value, int a, int b) {
    int c = a;
    for (; c < b && (reinterpret_cast<std::uintptr_t>(out + c) & 15) != 0; ++c) out[c] = coverage[c] ? in[c] : value;
    const __m128i fill = _mm_set1_epi32(static_cast<int>(value)), zero = _mm_setzero_si128();
    for (; c + 4 <= b; c += 4) {
        int bytes;
        std::memcpy(&bytes, coverage + c, 4);
        const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
        const __m128i empty = _mm_cmpeq_epi32(wide, zero);
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + c),
                         _mm_or_si128(_mm_and_si128(empty, fill), _mm_andnot_si128(empty, pixels)));
    }
    for (; c < b; ++c) out[c] = coverage[c] ? in[c] : value;
}

// The address at which picture row `row` of the band's code lands on the
// first row of `rows`: the band's code indexes every buffer by picture row
// and column.
template <class T>
T* from_band_row(T* rows, int row) {
    const std::uintptr_t back = static_cast<std::uintptr_t>(row) * PICTURE_STRIDE * sizeof(T);
    return reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(rows) - back);
}

int g_widest = 0;  // the widest lanes allowed, 0 for no limit

bool use_avx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has && (g_widest == 0 || g_widest >= 8);
}

bool use_avx512() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    }();
    return has && g_widest == 0;
}

using BandFn = void (*)(int);
BandFn band_member() {
    switch (raster_texture_filter()) {
    case 1: return raster_band_bilinear;
    case 2: return raster_band_trilinear;
    default: return raster_band_nearest;
    }
}

}  // namespace

const RasterContext& raster_band_context(const RasterContext& frame, int band) {
    if (!frame.lane_buffers) return frame;
    thread_local RasterContext lane;
    thread_local LaneBuffers own;
    if (own.rows < frame.band_height) {
        own.rows = frame.band_height;
        own.elements = static_cast<std::size_t>(own.rows) * PICTURE_STRIDE + LaneBuffers::kSpare;
        own.depth = std::make_unique<float[]>(own.elements);
        own.bytes = std::make_unique<u8[]>(3 * own.elements);
        own.picture = std::make_unique<u32[]>(own.elements);
        own.coverage = std::make_unique<u8[]>(own.elements);
    }
    static_cast<RasterBandFrame&>(lane) = frame;
    const int row = band * frame.band_height;
    lane.depth = from_band_row(own.depth.get(), row);
    lane.stencil = from_band_row(own.bytes.get(), row);
    lane.attrid = from_band_row(own.bytes.get() + own.elements, row);
    lane.tlattr = from_band_row(own.bytes.get() + 2 * own.elements, row);
    lane.picture = from_band_row(own.picture.get(), row);
    lane.picture_unset = true;
    lane.coverage = from_band_row(own.coverage.get(), row);
    return lane;
}

void raster_band_columns(const RasterContext& frame, int band, int* x0, int* x1) {
    const int row_lo = band * frame.band_height, row_hi = row_lo + frame.band_height - 1;
    int lo = frame.width, hi = -1;
    for (int kind = std::max(frame.first_kind, 0); kind <= std::min(frame.last_kind, 1); ++kind) {
        const std::vector<int>& offsets = frame.offsets[kind];
        if (static_cast<std::size_t>(band) + 1 >= offsets.size()) continue;
        const int* index = frame.index[kind].data();
        const int end = offsets[static_cast<std::size_t>(band) + 1];
        for (int k = offsets[static_cast<std::size_t>(band)]; k < end; ++k) {
            // The box's line of a triangle a few ahead.
            if (k + 8 < end) __builtin_prefetch(&frame.prepared[static_cast<std::size_t>(index[k + 8])].bx0);
            const TriSetup& t = frame.prepared[static_cast<std::size_t>(index[k])];
            if (t.by0 > row_hi || t.by1 < row_lo) continue;
            lo = std::min(lo, t.bx0);
            hi = std::max(hi, t.bx1);
        }
    }
    if (hi < lo) {
        *x0 = *x1 = 0;
        return;
    }
    *x0 = std::max(0, lo) / 64 * 64;
    *x1 = std::min(frame.width, (hi + 16) / 64 * 64 + 64);
    if (*x1 < *x0) *x1 = *x0;
}

void raster_band_done(const RasterContext& frame, const RasterContext& band_context, int band, int x0, int x1) {
    if (&band_context == &frame) return;
    const int row_lo = band * frame.band_height;
    const int row_hi = std::min(row_lo + frame.band_height, frame.height) - 1;
    x0 = std::clamp(x0, 0, frame.width);
    x1 = std::clamp(x1, x0, frame.width);
    for (int y = row_lo; y <= row_hi; ++y) {
        const std::size_t o = static_cast<std::size_t>(y) * PICTURE_STRIDE;
        u32* picture = frame.picture + o;
        // Outside the band's columns: the clear's values, straight into the
        // frame's rows.
        auto clear = [&](int a, int b) {
            if (a >= b) return;
            if (y < frame.rect_bottom) {
                const int l = std::clamp(frame.rect_left, a, b), r = std::clamp(frame.rect_right, l, b);
                stream_fill(picture + a, kRasterBackdrop, l - a);
                stream_fill(picture + l, frame.clear_colour, r - l);
                stream_fill(picture + r, kRasterBackdrop, b - r);
            } else {
                stream_fill(picture + a, kRasterBackdrop, b - a);
            }
            stream_fill(frame.coverage + o + a, u8{0}, b - a);
        };
        clear(0, x0);
        // Inside the band's columns: the drawn pixels, and the clear's
        // values where nothing was drawn.
        const u32* drawn = band_context.picture + o;
        const u8* covered = band_context.coverage + o;
        if (y < frame.rect_bottom) {
            const int l = std::clamp(frame.rect_left, x0, x1), r = std::clamp(frame.rect_right, l, x1);
            stream_drawn(picture, drawn, covered, kRasterBackdrop, x0, l);
            stream_drawn(picture, drawn, covered, frame.clear_colour, l, r);
            stream_drawn(picture, drawn, covered, kRasterBackdrop, r, x1);
        } else {
            stream_drawn(picture, drawn, covered, kRasterBackdrop, x0, x1);
        }
        stream_row(frame.coverage + o + x0, covered + x0, x1 - x0);
        clear(x1, frame.width);
    }
    _mm_sfence();
}

void raster_band_lanes_at_most(int lanes) { g_widest = lanes > 0 ? lanes : 0; }

int raster_smooth_lanes(const SmoothRow& row, int x, int end, u64* changed) {
    if (use_avx512()) return band_avx512::smooth_lanes(row, x, end, changed);
    return use_avx2() ? band_avx2::smooth_lanes(row, x, end, changed) : band_sse2::smooth_lanes(row, x, end, changed);
}

void raster_band_nearest(int band) {
    use_avx512() ? band_avx512::band_nearest(band) : use_avx2() ? band_avx2::band_nearest(band) : band_sse2::band_nearest(band);
}
void raster_band_bilinear(int band) {
    use_avx512()  ? band_avx512::band_bilinear(band)
    : use_avx2() ? band_avx2::band_bilinear(band)
                 : band_sse2::band_bilinear(band);
}
void raster_band_trilinear(int band) {
    use_avx512()  ? band_avx512::band_trilinear(band)
    : use_avx2() ? band_avx2::band_trilinear(band)
                 : band_sse2::band_trilinear(band);
}

void raster_band_job(void* context, int, int) {
    RasterContext& c = *static_cast<RasterContext*>(context);
    const BandFn draw = band_member();
    for (;;) {
        const int band = c.band_counter.fetch_add(1, std::memory_order_relaxed);
        if (band >= c.band_count) break;
        draw(band);
    }
}

RasterPool* raster_frame_pool(int lanes);

void raster_draw_bands(int first_kind, int last_kind) {
    RasterContext& c = raster_context();
    c.first_kind = first_kind;
    c.last_kind = last_kind;
    RasterPool* pool = c.lanes > 1 ? raster_frame_pool(c.lanes) : nullptr;
    if (pool) {
        c.band_counter.store(0, std::memory_order_relaxed);
        raster_pool_run(pool, raster_band_job, &c);
        return;
    }
    const BandFn draw = band_member();
    for (int band = 0; band < c.band_count; ++band) draw(band);
}

void raster_draw_pass(int first_kind, int last_kind) {
    if (raster_ab_on()) {
        raster_ab_pass(first_kind, last_kind);
        return;
    }
    raster_draw_bands(first_kind, last_kind);
}
