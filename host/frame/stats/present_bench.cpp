// The present benchmark at the end of a window self-test: the software path's
// two stretch modes timed over the window's size, each result kept as a bitmap.
#include <cstdio>
#include <vector>

#include "host/frame/present/picture_hand_off.h"
#include "host/frame/stats/frame_stats.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "render/capture/bitmap_writer.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/window/window.h"

// Runs only when its environment switch is set, and gives up with a message when the window or the
// picture has no size. Each mode stretches the same picture repeatedly into one buffer of the
// window's size, and the mean time is printed. The last result is written as a bitmap after the
// clock has stopped, so file output does not count.
void present_bench(const u32* picture) {
    if (!env_get("VORNAX_PRESENT_BENCH")) return;
    long count = switch_number("VORNAX_PRESENT_BENCH");
    if (count < 1) count = 60;
    int w = 0, h = 0;
    window_client_size(picture_hand_off_window(), &w, &h);
    const int pw = picture_width, ph = picture_height;
    if (!picture || w <= 0 || h <= 0 || pw <= 0 || ph <= 0) {
        std::fprintf(stderr, "[present-bench] no window or picture to measure (%dx%d -> %dx%d)\n", pw, ph, w, h);
        return;
    }
    // Widened before multiplying, so the pixel count is not computed in int.
    std::vector<u32> section(static_cast<std::size_t>(w) * h);
    const struct {
        const char* name;
        bool smooth;
        const char* file;
    } modes[] = {{"COLORONCOLOR", false, "ambrel_present_coloroncolor.bmp"},
                 {"HALFTONE", true, "ambrel_present_halftone.bmp"}};
    for (const auto& m : modes) {
        // One untimed stretch comes first, so whatever only the first call costs stays out of the
        // mean.
        present_software_stretch(picture, PICTURE_STRIDE, pw, ph, section.data(), w, h, m.smooth);
        const double start = stage_time_ms();
        for (long i = 0; i < count; ++i)
            present_software_stretch(picture, PICTURE_STRIDE, pw, ph, section.data(), w, h, m.smooth);
        const double per_blit = (stage_time_ms() - start) / static_cast<double>(count);
        const bool written = bmp_write_file(m.file, section.data(), w, h);
        std::fprintf(stderr, "[present-bench] %-12s %dx%d -> %dx%d  %.3f ms per blit over %d  %s\n", m.name, pw, ph, w,
                     h, per_blit, static_cast<int>(count), written ? m.file : "(BMP not written)");
    }
}
