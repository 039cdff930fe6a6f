// The enemy base: throws leave at the holder's speed rule times about 1.3,
// carrying follows the holder, the defeat countdown and its twin give their
// numbers of moving frames, the death states enter with their speeds and end
// with the coin burst, whose kinds above 3 count as kind 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fixed_memory.h"
#include "hosting/states/actor_state_ex.h"
#include "hosting/states/state_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/kcl_builder.h"

namespace {

using enemy_world::kWhole;

using enemy_world::kCoinIds;
using enemy_world::made;
using enemy_world::made_count;


// Gives every test below its two kinds of actor: a real enemy from the spawn gate and a bare
// record that the enemy reads as holder or attacker. The tests set the enemy's fields by hand,
// call one step method and read back its return code and fields, so each call stands for one
// frame.
struct EnemyBase : enemy_world::World {
    // An enemy-base actor of the world (a coin class: the plain actor table).
    dEnemyBase_c* enemy(Vec3 at = {0, 0, 0}) {
        static Vec3 position;
        position = at;
        auto* e = static_cast<dEnemyBase_c*>(
            static_cast<dActor_c*>(Actor::Spawn(kCoinIds[2], 0, &position, nullptr, 0, 0xFFFF)));
        // The enemy is itself spawned from a coin id, so the record of made actors is emptied
        // here. A later made_count then sees only what the step under test spawned.
        made().clear();
        return e;
    }
    // A zeroed actor record to stand as a holder or attacker.
    dActor_c* figure(u16 profile, u32 param = 0) {
        // The four blocks are used in turn and the fifth call zeroes and hands out the first
        // again, so no more than four figures can be in use at once. Longer loops in this file
        // rely on each case being done with its figure before its block comes round.
        alignas(16) static u8 blocks[4][sizeof(dActor_c)];
        static int next = 0;
        auto* a = reinterpret_cast<dActor_c*>(blocks[next++ & 3]);
        std::memset(static_cast<void*>(a), 0, sizeof(dActor_c));
        a->profileId = profile;
        a->param = param;
        return a;
    }
};

// StepHeld answers 3 on the frame of the throw. It takes the speed from enemy_throw_speed, lets go
// of the holder and clears the thrown flag, so the throw happens once.
TEST_F(EnemyBase, AThrowLeavesAtTheHolderSpeedRuleTimesAboutOnePointThree) {
    enemy_world::on_low_stack([&] {
        struct Case {
            fx32 holder;
            fx32 base;  // before the 5324/4096 factor
        };
        // The two rules meet at 20.0, where both s + 10.0 and s / 2 + 20.0 give 30.0, so the speed
        // does not jump as the holder crosses that point.
        const Case cases[] = {
            {25 * kWhole, 35 * kWhole},  // 20.0 or more: s + 10.0
            {10 * kWhole, 25 * kWhole},  // below: s / 2 + 20.0
            {20 * kWhole, 30 * kWhole},
            {0, 20 * kWhole},
        };
        for (const Case& c : cases) {
            // Multiplying before dividing keeps the fraction. A holder at 10.0 gives a base of
            // 25.0, or 102400, and 102400 * 5324 / 4096 = 133100, about 32.5.
            const fx32 expected = fx32(s64(c.base) * 5324 / 4096);
            EXPECT_EQ(enemy_throw_speed(c.holder), expected) << c.holder;
            dEnemyBase_c* e = enemy();
            dActor_c* holder = figure(kPlayerProfile);
            holder->position = {100 * kWhole, 10 * kWhole, 0};
            holder->rotation[0] = 0x100;
            holder->horzSpeed = c.holder;
            e->holder = holder;
            e->actorFlags |= kEnemyThrown;
            EXPECT_EQ(e->StepHeld(nullptr), 3);
            EXPECT_EQ(e->horzSpeed, expected) << c.holder;
            // 0xC000 is 12.0 upward, the same for every holder speed.
            EXPECT_EQ(e->velocity.y, 0xC000);
            EXPECT_EQ(e->holder.get(), nullptr);
            EXPECT_EQ(e->throwTimer, 5);
            EXPECT_EQ(e->inFlight, 1);
            EXPECT_FALSE(e->actorFlags & kEnemyThrown);
            EXPECT_EQ(e->motionAngle[0], 0x100) << "the holder's rotation";
        }
        // Without a holder it leaves at 30.0 x 1.3.
        dEnemyBase_c* e = enemy();
        e->actorFlags |= kEnemyThrown;
        e->StepHeld(nullptr);
        EXPECT_EQ(e->horzSpeed, fx32(s64(30 * kWhole) * 5324 / 4096));
    });
}

// The return code tells the four situations apart: 3 thrown, 2 held, 1 grabbed, 0 free. The steps
// below share one enemy, so each relies on the flags the step before has left.
TEST_F(EnemyBase, ACarriedEnemyFollowsItsHolderAndAFreeOneForgetsIt) {
    enemy_world::on_low_stack([&] {
        dEnemyBase_c* e = enemy();
        dActor_c* holder = figure(kPlayerProfile);
        holder->position = {1 * kWhole, 2 * kWhole, 3 * kWhole};
        e->holder = holder;
        e->inFlight = 1;
        e->actorFlags |= kEnemyHeld;
        EXPECT_EQ(e->StepHeld(nullptr), 2);
        // 0x30000 is 48.0 above the holder, so a holder at height 2.0 carries the enemy at 50.0,
        // while x is the holder's own.
        EXPECT_EQ(e->position.y, 2 * kWhole + 0x30000);
        EXPECT_EQ(e->position.x, 1 * kWhole);
        EXPECT_EQ(e->inFlight, 0);
        e->holder = nullptr;
        // The frame that finds the holder gone still answers 2 and only clears the held flag. That
        // clearing is what lets the next step reach the grabbed case.
        EXPECT_EQ(e->StepHeld(nullptr), 2);
        EXPECT_FALSE(e->actorFlags & kEnemyHeld) << "held without a holder lets go";
        e->actorFlags |= kEnemyGrabbed;
        EXPECT_EQ(e->StepHeld(nullptr), 1);
        e->actorFlags &= ~kEnemyGrabbed;
        // With neither the held nor the grabbed flag set, a holder that is still stored counts for
        // nothing: the step answers 0 and drops it.
        e->holder = holder;
        EXPECT_EQ(e->StepHeld(nullptr), 0);
        EXPECT_EQ(e->holder.get(), nullptr);
    });
}

// Both countdowns run only in death state 8, answer 1 for a moving frame and 2 for the frame that
// ends them. With a timer of 1 the knocked-away form moves once and then ends, while the defeat
// ends on its first call; with 7 they move 7 and 6 times.
TEST_F(EnemyBase, TheTwinCountdownGivesNMovingFramesAndTheDefeatNMinusOne) {
    enemy_world::on_low_stack([&] {
        for (u16 n : {u16(1), u16(2), u16(3), u16(7)}) {
            dEnemyBase_c* e = enemy();
            e->deathState = 8;
            e->deathTimer = n;
            int moving = 0;
            s32 r;
            while ((r = e->StepKnockedAway(nullptr, nullptr, 0)) == 1) ++moving;
            EXPECT_EQ(r, 2);
            EXPECT_EQ(moving, n) << "knocked away, timer " << n;
            EXPECT_EQ(e->deathState, 0u);
            EXPECT_EQ(e->StepKnockedAway(nullptr, nullptr, 0), 0) << "no longer in state 8";

            // The countdown that just ended has put the state back to 0 and used up the timer, so
            // both must be set again before the same enemy can run the other one.
            e->deathState = 8;
            e->deathTimer = n;
            moving = 0;
            while ((r = e->StepDefeat(nullptr, nullptr, 0)) == 1) ++moving;
            EXPECT_EQ(r, 2);
            EXPECT_EQ(moving, n - 1) << "defeat, timer " << n;
        }
    });
}

// In the flags, 1 asks for the coin burst and 2 asks for destruction, and they act independently.
// Flags of 0 still end the countdown with 2 but leave the enemy undestroyed and without coins.
TEST_F(EnemyBase, TheDefeatEndsWithTheBurstAndTheDestructionItsFlagsAsk) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u32 flags;
            int coins;
            bool destroyed;
        };
        for (const Case& c : {Case{0, 0, false}, Case{1, 1, false}, Case{2, 0, true}, Case{3, 1, true}}) {
            dEnemyBase_c* e = enemy();
            e->coinKind = 1;
            e->deathState = 8;
            // A timer of 1 makes the very first call the ending one, so a single step shows the
            // burst and the destruction.
            e->deathTimer = 1;
            EXPECT_EQ(e->StepDefeat(nullptr, nullptr, c.flags), 2);
            EXPECT_EQ(made_count(kCoinIds[0]), c.coins) << c.flags;
            EXPECT_EQ(bool(e->shouldBeKilled), c.destroyed) << c.flags;
            made().clear();
        }
    });
}

TEST_F(EnemyBase, TheCoinBurstGivesCountPlusOneCoinsOfItsKindAndSevenCountsAsOne) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u8 kind, count;
            u16 id;
            int coins;
        };
        // Kinds 1 to 3 pick the coin id at kind - 1, and a larger kind falls back to the first id.
        // The coins number count + 1, so kind 4 with count 4 gives five. Kind 0 gives none,
        // whatever its count.
        const Case cases[] = {
            {1, 0, kCoinIds[0], 1}, {2, 2, kCoinIds[1], 3}, {3, 1, kCoinIds[2], 2},
            {7, 0, kCoinIds[0], 1}, {4, 4, kCoinIds[0], 5}, {0, 3, kCoinIds[0], 0},
        };
        for (const Case& c : cases) {
            dEnemyBase_c* e = enemy({0, 50 * kWhole, 0});
            e->coinKind = c.kind;
            e->coinCount = c.count;
            e->SpawnCoinBurst();
            // The total and the count of the expected id must agree, which rules out stray coins
            // of another kind.
            EXPECT_EQ(int(made().size()), c.coins) << int(c.kind);
            EXPECT_EQ(made_count(c.id), c.coins) << int(c.kind);
            for (std::size_t i = 0; i < made().size(); ++i) {
                const dActor_c* coin = made()[i].actor;
                EXPECT_EQ(coin->param, 242u);
                // 0x78000 is 120.0, so an enemy at 50.0 releases its coins at 170.0.
                EXPECT_EQ(coin->position.y, 50 * kWhole + 0x78000);
                EXPECT_EQ(coin->motionAngle[1] % 0x800, 0) << "a multiple of 11.25 degrees";
                EXPECT_GE(coin->horzSpeed, 8 * kWhole);
                EXPECT_LT(coin->horzSpeed, 12 * kWhole);
            }
            // The guard is for kind 0, which leaves no first coin to look at.
            if (!made().empty()) EXPECT_EQ(made()[0].actor->motionAngle[1], 0) << "coin 0 faces yaw 0";
        }
    });
}

TEST_F(EnemyBase, ABurstWithoutTheCartridgeTableRefusesWithOneLine) {
    enemy_world::on_low_stack([&] {
        enemy_world::tables_on(false);
        dEnemyBase_c* e = enemy();
        // A kind of 1 would normally give a coin, so an empty record afterwards comes from the
        // missing table and not from kind 0.
        e->coinKind = 1;
        testing::internal::CaptureStderr();
        e->SpawnCoinBurst();
        e->SpawnCoinBurst();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(made().empty());
        // The line is told once per process; an earlier refusal may have told it.
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1);
    });
}

// RunDeathState enters the state named in deathState, setting speed, rise, timer and gravity, and
// answers 1. An attacker that is a player scales the launch by a value chosen by its param;
// others, and a param with no entry, get the state's plain speeds.
TEST_F(EnemyBase, TheDeathStatesEnterWithTheirSpeedsAgainstPlayersAndOthers) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u32 state;
            u16 profile;
            u32 param;
            fx32 speed, rise;
            u16 timer;
        };
        const fx32 launch = 0x14000;
        // The players' values are 100, 150 and 50 for params 0, 1 and 2. State 2 takes v x 0.16,
        // so 50 gives 8.0. States 3 and 6 take half that rate and rise 32.0 faster than they move:
        // 150 gives 12.0 along and 44.0 up. State 7 takes a sixth of the full rate: 150 gives 24.0
        // / 6 = 4.0.
        const Case cases[] = {
            {1, 0, 0, 0, 0, 15},
            {2, 5, 0, launch, launch, 0},
            {2, kPlayerProfile, 2, 50 * 65536 / 100, launch, 0},           // v 50 x 0.16
            {3, kPlayerProfile, 0, 100 * 32768 / 100, (8 + 32) * kWhole, 0},  // v 100: knock
            {4, 5, 0, 0xA000, 0x28000, 0},
            {6, kPlayerProfile, 1, 150 * 32768 / 100, (12 + 32) * kWhole, 0},
            {7, kPlayerProfile, 1, (150 * 65536 / 100) / 6, 0xA000, 8},
            {5, kPlayerProfile, 9, launch, launch, 0},  // no table entry: the plain speeds
        };
        for (const Case& c : cases) {
            dEnemyBase_c* e = enemy({10 * kWhole, 0, 0});
            dActor_c* a = figure(c.profile, c.param);
            // This yaw differs from the direction between the two actors. The attacker stands at
            // the origin and the enemy at x = 10.0, so copying the attacker's yaw gives 0x1234 and
            // facing away from it gives 0x4000.
            a->rotation[1] = 0x1234;
            e->deathState = c.state;
            EXPECT_EQ(e->RunDeathState(a, 0), 1) << c.state;
            EXPECT_EQ(e->horzSpeed, c.speed) << c.state << " " << c.param;
            EXPECT_EQ(e->velocity.y, c.rise) << c.state;
            EXPECT_EQ(e->deathTimer, c.timer) << c.state;
            EXPECT_EQ(e->gravity, -0x2000);
            if (c.state == 2 || c.state == 3 || c.state == 4) EXPECT_EQ(e->motionAngle[1], 0x1234);
            if (c.state >= 5) EXPECT_EQ(e->motionAngle[1], 0x4000) << "away from the attacker, along +x";
        }
        dEnemyBase_c* alive = enemy();
        EXPECT_EQ(alive->RunDeathState(figure(5), 0), 0) << "alive";
        // State 8 belongs to the countdowns StepDefeat and StepKnockedAway, so there is nothing
        // for RunDeathState to enter and it answers 0, as it does for a living enemy.
        alive->deathState = 8;
        EXPECT_EQ(alive->RunDeathState(figure(5), 0), 0) << "state 8 enters nothing";
    });
}

TEST_F(EnemyBase, TheShrinkingStateSquashesTheEnemyThenBurstsAndDestroysIt) {
    enemy_world::on_low_stack([&] {
        dEnemyBase_c* e = enemy();
        e->classVector = {kWhole, kWhole, kWhole};
        e->coinKind = 2;
        e->deathState = 1;
        // Entering the state sets the timer to 15, which the ticks below count down.
        // RunStateAndMove answers 0 while the state goes on and 1 on the frame that ends it.
        e->RunDeathState(figure(5), 0);
        int frames = 0;
        s32 r = 0;
        // The limit of 100 frames keeps a state that never ends from hanging the test.
        while ((r = e->RunStateAndMove(nullptr)) == 0 && frames < 100) {
            ++frames;
            EXPECT_GE(e->classVector.y, 1228);
            // Width and height always add up to 2.0, so the enemy widens as it flattens: at the
            // final height of 1228 the width is 6964, about 1.7.
            EXPECT_EQ(e->classVector.x, 8192 - e->classVector.y);
        }
        EXPECT_EQ(r, 1);
        EXPECT_EQ(frames, 14) << "the fifteenth frame ends it";
        EXPECT_EQ(e->classVector.y, 1228) << "squashed to 0.3";
        EXPECT_EQ(e->deathState, 0u);
        EXPECT_TRUE(e->shouldBeKilled);
        EXPECT_EQ(made_count(kCoinIds[1]), 1);
    });
}


// A plane rising one unit in y for every two in x, alone in the collision
// world (its normal about (-0.447, 0.894, 0)).
void register_slope() {
    // Emptying the world first makes the slope the only ground, so a normal read from it cannot
    // come from an earlier floor.
    collision_world_reset_for_tests();
    std::vector<kcl_fixture::Tri> t;
    const double p0[3] = {-1000, -500, -1000}, p1[3] = {-1000, -500, 1000}, p2[3] = {1000, 500, 1000},
                 p3[3] = {1000, 500, -1000};
    kcl_fixture::quad(&t, p0, p1, p2, p3, 0);
    kcl_fixture::Options o;
    o.origin[0] = o.origin[1] = o.origin[2] = -4096;
    o.size_log2 = 13;
    o.top_shift = 10;
    const std::vector<uint8_t> bytes = kcl_fixture::build(t, o);
    // The built bytes sit in a local vector that is freed on return, so the file is copied into
    // mapped memory. Relocation comes after the copy and before SetFile, since it works on the
    // block where the file will stay.
    void* block = low_map(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    kcl_relocate(block);
    auto* mesh = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
    dBgW_Kc::SetFile(mesh, static_cast<const KclFile*>(block), nullptr);
    // ASSERT_EQ needs a function that returns void, and a failure leaves only this helper, not the
    // test that called it.
    ASSERT_EQ(dBgW::Register(mesh, nullptr), 1u);
}

// The ground check by kind: the forms with the sweep lines (kinds 0 and 1,
// and any kind above 3 as 0) stop a fall that would pass through the floor in
// one frame; kinds 2 and 3 have no lines and let it through.
TEST_F(EnemyBase, TheKindsWithLinesStopAFallThroughTheFloor) {
    enemy_world::on_low_stack([&] {
        enemy_world::register_floor();
        struct Case {
            int kind;
            bool lands;
        };
        const Case cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {7, true}};
        for (const Case& c : cases) {
            dEnemyBase_c* e = enemy({0, 50 * kWhole, 0});
            dBgCh_Actr checker;
            dBgCh_Actr::Setup(&checker, e, 30 * kWhole, 22 * kWhole, 0, 0);
            // The three fields describe a frame whose move is already done: from 50.0 above the
            // floor to 100.0 below it, at -150.0 a frame. The end point is far deeper than the
            // enemy's 22.0 height, so only a line swept along the path can meet the floor.
            e->prevPosition = {0, 50 * kWhole, 0};
            e->position = {0, -100 * kWhole, 0};
            e->velocity = {0, -150 * kWhole, 0};
            EXPECT_EQ(e->UpdateBgCheck(&checker, c.kind), 0u) << c.kind;
            EXPECT_EQ(checker.IsOnGround(), c.lands) << c.kind;
            if (c.lands) {
                EXPECT_GT(e->position.y, -22 * kWhole) << c.kind << ": within its height of the floor";
                EXPECT_LE(e->position.y, kWhole) << c.kind;
                EXPECT_NEAR(e->groundNormal.y, 4096, 2) << c.kind;
                // Landing does not zero the vertical speed. The remaining 8.0 downward keeps
                // pressing the enemy to the ground on the next frame.
                EXPECT_EQ(e->velocity.y, -0x8000) << c.kind << ": 8.0 down on level ground";
            } else {
                // A kind without lines leaves both the position and the speed as the move set
                // them.
                EXPECT_EQ(e->position.y, -100 * kWhole) << c.kind;
                EXPECT_EQ(e->velocity.y, -150 * kWhole) << c.kind;
            }
        }
        // The registered floor would otherwise stay in the collision world for whichever test runs
        // next.
        collision_world_reset_for_tests();
    });
}

// On a slope every kind keeps a walking enemy on the ground: the vertical
// speed becomes -8.0 less the walk's part along the normal over its y,
// unless the checker's flag 0x80 keeps the vertical speed.
TEST_F(EnemyBase, OnASlopeTheVerticalSpeedFollowsTheGround) {
    enemy_world::on_low_stack([&] {
        register_slope();
        struct Case {
            int kind;
            bool keep;
            double vx, vz;
        };
        const Case cases[] = {{0, false, 10, 4}, {1, false, -6, 0}, {2, false, 3, -9},
                              {3, false, 12, 12}, {0, true, 10, 4}, {3, true, -5, 0}};
        for (const Case& c : cases) {
            dEnemyBase_c* e = enemy({0, 0, 0});
            dBgCh_Actr checker;
            dBgCh_Actr::Setup(&checker, e, 30 * kWhole, 22 * kWhole, 0, 0);
            if (c.keep) checker.SetFlag80();
            // The slope passes through height 0 at x = 0, so the enemy sinks just half a unit into
            // it. That shallow step is found by the kinds without lines as well.
            e->prevPosition = {0, kWhole, 0};
            e->position = {0, -kWhole / 2, 0};
            e->velocity = {fx32(std::lround(c.vx * 4096)), -3 * kWhole, fx32(std::lround(c.vz * 4096))};
            e->UpdateBgCheck(&checker, c.kind);
            ASSERT_TRUE(checker.IsOnGround()) << c.kind;
            const Vec3 n = e->groundNormal;
            EXPECT_NEAR(n.x, -0.4472 * 4096, 16) << c.kind;
            EXPECT_NEAR(n.y, 0.8944 * 4096, 16) << c.kind;
            if (c.keep) {
                EXPECT_EQ(e->velocity.y, -3 * kWhole) << c.kind;
                continue;
            }
            // On this slope n.x / n.y is -0.5 and n.z is 0, so only vx matters. Walking down at
            // -6.0 gives a part of 3.0 and a speed of -11.0; walking up at 12.0 gives -6.0 and
            // -2.0. The tolerance is two of the 4096 steps in a unit.
            const double along = (c.vx * n.x + c.vz * n.z) / n.y;
            EXPECT_NEAR(e->velocity.y / 4096.0, -8.0 - along, 2.0 / 4096) << c.kind << " " << c.vx << " " << c.vz;
        }
        collision_world_reset_for_tests();
    });
}


// The death states run from the build's tables in the image, proven once
// against the cartridge's words: afterwards every cell and every static
// source holds its host routine, and a state runs whatever its cell names.
TEST_F(EnemyBase, TheDeathStatesRunFromTheProvenImageTables) {
    enemy_world::on_low_stack([&] {
        enemy_world::DeathStateImage& d = enemy_world::death_state_image();
        dEnemyBase_c* e = enemy();
        e->deathState = 1;
        // A state is run before the cells are read, because the loop checks what they hold once
        // the tables have been proven.
        ASSERT_EQ(e->RunDeathState(figure(5), 0), 1);
        for (u32 i = 0; i < 8; ++i) {
            for (const StateMemberFn* cell : {&d.enter[i], &d.tick[i], &d.enterSource[i], &d.tickSource[i]}) {
                EXPECT_TRUE(state_word_is_host_entry(cell->function)) << "state " << i + 1;
                EXPECT_EQ(cell->adjustment, 0) << "state " << i + 1;
            }
            EXPECT_EQ(d.enter[i].function, d.enterSource[i].function) << "state " << i + 1;
            EXPECT_EQ(d.tick[i].function, d.tickSource[i].function) << "state " << i + 1;
            // Each later state is compared with state 1 only. The swap below depends on this
            // difference, as it would show nothing if states 1 and 2 shared a routine.
            if (i) EXPECT_NE(d.enter[i].function, d.enter[0].function) << "each state its own enter";
        }
        // State 2's enter cell naming state 1's routine: state 2 shrinks.
        const StateMemberFn saved = d.enter[1];
        // Cells are indexed from 0, so enter[1] belongs to state 2. Its own routine would launch
        // the enemy at 20.0 with a timer of 0; state 1's stops it and sets 15, which is how the
        // test tells them apart.
        d.enter[1] = d.enter[0];
        dEnemyBase_c* f = enemy();
        f->deathState = 2;
        f->horzSpeed = 5 * kWhole;
        EXPECT_EQ(f->RunDeathState(figure(5), 0), 1);
        EXPECT_EQ(f->deathTimer, 15) << "state 1's enter ran";
        EXPECT_EQ(f->horzSpeed, 0);
        // The image is shared, so the cell is put back before other states or tests run from it.
        d.enter[1] = saved;
        // The tick runs through its cell too: state 4's tick naming state 7's
        // timeout ends at once on a zero timer, without touching the ground.
        const StateMemberFn saved_tick = d.tick[3];
        d.tick[3] = d.tick[6];
        dEnemyBase_c* g = enemy({0, 500 * kWhole, 0});
        g->deathState = 4;
        // No enter routine runs for this enemy, so the timer is given by hand. At zero the
        // borrowed timeout ends on the first call, while the enemy is still 500.0 up.
        g->deathTimer = 0;
        EXPECT_EQ(g->RunStateAndMove(nullptr), 1);
        EXPECT_EQ(g->deathState, 0u);
        d.tick[3] = saved_tick;
    });
}

// A cell that is neither the cartridge's word nor its host routine stops the
// program with its line.
void seat_with_wrong_enter_cell() {
    enemy_world::DeathStateImage& d = enemy_world::death_state_image();
    // The seat routine is called directly, so the check runs on this cell even if the tables were
    // proven earlier. The index is the one the message prints: 2 here, which is state 3 when
    // counting from 1.
    d.enter[2] = {0x0BADF00D, 0};
    enemy_death_state_seat(*enemy_death_state_lists());
}

TEST(EnemyDeathTables, AWrongCellStopsTheProgram) {
    // In the threadsafe style the test program is started again for the death check, so the wrong
    // cell is written only in that child process and the parent's tables stay as they were.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(seat_with_wrong_enter_cell(),
                 "FATAL: Enemy death state 2 \\(enter table\\): the mount holds 0badf00d/0, the ROM's own table "
                 "says 02160008/0 -- WRONG BYTES");
}

}  // namespace
