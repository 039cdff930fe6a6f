// Walls and ceilings on a synthetic player: the wall-kick start (its gates,
// the bounce off a near wall and Pello's wall slide), the wall push and its
// modes, the ledge drop's probe behind the player and the ceiling-hang probe
// of a rising jump.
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
        Player::OnWallContact(p);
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
        Player::OnWallContact(p);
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
        EXPECT_EQ(Player::DropFromLedge(p), r.drops ? 1 : 0);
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
        Player::CheckCeilingHang(p);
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
