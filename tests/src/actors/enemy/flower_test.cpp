// The power flower and the endless-stairs zone, created through the
// registry's rows and stepped by the frame on the synthetic floor: the
// flower's rows from popping out to standing, its life and blinking, the
// standing flower's conditions, the touch that gives the power; the zone's fog
// table, the marker's strict bounds, the fade behind the zone and the stage's
// fog accessor.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "src/actors/common/mugen_bgm.h"
#include "src/actors/common/power_flower.h"
#include "src/actors/common/power_flower_services.h"
#include "src/camera/camera_services.h"
#include "src/framework/process_list.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_services.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/actor_world.h"

namespace {

using enemy_world::kWhole;

// Both handles name the same model file, bound as the flower's model files. Each test starts them
// with a zero reference count, so a count of 1 while a flower lives is that flower's own load.
SharedFilePtr g_files[2];

// Raw aligned storage viewed as a Player. No constructor runs here, so the tests write the fields
// they depend on by hand, and the block outlives every test.
alignas(16) u8 g_player_block[sizeof(Player)];
alignas(16) u8 g_held_block[sizeof(dActor_c)];
Player* the_player() { return reinterpret_cast<Player*>(g_player_block); }

// Fixture for both suites, which are only aliases of it. The base world is set up first and torn
// down last, since the floor, the player's seat and the file bindings are laid on top of it.
struct World : enemy_world::World {
    void SetUp() override {
        enemy_world::World::SetUp();
        enemy_world::register_floor();
        actor_run_all() = 1;
        enemy_world::real_flowers() = true;
        const u16 model = enemy_world::cart_file_id("obj/other.bmd");
        for (SharedFilePtr& h : g_files) h = {model, 0, 0, nullptr};
        files.bind("power_flower.model_files", g_files);
        enemy_world::list_player(the_player(), 0x7600);
        game_player_count_set(1);
        enemy_world::player_seat(0) = the_player();
        the_player()->position = {0, 0, 5000 * kWhole};
        mugen_bgm_zone() = {};
    }
    void TearDown() override {
        // The loop only marks the actors; the single frame after it carries their destruction out.
        // That has to come before the file handles are released and the bindings cleared further
        // down. The player is skipped because it is static storage, not a spawned actor.
        enemy_world::on_low_stack([] {
            for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a))
                if (a != the_player()) a->MarkForDestruction();
            frames(1);
        });
        collider_list_head() = nullptr;
        for (SharedFilePtr& h : g_files)
            actor_world::release_all(&h);
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        actor_run_all() = 0;
        mugen_bgm_zone() = {};
        files.clear();
        enemy_world::World::TearDown();
    }
    TestGameData files;
    // Creates an actor and runs one frame, so the caller gets it after its first step. The actor
    // is looked up again by serial number because it may refuse to stand and be gone after that
    // frame; the pointer from Spawn must not be used past it. The result is null when creation
    // failed or the actor has already left, but an actor that is merely marked can still be
    // returned.
    template <class T> static T* spawn(u16 id, u32 param, Vec3 at, u16 yaw = 0) {
        static Vec3 position;
        static u16 rotation[3];
        position = at;
        rotation[0] = rotation[2] = 0;
        rotation[1] = yaw;
        T* made = nullptr;
        enemy_world::on_low_stack([&] {
            auto* a = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, rotation, 0, 0xFFFF));
            if (!a) return;
            const u32 serial = a->serialId;
            ProcessManager::StepFrame();
            collider_list_head() = nullptr;
            made = static_cast<T*>(dActor_c::FindWithUniqueId(serial));
        });
        return made;
    }
    static PowerFlower* flower(u32 param, Vec3 at = {0, 0, 0}) { return spawn<PowerFlower>(306, param, at); }
    // Every step is followed by emptying the collider and shadow lists. Without that, entries from
    // one frame would still be linked when the next one adds its own.
    static void frames(int n) {
        enemy_world::on_low_stack([n] {
            for (int i = 0; i < n; ++i) {
                ProcessManager::StepFrame();
                // The frame's draw pass takes the shadows and the hit pass
                // the cylinders (this world has neither).
                collider_list_head() = nullptr;
                List_UnlinkAll();
            }
        });
    }
    // Being found by serial number is not enough: an actor that is marked or already dying can
    // still be listed, and it counts as gone here.
    static bool alive(u32 serial) {
        dActor_c* a = dActor_c::FindWithUniqueId(serial);
        return a && !a->shouldBeKilled && a->state != kProcessDying;
    }
    // Writes a hit into the cylinder by hand, as no hit pass runs in this world. The next frame is
    // the one that reacts to it, so call this just before frames().
    static void touch(PowerFlower* f) {
        f->cylinder.hitFlags = 0x400000;
        f->cylinder.hitOwnerId = the_player()->serialId;
    }
    // A flower that popped out, squashed and now stands.
    static PowerFlower* standing(u32 param) {
        // Steps the flower until it reaches state 2. The limit of 120 frames keeps a flower that
        // never lands from hanging the test.
        PowerFlower* f = flower(param);
        if (!f) return nullptr;
        enemy_world::on_low_stack([&] {
            for (int i = 0; i < 120 && f->stateIndex != 2; ++i) frames(1);
        });
        return f;
    }
};

using PowerFlowers = World;
using EndlessStairs = World;

}  // namespace

// The flower's three rows in the module's data as its initialiser left them
// (the cartridge's routine addresses), which the seat proves cell by cell,
// bound for the whole program with the cartridge's words.
namespace {
// One row per flower state, each with an init and a main cell. The word table beside it holds the
// same six words in the order init, main, row by row.
ActorStateEx g_image_rows[3];
u32 g_rom_words[6];
struct FlowerRows {
    TestGameData data;
    FlowerRows() {
        for (u32 i = 0; i < 6; ++i) {
            // Even words go to init cells and odd ones to main cells. For i = 5 the word is
            // 0x020F20A0 and lands in row 2's main cell. The cell and the table entry must hold
            // the same word, or the cell by cell check would not match.
            g_rom_words[i] = 0x020F2000 + 0x20 * i;
            StateMemberFn& cell = i % 2 ? g_image_rows[i / 2].main : g_image_rows[i / 2].init;
            cell = {g_rom_words[i], 0};
        }
        data.bind("power_flower.state_rows", g_image_rows).bind("power_flower.state_rom_words", g_rom_words);
    }
} g_flower_rows;
}  // namespace
namespace {
// The characters whose power the player has now: 0 the float form, 1 the
// texture form, 2 the extra body form, 3 the mouth power.
std::vector<u32> powers_of(const Player* p) {
    // Pushed in ascending order, so comparing the whole vector also proves that no other power was
    // given.
    std::vector<u32> v;
    if (p->mAltForm) v.push_back(0);
    if (p->mTextureForm) v.push_back(1);
    if (p->mExtraBodyForm) v.push_back(2);
    if (p->mMouthPower) v.push_back(3);
    return v;
}
// Without this reset, a power left from an earlier case would look like one given by the current
// touch.
void clear_powers(Player* p) { p->mAltForm = p->mTextureForm = p->mExtraBodyForm = p->mMouthPower = 0; }
}  // namespace

namespace {

// ---- The power flower ----

TEST_F(PowerFlowers, TheImageRowsAreProvenAndRunTheHostRoutines) {
    // The cells were filled with cartridge addresses at program start, so a host entry found here
    // shows that the word was replaced. Init and main must also differ, which catches a row bound
    // twice to one routine.
    for (const ActorStateEx& row : g_image_rows) {
        EXPECT_TRUE(state_word_is_host_entry(row.init.function));
        EXPECT_TRUE(state_word_is_host_entry(row.main.function));
        EXPECT_NE(row.init.function, row.main.function);
    }
    // The flower runs from those rows: it pops out.
    PowerFlower* f = flower(0);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->velocity.y, 0);
}

TEST_F(PowerFlowers, AFlowerPopsOutLandsSquashesAndStands) {
    PowerFlower* f = flower(0, {0, 0, 0});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stateIndex, 0u);
    // Lengths carry 12 fraction bits: 0x32000 is a radius of 50, 0x64000 a height of 100, and the
    // terminal velocity of -0xF000 below is -15 a frame.
    EXPECT_EQ(f->cylinder.radius, 0x32000);
    EXPECT_EQ(f->cylinder.height, 0x64000);
    EXPECT_EQ(f->cylinder.kind, 0x800002u);
    EXPECT_EQ(f->cylinder.mask, 0x8000u);
    EXPECT_EQ(f->lifeTimer, 180);
    EXPECT_EQ(f->terminalVelocity, -0xF000);
    EXPECT_GT(f->velocity.y, 0) << "it rises first";
    EXPECT_GT(f->floorY, -kWhole);
    EXPECT_LT(f->floorY, kWhole);
    // Both handles are loaded once by this single flower.
    EXPECT_EQ(g_files[0].ref_count, 1);
    EXPECT_EQ(g_files[1].ref_count, 1);

    int frame = 0;
    enemy_world::on_low_stack([&] {
        while (f->stateIndex == 0 && frame < 120) {
            frames(1);
            ++frame;
        }
    });
    ASSERT_EQ(f->stateIndex, 1u) << "landed";
    // The frame that lands enters state 1 and leaves the timer at its start value; the next frame
    // takes the first tick off, giving 26.
    EXPECT_EQ(f->squashTimer, 27);
    EXPECT_EQ(f->rotation[1], game_camera_angle()) << "it faces across the view";
    frames(1);
    EXPECT_EQ(f->squashTimer, 26);
    EXPECT_NE(f->classVector.y, 4000) << "it squashes";
    enemy_world::on_low_stack([&] {
        // The frame counter carries on from the first loop, so 200 bounds the pop-out and the
        // squash together.
        while (f->stateIndex == 1 && frame < 200) {
            frames(1);
            ++frame;
        }
    });
    EXPECT_EQ(f->stateIndex, 2u);
    // 4000 is the resting scale, which the squash must restore exactly when it ends.
    EXPECT_EQ(f->classVector.y, 4000);
    EXPECT_EQ(f->classVector.x, 4000);
    // Popping out and squashing cost no life: the timer is still full on the frame that reaches
    // state 2.
    EXPECT_EQ(f->lifeTimer, 180) << "the life runs while it stands";
}

TEST_F(PowerFlowers, TheSquashFollowsItsAmplitudeAndPhase) {
    PowerFlower* f = standing(0);
    ASSERT_NE(f, nullptr);
    // Row 1 again, by hand from its start, one tick: timer 26, phase 0.
    PowerFlower_row::states::ChangeState(f, 1);
    // The scale and phase are set by hand after the state change, so the result depends only on
    // known values and on the timer that the change started.
    f->classVector = {4000, 4000, 4000};
    f->squashPhase = 0;
    PowerFlower_row::states::TickState(f);
    // a = 26/28; 0.2 a = 0x2F8 (rounded); scale y = 4000 x (0xFFA + 0x2F8),
    // scale x = 4000 x 0xFFA, products rounded at 12 fraction bits.
    const fx32 a = FxDiv(26 * 4096, 28 * 4096);
    // Adding 0x800, half a unit at 12 fraction bits, before the shift rounds to nearest. The s64
    // keeps the product from overflowing.
    const fx32 swing = fx32((s64(0x332) * a + 0x800) >> 12);
    EXPECT_EQ(f->classVector.y, fx32((s64(4000) * (0xFFA + swing) + 0x800) >> 12));
    // At phase 0 the whole swing goes into y, and x gets only the constant factor: 4000 x 4090 /
    // 4096 rounds to 3994, slightly under the resting 4000.
    EXPECT_EQ(f->classVector.x, fx32((s64(4000) * 0xFFA + 0x800) >> 12));
    // The phase advances after the scales are taken from it; the values checked above are those of
    // phase 0.
    EXPECT_EQ(f->squashPhase, 0x2000);
}

TEST_F(PowerFlowers, AStandingFlowerBlinksForItsLast44FramesThenGoes) {
    PowerFlower* f = standing(0);
    ASSERT_NE(f, nullptr);
    const u32 serial = f->serialId;
    std::vector<int> hidden;
    enemy_world::on_low_stack([&] {
        for (int i = 0; i < 200 && alive(serial); ++i) {
            frames(1);
            // The life is tested again after the frame because the flower may have gone during it,
            // and f may be read only while it lives.
            if (alive(serial) && !f->IsDrawn()) hidden.push_back(f->lifeTimer);
        }
    });
    EXPECT_FALSE(alive(serial));
    std::vector<int> odd;
    // The list is 43, 41, down to 1, which makes 22 hidden frames. Comparing whole vectors also
    // shows that no frame was hidden earlier and that the timer falls by one a frame.
    for (int t = 43; t >= 1; t -= 2) odd.push_back(t);
    EXPECT_EQ(hidden, odd);
}

TEST_F(PowerFlowers, TheStandingFlowerIsOnlyForCharacterOneAndNeverTimesOut) {
    // The player is brought near and given character 0 first, so the refusal comes from the
    // character and not from a missing player.
    the_player()->position = {0, 0, 100 * kWhole};
    the_player()->param = 0;
    PowerFlower* refused = flower(0xFFFF);
    // A refused flower may already be gone when spawn returns, so its serial number is read only
    // if there is one.
    const u32 gone = refused ? refused->serialId : 0;
    frames(2);
    EXPECT_FALSE(alive(gone)) << "the closest player is not character 1";

    the_player()->param = 1;
    PowerFlower* f = flower(0xFFFF);
    ASSERT_NE(f, nullptr);
    const u32 serial = f->serialId;
    // With parameter 0xFFFF the flower stands from its first frame, skipping the pop-out and the
    // squash.
    EXPECT_EQ(f->stateIndex, 2u);
    the_player()->position = {0, 0, 5000 * kWhole};
    int hidden = 0;
    enemy_world::on_low_stack([&] {
        // 300 frames are well past the 180 of a normal life, so a running countdown would have
        // shown blinking and then removed the flower.
        for (int i = 0; i < 300; ++i) {
            frames(1);
            if (!f->IsDrawn()) ++hidden;
        }
    });
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(alive(serial));
    EXPECT_EQ(f->lifeTimer, 180);
}

TEST_F(PowerFlowers, ATouchGivesThePowerOfThePlayersCharacter) {
    struct Case {
        u32 flower_param;
        u32 character;
        u16 held;  // profile of what the player holds (0 nothing)
        std::vector<u32> powers;
        bool taken;
    };
    // Holding profile 268 stops character 3 but not character 2, and 267 stops character 1.
    // Character 4 gets nothing and the flower stays. The last case has flower parameter 1: it is
    // used up, yet gives none of the four powers.
    const Case cases[] = {
        {0, 0, 0, {0}, true},    {0, 1, 0, {1}, true},   {0, 2, 0, {2}, true},
        {0, 3, 0, {3}, true},    {0, 3, 268, {}, false}, {0, 2, 268, {2}, true},
        {0, 4, 0, {}, false},    {0, 1, 267, {}, false}, {1, 0, 0, {}, true},
    };
    auto* held = reinterpret_cast<dActor_c*>(g_held_block);
    enemy_world::on_low_stack([&] {
    for (const Case& c : cases) {
        PowerFlower* f = standing(c.flower_param);
        ASSERT_NE(f, nullptr);
        const u32 serial = f->serialId;
        Player* p = the_player();
        clear_powers(p);
        p->param = c.character;
        // The held object is a zeroed block with only its profile set, which is what these cases
        // vary.
        std::memset(static_cast<void*>(held), 0, sizeof(dActor_c));
        held->profileId = c.held;
        p->mHeldObj = c.held ? held : nullptr;
        touch(f);
        frames(1);
        EXPECT_EQ(powers_of(p), c.powers) << c.character << " holding " << c.held;
        if (c.powers == std::vector<u32>{0}) EXPECT_TRUE(p->IsInState(ST_FLOAT)) << "the float form floats";
        EXPECT_EQ(alive(serial), !c.taken) << c.character << " holding " << c.held;
        // Let go before the next case, whose flower needs many frames to land with the player's
        // hands empty.
        p->mHeldObj = nullptr;
        f->MarkForDestruction();
        frames(1);
    }
    });
}

TEST_F(PowerFlowers, ATouchWhileGrabbedOnlyRefreshesItsLife) {
    PowerFlower* f = standing(0);
    ASSERT_NE(f, nullptr);
    // About 150 frames of life are left after this, so the 100 expected below shows that the touch
    // sets the timer to a fixed value and does not add to it.
    frames(30);
    f->actorFlags |= 0x20000;
    clear_powers(the_player());
    touch(f);
    frames(1);
    EXPECT_TRUE(powers_of(the_player()).empty());
    EXPECT_EQ(f->lifeTimer, 100);
    EXPECT_TRUE(alive(f->serialId));
}

TEST_F(PowerFlowers, TheTongueSwallowsItForItsPower) {
    PowerFlower* f = flower(0);
    ASSERT_NE(f, nullptr);
    // The slot is called directly on a flower one frame old, so it need not be standing to give
    // this answer.
    EXPECT_EQ(slot_call<slot::OnDinnetTryEat>(static_cast<dActor_c*>(f), the_player()), 5);
}

// ---- The endless-stairs zone ----

TEST_F(EndlessStairs, TheFogTableRisesFromTheLevelOfAToTheLevelOfB) {
    struct Case {
        u16 a, b;
        std::vector<u8> table;
    };
    std::vector<u8> none(32, 0), behind(32, 127), start(32, 127);
    for (int i = 0; i < 16; ++i) behind[i] = 0;
    const u8 rising[] = {13, 27, 42, 56, 70, 85, 99, 113};
    for (int i = 0; i < 8; ++i) behind[16 + i] = rising[i];
    const u8 first[] = {33, 39, 46, 52, 59, 65, 72, 78, 85, 92, 98, 105, 111, 118, 124};
    for (int i = 0; i < 15; ++i) start[i] = first[i];
    // A level of 0xFFFF for both gives an empty table. With only b set, entries 0 to 15 stay 0,
    // the next eight rise and the rest are 127. With a at 1792 the rise starts at the first entry
    // and reaches 127 by entry 15.
    const Case cases[] = {{0xFFFF, 0xFFFF, none}, {0xFFFF, 3328, behind}, {1792, 3328, start}};
    for (const Case& c : cases) {
        ZoneFogRecord r{};
        MugenBgm::BuildFogTable(&r, 0x1234, c.a, c.b);
        EXPECT_EQ(std::vector<u8>(r.table, r.table + 32), c.table) << c.a << "/" << c.b;
        // These fields are the same in all three cases: even the record with an all-zero table is
        // enabled.
        EXPECT_EQ(r.enabled, 1);
        EXPECT_EQ(r.shift, 6);
        EXPECT_EQ(r.offset, 0);
        EXPECT_EQ(r.colour, 0x1234);
    }
}

TEST_F(EndlessStairs, TheMarkerWritesTheDirectionOnlyStrictlyInsideItsBounds) {
    MugenBgm* marker = spawn<MugenBgm>(351, 1, {0, 0, 0});
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->area, -1) << "active in every area";
    EXPECT_EQ(mugen_bgm_zone().fog.get(), nullptr) << "a marker keeps no fog";
    struct Case {
        double x, y, z;
        s32 direction;
    };
    // A direction of 7 means that nothing was written. Negative z inside the bounds gives 2 and
    // positive z gives -1, while z = 20 falls in the gap between the two. The limits themselves
    // are outside: x = 799 counts but 800 does not, y = -299 but not -300, y = 1499 but not 1500.
    const Case cases[] = {
        {0, 0, -100, 2},  {0, 0, 100, -1},   {799, 1499, -199, 2}, {0, -299, 51, -1},
        {0, 0, -50, 7},   {0, 0, 200, 7},    {0, -300, -100, 7},   {0, 1500, 100, 7},
        {800, 0, -100, 7}, {0, 0, 20, 7},
    };
    for (const Case& c : cases) {
        // Set back before each case, so that a direction written by the previous one cannot pass
        // for a new write.
        mugen_bgm_zone().direction = 7;
        the_player()->position = {fx32(c.x * kWhole), fx32(c.y * kWhole), fx32(c.z * kWhole)};
        frames(1);
        EXPECT_EQ(mugen_bgm_zone().direction, c.direction) << c.x << "," << c.y << "," << c.z;
    }
}

TEST_F(EndlessStairs, BehindTheZoneTheJingleFadesInAndTheFogThickens) {
    MusicState& m = sound_entry_state().music_;
    // The music has to be idle before the zone acts on it. The current volumes carry 12 fraction
    // bits, while the targets checked below are whole numbers.
    m.duckTimer = 0;
    m.musicVolume = 127 << 12;
    m.eventVolume = 0;
    m.eventMusicId = -1;
    MugenBgm* zone = spawn<MugenBgm>(351, 0, {0, 0, 0});
    ASSERT_NE(zone, nullptr);
    // The pointer is fetched once and read again after later frames, because the zone rewrites the
    // same record in place.
    ZoneFogRecord* fog = mugen_bgm_zone().fog;
    ASSERT_NE(fog, nullptr);
    // In front (fewer than 80 stars): the far fog only, the music at 127.
    the_player()->position = {0, 0, 300 * kWhole};
    frames(1);
    // These two entries match the table built from b = 3328 alone: 0 up to entry 15, then 13.
    EXPECT_EQ(fog->table[15], 0);
    EXPECT_EQ(fog->table[16], 13);
    EXPECT_EQ(m.musicVolumeTarget, 127);
    EXPECT_EQ(m.eventVolumeTarget, 0);
    EXPECT_EQ(zone->started, 0u) << "both volumes are there and no jingle plays";
    // Behind it: music 0 and the jingle at 127, the fog denser near the eye.
    the_player()->position = {0, 0, -600 * kWhole};
    frames(1);
    EXPECT_EQ(m.musicVolumeTarget, 0);
    EXPECT_EQ(m.eventVolumeTarget, 127);
    EXPECT_EQ(m.eventMusicId, 46);
    EXPECT_EQ(zone->started, 1u);
    // In front of the zone the rise began only at entry 16, so a value at entry 10 means the fog
    // now starts closer.
    EXPECT_GT(fog->table[10], 0) << "the start of the fog came nearer";
}

TEST_F(EndlessStairs, AZoneWaitsForTheMusicToBeIdle) {
    MusicState& m = sound_entry_state().music_;
    // A timer that is not 0 marks the music as busy. It stays so through four frames, one inside
    // spawn and three below.
    m.duckTimer = 5;
    m.musicVolume = 127 << 12;
    m.eventVolume = 0;
    m.eventMusicId = -1;
    the_player()->position = {0, 0, -600 * kWhole};  // behind: the jingle is asked for
    MugenBgm* zone = spawn<MugenBgm>(351, 0, {0, 0, 0});
    ASSERT_NE(zone, nullptr);
    frames(3);
    EXPECT_EQ(zone->started, 0u);
    EXPECT_EQ(m.eventMusicId, -1) << "nothing faded yet";
    // One idle frame is enough: the request made while waiting is not lost, since the player is
    // still behind the zone.
    m.duckTimer = 0;
    frames(1);
    EXPECT_EQ(zone->started, 1u);
}

TEST_F(EndlessStairs, TheStageTakesTheZonesFogOnlyInTheZonesArea) {
    MugenBgm* zone = spawn<MugenBgm>(351, 0, {0, 0, 0});
    ASSERT_NE(zone, nullptr);
    const FogRecord* fog = mugen_bgm_zone().fog;
    ASSERT_NE(fog, nullptr);
    // Pointers are compared, so the accessor must hand out the zone's own record and not a copy.
    // For another area it returns null.
    EXPECT_EQ(level_special_fog_record(0), fog) << "the zone's area";
    EXPECT_EQ(level_special_fog_record(1), nullptr);
}

}  // namespace
