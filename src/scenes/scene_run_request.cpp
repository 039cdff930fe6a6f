// The scene a scene run was asked for (VORNAX_SCENE), read once; -1 when none
// was named. The boot and download-play seats compare it with their own id to
// decide on their exit census; the default boot's title needs no census.
#include <cstdlib>

#include "platform/env.h"
#include "src/scenes/scenes_services.h"

int requested_scene_run() {
    static const int scene = [] {
        const char* s = env_get("VORNAX_SCENE");
        return s ? static_cast<int>(std::strtol(s, nullptr, 10)) : -1;
    }();
    return scene;
}
