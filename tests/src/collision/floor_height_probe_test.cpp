// The start-up's floor probe over a small scene: a floor at y = 0 over x, z in
// [0, 16], a water surface at y = 5 over its half x in [0, 8], a slope beside
// it; cells that find the floor, the water above it, and the misses.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/collision/bgw.h"
#include "src/framework/actor.h"
#include "src/game_services.h"
#include "tests/support/kcl_builder.h"

namespace {

// Attribute 0 a plain floor, 1 water.
struct TwoClps {
    char magic[4];
    u16 entrySize;
    u16 entryCount;
    CLPS entries[2];
};

const KclFile* water_scene() {
    static const KclFile* f = [] {
        std::vector<kcl_fixture::Tri> t;
        const double f0[3] = {0, 0, 0}, f1[3] = {0, 0, 16}, f2[3] = {16, 0, 16}, f3[3] = {16, 0, 0};
        kcl_fixture::quad(&t, f0, f1, f2, f3, 0);
        const double w0[3] = {0, 5, 0}, w1[3] = {0, 5, 16}, w2[3] = {8, 5, 16}, w3[3] = {8, 5, 0};
        kcl_fixture::quad(&t, w0, w1, w2, w3, 1);
        const double s0[3] = {16, 0, 0}, s1[3] = {16, 0, 16}, s2[3] = {32, 8, 16}, s3[3] = {32, 8, 0};
        kcl_fixture::quad(&t, s0, s1, s2, s3, 0);
        const std::vector<uint8_t> bytes = kcl_fixture::build(t);
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        return static_cast<const KclFile*>(block);
    }();
    return f;
}

const ClpsTable* water_attributes() {
    static TwoClps* t = [] {
        auto* table = static_cast<TwoClps*>(low_map(sizeof(TwoClps)));
        std::memcpy(table->magic, "CLPS", 4);
        table->entrySize = sizeof(CLPS);
        table->entryCount = 2;
        table->entries[0] = {kClpsDefaultLow, kClpsDefaultHigh};
        table->entries[1] = {kClpsDefaultLow | 0x20, kClpsDefaultHigh};
        return table;
    }();
    return reinterpret_cast<const ClpsTable*>(t);
}

struct FloorHeightProbe : ::testing::Test {
    dBgW_Kc* level = nullptr;
    void SetUp() override {
        collision_world_reset_for_tests();
        level = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
        dBgW_Kc::SetFile(level, water_scene(), water_attributes());
        ASSERT_EQ(dBgW::Register(level, nullptr), 1u);
    }
    void TearDown() override { collision_world_reset_for_tests(); }
};

TEST_F(FloorHeightProbe, FindsTheFloorBelowAndTheWaterAboveIt) {
    struct Case {
        float x, z, from_y, reach;
        bool found;
        float height;
        bool water;
    };
    const Case cases[] = {
        {4, 4, 20, 40, true, 0, true},     // under the water surface
        {12, 4, 20, 40, true, 0, false},   // dry floor
        {24, 4, 20, 40, true, 4, false},   // halfway up the slope
        {4, 4, 20, 10, false, 0, false},   // the reach stops above the floor
        {-8, 4, 20, 40, false, 0, false},  // beside the scene
        {4, 4, 1e9f, 40, false, 0, false}, // a height no world word holds
        {4, 4, 20, -1, false, 0, false},   // a negative reach
    };
    for (const Case& c : cases) {
        float height = -1;
        bool water = !c.water;
        const bool found = collision_floor_height(c.x, c.z, c.from_y, c.reach, &height, &water);
        EXPECT_EQ(found, c.found) << "at x " << c.x << " from " << c.from_y << " reach " << c.reach;
        if (found && c.found) {
            EXPECT_NEAR(height, c.height, 0.01f) << "at x " << c.x;
            EXPECT_EQ(water, c.water) << "at x " << c.x;
        }
    }
}

// The ground probe at the spawn: the player's own probe, and the same against
// the stage's mesh (slot 0) alone.
TEST_F(FloorHeightProbe, TheGroundProbeAtTheSpawnFindsTheStagesFloor) {
    auto* player = static_cast<dActor_c*>(low_map(sizeof(dActor_c)));
    std::memset(static_cast<void*>(player), 0, sizeof(dActor_c));
    player->serialId = 7;
    player->position = {12 * 4096, 3 * 4096, 4 * 4096};
    const GroundProbeReport r = ground_probe_at(player);
    EXPECT_EQ(r.hit, 1);
    EXPECT_EQ(r.clsn_y, 0);
    EXPECT_EQ(r.has_clsn, 1);
    EXPECT_FLOAT_EQ(r.ray_origin_y, 3.0f);
    EXPECT_EQ(r.registry0, level);
    EXPECT_EQ(r.mesh, level);
    EXPECT_EQ(r.direct_slot6, 1);
    EXPECT_FLOAT_EQ(r.ground_y, 0.0f);
    EXPECT_EQ(r.owner, player);
    EXPECT_NE(r.probe, nullptr);
    EXPECT_EQ(r.manual_filter, 0) << "the stage's mesh is not the player's own";

    player->position = {-8 * 4096, 3 * 4096, 4 * 4096};
    EXPECT_EQ(ground_probe_at(player).hit, 0) << "beside the scene";
    EXPECT_EQ(ground_probe_at(nullptr).hit, 0);
    EXPECT_EQ(ground_probe_at(nullptr).probe, nullptr);
}

}  // namespace
