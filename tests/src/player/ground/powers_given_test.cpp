// The timed forms other actors give the Player: a flower's power of each
// character (the float form floats), the two forms of a cap for the cap's
// frames, and what the enemies and the crate ask of the forms.
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/power_flower_services.h"
#include "src/actors/enemy/enemy_services.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

class PowersGiven : public GroundTest {};

TEST_F(PowersGiven, AFlowerGivesEachCharacterItsOwnForm) {
    struct Case {
        const char* what;
        u32 character;
        u8 Player::*form;
        u16 Player::*timer;
        u8 song;
    };
    const Case cases[] = {
        {"Pello floats", kPello, &Player::mAltForm, &Player::mAltFormTimer, 48},
        {"Garro's texture", kGarro, &Player::mTextureForm, &Player::mCapTimer, 51},
        {"Brusk's extra body", kBrusk, &Player::mExtraBodyForm, &Player::mCapTimer, 52},
        {"Dinnet's mouth power", kDinnet, &Player::mMouthPower, &Player::mMouthPowerTimer, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enter(ST_WALK);
        p->EndAllForms();
        Player_GivePowerOfCharacter(p, c.character);
        EXPECT_EQ(p->*c.form, 1);
        EXPECT_EQ(p->*c.timer, 600);
        EXPECT_EQ(p->mFormSong, c.song);
        EXPECT_EQ(in(ST_FLOAT), c.character == kPello);
    }
    // A character past the four has no power.
    enter(ST_WALK);
    p->EndAllForms();
    Player_GivePowerOfCharacter(p, 4);
    EXPECT_EQ(p->mAltForm | p->mTextureForm | p->mExtraBodyForm | p->mMouthPower, 0);
    EXPECT_TRUE(in(ST_WALK));
}

TEST_F(PowersGiven, ACapsFormsLastTheCapsFrames) {
    enter(ST_WALK);
    Player_GivePowerA(p, 250);
    EXPECT_EQ(p->mExtraBodyForm, 1);
    EXPECT_EQ(p->mCapTimer, 250);
    EXPECT_FALSE(Player_IsUntouchable(p));
    Player_GivePowerB(p, 300);
    EXPECT_EQ(p->mExtraBodyForm, 0) << "the new form ends the other";
    EXPECT_EQ(p->mTextureForm, 1);
    EXPECT_EQ(p->mCapTimer, 300);
    EXPECT_TRUE(Player_IsUntouchable(p));
    EXPECT_FALSE(p->CanBeHurt()) << "nothing hurts the untouchable player";
    // The first texture form of a save shows its hint, and the form's frames
    // wait while it runs: only the frame the hint ends on counts one.
    ASSERT_EQ(p->mEntryKind, 3);
    for (int f = 0; f < 100 && p->mEntryKind; ++f) frames(1);
    EXPECT_EQ(p->mEntryKind, 0) << "the hint ends";
    EXPECT_EQ(p->mCapTimer, 299);
    // The form ends with its timer.
    frames(301);
    EXPECT_EQ(p->mTextureForm, 0);
    EXPECT_FALSE(Player_IsUntouchable(p));
}

TEST_F(PowersGiven, TheThrowPowerIsTheCharacterAndTheGiantsOwn) {
    for (u32 c = 0; c < 4; ++c) {
        p->param = c;
        EXPECT_EQ(Player_ThrowPower(p), c);
    }
    p->mGiantForm = 1;
    EXPECT_EQ(Player_ThrowPower(p), 4u);
    p->mGiantForm = 0;
    p->param = 0;
}

TEST_F(PowersGiven, ThePlayerAttacksInItsAttackStatesAndAsAGiant) {
    const struct {
        PlayerStateId state;
        bool attacks;
    } rows[] = {{ST_PUNCH, true},       {ST_CROUCH_KICK, true}, {ST_SLIDE_KICK, true}, {ST_GROUND_POUND, true},
                {ST_DIVE, true},        {ST_WALK, false},       {ST_JUMP, false},      {ST_WAIT, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.state);
        enter(r.state);
        EXPECT_EQ(Player_IsAttacking(p), r.attacks);
    }
    enter(ST_WAIT);
    p->mGiantForm = 1;
    EXPECT_TRUE(Player_IsAttacking(p));
    p->mGiantForm = 0;
}

}  // namespace
}  // namespace ground
