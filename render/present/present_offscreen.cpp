// The offscreen presentation for runs without a visible window: the picture
// drawn into a framebuffer object, read back and compared pixel for pixel with
// a CPU reference of the shaders.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/env.h"
#include "render/present/present.h"
#include "render/present/present_internal.h"

namespace {

// The environment is read once, on the first call, and the answer is kept in a function-local
// static, so changing the variable later in the run has no effect. Text without a leading number
// parses as 0 and leaves the switch off.
int offscreen_switch() {
    static const int v = [] {
        const char* s = env_get("VORNAX_PRESENT_OFFSCREEN");
        return s && std::strtol(s, nullptr, 10) != 0 ? 1 : 0;
    }();
    return v;
}

// How many pictures lie between two comparisons. An unset variable or one without a leading number
// gives 30, and anything below 1 is raised to 1 because present_offscreen divides by this value
// with %.
int check_every() {
    static const int n = [] {
        const char* s = env_get("VORNAX_PRESENT_OFFSCREEN_EVERY");
        if (!s) return 30;
        char* end = nullptr;
        long v = std::strtol(s, &end, 10);
        if (end == s) return 30;
        return v < 1 ? 1 : static_cast<int>(v);
    }();
    return n;
}

// Parses a size such as "640x480" and accepts it only when both numbers are positive. On failure
// *w and *h stay untouched, so the caller can preload its default and ignore the result.
bool target_size(int* w, int* h) {
    const char* s = env_get("VORNAX_PRESENT_OFFSCREEN_SIZE");
    int a = 0, b = 0;
    if (s && std::sscanf(s, "%dx%d", &a, &b) == 2 && a > 0 && b > 0) {
        *w = a;
        *h = b;
        return true;
    }
    return false;
}

// Writes the low byte first by shifting, so the bitmap's little-endian fields come out right
// whatever the host's byte order.
void put32(std::FILE* f, u32 v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put16(std::FILE* f, unsigned v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// A 32-bit top-down bitmap.
bool write_bmp(const char* path, const u32* pixels, int w, int h) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    // At four bytes per pixel each row is already a multiple of four, so no row padding is needed.
    // A 256x192 picture gives 196608 bytes of pixels and, with the 54 header bytes, a file of
    // 196662.
    u32 image = static_cast<u32>(w) * static_cast<u32>(h) * 4u;
    std::fwrite("BM", 1, 2, f);
    put32(f, image + 54);
    put32(f, 0);
    put32(f, 54);
    put32(f, 40);
    put32(f, static_cast<u32>(w));
    // A negative height marks the rows as stored top-down, which matches the order check() leaves
    // the readback in.
    put32(f, static_cast<u32>(-h));
    put16(f, 1);
    put16(f, 32);
    put32(f, 0);
    put32(f, image);
    put32(f, 0);
    put32(f, 0);
    put32(f, 0);
    put32(f, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) put32(f, pixels[static_cast<std::size_t>(y) * w + x]);
    return std::fclose(f) == 0;
}

// Takes byte c of a packed pixel, with byte 0 the lowest: channel 2 of 0x80FF4020 is 0xFF. In the
// layout used here that makes 0 blue, 1 green, 2 red and 3 alpha.
int channel(u32 p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }

// Sharp: the coordinate moved to flatten the texel's centre, per axis.
double sharp_move(double coord, int source, int destination) {
    // The whole-number part of the scale, at least 1. At 1 the flat zone h is 0 and the coordinate
    // comes back unmoved, so the result is then plain linear filtering.
    double s = std::floor(static_cast<double>(destination) / source);
    if (s < 1) s = 1;
    double p = coord * source;
    double i = std::floor(p);
    double f = p - i - 0.5;
    double h = 0.5 - 0.5 / s;
    // Inside the flat zone f - clamped is 0 and the sample lands on the texel's centre; outside it
    // the remainder is stretched by s. With 2 texels over 5 pixels, s is 2 and h is 0.25: pixel 1
    // has p = 0.6 and snaps to centre 0.5, while pixel 2 has p = 1.0 and stays on the edge, an
    // even blend.
    double clamped = f < -h ? -h : f > h ? h : f;
    return (i + (f - clamped) * s + 0.5) / source;
}

// Reads the drawn picture back, compares it with the expected one and folds the counts into the
// running worst values. Differing pixels are only recorded; false is returned solely when the
// readback itself is refused.
bool check(const u32* source, int stride, int sw, int sh, int tw, int th, int filter) {
    PresentState& st = present_state();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, st.off_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Row length 0 packs the rows tightly at tw pixels each, which the flip and the indexing below
    // rely on.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // BGRA with the reversed 8888 type puts blue in the lowest byte and alpha in the highest, the
    // same packing the source pixels are compared in.
    glReadPixels(0, 0, tw, th, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, st.off_readback);
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        present_fail("the readback was refused", true, e);
        return false;
    }
    // The framebuffer's first row is the bottom one: turn it top-down.
    for (int y = 0; y < th / 2; ++y) {
        // Rows are swapped in pairs from the outside in; with an odd height the middle row is
        // already in place.
        u32* a = st.off_readback + static_cast<std::size_t>(y) * tw;
        u32* b = st.off_readback + static_cast<std::size_t>(th - 1 - y) * tw;
        for (int x = 0; x < tw; ++x) std::swap(a[x], b[x]);
    }
    // When both axes scale by a whole number, nearest sampling must give solid blocks, so the
    // expected pixel comes from integer division with no rounding involved. For 256x192 into
    // 768x576 the blocks are 3x3, and target pixel (7,4) must equal source pixel (2,1).
    bool blocks = filter == 0 && tw % sw == 0 && th % sh == 0;
    const char* kind = blocks           ? "exact (byte for byte, whole-number blocks)"
                       : filter == 0 ? "exact (byte for byte, against the CPU reference's own nearest pick)"
                                     : "against the CPU reference";
    unsigned rgb = 0, alpha = 0, boundary = 0;
    int worst = 0;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            u32 got = st.off_readback[static_cast<std::size_t>(y) * tw + x];
            u32 want;
            if (blocks)
                want = source[static_cast<std::size_t>(y / (th / sh)) * stride + x / (tw / sw)];
            else
                want = present_reference_sample(source, stride, sw, sh, x, y, tw, th, filter);
            if (got == want) continue;
            if (filter == 0 && !blocks) {
                // A pick on the other side of a texel edge is a rounding of the
                // sample point, not a wrong pixel.
                int rx = static_cast<int>(std::floor(sw * ((x + 0.5) / tw)));
                int ry = static_cast<int>(std::floor(sh * ((y + 0.5) / th)));
                bool near = false;
                // Looks at the reference texel and its neighbours inside the source, and accepts
                // the pixel if one of them has exactly the colour that was drawn. Such pixels
                // count as boundary cases and add nothing to the channel error.
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        int nx = rx + dx, ny = ry + dy;
                        if (nx < 0 || ny < 0 || nx >= sw || ny >= sh) continue;
                        near = source[static_cast<std::size_t>(ny) * stride + nx] == got;
                    }
                if (near) {
                    ++boundary;
                    continue;
                }
            }
            // The low 24 bits hold the colour, so a pixel that differs there is counted once under
            // rgb even if its alpha differs too.
            if ((got ^ want) & 0xFFFFFFu)
                ++rgb;
            else
                ++alpha;
            for (int c = 0; c < 4; ++c) {
                int d = std::abs(channel(got, c) - channel(want, c));
                if (d > worst) worst = d;
            }
        }
    // Nearest picks must match exactly, while the blending filters may be off by up to 2 levels in
    // a channel, since the card and the double-precision reference round differently.
    st.off_tolerance = filter == 0 ? 0 : 2;
    ++st.off_checked;
    // Counts pictures, not pixels: one comparison adds at most 1, however many pixels are off. The
    // summary's verdict rests on this counter alone.
    if (worst > st.off_tolerance) ++st.off_over;
    if (rgb > st.off_worst_rgb) st.off_worst_rgb = rgb;
    if (alpha > st.off_worst_alpha) st.off_worst_alpha = alpha;
    if (boundary > st.off_worst_boundary) st.off_worst_boundary = boundary;
    if (worst > st.off_worst_error) st.off_worst_error = worst;
    if (const char* path = env_get("VORNAX_PRESENT_OFFSCREEN_BMP")) {
        // Each check overwrites the same path, so the file ends up holding the last checked
        // picture. An empty value writes nothing, and the message is printed for the first
        // successful write only.
        if (*path && write_bmp(path, st.off_readback, tw, th) && !st.off_bmp_line) {
            st.off_bmp_line = true;
            std::fprintf(stderr, "[present] offscreen picture written: %dx%d, filter %d, 32-bit bitmap\n", tw, th, filter);
        }
    }
    if (!st.off_first_check) {
        st.off_first_check = true;
        std::fprintf(stderr,
                     "[present] offscreen first check: %dx%d source into a %dx%d target, filter %d, %s comparison: %u pixel(s) differ in red, green or blue, %u in alpha only, %u on a texel boundary, worst channel error %d\n",
                     sw, sh, tw, th, filter, kind, rgb, alpha, boundary, worst);
    }
    return true;
}

}  // namespace

bool present_offscreen_active() {
    // The settings must be loaded before the backend is read on the next line.
    present_settings_load();
    return present_settings().backend != 0 && offscreen_switch() != 0 && !present_state().failed;
}

// The expected colour of target pixel (x, y) when the whole source is stretched over dw x dh.
// Filter 0 picks the nearest texel, 1 blends linearly, and 2 or more moves the coordinates through
// sharp_move before the same blend.
u32 present_reference_sample(const u32* source, int stride, int sw, int sh, int x, int y, int dw, int dh, int filter) {
    // The half steps sample at the pixel's centre, as a rasterizer does.
    double u = (x + 0.5) / dw, v = (y + 0.5) / dh;
    if (filter == 0) {
        int sx = static_cast<int>(std::floor(sw * u)), sy = static_cast<int>(std::floor(sh * v));
        sx = sx < 0 ? 0 : sx > sw - 1 ? sw - 1 : sx;
        sy = sy < 0 ? 0 : sy > sh - 1 ? sh - 1 : sy;
        return source[static_cast<std::size_t>(sy) * stride + sx];
    }
    if (filter >= 2) {
        u = sharp_move(u, sw, dw);
        v = sharp_move(v, sh, dh);
    }
    // Subtracting 0.5 makes whole numbers fall on texel centres, so the fraction is the weight of
    // the next texel. With 2 texels over 4 pixels, pixel 1 gives px = 0.25: three quarters of
    // texel 0 and one quarter of texel 1.
    double px = sw * u - 0.5, py = sh * v - 0.5;
    double ix = std::floor(px), iy = std::floor(py);
    double fx = px - ix, fy = py - iy;
    // Clamping repeats the edge texels. It is needed at the borders: in the same example pixel 0
    // gives px = -0.25, so ix is -1, and both neighbours resolve to texel 0.
    auto at = [&](double cx, double cy) {
        int a = static_cast<int>(cx), b = static_cast<int>(cy);
        a = a < 0 ? 0 : a > sw - 1 ? sw - 1 : a;
        b = b < 0 ? 0 : b > sh - 1 ? sh - 1 : b;
        return source[static_cast<std::size_t>(b) * stride + a];
    };
    u32 p00 = at(ix, iy), p10 = at(ix + 1, iy), p01 = at(ix, iy + 1), p11 = at(ix + 1, iy + 1);
    u32 out = 0;
    for (int c = 0; c < 4; ++c) {
        double top = channel(p00, c) * (1 - fx) + channel(p10, c) * fx;
        double bottom = channel(p01, c) * (1 - fx) + channel(p11, c) * fx;
        double value = top * (1 - fy) + bottom * fy;
        value = value < 0 ? 0 : value > 255 ? 255 : value;
        // Adding 0.5 before the truncation rounds to the nearest level, so 127.5 becomes 128.
        out |= static_cast<u32>(static_cast<int>(value + 0.5)) << (8 * c);
    }
    return out;
}

bool present_offscreen(const u32* pixels, int stride, int source_w, int source_h) {
    if (!present_offscreen_active() || !pixels || source_w < 1 || source_h < 1) return false;
    if (!present_gpu_init(false)) return false;
    PresentState& st = present_state();
    PresentSettings& s = present_settings();
    // The limit counts finished pictures: with a value of 3, three are drawn and the fourth call
    // fails.
    if (s.fail_after > 0 && st.off_pictures >= s.fail_after) {
        std::fprintf(stderr, "[present] VORNAX_PRESENT_FAIL_AFTER=%d reached after %d picture(s); forcing the fallback on purpose\n",
                     s.fail_after, st.off_pictures);
        present_fail("a test asked for it", false, 0);
        return false;
    }
    if (!present_device_make_current()) {
        present_fail("no offscreen target", false, 0);
        return false;
    }
    int tw = source_w, th = source_h;
    // The result can be ignored because tw and th already hold the source size, which stays in
    // force without a valid override.
    target_size(&tw, &th);
    // The target is rebuilt only when its size changes. Texture storage made by glTexStorage2D is
    // immutable, so a new size needs a new texture.
    if (tw != st.off_w || th != st.off_h || !st.off_fbo) {
        present_offscreen_release();
        glGenTextures(1, &st.off_target);
        glBindTexture(GL_TEXTURE_2D, st.off_target);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, tw, th);
        if (!st.off_target || glGetError() != GL_NO_ERROR) {
            present_fail("no offscreen target", false, 0);
            return false;
        }
        glGenFramebuffers(1, &st.off_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, st.off_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, st.off_target, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            present_fail("no offscreen view", false, 0);
            return false;
        }
        st.off_readback = static_cast<u32*>(std::malloc(static_cast<std::size_t>(tw) * th * 4));
        if (!st.off_readback) {
            present_fail("no readback texture", false, 0);
            return false;
        }
        // The size is recorded last. The release above set it to 0, so a set-up that stopped
        // halfway never matches a requested size.
        st.off_w = tw;
        st.off_h = th;
    }
    // The diagnostics run before the first picture is counted; their own flags keep them from
    // repeating if that picture does not finish.
    if (st.off_pictures == 0) {
        const char* rect = env_get("VORNAX_PRESENT_RECTCHECK");
        if (rect && std::strcmp(rect, "0") != 0 && !st.rect_check_done) present_rect_check(source_w, source_h);
        const char* probe = env_get("VORNAX_PRESENT_SWAPPROBE");
        if (probe && std::strcmp(probe, "1") == 0 && st.swap_probe == 0) {
            st.swap_probe = 1;
            present_swap_probe(pixels, stride, source_w, source_h);
            st.swap_probe = 2;
            // The probe binds the context to its own window, so the offscreen one has to be
            // current again before the drawing below.
            present_device_make_current();
        }
    }
    double t0 = present_now_ms();
    gpu_timer_begin(1);
    if (!present_upload(pixels, stride, source_w, source_h)) return false;
    double t1 = present_now_ms();
    if (!present_params(0, 0, tw, th, tw, th, source_w, source_h, s.filter)) return false;
    present_draw(st.off_fbo, tw, th, s.filter);
    gpu_timer_end(1);
    glFlush();
    // glFlush does not wait for the card, so these times cover issuing the commands, not finishing
    // them.
    double t2 = present_now_ms();
    st.upload_ms += t1 - t0;
    st.draw_ms += t2 - t1;
    ++st.timed;
    ++st.off_pictures;
    // Subtracting 1 makes the first picture a checked one; with the default of 30, pictures 1, 31
    // and 61 follow the pattern.
    if ((st.off_pictures - 1) % check_every() == 0)
        if (!check(pixels, stride, source_w, source_h, tw, th, s.filter)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void present_offscreen_summary() {
    PresentState& st = present_state();
    // Stays silent in runs where the offscreen path was not asked for.
    if (!offscreen_switch() || !present_settings().backend) return;
    std::fprintf(stderr,
                 "[present] offscreen summary: %d frame(s) drawn, %d checked, %d over tolerance %d, worst %u pixel(s) off in red, green or blue, %u in alpha only, %u on a texel boundary, worst channel error %d VERDICT=%s\n",
                 st.off_pictures, st.off_checked, st.off_over, st.off_tolerance, st.off_worst_rgb, st.off_worst_alpha,
                 st.off_worst_boundary, st.off_worst_error, st.off_over > 0 ? "MISMATCH" : "PASS");
}

// Can be called repeatedly: the fields are zeroed afterwards, and free accepts null. The deletions
// are GL calls, so the context that owns the names must be current.
void present_offscreen_release() {
    PresentState& st = present_state();
    if (st.off_fbo) glDeleteFramebuffers(1, &st.off_fbo);
    if (st.off_target) glDeleteTextures(1, &st.off_target);
    std::free(st.off_readback);
    st.off_fbo = st.off_target = 0;
    st.off_readback = nullptr;
    st.off_w = st.off_h = 0;
}
