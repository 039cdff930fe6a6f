// The spawn gate: what proceeds, what is refused, what is said once.
#include "diag/actors/spawn_gate.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"

namespace {

// Creates nothing. The gate lets id 288 proceed all the same, because it is asked about the
// registration and not about an object.
fBase_c* no_object() { return nullptr; }

TEST(SpawnGate, ProceedsForRegisteredClassesAndRefusesTheRest) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_TRACE_SPAWN", "");
        static SpawnInfo coin{nullptr, 288, 0};
        // No length is passed with the rows, so the last one, with id 0 and no functions, ends
        // them. Being static, they stay valid until the child ends.
        static const ActorClassRow rows[] = {{288, "COIN", &coin, no_object, nullptr}, {0, "", nullptr, nullptr, nullptr}};
        {
            // Swallows what the installation prints. The block closes before the next capture of
            // standard output opens, so that one holds the gate's lines alone.
            StreamCapture quiet(stdout);
            actor_registry_install_rows(rows);
        }
        StreamCapture out(stdout);
        StderrCapture err;
        c.eq(spawn_gate(288), kSpawnProceed, "registered");
        c.eq(spawn_gate(288), kSpawnProceed, "registered again");
        c.eq(spawn_gate(289), kSpawnRefuse, "not registered");
        c.eq(spawn_gate(289), kSpawnRefuse, "not registered again");
        // Refused without a word: neither expected text below has a line for 512 or 0xFFFF.
        c.eq(spawn_gate(512), kSpawnRefuse, "512");
        c.eq(spawn_gate(0xFFFF), kSpawnRefuse, "far beyond the table");
        c.eq(out.text(), std::string("  [spawn] actor 0x121 not registered, skipped\n"), "standard output: once");
        // Proceeding is said at every call, a refusal only at the first: 288 is 0x120 and 289 is
        // 0x121.
        c.eq(err.text(), std::string("  [spawn+] actor 0x120 COIN proceed\n  [spawn+] actor 0x120 COIN proceed\n"
                                     "  [spawn-declined] actor 0x121 not registered\n"),
             "standard error");
        c.eq(spawn_census_spawned(288), 2u, "spawned");
        c.eq(spawn_census_skipped(289), 2u, "skipped");
        c.eq(spawn_census_skipped(512), 0u, "ids of 512 and above are not counted");
        spawn_census_clear();
        c.eq(spawn_census_spawned(288) + spawn_census_skipped(289), 0u, "cleared");
        // The clear empties the counts but not the memory of what has been said.
        c.eq(spawn_gate(289), kSpawnRefuse, "refused after the clear");
        c.eq(out.text(), std::string("  [spawn] actor 0x121 not registered, skipped\n"),
             "the first refusal is said once per process");
    });
}

}  // namespace
