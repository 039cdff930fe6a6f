// The shared spawn helpers with a seeded random word over actors laid out as
// their classes are (the egg, the stars, the markers, the coins, the numbers,
// read through the classes' own record views; the spawned ones made by the
// framework's spawn) and a synthetic key record: the scattered coins'
// directions and speeds, a refused spawn that draws nothing, the egg's
// contents and its single break, a brick that holds a red coin, the star's
// hand-over to a free marker, and the key's poses played on its body.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/actors/common/coin.h"
#include "src/actors/common/dinnet_egg.h"
#include "src/actors/common/number.h"
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/courses/key.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/files/shared_file.h"
#include "src/framework/actor.h"
#include "src/framework/actor_services.h"
#include "src/framework/brick_block.h"
#include "src/framework/scene.h"
#include "src/models/animation.h"
#include "src/models/model.h"
#include "tests/support/actor_tree.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/synthetic_model.h"
#include "tests/support/world_cart_environment.h"
#include "test_wraps.h"

namespace spawn_test {

// An actor on the actor list, in low memory, with room for any of the
// classes these cases lay out (or of `bytes` bytes, for a block); their fields
// are read and set through the classes' own record views: a star waits in
// state 4, a marker holds no star slot.
constexpr std::size_t kActorRoom = 2048;
static_assert(sizeof(DinnetEgg) <= kActorRoom && sizeof(Coin) <= kActorRoom && sizeof(Number) <= kActorRoom);
StarRecord star_of(dActor_c* a);
StarMarkerRecord marker_of(dActor_c* a);
dActor_c* listed(u16 profile, std::size_t bytes = 0) {
    if (bytes < kActorRoom) bytes = kActorRoom;
    void* block = low_map(bytes);
    std::memset(block, 0, bytes);
    dActor_c* a = new (block) dActor_c();
    a->profileId = profile;
    if (profile == kProfilePowerStar || profile == kProfileSilverStar) *star_of(a).state = 4;
    if (profile == kProfileStarMarker) *marker_of(a).starSlot = -1;
    return a;
}
StarRecord star_of(dActor_c* a) {
    StarRecord r{};
    EXPECT_TRUE(star_record(a, &r)) << "a star";
    return r;
}
StarMarkerRecord marker_of(dActor_c* a) {
    StarMarkerRecord r{};
    EXPECT_TRUE(star_marker_record(a, &r)) << "a star marker";
    return r;
}
DinnetEgg& egg_of(dActor_c* a) {
    EggRecord r{};
    EXPECT_TRUE(dinnet_egg_record(a, &r)) << "an egg";
    return *static_cast<DinnetEgg*>(a);
}

struct Spawned {
    u16 profile;
    u32 param;
    Vec3 at;
    dActor_c* actor;
};
std::vector<Spawned> g_spawned;
std::vector<u32> g_effects, g_voices, g_bank3;
struct PoseCall {
    void* file;
    u32 mode;
    fx32 speed;
};
std::vector<PoseCall> g_pose_calls;

P32<SharedFilePtr> g_pose_files[5];

}  // namespace spawn_test

using namespace spawn_test;

// The sound the wraps below go on to starts from a cartridge mounted before
// the first case.
namespace {
[[maybe_unused]] ::testing::Environment* const g_world_cart = world_cart_before_the_cases();
}  // namespace

// The spawns go on to the framework's own, which makes each actor of a
// recording class registered under the spawned ids (tests/support/actor_tree.h),
// of the room the helpers' classes take.
extern "C" {
fBase_c* REAL_Actor_Spawn(u16, u32, const Vec3*, const u16*, s8, u16);
fBase_c* WRAP_Actor_Spawn(u16 id, u32 param, const Vec3* at, const u16* rotation, s8 area,
                                               u16 slot) {
    fBase_c* made = REAL_Actor_Spawn(id, param, at, rotation, area, slot);
    if (made) g_spawned.push_back({id, param, *at, static_cast<dActor_c*>(made)});
    return made;
}
// The effects and sounds go on to their own bodies: without a level's
// particle engine no emitter is made, and without the cartridge's sound
// archive each sound is dropped with its line.
ParticleEmitter* REAL_dPa_c_Spawn(u32 effect, fx32 x, fx32 y, fx32 z);
ParticleEmitter* WRAP_dPa_c_Spawn(u32 effect, fx32 x, fx32 y, fx32 z) {
    g_effects.push_back(effect);
    return REAL_dPa_c_Spawn(effect, x, y, z);
}
void REAL_Sound_PlayCharVoice(u32 slot, u32 id, const fx32* at);
void WRAP_Sound_PlayCharVoice(u32 slot, u32 id, const fx32* at) {
    g_voices.push_back(id);
    REAL_Sound_PlayCharVoice(slot, id, at);
}
void REAL_Sound_PlayBank3(u32 id, const fx32* at);
void WRAP_Sound_PlayBank3(u32 id, const fx32* at) {
    g_bank3.push_back(id);
    REAL_Sound_PlayBank3(id, at);
}
void REAL_ModelAnim_SetAnim(ModelAnim* model, void* file, u32 mode, fx32 speed, u32 start);
void WRAP_ModelAnim_SetAnim(ModelAnim* model, void* file, u32 mode, fx32 speed, u32 start) {
    g_pose_calls.push_back({file, mode, speed});
    REAL_ModelAnim_SetAnim(model, file, mode, speed, start);
}
}

namespace {

// The ids the helpers spawn: the coins, the stars, the number.
constexpr u16 kSpawnedIds[] = {178, 179, 288, 289, 290, 330};

// The helpers' calls run on a low stack, as the game's thread does (the
// spawn keeps the address of its position).
void low(const std::function<void()>& body) { actor_world::on_low_stack(body); }

class SpawnHelpers : public testing::Test {
protected:
    static constexpr u32 kHeapBytes = 8u << 20;
    void SetUp() override {
        g_spawned.clear();
        g_effects.clear();
        g_voices.clear();
        g_bank3.clear();
        g_pose_calls.clear();
        actor_tree::actor_block_bytes() = kActorRoom;
        tree.start_over(game_heap::region<kHeapBytes>(), kHeapBytes, {});
        for (u16 id : kSpawnedIds) profile_table().get()[id] = &actor_tree::actor_profile();
        game_random_word() = 0x1234567;
        source = listed(9);
    }
    void TearDown() override {
        source->~dActor_c();
        tree.stop();
        actor_tree::actor_block_bytes() = sizeof(actor_tree::RecordingActor);
    }
    // A spawn the framework refuses: no class is registered under the ids.
    static void refuse_spawns() {
        for (u16 id : kSpawnedIds) profile_table().get()[id] = nullptr;
    }
    actor_tree::Tree tree;
    std::vector<Spawned> coins(u16 profile = 288) const {
        std::vector<Spawned> out;
        for (const Spawned& s : g_spawned)
            if (s.profile == profile) out.push_back(s);
        return out;
    }
    dActor_c* source = nullptr;
};

// Five coins from many seeds: a direction of the 32 never repeats from one
// coin to the next, and each coin is 0..49 % faster than the one before it
// (the first than the two-coin floor of 0x4000).
TEST_F(SpawnHelpers, FiveCoinsNeverRepeatADirectionAndNeverSlowDown) {
    low([&] {
        const Vec3 at{0, 0, 0};
        for (u32 seed = 1; seed <= 300; ++seed) {
            SCOPED_TRACE(seed);
            g_spawned.clear();
            game_random_word() = seed * 2654435761u;
            dActor_c::SpawnScatteredCoins(source, &at, 5, 0x2000, 0x1000);
            const auto c = coins();
            ASSERT_EQ(c.size(), 5u);
            u64 before = 0x4000;
            s32 previous = -1;
            for (const Spawned& s : c) {
                EXPECT_EQ(s.param, 2u);
                const u16 direction = u16(s.actor->motionAngle[1] - 0x1000);
                EXPECT_EQ(direction % 0x800, 0) << "one of 32 directions";
                EXPECT_NE(s32(direction), previous);
                previous = direction;
                const u64 speed = u64(s.actor->horzSpeed);
                EXPECT_GE(speed, before);
                EXPECT_LE(speed, before * 149 / 100);
                before = speed;
            }
        }
    });
}

TEST_F(SpawnHelpers, OneAndTwoCoinsStartSpeeds) {
    low([&] {
        const Vec3 at{0, 0, 0};
        dActor_c::SpawnScatteredCoins(source, &at, 1, 0x1000, 0);
        ASSERT_EQ(coins().size(), 1u);
        EXPECT_GE(coins()[0].actor->horzSpeed, 0x1000);
        EXPECT_LE(coins()[0].actor->horzSpeed, 0x1000 * 149 / 100) << "one coin keeps its slow speed";
        g_spawned.clear();
        dActor_c::SpawnScatteredBlueCoins(source, &at, 2, 0x1000, 0);
        ASSERT_EQ(coins(290).size(), 2u);
        EXPECT_GE(coins(290)[0].actor->horzSpeed, 0x4000) << "two coins start from 0x4000";
        EXPECT_LE(coins(290)[0].actor->horzSpeed, 0x4000 * 149 / 100);
    });
}

TEST_F(SpawnHelpers, NoCoinOrARefusedSpawnDrawsNothing) {
    low([&] {
        const Vec3 at{0, 0, 0};
        for (s32 count : {0, -1, -100}) {
            dActor_c::SpawnScatteredCoins(source, &at, count, 0x2000, 0);
            EXPECT_TRUE(g_spawned.empty());
            EXPECT_EQ(game_random_word(), 0x1234567u);
        }
        refuse_spawns();
        dActor_c::SpawnScatteredCoins(source, &at, 3, 0x2000, 0);
        EXPECT_EQ(game_random_word(), 0x1234567u) << "a coin that was not made draws no number";
    });
}

// A fresh egg with content 0x88: two coins and a silver star, collected
// quietly for its owner; a second break does nothing.
TEST_F(SpawnHelpers, AnEggOf0x88DropsTwoCoinsAndASilverStarOnce) {
    low([&] {
        dActor_c* owner = listed(191);
        DinnetEgg& e = egg_of(source);
        e.variantBits = 0x88;
        e.owner = reinterpret_cast<Player*>(owner);
        source->position = {0, 1000, 0};
        dActor_c::BreakAndDropContents(source);
        ASSERT_EQ(coins().size(), 2u);
        EXPECT_EQ(coins()[0].at.y, 1000 + 40 * 4096);
        EXPECT_TRUE(coins(290).empty()) << "no blue coin";
        const auto stars = coins(179);
        ASSERT_EQ(stars.size(), 1u);
        EXPECT_EQ(stars[0].param, 0x10u);
        EXPECT_EQ(stars[0].actor->actorFlags & 0x40, 0x40u) << "collected";
        EXPECT_EQ(g_effects, (std::vector<u32>{63, 64, 65, 66}));
        EXPECT_EQ(g_voices, std::vector<u32>{259});
        EXPECT_EQ(e.broken, 1);
        EXPECT_EQ(e.rewarded[0], 1);
        EXPECT_EQ(source->shouldBeKilled, 1);
        const std::size_t made = g_spawned.size();
        dActor_c::BreakAndDropContents(source);
        EXPECT_EQ(g_spawned.size(), made) << "broken once";
        EXPECT_EQ(g_voices.size(), 1u);
        owner->~dActor_c();
    });
}

TEST_F(SpawnHelpers, TheEggsDropsByIndex) {
    low([&] {
        DinnetEgg& e = egg_of(source);
        e.variantBits = (3 << 2) | 0x40;
        for (u8 index : {5, 9, 255}) {
            e.stage = index;
            DropContents(source);
            EXPECT_TRUE(g_spawned.empty()) << int(index);
        }
        e.stage = 4;
        DropContents(source);
        EXPECT_EQ(coins().size(), 3u);
        EXPECT_EQ(coins(290).size(), 1u);
        DropContents(source);
        EXPECT_EQ(g_spawned.size(), 4u) << "drop 4 is done";
    });
}

TEST_F(SpawnHelpers, ABrickWithARedCoinScattersNoCoinsAndLetsItGo) {
    low([&] {
        auto* block = reinterpret_cast<daObjBlockL_c*>(listed(15, sizeof(daObjBlockL_c)));
        dActor_c* red = listed(289);
        static_cast<Coin*>(red)->inBrick = 1;
        block->contents = red;
        BreakBlock(block);
        EXPECT_TRUE(coins().empty());
        EXPECT_EQ(static_cast<Coin*>(red)->inBrick, 0) << "the red coin is let go";
        EXPECT_EQ(g_effects, (std::vector<u32>{10, 290, 291})) << "the break and its smoke puff";
        EXPECT_EQ(g_bank3, std::vector<u32>{65});
        EXPECT_EQ(block->shouldBeKilled, 1);
        g_effects.clear();
        auto* empty = reinterpret_cast<daObjBlockL_c*>(listed(15, sizeof(daObjBlockL_c)));
        BreakBlock(empty);
        EXPECT_EQ(coins().size(), 3u) << "an empty brick scatters three";
        auto* sw = reinterpret_cast<daObjBlockL_c*>(listed(19, sizeof(daObjBlockL_c)));
        BreakBlock(sw);
        EXPECT_EQ(sw->hidden, 1);
        EXPECT_EQ(sw->shouldBeKilled, 0) << "the switch-activated block only hides";
        for (dActor_c* a : {static_cast<dActor_c*>(block), red, static_cast<dActor_c*>(empty),
                            static_cast<dActor_c*>(sw)})
            a->~dActor_c();
    });
}

// A brick the level placed (it has a spawn slot) saves its death in the
// level part, so that it stays broken there; one spawned at run time has no
// slot and simply goes.
TEST_F(SpawnHelpers, APlacedBrickSavesItsDeathInTheLevelPart) {
    low([&] {
        static const u8 parts[8] = {0, 1, 2, 0, 0, 0, 0, 0};  // level 1 is part 1
        TestGameData data;
        data.bind("level.parts", parts);
        const s8 level_before = pending_level().currentLevel;
        pending_level().currentLevel = 1;
        struct Case {
            s16 slot;
            bool dead;
        };
        for (const Case c : {Case{7, true}, Case{-1, false}}) {
            SCOPED_TRACE(c.slot);
            auto* block = reinterpret_cast<daObjBlockL_c*>(listed(15, sizeof(daObjBlockL_c)));
            block->spawnSlot = c.slot;
            EXPECT_EQ(actor_saves_death(block), c.dead);
            BreakBlock(block);
            EXPECT_EQ(block->shouldBeKilled, 1);
            EXPECT_EQ(block->IsSpawnSlotDead(), c.dead);
            block->~daObjBlockL_c();
        }
        if (u32* flags = const_cast<u32*>(level_part_death_table(1))) flags[0] = 0;
        pending_level().currentLevel = level_before;
    });
}

// A black brick holding star 3: placed stars spawn it 150 units above; one
// whose parameter's byte 1 is 0xFF gives back its slot first.
TEST_F(SpawnHelpers, ABlackBrickGivesItsStarAndASlottedOneGivesBackItsSlot) {
    low([&] {
        struct Case {
            u32 param;
            u8 slot_after;
        };
        const Case cases[] = {{0x0000, 5}, {0xFF00, 255}};
        for (const Case& k : cases) {
            g_spawned.clear();
            auto* block = reinterpret_cast<daObjBlockL_c*>(listed(17, sizeof(daObjBlockL_c)));
            block->param = k.param;
            block->star = 3;
            block->starSlot = 5;
            block->position = {0x1000, 0x2000, 0x3000};
            BreakBlock(block);
            const auto stars = coins(178);
            ASSERT_EQ(stars.size(), 1u) << k.param;
            EXPECT_EQ(stars[0].param, 3u | 0x40u);
            EXPECT_EQ(stars[0].at.y, 0x2000 + 150 * 4096);
            EXPECT_EQ(block->starSlot, k.slot_after) << k.param;
            EXPECT_TRUE(coins().empty()) << "a star brick scatters no coins";
            block->~daObjBlockL_c();
        }
    });
}

TEST_F(SpawnHelpers, AStarFindsNoQualifyingMarker) {
    dActor_c* star = listed(178);
    *star_of(star).markerId = 0x77;
    AssignStarMarker(star);  // no marker in the level
    EXPECT_EQ(*star_of(star).markerId, 0x77u);
    dActor_c* live = listed(179);
    dActor_c* markers[2] = {listed(180), listed(180)};
    for (dActor_c* m : markers) {
        *marker_of(m).starId = live->serialId;
        *marker_of(m).state = 3;
        *marker_of(m).linkFlags = 1;
    }
    AssignStarMarker(star);  // every marker holds a live star
    EXPECT_EQ(*star_of(star).markerId, 0x77u);
    EXPECT_EQ(game_random_word(), 0x1234567u);
    *marker_of(markers[1]).starId = 0;  // free again, waiting for a star
    AssignStarMarker(star);
    EXPECT_EQ(*star_of(star).markerId, markers[1]->serialId);
    EXPECT_EQ(*marker_of(markers[1]).starId, star->serialId);
    for (dActor_c* a : {star, live, markers[0], markers[1]}) a->~dActor_c();
}

TEST_F(SpawnHelpers, ANumberShowsItsValueAndLinksItsPlayer) {
    low([&] {
        const Vec3 at{1, 2, 3};
        Player* link = reinterpret_cast<Player*>(source);  // only passed on
        dActor_c* big = dActor_c::SpawnNumber(source, &at, 0x25, false, 7, link);
        dActor_c* small = dActor_c::SpawnNumber(source, &at, 0x25, true, 8, nullptr);
        ASSERT_EQ(g_spawned.size(), 2u);
        EXPECT_EQ(g_spawned[0].profile, 330);
        EXPECT_EQ(g_spawned[0].param, 0x25u);
        EXPECT_EQ(g_spawned[1].param, 0x15u) << "small: the low four bits and 16";
        // The value is the frames the number waits before it shows.
        EXPECT_EQ(static_cast<Number*>(big)->delay, 7u);
        EXPECT_EQ(static_cast<Number*>(small)->delay, 8u);
        EXPECT_EQ(static_cast<Number*>(big)->linkId, source->serialId) << "linked to its player";
        EXPECT_EQ(static_cast<Number*>(small)->linkId, 0u);
        refuse_spawns();
        EXPECT_EQ(dActor_c::SpawnNumber(source, &at, 1, false, 1, link), nullptr);
    });
}

// The key's poses: pose files of the game's data, checked animations of 11
// to 15 frames, played on the key's body held at their end.
TEST_F(SpawnHelpers, TheKeysPoses) {
    TestGameData data;
    data.bind("key.pose_files", g_pose_files);
    static std::vector<void*> poses = [] {
        std::vector<void*> out;
        for (int i = 0; i < 5; ++i) {
            const std::vector<u8> bytes = synthetic_model::bca(11 + i, 64, 0, 16);
            void* file = low_map(bytes.size());
            std::memcpy(file, bytes.data(), bytes.size());
            file_extent_note(file, u32(bytes.size()));
            EXPECT_TRUE(bca_relocate_checked(file, u32(bytes.size()), "a pose"));
            out.push_back(file);
        }
        return out;
    }();
    static SharedFilePtr handles[5];
    for (int i = 0; i < 5; ++i) {
        handles[i] = {};
        handles[i].data = poses[i];
        g_pose_files[i] = &handles[i];
    }
    dActor_c* key = listed(282, sizeof(Key));
    struct {
        ModelAnim& body;
        u32& pose;
        u8& variant;
    } k{static_cast<Key*>(key)->model, static_cast<Key*>(key)->phase, static_cast<Key*>(key)->variant};
    Key::SetPose(key, 4);
    EXPECT_EQ(k.pose, 4u);
    ASSERT_EQ(g_pose_calls.size(), 1u);
    EXPECT_EQ(g_pose_calls[0].file, poses[4]);
    EXPECT_EQ(g_pose_calls[0].mode, 0x40000000u) << "held at the end";
    EXPECT_EQ(g_pose_calls[0].speed, 4096);
    // The body plays pose 4's 15 frames from the first, held at the end.
    EXPECT_EQ(k.body.bca.get(), poses[4]);
    EXPECT_EQ(k.body.anim.GetFrameCount(), 15);
    EXPECT_EQ(k.body.anim.GetFlags(), 0x40000000u);
    EXPECT_EQ(k.body.anim.frame, 0);
    EXPECT_EQ(k.body.anim.speed, 4096);
    for (u32 pose : {0u, 5u}) {
        Key::SetPose(key, pose);
        EXPECT_EQ(k.pose, 0u);
        EXPECT_EQ(g_pose_calls.size(), 1u) << "the running animation stays";
        EXPECT_EQ(k.body.bca.get(), poses[4]);
    }
    k.variant = 7;
    Key::SetPose(key, 2);
    EXPECT_EQ(k.pose, 2u);
    EXPECT_EQ(g_pose_calls.size(), 1u) << "variant 7 loads no pose files";
    EXPECT_EQ(k.body.bca.get(), poses[4]);
    for (auto& f : g_pose_files) f = nullptr;
    key->~dActor_c();
}

}  // namespace
