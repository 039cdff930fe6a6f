// The layout log line and the stacked layout's self-test.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/window/dual_screen_layout.h"

namespace {

// Tests for a non-empty value, so "0" also turns the switch on.
bool switch_set(const char* name) {
    const char* v = env_get(name);
    return v && *v;
}

struct Size {
    int w, h;
};

// "1": the three standard sizes; otherwise up to seven "WxH" pairs separated by
// commas, reading stops at the first entry not followed by a comma.
std::vector<Size> selftest_sizes(const char* value) {
    std::vector<Size> sizes;
    if (std::strcmp(value, "1") == 0) return {{1027, 578}, {1920, 1080}, {3440, 1440}};
    const char* p = value;
    int entries = 0;
    // Counts entries read, not sizes kept, so dropped entries use up the limit too.
    while (*p && entries < 7) {
        ++entries;
        int w = 0, h = 0;
        bool has_w = false, has_h = false, has_x = false;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            w = w * 10 + (*p++ - '0');
            has_w = true;
            // Capped after each digit, so the next step reaches at most 1000009 and a long run of
            // digits cannot overflow the int.
            if (w > 100000) w = 100000;
        }
        if (*p == 'x' || *p == 'X') {
            has_x = true;
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p))) {
                h = h * 10 + (*p++ - '0');
                has_h = true;
                if (h > 100000) h = 100000;
            }
        }
        if (has_w && has_x && has_h && w > 0 && h > 0) sizes.push_back({w, h});
        if (*p != ',') break;
        ++p;
    }
    return sizes;
}

}  // namespace

// Runs from layout_publish_present whenever the rectangle changes, so it must not publish one
// itself.
void layout_log(const char* name) {
    if (!switch_set("VORNAX_LAYOUT_LOG")) return;
    const ScreenLayout& l = screen_layout_get();
    const PresentRect& r = layout_present_rect();
    bool stacked = dual_screen_layout() != 0;
    int sw = 0, sh = 0;
    // The point is irrelevant here; the call is made for the source size, including its fallback
    // when nothing has been presented.
    layout_client_to_source(0, 0, nullptr, nullptr, &sw, &sh);
    long long iw = l.image_width > 0 ? l.image_width : 1, ih = l.image_height > 0 ? l.image_height : 1;
    int tx = static_cast<int>(l.screen_x * static_cast<long long>(sw) / iw);
    int tw = static_cast<int>(l.screen_width * static_cast<long long>(sw) / iw);
    int ty = stacked ? static_cast<int>(sh * static_cast<long long>(l.bottom_y) / ih) : 0;
    int th = stacked ? static_cast<int>(sh * static_cast<long long>(l.screen_height) / ih) : 0;
    std::fprintf(stderr,
                 "[layout] %s scene=%s aspect_active=%dx%d scale=%d image=%dx%d head=%d topregion=(0,%d,%d,%d) toppic=(%d,%d,%d,%d) band=(%d,%d) botregion=(0,%d,%d,%d) botpic=(%d,%d,%d,%d) present=(%d,%d,%d,%d) src=%dx%d touch=(%d,%d,%d,%d)\n",
                 name, stacked ? "stacked" : "inset", picture_width, picture_height, l.scale, l.image_width,
                 l.image_height, 0, 0, l.image_width, l.screen_height, l.screen_x, 0, l.screen_width, l.screen_height,
                 l.band_y, l.band_height, l.bottom_y, l.image_width, l.screen_height, l.screen_x, l.bottom_y,
                 l.screen_width, l.screen_height, r.present_x, r.present_y, r.present_width, r.present_height, sw, sh,
                 tx, ty, tw, th);
}

// Simulates presenting the stacked image in each window size and checks the point mappings against
// it. It needs the stacked layout to be active: stacked_image_compose calls it only then, and in
// the inset layout the touch mapping returns (0, 0), which fails check E.
void layout_selftest() {
    const char* value = env_get("VORNAX_LAYOUT_SELFTEST");
    if (!value || !*value) return;
    std::vector<Size> sizes = selftest_sizes(value);
    const ScreenLayout l = screen_layout_get();
    // Adds the image's own size, which is presented one to one without scaling.
    sizes.push_back({l.image_width, l.image_height});
    // Copied by value because layout_present_rect returns a reference to the rectangle that the
    // loop overwrites.
    const PresentRect saved = layout_present_rect();
    int passed = 0;
    for (const Size& size : sizes) {
        std::string failed;
        // A to D check the record itself and do not depend on the window size: the heights add up,
        // the three parts touch without a hole, each screen has the 256:192 shape, and the screens
        // lie within the image width.
        if (2 * l.screen_height + l.band_height != l.image_height) failed += 'A';
        if (l.screen_height != l.band_y || l.band_y + l.band_height != l.bottom_y) failed += 'B';
        if (static_cast<long long>(l.screen_height) * 256 != static_cast<long long>(l.screen_width) * 192) failed += 'C';
        if (l.screen_x < 0 || l.screen_x + l.screen_width > l.image_width) failed += 'D';

        int rx, ry, rw, rh;
        layout_fit_rect(size.w, size.h, l.image_width, l.image_height, &rx, &ry, &rw, &rh);
        // The mappings read the published rectangle, so each trial size has to be published before
        // points are tested.
        layout_publish_present(rx, ry, rw, rh, l.image_width, l.image_height);
        long long iw = l.image_width > 0 ? l.image_width : 1, ih = l.image_height > 0 ? l.image_height : 1;
        // These two turn image columns and rows into client positions, the reverse of
        // layout_client_to_source. Both round down, which is why the corner checks allow one touch
        // unit of error.
        auto col = [&](long long v) { return static_cast<int>(rx + v * rw / iw); };
        auto row = [&](long long v) { return static_cast<int>(ry + v * rh / ih); };
        int x0 = col(l.screen_x), x1 = col(l.screen_x + l.screen_width) - 1;
        int y0 = row(l.bottom_y), y1 = row(l.bottom_y + l.screen_height) - 1;
        // Distance for the points that must miss: the client pixels covered by one image pixel,
        // plus 2 for rounding. With 1576 image rows shown in 1440, that is 0 + 2 = 2.
        int mx = static_cast<int>(rw / iw) + 2, my = static_cast<int>(rh / ih) + 2;
        int mid_x = (x0 + x1) / 2, mid_y = (y0 + y1) / 2;

        // E: the lower screen's four corners must map to the ends of the touch range, and points
        // just beyond each edge must miss.
        bool e = true;
        int tx, ty;
        layout_client_to_touch(x0, y0, &tx, &ty);
        e = e && tx <= 1 && ty <= 1;
        layout_client_to_touch(x1, y0, &tx, &ty);
        e = e && tx >= 254 && ty <= 1;
        layout_client_to_touch(x0, y1, &tx, &ty);
        e = e && tx <= 1 && ty >= 190;
        layout_client_to_touch(x1, y1, &tx, &ty);
        e = e && tx >= 254 && ty >= 190;
        e = e && !layout_client_to_touch(x0 - mx, mid_y, nullptr, nullptr);
        e = e && !layout_client_to_touch(x1 + mx, mid_y, nullptr, nullptr);
        e = e && !layout_client_to_touch(mid_x, y0 - my, nullptr, nullptr);
        e = e && !layout_client_to_touch(mid_x, y1 + my, nullptr, nullptr);
        if (!e) failed += 'E';

        // F: the upper screen's corners must hit, and a point just below its last row must miss,
        // whether it lands in the band or on the lower screen.
        int yt0 = row(0), yt1 = row(l.screen_height) - 1;
        bool f = layout_client_to_top(x0, yt0, nullptr, nullptr) && layout_client_to_top(x1, yt0, nullptr, nullptr) &&
                 layout_client_to_top(x0, yt1, nullptr, nullptr) && layout_client_to_top(x1, yt1, nullptr, nullptr) &&
                 !layout_client_to_top(x0, yt1 + my, nullptr, nullptr);
        if (!f) failed += 'F';

        if (failed.empty()) {
            ++passed;
            std::fprintf(stderr, "[layoutst] %dx%d A..F PASS\n", size.w, size.h);
        } else {
            std::fprintf(stderr, "[layoutst] %dx%d FAIL %s\n", size.w, size.h, failed.c_str());
        }
    }
    std::fprintf(stderr, "LAYOUT SELFTEST: %s %d/%d\n", passed == static_cast<int>(sizes.size()) ? "PASS" : "FAIL",
                 passed, static_cast<int>(sizes.size()));
    // Puts the real rectangle back; without this, pointer input would be mapped through the last
    // trial size until the next present.
    layout_publish_present(saved.present_x, saved.present_y, saved.present_width, saved.present_height,
                           saved.source_width, saved.source_height);
}
