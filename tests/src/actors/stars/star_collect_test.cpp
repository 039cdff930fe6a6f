// A power star collected by a player: the touch that is refused while another
// collection runs or the player may not collect, the pick-up kinds, a course
// star's bookkeeping (save bit, freeze, event bits) through its rows to the
// end of the collection, the versus band that grows and shrinks per player
// (capped at one by the king target this program sets), the band byte that a
// player of number 4 or more does not have, the silver star's count shown,
// the versus star that grows and shrinks, and the star band's check line.
// The star trigger's armed touch is the one the star's own idle row collects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "diag/probes/adventure_probes.h"
#include "platform/env.h"
#include "src/framework/process_list.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/actor.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/versus/versus_services.h"
#include "src/versus/vs_rules.h"
#include "tests/support/fresh_process.h"
#include "tests/support/player_states.h"

namespace star_test {
extern std::vector<u16> g_spawned;
}

namespace {

// The versus stars the players hold, where the game sums them: player 0's
// count of the band, with at least one player taking part.
void vs_stars_obtained_set(u8 n) {
    std::memset(game_vs_star_counts(), 0, kVsPlayers);
    game_vs_star_counts()[0] = n;
    if (game_player_count() == 0) game_player_count_set(1);
}
constexpr fx32 kUnit = 4096;

constexpr u32 kCollectTouch = 0x400000;

Player* world_player(u8 number) {
    alignas(16) static u8 blocks[2][sizeof(Player)];
    auto* p = reinterpret_cast<Player*>(blocks[number & 1]);
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    ::new (static_cast<void*>(&p->actorNode)) ActorListNode();
    p->profileId = kPlayerProfile;
    p->serialId = 0x7000 + number;
    p->mPlayerNo = number;
    ActorListNode& n = p->actorNode;
    n.owner = p;
    n.next = nullptr;
    n.prev = actor_list_tail();
    if (actor_list_tail()) actor_list_tail()->next = &n;
    else actor_list_head() = &n;
    actor_list_tail() = &n;
    return p;
}

void leave(Player* p) {
    ActorListNode& n = p->actorNode;
    if (n.prev) n.prev->next = n.next;
    else actor_list_head() = n.next.get();
    if (n.next) n.next->prev = n.prev;
    else actor_list_tail() = n.prev.get();
    n.prev = n.next = nullptr;
}

// The player's own state moving on to the stage of the pick-up pose in which
// it holds the star up (kinds 1 and 2; kinds 0 and 3 at step 1).
void holds_star_up(Player* p) { p->mStep = p->mSpecialKind == 1 || p->mSpecialKind == 2 ? 2 : 1; }

class StarCollectTest : public testing::Test {
protected:
    void SetUp() override {
        star_test::g_spawned.clear();
        actor_flag_mask() = 0;
        game_level_words().versus_mode = 0;
        ClearEventBit(30);
        ClearEventBit(29);
        std::memset(game_vs_star_counts(), 0, kVsPlayers);
        star_collect_words() = {};
    }
    void TearDown() override {
        for (dActor_c* a : made) a->MarkForDestruction();
        for (Player* p : players) leave(p);
        actor_flag_mask() = 0;
        game_level_words().versus_mode = 0;
        ClearEventBit(30);
        ClearEventBit(29);
    }
    PowerStar* star(u8 id, u32 kind, u16 profile = kProfileStar) {
        void* block = low_map(sizeof(PowerStar));
        std::memset(block, 0, sizeof(PowerStar));
        dActor_c* a = new (block) dActor_c();
        a->profileId = profile;
        PowerStar* s = static_cast<PowerStar*>(a);
        ::new (&s->cylinder) dCcAcPos_c();
        ::new (&s->checker) dBgCh_Actr();
        s->modelNormal.ModelAnim::Construct();
        s->modelCollected.ModelAnim::Construct();
        s->shadow.Construct();
        s->checker.actor = s;
        s->starId = id;
        s->kind = kind;
        s->state = kStarIdle;
        s->homeState = kStarIdle;
        s->trackSlot = kStarNoTrackSlot;
        s->cameraStep = kStarCameraIdle;
        s->classVector = {kUnit, kUnit, kUnit};
        made.push_back(s);
        return s;
    }
    Player* player(u8 number) {
        Player* p = world_player(number);
        players.push_back(p);
        return p;
    }
    static void touch(PowerStar* s, const Player* p, u32 flags = kCollectTouch) {
        s->cylinder.hitFlags = flags;
        s->cylinder.hitOwnerId = p->serialId;
    }
    static s8 band(int player) { return s8(game_vs_star_counts()[player]); }
    std::vector<dActor_c*> made;
    std::vector<Player*> players;
};

}  // namespace


TEST_F(StarCollectTest, ATouchIsRefusedWhileAnotherCollectionRunsOrThePlayerMayNotCollect) {
    struct Case {
        const char* what;
        bool collecting, blocked;
        u32 flags;
        u32 row;
    };
    const Case cases[] = {
        {"a plain touch", false, false, kCollectTouch, kStarPickedUp},
        {"another collection under way", true, false, kCollectTouch, kStarIdle},
        {"the player may not collect", false, true, kCollectTouch, kStarIdle},
        {"a touch without the collect bit", false, false, 0x8000, kStarIdle},
        {"no touch", false, false, 0, kStarIdle},
    };
    for (const Case& c : cases) {
        SetUp();
        Player* p = player(0);
        p->mCollecting = c.blocked ? 1 : 0;
        if (c.collecting) SetEventBit(30);
        PowerStar* s = star(3, 0);
        touch(s, p, c.flags);
        if (!c.flags) s->cylinder.hitOwnerId = 0;
        s->StateIdle();
        EXPECT_EQ(s->state, c.row) << c.what;
        EXPECT_EQ(s->collector.get() != nullptr, c.row == kStarPickedUp) << c.what;
        TearDown();
        made.clear();
        players.clear();
    }
}

TEST_F(StarCollectTest, TheStarTriggerArmsTheTouchThatTheStarsOwnRowCollects) {
    Player* p = player(0);
    PowerStar* s = star(3, 0);
    // The probe looks on the behaviour list, where created processes stand.
    p->nodeA.owner = p;
    s->nodeA.owner = s;
    ProcessList::Append(process_list_behaviour(), &s->nodeA);
    ProcessList::Append(process_list_behaviour(), &p->nodeA);
    env_set("VORNAX_STAR_TRIGGER", "0");  // 0 stands for frame 120
    testing::internal::CaptureStderr();
    probe_star_trigger(119);
    EXPECT_EQ(s->cylinder.hitFlags, 0u) << "not before its frame";
    probe_star_trigger(120);
    const std::string text = testing::internal::GetCapturedStderr();
    env_unset("VORNAX_STAR_TRIGGER");
    ProcessList::Remove(process_list_behaviour(), &p->nodeA);
    ProcessList::Remove(process_list_behaviour(), &s->nodeA);
    char want[300];
    std::snprintf(want, sizeof want,
                  "  [startrig] f120 armed the touch: star %p (kind=0 state=4 idx=3) +0x134 = player uid 0x%x, +0x130 "
                  "|= 0x400000; func_ov002_020e930c runs the real collect handler this frame\n",
                  static_cast<void*>(s), p->serialId);
    EXPECT_EQ(text, want);
    EXPECT_EQ(s->cylinder.hitOwnerId, p->serialId);
    s->StateIdle();
    EXPECT_EQ(s->state, kStarPickedUp) << "the star's own row took the touch";
    EXPECT_EQ(s->collector.get(), p);
}

TEST_F(StarCollectTest, ThePickupKindFollowsTheStarAndTheMode) {
    struct Case {
        const char* what;
        u8 id;
        u16 profile;
        u32 home;
        bool versus;
        u8 kind;
    };
    const Case cases[] = {
        {"star 8", 8, kProfileStar, kStarIdle, true, 3},
        {"versus", 3, kProfileStar, kStarIdle, true, 2},
        {"silver", 3, kProfileSilverStarActor, kStarIdle, false, 2},
        {"a marker's waiting star", 3, kProfileStar, kStarWaitMarker, false, 2},
        {"the first star", 0, kProfileStar, kStarIdle, false, 1},
        {"another course star", 3, kProfileStar, kStarIdle, false, 0},
    };
    for (const Case& c : cases) {
        game_level_words().versus_mode = c.versus ? 1 : 0;
        PowerStar* s = star(c.id, 0, c.profile);
        s->homeState = c.home;
        EXPECT_EQ(s->PickupKind(), c.kind) << c.what;
    }
}

TEST_F(StarCollectTest, ACourseStarIsSavedFrozenHeldUpAndFinished) {
    Player* p = player(0);
    PowerStar* s = star(0, 0);
    const bool before = SaveData::IsStarCollectedHere(0);
    *game_last_collected_star() = -1;
    touch(s, p);
    s->StateIdle();
    ASSERT_EQ(s->state, kStarPickedUp);
    EXPECT_EQ(*game_last_collected_star(), 0) << "the star saved";
    EXPECT_EQ(star_collect_words().lastStarId, 0);
    EXPECT_EQ(star_collect_words().newStar, before ? 0 : 1);
    EXPECT_TRUE(TestGlobalFlagBit(30)) << "no other star may be collected meanwhile";
    EXPECT_FALSE(TestGlobalFlagBit(29)) << "the first star's pick-up is of kind 1";
    EXPECT_TRUE(actor_flag_mask() & kStarFreeze);
    EXPECT_TRUE(p->actorFlags & kStarFreeze);
    EXPECT_TRUE(s->actorFlags & kStarFreeze);
    EXPECT_EQ(p->mSpecialKind, 1);
    EXPECT_EQ(p->mEventMessage, 390) << "the first star's music";

    // Row 5 holds the star up over the player while it lands in its pick-up
    // state (a star caught in the air), takes it into the pose once the player
    // stands in it, and falls from a player who has left the state.
    p->position = {10 * kUnit, 20 * kUnit, 30 * kUnit};
    s->RunRow();
    ASSERT_EQ(s->state, kStarPickedUp) << "a player landing in its pick-up state holds the star up";
    EXPECT_EQ(s->position.y, 20 * kUnit + 200 * kUnit) << "200.0 over the player";
    p->ChangeState(ST_WALK);
    s->RunRow();
    EXPECT_EQ(s->state, kStarLoose) << "a player who left its pick-up state lets go";
    s->state = kStarPickedUp;
    ASSERT_EQ(p->StartPickupState(1, 390, false), 1);
    holds_star_up(p);
    s->RunRow();
    ASSERT_EQ(s->state, kStarRaise);
    EXPECT_EQ(s->position.y, 20 * kUnit + 30 * kUnit) << "held 30.0 above the player";
    EXPECT_TRUE(s->starFlags & kStarVisible);
    s->RunRow();
    ASSERT_EQ(s->state, kStarPresent);

    // The presentation waits while the player holds its pose, then the
    // after-collect steps; with no after-star choice the star waits in step 2.
    s->RunRow();
    EXPECT_EQ(s->state, kStarPresent);
    p->mStep = 0;
    s->RunRow();
    ASSERT_EQ(s->state, kStarAfterCollect);
    EXPECT_EQ(s->afterStep, 2);
    EXPECT_FALSE(p->actorFlags & kStarFreeze) << "the collector runs again";
    s->RunRow();
    EXPECT_EQ(s->afterStep, 2);
    EXPECT_TRUE(TestGlobalFlagBit(30));
}

// A course's second star stays in its presentation (row 7) with the world
// frozen until the level ends: the star's clean-up, as the level goes, ends
// the collection, so the next level starts unfrozen (on the old code the
// freeze outlived the level and every actor of the next one stood still). A
// star that is not being collected leaves another's collection as it stands.
TEST_F(StarCollectTest, ALevelEndingUnderAPresentationTakesTheFreezeWithIt) {
    Player* p = player(0);
    PowerStar* s = star(1, 0);
    touch(s, p);
    s->StateIdle();
    holds_star_up(p);
    s->RunRow();  // 5
    s->RunRow();  // 6
    s->RunRow();  // 7
    s->RunRow();
    ASSERT_EQ(s->state, kStarPresent) << "a second star waits in its presentation";
    ASSERT_TRUE(actor_flag_mask() & kStarFreeze);

    PowerStar* idle = star(2, 0);
    idle->CleanupResources();
    EXPECT_TRUE(actor_flag_mask() & kStarFreeze) << "a star that was not being collected";
    EXPECT_TRUE(TestGlobalFlagBit(30));

    s->CleanupResources();
    EXPECT_FALSE(actor_flag_mask() & kStarFreeze) << "the next level runs";
    EXPECT_FALSE(p->actorFlags & kStarFreeze);
    EXPECT_FALSE(TestGlobalFlagBit(30)) << "the next level's stars can be collected";
    EXPECT_FALSE(TestGlobalFlagBit(29));
}

TEST_F(StarCollectTest, TheAfterStarChoiceOpensTheMessageOrOnlyRestoresTheMusic) {
    struct Case {
        u8 event;
        u8 step;
    };
    const Case cases[] = {{1, 3}, {2, 4}, {0, 2}, {3, 2}};
    for (const Case& c : cases) {
        SetUp();
        Player* p = player(0);
        PowerStar* s = star(0, 0);
        touch(s, p);
        s->StateIdle();
        star_collect_words().afterStarEvent = c.event;  // set by an object during the collection
        holds_star_up(p);
        s->RunRow();  // 5
        s->RunRow();  // 6
        s->RunRow();  // 7: the choice is taken
        p->mStep = 0;
        s->RunRow();  // 7 -> 11
        s->RunRow();
        EXPECT_EQ(s->afterStep, c.step) << int(c.event);
        EXPECT_EQ((p->mStateFlags & 0x800) != 0, c.event == 1) << "the message wait";
        if (c.step == 4) {
            s->RunRow();  // no milestone message: step 6
            s->RunRow();
            EXPECT_FALSE(TestGlobalFlagBit(30)) << "the collection is over";
            EXPECT_FALSE(actor_flag_mask() & kStarFreeze);
            EXPECT_FALSE(s->starFlags & kStarVisible);
        }
        TearDown();
        made.clear();
        players.clear();
    }
}

TEST_F(StarCollectTest, TheVersusBandGrowsAndShrinksPerPlayer) {
    game_level_words().versus_mode = 1;
    Player* p0 = player(0);
    Player* p1 = player(1);
    PowerStar* a = star(3, 0);
    touch(a, p1);
    a->StateIdle();
    EXPECT_EQ(band(1), 1);
    EXPECT_EQ(band(0), 0);
    EXPECT_FALSE(actor_flag_mask() & kStarFreeze) << "no freeze in a match";
    EXPECT_FALSE(TestGlobalFlagBit(30));
    // Player 1 leaves its pick-up state before its pose: the star falls and
    // the count goes.
    p1->ChangeState(ST_WALK);
    a->RunRow();
    EXPECT_EQ(a->state, kStarLoose);
    EXPECT_EQ(a->velocity.y, 32 * kUnit);
    EXPECT_EQ(a->horzSpeed, 12 * kUnit);
    EXPECT_EQ(band(1), 0);
    // Player 0 holding two stars holds three after its pick-up.
    game_vs_star_counts()[0] = 2;
    PowerStar* b = star(3, 0);
    touch(b, p0);
    b->StateIdle();
    holds_star_up(p0);
    b->RunRow();
    EXPECT_EQ(b->state, kStarRaise);
    EXPECT_EQ(band(0), 3);
    EXPECT_EQ(band(1), 0);
}

TEST_F(StarCollectTest, TheKingTargetCapsAHeldCountAtOne) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_VS_KING_TARGET", "1");
        c.eq(vs_king_target(), 1, "the target read");
        game_level_words().versus_mode = 1;
        Player* p = player(0);
        game_vs_star_counts()[0] = 2;
        PowerStar* s = star(3, 0);
        touch(s, p);
        s->StateIdle();
        c.eq(int(band(0)), 3, "the pick-up adds one");
        holds_star_up(p);
        s->RunRow();
        c.eq(s->state, u32(kStarRaise), "raised");
        c.eq(int(band(0)), 1, "capped at one");
    });
}

TEST_F(StarCollectTest, APlayerOfNumberFourOrMoreHasNoBandByte) {
    game_level_words().versus_mode = 1;
    u8* counts = game_vs_star_counts();
    std::memset(counts, 7, kVsPlayers);
    Player* p = player(4);
    PowerStar* s = star(3, 0);
    touch(s, p);
    s->StateIdle();
    ASSERT_EQ(s->state, kStarPickedUp);
    holds_star_up(p);
    s->RunRow();
    EXPECT_EQ(s->state, kStarRaise);
    for (int i = 0; i < kVsPlayers; ++i) EXPECT_EQ(counts[i], 7) << "byte " << i;
    EXPECT_EQ(star_band_byte(p), nullptr);
}

TEST_F(StarCollectTest, ASilverStarShowsItsCountAsTheCollectionEnds) {
    struct Case {
        const char* what;
        s8 before;
        u16 frame;  // the presentation frame that ends it; 0: it waits
        s8 after;
    };
    const Case cases[] = {
        {"a fourth makes five at once", 4, 1, 5},
        {"a full count waits", 5, 0, 5},
        {"another adds one at frame 5", 1, 5, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        Player* p = player(0);
        game_vs_star_counts()[0] = u8(c.before);
        PowerStar* s = star(3, 0, kProfileSilverStarActor);
        touch(s, p);
        s->StateIdle();
        holds_star_up(p);
        s->RunRow();  // 5
        s->RunRow();  // 6
        u16 ended = 0;
        for (int f = 0; f < 8 && !ended; ++f) {
            s->RunRow();
            if (!TestGlobalFlagBit(30)) ended = s->frameCount;
        }
        EXPECT_EQ(ended, c.frame) << c.what;
        EXPECT_EQ(band(0), c.after) << c.what;
        const bool number = std::count(star_test::g_spawned.begin(), star_test::g_spawned.end(), u16(330)) == 1;
        EXPECT_EQ(number, c.frame != 0) << c.what;
        TearDown();
        made.clear();
        players.clear();
    }
}

TEST_F(StarCollectTest, AVersusStarGrowsWhileItQualifiesAndShrinksAfterwards) {
    // Five stars obtained: a star of the level grows from nothing.
    vs_stars_obtained_set(5);
    PowerStar* s = star(3, 6);
    s->classVector = {0, 0, 0};
    int frames = 0;
    while (s->classVector.x != kUnit && frames < 200) {
        s->StepVersusStar();
        ++frames;
    }
    EXPECT_EQ(frames, 20 + 10 + 16) << "the limit, ten frames, then 1/16 a frame";
    EXPECT_TRUE(s->starFlags & kStarGrown);
    EXPECT_EQ(s->cameraStep, 100);
    EXPECT_TRUE(actor_flag_mask() & kStarFreeze);
    s->StepVersusStar();
    EXPECT_EQ(s->scaleTimer, 61);

    // It stops qualifying: 61 frames at full size, 16 held, then 16 to nothing.
    vs_stars_obtained_set(4);
    actor_flag_mask() = 0;
    frames = 0;
    while (s->classVector.x != 0 && frames < 400) {
        s->StepVersusStar();
        ++frames;
    }
    EXPECT_EQ(frames, 61 + 16 + 16);
    EXPECT_FALSE(s->starFlags & kStarGrown);
    EXPECT_TRUE(s->cylinder.kind & 1) << "cylinder off";

    // A marker's star without the kept bit never grows.
    PowerStar* m = star(4, 6);
    m->starFlags |= kStarFromMarker;
    m->classVector = {0, 0, 0};
    vs_stars_obtained_set(5);
    for (int i = 0; i < 100; ++i) m->StepVersusStar();
    EXPECT_EQ(m->classVector.x, 0);
}

TEST_F(StarCollectTest, AStarBandThatIsNotContiguousPrintsItsLine) {
    u8 bytes[8] = {};
    EXPECT_EQ(check_vs_star_band_at(&bytes[0], &bytes[1]), 1);
    EXPECT_EQ(check_vs_star_band(), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_vs_star_band_at(&bytes[0], &bytes[4]), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "  [vs] STAR BAND NOT CONTIGUOUS: f311 at f310+4 (want 1) -- NumVsStarsObtained reads bytes no "
                   "writer touches for players 1..3\n");
}
