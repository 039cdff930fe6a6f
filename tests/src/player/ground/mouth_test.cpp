// What Dinnet makes of the actor kept in his mouth (each eat answer), the
// states in which he asks it at all, the swallow the power flower's flag asks
// for, and his second form.
#include <cstring>

#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"
#include "src/player/player_data.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace mouth {

// Flag bits of the kept actor: answer 7 has to clear the first and set the second, since the test
// compares the whole word with kInMouth.
constexpr u32 kOnTongue = 0x20000, kInMouth = 0x40000;

// These live at namespace scope because the slot handlers below are plain functions with no
// fixture to reach; SetUp resets them before each test.
s32 g_answer;
int g_asked, g_eggs_made;
// The comma counts the question first and then hands back g_answer, so a test can tell "never
// asked" from "asked and answered 0".
s32 answer(dActor_c*, Player*) { return ++g_asked, g_answer; }
s32 turn_into_egg(dActor_c*, Player*) { return ++g_eggs_made, 1; }

// Raw aligned storage viewed as an actor: no dActor_c constructor runs, so its fields hold only
// the zeros and values that SetUp writes.
struct Kept {
    alignas(8) u8 bytes[sizeof(dActor_c)];
    dActor_c* actor() { return reinterpret_cast<dActor_c*>(bytes); }
};
Kept g_kept;
ActorSeat g_kept_seat;

class Mouth : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        use_damage();
        health(8);
        p->param = kDinnet;
        g_answer = 0;
        g_asked = g_eggs_made = 0;
        // Zeroing comes before the bind and the field writes below, as it would wipe the profile
        // id and flags if it ran later.
        std::memset(&g_kept, 0, sizeof g_kept);
        // Starts from the plain actor's slots and replaces just the two that the mouth code is
        // observed through.
        g_kept_seat = dactor_seat();
        g_kept_seat.put<slot::OnDinnetTryEat>(entry<slot::OnDinnetTryEat, &answer>);
        g_kept_seat.put<slot::OnTurnIntoEgg>(entry<slot::OnTurnIntoEgg, &turn_into_egg>);
        seat_bind(g_kept.actor(), g_kept_seat);
        g_kept.actor()->profileId = 100;
        g_kept.actor()->actorFlags = kOnTongue;
        enter(ST_WALK);
        p->LinkCarried(kept());
    }
    dActor_c* kept() { return g_kept.actor(); }
};

// The result is not simply "the state changed": answer 7 returns 1 while he keeps walking, and
// answers 4 and 5 return 0 although the actor is gone and one egg was made. Only 5 also leaves the
// mouth full.
TEST_F(Mouth, EachEatAnswerDecidesWhatBecomesOfTheKeptActor) {
    struct Case {
        s32 answer;
        PlayerStateId state;  // the state afterwards
        s32 result;
        bool still_kept;
        int eggs;
        u8 mouth_full, variant;
    };
    const Case cases[] = {
        {1, ST_SPIT, 1, true, 0, 0, 0},     {6, ST_SPIT, 1, true, 0, 0, 0},
        {3, ST_TONGUE, 1, true, 0, 0, 0},   {5, ST_WALK, 0, false, 1, 1, 0},
        {4, ST_WALK, 0, false, 1, 0, 0},    {7, ST_WALK, 1, true, 0, 0, 1},
        {0, ST_WALK, 0, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer);
        // Rows share one player and one actor, so each undoes the last: answer 1 leaves ST_SPIT, 5
        // and 4 unlink the actor, and 7 leaves the variant at 1 and the flags at kInMouth.
        p->ChangeState(ST_WALK);
        p->LinkCarried(kept());
        kept()->actorFlags = kOnTongue;
        p->mMouthFull = 0;
        p->mDinnetVariant = 0;
        g_answer = c.answer;
        g_eggs_made = 0;
        EXPECT_EQ(p->CheckMouthContents(), c.result);
        EXPECT_TRUE(in(c.state));
        EXPECT_EQ(p->mCarriedPlayer.get() != nullptr, c.still_kept);
        EXPECT_EQ(g_eggs_made, c.eggs);
        EXPECT_EQ(p->mMouthFull, c.mouth_full);
        EXPECT_EQ(p->mDinnetVariant, c.variant);
        if (c.answer == 7) EXPECT_EQ(kept()->actorFlags, kInMouth) << "hidden in the mouth";
    }
}

TEST_F(Mouth, TheSwallowedActorPlaysTheSwallowVoice) {
    g_answer = 4;
    p->CheckMouthContents();
    EXPECT_TRUE(played(1, 253));
}

TEST_F(Mouth, AHarmfulActorHurtsTheEater) {
    // Answer 2 stands apart from the table because its outcome is checked as a change of
    // mLastDamage and a departure from ST_WALK, not as one exact state.
    g_answer = 2;
    const s32 before = p->mLastDamage;
    EXPECT_EQ(p->CheckMouthContents(), 1);
    EXPECT_FALSE(in(ST_WALK)) << "the hurt reaction";
    EXPECT_NE(p->mLastDamage, before);
}

TEST_F(Mouth, TheActorIsAskedOnlyWhileWalkingWaitingOrSwimming) {
    // Answer 1 would spit if it were heard, so an unchanged state and a zero count together show
    // that the question was skipped.
    g_answer = 1;
    for (PlayerStateId s : {ST_JUMP, ST_FALL, ST_CROUCH}) {
        SCOPED_TRACE(int(s));
        p->ChangeState(s);
        p->LinkCarried(kept());
        g_asked = 0;
        EXPECT_EQ(p->CheckMouthContents(), 0);
        EXPECT_EQ(g_asked, 0);
        EXPECT_TRUE(in(s));
    }
    // The same answer from ST_WAIT does spit, which shows the refusals above come from the state
    // and not from the setup.
    p->ChangeState(ST_WAIT);
    p->LinkCarried(kept());
    EXPECT_EQ(p->CheckMouthContents(), 1);
    EXPECT_TRUE(in(ST_SPIT));
}

TEST_F(Mouth, ThePowerFlowerStartsTheMouthPowerBeforeItsEgg) {
    g_answer = 5;
    kept()->profileId = 306;
    p->CheckMouthContents();
    EXPECT_EQ(p->mMouthPower, 1);
    EXPECT_EQ(p->mMouthPowerTimer, 600);
    EXPECT_EQ(g_eggs_made, 1);
    // The first egg released the actor, so it is linked again with an ordinary profile id; answer
    // 5 is unchanged, leaving the id as the only reason for the power to stay off.
    kept()->profileId = 100;
    p->mMouthPower = 0;
    p->mMouthPowerTimer = 0;
    p->LinkCarried(kept());
    p->CheckMouthContents();
    EXPECT_EQ(p->mMouthPower, 0) << "only the power flower";
}

TEST_F(Mouth, ASwallowStartsTheMouthPowerForAControllableDinnet) {
    struct Case {
        u8 character;
        PlayerStateId state;
        u8 no_control;
        bool flag;
        bool starts;
    };
    // The first row meets every condition and each later row breaks one: the flag, the character,
    // the state (twice) and the control.
    const Case cases[] = {
        {kDinnet, ST_WALK, 0, true, true},    {kDinnet, ST_WALK, 0, false, false},
        {kPello, ST_WALK, 0, true, false},    {kDinnet, ST_TONGUE, 0, true, false},
        {kDinnet, ST_SPIT, 0, true, false},   {kDinnet, ST_WALK, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << int(c.character) << " state " << int(c.state));
        p->param = c.character;
        p->ChangeState(c.state);
        p->mIsNoControl = c.no_control;
        p->mMouthPower = p->mMouthFull = p->mDinnetVariant = 0;
        p->mMouthPowerTimer = 0;
        p->mStateFlags = c.flag ? 0x1000 : 0;
        p->UpdateSwallow();
        EXPECT_EQ(p->mMouthPower, c.starts ? 1 : 0);
        EXPECT_EQ(p->mMouthPowerTimer, c.starts ? 600 : 0);
        EXPECT_EQ(p->mMouthFull, c.starts ? 1 : 0);
        EXPECT_EQ(p->mDinnetVariant, c.starts ? 1 : 0);
        // Refused rows must drop the flag too, so a swallow asked for in ST_TONGUE does not start
        // once he walks again.
        EXPECT_EQ(p->mStateFlags & 0x1000, 0) << "the flag is cleared for every character";
        p->mIsNoControl = 0;
    }
}

// Both conditions are needed: the variant alone fails for Garro, and Dinnet alone fails with the
// variant at 0.
TEST_F(Mouth, TheTongueFormIsDinnetsSecondHead) {
    p->mDinnetVariant = 1;
    EXPECT_TRUE(p->IsTongueForm());
    p->param = kGarro;
    EXPECT_FALSE(p->IsTongueForm());
    p->param = kDinnet;
    p->mDinnetVariant = 0;
    EXPECT_FALSE(p->IsTongueForm());
}

}  // namespace mouth
}  // namespace ground
