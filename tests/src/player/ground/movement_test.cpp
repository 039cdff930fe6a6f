// The ground movement: the stick's target speed at its marks, the sharp turn
// that skids at speed and turns below it, the ledge search against walls and
// tops of several slopes, the footstep particles by floor kind and level, and
// the steep-floor marks.
#include "tests/src/player/ground/ground_world.h"

#include <cmath>

namespace ground {
namespace {

class Movement : public GroundTest {
protected:
    // The speed the walk settles at under a steady stick (the steering's own
    // steps, 4096 a call at most).
    fx32 settled_speed() {
        p->mDesiredYaw = 0;
        p->motionAngle[1] = 0;
        for (int i = 0; i < 60; ++i) EXPECT_EQ(p->UpdateWalkSpeed(), 0);
        return p->horzSpeed;
    }
};

TEST_F(Movement, TheStickTargetAtTheDeadZoneAndTheFullMark) {
    struct Case {
        const char* what;
        u16 magnitude;
        bool analog;
        u8 mode;
        u16 held;
        u16 timer;
        fx32 speed;
    };
    const Case cases[] = {
        {"at the dead zone", 1137, true, 0, 0, 0, 0},
        {"just past the dead zone: (36 x stick, whole) is 10.0", 1138, true, 0, 0, 0, 0},
        {"at the full mark: (81920 - 40960) x 8 / 11", 2389, true, 0, 0, 0, 29789},
        {"the full mark + 1: 40.0 x 2390 / 4096", 2390, true, 0, 0, 0, 95600},
        {"the whole stick", 4096, true, 0, 0, 0, 0x28000},
        {"wide mode at its dead zone", 1365, true, 2, 0, 0, 0},
        {"wide mode at its full mark: (126976 - 0x6000 - 40960) x 8 / 16", 2730, true, 2, 0, 0, 30720},
        {"wide mode past its full mark", 2731, true, 2, 0, 0, 109240},
        {"the d-pad walks at 20.0", 4096, false, 0, 0, 0, 81920},
        {"the d-pad with the run button", 4096, false, 0, 0x800, 0, 0x28000},
        {"the d-pad while the start timer runs", 4096, false, 0, 0x800, 60, 40960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stick(c.magnitude, 0, c.analog);
        world().pad->controlMode = c.mode;
        world().pad->held = c.held;
        p->horzSpeed = 0;
        p->mTimer = c.timer;
        EXPECT_EQ(settled_speed(), c.speed);
    }
}

TEST_F(Movement, ASharpTurnSkidsAtSpeedAndTurnsBelowIt) {
    struct Case {
        fx32 speed;
        bool giant;
        bool skid;
        u16 move_after;  // the move angle after the frame (from 0 toward 0x7000)
    };
    const Case cases[] = {
        {0x28000, false, true, 0},
        {0x1C000, false, true, 0},
        {0x1BFFF, false, false, 0x1C00},  // a quarter of the turn
        {0x28000, true, false, 0x1C00},   // the giant form never skids
        {0, false, false, 0x7000},        // standing: faces the stick at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        stick(4096, 0x7000);
        enter(ST_WALK);
        p->mGiantForm = c.giant;
        p->motionAngle[1] = 0;
        p->mDesiredYaw = 0x7000;
        p->horzSpeed = c.speed;
        const s32 changed = p->UpdateWalkSpeed();
        EXPECT_EQ(changed, c.skid ? 1 : 0);
        EXPECT_EQ(in(ST_SKID), c.skid);
        if (!c.skid) {
            EXPECT_EQ(p->motionAngle[1], c.move_after);
        }
        p->mGiantForm = 0;
        p->ChangeState(ST_WAIT);
    }
    // A turn inside the sharp mark at a low stick steps by a quarter with
    // 2048 at least.
    stick(2000, 0x1000);
    enter(ST_WALK);
    p->motionAngle[1] = 0;
    p->mDesiredYaw = 0x1000;
    p->horzSpeed = 0x28000;
    p->UpdateWalkSpeed();
    EXPECT_EQ(p->motionAngle[1], 2048);
}

// The ledge meshes: an upper floor that ends at z = 1536 in a wall (upright,
// or a slope toward +z), the lower floor at -512; the upper floor may rise
// toward -z.
std::vector<kcl_fixture::Tri> ledge_mesh(double wall_run, double top_rise) {
    std::vector<kcl_fixture::Tri> t;
    const double edge = 1536, foot = edge + wall_run;
    const double f0[3] = {-512, top_rise, 536}, f1[3] = {-512, 0, edge}, f2[3] = {512, 0, edge},
                 f3[3] = {512, top_rise, 536};
    kcl_fixture::quad(&t, f0, f1, f2, f3);
    const double w0[3] = {-512, 0, edge}, w1[3] = {-512, -512, foot}, w2[3] = {512, -512, foot},
                 w3[3] = {512, 0, edge};
    kcl_fixture::quad(&t, w0, w1, w2, w3);
    const double l0[3] = {-512, -512, foot}, l1[3] = {-512, -512, 3072}, l2[3] = {512, -512, 3072},
                 l3[3] = {512, -512, foot};
    kcl_fixture::quad(&t, l0, l1, l2, l3);
    return t;
}

TEST_F(Movement, FindLedgeWantsAnUprightWallAndAFlatTop) {
    struct Case {
        const char* what;
        double wall_run;  // how far the wall's foot lies beyond its top
        double top_rise;  // the upper floor's rise over 1000 units toward -z
        bool found;
    };
    const Case cases[] = {
        {"an upright wall under a flat top", 0, 0, true},
        {"a wall that slopes (normal y above 710)", 100, 0, false},
        {"a top that is not flat (normal y 3843 or less)", 0, 400, false},
        {"a top that is nearly flat (normal y above 3843)", 0, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use_mesh(ledge_mesh(c.wall_run, c.top_rise));
        // Below the top, 54 units out from the wall's top, facing it.
        p->position = {0, -150 * U, 1590 * U};
        p->rotation[1] = 0x8000;
        const s32 found = p->FindLedge(p->position.y, false);
        EXPECT_EQ(found, c.found ? 1 : 0);
        if (c.found) {
            // On the edge of the top, facing the wall's way in.
            EXPECT_NEAR(p->position.z, kLedgeZ, U);
            EXPECT_NEAR(p->position.y, 0, U * 2);
            EXPECT_EQ(p->rotation[1], 0x8000);
        } else {
            EXPECT_EQ(p->position.z, 1590 * U) << "nothing moves";
            EXPECT_EQ(p->position.y, -150 * U);
        }
    }
    // Too far below the top, or above it, finds nothing either.
    use_mesh(ledge_mesh(0, 0));
    for (fx32 y : {-260 * U, 10 * U}) {
        SCOPED_TRACE(y);
        p->position = {0, y, 1590 * U};
        p->rotation[1] = 0x8000;
        EXPECT_EQ(p->FindLedge(p->position.y, false), 0);
    }
}

TEST_F(Movement, FootstepParticlesByFloorKindButNeverInLevel46) {
    struct Case {
        s8 level;
        s32 kind;
        s32 effect;  // -1: none
    };
    const Case cases[] = {
        {5, 6, 229}, {5, 8, 228}, {5, 9, 230}, {5, 0, -1}, {5, 7, -1},
        {46, 6, -1}, {46, 8, -1}, {46, 9, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << int(c.level) << " kind " << c.kind);
        level(c.level);
        p->mFloorKind = c.kind;
        effects().clear();
        sounds().clear();
        p->FootstepEffects();
        if (c.effect < 0) {
            EXPECT_TRUE(effects().empty());
        } else {
            ASSERT_EQ(effects().size(), 1u);
            EXPECT_EQ(effects()[0], u32(c.effect));
        }
    }
    // In water only the ripple.
    p->mSunk = 1;
    p->mFloorKind = 6;
    level(5);
    effects().clear();
    p->FootstepEffects();
    ASSERT_EQ(effects().size(), 1u);
    EXPECT_EQ(effects()[0], 222u);
}

TEST_F(Movement, TheWalkAndRunAnimationsAndTheirSpeeds) {
    struct Case {
        const char* what;
        u16 magnitude;
        bool analog;
        u16 held;
        u8 was_walking;
        fx32 speed, normal_y, sink;
        s32 slope;
        s32 anim;
        fx32 anim_speed;
    };
    const Case cases[] = {
        {"a slow walk plays 1024", 3000, true, 0, 0, 4096, 4096, 0, 0, 72, 1024},
        {"a walk at 16.0 plays speed / 8", 3000, true, 0, 0, 0x10000, 4096, 0, 0, 72, 0x2000},
        {"below the run mark it walks", 3526, true, 0, 0, 0x10000, 4096, 0, 0, 72, 0x2000},
        {"at the run mark it runs", 3527, true, 0, 0, 0x10000, 4096, 0, 0, 63, 10240},
        {"once walking, 128 more to run", 3654, true, 0, 1, 0x10000, 4096, 0, 0, 72, 0x2000},
        {"once walking, past that it runs", 3655, true, 0, 1, 0x10000, 4096, 0, 0, 63, 10240},
        {"uphill the run plays faster", 4096, true, 0, 0, 0x10000, 3072, 0, 0, 63, 10240 + 3072},
        {"uphill past 28.0 it does not", 4096, true, 0, 0, 0x1D000, 3072, 0, 0, 63, 10240},
        {"the d-pad walks", 4096, false, 0, 0, 0x10000, 4096, 0, 0, 72, 0x2000},
        {"the d-pad with the run button runs", 4096, false, 0x800, 0, 0x10000, 4096, 0, 0, 63, 10240},
        {"sunk deep: wading at the stick", 3000, true, 0, 0, 0x10000, 4096, 204801, 0, 126, 3000},
        {"on a kind-4 slope without the stick", 0, true, 0, 0, 0, 4096, 0, 4, 71, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stick(c.magnitude, 0, c.analog);
        world().pad->held = c.held;
        p->mSlowWalk = c.was_walking;
        p->horzSpeed = c.speed;
        p->mFloorNormal.y = c.normal_y;
        p->mSinkDepth = c.sink;
        p->mSlopeClass = c.slope;
        effects().clear();
        p->WalkAnim();
        EXPECT_EQ(anim(), c.anim);
        EXPECT_EQ(body_speed(), c.anim_speed);
        EXPECT_FALSE(anim_once());
        if (c.slope == 4) {
            EXPECT_EQ(effects(), std::vector<u32>{kKeptDust});
        }
        p->SetAnim(0, 0, 4096, 0);  // another animation in between
    }
}

// Walking into a wall with the stick short of the full mark: the wall contact
// counts the frames and the 23rd plays the push animation; without the
// contact, or with the stick at full, the count starts again.
TEST_F(Movement, TheWallContactCountsToThePushAnimation) {
    const struct {
        const char* what;
        u8 contacts;
        u16 magnitude;
        bool pushes;
    } cases[] = {
        {"a wall, a gentle stick", u8(kBgGround | kBgWall), 2000, true},
        {"no wall", kBgGround, 2000, false},
        {"a wall, the stick at full", u8(kBgGround | kBgWall), 3000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stick(c.magnitude, 0, true);
        p->horzSpeed = 4096;
        p->mSlowWalk = 0;
        p->mSinkDepth = 0;
        p->mSlopeClass = 0;
        p->mPushCount = 0;
        p->mBgContacts = c.contacts;
        for (int frame = 1; frame < 23; ++frame) {
            p->WalkAnim();
            ASSERT_NE(anim(), 97) << "frame " << frame;
        }
        p->WalkAnim();
        EXPECT_EQ(anim() == 97, c.pushes);
        p->SetAnim(0, 0, 4096, 0);
    }
    p->mBgContacts = kBgGround;
}

TEST_F(Movement, TheSteepFloorMarksByKind) {
    struct Case {
        s32 kind;
        fx32 steep_below;  // the first normal y that is not steep
    };
    for (const Case c : {Case{0, 3957}, Case{1, 3849}, Case{2, 3849}, Case{3, 4034}, Case{4, 4081}, Case{5, 4096},
                         Case{6, 3957}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_TRUE(CheckThresholdByKind(c.kind, c.steep_below - 1));
        EXPECT_FALSE(CheckThresholdByKind(c.kind, c.steep_below));
    }
}

TEST_F(Movement, TheBodyLeansIntoTheStickWhileMoving) {
    struct Case {
        s16 stick_x, stick_y;
        fx32 speed;
        u16 facing;      // the motion yaw is 0
        s16 lean, pitch; // after one call from 0
    };
    const Case cases[] = {
        {2000, -800, 8 * U, 0, 250, -100},      // an eighth of the way
        {4096, 160, 8 * U, 0, 512, 32},         // at most 512, at least 32
        {2000, -800, 8 * U, 0x8000, -250, 100}, // moving backward: mirrored
        {2000, -800, 8 * U, 0x3FFF, 250, -100},
        {2000, -800, 0, 0, 0, 0},               // standing: no lean
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stick_x << "," << c.stick_y << " facing " << c.facing);
        world().pad->stickX = c.stick_x;
        world().pad->stickY = c.stick_y;
        p->horzSpeed = c.speed;
        p->rotation[1] = c.facing;
        p->motionAngle[1] = 0;
        p->mLean = p->mLeanPitch = 0;
        p->LeanWithStick();
        EXPECT_EQ(p->mLean, c.lean);
        EXPECT_EQ(p->mLeanPitch, c.pitch);
    }
}

}  // namespace
}  // namespace ground
