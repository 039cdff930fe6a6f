#include "src/minigames/framework/mg_results_probes.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosting/init/init_services.h"
#include "platform/env.h"

namespace {

constexpr u32 kPanelOpen = 0x4628;  // the scene's pause-panel-open word
// The frames after the panel opened on which the watch prints its line.
constexpr int kWatchOffsets[] = {0, 1, 2, 5, 20, 50, 150, 300};

// N from the variable, or -1 when it is unset, empty, negative or not a number.
int probe_frame_setting() {
    const char* value = env_get("VORNAX_MG_RESULTS_PROBE");
    if (!value || !*value) return -1;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (end == value || n < 0 || n > INT_MAX) return -1;
    return static_cast<int>(n);
}

// The scene's panel-open word; a scene whose word is not in held memory
// reads as closed.
bool panel_open(u32 scene) {
    if (scene > UINT_MAX - kPanelOpen || !io_span_is_backed(scene + kPanelOpen, 4)) return false;
    u32 word;
    std::memcpy(&word, reinterpret_cast<const void*>(std::uintptr_t{scene + kPanelOpen}), 4);
    return word != 0;
}

}  // namespace

void mg_results_probe(int frame) {
    static const int target = probe_frame_setting();
    static bool fired = false;
    if (target < 0 || fired || frame < target) return;
    fired = true;
    const u32 scene = mg_current_scene();
    if (!scene) {
        std::fprintf(stderr, "  [results] VORNAX_MG_RESULTS_PROBE=%d: no live dScMgBase_c at frame %d; nothing dispatched\n",
                     target, frame);
        std::fflush(stderr);
        return;
    }
    mg_results_probe_dispatch(frame, scene);
}

void mg_results_watch(int frame) {
    static const int target = probe_frame_setting();
    static int opened_at = -1;
    if (target < 0) return;
    const u32 scene = mg_current_scene();
    if (!scene) return;
    if (opened_at < 0) {
        if (!panel_open(scene)) return;
        opened_at = frame;
    }
    const int offset = frame - opened_at;
    for (int k : kWatchOffsets)
        if (offset == k) mg_results_watch_line(offset, frame, scene);
}
