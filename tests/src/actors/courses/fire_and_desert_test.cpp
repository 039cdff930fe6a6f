// The flamethrower, the volcano interior's squasher and the desert course's
// pyramid top with its tags, through the program's own registry rows (the
// flamethrower's id is its profile record's, which the world's data gives):
// the jet that grows and shrinks, burns a player on its active segments only
// and sounds only while it burns, the slab's fall, rest and rise, and the capstone that four touched
// tags lift and the event music bursts. Each world's take-down checks that
// every heap block and every file came back.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/actors/actor_registry.h"
#include "src/actors/courses/flamethrower.h"
#include "src/actors/courses/pyramid_top.h"
#include "src/actors/courses/squasher.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/files/shared_file.h"
#include "src/framework/actor_services.h"
#include "src/framework/framework.h"
#include "src/framework/heap.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "hal/memory/memory_helper_services.h"
#include "src/particle/particle_engine.h"
#include "src/particle/particle_manager.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/player/player_table.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "src/stage/stage_words.h"
#include "hosting/seats/slots.h"
#include "tests/support/actor_world.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/particle_archive.h"
#include "tests/support/particle_level_manager.h"
#include "tests/support/player_states.h"
#include "tests/support/registered_class.h"
#include "tests/support/sound_up.h"
#include "tests/support/stage_areas.h"
#include "tests/support/synthetic_model.h"

namespace fire_and_desert {
namespace {

constexpr fx32 kWhole = 4096;
constexpr u32 kHeapBytes = 1 << 21;
// The id the world's profile record of the flamethrower carries: the class
// has no id of its own, the registry's row takes the record's.
constexpr u16 kRecordFlamethrowerId = 312;
constexpr s8 kVolcanoLevel = 15;

// The synthetic segment tables: 100.0 a segment, size 1.0, scale 0.5.
fx32 g_lengths[kFlameSegments];
u16 g_sizes[kFlameSegments], g_scales[kFlameSegments];

alignas(16) u8 g_player_block[sizeof(Player)];
u8 g_areas[4 * 12];
u16 g_handles[1600];
SpawnInfo g_info[3];
SpawnInfo g_flamethrower_record;
SpawnInfo g_scene_info{nullptr, 1, 0, 0, 0, 0, 0, 0};

Player* player() { return reinterpret_cast<Player*>(g_player_block); }

FixtureCart& cart() {
    static FixtureCart* c = mount_world_cart({{"BUILDTIME", Bytes(40, 'x')},
                                              {"obj/fd.bmd", synthetic_model::bmd()},
                                              {"obj/fd.kcl", kcl_fixture::build(kcl_fixture::test_scene())},
                                              sound_up::archive_file()});
    return *c;
}
// The other worlds of this program mount carts of their own: each test of
// these mounts this one again, so the module's handles name its files.
void mount_cart() {
    static TempDir root;
    mount_fixture_cart(cart(), root);
}
// The sound up before the program's first case, as the program starts it,
// over this world's cartridge, which holds the sound archive: the sounds the
// actors of every world of this program start play on players of the library.
[[maybe_unused]] ::testing::Environment* const g_sound_up = sound_up::before_the_cases(mount_cart);

// The program's row of the class named `name`, or null.
const ActorClassRow* row_named(const char* name) {
    for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r)
        if (std::strcmp(r->name, name) == 0) return r;
    return nullptr;
}

// The flamethrower's id, as the program's row took it from the record.
u16 flamethrower_id() {
    const ActorClassRow* r = row_named("FLAMETHROWER");
    return r ? r->id : 0;
}

// The scene, the program's rows of 84, 85 and 86, and the flamethrower's.
const ActorClassRow* rows() {
    static ActorClassRow table[6];
    table[0] = {1, "FIRE_AND_DESERT_SCENE", &g_scene_info, &actor_world::make_scene, nullptr};
    int n = 1;
    for (const u16 id : {kProfileSquasher, kProfilePyramidTop, kProfilePyramidTag})
        if (const ActorClassRow* r = registered_row(id)) {
            table[n] = *r;
            g_info[n - 1] = {};
            g_info[n - 1].behaviorPriority = id;
            table[n].spawn_info = &g_info[n - 1];
            ++n;
        }
    EXPECT_EQ(n, 4) << "the program's table has a row for the squasher, the pyramid top and its tag";
    if (const ActorClassRow* flamethrower = row_named("FLAMETHROWER")) table[n++] = *flamethrower;
    table[n] = {0, "", nullptr, nullptr, nullptr};
    return table;
}

void frames(int n) {
    actor_world::on_low_stack([n] {
        for (int i = 0; i < n; ++i) {
            ProcessManager::StepFrame();
            Player* p = player();
            p->InitBodyCollider();
            dCc_c::Register(&p->mBodyCyl);
            dCc_c::CheckAll();
            collider_list_head() = nullptr;
        }
    });
}

dActor_c* spawn(u16 id, u32 param, Vec3 at, u16 yaw = 0) {
    static Vec3 position;
    static u16 angles[3];
    position = at;
    angles[0] = angles[2] = 0;
    angles[1] = yaw;
    dActor_c* made = nullptr;
    actor_world::on_low_stack(
        [&] { made = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, angles, 0, 0xFFFF)); });
    if (!made) return nullptr;
    const u32 serial = made->serialId;
    frames(1);
    dActor_c* live = dActor_c::FindWithUniqueId(serial);
    return live && !live->shouldBeKilled && live->state != kProcessDying ? live : nullptr;
}

bool gone(u32 serial) {
    dActor_c* a = dActor_c::FindWithUniqueId(serial);
    return !a || a->shouldBeKilled || a->state == kProcessDying;
}

// The player stands at `at`, resting.
void stand_player(Vec3 at) {
    Player* p = player();
    p->position = p->prevPosition = at;
    p->mHurtReact = 0;
    actor_world::on_low_stack([p] { p->ChangeState(ST_WAIT); });
}

class World : public ::testing::Test {
protected:
    void SetUp() override { start(kVolcanoLevel); }
    void start(s8 level) {
        mount_cart();
        ASSERT_NE(actor_world::reset(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        collision_world_reset_for_tests();
        stage_words_reset_for_tests();
        publish_stage_areas(g_areas, 4);
        std::memset(g_areas, 0, sizeof g_areas);
        for (int a = 0; a < 4; ++a) g_areas[a * 12 + 4] = 1;
        level_object_state().camera = nullptr;
        game_level_words().versus_mode = 0;
        game_level_words().pending_level = -1;
        game_level_words().current_level = level;
        for (int n = 0; n < 32; ++n) ClearEventBit(n);
        MusicState& m = sound_entry_state().music_;
        m.eventMusicId = -1;
        m.eventVolume = 0;
        m.musicVolume = 0;
        m.musicVolumeTarget = 0;
        for (u32 i = 0; i < kFlameSegments; ++i) {
            g_lengths[i] = 100 * kWhole;
            g_sizes[i] = kWhole;
            g_scales[i] = kWhole / 2;
        }
        g_flamethrower_record = {};
        g_flamethrower_record.behaviorPriority = kRecordFlamethrowerId;
        data.bind("flamethrower.segment_lengths", g_lengths)
            .bind("flamethrower.segment_sizes", g_sizes)
            .bind("flamethrower.segment_scales", g_scales)
            .object("g_profile_FLAMETHROWER", &g_flamethrower_record, sizeof g_flamethrower_record);
        std::memset(g_handles, 0, sizeof g_handles);
        for (u16 h : {kSquasherModelFile, kPyramidTopModelFile}) g_handles[h] = u16(cart().id_of("obj/fd.bmd"));
        for (u16 h : {kSquasherKclFile, kPyramidTopKclFile}) g_handles[h] = u16(cart().id_of("obj/fd.kcl"));
        ov0_handle_table = g_handles;
        ov0_handle_table_count = sizeof g_handles / sizeof g_handles[0];

        Player* p = player();
        std::memset(static_cast<void*>(p), 0, sizeof(Player));
        new (&p->mBodyCyl) dCcAcPos_c();  // the body cylinder's table, as the Player's constructor binds it
        p->profileId = 191;
        p->serialId = 0x7600;
        p->actorNode.owner = p;
        p->position = {0, 0, 50000 * kWhole};
        ActorListNode* node = &p->actorNode;
        actor_list_head() = actor_list_tail() = node;
        for (int slot = 0; slot < kPlayerTableSlots; ++slot) game_player_actor_set(slot, slot == 0 ? p : nullptr);
        closest_player_cache().closest = p;
        game_player_count_set(1);
        stand_player(p->position);

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        actor_registry_install_rows(rows());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        scene = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override {
        actor_world::mark_all_for_destruction(player());
        frames(2);
        using Squasher = UnitModule<daObjFm_Doppan_c_row>;
        using Capstone = UnitModule<PyramidTop_row>;
        const struct {
            u16 number;
            SharedFilePtr* file;
        } files[] = {{kSquasherModelFile, Squasher::file_of(kSquasherModelFile)},
                     {kSquasherKclFile, Squasher::file_of(kSquasherKclFile)},
                     {kPyramidTopModelFile, Capstone::file_of(kPyramidTopModelFile)},
                     {kPyramidTopKclFile, Capstone::file_of(kPyramidTopKclFile)}};
        for (const auto& [h, f] : files)
            if (f) {
                EXPECT_EQ(f->ref_count, 0) << "file " << h << ": every actor gave it back";
                actor_world::release_all(f);
            }
        actor_world::forget_level();
        data.clear();
        game_heap::uninstall();
    }
    dScene_c* scene = nullptr;
    TestGameData data;
};

// The cylinders of `owner` the last frame registered, read before the pass.
int registered_of(const dActor_c* owner, const dCc_c* first, const dCc_c* last) {
    int n = 0;
    for (const dCc_c* c = collider_list_head(); c; c = c->next)
        if (c >= first && c <= last) ++n;
    (void)owner;
    return n;
}

// One frame without the hit pass: what the actors registered stays listed.
void frame_without_pass() {
    actor_world::on_low_stack([] { ProcessManager::StepFrame(); });
}

// ---- The flamethrower ----

using Flamethrowers = World;

TEST_F(Flamethrowers, TheJetSwitchesOnOnItsFirstFrameGrowsToItsLengthAndShrinksAfterSixtyFrames) {
    const struct {
        const char* name;
        s8 level;
        u8 full;
        u32 cylinders;
    } rows[] = {{"a course of its own", kVolcanoLevel, 11, 12}, {"level 12", kFlamethrowerWaveLevel, 8, 9}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        game_level_words().current_level = r.level;
        auto* f = static_cast<Flamethrower*>(spawn(flamethrower_id(), 0, {0, 0, 0}));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->phase, kFlamethrowerOn) << "the first frame already switches on";
        EXPECT_EQ(f->timer, kFlamethrowerPhaseFrames);
        EXPECT_EQ(f->count, 0);
        u8 most = 0;
        for (int frame = 2; frame <= 61; ++frame) {
            collider_list_head() = nullptr;
            frame_without_pass();
            most = f->count > most ? f->count : most;
            EXPECT_EQ(registered_of(f, &f->segments[0], &f->segments[kFlameSegments - 1]), f->count)
                << "frame " << frame << ": the active segments, and only they, are registered";
            EXPECT_EQ(f->phase, frame < 61 ? kFlamethrowerOn : kFlamethrowerOff) << "frame " << frame;
        }
        EXPECT_EQ(most, r.full);
        EXPECT_EQ(f->count, r.full);
        EXPECT_EQ(flamethrower_segments(), r.cylinders);
        // The last cylinder is never active.
        EXPECT_LT(u32(most), r.cylinders);
        collider_list_head() = nullptr;
        for (u8 left = r.full; left > 0; --left) {
            frames(1);
            EXPECT_EQ(f->count, left - 1);
        }
        f->MarkForDestruction();
        frames(2);
    }
}

// The jet's looping sound lives while at least one segment burns: each frame
// with a count above 0 refreshes its entry in the looping-sound table, on whose
// handle a player of the sound library plays entry 384 of the effects'
// sequence archive (kind 3); the first frame with none leaves it to the sound
// frame's sweep, which stops it and gives the player back, and the next blast
// takes a new one.
TEST_F(Flamethrowers, TheLoopingSoundPlaysOnlyWhileTheCountIsAboveZero) {
    constexpr u16 kEffectsArchive = 3, kJetSound = 384;
    auto* f = static_cast<Flamethrower*>(spawn(flamethrower_id(), 0, {0, 0, 0}));
    ASSERT_NE(f, nullptr);
    LoopingSoundTable* table = looping_sound_table();
    auto entry_of = [table](u32 handle) -> const LoopingSoundEntry* {
        if (handle == 0) return nullptr;
        for (const LoopingSoundEntry& e : table->entries)
            if (e.owner == handle) return &e;
        return nullptr;
    };
    snd_frame_drain();  // the sound frame after the first game frame
    EXPECT_EQ(f->count, 0);
    EXPECT_EQ(entry_of(f->loopSound), nullptr) << "no flame, no sound";
    int sounding = 0, burning = 0, blasts = 0;
    u32 last_handle = 0;
    const SndPlayerObject* played = nullptr;
    for (int frame = 2; frame <= 200; ++frame) {
        SCOPED_TRACE(frame);
        frames(1);
        const LoopingSoundEntry* e = entry_of(f->loopSound);
        if (f->count > 0) {
            ++burning;
            ASSERT_NE(e, nullptr) << "count " << int(f->count) << ": the sound plays";
            EXPECT_EQ(e->refreshed, 1);
            const SndPlayerObject* p = e->handle.player.get();
            ASSERT_NE(p, nullptr) << "a player of the library holds the jet's sound";
            EXPECT_EQ(p->state, kSndPlayerPlaying);
            EXPECT_EQ(p->start_kind, 2) << "an entry of a sequence archive";
            EXPECT_EQ(p->seq_number, kEffectsArchive) << "the archive of kind 3";
            EXPECT_EQ(sound_up::sound_of(&e->handle), kJetSound);
            sounding += e->refreshed == 1 && sound_up::sound_of(&e->handle) == kJetSound;
            if (f->loopSound != last_handle) {
                ++blasts;
                played = p;
            }
            EXPECT_EQ(p, played) << "one player the whole blast";
            last_handle = f->loopSound;
        } else {
            EXPECT_TRUE(e == nullptr || e->refreshed == 0) << "a frame with no flame does not keep the sound";
        }
        snd_frame_drain();
        if (f->count == 0) {
            EXPECT_EQ(entry_of(f->loopSound), nullptr) << "the sweep ended it";
            if (played) EXPECT_EQ(played->state, kSndPlayerFree) << "and gave its player back";
        }
    }
    EXPECT_EQ(sounding, burning);
    EXPECT_EQ(burning, 2 * (60 + 10)) << "two blasts: 60 frames on, then 10 of the shrinking flame";
    EXPECT_EQ(blasts, 2) << "each blast on a loop of its own";
}

TEST_F(Flamethrowers, TheSegmentsStandAlongTheNozzleAndWaveInLevel12) {
    const u16 quarter = 0x4000;
    auto* f = static_cast<Flamethrower*>(spawn(flamethrower_id(), 0, {0, 0, 0}, quarter));
    ASSERT_NE(f, nullptr);
    frames(12);
    for (u32 i = 0; i < f->count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(f->points[i].x, s32(i + 1) * 100 * kWhole, 8) << "along +x, the facing a quarter turn gives";
        EXPECT_NEAR(f->points[i].z, 0, 8);
        EXPECT_EQ(f->points[i].y, 0);
        EXPECT_EQ(f->segments[i].radius, 20 * kWhole);
        EXPECT_EQ(f->segments[i].height, 40 * kWhole);
        EXPECT_EQ(f->segments[i].kind, 0x200002u);
    }
    f->MarkForDestruction();
    frames(2);
    game_level_words().current_level = kFlamethrowerWaveLevel;
    f = static_cast<Flamethrower*>(spawn(flamethrower_id(), 0, {0, 1000 * kWhole, 0}));
    ASSERT_NE(f, nullptr);
    frames(10);
    ASSERT_EQ(f->count, 8);
    const double wave[8] = {0, -0.7071, -1, -0.7071, 0, 0.7071, 1, 0.7071};
    for (u32 i = 0; i < 8; ++i)
        EXPECT_NEAR(f->points[i].y, 1000 * kWhole + wave[i] * 170 * kWhole, 64) << "segment " << i;
}

TEST_F(Flamethrowers, APlayerOnAnActiveSegmentBurnsOnceAndOneBeyondTheFlameDoesNot) {
    auto* f = static_cast<Flamethrower*>(spawn(flamethrower_id(), 0, {0, 0, 0}));
    ASSERT_NE(f, nullptr);
    frames(3);  // two segments burn
    ASSERT_EQ(f->count, 3);
    stand_player({0, 0, 700 * kWhole});  // the seventh segment: not yet active
    frames(1);
    EXPECT_TRUE(player()->IsInState(ST_WAIT)) << "a segment not yet active burns no one";
    stand_player({0, 0, 150 * kWhole});  // between the first two: two cylinders touch it
    frames(2);
    EXPECT_TRUE(player()->IsInState(ST_BURNING));
    EXPECT_TRUE(player()->WasInState(ST_WAIT)) << "one burn, however many segments it touches";
}

// A set of game data mounted over the world's for one case: profile records
// of the flamethrower's name, each with its own id (in static storage, where
// the game's records live).
struct FlamethrowerRecords {
    void mount(const std::vector<u16>& ids) {
        count = 0;
        for (const u16 id : ids) {
            records[count] = {};
            records[count].behaviorPriority = id;
            objects[count] = {"g_profile_FLAMETHROWER", reinterpret_cast<u8*>(&records[count]), sizeof(SpawnInfo)};
            ++count;
        }
        set = {objects, count, nullptr, 0};
        if (count) game_data_mount(&set);
    }
    void unmount() { game_data_unmount(&set); }
    SpawnInfo records[2];
    GameDataObject objects[2];
    u32 count = 0;
    GameDataSet set;
};
FlamethrowerRecords g_earlier_records, g_last_records;

// The profile table's entries that hold the flamethrower's factory, which
// the case's install leaves out or enters.
std::vector<u32> flamethrower_entries() {
    std::vector<u32> ids;
    P32<SpawnInfo>* profiles = profile_table().get();
    for (u32 id = 0; id < kProfileTableEntries; ++id)
        if (profiles[id] && profiles[id]->factory.get() == unit_factory<Flamethrower_row>()) ids.push_back(id);
    return ids;
}

// The flamethrower's row has no id of its own: it takes its record's, found
// by its name in the last set that has one. No record of that name, two in
// that set, or an id another class holds or the table has not: one line at
// the install, and the class stays out.
TEST_F(Flamethrowers, TheRowTakesTheIdOfItsOneRecordAndStaysOutWithoutIt) {
    const ActorClassRow* row = row_named("FLAMETHROWER");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, kRecordFlamethrowerId);
    EXPECT_EQ(row->spawn_info, &g_flamethrower_record);
    EXPECT_EQ(row->factory, unit_factory<Flamethrower_row>());
    const struct {
        const char* name;
        bool world_record;               // the world's own record stays mounted
        std::vector<u16> earlier, last;  // records of sets mounted over it, in order
        u16 id;                          // the id the class registers under; 0: it stays out
        const char* line;                // what the install says of it
    } cases[] = {
        {"the world's record", true, {}, {}, kRecordFlamethrowerId, ""},
        {"two records in the last set", true, {}, {300, 301}, 0,
         "  [reg] FLAMETHROWER: more than one profile record is named g_profile_FLAMETHROWER, so its id is not known "
         "-- not registered\n"},
        {"one record in the last set over two", true, {300, 301}, {302}, 302, ""},
        {"a record of the squasher's id", true, {}, {kProfileSquasher}, 0,
         "  [reg] FLAMETHROWER: its profile record says id 84, which SQUASHER holds -- not registered\n"},
        {"a record past the profile table", true, {}, {u16(kProfileTableEntries)}, 0,
         "  [reg] FLAMETHROWER: its profile record says id 512, not an actor class's (9..359) -- not registered\n"},
        {"a record of a scene's id", true, {}, {360}, 0,
         "  [reg] FLAMETHROWER: its profile record says id 360, not an actor class's (9..359) -- not registered\n"},
        {"a record that reads 0 (its data not in place)", true, {}, {0}, 0,
         "  [reg] FLAMETHROWER: its profile record says id 0, not an actor class's (9..359) -- not registered\n"},
        {"no record of its name", false, {}, {}, 0,
         "  [reg] FLAMETHROWER: no profile record is named g_profile_FLAMETHROWER -- not registered\n"},
    };
    P32<SpawnInfo>* profiles = profile_table().get();
    auto forget = [profiles] {
        for (const u32 id : flamethrower_entries()) profiles[id] = nullptr;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.world_record) data.clear();
        g_earlier_records.mount(c.earlier);
        g_last_records.mount(c.last);
        forget();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        actor_registry_install_rows(rows());
        const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.line);
        EXPECT_THAT(out, ::testing::HasSubstr(c.id ? "[reg] 5 actor classes registered"
                                                   : "[reg] 4 actor classes registered"));
        EXPECT_EQ(flamethrower_entries(), c.id ? std::vector<u32>{c.id} : std::vector<u32>{});
        EXPECT_EQ(profiles[kProfileSquasher].get(), &g_info[0]) << "the squasher keeps its own entry";
        if (c.id) {
            dActor_c* f = spawn(c.id, 0, {0, 0, 0});
            EXPECT_NE(f, nullptr);
            if (f) {
                EXPECT_EQ(f->profileId, c.id);
                EXPECT_STREQ(actor_class_name(c.id), "FLAMETHROWER");
                f->MarkForDestruction();
                frames(2);
            }
        }
        forget();
        g_last_records.unmount();
        g_earlier_records.unmount();
    }
}

// ---- The squasher ----

using Squashers = World;

TEST_F(Squashers, ANearPlayerFellsTheStandingSlabWhichLiesRisesAndWaits) {
    auto* s = static_cast<daObjFm_Doppan_c*>(spawn(kProfileSquasher, 0, {0, 0, 0}));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(dBgW::IsRegistered(&s->mesh));
    stand_player({0, 0, 1001 * kWhole});
    frames(3);
    EXPECT_EQ(s->state, kSquasherStanding) << "1000.0 away or more: it stands";
    stand_player({0, 0, 999 * kWhole});
    frames(1);
    ASSERT_EQ(s->state, kSquasherFalling);
    int fall = 0;
    while (s->state == kSquasherFalling && fall < 100) {
        frames(1);
        ++fall;
    }
    EXPECT_EQ(fall, 23) << "23 frames from upright to flat";
    EXPECT_EQ(s16(s->rotation[0]), kSquasherFlat);
    EXPECT_EQ(s->state, kSquasherLying);
    const struct {
        u8 state;
        int frames;
    } phases[] = {{kSquasherLying, 60}, {kSquasherRising, 128}, {kSquasherWaiting, 60}};
    for (const auto& ph : phases) {
        SCOPED_TRACE(int(ph.state));
        int n = 0;
        while (s->state == ph.state && n < 300) {
            frames(1);
            ++n;
        }
        EXPECT_EQ(n, ph.frames);
    }
    EXPECT_EQ(s->state, kSquasherStanding);
    frames(1);
    EXPECT_EQ(s->state, kSquasherFalling) << "the player still near: standing again, it falls at once";
}

// A particle manager over a synthetic archive of 28 effects, in the world's
// heap, for one case; taken down with it.
struct ParticleWorld : ParticleLevelManager {
    ParticleWorld() : ParticleLevelManager(28) {}
    // The emitters of `effect` on the engine's active list.
    std::vector<const ParticleEmitter*> emitters_of(u32 effect) const {
        std::vector<const ParticleEmitter*> found;
        const ParticleEngine* en = manager ? manager->engine.get() : nullptr;
        if (!en) return found;
        const EffectEntry* entry = en->effects.get() + effect;
        for (const ParticleLink* l = en->active.first.get(); l; l = l->next.get()) {
            const auto* em = reinterpret_cast<const ParticleEmitter*>(l);
            if (em->effect.get() == entry) found.push_back(em);
        }
        return found;
    }
};

// The dust rises where the slab's top lands: 400.0 behind it along its yaw,
// on the frame it lies flat, once.
TEST_F(Squashers, TheDustRisesFourHundredBehindTheSlabWhereItsTopLands) {
    const ParticleWorld particles;
    ASSERT_NE(particles.manager, nullptr);
    ASSERT_NE(particles.manager->engine.get(), nullptr);
    ASSERT_EQ(particles.manager->engine->effectCount, 28);
    const fx32 x0 = 3000 * kWhole, z0 = -2000 * kWhole;
    const struct {
        const char* name;
        u16 yaw;
        fx32 dx, dz;  // where the dust lands, from the slab
    } rows[] = {{"facing +z", 0, 0, -400 * kWhole},
                {"facing +x", 0x4000, -400 * kWhole, 0},
                {"facing -z", 0x8000, 0, 400 * kWhole}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto* s = static_cast<daObjFm_Doppan_c*>(spawn(kProfileSquasher, 0, {x0, 0, z0}, r.yaw));
        ASSERT_NE(s, nullptr);
        const std::size_t before = particles.emitters_of(27).size();
        stand_player({x0 + 500 * kWhole, 0, z0});
        frames(1);
        ASSERT_EQ(s->state, kSquasherFalling);
        int fall = 0;
        while (s->state == kSquasherFalling && fall < 100) {
            EXPECT_EQ(particles.emitters_of(27).size(), before) << "no dust while it falls";
            frames(1);
            ++fall;
        }
        ASSERT_EQ(s->state, kSquasherLying);
        const std::vector<const ParticleEmitter*> dust = particles.emitters_of(27);
        ASSERT_EQ(dust.size(), before + 1) << "one dust cloud as it lands";
        std::string where;
        bool at_spot = false;
        for (const ParticleEmitter* e : dust) {
            at_spot |= e->position.x == (x0 + r.dx) >> 3 && e->position.z == (z0 + r.dz) >> 3;
            where += " (" + std::to_string(e->position.x << 3) + ", " + std::to_string(e->position.z << 3) + ")";
        }
        EXPECT_TRUE(at_spot) << "the dust clouds stand at" << where;
        stand_player({0, 0, 50000 * kWhole});
        s->MarkForDestruction();
        frames(2);
    }
}

TEST_F(Squashers, OnlyTheStandingSlabWatchesThePlayer) {
    auto* s = static_cast<daObjFm_Doppan_c*>(spawn(kProfileSquasher, 0, {0, 0, 0}));
    ASSERT_NE(s, nullptr);
    stand_player({0, 0, 500 * kWhole});
    frames(1 + 23 + 60 + 10);
    ASSERT_EQ(s->state, kSquasherRising);
    frames(118 + 30);
    EXPECT_EQ(s->state, kSquasherWaiting) << "a near player neither stops the rise nor restarts the fall";
    EXPECT_EQ(s->rotation[0], 0);
}

// ---- The pyramid ----

using Pyramids = World;

TEST_F(Pyramids, ATagWithNoCapstoneIsGoneAtCreation) {
    EXPECT_EQ(spawn(kProfilePyramidTag, 0, {0, 0, 0}), nullptr);
    EXPECT_TRUE(actor_world::all(kProfilePyramidTag).empty());
}

TEST_F(Pyramids, FourTouchedTagsLiftTheCapstoneWhichBurstsOnceTheMusicHasFadedIn) {
    SetEventBit(kPyramidEventBit);
    auto* top = static_cast<PyramidTop*>(spawn(kProfilePyramidTop, 0, {0, 2000 * kWhole, 0}));
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(TestGlobalFlagBit(kPyramidEventBit)) << "the capstone clears the bit";
    const u32 serial = top->serialId;
    const Vec3 spots[kPyramidTags] = {{1000 * kWhole, 0, 0}, {-1000 * kWhole, 0, 0}, {0, 0, 1000 * kWhole},
                                      {0, 0, -1000 * kWhole}};
    u32 tags[kPyramidTags];
    for (u32 i = 0; i < kPyramidTags; ++i) {
        dActor_c* t = spawn(kProfilePyramidTag, 0, spots[i]);
        ASSERT_NE(t, nullptr);
        tags[i] = t->serialId;
    }
    for (u32 i = 0; i < kPyramidTags; ++i) {
        SCOPED_TRACE(i);
        stand_player(spots[i]);
        frames(2);
        EXPECT_TRUE(gone(tags[i])) << "a touched tag goes";
        frames(1);
        EXPECT_EQ(top->touchedTags, i + 1) << "and counts once";
        EXPECT_EQ(top->state, i + 1 < kPyramidTags ? kPyramidWaiting : kPyramidLifting);
    }
    stand_player({0, 0, 50000 * kWhole});
    // The lift's frame n is the frame the counter reads n at its start.
    const fx32 home_y = 2000 * kWhole;
    int first_rise = -1, lifted = 0;
    while (top->state == kPyramidLifting && lifted < 400) {
        const u16 n = top->counter;
        const fx32 y = top->position.y;
        frames(1);
        ++lifted;
        if (first_rise < 0 && n >= kPyramidBobFrames && top->position.y > y) first_rise = n;
        if (n < kPyramidBobFrames) {
            EXPECT_GE(top->position.y, home_y) << n;
            EXPECT_LE(top->position.y, home_y + 10 * kWhole) << n;
        }
    }
    EXPECT_GE(lifted, 150);
    EXPECT_EQ(first_rise, 84) << "it rises once the spin has reached its top";
    EXPECT_EQ(top->spinSpeed, kPyramidTopSpin);
    ASSERT_EQ(top->state, kPyramidBursting);
    // The fade is still running: it shakes and rises on.
    const fx32 y = top->position.y;
    frames(20);
    EXPECT_FALSE(gone(serial));
    EXPECT_EQ(top->position.y, y + 20 * 5 * kWhole);
    EXPECT_FALSE(TestGlobalFlagBit(kPyramidEventBit));
    // The music arrives where the fade takes it: the burst.
    MusicState& m = sound_entry_state().music_;
    m.musicVolume = m.musicVolumeTarget << 12;
    m.eventVolume = 0;
    frames(1);
    EXPECT_TRUE(gone(serial));
    EXPECT_TRUE(TestGlobalFlagBit(kPyramidEventBit));
}

// ---- Take-down ----

using TakeDowns = World;

// Each class made, run and destroyed gives back every heap block it took
// (the files' references are checked by every world's take-down).
TEST_F(TakeDowns, EveryClassGivesBackEveryHeapBlock) {
    const struct {
        const char* name;
        u16 id;
        Vec3 at;
    } rows[] = {{"the flamethrower", flamethrower_id(), {0, 0, 0}},
                {"the squasher", kProfileSquasher, {0, 0, 0}},
                {"the pyramid top", kProfilePyramidTop, {0, 0, 0}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const u32 before = game_heap_free();
        dActor_c* a = spawn(r.id, 0, r.at);
        ASSERT_NE(a, nullptr);
        dActor_c* tag = r.id == kProfilePyramidTop ? spawn(kProfilePyramidTag, 0, {0, 0, 3000 * kWhole}) : nullptr;
        if (r.id == kProfilePyramidTop) ASSERT_NE(tag, nullptr);
        frames(20);
        EXPECT_LT(game_heap_free(), before);
        actor_world::mark_all_for_destruction(player());
        frames(2);
        EXPECT_EQ(game_heap_free(), before);
    }
}

// ---- The units' traps ----

using Traps = World;

// Slots 13 and 14 of each unit's table stop with the unit's own line: ov023
// and ov024 name their module, the flamethrower's unit the generic form.
TEST_F(Traps, TheUnitsTrapsNameTheirModuleTheSlotAndTheActor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        u16 id;
        fBase_c* (*create)();
        const char* prefix;
        const char* actor;
    } rows[] = {
        {kProfileSquasher, unit_factory<daObjFm_Doppan_c_row>(), "UNHOSTED: ov023 vtable slot ", "\\(actor id 84 SQUASHER\\)"},
        {kProfilePyramidTop, unit_factory<PyramidTop_row>(), "UNHOSTED: ov024 vtable slot ", "\\(actor id 85 PYRAMID_TOP\\)"},
        {kProfilePyramidTag, unit_factory<PyramidTag_row>(), "UNHOSTED: ov024 vtable slot ", "\\(actor id 86 PYRAMID_TAG\\)"},
        {flamethrower_id(), unit_factory<Flamethrower_row>(), "UNHOSTED: vtable slot ",
         "\\(actor id 312 FLAMETHROWER, phase"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        seat_registered(r.id);
        dActor_c* a = nullptr;
        actor_world::on_low_stack([&] {
            SetCreateGlobals(r.id, &scene->treeNode, 0, 2);
            a = static_cast<dActor_c*>(r.create());
        });
        ASSERT_NE(a, nullptr);
        EXPECT_DEATH(slot_call<slot::Virtual34>(a, 0u, static_cast<Heap*>(nullptr)),
                     std::string(r.prefix) + "13 is not hosted " + r.actor);
        EXPECT_DEATH(slot_call<slot::Virtual38>(a, 0u, static_cast<Heap*>(nullptr)),
                     std::string(r.prefix) + "14 is not hosted " + r.actor);
        a->MarkForDestruction();
        frames(2);
    }
}

}  // namespace
}  // namespace fire_and_desert
