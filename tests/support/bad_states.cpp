/*
 * Drives one process step per table row on a fake actor and checks that the guarded call
 * quarantines it with the expected message. Rows share the process and the TEMP folder, so the
 * quarantine is reset after each one.
 */
#include "tests/support/bad_states.h"

#include <cstdint>
#include <string>
#include <vector>

#include "diag/faults/fault_hooks.h"
#include "platform/env.h"
#include "src/framework/actor.h"
#include "tests/support/run_vornax.h"

void check_bad_states(Checks& c, std::span<const BadState> cases) {
    TempDir dir;
    env_set("TEMP", dir.path().c_str());
    fault_hooks_install();
    for (const BadState& b : cases) {
        b.seat();
        // Zeroed 64-bit words give the fake actor 4096 aligned bytes; no constructor runs, so
        // every field but profileId starts at zero.
        std::vector<std::uint64_t> store(4096 / 8, 0);
        auto* actor = reinterpret_cast<dActor_c*>(store.data());
        actor->profileId = b.profile;
        std::string text;
        {
            StderrCapture err;
            process_call_guarded(b.step, actor);
            text = err.text();
        }
        c.expect(actor_is_quarantined(actor), std::string(b.name) + ": frozen");
        c.contains(text, std::string("  (quarantining actor: ") + b.reason + ")\n", b.name);
        c.contains(text, "[quarantine] actor ", std::string(b.name) + ": the freeze line");
        if (b.held) {
            const std::string reason = b.reason;
            const std::size_t at = reason.find(" state ");
            // " state " is 7 characters long, so "Foo state 9 is past the 4 rows" leaves "9 is
            // past..." and stoul stops at 9.
            const u32 number = at == std::string::npos ? 0 : u32(std::stoul(reason.substr(at + 7)));
            c.expect(at != std::string::npos && b.held(actor) == number, std::string(b.name) + ": the number stays");
        }
        quarantine_reset();  // the class would latch off at its second fault
    }
}
