// The shared slot bodies answer their constants through an actor's table, and
// the swallowed actor that is simply destroyed is marked for destruction.
#include <gtest/gtest.h>

#include "hosting/seats/level_common_entries.h"
#include "src/actors/common/shared_bodies.h"
#include "src/framework/factories.h"
#include "src/framework/framework.h"
#include "tests/support/game_heap.h"

namespace {

// The table is built on the first call and shared by reference afterwards, so an entry put into it
// stays there for later callers.
ActorSeat& body_seat() {
    static ActorSeat s = [] {
        ActorSeat t{};
        dactor_seat_defaults(t);
        return t;
    }();
    return s;
}

struct SharedBodies : ::testing::Test {
    static constexpr u32 kBytes = 1 << 16;
    void SetUp() override {
        ASSERT_NE(game_heap::install(game_heap::region<kBytes>(), kBytes), nullptr);
        // Both ends are emptied together, so no link to an actor from an earlier heap survives
        // into this one.
        actor_list_head() = actor_list_tail() = nullptr;
    }
    void TearDown() override {
        // The list goes first because the actor it may still link lies in the heap that is about
        // to be removed.
        actor_list_head() = actor_list_tail() = nullptr;
        game_heap::uninstall();
    }
};

TEST_F(SharedBodies, EachBodyAnswersThroughTheTable) {
    using namespace slot;
    ActorSeat& t = body_seat();
    auto* a = static_cast<dActor_c*>(FrameworkFactory<ActorRecord388, &body_seat>());
    ASSERT_NE(a, nullptr);
    // The actor already exists here: each put replaces the slot's previous body, and the next call
    // must reach the new one through the same table.
    t.put<OnDinnetTryEat>(entry<OnDinnetTryEat, &SharedBody_EatAnswer4>);
    EXPECT_EQ(slot_call<OnDinnetTryEat>(a, static_cast<Player*>(nullptr)), 4);
    t.put<OnDinnetTryEat>(entry<OnDinnetTryEat, &SharedBody_EatAnswer7>);
    EXPECT_EQ(slot_call<OnDinnetTryEat>(a, static_cast<Player*>(nullptr)), 7);
    t.put<OnAimedAtWithEgg>(entry<OnAimedAtWithEgg, &SharedBody_CentreHeight60>);
    // Heights carry 12 fraction bits: 60 * 4096 = 0x3C000, and 40 * 4096 = 0x28000 below.
    EXPECT_EQ(slot_call<OnAimedAtWithEgg>(a), 0x3C000);
    t.put<OnAimedAtWithEgg>(entry<OnAimedAtWithEgg, &SharedBody_CentreHeight40>);
    EXPECT_EQ(slot_call<OnAimedAtWithEgg>(a), 0x28000);
    t.put<OnTurnIntoEgg>(entry<OnTurnIntoEgg, &SharedBody_DestroyWhenSwallowed>);
    // Checked before the call, so that the mark seen afterwards can only come from the swallow
    // body.
    EXPECT_FALSE(a->shouldBeKilled);
    slot_call<OnTurnIntoEgg>(a, static_cast<Player*>(nullptr));
    EXPECT_TRUE(a->shouldBeKilled);
}

}  // namespace
