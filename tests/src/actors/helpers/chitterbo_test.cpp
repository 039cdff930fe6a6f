// The monkey's talk, carry and return states frame by frame, with the
// Player's own talk, hold and release: the thief taking a player's cap and
// letting go, the star keeper asking to lead the way only at home, the held
// states' throws, and the return home after a flight.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "hosting/message/message_box.h"
#include "hosting/message/message_services.h"
#include "platform/fixed_memory.h"
#include "src/actors/enemy/chitterbo.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/chitterbo_services.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/collision/kcl.h"
#include "src/framework/actor.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "tests/src/actors/helpers/helper_recorders.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/player_states.h"

using namespace course_rec;

namespace {

// Holds the states passed to Chitterbo_ChangeState, in order. The tests compare the whole vector,
// so an extra or repeated change fails a case just as a wrong state does.
std::vector<s32> g_changes;
int g_contacts = 0, g_textures = 0, g_anims = 0;

}  // namespace

// The class's own pieces, recorded.
void Chitterbo_ChangeState(daMky_c* m, s32 state) {
    // Only the number and the step are set here and no entry code of the new state runs, so
    // whatever else a test finds changed was done by the tick itself.
    g_changes.push_back(state);
    m->stateNumber = u8(state);
    m->step = 0;
}
// These three only count their calls. A tick that leaves early is told from a full one by the
// counts, as when the star keeper is let go and g_textures stays 0.
void Chitterbo_ContactStep(daMky_c*) { ++g_contacts; }
void Chitterbo_AnimStep(daMky_c*) { ++g_anims; }
void Chitterbo_AdvanceTexture(daMky_c*) { ++g_textures; }

namespace {

// Only the state pointer is swapped and no state code runs, so a caller sets the fields that go
// with the state itself, as called() does for the talk.
void in_state(Player* p, u32 state) {
    p->mCurrentState = reinterpret_cast<decltype(p->mCurrentState.get())>(player_state_object_by_index(state));
}

struct Chitterbo : ::testing::Test {
    daMky_c* monkey = nullptr;
    Player* player = nullptr;

    // Besides gtest, the tests with several cases call this again in mid-test. It makes a new
    // monkey and player and empties the records, so settings of an earlier case are lost and must
    // be made again after it.
    void SetUp() override {
        clear_records();
        g_changes.clear();
        g_contacts = g_textures = g_anims = 0;
        message_box_state().answer = 0;
        void* block = low_map(sizeof(daMky_c));
        // The tests count on zeros in the fields not set below. The first tick of a grabbed or
        // held monkey, for instance, starts from step 0 without the test setting it.
        std::memset(block, 0, sizeof(daMky_c));
        monkey = ::new (block) daMky_c();
        monkey->position = {0, 0, 0};
        // Home lies 100 units above the origin, and the distance cases are measured from there: a
        // monkey at y = -200 is 300 below its home, while one at the origin is 100 below and still
        // counts as at home.
        monkey->home = {0, 100 * U, 0};
        monkey->area = 3;
        void* pblock = low_map(sizeof(Player));
        std::memset(pblock, 0, sizeof(Player));
        // The block has the size of a Player, but only its dActor_c part is constructed. The
        // Player fields are the zeroed bytes, and each test fills in those that its tick reads.
        player = static_cast<Player*>(::new (pblock) dActor_c());
        player->profileId = 191;
        player->position = {50 * U, 0, 200 * U};
        // A yaw other than the monkey's 0, so that the thief turning to face as its talker can be
        // seen.
        player->rotation[1] = 0x4000;
        monkey->talker = player;
    }
    // The message box state is global and outlives the fixture, so an answer left in it would be
    // there for the next test.
    void TearDown() override { message_box_state().answer = 0; }

    // The player in its talk with the monkey, at the talk's start (what an
    // accepted grab leaves).
    void called() {
        // The talk is tied to the monkey by both the pointer and the id, and starts at step 0. The
        // monkey's next tick can then put its message into mEventMessage.
        in_state(player, ST_TALK);
        player->mTalkActor = monkey;
        player->mTalkActorId = Player::LinkId(monkey);
        player->mStep = 0;
    }
    // The talk over, with this answer in the box.
    void talk_over(u8 answer) {
        // Leaving ST_TALK is what the waiting monkey takes as the end of the talk. The answer is
        // set along with it, before the next tick reads it.
        in_state(player, ST_WAIT);
        message_box_state().answer = answer;
    }
};

// ---- The thief grabbed to talk ----

TEST_F(Chitterbo, TheThiefTakesTheCapOfAPlayerPlayingAnotherCharacter) {
    // own goes into mCharacter and current into param. The cap is lost only when the two differ.
    struct Case {
        const char* what;
        u8 own, current;
        bool capLost;
    };
    const Case cases[] = {
        {"a borrowed character: its cap is lost", 0, 2, true},
        {"its own character: the presence bit instead", 1, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh start for each case, as the check below wants exactly one spawn.
        SetUp();
        monkey->profileId = kChitterboThief;
        monkey->capFlag = 1;
        monkey->actorFlags = kMonkeyCarried;
        player->mCharacter = k.own;
        player->param = k.current;
        called();
        monkey->TickGrabbedThief();
        EXPECT_EQ(monkey->rotation[1], 0x4000) << "facing as the talker";
        EXPECT_EQ(monkey->motionAngle[1], 0x4000);
        ASSERT_EQ(g_spawned.size(), 1u);
        EXPECT_EQ(g_spawned[0].id, 269);
        // The character sits above the low byte and the kind in it: character 2 gives 2 * 256 + 2
        // = 514, character 1 gives 258. The cap given back in the held test has 5 in the low byte
        // instead.
        EXPECT_EQ(g_spawned[0].param, k.current * 256u + 2);
        EXPECT_EQ(g_spawned[0].area, 3);
        EXPECT_EQ(monkey->keptCharacter, k.current);
        EXPECT_EQ(player->mCapLost, k.capLost ? 1 : 0);
        // Kept for the end of the talk: with 0 here the release also starts the player's change
        // back, as the next test shows.
        EXPECT_EQ(monkey->talkerOwnCharacter, k.own == k.current ? 1 : 0);
        // Step 1 ran in the same frame: the talk started with message 190,
        // restoring the music after it.
        EXPECT_EQ(monkey->step, 2);
        EXPECT_EQ(player->mEventMessage, 190);
        EXPECT_EQ(player->mEventFlag, 2 << 2);
        EXPECT_EQ(g_sounds, std::vector<u32>{209});
        EXPECT_EQ(g_textures, 1);
    }
}

TEST_F(Chitterbo, WithTheCapTheTalkerLetsGoForGoodAndChangesBack) {
    monkey->profileId = kChitterboThief;
    monkey->capFlag = 1;
    monkey->talkerOwnCharacter = 0;
    monkey->step = 2;
    // The keep-linked flag is set on purpose. The release has to empty mHeldObj in spite of it,
    // and the flag must still be there afterwards.
    monkey->actorFlags = kMonkeyCarried | kMonkeyKeepLinked;
    player->mCharacter = 0;
    player->param = 2;
    player->mHeldObj = monkey;
    // 9 is neither the own character 0 nor the played 2, so finding 0 at the end shows that the
    // field was written.
    player->mHatCharacter = 9;
    called();
    // Three ticks are followed here: the first waits because the player is still in ST_TALK, the
    // second lets go and moves to step 3, the third leaves for state 2.
    monkey->TickGrabbedThief();
    EXPECT_EQ(monkey->step, 2) << "the talk still runs";
    talk_over(0);
    monkey->TickGrabbedThief();
    EXPECT_EQ(monkey->step, 3);
    EXPECT_EQ(player->mHeldObj.get(), nullptr) << "let go although the monkey keeps its link flag";
    EXPECT_EQ(monkey->actorFlags & kMonkeyKeepLinked, kMonkeyKeepLinked) << "set again after the call";
    EXPECT_EQ(monkey->actorFlags & kMonkeyCarried, 0u);
    monkey->TickGrabbedThief();
    EXPECT_EQ(g_changes, std::vector<s32>{2}) << "off it jumps";
    EXPECT_EQ(monkey->returnState, 1);
    EXPECT_EQ(monkey->talker.get(), nullptr);
    EXPECT_EQ(player->mHatCharacter, 0) << "the change back to its own character began";
    EXPECT_EQ(player->mChangePhase, 1);
}

TEST_F(Chitterbo, GivingTheCapBackPutsItAtTheTalkerAndTheThiefFlees) {
    monkey->profileId = kChitterboThief;
    // The cap flag picks the way out of step 3 once the monkey is no longer carried: 1 led to
    // state 2 in the test before, 0 leads to state 10.
    monkey->capFlag = 0;
    monkey->step = 3;
    monkey->keptCap = 0;
    monkey->actorFlags = 0;
    monkey->TickGrabbedThief();
    EXPECT_EQ(g_changes, std::vector<s32>{10});
    EXPECT_EQ(monkey->talker.get(), nullptr);
    // Still carried: it waits.
    SetUp();
    monkey->step = 3;
    // The carried flag alone holds the monkey in step 3, so no state change may be recorded.
    monkey->actorFlags = kMonkeyCarried;
    monkey->TickGrabbedThief();
    EXPECT_TRUE(g_changes.empty());
}

TEST_F(Chitterbo, ABusyTalkerKeepsTheThiefWaitingUntilItIsLetGo) {
    monkey->profileId = kChitterboThief;
    monkey->step = 4;
    monkey->capFlag = 0;
    // The giant form is what makes the talker busy. Step 4 stays as it is while it lasts, and the
    // first tick after it ends goes back to step 0 with the cap flag turned from 0 to 1.
    player->mGiantForm = 1;
    monkey->actorFlags = kMonkeyCarried;
    monkey->TickGrabbedThief();
    EXPECT_EQ(monkey->step, 4);
    EXPECT_TRUE(g_changes.empty()) << "still grabbed";
    player->mGiantForm = 0;
    monkey->TickGrabbedThief();
    EXPECT_EQ(monkey->step, 0);
    EXPECT_EQ(monkey->capFlag, 1) << "the cap flag flips";
    SetUp();
    monkey->step = 5;
    // The monkey is still carried, yet with this further bit step 5 no longer waits: it drops its
    // talker and goes to state 10.
    monkey->actorFlags = kMonkeyCarried | 0x2000;
    monkey->TickGrabbedThief();
    EXPECT_EQ(g_changes, std::vector<s32>{10}) << "no longer grabbed to talk";
    EXPECT_EQ(monkey->talker.get(), nullptr);
}

// ---- The star keeper grabbed to talk ----

TEST_F(Chitterbo, TheStarKeeperAsksOnlyAtHomeAndFollowsTheAnswer) {
    struct Case {
        const char* what;
        Vec3 at;
        bool asks;
    };
    // The second case is at home height and differs only in z, the third differs only in height.
    // Each shows that its own distance is enough to stop the question.
    const Case cases[] = {
        {"at home", {0, 0, 0}, true},
        {"1300.0 away", {0, 100 * U, 1300 * U}, false},
        {"300.0 below the home height", {0, -200 * U, 0}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        monkey->profileId = kChitterboStar;
        monkey->position = k.at;
        monkey->actorFlags = kMonkeyCarried;
        called();
        monkey->TickGrabbedStar();
        // The timer is loaded whether or not the question is asked; the answer "no" below then
        // waits on it.
        EXPECT_EQ(monkey->waitTimer, 60);
        EXPECT_EQ(monkey->step, k.asks ? 1 : 0);
        EXPECT_EQ(player->mEventMessage, k.asks ? 192 : 0);
    }
    // The answers.
    for (u8 a : {u8(1), u8(2)}) {
        SCOPED_TRACE(int(a));
        SetUp();
        monkey->profileId = kChitterboStar;
        monkey->actorFlags = kMonkeyCarried;
        called();
        monkey->TickGrabbedStar();
        ASSERT_EQ(monkey->step, 1);
        // The grab is recorded on the player's side as well, so that the "yes" can be seen to
        // empty it.
        player->mHeldObj = monkey;
        talk_over(a);
        monkey->TickGrabbedStar();
        if (a == 1) {
            EXPECT_EQ(g_changes, std::vector<s32>{8}) << "yes: it leads the way";
            EXPECT_EQ(player->mHeldObj.get(), nullptr);
            continue;
        }
        EXPECT_EQ(monkey->step, 2) << "no: it waits";
        monkey->actorFlags = kMonkeyCarried;  // the release left it carried
        // The count starts at 1 for the tick that took the answer, so 59 more ticks make up the
        // 60. The limit of 100 ends the loop if step 2 is never left.
        int frames = 1;
        while (monkey->step == 2 && frames < 100) {
            monkey->TickGrabbedStar();
            ++frames;
        }
        EXPECT_EQ(monkey->step, 0);
        EXPECT_EQ(frames, 60) << "the wait timer's 60 frames";
    }
}

TEST_F(Chitterbo, LetGoTheStarKeeperGoesHomeOrWalksBack) {
    for (bool home : {true, false}) {
        SCOPED_TRACE(home ? "at home" : "away");
        SetUp();
        monkey->profileId = kChitterboStar;
        monkey->position = home ? Vec3{0, 0, 0} : Vec3{0, 0, 5000 * U};
        // Without the carried flag the tick only picks a state: 1 at home, 9 for the walk back
        // from 5000 units away. It returns before the texture step.
        monkey->actorFlags = 0;
        monkey->TickGrabbedStar();
        EXPECT_EQ(g_changes, std::vector<s32>{home ? 1 : 9});
        EXPECT_EQ(monkey->talker.get(), nullptr);
        EXPECT_EQ(g_textures, 0) << "nothing else that frame";
    }
}

// ---- Held ----

TEST_F(Chitterbo, TheHeldThiefTalksAndGivesTheCapBackWhenThrown) {
    monkey->profileId = kChitterboThief;
    monkey->capFlag = 1;
    monkey->keptCharacter = 2;
    monkey->returnState = 0;
    monkey->actorFlags = kEnemyHeld;
    player->position = {70 * U, 30 * U, -10 * U};
    // The first tick puts the monkey at the player's position and moves on to step 1. It stays
    // there until the player is in its talk.
    monkey->TickHeldThief();
    EXPECT_EQ(monkey->position.x, 70 * U) << "in the player's hands";
    EXPECT_EQ(monkey->step, 1);
    called();
    monkey->TickHeldThief();
    EXPECT_EQ(player->mEventMessage, 194);
    EXPECT_EQ(monkey->step, 2);
    talk_over(0);
    monkey->TickHeldThief();
    EXPECT_EQ(monkey->step, 3);
    monkey->TickHeldThief();
    EXPECT_TRUE(g_changes.empty()) << "waits for the throw";
    // The thrown bit is added to the held one. Step 3 had ended the talk but did nothing more
    // until this bit came.
    monkey->actorFlags |= kEnemyThrown;
    monkey->TickHeldThief();
    ASSERT_EQ(g_spawned.size(), 1u);
    EXPECT_EQ(g_spawned[0].param, 2u * 256 + 5) << "the cap given back";
    EXPECT_EQ(g_spawned[0].at.x, 70 * U) << "at the player";
    EXPECT_EQ(monkey->capFlag, 0);
    // State 7 is entered at once, while 10 is only stored: returnState is the state that the
    // flight goes on to when it lands.
    EXPECT_EQ(monkey->returnState, 10);
    EXPECT_EQ(g_changes, std::vector<s32>{7});
    // Let go before it was taken up: back to its return state.
    SetUp();
    // 4 is the zeroed field's replacement, so seeing it in g_changes shows that the state came
    // from returnState.
    monkey->returnState = 4;
    monkey->actorFlags = 0;
    monkey->TickHeldThief();
    EXPECT_EQ(g_changes, std::vector<s32>{4});
    EXPECT_EQ(monkey->talker.get(), nullptr);
}

TEST_F(Chitterbo, TheHeldStarKeeperAsksAtHomeAndAThrowSendsItFlying) {
    monkey->profileId = kChitterboStar;
    monkey->actorFlags = kEnemyHeld;
    // The player is moved to the origin, a spot that counted as home for the grabbed monkey, so
    // that the question is asked.
    player->position = {0, 0, 0};
    monkey->TickHeldStar();
    EXPECT_EQ(monkey->step, 1);
    called();
    monkey->TickHeldStar();
    EXPECT_EQ(player->mEventMessage, 193);
    EXPECT_EQ(monkey->waitTimer, 60);
    EXPECT_EQ(monkey->step, 2);
    player->mHeldObj = monkey;
    talk_over(1);
    monkey->TickHeldStar();
    // A "yes" to the grabbed monkey went straight to state 8. From the player's hands it goes
    // through state 7 first, with 8 kept for the landing.
    EXPECT_EQ(monkey->returnState, 8);
    EXPECT_EQ(g_changes, std::vector<s32>{7});
    SetUp();
    monkey->profileId = kChitterboStar;
    monkey->actorFlags = kEnemyHeld | kEnemyThrown;
    // The throw must overwrite this 9 with 1, even though no talk has taken place.
    monkey->returnState = 9;
    monkey->TickHeldStar();
    EXPECT_EQ(monkey->returnState, 1);
    EXPECT_EQ(g_changes, std::vector<s32>{7});
}

// ---- Flying ----

// A floor at y = 0 over x and z in -2000..2000: the stage's own (no owner) or
// an actor's mesh.
void register_stage_floor(dActor_c* owner = nullptr) {
    // The caller resets the collision world before and after using this floor, so that the mesh of
    // one case is not met by the next.
    std::vector<kcl_fixture::Tri> t;
    const double f0[3] = {-2000, 0, -2000}, f1[3] = {-2000, 0, 2000}, f2[3] = {2000, 0, 2000},
                 f3[3] = {2000, 0, -2000};
    kcl_fixture::quad(&t, f0, f1, f2, f3, 1);
    kcl_fixture::Options o;
    // A cube of 2^13 = 8192 units starting at -4096 reaches to 4096 on each axis, which takes in
    // the whole floor of -2000..2000.
    o.origin[0] = o.origin[1] = o.origin[2] = -4096;
    o.size_log2 = 13;
    o.top_shift = 10;
    const std::vector<uint8_t> bytes = kcl_fixture::build(t, o);
    void* block = low_map(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    // Relocation works on the copy in the low block, so it comes after the memcpy and before the
    // mesh is given the file.
    kcl_relocate(block);
    // The added sizeof(CLPS) is the room for the second of the two entries filled in below.
    auto* clps = static_cast<ClpsTable*>(low_map(sizeof(ClpsTable) + sizeof(CLPS)));
    std::memcpy(clps->magic, "CLPS", 4);
    clps->entrySize = sizeof(CLPS);
    clps->entryCount = 2;
    clps->entries[0] = {kClpsDefaultLow, kClpsDefaultHigh};
    const CLPS floor{kClpsDefaultLow, kClpsDefaultHigh};
    std::memcpy(&clps->entries[1], &floor, sizeof floor);
    auto* mesh = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
    dBgW_Kc::SetFile(mesh, static_cast<const KclFile*>(block), clps);
    dBgW::Register(mesh, owner);
}

TEST_F(Chitterbo, AFlightEndsOnTheFloorInTheReturnStateOrTheWalkBack) {
    struct Case {
        const char* what;
        u16 profile;
        Vec3 at;
        bool actorsMesh;
        s32 next;  // -1: still flying
    };
    // Two rules choose between the stored state 6 and the walk back 9: the thief walks back from a
    // mesh that belongs to an actor, the star keeper from a landing too far from home. At x = 1500
    // the floor, which ends at 2000, is still below it.
    const Case cases[] = {
        {"the thief high in the air", kChitterboThief, {0, 500 * U, 0}, false, -1},
        {"the thief on the stage's floor", kChitterboThief, {0, 5 * U, 0}, false, 6},
        {"the thief on another actor's mesh", kChitterboThief, {0, 5 * U, 0}, true, 9},
        {"the star keeper landing at home", kChitterboStar, {0, 5 * U, 0}, false, 6},
        {"the star keeper landing far from home", kChitterboStar, {1500 * U, 5 * U, 0}, false, 9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        collision_world_reset_for_tests();
        register_stage_floor(k.actorsMesh ? static_cast<dActor_c*>(player) : nullptr);
        monkey->profileId = k.profile;
        monkey->position = k.at;
        // From 5 units up, a fall of 20 a frame crosses the floor in one tick. From 500 units up,
        // even the terminal 60 cannot reach it.
        monkey->velocity = {0, -20 * U, 0};
        monkey->terminalVelocity = -60 * U;
        monkey->returnState = 6;
        // SetUp has just made another monkey, so its checker is tied to it anew in each case.
        dBgCh_Actr::Setup(&monkey->checker, monkey, 50 * U, 50 * U, 0, 0);
        monkey->TickFlying();
        EXPECT_EQ(g_textures, 1);
        EXPECT_EQ(g_contacts, 1);
        if (k.next < 0) {
            EXPECT_TRUE(g_changes.empty());
            EXPECT_NE(monkey->velocity.y, 0);
        } else {
            EXPECT_EQ(g_changes, std::vector<s32>{k.next});
            EXPECT_EQ(monkey->velocity.y, 0) << "stopped on landing";
        }
        collision_world_reset_for_tests();
    }
}

// ---- Walking back ----

TEST_F(Chitterbo, WalkingBackTheStarKeeperTurnsToItsHomeStateWhenThere) {
    collision_world_reset_for_tests();
    dBgCh_Actr::Setup(&monkey->checker, monkey, 50 * U, 50 * U, 0, 0);
    monkey->profileId = kChitterboStar;
    // Still far off: the tick moves the monkey and runs its animation, texture and contact steps
    // once each, without a state change.
    monkey->position = {0, 0, 3000 * U};
    monkey->TickWalkingBack();
    EXPECT_TRUE(g_changes.empty());
    EXPECT_EQ(g_anims, 1);
    EXPECT_EQ(g_textures, 1);
    EXPECT_EQ(g_contacts, 1);
    // 100 units away along z and 100 below the home height is near enough to count as there.
    monkey->position = {0, 0, 100 * U};
    monkey->TickWalkingBack();
    EXPECT_EQ(g_changes, std::vector<s32>{1});
    // The list head is global, so it is emptied here to keep this test's monkey out of later
    // tests.
    collider_list_head() = nullptr;
}

}  // namespace
