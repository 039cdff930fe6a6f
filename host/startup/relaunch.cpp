// The relaunch: a fresh copy of the program, started with this process's
// environment less the switches of one run (scene runs, probes, self-tests and
// the online transport's own) plus the run's own choice, handed to the child as
// an environment of its own; this process's environment is left as it is.
#include <cstdio>
#include <string>
#include <vector>

#include "host/startup/session.h"
#include "platform/env.h"
#include "platform/spawn.h"
#include "host/frame/frame_loop_services.h"

// Starts another copy of the program under a filtered environment. relaunch_self and relaunch_vs
// turn their choice into NAME=value entries and pass them to start, which finds the program,
// builds the child's environment and spawns it. Filtering comes before the new entries are added,
// so an inherited value on either drop list reaches the child only if the caller passes it again.
extern char** environ;

const char* const kRelaunchSwitches[23] = {
    "VORNAX_SCENE_FRAMES",   "VORNAX_SCENE_WINDOW",     "VORNAX_SCENE_NO_RENDER", "VORNAX_SCENE_BMP",
    "VORNAX_SCENE_BMP_STACKED", "VORNAX_PAD_TEST",      "VORNAX_HOST_PAD",        "VORNAX_HOST_CLICK",
    "VORNAX_STACK_BMP",      "VORNAX_SCENE_MENU",       "VORNAX_MG_RESULTS_PROBE", "VORNAX_CLICK_TEST",
    "VORNAX_WINDOW_SELFTEST", "VORNAX_SCENE_TRACE",     "VORNAX_SCENE_SLOT9",     "VORNAX_SCENE_SUBLEVEL",
    "VORNAX_TOUCH_PROBE",    "VORNAX_COMMS_FANOUT",     "VORNAX_COMMS_REPORT",    "VORNAX_COMMS_ROLE",
    "VORNAX_COMMS_PORT",     "VORNAX_COMMS_SLOT",       "VORNAX_COMMS_INJECT",
};

namespace {

// The variables every relaunch sets afresh.
constexpr const char* kChoice[5] = {"VORNAX_SCENE", "VORNAX_LEVEL", "VORNAX_DUAL_SCREEN", "VORNAX_VS_MAP",
                                    "VORNAX_VS_MODE"};

// Written only when start fails; a later success leaves the old code standing, so read it only
// after a result of 0.
unsigned long g_last_error = 0;
const char* g_program_override = nullptr;

bool program_path(char* path, std::size_t size) {
    if (!g_program_override) return executable_path(path, size);
    std::snprintf(path, size, "%s", g_program_override);
    return true;
}

bool names(const std::string& entry, const char* name) {
    const std::size_t n = std::char_traits<char>::length(name);
    // The '=' must follow at once, so VORNAX_SCENE does not match an entry for VORNAX_SCENE_BMP.
    return entry.size() > n && entry.compare(0, n, name) == 0 && entry[n] == '=';
}

// The child's environment: this one less the run switches and the choice
// variables, then `set` (NAME=value) in order.
struct ChildEnvironment {
    std::vector<std::string> entries;
    void build(const std::vector<std::string>& set) {
        for (char** e = environ; e && *e; ++e) {
            const std::string entry(*e);
            bool dropped = false;
            for (const char* name : kRelaunchSwitches) dropped = dropped || names(entry, name);
            for (const char* name : kChoice) dropped = dropped || names(entry, name);
            if (!dropped) entries.push_back(entry);
        }
        // Added after the filter, so a choice variable does not appear twice, once inherited and
        // once new.
        for (const std::string& s : set) entries.push_back(s);
    }
    std::vector<char*> array() {
        std::vector<char*> out;
        // The pointers lead into entries, so this object must outlive the array and entries must
        // not change while it is in use.
        for (std::string& e : entries) out.push_back(e.data());
        out.push_back(nullptr);
        return out;
    }
};

int start(const std::vector<std::string>& set) {
    char path[4096];
    if (!program_path(path, sizeof path)) {
        g_last_error = 2;
        return 0;
    }
    ChildEnvironment child;
    child.build(set);
    std::vector<char*> envp = child.array();
    unsigned long error = 0;
    if (!spawn_program_env(path, envp.data(), &error)) {
        g_last_error = error;
        return 0;
    }
    return 1;
}

}  // namespace

unsigned long relaunch_last_error() { return g_last_error; }
void relaunch_program_override_for_test(const char* path) { g_program_override = path; }

int relaunch_self(int scene, int level) {
    std::vector<std::string> set;
    // A scene wins over a level. With both negative the set stays empty, and since the choice
    // variables are dropped anyway, the child starts at its front door.
    if (scene >= 0) {
        set.push_back("VORNAX_SCENE=" + std::to_string(scene));
        set.push_back("VORNAX_DUAL_SCREEN=1");
    } else if (level >= 0) {
        set.push_back("VORNAX_LEVEL=" + std::to_string(level));
    }
    return start(set);
}

int relaunch_vs(int map) {
    // All four are in kRelaunchSwitches, so start would drop them; they are read here and handed
    // back as new entries.
    static const char* const kCarried[4] = {"VORNAX_COMMS_ROLE", "VORNAX_COMMS_PORT", "VORNAX_COMMS_SLOT",
                                            "VORNAX_COMMS_FANOUT"};
    std::string saved[4];
    // Values are cut to 63 characters, and an empty one counts as unset.
    for (int i = 0; i < 4; ++i)
        if (const char* v = env_get(kCarried[i])) saved[i] = std::string(v).substr(0, 63);
    std::vector<std::string> set;
    for (int i = 0; i < 4; ++i)
        if (!saved[i].empty()) set.push_back(std::string(kCarried[i]) + "=" + saved[i]);
    // The role decides only whether the line is logged; the other values are carried without it.
    if (!saved[0].empty()) {
        std::fprintf(stderr, "[menu] VS relaunch carries the session:");
        for (int i = 0; i < 4; ++i)
            std::fprintf(stderr, " %s=%s", kCarried[i], saved[i].empty() ? "(unset)" : saved[i].c_str());
        std::fprintf(stderr, "\n");
    }
    // The mask keeps the map within 0 to 3, so 6 becomes 2.
    set.push_back("VORNAX_VS_MAP=" + std::to_string(map & 3));
    return start(set);
}

int front_door_relaunch() { return relaunch_self(-1, -1); }
