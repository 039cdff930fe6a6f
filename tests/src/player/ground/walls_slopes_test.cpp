// Walls, slopes and currents on a synthetic player: the wall response's
// angle gate and the bump of a class-5 floor, the class-5 slide that never
// stops, the slipperiness scale, the currents by class (and a class outside
// the tables), the body tilt's zero divisor; and a floor current through the
// Player's whole frame.
#include <string>

#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

class WallsSlopesTest : public GroundTest {
protected:
    void stand(PlayerStateId s = ST_SKID) {
        enter(s);
        p->position = p->prevPosition = p->mPrevPos = {0, 0, 0};
        p->velocity = {0, 0, 0};
        p->mAirborne = 0;
    }
    // A path along +x (flat) of class `cls` as path 0.
    void path_along_x(u8 cls) {
        world().nodes = {0, 0, 0, 100, 0, 0};
        world().paths = {PathRecord{0, 2, 0, cls, 0}};
        publish_paths();
    }
    void currents() {
        use_currents();
        world().currents = {{1024, 2048, 3072, 4096}, {1, 2, 3, 4, 5}};
    }
};

// The wall's yaw is 0 (its normal along +z); only a motion 0x6000 or more
// from it runs into the wall, and a class-5 floor then bounces it back.
TEST_F(WallsSlopesTest, AWallIsTestedFrom0x6000OffItsYaw) {
    const struct {
        u16 motion;
        bool tested;
    } rows[] = {{0x5FFF, false}, {0x6000, true}, {0x8000, true}, {0xA000, true}, {0xA001, false}, {0, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.motion);
        stand();
        p->mSlopeClass = 5;
        p->mWallNormal = {0, 0, U};
        p->motionAngle[1] = r.motion;
        p->horzSpeed = 20 * U;
        p->OnWallContact();
        EXPECT_EQ(p->horzSpeed, r.tested ? 17 * U + U / 2 : 20 * U);
        EXPECT_EQ(p->motionAngle[1], r.tested ? u16(-0x8000 - r.motion) : r.motion);
    }
}

TEST_F(WallsSlopesTest, TheClass5BumpKeepsAtLeast4) {
    const struct {
        fx32 before, after;
    } rows[] = {{0, 4 * U}, {2 * U, 4 * U}, {4 * U, 4 * U}, {4 * U + 4096 / 2, 4 * U}, {8 * U, 7 * U}, {40 * U, 35 * U}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.before);
        stand();
        p->mSlopeClass = 5;
        p->horzSpeed = r.before;
        EXPECT_EQ(p->WallBump(0), 1);
        EXPECT_EQ(p->horzSpeed, r.after);
    }
}

// The bounce back off a wall (a dive into it above 16.0): the bump particle
// stands 40.0 out from the wall and 50.0 up, turned along the wall's yaw.
TEST_F(WallsSlopesTest, TheBumpParticleStandsOutFromTheWallAlongItsYaw) {
    const struct {
        u16 wall;
        fx32 dx, dz;
        s16 axis_x, axis_z;
    } rows[] = {{0x0000, 0, -40 * U, 0, 4096}, {0x4000, -40 * U, 0, 4096, 0}, {0x8000, 0, 40 * U, 0, -4096}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.wall);
        stand(ST_DIVE);
        p->position = {1000 * U, 200 * U, -300 * U};
        p->horzSpeed = 20 * U;
        placed_effects().clear();
        p->BumpWall(r.wall);
        ASSERT_EQ(placed_effects().size(), 1u);
        const PlacedEffect& e = placed_effects()[0];
        EXPECT_EQ(e.effect, 200u);
        EXPECT_NEAR(e.at.x, 1000 * U + r.dx, 16);
        EXPECT_EQ(e.at.y, 250 * U);
        EXPECT_NEAR(e.at.z, -300 * U + r.dz, 16);
        EXPECT_EQ(e.axis[0], r.axis_x);
        EXPECT_EQ(e.axis[1], 0);
        EXPECT_EQ(e.axis[2], r.axis_z);
    }
}

// The bounce back is a hurt without damage that still flashes afterwards: the
// hurt's result byte asks for the invincible blink, the health stays, and
// the blink runs once the hurt has played out.
TEST_F(WallsSlopesTest, TheBounceBackFlashesLikeAHurtButCostsNothing) {
    stand(ST_DIVE);
    health(4);
    const s32 before = p->GetHealth();
    p->horzSpeed = 20 * U;
    p->mInvincibleTimer = 0;
    p->BumpWall(0x8000);
    ASSERT_TRUE(in(ST_HURT));
    EXPECT_EQ(p->mEventFlag & 2, 2) << "the flash is asked for";
    EXPECT_EQ(p->mLastDamage, 0);
    EXPECT_EQ(p->GetHealth(), before);
    for (int i = 0; i < 400 && in(ST_HURT); ++i) main_once();
    EXPECT_FALSE(in(ST_HURT));
    EXPECT_EQ(p->mInvincibleTimer, 36);
    EXPECT_EQ(p->GetHealth(), before);
}

// A slide below its least speed: on a class-5 floor it goes on at that speed
// for ever; an ordinary floor that is no slope stops it.
TEST_F(WallsSlopesTest, AClass5SlideNeverStops) {
    const struct {
        s32 slope_class;
        u8 steep;
        bool slides;
    } rows[] = {{5, 1, true}, {0, 0, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.slope_class);
        stand(ST_SLOPE_SLIDE);
        p->mSlopeClass = r.slope_class;
        p->mOnSteepFloor = r.steep;
        p->mFloorNormal = {0, 4000, 880};
        p->mFloorNormalYaw = 0;
        p->horzSpeed = U / 2;
        bool stopped = false;
        for (int i = 0; i < 200 && !stopped; ++i) {
            const s32 on = p->SlideOnSlope(4 * U);
            if (!on) stopped = true;
            else EXPECT_GE(p->horzSpeed, 4 * U) << "frame " << i;
        }
        EXPECT_EQ(stopped, !r.slides);
        if (stopped) EXPECT_EQ(p->horzSpeed, 0);
    }
}

TEST_F(WallsSlopesTest, SlipperinessLeavesClasses0To2Alone) {
    const struct {
        s32 slope_class;
        fx32 out;
    } rows[] = {{0, 10 * U}, {1, 10 * U}, {2, 10 * U}, {3, 14330}, {4, 4090}, {5, 4090}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.slope_class);
        stand();
        p->mSlopeClass = r.slope_class;
        EXPECT_EQ(p->ScaleBySlipperiness(10 * U), r.out);
    }
}

// Path currents move the player by the speed of class + 1 along the path; a
// class the table has no entry for moves nothing and says so once a level.
TEST_F(WallsSlopesTest, PathCurrentsPushByClass) {
    currents();
    const struct {
        u8 cls;
        fx32 dx;
    } rows[] = {{0, 2 * U}, {1, 3 * U}, {2, 4 * U}, {3, 5 * U}, {4, 0}, {200, 0}, {255, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.cls));
        path_along_x(r.cls);
        stand();
        p->mFloorKind = 0;
        p->mFloorPath = 0;
        p->ApplyPathCurrent(true);
        EXPECT_EQ(p->position.x, r.dx);
        EXPECT_EQ(p->position.z, 0);
    }
}

TEST_F(WallsSlopesTest, AClassOutsideTheTablesIsSaidOnceALevel) {
    currents();
    path_along_x(7);
    stand();
    p->mFloorPath = 0;
    auto run = [&](int times) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < times; ++i) {
            p->ApplyPathCurrent(true);
            EXPECT_EQ(p->position.x, 0);
        }
        return testing::internal::GetCapturedStderr();
    };
    level(21);
    const std::string first = run(3);
    EXPECT_EQ(first, "player: current class 7 of level 21 is outside the current tables; no current\n");
    EXPECT_EQ(run(2), "");
    level(22);
    EXPECT_EQ(run(2), "player: current class 7 of level 22 is outside the current tables; no current\n");
}

// Floor currents (kind 11): standing still carries 8.0 along the path, moving
// carries speed x the class's factor; a class above 3 counts as 1.
TEST_F(WallsSlopesTest, FloorCurrentsCarryByClass) {
    currents();
    const struct {
        u8 cls;
        fx32 speed;
        fx32 dx;
    } rows[] = {{0, 0, 8 * U}, {2, 0, 8 * U}, {0, 8 * U, 2 * U}, {2, 8 * U, 6 * U}, {3, 8 * U, 8 * U}, {9, 8 * U, 4 * U}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.cls) << " at " << r.speed);
        path_along_x(r.cls);
        stand(ST_WALK);
        p->mFloorKind = 11;
        p->mFloorPath = 0;
        p->horzSpeed = r.speed;
        p->ApplyFloorCurrent();
        EXPECT_EQ(p->position.x, r.dx);
    }
    // Without the game's tables nothing is carried.
    use_currents(false);
    path_along_x(0);
    stand(ST_WALK);
    p->mFloorKind = 11;
    p->mFloorPath = 0;
    p->ApplyFloorCurrent();
    EXPECT_EQ(p->position.x, 0);
}

// The tilt by speed divides by 40.0 x the character's factor: a factor of 0
// gives no tilt rather than a fault.
TEST_F(WallsSlopesTest, TiltBySpeedWithAZeroFactorIsFlat) {
    std::vector<kcl_fixture::Tri> t;
    const double a[3] = {-512, -512, -512}, b[3] = {-512, -512, 512}, c[3] = {512, 512, 512}, d[3] = {512, 512, -512};
    kcl_fixture::quad(&t, a, b, c, d);
    use_mesh(t);
    const struct {
        u16 factor;
        bool by_speed;
        bool tilted;
    } rows[] = {{4096, false, true}, {4096, true, true}, {0, true, false}, {0, false, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.factor << (r.by_speed ? " by speed" : ""));
        for (u16& f : world().tables.charFactor) f = r.factor;
        stand();
        p->mFloorNormal = {-2896, 2896, 0};
        p->rotation[0] = p->rotation[2] = 0;
        p->rotation[1] = 0x4000;  // facing uphill along +x
        p->horzSpeed = 20 * U;
        p->TiltOnSlope(r.by_speed);
        EXPECT_EQ(p->rotation[0] != 0 || p->rotation[2] != 0, r.tilted);
    }
}

// The whole frame: a player standing on a kind-11 floor whose path runs
// along +x is carried 8.0 a frame once the floor has been read.
TEST_F(WallsSlopesTest, PlayerFrameCarriesOnAFloorCurrent) {
    currents();
    path_along_x(1);
    std::vector<kcl_fixture::Tri> t;
    const double a[3] = {-512, 0, -512}, b[3] = {-512, 0, 512}, c[3] = {512, 0, 512}, d[3] = {512, 0, -512};
    kcl_fixture::quad(&t, a, b, c, d);
    use_mesh(t, {CLPS{11u << 19, 0}});
    stand(ST_SKID);
    frame();
    ASSERT_EQ(p->mFloorKind, 11);
    const fx32 x0 = p->position.x;
    frame();
    EXPECT_EQ(p->position.x - x0, 8 * U);
}

}  // namespace
}  // namespace ground
