// The statistics overlay (F3): its lines over a box of halved brightness in the
// picture's top-left corner, in the menu font at the picture's text scale.
#include <algorithm>
#include <cstdio>
#include <cstdarg>
#include <cstring>

#include "host/frame/frame_loop_services.h"
#include "host/frame/stats/frame_stats.h"
#include "host/frame/stats/stats_services.h"
#include "render/picture/picture_geometry.h"

namespace {

// Formats a statistics record into coloured text lines, then darkens a box behind them and draws
// them over the picture. Both drawing entry points go through stats_overlay_lines, so a caller
// asking for the lines gets the same text as the screen. The box is sized from the finished lines,
// which is why they are all built before any pixel is touched.
constexpr u32 kWhite = 0xFFFFFFFF;
constexpr u32 kGood = 0xFF80FF80;
constexpr u32 kWarn = 0xFFFFC040;
constexpr u32 kBad = 0xFFFF6060;
constexpr double kFixedOne = 4096.0;

struct Lines {
    OverlayLine* out;
    int max;
    int n = 0;
    void add(u32 colour, const char* format, ...) __attribute__((format(printf, 3, 4)));
};
// Lines past the limit are dropped silently, and text too long for its buffer is cut off but still
// terminated.
void Lines::add(u32 colour, const char* format, ...) {
    if (n >= max) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(out[n].text, sizeof out[n].text, format, args);
    va_end(args);
    out[n].colour = colour;
    ++n;
}

// Graphics load: green below 70 %, amber below 100 %, else red.
u32 load_colour(double percent) { return percent < 70 ? kGood : percent < 100 ? kWarn : kBad; }

}  // namespace

int stats_overlay_lines(const FrameStatsRecord* r, OverlayLine* out, int max_lines) {
    if (!r || !out || max_lines <= 0) return 0;
    Lines l{out, std::min(max_lines, 12)};

    char target[24];
    if (r->frame_rate > 0)
        std::snprintf(target, sizeof target, "%d%s", r->frame_rate, r->extra_shown ? "" : " idle");
    else
        std::snprintf(target, sizeof target, "native");
    const double tps = r->ticks_per_second;
    // Green within 2 ticks of the rate, amber within 10, else red: for a rate of 30 the limits are
    // 28 and 20.
    const u32 rate_colour = tps >= r->tick_rate - 2 ? kGood : tps >= r->tick_rate - 10 ? kWarn : kBad;
    l.add(rate_colour, "ticks %4.1f/%d   shown %5.1f   set %s%s", tps, r->tick_rate, r->pictures_per_second, target,
          r->paused ? "   PAUSED" : "");
    l.add(kWhite, "frame %5.2fms  in+tick %5.2f  cam %5.2f", r->stage_average[5], r->stage_average[0],
          r->stage_average[1]);
    l.add(kWhite, "submit %5.2f  raster %5.2f  blit %5.2f", r->stage_average[2], r->stage_average[3],
          r->stage_average[4]);
    l.add(kWhite, "tris %5d  actors %3d  cam %s", r->triangles, r->actors, r->camera_mode ? r->camera_mode : "");

    PlayerFrameView v{};
    // These three lines appear only when the record carries a player and its view can be read.
    if (r->player && player_frame_view(r->player, &v)) {
        l.add(kWhite, "pos %7.1f %7.1f %7.1f", v.x / kFixedOne, v.y / kFixedOne, v.z / kFixedOne);
        l.add(kWhite, "spd h %6.2f v %6.2f  yaw %04x", v.forward_speed / kFixedOne, v.vertical_speed / kFixedOne,
              static_cast<unsigned>(player_facing_angle(r->player)));
        const u32 unhosted = unhosted_slot_calls();
        l.add(unhosted > 0 ? kWarn : kWhite, "state %08x  unhosted %u", v.state_word, unhosted);
    }
    l.add(kWhite, "ram %6u KB   cpu %3.0f%%", static_cast<unsigned>(r->ram_kib), r->cpu_percent);

    const char* warp = r->gpu_mode == 2 ? "warp " : "";
    if (r->gpu_mode == 0) {
        l.add(kWhite, "gpu off");
    } else if (r->gpu_valid) {
        char body[96];
        if (r->renderer_gpu)
            std::snprintf(body, sizeof body, "gpu %s%5.2fms %3.0f%%  readback %5.2fms", warp, r->gpu_ms, r->gpu_percent,
                          r->readback_ms);
        else
            std::snprintf(body, sizeof body, "gpu %s%5.2fms %3.0f%%  present only", warp, r->gpu_ms, r->gpu_percent);
        // Losses of 5 % or less are not mentioned.
        if (r->dropped_share > 0.05)
            l.add(load_colour(r->gpu_percent), "%s  (%llu dropped)", body, static_cast<unsigned long long>(r->dropped));
        else
            l.add(load_colour(r->gpu_percent), "%s", body);
    } else {
        l.add(kWhite, "gpu %s  --", r->gpu_mode == 2 ? "warp" : "on");
    }

    // At most nine lines come before this one, so the target line is the tenth at the latest.
    if (l.n < 10) {
        char line[96];
        if (vs_king_target_line(line, sizeof line)) l.add(kWarn, "%s", line);
    }
    return l.n;
}

void stats_overlay_draw_sized(u32* picture, int stride, int width, int height, const FrameStatsRecord* record) {
    if (!picture || !record || stride <= 0 || width <= 0 || height <= 0) return;
    width = std::min(width, stride);  // a row never runs into the next
    OverlayLine lines[12];
    const int n = stats_overlay_lines(record, lines, 12);
    // The text scale is the height over 384, rounded to nearest and held to 1..4: 576 rows give 2
    // and 1152 give 3.
    const int s = std::clamp((height + 192) / 384, 1, 4);
    int longest = 0;
    for (int i = 0; i < n; ++i) longest = std::max(longest, static_cast<int>(std::strlen(lines[i].text)));

    // The box: every channel halved, opaque; clipped to the picture.
    const int box_w = longest * s * 6 + s * 6, box_h = s * 4 + n * s * 10;
    const int x1 = std::min(width, 2 + box_w), y1 = std::min(height, 2 + box_h);
    for (int y = 2; y < y1; ++y) {
        u32* row = picture + static_cast<std::ptrdiff_t>(y) * stride;
        // The shift halves all channels at once, and the mask removes the bit each one drops into
        // its lower neighbour: 0x00FF8040 becomes 0xFF7F4020.
        for (int x = 2; x < x1; ++x) row[x] = ((row[x] >> 1) & 0x007F7F7Fu) | 0xFF000000u;
    }
    for (int i = 0; i < n; ++i)
        menu_font_draw_text_clipped(picture, width, height, stride, s + 4, i * s * 10 + 4, lines[i].text,
                                    lines[i].colour, s);
}

void stats_overlay_draw(u32* picture, int stride, const FrameStatsRecord* record) {
    stats_overlay_draw_sized(picture, stride, picture_width, picture_height, record);
}
