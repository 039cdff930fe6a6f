// The co-op self-tests without remote players: each prints its one verdict
// line once, at its own frame, with the missing pair and FAIL, and the run
// goes on.
#include <gtest/gtest.h>

#include <string>

#include "hal/level/coop_probes.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"

namespace {

// Drives the co-op probes through frames 0 to 200 in a fresh process, captures stderr and counts
// the tagged lines, once with the three switches set and once with none. The counting helper moves
// on one character after each match, so overlapping matches count too: "aa" occurs twice in "aaa".
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(CoopProbes, WithoutRemotePlayersEachSelfTestFailsOnce) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        env_set("VORNAX_ADVENTURE_PRESENCE", "1");
        env_set("VORNAX_ADVENTURE_PROBE", "1");
        env_set("VORNAX_PARTY_PROBE", "1");
        // The capture starts before the first frame and is read once after the last, so a verdict
        // repeated on a later frame would raise its count above 1.
        StderrCapture err;
        for (int f = 0; f <= 200; ++f) coop_probes(f);
        const std::string text = err.text();
        k.eq(count(text, "[advpresence] "), 1, "one presence line");
        k.contains(text, "[advpresence] slotA=-1 slotB=-1 ", "no pair");
        k.contains(text, " have_pair=0 ", "have_pair=0");
        k.eq(count(text, "[advprobe] "), 1, "one ghost line");
        k.contains(text, "[advprobe] ghost_slot=-1 have_ghost=0 ", "no ghost");
        k.eq(count(text, "[partyprobe] "), 1, "one party line");
        k.contains(text, "[partyprobe] partyslot=-1 ghostslot=-1 have_pair=0 ", "no party pair");
        k.eq(count(text, "=> FAIL\n"), 3, "three verdicts, each FAIL");
        k.eq(count(text, "ALL PASS"), 0, "none passes");
    });
}

// No switch is set here, and the fresh process keeps those of the test above from leaking in. The
// comparison is with the whole captured text, so any stray line fails it.
TEST(CoopProbes, SwitchedOffNothingIsPrinted) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        StderrCapture err;
        for (int f = 0; f <= 200; ++f) coop_probes(f);
        k.eq(err.text(), std::string(), "silent");
    });
}

}  // namespace
