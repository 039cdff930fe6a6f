// The actor's level flag-bit number the C entries read: its spawn slot while
// a signed byte holds it, else none.
#include <gtest/gtest.h>

#include "src/framework/actor.h"

// As hosting/framework/framework_services.h declares it (that header is not
// one this program's other tests can share a unit with).
s8 dactor_level_flag_bit(const dActor_c* actor);

namespace {

TEST(ActorLevelFlagBit, IsTheSpawnSlotWhileASignedByteHoldsIt) {
    struct Case {
        s16 slot;
        s8 bit;
    };
    const Case cases[] = {{0, 0}, {37, 37}, {127, 127}, {-1, -1}, {128, -1}, {300, -1}, {-200, -1}};
    alignas(dActor_c) unsigned char storage[sizeof(dActor_c)] = {};
    auto* actor = reinterpret_cast<dActor_c*>(storage);
    for (const Case& c : cases) {
        actor->spawnSlot = c.slot;
        EXPECT_EQ(dactor_level_flag_bit(actor), c.bit) << "spawn slot " << c.slot;
    }
    EXPECT_EQ(dactor_level_flag_bit(nullptr), -1);
}

}  // namespace
