// The process lists' preset step pairs: each is preset before main, counts its
// calls and runs its list's framework step on the process it is handed, lists
// 0 to 3 through the list canary and the fifth (the scene tree's pass) through
// the quarantine's guarded call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hosting/framework/process_list_steps.h"
#include "hosting/states/state_member_fn.h"
#include "src/framework/actor.h"
#include "src/framework/process_list.h"
#include "tests/support/actor_tree.h"
#include "tests/support/fresh_process.h"

namespace {

// An actor that counts its Behavior and Render calls, for the step pairs.
int g_behaviours = 0, g_renders = 0;
struct CountingActor : dActor_c {
    s32 Behavior() {
        ++g_behaviours;
        return 1;
    }
    s32 Render() {
        ++g_renders;
        return 1;
    }
};
void destroy_counting(CountingActor* a) { a->~CountingActor(); }
const ActorSeat& counting_seat() {
    static const ActorSeat seat = [] {
        ActorSeat s{};
        dactor_seat_defaults(s);
        s.put<slot::Behavior>(entry<slot::Behavior, &CountingActor::Behavior>);
        s.put<slot::Render>(entry<slot::Render, &CountingActor::Render>);
        s.put<slot::CompleteDestructor>(census_wrapper<&destroy_counting>);
        s.put<slot::DeletingDestructor>(deleting_destructor<&destroy_counting>);
        return s;
    }();
    return seat;
}
fBase_c* make_counting() {
    void* block = Memory::operator_new(sizeof(CountingActor));
    if (!block) return nullptr;
    std::memset(block, 0, sizeof(CountingActor));
    auto* a = new (block) CountingActor();
    seat_bind(a, counting_seat());
    return a;
}
constexpr u16 kCountingProfile = 77;

// Each pair counts its calls and runs its list's step on the process: 2 the
// behaviour, 3 the render (through the list canary), the fifth the scene
// tree's pass (guarded), which takes a process marked for destruction to the
// cleanup list.
TEST(ProcessListSteps, PresetPairsCountAndStep) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StateMemberFn* pairs = process_list_step_pairs();
        for (int i = 0; i < process_list_steps; ++i) {
            c.eq(pairs[i].function, p32_narrow(reinterpret_cast<const void*>(process_list_step_thunk(i))),
                 "pair " + std::to_string(i) + " preset");
            c.eq(pairs[i].adjustment, 0, "adjustment");
        }
        actor_tree::Tree tree;
        tree.start({});
        static SpawnInfo info{&make_counting, 10, 10, 0, 0, 0, 0, 0};
        profile_table().get()[kCountingProfile] = &info;
        fBase_c* actor = Actor::Spawn(kCountingProfile, 0, nullptr, nullptr, -1, 0xFFFF);  // in no area
        c.eq(actor != nullptr, true, "spawned");
        if (!actor) return;
        c.eq(static_cast<int>(actor->state), static_cast<int>(kProcessCreated), "created");
        state_call(actor, pairs[2]);
        state_call(actor, pairs[2]);
        state_call(actor, pairs[3]);
        c.eq(g_behaviours, 2, "two behaviour steps");
        c.eq(g_renders, 1, "one render step");
        actor->MarkForDestruction();
        state_call(actor, pairs[4]);
        c.eq(static_cast<int>(actor->state), static_cast<int>(kProcessDying), "the tree pass takes it to the cleanup list");
        c.eq(ProcessManager::CleanupList()->head.get() == &actor->nodeA, true, "first on the cleanup list");
        c.eq(process_list_step_calls(0), 0u, "calls 0");
        c.eq(process_list_step_calls(1), 0u, "calls 1");
        c.eq(process_list_step_calls(2), 2u, "calls 2");
        c.eq(process_list_step_calls(3), 1u, "calls 3");
        c.eq(process_list_step_calls(4), 1u, "calls 4");
    });
}

}  // namespace
