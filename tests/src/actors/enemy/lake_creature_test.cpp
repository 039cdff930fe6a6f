// The lake creature's ring and swim heading: the ring's two bounds for the
// angle between its heading and home and the stroke's bulge, and the heading
// it swims toward on its own along the ring, bent in or out by its distance
// from the ring's middle (2000.0 from home).
#include <gtest/gtest.h>

#include <cstdlib>

#include "src/actors/enemy/lake_creature.h"

namespace lake_creature {
namespace {

constexpr fx32 kWhole = 4096;

TEST(LakeCreatureRing, TheBulgeMovesTheOuterBoundWhenHomeIsBehindAndTheInnerOneWhenItIsAhead) {
    struct Case {
        u16 d;
        fx32 h;
        fx32 inner, outer;
    } const cases[] = {
        {0x0000, 0, 1528 * kWhole, 2428 * kWhole},
        {0x0000, 400 * kWhole, 1928 * kWhole, 2428 * kWhole},
        {0x3FFF, -400 * kWhole, 1128 * kWhole, 2428 * kWhole},
        {0x4000, 400 * kWhole, 1528 * kWhole, 2828 * kWhole},
        {0x8000, -250 * kWhole, 1528 * kWhole, 2178 * kWhole},
        // The angle is taken as unsigned: just short of a whole turn is
        // "behind" too.
        {0xFFFF, 100 * kWhole, 1528 * kWhole, 2528 * kWhole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        fx32 inner = -1, outer = -1;
        Plesko::RingBounds(c.d, c.h, &inner, &outer);
        EXPECT_EQ(inner, c.inner);
        EXPECT_EQ(outer, c.outer);
    }
}

TEST(LakeCreatureRing, OnItsOwnItSwimsAlongTheRingBentTowardItsMiddle) {
    struct Case {
        u16 heading, yaw_to_home;
        fx32 distance;
        u16 target;  // within a step of the arc-tangent table
    } const cases[] = {
        // On the ring's middle: square to home, on the side it already turns.
        {0x1000, 0x4000, 2000 * kWhole, 0x0000},
        {0x7000, 0x4000, 2000 * kWhole, 0x8000},
        // Farther out it bends toward home, nearer in away from it.
        {0x1000, 0x4000, 4000 * kWhole, 0x2000},
        {0x1000, 0x4000, 0, 0xE000},
        {0x7000, 0x4000, 0, 0xA000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        const u16 t = Plesko::SwimTarget(c.heading, c.yaw_to_home, c.distance);
        EXPECT_LE(std::abs(int(s16(u16(t - c.target)))), 8) << t;
    }
}

}  // namespace
}  // namespace lake_creature
