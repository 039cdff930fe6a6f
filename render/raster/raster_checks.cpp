// The rasteriser's self-checks and traces: the raster A/B check of the banded
// renderer against the row renderer, the renderer A/B check of the graphics
// card's opaque pass against the processor's, the bitmap writer, the pixel cover
// probe, the texture-key filter, the toon and clear probes, the edge-smoothing
// statistics and the frame timing line. Every line goes to standard error.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "render/capture/display_capture.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/raster/raster_checks.h"
#include "render/raster/raster_internal.h"
#include "render/raster/raster_pixel.h"
#include "render/raster/raster_services.h"
#include "render/texture/texture_cache.h"

namespace {

// Length in elements of a whole picture plane, full stride times the maximum row count. The raster
// A/B snapshots and the renderer A/B stores are sized with it, so one index y * PICTURE_STRIDE + x
// addresses the same pixel in the context's planes and in the copies.
constexpr std::size_t kPixels = static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS;

// Called after a check has printed, so its lines get out at once even where standard error has
// been given a buffer.
void flush_err() { std::fflush(stderr); }

// True only when the variable is set and its leading decimal number is not zero: "1" and "2"
// switch on, while "0", an empty string and a word such as "yes" parse as 0 and stay off.
bool decimal_on(const char* name) {
    const char* v = env_get(name);
    return v && std::strtol(v, nullptr, 10) != 0;
}

// ---- raster A/B ----

struct SetSnapshot {
    std::vector<u32> colour;
    std::vector<float> depth;
    std::vector<u8> coverage, stencil, attrid, tlattr;
    // Copies whole planes, not just the drawn area, so a stray write outside the picture's visible
    // part shows up too. The assign calls also size the vectors, which allocate on the first use
    // and reuse their storage after that.
    void take(const RasterContext& c) {
        colour.assign(c.picture, c.picture + kPixels);
        depth.assign(c.depth, c.depth + kPixels);
        coverage.assign(c.coverage, c.coverage + kPixels);
        stencil.assign(c.stencil, c.stencil + kPixels);
        attrid.assign(c.attrid, c.attrid + kPixels);
        tlattr.assign(c.tlattr, c.tlattr + kPixels);
    }
    // Writes the copy back into the context's planes. It reads kPixels elements from each vector,
    // so take() must have run on this snapshot first; the vectors are empty until then.
    void put(const RasterContext& c) const {
        std::memcpy(c.picture, colour.data(), kPixels * 4);
        std::memcpy(c.depth, depth.data(), kPixels * 4);
        std::memcpy(c.coverage, coverage.data(), kPixels);
        std::memcpy(c.stencil, stencil.data(), kPixels);
        std::memcpy(c.attrid, attrid.data(), kPixels);
        std::memcpy(c.tlattr, tlattr.data(), kPixels);
    }
};

// Running totals of the raster A/B check. The indices of mismatch follow the order colour, depth,
// coverage, stencil, attrid, tlattr, which raster_ab_pass and the summary both rely on.
struct RasterAb {
    SetSnapshot before, reference;
    u64 runs = 0, frames = 0, covered = 0, mismatch[6] = {}, frames_with = 0;
    bool hooked = false;
};
RasterAb g_rab;

}  // namespace

// Works on the totals so far and can be called at any time. A single differing element in any
// plane gives FAIL, as there is no tolerance here, and no pass run at all gives NOFRAMES, so that
// an idle check is not taken for a success.
const char* raster_ab_verdict() {
    const RasterAb& a = g_rab;
    u64 any = 0;
    for (u64 m : a.mismatch) any += m;
    return a.runs == 0 ? "NOFRAMES" : any == 0 ? "PASS" : "FAIL";
}

namespace {

// Runs at process exit, registered by raster_ab_on.
void raster_ab_summary() {
    const RasterAb& a = g_rab;
    const char* verdict = raster_ab_verdict();
    std::fprintf(stderr,
                 "[raster-ab] summary over %llu frame(s), %llu pass run(s), %llu covered pixel(s) in the reference: mismatches colour %llu depth %llu coverage %llu stencil %llu attrid %llu tlattr %llu, frames with any %llu VERDICT=%s\n",
                 static_cast<unsigned long long>(a.frames), static_cast<unsigned long long>(a.runs),
                 static_cast<unsigned long long>(a.covered), static_cast<unsigned long long>(a.mismatch[0]),
                 static_cast<unsigned long long>(a.mismatch[1]), static_cast<unsigned long long>(a.mismatch[2]),
                 static_cast<unsigned long long>(a.mismatch[3]), static_cast<unsigned long long>(a.mismatch[4]),
                 static_cast<unsigned long long>(a.mismatch[5]), static_cast<unsigned long long>(a.frames_with), verdict);
    flush_err();
}

// ---- renderer A/B ----

struct RendererAbSettings {
    bool read = false;
    bool on = false;
    int every = 30;
    int tol = 2;
    // iou is a floor and the others are ceilings. depth applies to flat neighbourhoods; depth_flat
    // is the 3x3 depth span above which a neighbourhood counts as a step, and depth_ratio is the
    // largest error allowed there, as a multiple of that span.
    double iou = 0.995, mean = 0.5, outliers = 0.002, depth = 1e-4, depth_flat = 1e-4, depth_ratio = 2.0, id = 0.001;
    // Card frames count up from 0, so -1 matches none and writes no bitmaps.
    int shot_frame = -1;
    std::string shot_dir;
};
RendererAbSettings g_ab;

// Gives the fallback when the variable is unset, empty or does not start with a number. Text after
// a valid number is ignored, so "0.5x" reads as 0.5.
double float_switch(const char* name, double fallback) {
    const char* v = env_get(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    return end == v ? fallback : d;
}

// Same rule as float_switch for decimal integers: when strtol consumes nothing, end stays at v and
// the fallback is used, which tells a missing number from a real 0.
int int_switch(const char* name, int fallback) {
    const char* v = env_get(name);
    if (!v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return end == v ? fallback : static_cast<int>(n);
}

struct AbTotals {
    // card_frames counts each call of the card's hook under the check, failed ones included, and
    // supplies the frame numbers; frames counts only those that were compared.
    u64 frames = 0, card_frames = 0;
    // Pixel counts summed over the compared frames. uni is covered by either renderer, both by the
    // two of them, and interior is the part of both whose 3x3 neighbourhood is uniform in each
    // renderer.
    u64 card = 0, software = 0, uni = 0, both = 0, interior = 0, outliers = 0, id_wrong = 0;
    double channel_sum = 0, depth_sum = 0;
    double depth_all_max = 0, depth_interior_max = 0, flat_max = 0;
    u64 flat_pixels = 0, step_pixels = 0, step_bad = 0;
    // The last three are nested subsets of over_depth: a pixel whose span is 0.02 is counted in
    // all of them.
    u64 over_depth = 0, over_1e4 = 0, over_1e3 = 0, over_1e2 = 0;
    // Starts above the highest possible IoU of 1.0, so the first compared frame is always taken as
    // the worst so far.
    double worst_iou = 2.0, worst_outliers = 0;
    int worst_frame = -1;
    double worst_ratio = 0, worst_ratio_err = 0, worst_ratio_span = 0;
    // Stays -1 until a step pixel with a nonzero error is found; the summary uses that to leave
    // out the line about the worst one.
    int ratio_frame = -1, ratio_x = 0, ratio_y = 0;
    bool have_interior = false;
    int di_frame = 0, di_x = 0, di_y = 0, di_card_id = 0, di_sw_id = 0;
    double di_card = 0, di_sw = 0, di_card_span = 0, di_sw_span = 0;
    bool hooked = false;
};
AbTotals g_abt;

// Results of the processor's opaque pass, kept while the card draws into the shared planes. saved
// holds the picture as it was before either pass, and diff is the image built by ab_shots.
struct AbStores {
    std::vector<u32> colour, saved, diff;
    std::vector<float> depth;
    std::vector<u8> attrid, coverage;
};
AbStores g_abs;

}  // namespace

// Judges the pooled totals, not an average of per-frame scores, so frames with more covered pixels
// weigh more. With 90 of 100 pixels shared in one frame and 900 of 900 in the next, the IoU is
// 990/1000 = 0.99, which is under the 0.995 floor and fails.
const char* renderer_ab_verdict() {
    const AbTotals& t = g_abt;
    const RendererAbSettings& s = g_ab;
    if (t.frames == 0) return "NOFRAMES";
    // An empty union means neither renderer covered anything, which counts as full agreement and
    // also avoids dividing by zero.
    const double iou = t.uni ? static_cast<double>(t.both) / static_cast<double>(t.uni) : 1.0;
    // channel_sum adds up three channel differences per pixel, hence the 3.0: the result is the
    // mean error of one channel, in steps of 0 to 255.
    const double mean = t.both ? t.channel_sum / (3.0 * static_cast<double>(t.both)) : 0.0;
    const double outl = t.interior ? static_cast<double>(t.outliers) / static_cast<double>(t.interior) : 0.0;
    const double idf = t.interior ? static_cast<double>(t.id_wrong) / static_cast<double>(t.interior) : 0.0;
    // All six conditions must hold. Depth is judged by the flat maximum and by the count of bad
    // steps; the maximum over all covered pixels is printed in the summary but has no say here,
    // since silhouette pixels may belong to different surfaces in the two renderers.
    const bool pass = iou >= s.iou && mean <= s.mean && outl <= s.outliers && t.flat_max <= s.depth && t.step_bad == 0 &&
                      idf <= s.id;
    return pass ? "PASS" : "FAIL";
}

namespace {

// Runs at process exit, registered by renderer_ab_read_switches. It recomputes the ratios with the
// same formulas as renderer_ab_verdict so they can be printed beside their limits; the two must be
// kept in step, or the printed numbers would not explain the verdict.
void renderer_ab_summary() {
    const AbTotals& t = g_abt;
    const RendererAbSettings& s = g_ab;
    if (t.frames == 0) {
        std::fprintf(stderr,
                     "[renderer-ab] summary over 0 frame(s): the opaque pass never ran on the card, so there was nothing to compare VERDICT=NOFRAMES\n");
        flush_err();
        return;
    }
    const double iou = t.uni ? static_cast<double>(t.both) / static_cast<double>(t.uni) : 1.0;
    const double mean = t.both ? t.channel_sum / (3.0 * static_cast<double>(t.both)) : 0.0;
    const double outl = t.interior ? static_cast<double>(t.outliers) / static_cast<double>(t.interior) : 0.0;
    const double idf = t.interior ? static_cast<double>(t.id_wrong) / static_cast<double>(t.interior) : 0.0;
    const double dmean = t.both ? t.depth_sum / static_cast<double>(t.both) : 0.0;
    const bool pass = std::strcmp(renderer_ab_verdict(), "PASS") == 0;
    (void)dmean;
    std::fprintf(stderr,
                 "[renderer-ab] summary over %llu frame(s): coverage IoU %.6f (floor %.6f) card covered %llu software covered %llu, colour mean %.4f (ceiling %.4f), outliers %llu of %llu interior = %.6f (ceiling %.6f), edge-excluded %llu of %llu both-covered, depth flat max %.3e (ceiling %.3e) over %llu flat pixel(s), depth step worst %.3f of its own span (ceiling %.3f) over %llu step pixel(s), %llu of them bad, depth interior max %.3e all-covered max %.3e mean %.3e, polygon-id wrong %llu = %.6f (ceiling %.6f), worst frame %d at IoU %.6f outliers %.6f VERDICT=%s\n",
                 static_cast<unsigned long long>(t.frames), iou, s.iou, static_cast<unsigned long long>(t.card),
                 static_cast<unsigned long long>(t.software), mean, s.mean, static_cast<unsigned long long>(t.outliers),
                 static_cast<unsigned long long>(t.interior), outl, s.outliers,
                 static_cast<unsigned long long>(t.both - t.interior), static_cast<unsigned long long>(t.both), t.flat_max,
                 s.depth, static_cast<unsigned long long>(t.flat_pixels), t.worst_ratio, s.depth_ratio,
                 static_cast<unsigned long long>(t.step_pixels), static_cast<unsigned long long>(t.step_bad),
                 t.depth_interior_max, t.depth_all_max, dmean, static_cast<unsigned long long>(t.id_wrong), idf, s.id,
                 t.worst_frame, t.worst_iou, t.worst_outliers, pass ? "PASS" : "FAIL");
    // The recorded position and values mean something only once an interior pixel has been seen.
    if (t.have_interior)
        std::fprintf(stderr,
                     "[renderer-ab] worst interior depth pixel: frame %d at (%d,%d) card %.9f software %.9f difference %.3e polygon id card %d software %d, 3x3 depth span card %.3e software %.3e\n",
                     t.di_frame, t.di_x, t.di_y, t.di_card, t.di_sw, std::fabs(t.di_card - t.di_sw), t.di_card_id,
                     t.di_sw_id, t.di_card_span, t.di_sw_span);
    std::fprintf(stderr,
                 "[renderer-ab] interior pixels over the depth ceiling: %llu of %llu; of those, 3x3 depth span over 1e-4: %llu, over 1e-3: %llu, over 1e-2: %llu\n",
                 static_cast<unsigned long long>(t.over_depth), static_cast<unsigned long long>(t.interior),
                 static_cast<unsigned long long>(t.over_1e4), static_cast<unsigned long long>(t.over_1e3),
                 static_cast<unsigned long long>(t.over_1e2));
    if (t.ratio_frame >= 0)
        std::fprintf(stderr, "[renderer-ab] worst step pixel: frame %d at (%d,%d) error %.3e on a local span of %.3e = %.3f of it\n",
                     t.ratio_frame, t.ratio_x, t.ratio_y, t.worst_ratio_err, t.worst_ratio_span, t.worst_ratio);
    flush_err();
}

// Compares the card's result in the buffers with the stored software pass.
void ab_compare(const CardFrameRequest& r, int frame) {
    // Expects the card's result in the context's planes and the processor's in g_abs, as
    // renderer_ab_opaque leaves them. Counts and sums are gathered per frame for the frame line
    // and folded into the totals at the end, while maxima and worst pixels go straight into the
    // totals.
    AbTotals& t = g_abt;
    const RendererAbSettings& s = g_ab;
    const RasterContext& c = raster_context();
    // Only the requested rectangle is compared; outside it g_abs may hold values from an earlier
    // frame.
    const int x0 = r.left, x1 = r.left + r.width, y0 = r.top, y1 = r.top + r.height;
    u64 card = 0, sw = 0, uni = 0, both = 0, interior = 0, outliers = 0, id_wrong = 0;
    double channel_sum = 0, depth_sum = 0, frame_all_max = 0, frame_interior_max = 0;
    auto at = [](int x, int y) { return static_cast<std::size_t>(y) * PICTURE_STRIDE + static_cast<std::size_t>(x); };
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::size_t o = at(x, y);
            const bool cc = c.coverage[o] != 0, sc = g_abs.coverage[o] != 0;
            card += cc;
            sw += sc;
            uni += cc || sc;
            // Colour and depth are meaningful only where both renderers drew. Pixels covered by
            // one alone lower the IoU and are counted nowhere else.
            if (!(cc && sc)) continue;
            ++both;
            const u32 a = c.picture[o], b = g_abs.colour[o];
            int worst = 0;
            // Compares the three low bytes and ignores the top one. For 0x102030 against 0x102233
            // the differences are 3, 2 and 0, so 5 is added to the sum and worst is 3, which is
            // above the default tolerance of 2.
            for (int sh = 0; sh < 24; sh += 8) {
                const int d = std::abs(static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF));
                channel_sum += d;
                worst = std::max(worst, d);
            }
            const double dd = std::fabs(static_cast<double>(c.depth[o]) - static_cast<double>(g_abs.depth[o]));
            depth_sum += dd;
            t.depth_all_max = std::max(t.depth_all_max, dd);
            frame_all_max = std::max(frame_all_max, dd);
            // A pixel is interior when each neighbour inside the rectangle has the same coverage
            // and polygon id as the centre, checked separately within each renderer. This leaves
            // out edges, where a small difference in the fill rule changes a pixel completely.
            // Neighbours beyond the rectangle are skipped, so a pixel on its border can still
            // qualify.
            bool inner = true;
            float cmin = 3e38f, cmax = -3e38f, smin = 3e38f, smax = -3e38f;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < x0 || nx >= x1 || ny < y0 || ny >= y1) continue;
                    const std::size_t n = at(nx, ny);
                    // The ids are compared within one renderer, not between the two. A polygon
                    // that has a different id on the card therefore still counts as interior and
                    // reaches the id_wrong test below.
                    if ((c.coverage[n] != 0) != cc || (g_abs.coverage[n] != 0) != sc || c.attrid[n] != c.attrid[o] ||
                        g_abs.attrid[n] != g_abs.attrid[o])
                        inner = false;
                    if (c.coverage[n]) {
                        cmin = std::min(cmin, c.depth[n]);
                        cmax = std::max(cmax, c.depth[n]);
                    }
                    if (g_abs.coverage[n]) {
                        smin = std::min(smin, g_abs.depth[n]);
                        smax = std::max(smax, g_abs.depth[n]);
                    }
                }
            if (!inner) continue;
            ++interior;
            frame_interior_max = std::max(frame_interior_max, dd);
            if (worst > s.tol) ++outliers;
            if (c.attrid[o] != g_abs.attrid[o]) ++id_wrong;
            const double cspan = cmax >= cmin ? cmax - cmin : 0.0, sspan = smax >= smin ? smax - smin : 0.0;
            // The larger of the two spans is used, so a slope seen by either renderer makes the
            // pixel a step.
            const double span = std::max(cspan, sspan);
            // Diagnostic counters only. They show whether large depth errors sit on steep
            // neighbourhoods, where they are expected, or on flat ones.
            if (dd > s.depth) {
                ++t.over_depth;
                if (span > 1e-4) ++t.over_1e4;
                if (span > 1e-3) ++t.over_1e3;
                if (span > 1e-2) ++t.over_1e2;
            }
            // On a steep surface a tiny shift of the sample point changes depth a lot, so the
            // error is measured against the local span. With a span of 0.02 and an error of 0.03
            // the ratio is 1.5, which passes the default 2.0 although the error is far above the
            // flat ceiling of 1e-4. This branch also guarantees a nonzero divisor as long as
            // depth_flat is not negative.
            if (span > s.depth_flat) {
                ++t.step_pixels;
                const double ratio = dd / span;
                if (ratio > s.depth_ratio) ++t.step_bad;
                if (ratio > t.worst_ratio) {
                    t.worst_ratio = ratio;
                    t.worst_ratio_err = dd;
                    t.worst_ratio_span = span;
                    t.ratio_frame = frame;
                    t.ratio_x = x;
                    t.ratio_y = y;
                }
            } else {
                ++t.flat_pixels;
                t.flat_max = std::max(t.flat_max, dd);
            }
            // have_interior lets the first interior pixel in even when its error is 0, so the
            // details are filled in for a perfect match as well.
            if (!t.have_interior || dd > t.depth_interior_max) {
                t.have_interior = true;
                t.depth_interior_max = dd;
                t.di_frame = frame;
                t.di_x = x;
                t.di_y = y;
                t.di_card = c.depth[o];
                t.di_sw = g_abs.depth[o];
                t.di_card_id = c.attrid[o];
                t.di_sw_id = g_abs.attrid[o];
                t.di_card_span = cspan;
                t.di_sw_span = sspan;
            }
        }
    }
    const double iou = uni ? static_cast<double>(both) / static_cast<double>(uni) : 1.0;
    const double mean = both ? channel_sum / (3.0 * static_cast<double>(both)) : 0.0;
    const double outl = interior ? static_cast<double>(outliers) / static_cast<double>(interior) : 0.0;
    std::fprintf(stderr,
                 "[renderer-ab] frame %d cover IoU %.6f card %llu software %llu both %llu interior %llu colour mean %.4f outliers %llu (%.6f) depth interior max %.3e all max %.3e mean %.3e id wrong %llu\n",
                 frame, iou, static_cast<unsigned long long>(card), static_cast<unsigned long long>(sw),
                 static_cast<unsigned long long>(both), static_cast<unsigned long long>(interior), mean,
                 static_cast<unsigned long long>(outliers), outl, frame_interior_max, frame_all_max,
                 both ? depth_sum / static_cast<double>(both) : 0.0, static_cast<unsigned long long>(id_wrong));
    flush_err();
    ++t.frames;
    t.card += card;
    t.software += sw;
    t.uni += uni;
    t.both += both;
    t.interior += interior;
    t.outliers += outliers;
    t.id_wrong += id_wrong;
    t.channel_sum += channel_sum;
    t.depth_sum += depth_sum;
    // Strictly less, so among equal scores the earliest frame is kept. worst_outliers is the
    // outlier share of that same frame, not the highest share seen.
    if (iou < t.worst_iou) {
        t.worst_iou = iou;
        t.worst_outliers = outl;
        t.worst_frame = frame;
    }
}

// Needs the same state as ab_compare: the card's result in the context and the processor's in
// g_abs. It does not depend on the frame being one that is compared.
void ab_shots(const CardFrameRequest& r, int frame) {
    const RendererAbSettings& s = g_ab;
    const RasterContext& c = raster_context();
    g_abs.diff.assign(kPixels, 0);
    for (int y = r.top; y < r.top + r.height; ++y)
        for (int x = r.left; x < r.left + r.width; ++x) {
            const std::size_t o = static_cast<std::size_t>(y) * PICTURE_STRIDE + static_cast<std::size_t>(x);
            const bool cc = c.coverage[o] != 0, sc = g_abs.coverage[o] != 0;
            // White stands for agreement, including pixels that neither renderer covered. In the
            // bitmap the low byte is blue, so 0xff0000ff marks a coverage difference in blue and
            // 0xffff0000 marks a colour difference above the tolerance in red.
            u32 v = 0xffffffffu;
            if (cc != sc) {
                v = 0xff0000ffu;
            } else if (cc) {
                const u32 a = c.picture[o], b = g_abs.colour[o];
                for (int sh = 0; sh < 24; sh += 8)
                    if (std::abs(static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF)) > s.tol)
                        v = 0xffff0000u;
            }
            g_abs.diff[o] = v;
        }
    char path[512];
    std::snprintf(path, sizeof path, "%s/ab_f%d_card.bmp", s.shot_dir.c_str(), frame);
    raster_write_bmp(path, c.picture, PICTURE_STRIDE, r.left, r.top, r.width, r.height);
    std::snprintf(path, sizeof path, "%s/ab_f%d_software.bmp", s.shot_dir.c_str(), frame);
    raster_write_bmp(path, g_abs.colour.data(), PICTURE_STRIDE, r.left, r.top, r.width, r.height);
    std::snprintf(path, sizeof path, "%s/ab_f%d_difference.bmp", s.shot_dir.c_str(), frame);
    raster_write_bmp(path, g_abs.diff.data(), PICTURE_STRIDE, r.left, r.top, r.width, r.height);
    std::fprintf(stderr, "[renderer-ab] frame %d written out as three bitmaps\n", frame);
    flush_err();
}

// Resets the rectangle to an undrawn state: depth 1e30, coverage and polygon id zero. The picture
// is left alone because the caller restores it from its own copy. tlattr is touched only when
// translucent is set.
void clear_rect(const CardFrameRequest& r, bool translucent) {
    const RasterContext& c = raster_context();
    for (int y = r.top; y < r.top + r.height; ++y) {
        const std::size_t o = static_cast<std::size_t>(y) * PICTURE_STRIDE + static_cast<std::size_t>(r.left);
        const std::size_t n = static_cast<std::size_t>(r.width);
        std::fill_n(c.depth + o, n, 1e30f);
        std::memset(c.coverage + o, 0, n);
        std::memset(c.attrid + o, 0, n);
        if (translucent) std::memset(c.tlattr + o, 0, n);
    }
}

// ---- traces ----

struct Probe {
    bool read = false;
    int x = -1, y = -1;
};
Probe g_probe;

struct ToonProbe {
    unsigned long frames = 0;
    u32 last = 0;
    bool any = false;
    int lines = 0;
};
ToonProbe g_toon;

// Inputs of the last printed clear line, kept so that a line appears only when one of them
// changes.
struct ClearProbe {
    unsigned long calls = 0;
    bool any = false;
    u32 colour = 0, dispcnt = 0;
    u16 backdrop = 0;
    int lines = 0;
};
ClearProbe g_clear;

// Sums for the current window of 30 timed frames, in milliseconds. last_end is the end time of the
// previous frame in nanoseconds, and 0 means there has been none yet.
struct FrameMs {
    int frames = 0;
    double frame = 0, raster = 0, opaque = 0, rest = 0, aa = 0;
    long long tris = 0;
    u64 last_end = 0;
};
FrameMs g_fms;

u32 g_aa_frames = 0;
bool g_aa_hooked = false;

// Runs at process exit, registered by raster_frame_report when the statistics are on.
void aa_final() {
    const CaptureCounters k = capture_counters();
    std::fprintf(stderr,
                 "[aa] final: mode %d, %llu frame(s) smoothed, %llu pixel(s) rewritten; captures performed %llu, armed but refused %llu, captures that read the pre-smoothing frame %llu, captured-bytes hash %016llx\n",
                 raster_edge_smoothing(), static_cast<unsigned long long>(raster_edge_smooth_frames()),
                 static_cast<unsigned long long>(raster_edge_smooth_pixels()), static_cast<unsigned long long>(k.captures),
                 static_cast<unsigned long long>(k.refused), static_cast<unsigned long long>(k.from_scratch),
                 static_cast<unsigned long long>(k.hash));
    flush_err();
}

}  // namespace

// Writes a rectangle of the picture as an uncompressed 24-bit BMP. Bad arguments or a file that
// cannot be opened make it return without a message. The rectangle is not checked against the
// picture, so the caller must pass one that lies within it.
void raster_write_bmp(const char* path, const u32* picture, int stride, int left, int top, int width, int height) {
    if (!path || !picture || width <= 0 || height <= 0) return;
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return;
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, 15 + 3 = 18,
    // and clearing the two low bits gives 16.
    const u32 row_bytes = (3u * static_cast<u32>(width) + 3u) & ~3u;
    const u32 size = 54u + row_bytes * static_cast<u32>(height);
    u8 h[54] = {};
    // Stores the value byte by byte, lowest first, as the format requires, so it works whatever
    // the machine's byte order or the array's alignment.
    auto put32 = [&](int at, u32 v) {
        h[at] = static_cast<u8>(v);
        h[at + 1] = static_cast<u8>(v >> 8);
        h[at + 2] = static_cast<u8>(v >> 16);
        h[at + 3] = static_cast<u8>(v >> 24);
    };
    h[0] = 'B';
    h[1] = 'M';
    put32(2, size);
    // The pixels start right after the 14-byte file header and the 40-byte info header. Fields
    // left at zero are valid for uncompressed data.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<u32>(width));
    put32(22, static_cast<u32>(height));
    h[26] = 1;
    h[28] = 24;
    std::fwrite(h, 1, sizeof h, f);
    // One buffer serves all the rows; its padding bytes are never written in the loop and stay
    // zero.
    std::vector<u8> row(row_bytes, 0);
    // A positive height in the header means the bottom row comes first, so the picture is walked
    // upwards.
    for (int y = top + height - 1; y >= top; --y) {
        const u32* p = picture + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(left);
        for (int x = 0; x < width; ++x) {
            // The file wants blue, green, red, which are the low, second and third bytes of a
            // picture pixel. The top byte is dropped.
            row[static_cast<std::size_t>(3 * x)] = static_cast<u8>(p[x]);
            row[static_cast<std::size_t>(3 * x + 1)] = static_cast<u8>(p[x] >> 8);
            row[static_cast<std::size_t>(3 * x + 2)] = static_cast<u8>(p[x] >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

// Reads the value as hexadecimal once and keeps it for the rest of the run. 0 means no filter, so
// a texture parameter of 0 cannot be selected.
u32 raster_tex_only() {
    static const u32 v = [] {
        const char* s = env_get("VORNAX_TEX_ONLY");
        return s ? static_cast<u32>(std::strtoul(s, nullptr, 16)) : 0u;
    }();
    return v;
}

// Prints each triangle in the list that covers the chosen pixel, in list order, with its vertices,
// area and culling state. It tests geometry only, so triangles that would later lose the depth
// test are listed too.
void raster_probe_pixel(const FrameTriangle* triangles, int count, u32 tex_only) {
    if (!g_probe.read) {
        g_probe.read = true;
        const char* s = env_get("VORNAX_PROBE_PX");
        // Both numbers must parse. Input such as "12" would already have set x, so it is put back
        // to -1 to keep the probe off.
        if (!s || std::sscanf(s, "%d,%d", &g_probe.x, &g_probe.y) != 2) g_probe.x = -1;
    }
    if (g_probe.x < 0 || !triangles) return;
    // Coverage is tested at the centre of the pixel, hence the half.
    const float px = static_cast<float>(g_probe.x) + 0.5f, py = static_cast<float>(g_probe.y) + 0.5f;
    for (int i = 0; i < count; ++i) {
        const FrameTriangle& f = triangles[i];
        if (tex_only && f.teximage_param != tex_only) continue;
        const FrameVertex &a = f.v[0], &b = f.v[1], &c = f.v[2];
        // Each edge function is zero on its edge and has opposite signs on the two sides. For a
        // (0,0), b (1,0), c (0,1) and the point (0.25,0.25) they give 0.25, 0.5 and 0.25, all
        // positive, so the point is inside.
        const float e0 = (py - a.y) * (b.x - a.x) - (px - a.x) * (b.y - a.y);
        const float e1 = (py - b.y) * (c.x - b.x) - (px - b.x) * (c.y - b.y);
        const float e2 = (py - c.y) * (a.x - c.x) - (px - c.x) * (a.y - c.y);
        // Accepts either winding, so back-facing triangles are reported as well. Points exactly on
        // an edge count as inside, which means that two triangles sharing an edge can both be
        // listed.
        const bool inside = (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
        if (!inside) continue;
        const float area = (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
        const bool degenerate = std::fabs(area) < 1e-6f;
        // The sign of the area picks the face bit that must be set: bit 0 for positive, bit 1 for
        // negative. A triangle with positive area and face 2 is marked as culled. Near-zero areas
        // are marked degenerate instead, because their sign means little.
        const bool culled = !degenerate && !(area > 0 ? (f.face & 1) : (f.face & 2));
        std::fprintf(stderr,
                     "[probe] COVER (%.3f,%.3f,%.5f/%.4f) (%.3f,%.3f,%.5f/%.4f) (%.3f,%.3f,%.5f/%.4f) area %.4g cull %u%s%s dbg %08x\n",
                     a.x, a.y, a.depth, a.w, b.x, b.y, b.depth, b.w, c.x, c.y, c.depth, c.w, area,
                     static_cast<unsigned>(f.face), degenerate ? " DEGENERATE" : "", culled ? " CULLED" : "",
                     f.teximage_param);
    }
    flush_err();
}

// The switch is read once. The exit summary is registered on the first call that finds it on, and
// hooked keeps later calls from registering it again.
bool raster_ab_on() {
    static const bool on = decimal_on("VORNAX_RASTER_AB");
    if (on && !g_rab.hooked) {
        g_rab.hooked = true;
        std::atexit(raster_ab_summary);
    }
    return on;
}

// Draws one range of passes twice from the same starting planes, first with the row renderer as
// the reference and then with the banded one, and compares all six planes exactly. The banded
// result is left in the context, so the frame carries on with the live renderer's output.
void raster_ab_pass(int first_kind, int last_kind) {
    RasterContext& c = raster_context();
    RasterAb& a = g_rab;
    a.before.take(c);
    // The row renderers take no pass range as an argument, so it is handed to them through the
    // context.
    c.first_kind = first_kind;
    c.last_kind = last_kind;
    const int filter = raster_texture_filter();
    if (filter == 2) raster_rows_trilinear(0, 1);
    else if (filter == 1) raster_rows_bilinear(0, 1);
    else raster_rows_nearest(0, 1);
    a.reference.take(c);
    // The second renderer must see the planes as they were before the first one drew, or it would
    // depth-test and blend against the reference's own output.
    a.before.put(c);
    raster_draw_bands(first_kind, last_kind);

    static const char* const names[6] = {"colour", "depth", "coverage", "stencil", "attrid", "tlattr"};
    u64 counts[6] = {};
    int first_set = -1;
    std::size_t first_at = 0;
    u32 ref_value = 0, live_value = 0;
    // Counts a difference and keeps the details of the very first one. Planes are scanned one
    // after another, so "first" means the first in plane order and then in memory order, not the
    // first one drawn.
    auto note = [&](int set, std::size_t i, u32 ref, u32 live) {
        ++counts[set];
        if (first_set < 0) {
            first_set = set;
            first_at = i;
            ref_value = ref;
            live_value = live;
        }
    };
    for (std::size_t i = 0; i < kPixels; ++i)
        if (c.picture[i] != a.reference.colour[i]) note(0, i, a.reference.colour[i], c.picture[i]);
    // Depth is compared by its bits, so 0.0 and -0.0 count as different and identical NaNs as
    // equal. The bits also go into the report as hexadecimal, where a difference in the last place
    // stays visible.
    for (std::size_t i = 0; i < kPixels; ++i)
        if (std::memcmp(&c.depth[i], &a.reference.depth[i], 4) != 0) {
            u32 r, l;
            std::memcpy(&r, &a.reference.depth[i], 4);
            std::memcpy(&l, &c.depth[i], 4);
            note(1, i, r, l);
        }
    const std::vector<u8>* refs[4] = {&a.reference.coverage, &a.reference.stencil, &a.reference.attrid, &a.reference.tlattr};
    const u8* lives[4] = {c.coverage, c.stencil, c.attrid, c.tlattr};
    for (int s = 0; s < 4; ++s)
        for (std::size_t i = 0; i < kPixels; ++i)
            if (lives[s][i] != (*refs[s])[i]) note(2 + s, i, (*refs[s])[i], lives[s][i]);
    u64 covered = 0;
    for (std::size_t i = 0; i < kPixels; ++i) covered += a.reference.coverage[i] != 0;
    a.covered += covered;
    ++a.runs;
    // A run whose range ends at pass kind 1 closes the frame, so a frame drawn in several runs is
    // counted once.
    if (last_kind == 1) ++a.frames;
    u64 any = 0;
    for (int s = 0; s < 6; ++s) {
        a.mismatch[s] += counts[s];
        any += counts[s];
    }
    if (any) {
        std::fprintf(stderr,
                     "[raster-ab] frame %llu passes %d..%d MISMATCH colour %llu depth %llu coverage %llu stencil %llu attrid %llu tlattr %llu; first: %s at (%d,%d) reference %08x live %08x\n",
                     static_cast<unsigned long long>(a.frames), first_kind, last_kind,
                     static_cast<unsigned long long>(counts[0]), static_cast<unsigned long long>(counts[1]),
                     static_cast<unsigned long long>(counts[2]), static_cast<unsigned long long>(counts[3]),
                     static_cast<unsigned long long>(counts[4]), static_cast<unsigned long long>(counts[5]),
                     names[first_set], static_cast<int>(first_at % PICTURE_STRIDE),
                     static_cast<int>(first_at / PICTURE_STRIDE), ref_value, live_value);
        ++a.frames_with;
    }
    // A progress line on frames 1, 301, 601 and so on, printed even when everything matches, to
    // show that the check is running.
    if (last_kind == 1 && a.frames % 300 == 1) {
        u64 total = 0;
        for (u64 m : a.mismatch) total += m;
        std::fprintf(stderr, "[raster-ab] frame %llu: %llu pass run(s) compared, %llu mismatching element(s) so far\n",
                     static_cast<unsigned long long>(a.frames), static_cast<unsigned long long>(a.runs),
                     static_cast<unsigned long long>(total));
    }
    flush_err();
}

// Reads all the switches on the first call and only returns the stored answer after that. Until it
// has run, renderer_ab_on reports false whatever the environment says.
bool renderer_ab_read_switches() {
    RendererAbSettings& s = g_ab;
    if (!s.read) {
        s.read = true;
        const char* main = env_get("VORNAX_RENDERER_AB");
        s.on = main && std::strtol(main, nullptr, 10) != 0;
        s.every = int_switch("VORNAX_RENDERER_AB_EVERY", 30);
        // The interval is used as a divisor in renderer_ab_opaque, so zero or less becomes 1,
        // which compares every frame.
        if (s.every <= 0) s.every = 1;
        s.tol = int_switch("VORNAX_RENDERER_AB_TOL", 2);
        s.iou = float_switch("VORNAX_RENDERER_AB_IOU", 0.995);
        s.mean = float_switch("VORNAX_RENDERER_AB_MEAN", 0.5);
        s.outliers = float_switch("VORNAX_RENDERER_AB_OUTLIERS", 0.002);
        s.depth = float_switch("VORNAX_RENDERER_AB_DEPTH", 1e-4);
        s.depth_flat = float_switch("VORNAX_RENDERER_AB_DEPTH_FLAT", 1e-4);
        s.depth_ratio = float_switch("VORNAX_RENDERER_AB_DEPTH_RATIO", 2.0);
        s.id = float_switch("VORNAX_RENDERER_AB_ID", 0.001);
        s.shot_frame = int_switch("VORNAX_RENDERER_AB_SHOT_FRAME", -1);
        const char* dir = env_get("VORNAX_RENDERER_AB_SHOT_DIR");
        s.shot_dir = dir ? dir : "";
        if (s.on && !g_abt.hooked) {
            g_abt.hooked = true;
            std::atexit(renderer_ab_summary);
        }
    }
    return s.on;
}

bool renderer_ab_on() { return g_ab.read && g_ab.on; }

// With the check off, this just forwards to the hook. With it on, the processor draws the opaque
// pass first, its result is set aside, the rectangle is put back to its starting state and the
// card draws it again. Returns whether the card drew the pass; false also covers a missing hook.
bool renderer_ab_opaque(const CardFrameRequest& r, CardOpaqueHook hook) {
    if (!hook) return false;
    if (!renderer_ab_on()) return hook(r);
    RasterContext& c = raster_context();
    AbStores& st = g_abs;
    // Allocated on the first checked frame only. Later frames overwrite just the rectangle they
    // draw.
    if (st.colour.size() != kPixels) {
        st.colour.assign(kPixels, 0);
        st.saved.assign(kPixels, 0);
        st.depth.assign(kPixels, 1e30f);
        st.attrid.assign(kPixels, 0);
        st.coverage.assign(kPixels, 0);
    }
    const std::size_t n = static_cast<std::size_t>(r.width > 0 ? r.width : 0);
    // Calls fn with the index of the first pixel of each row in the rectangle, so that every copy
    // below handles n pixels per row and leaves the rest of the row alone.
    auto rows = [&](auto&& fn) {
        for (int y = r.top; y < r.top + r.height; ++y)
            fn(static_cast<std::size_t>(y) * PICTURE_STRIDE + static_cast<std::size_t>(r.left));
    };
    rows([&](std::size_t o) { std::memcpy(&st.saved[o], c.picture + o, n * 4); });
    raster_draw_pass(0, 0);
    rows([&](std::size_t o) {
        std::memcpy(&st.colour[o], c.picture + o, n * 4);
        std::memcpy(&st.depth[o], c.depth + o, n * 4);
        std::memcpy(&st.coverage[o], c.coverage + o, n);
        std::memcpy(&st.attrid[o], c.attrid + o, n);
    });
    // Brings back the background the processor drew over. Without it, pixels that the card leaves
    // uncovered would still show the processor's picture.
    rows([&](std::size_t o) { std::memcpy(c.picture + o, &st.saved[o], n * 4); });
    clear_rect(r, c.translucent);
    const int frame = static_cast<int>(g_abt.card_frames);
    if (!hook(r)) {
        // Failed attempts advance the number too, so frame numbers count attempts. The planes are
        // cleared again so that nothing the card wrote before failing stays in depth, coverage or
        // polygon id.
        ++g_abt.card_frames;
        clear_rect(r, c.translucent);
        return false;
    }
    // With the default interval of 30 this compares card frames 0, 30, 60 and so on. The
    // processor's pass is still run on the frames in between.
    if (frame % g_ab.every == 0) ab_compare(r, frame);
    ++g_abt.card_frames;
    if (!g_ab.shot_dir.empty() && frame == g_ab.shot_frame) ab_shots(r, frame);
    return true;
}

// Prints the toon table when its contents change, and otherwise only on calls 1, 61, 121 and so
// on, up to 400 lines in all.
void raster_toon_probe(int mode2_triangles, int shade_mode, const ToonTable& table) {
    static const bool on = env_present("VORNAX_TOON_PROBE");
    if (!on) return;
    ToonProbe& p = g_toon;
    ++p.frames;
    // A 32-bit FNV-1a hash over the 32 entries of three channels, four bytes each, fed lowest byte
    // first. Keeping only the hash lets a change be noticed without storing the last table.
    u32 h = 0x811c9dc5u;
    for (int e = 0; e < 32; ++e)
        for (int ch = 0; ch < 3; ++ch) {
            const u32 v = static_cast<u32>(static_cast<int>(table.rgb[e][ch]));
            for (int b = 0; b < 4; ++b) {
                h ^= (v >> (8 * b)) & 0xFF;
                h *= 16777619u;
            }
        }
    if (p.lines >= 400) return;
    if (p.any && h == p.last && p.frames % 60 != 1) return;
    p.any = true;
    p.last = h;
    ++p.lines;
    auto e = [&](int i, int ch) { return static_cast<unsigned>(static_cast<int>(table.rgb[i][ch]) & 0xFF); };
    std::fprintf(stderr,
                 "[toon] frame-with-mode2 %lu: %u mode-2 triangles, shade %d (%s), table %08x, entries 0/8/16/24 %02x%02x%02x %02x%02x%02x %02x%02x%02x %02x%02x%02x\n",
                 p.frames, static_cast<unsigned>(mode2_triangles), shade_mode,
                 shade_mode == 1 ? "toon" : shade_mode == 2 ? "highlight" : "off", h, e(0, 0), e(0, 1), e(0, 2), e(8, 0),
                 e(8, 1), e(8, 2), e(16, 0), e(16, 1), e(16, 2), e(24, 0), e(24, 1), e(24, 2));
    flush_err();
}

void raster_clear_probe(u32 clear_color, u32 dispcnt, u16 backdrop, u16 disp3dcnt, u32 fill, int reason) {
    static const bool on = env_present("VORNAX_CLEAR_PROBE");
    if (!on) return;
    ClearProbe& p = g_clear;
    ++p.calls;
    if (p.lines >= 64) return;
    // Only these three inputs decide whether a line is printed; a change in DISP3DCNT or in the
    // fill alone does not cause one. calls has already been advanced, so the printed numbers show
    // how many calls were passed over.
    if (p.any && p.colour == clear_color && p.dispcnt == dispcnt && p.backdrop == backdrop) return;
    p.any = true;
    p.colour = clear_color;
    p.dispcnt = dispcnt;
    p.backdrop = backdrop;
    ++p.lines;
    static const char* const reasons[3] = {"the clear colour, alpha nonzero", "the old constant, clear alpha 0",
                                           "the backdrop, no 3D layer"};
    // A reason outside 0 to 2 falls back to the first text, so the lookup stays within the array.
    std::fprintf(stderr, "[clear] call %lu CLEAR_COLOR %08x DISPCNT %08x backdrop %04x DISP3DCNT %04x -> fill %08x (%s)\n",
                 p.calls, clear_color, dispcnt, backdrop, disp3dcnt, fill, reasons[reason < 0 || reason > 2 ? 0 : reason]);
    flush_err();
}

// Called with the times of a finished frame. The smoothing statistics and the timing line are
// independent: the first depends on its switch alone, the second on t.timed.
void raster_frame_report(const RasterFrameTimes& t) {
    static const bool aa_on = env_present("VORNAX_AA_STATS");
    if (aa_on) {
        if (!g_aa_hooked) {
            g_aa_hooked = true;
            std::atexit(aa_final);
        }
        if (g_aa_frames % 300 == 0) {
            const CaptureCounters k = capture_counters();
            std::fprintf(stderr,
                         "[aa] frame %u: mode %d, %llu frame(s) smoothed, %llu pixel(s) rewritten; captures %llu, refused %llu, pre %llu, hash %016llx\n",
                         g_aa_frames, raster_edge_smoothing(), static_cast<unsigned long long>(raster_edge_smooth_frames()),
                         static_cast<unsigned long long>(raster_edge_smooth_pixels()),
                         static_cast<unsigned long long>(k.captures), static_cast<unsigned long long>(k.refused),
                         static_cast<unsigned long long>(k.from_scratch), static_cast<unsigned long long>(k.hash));
            flush_err();
        }
        ++g_aa_frames;
    }
    if (!t.timed) return;
    FrameMs& f = g_fms;
    const double ms = 1e-6;
    f.raster += static_cast<double>(t.end_ns - t.start_ns) * ms;
    f.opaque += static_cast<double>(t.rest_start_ns - t.opaque_start_ns) * ms;
    f.rest += static_cast<double>(t.rest_end_ns - t.rest_start_ns) * ms;
    f.aa += static_cast<double>(t.end_ns - t.rest_end_ns) * ms;
    // The frame time runs from the end of one timed frame to the end of the next, so it includes
    // work outside the rasteriser. The first frame has no predecessor and adds nothing.
    if (f.last_end) f.frame += static_cast<double>(t.end_ns - f.last_end) * ms;
    f.last_end = t.end_ns;
    f.tris += t.triangles;
    if (++f.frames == 30) {
        const double n = 30.0;
        std::fprintf(stderr, "[perf] frame %6.2fms raster %6.2fms tris %6lld decodes %.1f opaque %6.2fms rest %6.2fms aa %6.2fms\n",
                     f.frame / n, f.raster / n, f.tris, static_cast<double>(texcache_decode_count()) / n, f.opaque / n,
                     f.rest / n, f.aa / n);
        flush_err();
        // The decode count is shared with the texture cache and covers one window, so it is
        // cleared together with the sums.
        texcache_clear_decode_count();
        // The end time must survive the reset; otherwise the first frame of each new window would
        // lose its interval and the average would come out too low.
        const u64 last = f.last_end;
        f = FrameMs{};
        f.last_end = last;
    }
}
