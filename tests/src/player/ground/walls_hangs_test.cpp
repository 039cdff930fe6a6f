// Walls and ceilings on a synthetic player: the wall-kick start (its gates,
// the bounce off a near wall and Pello's wall slide), the wall push and its
// modes, the ledge drop's probe behind the player and the ceiling-hang probe
// of a rising jump.
#include <new>

#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

// A floor attribute of `kind`.
CLPS kind_attribute(u32 kind) { return {kind << 19, 0}; }

// An upright wall across z = z0 whose face looks back along -z (towards the
// player at the origin); its yaw is 0x8000.
void wall_at(std::vector<kcl_fixture::Tri>* t, double z0) {
    const double a[3] = {-400, -400, z0}, b[3] = {-400, 400, z0}, c[3] = {400, 400, z0}, d[3] = {400, -400, z0};
    kcl_fixture::quad(t, a, b, c, d);
}

// A ceiling at height y, facing down.
void ceiling_at(std::vector<kcl_fixture::Tri>* t, double y, u16 index) {
    const double a[3] = {-400, y, -400}, b[3] = {400, y, -400}, c[3] = {400, y, 400}, d[3] = {-400, y, 400};
    kcl_fixture::quad(t, a, b, c, d, index);
}

constexpr u16 kWallYaw = 0x8000;
const Vec3 kWallFacingUs{0, 0, -U};

class WallsHangsTest : public GroundTest {
protected:
    void place(PlayerStateId s, bool airborne) {
        enter(s);
        p->position = p->prevPosition = p->mPrevPos = {0, 0, 0};
        p->velocity = {0, 0, 0};
        p->rotation[1] = 0;
        p->mAirborne = airborne ? 1 : 0;
        p->mStateFlags = 0;
        p->mBgContacts = 0;
        p->mWallNormal = kWallFacingUs;
    }
};

// In the air, at 12.0 or more and not rising, running into a wall: the
// player turns to face it and keeps the reflected motion; a wall within
// reach (100.0; Pello 60.0) bounces it off at -18.0 into a fall (Pello slides
// down the wall), a farther wall stops its speed.
TEST_F(WallsHangsTest, TheWallKickStartByReachAndCharacter) {
    const struct {
        const char* name;
        u8 character;
        double wall_z;
        fx32 speed, vertical;
        u16 flags;
        bool acts;
        PlayerStateId state;  // afterwards
        fx32 speed_after;
    } rows[] = {
        {"garro near", kGarro, 80, 12 * U, 0, 0, true, ST_FALL, -18 * U},
        {"garro far", kGarro, 120, 12 * U, 0, 0, true, ST_JUMP, 0},
        {"brusk near", kBrusk, 80, 20 * U, -5 * U, 0, true, ST_FALL, -18 * U},
        {"pello near", kPello, 50, 12 * U, 0, 0, true, ST_WALL_SLIDE, 0},  // the slide holds still
        {"pello beyond 60", kPello, 80, 12 * U, 0, 0, true, ST_JUMP, 12 * U},
        {"too slow", kGarro, 80, 12 * U - 1, 0, 0, false, ST_JUMP, 12 * U - 1},
        {"rising", kGarro, 80, 12 * U, 1, 0, false, ST_JUMP, 12 * U},
        {"jump flag", kGarro, 80, 12 * U, 0, kStateFlagJump, false, ST_JUMP, 12 * U},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<kcl_fixture::Tri> t;
        wall_at(&t, r.wall_z);
        use_mesh(t);
        p->param = r.character;
        place(ST_JUMP, true);
        p->mStateFlags = r.flags;
        p->motionAngle[1] = 0x1000;
        p->rotation[1] = 0x1000;
        p->horzSpeed = r.speed;
        p->velocity.y = r.vertical;
        p->mWallKickYaw = 0x1234;
        p->OnWallContact();
        EXPECT_TRUE(in(r.state));
        EXPECT_EQ(p->horzSpeed, r.speed_after);
        if (r.acts) {
            EXPECT_EQ(p->rotation[1], u16(kWallYaw - 0x8000));
            EXPECT_EQ(p->motionAngle[1], u16(kWallYaw - 0x8000));
            EXPECT_EQ(p->mWallKickYaw, s16(u16(2 * kWallYaw - 0x1000)));
        } else {
            EXPECT_EQ(p->motionAngle[1], 0x1000);
            EXPECT_EQ(p->mWallKickYaw, 0x1234);
        }
    }
}

// Each gate of the wall-kick start alone keeps a fall that would bounce off
// the wall from doing so: the giant form, being carried, water, a running
// hurt reaction, no control, and the flight, water-jump and ceiling-hang
// states.
TEST_F(WallsHangsTest, TheWallKickStartsGates) {
    enum Gate { kNone, kGiant, kCarried, kWater, kHurt, kNoControl };
    const struct {
        const char* name;
        PlayerStateId state;
        Gate gate;
        bool starts;
    } rows[] = {
        {"open", ST_FALL, kNone, true},
        {"giant", ST_FALL, kGiant, false},
        {"carried", ST_FALL, kCarried, false},
        {"in water", ST_FALL, kWater, false},
        {"hurt", ST_FALL, kHurt, false},
        {"no control", ST_FALL, kNoControl, false},
        {"flying", ST_FLY, kNone, false},
        {"water jump", ST_WATER_JUMP, kNone, false},
        {"hanging from a ceiling", ST_CEILING_HANG, kNone, false},
    };
    std::vector<kcl_fixture::Tri> t;
    wall_at(&t, 80);
    use_mesh(t);
    auto* carrier = new (low_map(sizeof(Player))) Player();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->param = kGarro;
        place(r.state, true);
        p->mGiantForm = r.gate == kGiant ? 1 : 0;
        p->mCarrier = r.gate == kCarried ? carrier : nullptr;
        p->mInWater = r.gate == kWater ? 1 : 0;
        p->mHurtReact = r.gate == kHurt ? 1 : 0;
        p->mIsNoControl = r.gate == kNoControl ? 1 : 0;
        p->motionAngle[1] = p->rotation[1] = 0x1000;
        p->horzSpeed = 20 * U;
        p->mWallKickYaw = 0x1234;
        EXPECT_EQ(p->TryWallKickStart(kWallYaw), r.starts ? 1 : 0);
        if (r.starts) {
            EXPECT_TRUE(in(ST_FALL));
            EXPECT_EQ(p->horzSpeed, -18 * U);
            EXPECT_EQ(p->rotation[1], 0);
        } else {
            EXPECT_TRUE(in(r.state));
            EXPECT_EQ(p->horzSpeed, 20 * U);
            EXPECT_EQ(p->motionAngle[1], 0x1000);
            EXPECT_EQ(p->rotation[1], 0x1000);
            EXPECT_EQ(p->mWallKickYaw, 0x1234);
        }
        p->mGiantForm = p->mInWater = p->mHurtReact = p->mIsNoControl = 0;
        p->mCarrier = nullptr;
    }
    carrier->~Player();
}

// On the ground, walking into a wall within 80.0 with the stick pointing into
// it: more than 30 degrees off the wall's normal pushes in mode 0, within 30
// degrees in mode 2 when the stick is tilted; a running push keeps its mode.
TEST_F(WallsHangsTest, TheWallPushByStickAngle) {
    const struct {
        const char* name;
        PlayerStateId from;
        u8 step_before;
        double wall_z;
        u16 stick_yaw, magnitude;
        bool pushes;
        u8 mode;
    } rows[] = {
        {"straight in", ST_WALK, 0, 60, 0, 4096, true, 2},
        {"at 30 degrees", ST_WALK, 0, 60, 5460, 4096, true, 2},
        {"past 30 degrees", ST_WALK, 0, 60, 5461, 4096, true, 0},
        {"past 30 the other side", ST_WALK, 0, 60, u16(-5461), 4096, true, 0},
        {"just inside a quarter", ST_WALK, 0, 60, 0x3FFF, 4096, true, 0},
        {"a quarter off", ST_WALK, 0, 60, 0x4000, 4096, false, 0},
        {"stick untilted", ST_WALK, 0, 60, 0, 0, false, 0},
        {"wall beyond 80", ST_WALK, 0, 90, 0, 4096, false, 0},
        {"not walking", ST_SKID, 0, 60, 0, 4096, false, 0},
        {"push keeps mode 2", ST_PUSH, 2, 60, 0x2000, 4096, true, 2},
        {"push keeps mode 0", ST_PUSH, 0, 60, 0, 4096, true, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<kcl_fixture::Tri> t;
        wall_at(&t, r.wall_z);
        use_mesh(t);
        place(r.from, false);
        p->mStep = r.step_before;
        p->motionAngle[1] = 0;
        p->horzSpeed = 4 * U;
        p->mDesiredYaw = s16(r.stick_yaw);
        stick(r.magnitude, r.stick_yaw);
        const u8 step_before = p->mStep;
        p->OnWallContact();
        if (r.pushes) {
            EXPECT_TRUE(in(ST_PUSH));
            EXPECT_EQ(p->mStep, r.mode);
            EXPECT_EQ(p->rotation[1], u16(kWallYaw - 0x8000));
        } else {
            EXPECT_TRUE(in(r.from));
            EXPECT_EQ(p->mStep, step_before);
        }
    }
}

// A push whose stick, turned by the facing, lies exactly along the wall's yaw
// is of mode 1 (here the facing finds a second wall behind the player); a
// step off it is of mode 0.
TEST_F(WallsHangsTest, ThePushOfMode1) {
    const struct {
        u16 stick_yaw;
        u8 mode;
    } rows[] = {{0x2000, 1}, {0x2001, 0}, {0x1FFF, 0}};
    std::vector<kcl_fixture::Tri> t;
    wall_at(&t, 60);
    const double a[3] = {-400, -400, -40}, b[3] = {400, -400, -40}, c[3] = {400, 400, -40}, d[3] = {-400, 400, -40};
    kcl_fixture::quad(&t, a, b, c, d);  // behind, facing +z
    use_mesh(t);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stick_yaw);
        place(ST_WALK, false);
        p->rotation[1] = 0xA000;
        p->motionAngle[1] = 0;
        p->horzSpeed = 4 * U;
        p->mDesiredYaw = s16(r.stick_yaw);
        stick(4096, r.stick_yaw);
        p->OnWallContact();
        ASSERT_TRUE(in(ST_PUSH));
        EXPECT_EQ(p->mStep, r.mode);
        EXPECT_EQ(p->rotation[1], u16(kWallYaw - 0x8000));
    }
}

// On a floor found too steep this frame the push gives way to the slide: the
// slope slide facing downhill, the dive slide backing up it; a floor that is
// not too steep still pushes.
TEST_F(WallsHangsTest, ATooSteepFloorSlidesInsteadOfPushing) {
    constexpr u16 kSteep = 0x1;
    const struct {
        const char* name;
        u16 flags;
        u16 downhill;  // the floor's downhill yaw
        fx32 speed;
        PlayerStateId state;
    } rows[] = {
        {"facing downhill", kSteep, 0, 4 * U, ST_SLOPE_SLIDE},
        {"backing up the slope", kSteep, 0x8000, -4 * U, ST_DIVE_SLIDE},
        {"facing up the slope", kSteep, 0x8000, 4 * U, ST_PUSH},
        {"not too steep", 0, 0, 4 * U, ST_PUSH},
    };
    std::vector<kcl_fixture::Tri> t;
    wall_at(&t, 60);
    use_mesh(t);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        place(ST_WALK, false);
        p->mStateFlags = r.flags;
        p->mSlopeClass = 0;
        p->mFloorNormalYaw = s16(r.downhill);
        p->motionAngle[1] = 0;
        p->horzSpeed = r.speed;
        p->mDesiredYaw = 0;
        stick(4096, 0);
        p->OnWallContact();
        EXPECT_TRUE(in(r.state));
    }
}

// A hang whose wall and floor are an actor's mesh lets go once the hang's
// wait is out: the player drops 100.0 (300.0 giant) and moves 64.0 (272.0
// giant) back from the wall, at -8.0 into a fall; while the wait runs, or on
// the level's own mesh, the probe behind decides as usual.
TEST_F(WallsHangsTest, TheLedgeDropLetsGoOfAnActorsLedge) {
    dActor_c* owner = new (low_map(sizeof(dActor_c))) dActor_c();
    const struct {
        const char* name;
        u8 wait;
        bool actor_floor, giant;
        bool lets_go;
        fx32 down, back;
    } rows[] = {
        {"an actor's ledge", 0, true, false, true, 100 * U, 64 * U},
        {"an actor's ledge, giant", 0, true, true, true, 300 * U, 272 * U},
        {"the wait runs", 1, true, false, false, 0, 0},
        {"the level's ledge", 0, false, false, false, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<kcl_fixture::Tri> t;
        const double a[3] = {-400, -40, -400}, b[3] = {-400, -40, 400}, c[3] = {400, -40, 400}, d[3] = {400, -40, -400};
        kcl_fixture::quad(&t, a, b, c, d);  // a floor under the hang
        dBgW_Kc* mesh = nullptr;
        if (r.actor_floor) {
            std::vector<kcl_fixture::Tri> far;
            const double e[3] = {1800, 0, 1800}, f[3] = {1800, 0, 1900}, g[3] = {1900, 0, 1900}, h[3] = {1900, 0, 1800};
            kcl_fixture::quad(&far, e, f, g, h);
            use_mesh(far);
            mesh = add_owned_mesh(t, owner);
        } else {
            use_mesh(t);
        }
        place(ST_LEDGE_HANG, false);
        p->rotation[1] = 0;
        p->mGiantForm = r.giant ? 1 : 0;
        p->mWait = r.wait;
        p->mBgContacts = kBgWall | kBgGround;
        p->mWallCheck.sphere.floor.owner = r.actor_floor ? owner : nullptr;
        EXPECT_EQ(p->DropFromLedge(), r.lets_go ? 1 : 0);
        if (r.lets_go) {
            EXPECT_TRUE(in(ST_FALL));
            EXPECT_EQ(p->horzSpeed, -8 * U);
            EXPECT_EQ(p->position.y, -r.down);
            EXPECT_NEAR(p->position.z, -r.back, 2);
            EXPECT_NEAR(p->position.x, 0, 2);
        } else {
            EXPECT_TRUE(in(ST_LEDGE_HANG));
            EXPECT_EQ(p->position.y, 0);
        }
        p->mGiantForm = 0;
        p->mWallCheck.sphere.floor.owner = nullptr;
        if (mesh) remove_mesh(mesh);
    }
    owner->~dActor_c();
}

// Hanging at a ledge: a horizontal probe 10.0 below the player from 32.0 to
// 96.0 behind it; a hit moves the player 96.0 back and 128.0 down into a
// fall, a miss keeps it hanging.
TEST_F(WallsHangsTest, TheLedgeDropProbesBehindFrom32To96) {
    const struct {
        double wall_behind;
        bool drops;
    } rows[] = {{20, false}, {30, false}, {34, true}, {60, true}, {94, true}, {98, false}, {200, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.wall_behind);
        // The player faces -z, so behind it is +z; the wall is put there.
        std::vector<kcl_fixture::Tri> t;
        const double a[3] = {-400, -400, r.wall_behind}, b[3] = {400, -400, r.wall_behind},
                     c[3] = {400, 400, r.wall_behind}, d[3] = {-400, 400, r.wall_behind};
        kcl_fixture::quad(&t, a, b, c, d);  // facing +z, as the probe sees it from behind
        std::vector<kcl_fixture::Tri> both = t;
        wall_at(&both, r.wall_behind);
        use_mesh(both);
        place(ST_LEDGE_HANG, false);
        p->rotation[1] = 0x8000;
        p->mWait = 1;
        EXPECT_EQ(p->DropFromLedge(), r.drops ? 1 : 0);
        if (r.drops) {
            EXPECT_TRUE(in(ST_FALL));
            EXPECT_EQ(p->position.y, -128 * U);
            EXPECT_NEAR(p->position.z, 96 * U, 2);
            EXPECT_NEAR(p->position.x, 0, 2);
        } else {
            EXPECT_TRUE(in(ST_LEDGE_HANG));
            EXPECT_EQ(p->position.z, 0);
            EXPECT_EQ(p->position.y, 0);
        }
    }
}

// A rising jump probes from 100.0 to 150.0 above the feet: a kind-3 ceiling
// hangs the player 120.0 below it; another ceiling within 140.0 stops the
// rise at -1.0 and marks the contact; the probe needs a jump, a rise and
// empty hands for the hang; Brusk holding something probes to 200.0 and
// reaches 180.0.
TEST_F(WallsHangsTest, TheCeilingHangProbe) {
    const struct {
        const char* name;
        double ceiling_y;
        u32 kind;
        bool jumped;
        fx32 rise;
        bool hangs, contact;
        u8 character = kGarro;
        bool holding = false;
    } rows[] = {
        {"hang ceiling", 130, 3, true, 10 * U, true, false},
        {"hang ceiling at the top", 148, 3, true, 10 * U, true, false},
        {"plain ceiling", 130, 0, true, 10 * U, false, true},
        {"plain ceiling at the reach", 139, 0, true, 10 * U, false, true},
        {"plain ceiling past the reach", 145, 0, true, 10 * U, false, false},
        {"above the probe", 160, 3, true, 10 * U, false, false},
        {"not rising", 130, 3, true, 0, false, false},
        {"no jump", 130, 3, false, 10 * U, false, false},
        {"holding under a hang ceiling", 130, 3, true, 10 * U, false, true, kGarro, true},
        {"holding, past the probe", 170, 0, true, 10 * U, false, false, kGarro, true},
        {"brusk holding reaches 180.0", 170, 0, true, 10 * U, false, true, kBrusk, true},
        {"brusk holding, past 180.0", 190, 0, true, 10 * U, false, false, kBrusk, true},
        {"brusk empty-handed, at 170.0", 170, 0, true, 10 * U, false, false, kBrusk, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<kcl_fixture::Tri> t;
        ceiling_at(&t, r.ceiling_y, 0);
        use_mesh(t, {kind_attribute(r.kind)});
        p->param = r.character;
        place(ST_JUMP, true);
        p->mHeldObj = r.holding ? static_cast<dActor_c*>(p) : nullptr;
        p->mJumped = r.jumped ? 1 : 0;
        p->velocity.y = r.rise;
        p->CheckCeilingHang();
        EXPECT_EQ(in(ST_CEILING_HANG), r.hangs);
        if (r.hangs) {
            EXPECT_NEAR(p->position.y, fx32((r.ceiling_y - 120) * U), U / 32);  // the hit point's precision
        } else {
            EXPECT_EQ(p->position.y, 0);
        }
        EXPECT_EQ((p->mBgContacts & kBgCeilingHang) != 0, r.contact);
        EXPECT_EQ(p->velocity.y, r.contact ? -U : r.rise);
        p->mHeldObj = nullptr;
    }
}

}  // namespace
}  // namespace ground
