// The frame budget of a scene run: VORNAX_SCENE_FRAMES (decimal, read once),
// 300 when it is unset or not a positive number.
#include <cstdlib>

#include "hal/level/scene_boot.h"
#include "platform/env.h"

long scene_frame_budget() {
    static const long frames = [] {
        const char* v = env_get("VORNAX_SCENE_FRAMES");
        if (!v) return 300L;
        const long n = std::strtol(v, nullptr, 10);
        return n > 0 ? n : 300L;
    }();
    return frames;
}

