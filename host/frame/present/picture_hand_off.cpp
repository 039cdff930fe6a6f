// The picture hand-off and the presentation behind it.
#include "host/frame/present/picture_hand_off.h"

#include "diag/perf/perf_trace.h"
#include "host/frame/pacer.h"
#include "host/settings/settings.h"
#include "host/frame/stats/frame_stats.h"
#include "host/frame/world/world_render.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"

namespace {

// Picks the picture to show, fits it into the window and presents it, on the GPU when that is
// active and otherwise in software. picture_hand_off() wraps present_picture_now() in a trace
// stage when tracing is on, then notes the first picture of a run kind. An alternate picture, once
// set, goes ahead of the normal sources until it is replaced.
constexpr int kStagePresent = 10;
constexpr int kStagePacer = 13;
constexpr int kStagePacerPresent = 14;

bool g_reported[2] = {};

struct Source {
    const u32* pixels;
    int stride, width, height;
};

Source current_source() {
    // An alternate without pixels does not blank the screen: the window's source is tried next and
    // the host picture last.
    if (const AlternatePicture* a = picture_alternate(); a && a->pixels)
        return {a->pixels, a->stride, a->width, a->height};
    const PresentSource s = window_present_source();
    if (s.pixels) return {s.pixels, s.stride, s.width, s.height};
    return {host_picture(), PICTURE_STRIDE, picture_width, picture_height};
}

}  // namespace

PresentTarget present_target(int client_w, int client_h, int source_w, int source_h) {
    PresentTarget t{};
    layout_fit_rect(client_w, client_h, source_w, source_h, &t.x, &t.y, &t.width, &t.height);
    return t;
}

void picture_hand_off_reset_for_test() {
    g_reported[0] = g_reported[1] = false;
}

void present_picture_now() {
    gpu_timer_collect();
    // Counted before the checks below, so a picture that ends up not being drawn is in the
    // statistics too.
    frame_stats_count_picture();

    void* window = picture_hand_off_window();
    const Source src = current_source();
    if (!window || !src.pixels || src.width <= 0 || src.height <= 0) return;
    // The last picture's window update has returned before this one starts.
    present_update_wait();
    int client_w = 0, client_h = 0;
    if (!window_client_size(window, &client_w, &client_h)) return;

    // Tested ahead of the zero-size check, so offscreen output also works while the window is
    // minimised.
    if (present_offscreen_active()) {
        present_offscreen(src.pixels, src.stride, src.width, src.height);
        return;
    }
    // A minimised window draws nothing until it is restored.
    if (client_w <= 0 || client_h <= 0) return;

    const PresentTarget t = present_target(client_w, client_h, src.width, src.height);
    if (present_gpu_active()) {
        const double budget = picture_pace_divider() * kVideoFrameMs;
        // A failed GPU present falls through to the software path with the same picture. The
        // layout is published only after a success, so it describes a picture that was presented.
        if (present_picture(window, src.pixels, src.stride, src.width, src.height, t.x, t.y, t.width, t.height,
                            client_w, client_h, budget, settings_frame_rate())) {
            layout_publish_present(t.x, t.y, t.width, t.height, src.width, src.height);
            return;
        }
    }
    // The software path: black bars, then the picture stretched nearest, or
    // smoothly when the present filter asks for it.
    if (present_software(window, src.pixels, src.stride, src.width, src.height, t.x, t.y, t.width, t.height,
                         window_gdi_halftone()))
        layout_publish_present(t.x, t.y, t.width, t.height, src.width, src.height);
}

void picture_hand_off() {
    if (perf_trace_level() <= 0) {
        present_picture_now();
    } else {
        // Hand-offs made while the pacer's stage is running get a stage of their own, which keeps
        // their time apart from the waiting.
        perf_stage_push(perf_stage_running() == kStagePacer ? kStagePacerPresent : kStagePresent);
        present_picture_now();
        perf_stage_pop();
    }
    const int kind = picture_hand_off_run_kind_get();
    // A negative kind has no milestone; any other must be 0 or 1 to stay inside the flag array.
    if (kind >= 0 && !g_reported[kind]) {
        g_reported[kind] = true;
        perf_trace_milestone(kind == 0 ? "first level picture" : "first scene picture");
    }
}

// The alternate picture a scene run presents.
namespace {
void* g_alternate = nullptr;
}  // namespace

// Returns the old pointer so the caller can put it back; null ends the alternate. The picture is
// not copied, so it must stay alive while set.
void* picture_alternate_set(void* picture) {
    void* previous = g_alternate;
    g_alternate = picture;
    return previous;
}
const AlternatePicture* picture_alternate() { return static_cast<const AlternatePicture*>(g_alternate); }
