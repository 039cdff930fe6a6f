// A unit in the running framework: its row registered with the host's
// registry, an object created by id through the spawn gate and the factory,
// stepped by the process lists, and destroyed by the framework's cleanup
// through slot 16 of its table, the census counting it and the game heap
// getting its block back.
#include <gtest/gtest.h>

#include <string>

#include "hosting/actors/actor_registry.h"
#include "platform/env.h"
#include "tests/hosting/units/synthetic_units.h"
#include "tests/support/actor_tree.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace synthetic_units;

TEST(UnitIntegration, AnObjectCreatedByIdStepsAndLeavesThroughItsCensus) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_DTORCALL_CENSUS", "1");
        actor_tree::Tree tree;
        tree.start({});
        {
            StreamCapture quiet(stdout);
            actor_registry_install_rows(Table::rows(&record_of));
        }
        const u32 before = heap_total_free(Memory::gameHeapPtr());
        log().clear();
        calls().clear();
        auto* lift = static_cast<dActor_c*>(CreateProcessById(403, &tree.scene->treeNode, 0, 2));
        c.expect(lift != nullptr, "created through the gate and the factory");
        if (!lift) return;
        c.eq(lift->profileId, 403, "the framework's id");
        c.eq_hex(first_word(lift), HostingUnit<PathLiftRow>::hosted_table().address(), "the hosted table");
        c.eq(log().size(), std::size_t{6}, "base parts and members built");
        ProcessManager::StepFrame();
        c.expect(!calls().empty() && calls()[0] == 0, "its InitResources ran through the seat");
        log().clear();
        StreamCapture out(stdout);
        lift->MarkForDestruction();
        ProcessManager::StepFrame();
        ProcessManager::StepFrame();
        c.contains(out.text(), "[dtorcall] slot-16 dispatch #1  actor ", "the census counted the cleanup's dispatch");
        c.eq(log().size(), std::size_t{6}, "every member and base part torn down");
        c.eq(heap_total_free(Memory::gameHeapPtr()), before, "the block is back in the game heap");
        tree.stop();
    });
}

}  // namespace
