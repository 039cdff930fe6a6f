/*
 * Puts test pictures on the window and works out what the screen should then show. A test makes a
 * picture with synthetic_picture, passes it to hand_off, captures the screen, and gives the
 * capture to compare_screens with the result of expected_screen. Both hand_off and expected_screen
 * take the rectangle from layout_fit_rect, so they agree on the placement, while the filtering is
 * computed here on the CPU. Nothing is kept between calls apart from the rectangle that hand_off
 * publishes to the layout code.
 */
#include "tests/render/present/present_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "render/present/present.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "tests/support/x_server.h"

std::vector<u32> synthetic_picture(int w, int h, int stride, u32 seed) {
    // Padding between w and stride is a flat grey, so code that ignores the stride shows it or
    // shears the picture.
    std::vector<u32> p(static_cast<std::size_t>(stride) * h, 0xFF202020u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A step in x moves red by 67 and blue by 45, a step in y moves green by 91 and blue
            // by 45, all modulo 256. The next seed changes all three colours of a texel, so a
            // stale picture cannot pass for a new one.
            u32 r = (x * 67 + seed * 31) & 255, g = (y * 91 + seed * 13) & 255, b = ((x + y) * 45 + seed * 7) & 255;
            p[static_cast<std::size_t>(y) * stride + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return p;
}

int hand_off(void* window, const u32* pixels, int stride, int w, int h) {
    int cw = 0, ch = 0;
    // Without a usable client size nothing is drawn and the rectangle published before stays in
    // place.
    if (!window_client_size(window, &cw, &ch) || cw <= 0 || ch <= 0) return 0;
    int x, y, dw, dh;
    layout_fit_rect(cw, ch, w, h, &x, &y, &dw, &dh);
    int path = 0;
    // The card path may be active and still turn a picture down; the same picture then goes to the
    // software path within this call.
    if (present_gpu_active() && present_picture(window, pixels, stride, w, h, x, y, dw, dh, cw, ch, 33.3, 0))
        path = 1;
    else if (present_software(window, pixels, stride, w, h, x, y, dw, dh, window_gdi_halftone()))
        path = 2;
    // Published whichever path drew, and also when neither did; layout_present_rect() hands it
    // out.
    layout_publish_present(x, y, dw, dh, w, h);
    return path;
}

namespace {
int channel(u32 p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }

// Where a destination pixel centre falls in texel units along one axis.
double texel_position(int d, int source, int dest, int filter) {
    // Example for sharp, 2 texels over 5 pixels: s is 2 and keep is 0.25. Pixel 2 has p = 1.0, so
    // off is -0.5, beyond is -0.25 and the result is 0.5, an even blend of both texels. Pixel 1
    // has p = 0.6, off 0.1, and stays on texel 0. At s = 1 keep is 0 and the formula becomes the
    // smooth one.
    double u = (d + 0.5) / dest;  // 0..1 across the rectangle
    if (filter == 2) {
        // Sharp: whole-number scale s; inside a texel the position stays on the
        // texel centre except within half a destination pixel of its edges.
        int s = dest / source < 1 ? 1 : dest / source;
        double p = u * source;
        double texel = std::floor(p);
        double off = p - texel - 0.5;
        double keep = 0.5 - 0.5 / s;
        double beyond = off > keep ? off - keep : off < -keep ? off + keep : 0.0;
        return texel + beyond * s;  // relative to texel centres
    }
    // Texel centres lie at halves, hence the 0.5. The first pixel of a four times enlargement
    // gives 0.125 - 0.5 = -0.375, left of texel 0.
    return u * source - 0.5;
}

// Coordinates outside the picture take the nearest edge texel; blending at the borders asks for x
// -1 and x w.
u32 at(const u32* p, int stride, int w, int h, int x, int y) {
    x = x < 0 ? 0 : x >= w ? w - 1 : x;
    y = y < 0 ? 0 : y >= h ? h - 1 : y;
    return p[static_cast<std::size_t>(y) * stride + x];
}
}  // namespace

std::vector<std::uint32_t> expected_screen(const u32* pixels, int stride, int w, int h, int client_w, int client_h,
                                           int filter) {
    int rx, ry, rw, rh;
    layout_fit_rect(client_w, client_h, w, h, &rx, &ry, &rw, &rh);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(client_w) * client_h, 0);
    for (int y = ry; y < ry + rh; ++y)
        for (int x = rx; x < rx + rw; ++x) {
            u32 v;
            // This picks by the left edge of a pixel: 2 texels over 5 pixels give 0, 0, 0, 1, 1.
            // At whole-number scales that equals the pick by the centre.
            if (filter == 0) {
                v = at(pixels, stride, w, h, static_cast<int>((x - rx) * static_cast<long long>(w) / rw),
                       static_cast<int>((y - ry) * static_cast<long long>(h) / rh));
            } else {
                double tx = texel_position(x - rx, w, rw, filter), ty = texel_position(y - ry, h, rh, filter);
                int x0 = static_cast<int>(std::floor(tx)), y0 = static_cast<int>(std::floor(ty));
                double fx = tx - x0, fy = ty - y0;
                v = 0;
                for (int c = 0; c < 3; ++c) {
                    double a = channel(at(pixels, stride, w, h, x0, y0), c) * (1 - fx) +
                               channel(at(pixels, stride, w, h, x0 + 1, y0), c) * fx;
                    double b = channel(at(pixels, stride, w, h, x0, y0 + 1), c) * (1 - fx) +
                               channel(at(pixels, stride, w, h, x0 + 1, y0 + 1), c) * fx;
                    v |= static_cast<u32>(std::lround(a * (1 - fy) + b * fy)) << (8 * c);
                }
            }
            // Alpha is dropped, since the expected screen is 0x00RRGGBB and the nearest pick
            // carries the source's alpha.
            out[static_cast<std::size_t>(y) * client_w + x] = v & 0xFFFFFFu;
        }
    return out;
}

std::string compare_screens(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want, int w, int h,
                            int tolerance, const std::string& name) {
    if (got.size() != want.size()) return "the screen could not be read (" + std::to_string(got.size()) + " pixels)";
    long bad = 0;
    int first_x = -1, first_y = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            for (int c = 0; c < 3; ++c)
                if (std::abs(channel(got[i], c) - channel(want[i], c)) > tolerance) {
                    // A pixel counts once however many channels are off, and the first one in row
                    // order is kept for the message.
                    if (bad++ == 0) first_x = x, first_y = y;
                    break;
                }
        }
    if (bad == 0) return "";
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    std::string got_path = (dir / ("vornax-" + name + "-screen.ppm")).string();
    std::string want_path = (dir / ("vornax-" + name + "-expected.ppm")).string();
    write_ppm(got_path, got, w, h);
    write_ppm(want_path, want, w, h);
    std::ostringstream s;
    std::size_t i = static_cast<std::size_t>(first_y) * w + first_x;
    s << name << ": " << bad << " pixel(s) differ, the first at " << first_x << "," << first_y << " (screen " << std::hex
      << got[i] << ", expected " << want[i] << std::dec << "); written to " << got_path << " and " << want_path;
    return s.str();
}
