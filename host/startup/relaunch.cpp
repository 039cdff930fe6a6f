// The relaunch: a fresh copy of the program, started with this process's
// environment less the switches of one run (scene runs, probes, self-tests and
// the online transport's own).
#include <cstdio>
#include <string>

#include "host/startup/session.h"
#include "platform/env.h"
#include "platform/spawn.h"

const char* const kRelaunchSwitches[23] = {
    "VORNAX_SCENE_FRAMES",   "VORNAX_SCENE_WINDOW",     "VORNAX_SCENE_NO_RENDER", "VORNAX_SCENE_BMP",
    "VORNAX_SCENE_BMP_STACKED", "VORNAX_PAD_TEST",      "VORNAX_HOST_PAD",        "VORNAX_HOST_CLICK",
    "VORNAX_STACK_BMP",      "VORNAX_SCENE_MENU",       "VORNAX_MG_RESULTS_PROBE", "VORNAX_CLICK_TEST",
    "VORNAX_WINDOW_SELFTEST", "VORNAX_SCENE_TRACE",     "VORNAX_SCENE_SLOT9",     "VORNAX_SCENE_SUBLEVEL",
    "VORNAX_TOUCH_PROBE",    "VORNAX_COMMS_FANOUT",     "VORNAX_COMMS_REPORT",    "VORNAX_COMMS_ROLE",
    "VORNAX_COMMS_PORT",     "VORNAX_COMMS_SLOT",       "VORNAX_COMMS_INJECT",
};

namespace {

unsigned long g_last_error = 0;
const char* g_program_override = nullptr;

bool program_path(char* path, std::size_t size) {
    if (!g_program_override) return executable_path(path, size);
    std::snprintf(path, size, "%s", g_program_override);
    return true;
}

void clear_switches() {
    for (const char* name : kRelaunchSwitches) env_unset(name);
}

int start(const char* path) {
    unsigned long error = 0;
    if (!spawn_program(path, &error)) {
        g_last_error = error;
        return 0;
    }
    return 1;
}

}  // namespace

unsigned long relaunch_last_error() { return g_last_error; }
void relaunch_program_override_for_test(const char* path) { g_program_override = path; }

int relaunch_self(int scene, int level) {
    char path[4096];
    if (!program_path(path, sizeof path)) {
        g_last_error = 2;
        return 0;
    }
    clear_switches();
    for (const char* name : {"VORNAX_SCENE", "VORNAX_LEVEL", "VORNAX_DUAL_SCREEN", "VORNAX_VS_MAP", "VORNAX_VS_MODE"})
        env_unset(name);
    if (scene >= 0) {
        env_set("VORNAX_SCENE", std::to_string(scene).c_str());
        env_set("VORNAX_DUAL_SCREEN", "1");
    } else if (level >= 0) {
        env_set("VORNAX_LEVEL", std::to_string(level).c_str());
    }
    return start(path);
}

int relaunch_vs(int map) {
    char path[4096];
    if (!program_path(path, sizeof path)) {
        g_last_error = 2;
        return 0;
    }
    static const char* const kCarried[4] = {"VORNAX_COMMS_ROLE", "VORNAX_COMMS_PORT", "VORNAX_COMMS_SLOT",
                                            "VORNAX_COMMS_FANOUT"};
    std::string saved[4];
    for (int i = 0; i < 4; ++i)
        if (const char* v = env_get(kCarried[i])) saved[i] = std::string(v).substr(0, 63);
    clear_switches();
    for (int i = 0; i < 4; ++i)
        if (!saved[i].empty()) env_set(kCarried[i], saved[i].c_str());
    if (!saved[0].empty()) {
        std::fprintf(stderr, "[menu] VS relaunch carries the session:");
        for (int i = 0; i < 4; ++i)
            std::fprintf(stderr, " %s=%s", kCarried[i], saved[i].empty() ? "(unset)" : saved[i].c_str());
        std::fprintf(stderr, "\n");
    }
    for (const char* name : {"VORNAX_SCENE", "VORNAX_LEVEL", "VORNAX_DUAL_SCREEN", "VORNAX_VS_MODE"}) env_unset(name);
    env_set("VORNAX_VS_MAP", std::to_string(map & 3).c_str());
    return start(path);
}
