/*
 * Runs the whole program inside the calling process, configured through environment variables, and
 * keeps the result and its explanation in function statics.
 */
#include "bench/support/demo_course.h"

#include <unistd.h>

#include "host/startup/startup.h"
#include "platform/env.h"
#include "platform/low_stack.h"

bool bench_demo_course(int frames, std::string* why) {
    static std::string outcome;
    // The lambda runs only when this static is first initialised, so the frames value of a later
    // call has no effect.
    static const bool played = [frames] {
        const char* folder = env_get("VORNAX_BENCH_DEMO");
        if (!folder || !*folder) {
            outcome = "no demo folder (VORNAX_BENCH_DEMO; scripts/demo-folder makes one)";
            return false;
        }
        // The working directory and the variables set below stay changed for the rest of the
        // process.
        if (chdir(folder) != 0) {
            outcome = std::string("the demo folder ") + folder + " cannot be entered";
            return false;
        }
        env_set("VORNAX_ASSET_ROOT", folder);
        env_set("VORNAX_NO_PLAYLOG", "1");
        env_set("SDL_AUDIODRIVER", "dummy");
        env_set("VORNAX_LEVEL", "1");
        env_set("VORNAX_SCENE_FRAMES", std::to_string(frames).c_str());
        env_unset("DISPLAY");
        env_unset("WAYLAND_DISPLAY");
        const int code = run_on_low_stack(64ul << 20, [](void*) { return vornax_main(); }, nullptr);
        if (code != 0) {
            outcome = "the level road ended with code " + std::to_string(code) + " (the folder from another build?)";
            return false;
        }
        return true;
    }();
    // After a successful run nothing has written to outcome, so any old text in *why is cleared.
    if (why) *why = outcome;
    return played;
}
