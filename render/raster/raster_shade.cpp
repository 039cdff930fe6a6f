// Toon and highlight shading from the console's registers, the clear colour
// and the picture clear, and edge smoothing of the finished 3D picture.
#include "render/raster/raster_shade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/settings/env_switch.h"
#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/raster/raster_internal.h"
#include "render/raster/raster_pool.h"
#include "render/raster/raster_services.h"
#include "render/texture/texture_decode.h"

namespace {

// Turns the console's registers into the frame's shade mode and clear colour, clears the picture
// with that colour, and softens edges once the 3D picture is drawn. Smoothing copies the picture
// into one lasting scratch buffer; then a card hook, or smooth_rows split over lanes by rows,
// reads that copy and puts changed pixels back. File-level variables carry the level, the hook,
// the scratch and the running totals between calls. raster_edge_smooth_frame_begin has to run
// before each frame's smoothing, or raster_unsmoothed_picture could hand out an older frame's
// copy.
constexpr u32 kDispcnt = 0x04000000;
constexpr u32 kDisp3dcnt = 0x04000060;
constexpr u32 kClearColor = 0x04000350;
constexpr u32 kToonTable = 0x04000380;
constexpr u32 kBackdrop = 0x05000000;

int g_edge_level = 0;
CardSmoothHook g_card_smooth = nullptr;
u32* g_scratch = nullptr;
bool g_ran_this_frame = false;
u64 g_smoothed_frames = 0;
u64 g_rewritten_pixels = 0;
std::vector<u64> g_lane_counts;

}  // namespace

int raster_load_shading(ToonTable& table) {
    static const bool off = switch_present("VORNAX_TOON_OFF");
    // The table is left as the caller passed it on this path, so kShadePlain must not be taken to
    // mean that entries were loaded.
    if (off || !io_is_ready()) return kShadePlain;
    for (int i = 0; i < 32; ++i) {
        const u32 word = rgb555_to_argb(static_cast<u32>(io_read(kToonTable + 2 * static_cast<u32>(i), 2)));
        table.rgb[i][0] = static_cast<float>((word >> 16) & 0xFF);
        table.rgb[i][1] = static_cast<float>((word >> 8) & 0xFF);
        table.rgb[i][2] = static_cast<float>(word & 0xFF);
    }
    return (io_read(kDisp3dcnt, 2) & 2) ? kShadeHighlight : kShadeToon;
}

u32 raster_clear_colour() {
    static const bool old = switch_present("VORNAX_CLEAR_FILL_OLD");
    if (old || !io_is_ready()) return kRasterBackdrop;
    const u32 dispcnt = static_cast<u32>(io_read(kDispcnt, 4));
    const u32 clear = static_cast<u32>(io_read(kClearColor, 4));
    const u16 backdrop = static_cast<u16>(io_read(kBackdrop, 2));
    const u16 disp3dcnt = static_cast<u16>(io_read(kDisp3dcnt, 2));
    u32 fill;
    int reason;
    // Bits 3 and 8 must both be set; with either missing, the 3D area takes the backdrop colour
    // whatever the clear register holds.
    if ((dispcnt & 0x108) != 0x108) {
        fill = rgb555_to_argb(backdrop);
        reason = 2;
    } else if ((clear >> 16) & 0x1F) {
        // Bits 16 to 20 matter here by being nonzero, not by their value. The colour is the low 15
        // bits.
        fill = rgb555_to_argb(clear & 0x7FFF);
        reason = 0;
    } else {
        fill = kRasterBackdrop;
        reason = 1;
    }
    raster_clear_probe(clear, dispcnt, backdrop, disp3dcnt, fill, reason);
    return fill;
}

void raster_clear_picture(u32* picture) {
    const int w = std::clamp(picture_width, 0, PICTURE_STRIDE);
    const int h = std::clamp(picture_height, 0, PICTURE_MAX_ROWS);
    if (w == 0 || h == 0) return;
    const int left = std::clamp(ppu_3d_left(), 0, w);
    // The right edge is held between left and w, so the three fills below cannot cross. With w
    // 256, left 32 and a 3D width of 300, 332 is cut to 256 and the right border is empty.
    const int right = std::clamp(left + std::max(ppu_3d_width(), 0), left, w);
    const int bottom = std::clamp(ppu_3d_height(), 0, h);
    const u32 clear = raster_clear_colour();
    const std::size_t bytes = static_cast<std::size_t>(w) * sizeof(u32);
    // One row crossing the 3D rectangle, copied to its rows; one row outside it,
    // copied below.
    if (bottom > 0) {
        u32* row = picture;
        std::fill(row, row + left, kRasterBackdrop);
        std::fill(row + left, row + right, clear);
        std::fill(row + right, row + w, kRasterBackdrop);
        // The copy is w words long, so columns from w to PICTURE_STRIDE keep their old contents.
        for (int y = 1; y < bottom; ++y) std::memcpy(picture + static_cast<std::size_t>(y) * PICTURE_STRIDE, row, bytes);
    }
    if (bottom < h) {
        u32* row = picture + static_cast<std::size_t>(bottom) * PICTURE_STRIDE;
        std::fill(row, row + w, kRasterBackdrop);
        for (int y = bottom + 1; y < h; ++y) std::memcpy(picture + static_cast<std::size_t>(y) * PICTURE_STRIDE, row, bytes);
    }
}

void raster_set_edge_smoothing(int level) { g_edge_level = level < 0 ? 0 : level > 1 ? 1 : level; }
int raster_edge_smoothing() { return g_edge_level; }
void raster_set_card_edge_smoothing(CardSmoothHook hook) { g_card_smooth = hook; }
u64 raster_edge_smooth_frames() { return g_smoothed_frames; }
u64 raster_edge_smooth_pixels() { return g_rewritten_pixels; }
u32* raster_unsmoothed_picture() { return g_ran_this_frame ? g_scratch : nullptr; }
void raster_edge_smooth_frame_begin() { g_ran_this_frame = false; }

namespace {

// Shared by all lanes of one run: scratch and coverage are read, while each lane writes its own
// rows of picture and its own entry of counts.
struct SmoothJob {
    u32* picture;
    const u32* scratch;
    const u8* coverage;
    int width, height;
    u64* counts;
};

inline float luma(u32 p) {
    return 0.299f * static_cast<float>((p >> 16) & 0xFF) + 0.587f * static_cast<float>((p >> 8) & 0xFF) +
           0.114f * static_cast<float>(p & 0xFF);
}

// The luma of one scratch row, columns 0..width-1.
void luma_row(const u32* row, int width, float* out) {
    for (int x = 0; x < width; ++x) out[x] = luma(row[x]);
}

void smooth_rows(void* context, int worker, int lanes) {
    const SmoothJob& j = *static_cast<const SmoothJob*>(context);
    // Each lane's end is the next lane's start, so rows are split without gap or overlap: height
    // 192 on 5 lanes gives 0..37, 38..75 and so on. The product is taken in 64 bits so that it
    // cannot overflow.
    const int y0 = static_cast<int>(s64{j.height} * worker / lanes);
    const int y1 = static_cast<int>(s64{j.height} * (worker + 1) / lanes);
    u64 changed = 0;
    // Lumas of the rows above, at and below the current one, each computed once.
    std::vector<float> lumas(3 * static_cast<std::size_t>(PICTURE_STRIDE));
    float* above = lumas.data();
    float* here = above + PICTURE_STRIDE;
    float* below = here + PICTURE_STRIDE;
    auto scratch_row = [&](int y) { return j.scratch + static_cast<std::size_t>(y) * PICTURE_STRIDE; };
    if (y0 < y1) {
        luma_row(scratch_row(y0 > 0 ? y0 - 1 : y0), j.width, above);
        luma_row(scratch_row(y0), j.width, here);
    }
    for (int y = y0; y < y1; ++y) {
        luma_row(scratch_row(y + 1 < j.height ? y + 1 : y), j.width, below);
        const std::size_t row = static_cast<std::size_t>(y) * PICTURE_STRIDE;
        const std::size_t up = y > 0 ? row - PICTURE_STRIDE : row;
        const std::size_t down = y + 1 < j.height ? row + PICTURE_STRIDE : row;
        auto one_pixel = [&](int x) {
            if (j.coverage[row + static_cast<std::size_t>(x)] != 1) return;
            const std::size_t xs = static_cast<std::size_t>(x);
            const std::size_t xw = x > 0 ? xs - 1 : xs, xe = x + 1 < j.width ? xs + 1 : xs;
            const float lm = here[xs], ln = above[xs], ls = below[xs], lw = here[xw], le = here[xe];
            const float hi = std::max(std::max(std::max(lm, ln), std::max(ls, lw)), le);
            const float lo = std::min(std::min(std::min(lm, ln), std::min(ls, lw)), le);
            const float range = hi - lo;
            // The contrast must reach both 8 and an eighth of the brightest luma, so with hi at
            // 200 it must reach 25. This also keeps the division below away from zero.
            if (!(range >= 8.0f && range >= hi * 0.125f)) return;
            // Centre 200 with neighbours 200, 200, 200 and 100 has a neighbour mean of 175: 25 /
            // 100 is 0.25, squared 0.0625. A lone dot of 200 among 100s would give 1, held to 0.5.
            float blend = std::fabs((ln + ls + lw + le) * 0.25f - lm) / range;
            blend = std::min(blend * blend, 0.5f);
            if (!(blend > 0.002f)) return;
            const u32 m = j.scratch[row + xs];
            // The larger second difference tells which way the brightness changes; ties mix left
            // and right. With the 100 of the example on the right, it is 100 along the row against
            // 0 along the column.
            const bool across = std::fabs(le + lw - 2.0f * lm) >= std::fabs(ls + ln - 2.0f * lm);
            const u32 a = across ? j.scratch[row + xw] : j.scratch[up + xs];
            const u32 b = across ? j.scratch[row + xe] : j.scratch[down + xs];
            u32 out = 0xFF000000u;
            for (int shift = 16; shift >= 0; shift -= 8) {
                const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
                const float cm = static_cast<float>((m >> shift) & 0xFF);
                // For grey pixels in that example p is 150, and r is int(150 x 0.0625 + 200 x
                // 0.9375 + 0.5) = 197.
                const int p = tex_byte(ca * 0.5f + cb * 0.5f + 0.5f);
                const int r = tex_byte(static_cast<float>(p) * blend + cm * (1.0f - blend) + 0.5f);
                out |= static_cast<u32>(r) << shift;
            }
            if (out != m) {
                j.picture[row + xs] = out;
                ++changed;
            }
        };
        // The first and last columns (their neighbours are clamped) and what
        // the lane groups leave go one pixel at a time.
        if (j.width > 0) one_pixel(0);
        const SmoothRow lanes_row{j.scratch + up, j.scratch + row, j.scratch + down, above, here, below,
                                  j.coverage + row, j.picture + row};
        for (int x = raster_smooth_lanes(lanes_row, 1, j.width - 1, &changed); x < j.width; ++x) one_pixel(x);
        // The buffers rotate instead of being copied: the current lumas become the row above, and
        // the oldest buffer is refilled as the next row below.
        float* spare = above;
        above = here;
        here = below;
        below = spare;
    }
    j.counts[worker] = changed;
}

}  // namespace

// Runs smooth_rows as a single lane, without the level, the scratch buffer or the frame totals.
// Input and output must be separate, or a pixel would read neighbours already rewritten. Unchanged
// pixels are not written, so output keeps what it held there.
u64 raster_edge_smooth_reference(const u32* input, u32* output, const u8* mask, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    width = std::min(width, PICTURE_STRIDE);
    height = std::min(height, PICTURE_MAX_ROWS);
    u64 changed = 0;
    SmoothJob job{output, input, mask, width, height, &changed};
    smooth_rows(&job, 0, 1);
    return changed;
}

void raster_edge_smooth(u32* picture, int width, int height, int lanes) {
    if (g_edge_level == 0 || width <= 0 || height <= 0) return;
    width = std::min(width, PICTURE_STRIDE);
    height = std::min(height, PICTURE_MAX_ROWS);
    ++g_smoothed_frames;
    if (!g_scratch) {
        g_scratch = static_cast<u32*>(std::calloc(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, sizeof(u32)));
        if (!g_scratch) {
            std::fprintf(stderr, "[aa] no memory for the %d x %d scratch picture; edge smoothing is off for this run.\n",
                         PICTURE_STRIDE, PICTURE_MAX_ROWS);
            std::fflush(stderr);
            // Level 0 ends later calls at the first test, instead of trying the allocation again
            // on every frame.
            g_edge_level = 0;
            --g_smoothed_frames;
            return;
        }
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * sizeof(u32);
    // The copy has to be complete before any pixel is rewritten, because smoothing reads
    // neighbours as they were drawn.
    for (int y = 0; y < height; ++y)
        std::memcpy(g_scratch + static_cast<std::size_t>(y) * PICTURE_STRIDE, picture + static_cast<std::size_t>(y) * PICTURE_STRIDE, bytes);
    u8* coverage = raster_coverage_buffer();
    if (g_card_smooth) {
        CardSmoothRequest request;
        request.input = g_scratch;
        request.output = picture;
        request.mask = coverage;
        request.stride = PICTURE_STRIDE;
        request.width = width;
        request.height = height;
        // When the hook answers false, the processor path below does the work from the same
        // scratch copy.
        if (g_card_smooth(request)) {
            g_rewritten_pixels += request.changed;
            g_ran_this_frame = true;
            return;
        }
    }
    RasterPool* pool = lanes > 1 ? raster_frame_pool(lanes) : nullptr;
    const int n = pool ? pool->lanes() : 1;
    // Sized by the lane count the pool reports, not by the argument, since smooth_rows writes
    // counts[worker].
    g_lane_counts.assign(static_cast<std::size_t>(n), 0);
    SmoothJob job{picture, g_scratch, coverage, width, height, g_lane_counts.data()};
    if (pool) raster_pool_run(pool, smooth_rows, &job);
    else smooth_rows(&job, 0, 1);
    for (u64 count : g_lane_counts) g_rewritten_pixels += count;
    g_ran_this_frame = true;
}
