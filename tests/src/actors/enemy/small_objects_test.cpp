// The trees, the invisible pole, the star creator, the sound object, the
// castle's light beam and the portrait,
// created through the registry's rows and stepped by the frame: ten trees of a
// kind make one actor whose list draws and collides all ten; the pole's
// height; a star creator acts on its first frame only; a sound object without
// a cue cell destroys itself, one with a cue ducks the music and gives it
// back; the beam exists from 14 stars and takes only a player facing it in
// its view mode; the portrait fades out as a player comes near.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "hal/cartridge/load_file.h"
#include <string>

#include "qvo/backup/backup_services.h"
#include "src/actors/common/climb_and_trigger_tags.h"
#include "src/actors/common/light_beam.h"
#include "src/save/save_data.h"
#include "src/actors/common/sound_object.h"
#include "src/sound/sound_entries.h"
#include "src/actors/common/tree.h"
#include "src/collision/bgw.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/player/player_moves.h"
#include "src/player/player_services.h"
#include "src/framework/soft_reset.h"
#include "src/player/player_event_services.h"
#include "src/player/player_host_views.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"

namespace {

using enemy_world::kWhole;

constexpr u16 kStar = 178;
// Four of the five kinds have a model file; kind 4 is past the table.
SharedFilePtr g_tree_files[4];
// The cues' records: parameter n plays music 12 (the others 50), volume 40.
const SoundObjectRecord g_cue_records[kSoundObjectRecords] = {
    {50, 40, 30, 0}, {50, 40, 30, 0}, {50, 40, 30, 0}, {12, 40, 30, 0},
    {50, 40, 30, 0}, {50, 40, 30, 0}, {50, 40, 30, 0}, {50, 40, 30, 0},
};

alignas(16) u8 g_player_block[sizeof(Player)];
Player* the_player() { return reinterpret_cast<Player*>(g_player_block); }

struct SmallObjects : enemy_world::World {
    TestGameData data;
    void SetUp() override {
        World::SetUp();
        collision_world_reset_for_tests();
        actor_run_all() = 1;
        for (SharedFilePtr& f : g_tree_files) f = {enemy_world::cart_file_id("obj/other.bmd"), 0, 0, nullptr};
        data.bind("tree.model_files", g_tree_files).bind("sound_object.records", g_cue_records);
        enemy_world::list_player(the_player(), 0x7600);
        game_player_count_set(1);
        enemy_world::player_seat(0) = the_player();
        the_player()->position = {0, 0, 5000 * kWhole};
    }
    void TearDown() override {
        enemy_world::on_low_stack([] {
            for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a))
                if (a != the_player()) a->MarkForDestruction();
            for (int i = 0; i < 3; ++i) ProcessManager::StepFrame();
        });
        collider_list_head() = nullptr;
        for (SharedFilePtr& f : g_tree_files)
            actor_world::release_all(&f);
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        actor_run_all() = 0;
        World::TearDown();
    }
    static void spawn(u16 id, u32 param, Vec3 at) {
        static Vec3 position;
        position = at;
        enemy_world::on_low_stack([id, param] { Actor::Spawn(id, param, &position, nullptr, 0, 0xFFFF); });
    }
    // One frame; the cylinders it registered, counted before the list is
    // consumed (a list that loops counts as kLooped).
    static constexpr int kLooped = 1000;
    static int frame() {
        int registered = 0;
        enemy_world::on_low_stack([&registered] {
            ProcessManager::StepFrame();
            for (dCc_c* c = collider_list_head(); c && registered < kLooped; c = c->next) ++registered;
            collider_list_head() = nullptr;
            closest_player_cache().closest = the_player();
        });
        return registered;
    }
    static std::vector<dActor_c*> live(u16 id) {
        std::vector<dActor_c*> out;
        for (dActor_c* a = dActor_c::FindWithActorId(id, nullptr); a; a = dActor_c::FindWithActorId(id, a))
            if (!a->shouldBeKilled && a->state != kProcessDying) out.push_back(a);
        return out;
    }
};

// Ten trees of one kind: the first is the actor, the nine others are refused
// but their records stay in the kind's list, each with its cylinder, which the
// one actor registers every frame; the owner's end frees the list.
TEST_F(SmallObjects, TenTreesOfAKindMakeOneActorThatDrawsAndCollidesAll) {
    for (int i = 0; i < 10; ++i) spawn(kProfileTree, 0x20, {i * 300 * kWhole, 0, 0});  // kind 2
    frame();
    const std::vector<dActor_c*> trees = live(kProfileTree);
    ASSERT_EQ(trees.size(), 1u) << "one actor for the kind";
    auto* owner = static_cast<daTree_c*>(trees[0]);
    EXPECT_EQ(owner->kind, 2);
    EXPECT_EQ(tree_variant_count(2), 10u);
    EXPECT_EQ(tree_variant_count(0), 0u);
    std::vector<bool> seen(10, false);
    for (TreeRecord* r = tree_list_head(2); r; r = r->next) {
        const s32 x = r->position.x * 8 / (300 * kWhole);
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 10);
        seen[x] = true;
        EXPECT_EQ(r->position.y, 0x1E000 >> 3) << "raised by 30.0";
        EXPECT_EQ(r->cylinder.radius, 0x35555);
        EXPECT_EQ(r->cylinder.height, 0x1F4000);
        EXPECT_EQ(r->cylinder.position.x, r->position.x * 8);
    }
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(seen[i]) << "tree " << i;
    EXPECT_EQ(owner->models[2].data.file != nullptr, true) << "the kind's model is the owner's";
    EXPECT_EQ(frame(), 10) << "every tree's cylinder is registered";
    u32 drawn = 0;
    enemy_world::on_low_stack([&drawn, owner] { drawn = owner->DrawKind(2); });
    EXPECT_EQ(drawn, 10u) << "and every tree is drawn";
    owner->MarkForDestruction();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(tree_list_head(2), nullptr) << "the owner's end frees the kind's records";
}

// Trees of several kinds make one actor a kind, and each actor registers the
// records of its own kind only: every cylinder is in the frame's list once,
// whichever kinds stand in the level (two owners registering every kind would
// link a cylinder twice and loop the list).
TEST_F(SmallObjects, TreesOfSeveralKindsRegisterEachCylinderOnce) {
    struct Case {
        const char* what;
        std::vector<u32> params;
        size_t actors;
    };
    const Case cases[] = {
        {"one kind", {0x00, 0x00, 0x00}, 1},
        {"two kinds", {0x00, 0x10, 0x00, 0x10, 0x10}, 2},
        {"three kinds", {0x00, 0x10, 0x20, 0x20}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < c.params.size(); ++i) spawn(kProfileTree, c.params[i], {s32(i) * 300 * kWhole, 0, 0});
        frame();
        const std::vector<dActor_c*> trees = live(kProfileTree);
        EXPECT_EQ(trees.size(), c.actors);
        EXPECT_EQ(frame(), int(c.params.size())) << "each tree's cylinder once";
        for (dActor_c* t : trees) t->MarkForDestruction();
        for (int i = 0; i < 3; ++i) frame();
        for (u32 k = 0; k < 3; ++k) EXPECT_EQ(tree_list_head(k), nullptr) << "kind " << k;
    }
}

// The kinds of the parameter word: bit 6 is kind 4 whatever bits 4-5 say.
// The climb probe seats the tree nearest the player, of whatever kind, as the
// node its climb holds; with no tree there is none to seat.
TEST_F(SmallObjects, TheClimbProbeSeatsTheNearestTreesCylinder) {
    Player* p = the_player();
    p->mPoleNode = nullptr;
    EXPECT_FALSE(player_seat_nearest_tree(p)) << "no tree in the level";
    spawn(kProfileTree, 0x00, {0, 0, 0});                       // kind 0, far
    spawn(kProfileTree, 0x10, {2000 * kWhole, 0, 4000 * kWhole});  // kind 1, the nearest
    spawn(kProfileTree, 0x10, {-3000 * kWhole, 0, 5000 * kWhole});  // kind 1, farther
    struct Case {
        const char* what;
        Vec3 at;
        u32 kind;
        s32 tree_x;
    };
    const Case cases[] = {
        {"near the second tree", {1900 * kWhole, 0, 4100 * kWhole}, 1, 2000 * kWhole},
        {"near the third tree", {-2500 * kWhole, 0, 5000 * kWhole}, 1, -3000 * kWhole},
        {"at the origin, above it", {0, 900 * kWhole, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->position = c.at;
        p->mPoleNode = nullptr;
        ASSERT_TRUE(player_seat_nearest_tree(p));
        const TreeRecord* seated = nullptr;
        for (TreeRecord* r = tree_list_head(c.kind); r; r = r->next)
            if (static_cast<void*>(&r->cylinder) == static_cast<void*>(p->mPoleNode.get())) seated = r;
        ASSERT_NE(seated, nullptr) << "the node is a tree's cylinder of kind " << c.kind;
        EXPECT_EQ(seated->cylinder.position.x, c.tree_x);
        Vec3 point{};
        climb_node_point(p->mPoleNode.get(), &point);
        EXPECT_EQ(point.x, c.tree_x) << "the climb holds the tree's point";
    }
    p->mPoleNode = nullptr;
    p->position = {0, 0, 5000 * kWhole};
}

TEST_F(SmallObjects, TheTreeKindComesFromBitsFourToSix) {
    EXPECT_EQ(daTree_c::KindOf(0x00), 0);
    EXPECT_EQ(daTree_c::KindOf(0x10), 1);
    EXPECT_EQ(daTree_c::KindOf(0x30), 3);
    EXPECT_EQ(daTree_c::KindOf(0x40), 4);
    EXPECT_EQ(daTree_c::KindOf(0x70), 4);
    EXPECT_EQ(tree_list_head(7), nullptr) << "a kind past the five has no list";
}

// A tree whose kind is past the model files of the table is refused with one
// line and leaves no record; the kinds inside it are placed.
TEST_F(SmallObjects, ATreeKindPastTheModelTableIsRefused) {
    testing::internal::CaptureStderr();
    spawn(kProfileTree, 0x40, {0, 0, 0});      // kind 4
    spawn(kProfileTree, 0x30, {0, 0, 300 * kWhole});  // kind 3
    frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[tree] kind 4 is past the 4 model files of the table -- not placed"), std::string::npos) << err;
    EXPECT_EQ(tree_list_head(4), nullptr);
    EXPECT_EQ(tree_variant_count(3), 1u);
    EXPECT_EQ(live(kProfileTree).size(), 1u);
}

// A player touching a warp volume sets the local player's warp destination
// (bits 4-6 of its warp byte) once; a player already warping only marks the
// volume used.
TEST_F(SmallObjects, AWarpVolumeChoosesTheLocalPlayersDestination) {
    spawn(kProfileWarp, 0x2000 | 0x11, {0, 0, 0});  // destination 3, radius and height 128
    frame();
    const std::vector<dActor_c*> warps = live(kProfileWarp);
    ASSERT_EQ(warps.size(), 1u);
    auto* w = static_cast<daWarpkun_c*>(warps[0]);
    EXPECT_EQ(w->cylinder.radius, 128 * kWhole);
    EXPECT_EQ(w->cylinder.height, 128 * kWhole);
    EXPECT_EQ(w->cylinder.mask, 0x400000u);
    u8& warp = *game_player_warp_byte(0);
    warp = 0x81;
    w->cylinder.hitFlags = 0x400000;
    w->cylinder.hitOwnerId = the_player()->serialId;
    frame();
    EXPECT_EQ(warp, 0x81 | (3 << 4)) << "bits 4-6: the destination; the others kept";
}

// The invisible pole: 1.0 up to byte 10, then byte x 10.0 - 100.0, and its
// cylinder is registered every frame.
TEST_F(SmallObjects, ThePolesHeightAndCylinder) {
    EXPECT_EQ(daBar_c::HeightOf(0), kWhole);
    EXPECT_EQ(daBar_c::HeightOf(10), kWhole);
    EXPECT_EQ(daBar_c::HeightOf(11), 10 * kWhole);
    EXPECT_EQ(daBar_c::HeightOf(0x1FF), 2450 * kWhole) << "only byte 0 counts";
    spawn(kProfileInvisiblePole, 0x114, {0, 0, 0});
    frame();
    const std::vector<dActor_c*> poles = live(kProfileInvisiblePole);
    ASSERT_EQ(poles.size(), 1u);
    auto* pole = static_cast<daBar_c*>(poles[0]);
    EXPECT_EQ(pole->cylinder.height, 100 * kWhole);
    EXPECT_EQ(pole->cylinder.kind, 0x280000Cu);
    EXPECT_EQ(frame(), 1);
}

// A star creator acts on its first frame only: with a player within 100 units
// it creates its star; without one it vanishes and creates none.
TEST_F(SmallObjects, AStarCreatorWithNoPlayerOnItsFirstFrameVanishes) {
    struct Case {
        const char* name;
        fx32 distance;
        int stars;
    };
    const Case cases[] = {{"no player near", 400 * kWhole, 0}, {"a player at it", 50 * kWhole, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = enemy_world::made_count(kStar);
        the_player()->position = {0, 0, c.distance};
        spawn(kProfileStarCreator, 3, {0, 0, 0});
        frame();
        frame();
        EXPECT_TRUE(live(kProfileStarCreator).empty());
        EXPECT_EQ(enemy_world::made_count(kStar) - before, c.stars);
        // A player arriving later changes nothing.
        the_player()->position = {0, 0, 0};
        frame();
        EXPECT_EQ(enemy_world::made_count(kStar) - before, c.stars);
        for (dActor_c* s : live(kStar)) s->MarkForDestruction();
        frame();
    }
}

// Parameter 7 has a record but no cue cell: it is created, and its first
// frame destroys it with one line; parameter 8 has neither and is refused.
TEST_F(SmallObjects, SoundObjectSevenHasNoDispatchCell) {
    testing::internal::CaptureStderr();
    spawn(kProfileSoundObject, 7, {0, 0, 0});
    spawn(kProfileSoundObject, 8, {0, 0, 0});
    frame();
    frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(live(kProfileSoundObject).empty());
    EXPECT_NE(err.find("SOUND_OBJECT: param 7 has no dispatch cell (table is 0..6) -- destroying the emitter\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("param 8"), std::string::npos) << "8 is refused at creation, silently";
}

// A duck cue (parameter 3) moves the music to its volume target while its
// music plays, and gives the music back to full volume once another plays.
TEST_F(SmallObjects, ADuckCueLowersTheMusicAndGivesItBack) {
    MusicState& m = sound_entry_state().music_;
    const MusicState saved = m;
    m.musicCurrentId = 12;
    m.musicVolume = 127 << 12;
    spawn(kProfileSoundObject, 3, {0, 0, 0});
    frame();
    frame();
    ASSERT_EQ(live(kProfileSoundObject).size(), 1u);
    EXPECT_EQ(m.musicVolumeTarget, 40);
    EXPECT_EQ(m.musicFadeRate, (127 - 40) << 12);
    m.musicCurrentId = 13;
    frame();
    frame();
    EXPECT_TRUE(live(kProfileSoundObject).empty()) << "its music no longer plays";
    EXPECT_EQ(m.musicVolumeTarget, 127);
    m = saved;
}

// The beam exists only from 14 stars on and while bit 31 of the save record's
// word 1 is clear.
TEST_F(SmallObjects, TheLightBeamNeedsFourteenStars) {
    struct Case {
        const char* name;
        u8 stars_a, stars_b;  // the star bytes of two courses
        bool word1_bit31;
        bool made;
    };
    const Case cases[] = {
        {"13 stars", 0x7F, 0x3F, false, false},
        {"14 stars", 0x7F, 0x7F, false, true},
        {"14 stars, save word 1 negative", 0x7F, 0x7F, true, false},
    };
    auto* record = reinterpret_cast<SaveFileRecord*>(data_0209caa0());
    const SaveFileRecord saved = *record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(record->stars, 0, sizeof record->stars);
        record->stars[0] = c.stars_a;
        record->stars[1] = c.stars_b;
        record->fileFlags = c.word1_bit31 ? 0x80000000u : 0;
        spawn(kProfileLightBeam, 0, {0, 0, 0});
        frame();
        frame();
        EXPECT_EQ(live(kProfileLightBeam).size(), c.made ? 1u : 0u);
        for (dActor_c* a : live(kProfileLightBeam)) a->MarkForDestruction();
        frame();
    }
    *record = saved;
}

// A player touching the beam from in front of it in view mode 13 becomes its
// listener when the Player's own interaction test lets it take the action
// (standing with the attack button newly pressed, or already called into
// the talk with the beam); from behind, on a floor of another kind than the
// sunlit 13, or without the press, nothing happens.
TEST_F(SmallObjects, OnlyAPlayerFacingTheBeamInItsViewModeIsTaken) {
    auto* record = reinterpret_cast<SaveFileRecord*>(data_0209caa0());
    const SaveFileRecord saved = *record;
    std::memset(record->stars, 0xFF, 2);
    record->fileFlags = 0;
    enum How { kStanding, kPressed, kCalled };
    struct Case {
        const char* name;
        fx32 z;  // the beam faces +z
        u8 view;
        How how;
        bool taken;
    };
    const Case cases[] = {
        {"in front, view 13, called into the talk", 300 * kWhole, 13, kCalled, true},
        {"in front, view 13, standing and pressing", 300 * kWhole, 13, kPressed, true},
        {"in front, view 13, standing without a press", 300 * kWhole, 13, kStanding, false},
        {"behind, view 13", -300 * kWhole, 13, kCalled, false},
        {"in front, view 12", 300 * kWhole, 12, kCalled, false},
    };
    auto* pad = reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(0));
    ASSERT_NE(pad, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spawn(kProfileLightBeam, 0, {0, 0, 0});
        frame();
        const std::vector<dActor_c*> beams = live(kProfileLightBeam);
        ASSERT_EQ(beams.size(), 1u);
        auto* beam = static_cast<LightBeam*>(beams[0]);
        Player* p = the_player();
        p->position = {0, 0, c.z};
        p->mTalkActor = nullptr;
        p->mStep = 0;
        p->mCurrentState = reinterpret_cast<decltype(p->mCurrentState.get())>(
            player_state_object_by_index(c.how == kCalled ? ST_TALK : ST_WAIT));
        if (c.how == kCalled) {
            p->mTalkActor = beam;
            p->mTalkActorId = Player::LinkId(beam);
        }
        pad->pressed = c.how == kPressed ? player_moves::kKeyAttack : 0;
        p->mFloorKind = c.view;  // the kind of the floor the player stands on
        beam->cylinder.hitFlags = 0x8000000;
        beam->cylinder.hitOwnerId = p->serialId;
        frame();
        pad->pressed = 0;
        EXPECT_EQ(beam->listener.get() == p, c.taken);
        if (c.how == kPressed) EXPECT_EQ(p->mTalkActor.get() == beam, c.taken) << "the talk is begun with the beam";
        beam->MarkForDestruction();
        frame();
        p->mCurrentState = nullptr;
        p->mTalkActor = nullptr;
    }
    the_player()->mFloorKind = 0;
    *record = saved;
}

// The portrait: whole at 3600 and beyond, alpha 0 to 31 between 3060 and
// 3600, not drawn within 3060.
TEST_F(SmallObjects, ThePortraitFadesOutAsAPlayerComesNear) {
    EXPECT_EQ(AmarelPainting::AlphaAt(3600 * kWhole), 255);
    EXPECT_EQ(AmarelPainting::AlphaAt(9000 * kWhole), 255);
    EXPECT_EQ(AmarelPainting::AlphaAt(3060 * kWhole), 0);
    EXPECT_EQ(AmarelPainting::AlphaAt(100 * kWhole), 0);
    EXPECT_EQ(AmarelPainting::AlphaAt(3599 * kWhole), 31);
    EXPECT_EQ(AmarelPainting::AlphaAt(3330 * kWhole), 16);
    EXPECT_EQ(AmarelPainting::AlphaAt(3062 * kWhole), 0);
    spawn(kProfilePortrait, 0, {0, 0, 0});
    frame();
    const std::vector<dActor_c*> portraits = live(kProfilePortrait);
    ASSERT_EQ(portraits.size(), 1u);
    auto* portrait = static_cast<AmarelPainting*>(portraits[0]);
    the_player()->position = {0, 0, 3000 * kWhole};
    frame();
    EXPECT_EQ(portrait->alpha, 0);
    the_player()->position = {0, 0, 5000 * kWhole};
    frame();
    EXPECT_EQ(portrait->alpha, 255);
}

}  // namespace

