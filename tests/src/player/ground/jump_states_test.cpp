// The other jumps and air states on a synthetic player over a flat floor:
// the long jump and the side flip as they leave the ground, the spin's turn,
// the wall slide and its kick, the pull out of sinking sand, and the landing
// animation by the state the player lands from.
#include "src/camera/camera.h"
#include "src/level/level_objects.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

constexpr u16 kKeyAttack = 0x1, kKeyJump = 0x2, kKeyCrouch = 0x400;

class JumpStatesTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        use_jumps();
        world().jumps = {{40 * U, 50 * U, 60 * U}, {60, 61, 62}, {70, 71, 72}};
        on_ground();
    }
    void on_ground() {
        enter(ST_WAIT);
        p->position = p->prevPosition = p->mPrevPos = {0, 0, 0};
        p->velocity = {0, 0, 0};
        p->mAirborne = 0;
        p->mSlopeClass = 0;
        p->mFloorNormal = {0, U, 0};
        p->mSinkDepth = 0;
        world().pad->held = world().pad->pressed = 0;
    }
};

// The long jump rises at 30.0 under a gravity of -2.0 and takes 1.5 times the
// run's speed, never more than 60.0.
TEST_F(JumpStatesTest, TheLongJumpTakesHalfAgainTheSpeedUpTo60) {
    const struct {
        fx32 before, after;
    } rows[] = {{0, 0}, {20 * U, 30 * U}, {40 * U, 60 * U}, {40 * U + 4, 60 * U}, {50 * U, 60 * U}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.before);
        on_ground();
        p->horzSpeed = r.before;
        p->ChangeState(ST_LONG_JUMP);
        ASSERT_TRUE(in(ST_LONG_JUMP));
        EXPECT_EQ(p->horzSpeed, r.after);
        EXPECT_EQ(p->velocity.y, 30 * U);
        EXPECT_EQ(p->gravity, -2 * U);
        EXPECT_EQ(anim(), 26);
        EXPECT_NE(p->mAirborne, 0);
        EXPECT_NE(p->mJumped, 0);
    }
}

// The side flip goes off along the stick at 8.0 and 62.0 up, its back to the
// way it goes.
TEST_F(JumpStatesTest, TheSideFlipGoesAlongTheStickFacingBack) {
    for (u16 yaw : {u16(0), u16(0x4000), u16(0x9000), u16(0xF123)}) {
        SCOPED_TRACE(yaw);
        on_ground();
        p->rotation[1] = p->motionAngle[1] = u16(yaw + 0x8000);
        p->horzSpeed = 20 * U;
        p->mDesiredYaw = s16(yaw);
        stick(4096, yaw);
        p->ChangeState(ST_SIDE_FLIP);
        ASSERT_TRUE(in(ST_SIDE_FLIP));
        EXPECT_EQ(p->horzSpeed, 8 * U);
        EXPECT_EQ(p->velocity.y, 62 * U);
        EXPECT_EQ(anim(), 77);
        EXPECT_EQ(p->motionAngle[1], yaw);
        EXPECT_EQ(p->rotation[1], u16(yaw - 0x8000));
    }
}

// A spin from a jump rises at 80.0; in the air it turns 8192 a frame with jump
// held (falling at most 9.0) and 6144 without (at most 12.0).
TEST_F(JumpStatesTest, TheSpinTurnsFasterWithJumpHeld) {
    const struct {
        bool jump_held;
        u16 turn;
        fx32 fall;
    } rows[] = {{true, 8192, -9 * U}, {false, 6144, -12 * U}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.jump_held);
        on_ground();
        p->mPhase = 1;
        p->ChangeState(ST_SPIN);
        ASSERT_TRUE(in(ST_SPIN));
        EXPECT_EQ(p->velocity.y, 80 * U);
        EXPECT_EQ(anim(), 95);
        p->mAirborne = 1;
        world().pad->held = r.jump_held ? kKeyJump : 0;
        for (int i = 0; i < 3; ++i) {
            const u16 before = p->rotation[1];
            main_once();
            EXPECT_EQ(u16(p->rotation[1] - before), r.turn) << "frame " << i;
            EXPECT_EQ(p->terminalVelocity, r.fall);
        }
    }
}

// The wall slide holds still against the wall: no speed, no rise, and jump
// pressed while its timer of 7 runs faces the kept kick yaw and kicks off.
TEST_F(JumpStatesTest, TheWallSlideKicksOffAlongTheKeptYaw) {
    enter(ST_FALL);
    p->mAirborne = 1;
    p->horzSpeed = 20 * U;
    p->velocity.y = 5 * U;
    p->mWallKickYaw = 0x3000;
    p->rotation[1] = 0x9000;
    p->ChangeState(ST_WALL_SLIDE);
    ASSERT_TRUE(in(ST_WALL_SLIDE));
    EXPECT_EQ(anim(), 41);
    EXPECT_EQ(p->horzSpeed, 0);
    EXPECT_LE(p->velocity.y, 0);
    EXPECT_EQ(p->mTimer, 7);
    // A fall already under way keeps its speed.
    enter(ST_FALL);
    p->velocity.y = -7 * U;
    p->ChangeState(ST_WALL_SLIDE);
    EXPECT_EQ(p->velocity.y, -7 * U);

    p->mAirborne = 1;
    p->mBgContacts = kBgWall;
    world().pad->pressed = kKeyJump;
    world().pad->held = kKeyJump;
    main_once();
    EXPECT_EQ(p->rotation[1], 0x3000);
    EXPECT_TRUE(in(ST_WALL_JUMP));
}

// Pulling free of sinking sand: six frames of 5.6 - 0.8 n out of the sand, not
// above 1.0625 of depth left, then the landing.
TEST_F(JumpStatesTest, PullingFreeClimbsSixFramesOutOfTheSand) {
    const struct {
        double depth;
    } rows[] = {{30.0}, {16.0}, {11.0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.depth);
        on_ground();
        p->mSinkDepth = fx32(r.depth * U);
        p->ChangeState(ST_JUMP);
        ASSERT_TRUE(in(ST_PULL_FREE));
        double expected = r.depth;
        for (int n = 1; n <= 6; ++n) {
            ASSERT_TRUE(in(ST_PULL_FREE)) << "frame " << n;
            main_once();
            expected -= 5.6 - 0.8 * n;
            if (expected < 1.0625) expected = 1.0625;
            EXPECT_NEAR(p->mSinkDepth, expected * U, 8) << "frame " << n;
        }
        main_once();
        EXPECT_TRUE(in(ST_LAND));
    }
}

// A depth below 11.0 jumps as usual.
TEST_F(JumpStatesTest, ShallowSandJumpsAsUsual) {
    p->mSinkDepth = 11 * U - 1;
    p->ChangeState(ST_JUMP);
    EXPECT_TRUE(in(ST_JUMP));
}

// The shared air Main in the side flip: it rises under -3.25 without the jump
// held (the pole jump only with it), falls under -4.0, and lands in ST_LAND
// with animation 78.
TEST_F(JumpStatesTest, TheSideFlipsAirMainGravityAndLanding) {
    const struct {
        const char* name;
        PlayerStateId state;
        fx32 vertical;
        bool jump_held;
        fx32 gravity;
    } rows[] = {
        {"side flip rising", ST_SIDE_FLIP, 10 * U, false, -13312},
        {"side flip falling", ST_SIDE_FLIP, -U, false, -4 * U},
        {"pole jump rising", ST_POLE_JUMP, 10 * U, false, -4 * U},
        {"pole jump rising, jump held", ST_POLE_JUMP, 10 * U, true, -13312},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        on_ground();
        p->ChangeState(r.state);
        ASSERT_TRUE(in(r.state));
        p->mAirborne = 1;
        p->velocity.y = r.vertical;
        world().pad->held = r.jump_held ? kKeyJump : 0;
        main_once();
        EXPECT_TRUE(in(r.state));
        EXPECT_EQ(p->gravity, r.gravity);
    }
    on_ground();
    p->ChangeState(ST_SIDE_FLIP);
    p->mAirborne = 0;
    main_once();
    EXPECT_TRUE(in(ST_LAND));
    EXPECT_EQ(anim(), 78);
}

// A jump's first two stages run the character's rising body from the game's
// table: Pello and Brusk the plain one, Garro's scuttle, Dinnet's flutter. The
// extra-body form rises as Pello does; the giant form keeps the character's
// own (and its gravity is not scaled down).
TEST_F(JumpStatesTest, EachFormRisesWithItsRisingBody) {
    enum Form { kPlain, kExtra, kGiant };
    const struct {
        const char* name;
        u8 character;
        Form form;
        fx32 vertical;
        bool jump_held;
        fx32 gravity;  // -1: the character's share of -3.0
        s32 anim;      // -1: not checked
    } rows[] = {
        {"Pello rising", kPello, kPlain, 10 * U, false, -8 * U, -1},
        {"Pello rising, jump held", kPello, kPlain, 10 * U, true, -13312, -1},
        {"Brusk rising, jump held", kBrusk, kPlain, 10 * U, true, -13312, -1},
        {"Dinnet rising, jump held", kDinnet, kPlain, 10 * U, true, -1, -1},
        {"Dinnet extra body, jump held", kDinnet, kExtra, 10 * U, true, -13312, -1},
        {"Dinnet giant, jump held", kDinnet, kGiant, 10 * U, true, -3 * U, -1},
        {"Garro falling, jump held", kGarro, kPlain, -U, true, -U, 63},
        {"Garro giant falling, jump held", kGarro, kGiant, -U, true, -4 * U, -1},
        {"Garro extra body falling, jump held", kGarro, kExtra, -U, true, -U, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->mExtraBodyForm = p->mGiantForm = 0;
        p->param = p->mCharacter = kPello;
        on_ground();
        p->param = p->mCharacter = r.character;
        p->mExtraBodyForm = r.form == kExtra ? 1 : 0;
        p->mGiantForm = r.form == kGiant ? 1 : 0;
        p->ChangeState(ST_JUMP);
        ASSERT_TRUE(in(ST_JUMP));
        p->mJumpStage = 0;
        p->mAirborne = 1;
        p->velocity.y = r.vertical;
        world().pad->held = r.jump_held ? kKeyJump : 0;
        world().pad->pressed = 0;
        main_once();
        ASSERT_TRUE(in(ST_JUMP));
        EXPECT_EQ(p->gravity, r.gravity == -1 ? p->ScaleDownForCharacter(-3 * U) : r.gravity);
        if (r.anim >= 0) EXPECT_EQ(anim(), r.anim);
        if (r.form == kExtra) EXPECT_NE(anim(), 63) << "Pello's body plays no scuttle";
    }
    p->mExtraBodyForm = p->mGiantForm = 0;
    p->param = p->mCharacter = kPello;
}

// The side flip whooshes once, as its animation passes frame 16.
TEST_F(JumpStatesTest, TheSideFlipWhooshesAtFrame16) {
    p->ChangeState(ST_SIDE_FLIP);
    p->mAirborne = 1;
    sounds().clear();
    int whooshes = 0, frame_at = -1;
    for (int i = 0; i < 19; ++i) {
        const size_t before = sounds().size();
        const s32 frame = anim_frame();
        main_once();
        for (size_t k = before; k < sounds().size(); ++k)
            if (sounds()[k].bank == 0 && sounds()[k].id == 15) {
                ++whooshes;
                frame_at = frame;
            }
    }
    EXPECT_EQ(whooshes, 1);
    EXPECT_EQ(frame_at, 16);
}

// The side flip's air actions face the way it goes first: an attack dives
// turned around, crouch pounds turned around.
TEST_F(JumpStatesTest, TheSideFlipsAirActionsTurnAround) {
    const struct {
        u16 key;
        PlayerStateId state;
    } rows[] = {{kKeyAttack, ST_DIVE}, {kKeyCrouch, ST_GROUND_POUND}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.state));
        on_ground();
        p->ChangeState(ST_SIDE_FLIP);
        p->mAirborne = 1;
        p->velocity.y = 10 * U;
        p->rotation[1] = 0x1000;
        p->motionAngle[1] = 0x9000;
        world().pad->pressed = world().pad->held = r.key;
        main_once();
        EXPECT_TRUE(in(r.state));
        EXPECT_EQ(p->rotation[1], 0x9000);
        EXPECT_EQ(p->motionAngle[1], 0x9000);
    }
}

// The spin lands facing its motion in ST_LAND with animation 96, and a spin's
// landing is never a fall's damage, however far it came down.
TEST_F(JumpStatesTest, TheSpinLandsFacingItsMotionWithoutFallDamage) {
    const struct {
        PlayerStateId from;
        PlayerStateId after;
    } rows[] = {{ST_SPIN, ST_LAND}, {ST_FALL, ST_HURT}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.from));
        on_ground();
        p->mPhase = 0;
        p->ChangeState(r.from);
        ASSERT_TRUE(in(r.from));
        p->mFallTop = 5000 * U;
        p->rotation[1] = 0x4321;
        p->motionAngle[1] = 0x1234;
        p->mAirborne = 0;
        main_once();
        EXPECT_TRUE(in(r.after));
        if (r.after == ST_LAND) {
            EXPECT_EQ(anim(), 96);
            EXPECT_EQ(p->rotation[1], 0x1234);
        }
    }
}

// Entering the spin gives the camera its spin view (the roll wobble), for
// the local player only.
TEST_F(JumpStatesTest, TheSpinAsksForTheSpinView) {
    with_camera();
    Camera* camera = as_game_camera(level_object_state().camera);
    ASSERT_NE(camera, nullptr);
    const struct {
        u8 player_no;
        s16 wobble;
    } rows[] = {{0, 384}, {1, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.player_no));
        on_ground();
        camera->mTiltAmp = 0;
        p->mPlayerNo = r.player_no;
        p->ChangeState(ST_SPIN);
        ASSERT_TRUE(in(ST_SPIN));
        EXPECT_EQ(camera->mTiltAmp, r.wobble);
        p->mPlayerNo = 0;
    }
}

// Walking off the landing of a third jump at 28.0 or more sets the camera's
// landing bias of 0x4000; a slower or an earlier jump's landing, or another
// player's, does not.
TEST_F(JumpStatesTest, AFastThirdJumpsLandingBiasesTheCamera) {
    with_camera();
    Camera* camera = as_game_camera(level_object_state().camera);
    ASSERT_NE(camera, nullptr);
    const struct {
        const char* name;
        u8 stage_before;  // the chain's stage before this jump
        fx32 speed;       // before the landing's step of 4.0 toward 32.0
        u8 player_no;
        bool biases;
    } rows[] = {
        {"third at 28.0", 1, 24 * U, 0, true},
        {"third under 28.0", 1, 24 * U - 1, 0, false},
        {"third at 36.0", 1, 40 * U, 0, true},
        {"second at 36.0", 0, 40 * U, 0, false},
        {"another player's third", 1, 40 * U, 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        on_ground();
        p->mPlayerNo = r.player_no;
        *game_player_health(r.player_no) = *game_player_health(0);  // alive, as the world's own player
        p->mLandTimer = 8;
        p->mJumpStage = r.stage_before;
        p->horzSpeed = 30 * U;
        p->rotation[1] = p->motionAngle[1] = 0;
        p->ChangeState(ST_JUMP);
        ASSERT_TRUE(in(ST_JUMP));
        ASSERT_EQ(p->mJumpStage, u8(r.stage_before + 1));
        p->mAirborne = 0;
        p->ChangeState(ST_LAND);
        ASSERT_TRUE(in(ST_LAND));
        p->mTimer = 0;
        p->mStateFlags = 0;
        p->horzSpeed = r.speed;
        p->mDesiredYaw = 0;
        stick(4096, 0);
        world().pad->pressed = world().pad->held = 0;
        camera->mShake = 0;
        main_once();
        EXPECT_TRUE(in(ST_WALK));
        EXPECT_EQ(camera->mShake, r.biases ? 0x4000 : 0) << "the landing's shake";
        p->mPlayerNo = 0;
    }
}

// Sliding down a wall keeps the dust going (the giant form's debris instead;
// none in water) and the floor's sliding sound.
TEST_F(JumpStatesTest, TheWallSlidesDustAndSound) {
    const struct {
        const char* name;
        bool giant, sunk;
        std::vector<u32> effects;
    } rows[] = {
        {"dust", false, false, {kKeptDust}},
        {"the giant's debris", true, false, {kKeptDust97}},
        {"in water", false, true, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        on_ground();
        p->ChangeState(ST_WALL_SLIDE);
        ASSERT_TRUE(in(ST_WALL_SLIDE));
        p->mAirborne = 1;
        p->mBgContacts = kBgWall;
        p->mGiantForm = r.giant ? 1 : 0;
        p->mSunk = r.sunk ? 1 : 0;
        p->mFloorSound = 3;
        effects().clear();
        loops().clear();
        main_once();
        EXPECT_TRUE(in(ST_WALL_SLIDE));
        EXPECT_EQ(effects(), r.effects);
        ASSERT_EQ(loops().size(), 1u);
        EXPECT_EQ(loops()[0].id, 229u);
        p->mGiantForm = p->mSunk = 0;
    }
}

// The landing plays the animation of the state landed from.
TEST_F(JumpStatesTest, TheLandingAnimationByTheStateLeft) {
    const struct {
        PlayerStateId from;
        s32 anim;
    } rows[] = {
        {ST_FALL, 85}, {ST_SIDE_FLIP, 78}, {ST_LONG_JUMP, 27}, {ST_SPIN, 96}, {ST_HOP, 81}, {ST_SLOPE_HOP, 82},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.from));
        on_ground();
        p->horzSpeed = 10 * U;
        p->ChangeState(r.from);
        ASSERT_TRUE(in(r.from));
        p->mAirborne = 0;
        p->ChangeState(ST_LAND);
        ASSERT_TRUE(in(ST_LAND));
        EXPECT_EQ(anim(), r.anim);
    }
}

}  // namespace
}  // namespace ground
