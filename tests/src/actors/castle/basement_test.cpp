// The basement through the ov012 unit's rows: a pillar pounded through its
// table's slot 21 sinks once, only the pound that finds the other pillar
// pressed drains the basement, a lone pillar never does, and the water sinks
// 1200.0 at 5.0 a frame once, patching the level only on its arrival.
#include <gtest/gtest.h>

#include "hosting/seats/slots.h"
#include "src/actors/castle/basement.h"
#include "src/particle/particle_manager_services.h"
#include "src/player/player.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

using castle_world::kWhole;
using castle_world::save_word;

struct Basement : castle_world::World {
    static daObjC0_Switch_c* pillar(fx32 x) {
        return static_cast<daObjC0_Switch_c*>(castle_world::spawn(kProfileSwitchPillar, 0, {x, 0, 0}));
    }
    static s32 pound(daObjC0_Switch_c* p) {
        s32 r = 0;
        castle_world::on_low_stack(
            [&] { r = slot_call<slot::OnGroundPounded>(static_cast<dActor_c*>(p), castle_world::player()); });
        return r;
    }
    static BasementWater* water(fx32 y) {
        return static_cast<BasementWater*>(castle_world::spawn(kProfileBasementWater, 0, {0, y, 0}));
    }
};

TEST_F(Basement, APillarSinksOnceAndOnlyTheSecondPillarDrains) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        daObjC0_Switch_c* a = pillar(0);
        daObjC0_Switch_c* b = pillar(500 * kWhole);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(pound(a), s32(p32_narrow(b))) << "the other pillar";
        EXPECT_EQ(a->position.y, -100 * kWhole);
        EXPECT_EQ(save_word(2) & kBasementDrainedBit, 0u);
        EXPECT_EQ(pound(a), 0) << "already pressed";
        EXPECT_EQ(a->position.y, -100 * kWhole) << "sunk once";
        EXPECT_EQ(save_word(2) & kBasementDrainedBit, 0u) << "a second pound of the same pillar drains nothing";
        EXPECT_EQ(pound(b), s32(p32_narrow(a)));
        EXPECT_EQ(b->position.y, -100 * kWhole);
        EXPECT_NE(save_word(2) & kBasementDrainedBit, 0u) << "the second pillar drains";
    });
}

TEST_F(Basement, ALonePillarNeverDrains) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        daObjC0_Switch_c* a = pillar(0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(pound(a), 0);
        EXPECT_EQ(pound(a), 0);
        EXPECT_EQ(save_word(2) & kBasementDrainedBit, 0u);
    });
}

TEST_F(Basement, PillarsStartSunkOnceDrained) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        save_word(2) = kBasementDrainedBit;
        daObjC0_Switch_c* a = pillar(0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->position.y, -100 * kWhole);
        EXPECT_EQ(a->pressed, 1);
        EXPECT_EQ(pound(a), 0);
        EXPECT_EQ(a->position.y, -100 * kWhole);
    });
}

TEST_F(Basement, TheWaterSinksOnceAndPatchesTheLevelOnArrival) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        const fx32 high = 300 * kWhole, low = high - 1200 * kWhole;
        castle_world::set_patch_level();
        BasementWater* w = water(high);
        ASSERT_NE(w, nullptr);
        castle_world::frames(10);
        EXPECT_EQ(w->position.y, high) << "flooded";
        EXPECT_EQ(water_height(), high);
        save_word(2) |= kBasementDrainedBit;
        int n = 0;
        while (w->position.y > low && n < 1000) {
            castle_world::frames(1);
            ++n;
            if (w->position.y > low) EXPECT_EQ(castle_world::level_patch_entry(), 0) << n;
        }
        EXPECT_EQ(n, 240) << "1200.0 at 5.0 a frame";
        EXPECT_EQ(w->position.y, low);
        EXPECT_EQ(castle_world::level_patch_entry(), 0x396) << "the map's first patched tile";
        EXPECT_EQ(water_height(), low);
        castle_world::level_patch_entry() = 0;
        castle_world::frames(10);
        EXPECT_EQ(castle_world::level_patch_entry(), 0) << "once";

        // A later visit starts low and does not patch again.
        w->MarkForDestruction();
        castle_world::frames(1);
        BasementWater* again = water(high);
        ASSERT_NE(again, nullptr);
        castle_world::frames(5);
        EXPECT_EQ(again->position.y, low);
        EXPECT_EQ(castle_world::level_patch_entry(), 0);
    });
}

}  // namespace
