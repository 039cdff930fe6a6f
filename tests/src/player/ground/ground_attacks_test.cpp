// The ground actions and attacks on synthetic players: a punch between two
// players resolved once, by the lower player number; the versus ground pound
// that shakes players off poles; the dive slide that waits on a steep floor.
#include <new>

#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

class GroundAttacksTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        p->profileId = kPlayerProfileId;
        stand(p, ST_WAIT);
    }
    void stand(Player* q, PlayerStateId s) {
        q->ChangeState(s);
        q->velocity = {0, 0, 0};
        q->horzSpeed = 0;
        q->mAirborne = 0;
        q->mBgContacts = kBgGround;
    }
    // A second player in the level (number `no`) at a point.
    Player* other(u8 no, const Vec3& at) {
        auto* q = new (low_map(sizeof(Player))) Player();
        q->profileId = kPlayerProfileId;
        q->mPlayerNo = no;
        q->position = q->prevPosition = at;
        others.push_back(q);
        return q;
    }
    void TearDown() override {
        for (Player* q : others) q->~Player();
        GroundTest::TearDown();
    }
    std::vector<Player*> others;
};

// The punch cylinder of each of two facing players hit the other: only the
// lower-numbered player's frame resolves it, both are pushed apart once and
// marked, so neither frame repeats it.
TEST_F(GroundAttacksTest, APunchBetweenTwoPlayersIsResolvedOnce) {
    p->mPlayerNo = 0;
    p->position = {0, 0, 0};
    p->rotation[1] = 0;  // facing +z
    Player* q = other(1, {0, 0, 100 * U});
    q->rotation[1] = 0x8000;
    stand(q, ST_WAIT);
    const auto hit = [](Player* a, Player* b) {
        a->mAttackCyl.hitOwnerId = b->serialId;
        a->mAttackCyl.hitFlags = 1;
        a->mAttackCyl.kind = 64 | 2;  // a punch
    };
    // The higher number's frame first: nothing happens.
    hit(q, p);
    q->OnPunchHit();
    EXPECT_EQ(q->mHitDone, 0);
    EXPECT_EQ(p->mHitDone, 0);
    EXPECT_EQ(p->horzSpeed, 0);
    // The lower number's frame resolves it.
    hit(p, q);
    effects().clear();
    p->OnPunchHit();
    EXPECT_EQ(p->mHitDone, 1);
    EXPECT_EQ(q->mHitDone, 1);
    EXPECT_EQ(p->horzSpeed, 10 * U);
    EXPECT_EQ(q->horzSpeed, 10 * U);
    EXPECT_EQ(p->motionAngle[1], 0x8000) << "the attacker moves back";
    EXPECT_EQ(q->motionAngle[1], 0) << "the victim away";
    EXPECT_EQ(effects(), (std::vector<u32>{298, 299}));
    // Marked: inside the attack window the hits left in both cylinders
    // resolve nothing more, on either player's frame.
    for (auto& window : world().attack_frames) window[0] = 0, window[1] = 40;
    use_attack_frames();
    effects().clear();
    p->horzSpeed = q->horzSpeed = 0;
    hit(p, q);
    hit(q, p);
    p->UpdateAttackWindow(0);
    q->UpdateAttackWindow(0);
    EXPECT_EQ(p->horzSpeed, 0);
    EXPECT_EQ(q->horzSpeed, 0);
    EXPECT_TRUE(effects().empty());
    // Unmarked, the lower number's window resolves the same hits.
    p->mHitDone = q->mHitDone = 0;
    q->UpdateAttackWindow(0);
    EXPECT_EQ(p->mHitDone, 0) << "the higher number's frame leaves it";
    p->UpdateAttackWindow(0);
    EXPECT_EQ(p->mHitDone, 1);
    EXPECT_EQ(q->mHitDone, 1);
    EXPECT_EQ(effects(), (std::vector<u32>{298, 299}));
}

// A kick is not a punch: the exchange is left alone.
TEST_F(GroundAttacksTest, OnlyPunchKindsResolveBetweenPlayers) {
    Player* q = other(1, {0, 0, 100 * U});
    p->mAttackCyl.hitOwnerId = q->serialId;
    p->mAttackCyl.hitFlags = 1;
    p->mAttackCyl.kind = 2 | 32;  // the ground pound
    p->OnPunchHit();
    EXPECT_EQ(p->mHitDone, 0);
    EXPECT_EQ(q->mHitDone, 0);
}

// A ground pound landing in a versus match knocks the players on poles
// within 300.0 off them; farther players, players not on poles and any
// player outside a versus match stay.
TEST_F(GroundAttacksTest, AVersusGroundPoundShakesPlayersOffPoles) {
    const struct {
        const char* name;
        bool versus;
        Vec3 at;
        PlayerStateId state;
        bool falls;
    } rows[] = {
        {"on a pole near", true, {200 * U, 0, 200 * U}, ST_CLIMB, true},
        {"on a pole top near", true, {0, 500 * U, 299 * U}, ST_POLE_TOP, true},
        {"on a pole farther", true, {0, 0, 301 * U}, ST_CLIMB, false},
        {"near and walking", true, {100 * U, 0, 0}, ST_WAIT, false},
        {"near outside a versus match", false, {100 * U, 0, 0}, ST_CLIMB, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        versus(r.versus);
        Player* q = other(u8(others.size() + 1), r.at);
        q->ChangeState(r.state);
        stand(p, ST_WAIT);
        p->position = {0, 0, 0};
        p->ChangeState(ST_GROUND_POUND);
        p->mStep = 0;      // falling
        p->mAirborne = 0;  // and landed
        p->mTimer = 0;
        main_once();
        EXPECT_EQ(q->IsInState(ST_FALL), r.falls);
        EXPECT_EQ(p->mTimer, 6) << "the landing";
        q->~Player();
        others.pop_back();
    }
}

// A dive slide that stops on a steep floor (slope class 5) gets up only after
// 30 still frames; elsewhere on the first still frame.
TEST_F(GroundAttacksTest, ADiveSlideWaitsOnASteepFloor) {
    for (bool steep : {true, false}) {
        SCOPED_TRACE(steep ? "class 5" : "class 0");
        stand(p, ST_WAIT);
        p->mSlopeClass = steep ? 5 : 0;
        p->mOnSteepFloor = steep;
        p->ChangeState(ST_DIVE_SLIDE);
        const int wait = steep ? 30 : 1;
        for (int i = 1; i < wait; ++i) {
            main_once();
            ASSERT_EQ(p->mPhase, 0) << i;
        }
        main_once();
        EXPECT_EQ(p->mPhase, 2);
        main_once();
        EXPECT_EQ(anim(), 62) << "getting up";
    }
    // Moving again resets the count.
    stand(p, ST_WAIT);
    p->mSlopeClass = 5;
    p->mOnSteepFloor = 1;
    p->ChangeState(ST_DIVE_SLIDE);
    for (int i = 0; i < 20; ++i) main_once();
    EXPECT_EQ(p->mIdleCount, 20);
    p->horzSpeed = 20 * U;
    main_once();
    EXPECT_EQ(p->mIdleCount, 0);
}

}  // namespace
}  // namespace ground

namespace ground {
namespace {

class PushTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        p->ChangeState(ST_WAIT);
        p->mAirborne = 0;
        p->horzSpeed = 0;
    }
    // Touching a wall whose inside lies toward +z.
    void at_wall() {
        p->mBgContacts = kBgGround | kBgWall;
        p->mWallNormal = {0, 0, -4096};
    }
};

// Against a wall the stick decides: straight at it pushes at 10.0 by the
// stick, off to a side steps along the wall, at rest stands; off the wall or
// with the stick away the player walks.
TEST_F(PushTest, TheStickAgainstTheWall) {
    const struct {
        const char* name;
        u8 step;
        u16 magnitude, yaw;
        bool wall;
        PlayerStateId after;
        u8 step_after;
        fx32 speed_after;
    } rows[] = {
        {"straight at it from a side step", 0, 4096, 0, true, ST_PUSH, 2, 0},
        {"pushing straight", 2, 4096, 0, true, ST_PUSH, 2, 10 * U},
        {"pushing at half the stick", 2, 2048, 0, true, ST_PUSH, 2, 5 * U},
        {"pushing at a tenth of the stick", 2, 410, 0, true, ST_PUSH, 2, 2 * U},
        {"pushing, the stick to the left", 2, 4096, 0x3000, true, ST_PUSH, 1, 0},
        {"pushing, the stick to the right", 2, 4096, 0xD000, true, ST_PUSH, 0, 0},
        {"a side step at rest", 0, 0, 0, true, ST_PUSH, 0, 0},
        {"the stick away from the wall", 0, 4096, 0x8000, true, ST_WALK, 0, 0},
        {"no wall", 2, 4096, 0, false, ST_WALK, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->ChangeState(ST_WAIT);
        p->mStep = r.step;
        p->ChangeState(ST_PUSH);
        p->mStep = r.step;
        stick(r.magnitude, r.yaw);
        p->mDesiredYaw = s16(r.yaw);
        p->mBgContacts = kBgGround;
        if (r.wall) at_wall();
        main_once();
        EXPECT_TRUE(in(r.after));
        if (r.after == ST_PUSH) EXPECT_EQ(p->mStep, r.step_after);
        if (r.speed_after) EXPECT_EQ(p->horzSpeed, r.speed_after);
    }
}

// A held CRAZED_CRATE starts the crate ride; anything else does not.
TEST_F(PushTest, TheCrateRideStartsOnlyWithTheCrate) {
    auto* crate = new (low_map(sizeof(dActor_c))) dActor_c();
    crate->profileId = 193;
    EXPECT_EQ(p->CheckCrateRide(crate), 1);
    EXPECT_TRUE(in(ST_CRATE_BOUNCE));
    EXPECT_TRUE(p->mAirborne);
    EXPECT_EQ(p->mBodyCyl.kind & 0x20, 0x20u);
    p->ChangeState(ST_WAIT);
    EXPECT_EQ(p->mBodyCyl.kind & 0x20, 0u) << "its Cleanup";
    crate->profileId = 192;
    EXPECT_EQ(p->CheckCrateRide(crate), 0);
    EXPECT_EQ(p->CheckCrateRide(nullptr), 0);
    EXPECT_TRUE(in(ST_WAIT));
    crate->~dActor_c();
}

}  // namespace
}  // namespace ground
