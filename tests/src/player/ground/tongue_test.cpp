// Dinnet's tongue with an actor on it: what it refuses, the pull that puts
// the catch in the mouth on frame 10 and holds what can be spat, the egg on
// frame 12, the tongue again, and the catch that is let go at the end.
#include <cstring>
#include <new>

#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"
#include "platform/fixed_memory.h"
#include "src/player/player_data.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

constexpr u32 kOnTongue = 0x20000, kInMouth = 0x40000;
constexpr s32 kPullEmpty = 140, kPullCatch = 141, kSpit = 142;  // the pairs' body animations here

s32 g_answer;
int g_eggs_made;
s32 answer(dActor_c*, Player*) { return g_answer; }
s32 turn_into_egg(dActor_c*, Player*) {
    ++g_eggs_made;
    return 1;
}

// An actor of the level: a zeroed record with a table whose eat answer the
// test chooses.
struct Prey {
    alignas(8) u8 bytes[sizeof(dActor_c)];
    dActor_c* actor() { return reinterpret_cast<dActor_c*>(bytes); }
};
Prey g_prey;
ActorSeat g_prey_seat;

// The tongue's animations of the game's data, here synthetic numbers.
const TongueAnimPair kTonguePairs[kTongueAnims] = {{kPullEmpty, nullptr}, {kPullCatch, nullptr}, {kSpit, nullptr}};

class Tongue : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        game_data().bind("player.tongue_anims", kTonguePairs);
        p->param = kDinnet;
        g_answer = 0;
        g_eggs_made = 0;
        std::memset(&g_prey, 0, sizeof g_prey);
        g_prey_seat = dactor_seat();
        g_prey_seat.put<slot::OnDinnetTryEat>(entry<slot::OnDinnetTryEat, &answer>);
        g_prey_seat.put<slot::OnTurnIntoEgg>(entry<slot::OnTurnIntoEgg, &turn_into_egg>);
        seat_bind(g_prey.actor(), g_prey_seat);
        g_prey.actor()->profileId = 100;
        g_prey.actor()->position = {0, 0, 300 * U};
        enter(ST_TONGUE);
    }
    dActor_c* prey() { return g_prey.actor(); }
    // The pull's Main until the body has passed `frame` (whole frames).
    void pull_past(s32 frame) {
        for (int i = 0; i < 60 && in(ST_TONGUE) && p->mStep == 1 && anim_frame() <= frame; ++i) main_once();
    }
};

TEST_F(Tongue, AnActorAlreadyOnATongueOrInAMouthIsRefused) {
    ASSERT_EQ(p->mStep, 0) << "reaching";
    for (u32 marks : {kOnTongue, kInMouth, kOnTongue | kInMouth}) {
        SCOPED_TRACE(marks);
        prey()->actorFlags = marks;
        EXPECT_EQ(p->TongueGrab(prey()), 0);
        EXPECT_EQ(p->mHeldObj.get(), nullptr);
        EXPECT_EQ(p->mStep, 0);
        EXPECT_EQ(prey()->actorFlags, marks);
    }
    prey()->actorFlags = 0x1;
    EXPECT_EQ(p->TongueGrab(prey()), 1);
    EXPECT_EQ(p->mHeldObj.get(), prey());
    EXPECT_EQ(prey()->actorFlags, 0x1 | kOnTongue);
    EXPECT_EQ(p->mStep, 1) << "pulling";
    EXPECT_EQ(anim(), kPullCatch);
}

TEST_F(Tongue, ThePullPutsTheCatchInTheMouthOnFrame10) {
    struct Case {
        s32 answer;
        u16 profile;
        u8 step;     // after frame 10: 3 holding, 1 still pulling
        u16 timer;
    };
    const Case cases[] = {
        {4, 100, 3, 8},   // kept to spit
        {2, 100, 3, 8},
        {4, 269, 3, 12},  // a cap is held longer
        {1, 100, 1, 0},   // swallowed on: the pull goes on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer << " profile " << c.profile);
        p->ChangeState(ST_WAIT);
        p->ChangeState(ST_TONGUE);
        g_answer = c.answer;
        prey()->profileId = c.profile;
        prey()->actorFlags = 0;
        prey()->position = {0, 0, 300 * U};
        p->mTongueHold = 0;
        p->mTimer = 0;
        ASSERT_EQ(p->TongueGrab(prey()), 1);
        pull_past(10);
        EXPECT_EQ(prey()->position.z, 0) << "placed at the player";
        EXPECT_EQ(prey()->actorFlags & (kOnTongue | kInMouth), kInMouth);
        EXPECT_EQ(p->mStep, c.step);
        EXPECT_EQ(p->mTimer, c.timer);
        EXPECT_EQ(p->mTongueHold, c.step == 3 ? 1 : 0);
        p->mHeldObj = nullptr;
    }
}

TEST_F(Tongue, AnAnswerOfFiveMakesAnEggOnFrame12) {
    g_answer = 5;
    ASSERT_EQ(p->TongueGrab(prey()), 1);
    pull_past(12);
    EXPECT_EQ(g_eggs_made, 1);
    EXPECT_EQ(p->mHeldObj.get(), nullptr);
    EXPECT_EQ(p->mSpitCount, 1) << "the egg's spit";
    EXPECT_TRUE(in(ST_TONGUE));
}

TEST_F(Tongue, AtThePullsEndTheTongueGoesAgainOrTheCatchIsLetGo) {
    struct Case {
        s32 answer;
        PlayerStateId after;
        u16 area_timer;
    };
    // What stays in the mouth is carried: the walk becomes ST_CARRY.
    for (const Case c : {Case{3, ST_TONGUE, 0}, Case{1, ST_CARRY, 90}}) {
        SCOPED_TRACE(c.answer);
        p->ChangeState(ST_WAIT);
        p->ChangeState(ST_TONGUE);
        g_answer = c.answer;
        prey()->actorFlags = 0;
        p->mAreaTimer = 0;
        ASSERT_EQ(p->TongueGrab(prey()), 1);
        for (int i = 0; i < 60 && in(ST_TONGUE) && p->mStep == 1; ++i) main_once();
        EXPECT_TRUE(in(c.after));
        EXPECT_EQ(p->mAreaTimer, c.area_timer);
        p->mHeldObj = nullptr;
    }
}

// A player still on the tongue when the pull ends, neither carried nor
// thrown (it slipped the mouth), is caught again: the tongue goes out once
// more instead of the pick-up block.
TEST_F(Tongue, APlayerStillOnTheTongueAtThePullsEndIsCaughtAgain) {
    auto* q = new (low_map(sizeof(Player))) Player();
    q->profileId = kPlayerProfileId;
    q->ChangeState(ST_WALK);
    ASSERT_EQ(p->TongueGrab(prey()), 1);
    pull_past(12);
    ASSERT_TRUE(in(ST_TONGUE));
    p->mHeldObj = q;  // the catch that is still on the tongue
    p->mAreaTimer = 0;
    p->mPickupMark = 0;
    for (int i = 0; i < 60 && in(ST_TONGUE) && p->mStep == 1; ++i) main_once();
    EXPECT_TRUE(in(ST_TONGUE));
    EXPECT_EQ(p->mStep, 0) << "reaching again";
    EXPECT_EQ(p->mPickupMark, 1);
    EXPECT_EQ(p->mAreaTimer, 0) << "no pick-up block";
    p->mHeldObj = nullptr;
    q->~Player();
}

TEST_F(Tongue, AnEmptyReachPullsBackAndLeaves) {
    ASSERT_EQ(p->mStep, 0);
    EXPECT_EQ(anim(), 108);
    until_anim_ends();
    main_once();
    EXPECT_EQ(p->mStep, 1);
    EXPECT_EQ(anim(), kPullEmpty);
    for (int i = 0; i < 60 && in(ST_TONGUE); ++i) main_once();
    EXPECT_TRUE(in(ST_WALK));
    EXPECT_EQ(p->mAreaTimer, 90) << "the pick-up block";
}

}  // namespace
}  // namespace ground
