// The minigame results probes: off without a frame number, the probe's one
// firing from frame N on (the "no live dScMgBase_c" line, or the panel's
// dispatch on the live minigame), the watch's frames counted from the first
// frame the pause panel is open. The live minigame is the framework's pointer
// word in overlay 4 of the members set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "qvo/io/io.h"
#include "hosting/modules/module_data.h"
#include "src/minigames/framework/mg_results_probes.h"
#include "tests/hosting/modules/members/members_fixture.h"
#include "tests/support/fresh_process.h"

namespace {
std::vector<std::string> g_calls;

constexpr u32 kScene = 0x02380000;  // a scene object in main memory

void set_panel_open(u32 open) { std::memcpy(reinterpret_cast<void*>(std::uintptr_t{kScene + 0x4628}), &open, 4); }

// The framework's current minigame: the members set in place, its pointer word
// set as the framework sets it.
void set_live(Checks& checks, bool live) {
    apply_members_set();
    checks.expect(io_init(), "the register layer is up");
    u8* const pointer = module_address_home(4, 0x020beb68, 4);
    checks.expect(pointer != nullptr, "the framework's pointer word");
    const u32 scene = live ? kScene : 0;
    if (pointer) std::memcpy(pointer, &scene, 4);
}
}  // namespace

// What the probes hand the framework.
void mg_results_probe_dispatch(int frame, u32 scene) {
    g_calls.push_back("dispatch f" + std::to_string(frame) + (scene == kScene ? " scene" : " other"));
}
void mg_results_watch_line(int offset, int frame, u32 scene) {
    g_calls.push_back("watch +" + std::to_string(offset) + " f" + std::to_string(frame) +
                      (scene == kScene ? " scene" : " other"));
}

namespace {

struct ProbeCase {
    const char* value;  // null: unset
    bool live;
    int first_frame;
    const char* line;  // the probe's standard-error output over frames first..30
    std::vector<std::string> calls;
};

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + ";";
    return s;
}

TEST(MgResultsProbe, FiresOnceFromItsFrameAsTheLiveMinigameAsks) {
    const ProbeCase cases[] = {
        {nullptr, false, 0, "", {}},
        {"", false, 0, "", {}},
        {"abc", false, 0, "", {}},
        {"-3", false, 0, "", {}},
        {"5", false, 0, "  [results] VORNAX_MG_RESULTS_PROBE=5: no live dScMgBase_c at frame 5; nothing dispatched\n", {}},
        {"5", false, 9, "  [results] VORNAX_MG_RESULTS_PROBE=5: no live dScMgBase_c at frame 9; nothing dispatched\n", {}},
        {"0", false, 0, "  [results] VORNAX_MG_RESULTS_PROBE=0: no live dScMgBase_c at frame 0; nothing dispatched\n", {}},
        {"5", true, 0, "", {"dispatch f5 scene"}},
        {"40", true, 0, "", {}},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_IN_FRESH_PROCESS([&](Checks& checks) {
            if (c.value)
                env_set("VORNAX_MG_RESULTS_PROBE", c.value);
            else
                env_unset("VORNAX_MG_RESULTS_PROBE");
            set_live(checks, c.live);
            std::string err;
            {
                StderrCapture capture;
                for (int f = c.first_frame; f <= 30; ++f) mg_results_probe(f);
                err = capture.text();
            }
            checks.eq(err, std::string(c.line), "the probe's lines");
            checks.eq(joined(g_calls), joined(c.calls), "what the probe dispatched");
        });
    }
}

struct WatchCase {
    const char* value;
    int opens_at;  // -1: the panel stays closed
    bool live;
    std::vector<std::string> calls;
};

TEST(MgResultsWatch, CountsItsFramesFromThePanelOpening) {
    const WatchCase cases[] = {
        {nullptr, 3, true, {}},
        {"-1", 3, true, {}},
        {"0", -1, true, {}},
        {"0", 3, false, {}},
        {"0", 0, true, {"watch +0 f0 scene", "watch +1 f1 scene", "watch +2 f2 scene", "watch +5 f5 scene",
                        "watch +20 f20 scene", "watch +50 f50 scene", "watch +150 f150 scene", "watch +300 f300 scene"}},
        {"200", 7, true, {"watch +0 f7 scene", "watch +1 f8 scene", "watch +2 f9 scene", "watch +5 f12 scene",
                          "watch +20 f27 scene", "watch +50 f57 scene", "watch +150 f157 scene", "watch +300 f307 scene"}},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "(unset)") + " opens at " + std::to_string(c.opens_at));
        EXPECT_IN_FRESH_PROCESS([&](Checks& checks) {
            if (c.value)
                env_set("VORNAX_MG_RESULTS_PROBE", c.value);
            else
                env_unset("VORNAX_MG_RESULTS_PROBE");
            set_live(checks, c.live);
            set_panel_open(0);
            for (int f = 0; f <= 400; ++f) {
                // The panel opens, and closes again after a frame: the watch goes on.
                if (f == c.opens_at) set_panel_open(1);
                if (f == c.opens_at + 1) set_panel_open(0);
                mg_results_watch(f);
            }
            checks.eq(joined(g_calls), joined(c.calls), "the watch's lines");
        });
    }
}

}  // namespace
