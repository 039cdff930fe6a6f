// The level exit through the registry's EXIT row and the frame: the front
// plane's sides, the crossing that fires once, the exit kind by height, the
// grown pitchless box, the walk-in and its white fade, a pending change, the
// leaving player's wipe, a destination the level table does not hold, and
// the level-8 exit against its ambient sound, and the walk-in undone when its
// level cannot be booted.
#include <gtest/gtest.h>

#include <string>

#include "qvo/backup/backup_services.h"
#include "src/actors/castle/castle_scenery.h"
#include "src/actors/common/level_exit.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/save/save_data.h"
#include "tests/src/actors/enemy/grounds_world.h"

namespace {

using grounds_world::kWhole;
using grounds_world::grounds_player;

// The fields are packed unmasked: level from bit 24, entrance from 16, ret from 8, height from 4,
// width from 0. exit_param(5, 3, 9) gives 0x05030900. A width or height above 15 would spill into
// the field above it.
u32 exit_param(u32 level, u32 entrance = 2, u32 ret = 7, u32 width = 0, u32 height = 0) {
    return level << 24 | entrance << 16 | ret << 8 | height << 4 | width;
}
// Any non-zero pitch will do: it selects the exit that fires on the crossing itself. Passing a
// null rotation instead gives the pitchless exit, with its grown box and its walk-in.
constexpr u16 kPitched[3] = {0x100, 0, 0};

struct Exit : grounds_world::World {
    // A spawn the exit refused comes back null, and the cast keeps it null, so callers check the
    // result before using toBox.
    daChScene_c* exit(u32 param, const u16* rotation = kPitched, Vec3 at = {0, 0, 0}) {
        return static_cast<daChScene_c*>(spawn(kProfileExit, param, at, rotation));
    }
    // One frame with the player at a point of the box's space.
    static void at_local(const daChScene_c* e, fx32 x, fx32 y, fx32 z) {
        Matrix4x3 frame;
        // toBox takes world points into the box's space, so its inverse turns a box point into the
        // world position to stand at. Tests can then ignore where the box was placed and how it is
        // pitched. One call is one frame, so a crossing takes two calls, one on each side of z =
        // 0.
        Mtx43::Inverse(&e->toBox, &frame);
        const Vec3 local = {x * kWhole, y * kWhole, z * kWhole};
        Vec3::MulMtx43(&local, &frame, &grounds_player()->position);
        frames(1);
    }
    static s8 pending() { return pending_level().pendingLevel; }
};

TEST_F(Exit, TheFrontPlaneCountsAsThePositiveSideAndACrossingFiresOnce) {
    enemy_world::on_low_stack([&] {
        daChScene_c* e = exit(exit_param(5, 3, 9));
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(pending(), -1);
        at_local(e, 0, 10, 20);
        at_local(e, 0, 10, 0);
        EXPECT_EQ(pending(), -1) << "z = 0 is the positive side";
        at_local(e, 0, 10, -1);
        EXPECT_EQ(pending(), 5);
        EXPECT_EQ(pending_level().pendingEntrance, 3);
        EXPECT_TRUE(grounds_player()->IsInState(ST_SPECIAL) && grounds_player()->mSpecialKind == 6)
            << "the player walks on through";
        // Pending: going back and forth changes nothing more.
        pending_level().pendingLevel = -1;
        // From z = -1 to z = -5 the player stays on the negative side, so even with the request
        // cleared there is nothing to fire on.
        at_local(e, 0, 10, -5);
        EXPECT_EQ(pending(), -1) << "no crossing on a frame the side did not change";
        // Level 4 stands in for a request made elsewhere. The full crossing that follows would
        // overwrite it with 5 if the box still fired while a change was pending.
        pending_level().pendingLevel = 4;
        at_local(e, 0, 10, 5);
        at_local(e, 0, 10, -5);
        EXPECT_EQ(pending(), 4) << "while a change is pending the box only tracks the side";
    });
}

TEST_F(Exit, ACrossingOutsideTheBoxDoesNothing) {
    struct Case {
        fx32 x, y;
        bool fires;
    };
    // Half-width 2 x 50.0, height 2 x 100.0.
    const Case cases[] = {{0, 0, true}, {100, 199, true}, {-100, 200, true}, {101, 100, false},
                          {-101, 100, false}, {0, -1, false}, {0, 201, false}};
    // Width 1 gives a half-width of (1 + 1) x 50.0 = 100.0 and height 1 gives (1 + 1) x 100.0 =
    // 200.0. The cases sit on each limit and one unit past it, so the limits themselves count as
    // inside.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        enemy_world::on_low_stack([&] {
            // A case that fired leaves level 5 pending, and a box only tracks sides while a change
            // is pending, so the request is dropped before each case.
            pending_level().pendingLevel = -1;
            daChScene_c* e = exit(exit_param(5, 0, 0, 1, 1));
            ASSERT_NE(e, nullptr);
            at_local(e, c.x, c.y, 10);
            at_local(e, c.x, c.y, -10);
            EXPECT_EQ(pending() == 5, c.fires);
            // The exit has to be gone before the next case, or two boxes at the same place would
            // both watch the player.
            e->MarkForDestruction();
            frames(1);
        });
    }
}

TEST_F(Exit, TheExitKindFollowsTheCrossingsHeight) {
    struct Case {
        fx32 y;  // 20.12
        u8 kind;
    };
    // The steps are at 96.0 (0x60000) and 256.0 (0x100000), each still belonging to the lower
    // kind; one 4096th more gives the next. The highest case, 496.0, stays inside the box, which
    // height 4 makes 500.0 tall.
    const Case cases[] = {{0, 0}, {0x60000, 0}, {0x60001, 1}, {0x100000, 1}, {0x100001, 2}, {0x1F0000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        enemy_world::on_low_stack([&] {
            pending_level().pendingLevel = -1;
            daChScene_c* e = exit(exit_param(6, 0, 0, 0, 4));
            ASSERT_NE(e, nullptr);
            // at_local takes whole units and could not express 0x60001, so the same conversion is
            // done here with the raw height.
            Matrix4x3 frame;
            Mtx43::Inverse(&e->toBox, &frame);
            for (fx32 z : {10 * kWhole, -10 * kWhole}) {
                const Vec3 local = {0, c.y, z};
                Vec3::MulMtx43(&local, &frame, &grounds_player()->position);
                frames(1);
            }
            EXPECT_EQ(pending(), 6);
            EXPECT_EQ(level_exit_kind_byte(), c.kind);
            e->MarkForDestruction();
            frames(1);
        });
    }
}

TEST_F(Exit, APitchlessBoxGrowsBy100AndSits50Lower) {
    enemy_world::on_low_stack([&] {
        daChScene_c* e = exit(exit_param(5, 0, 0, 1, 2), nullptr, {0, 1000 * kWhole, 0});
        ASSERT_NE(e, nullptr);
        // Width 1 gives 100.0 and height 2 gives 300.0 before the growth of 100.0 that a missing
        // pitch adds to each.
        EXPECT_EQ(e->classVector.x, (100 + 100) * kWhole);
        EXPECT_EQ(e->classVector.y, (300 + 100) * kWhole);
        // The box's floor is 50.0 below where it was placed.
        const Vec3 floor = e->ToBox({0, 950 * kWhole, 0});
        EXPECT_EQ(floor.y, 0);
        // The grown box is 400.0 tall, so its middle is 200.0 above the lowered floor at 950.0,
        // which makes 1150.0.
        EXPECT_EQ(e->position.y, 950 * kWhole + 200 * kWhole) << "the actor sits at the box's middle";
    });
}

TEST_F(Exit, AWalkInHoldsThePlayerInsideThenFadesToWhite) {
    enemy_world::on_low_stack([&] {
        daChScene_c* e = exit(exit_param(5, 1, 0), nullptr);
        ASSERT_NE(e, nullptr);
        at_local(e, 0, 20, 10);
        at_local(e, 0, 20, -4);
        EXPECT_EQ(pending(), -1) << "a pitchless exit walks the player in first";
        // The walk-in starts from the depth at which the player was seen behind the plane, not
        // from the plane itself.
        EXPECT_EQ(e->walkInDepth, -4 * kWhole);
        // Running on ahead of the walk-in: held at its depth, which then
        // drops 32.0 a frame.
        at_local(e, 0, 20, -100);
        // The player is put back at the depth held before this frame's drop, so he stands at -4.0
        // while the stored depth is already -36.0.
        EXPECT_EQ(e->ToBox(grounds_player()->position).z, -4 * kWhole);
        EXPECT_EQ(e->walkInDepth, -36 * kWhole);
        // The frame just run already lowered the depth once, so the count starts at 1. The limit
        // of 40 ends the loop if the change is not requested.
        int frames_after_crossing = 1;
        while (pending() < 0 && frames_after_crossing < 40) {
            frames(1);
            ++frames_after_crossing;
        }
        EXPECT_EQ(pending(), 5);
        // After 23 frames the depth is -4 - 23 x 32 = -740.0. The 24th would give -772.0, which is
        // held at -768.0, and the level is requested in that frame.
        EXPECT_EQ(e->walkInDepth, -768 * kWhole);
        EXPECT_EQ(frames_after_crossing, 24) << "from -4.0 to below -768.0 at 32.0 a frame";
        EXPECT_EQ(default_fader()->fadeKind, 0x7fff);
    });
}

TEST_F(Exit, ToLevel27Or18APitchlessExitFiresAtOnce) {
    for (u32 level : {27u, 18u}) {
        enemy_world::on_low_stack([&] {
            pending_level().pendingLevel = -1;
            daChScene_c* e = exit(exit_param(level), nullptr);
            ASSERT_NE(e, nullptr);
            // These are the same two steps as in the walk-in test, where nothing was pending after
            // the second; here the request is there at once.
            at_local(e, 0, 20, 10);
            at_local(e, 0, 20, -4);
            EXPECT_EQ(pending(), s8(level));
            EXPECT_EQ(default_fader()->fadeKind, 0x7fff);
            e->MarkForDestruction();
            frames(1);
        });
    }
}

TEST_F(Exit, ALeavingPlayerIsNotStoppedAgain) {
    enemy_world::on_low_stack([&] {
        daChScene_c* e = exit(exit_param(6));
        ASSERT_NE(e, nullptr);
        // A player on its way out through a door: its leaving event at its
        // walking step (the player's own frame is not run here).
        ASSERT_EQ(grounds_player()->StartPickupState(7, -1, true), 1);
        grounds_player()->mStep = 7;
        at_local(e, 0, 10, 10);
        // Checked before the crossing too, so that the kind 7 found afterwards is known to be the
        // one he brought with him. An ordinary crossing would have put him in kind 6.
        ASSERT_TRUE(grounds_player()->IsSpecialStateKind(7));
        at_local(e, 0, 10, -10);
        EXPECT_EQ(pending(), 6);
        EXPECT_EQ(grounds_player()->mSpecialKind, 7) << "no second special state";
    });
}

TEST_F(Exit, ADestinationTheLevelTableDoesNotHoldIsRefusedOnce) {
    // 52 is the first number past the table, 127 the largest positive s8, and 200 becomes -56 as
    // an s8, which is also how the message prints it.
    for (u32 level : {52u, 127u, 200u}) {
        enemy_world::on_low_stack([&] {
            pending_level().pendingLevel = -1;
            put_player(0, 0, 5000);  // in front of the new box
            daChScene_c* e = exit(exit_param(level));
            ASSERT_NE(e, nullptr);
            testing::internal::CaptureStderr();
            at_local(e, 0, 10, 10);
            at_local(e, 0, 10, -10);
            at_local(e, 0, 10, 10);
            at_local(e, 0, 10, -10);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(pending(), -1);
            const std::string line = "[exit] level " + std::to_string(int(s8(level))) +
                                     " is not one of the game's 52 levels: the exit does nothing\n";
            // The player crossed twice, so comparing the whole captured text also proves that the
            // line is printed only once.
            EXPECT_EQ(err, line);
            e->MarkForDestruction();
            frames(1);
        });
    }
}

TEST_F(Exit, InLevel8TheExitAndTheAmbientSoundNeverStandTogether) {
    struct Case {
        u8 save_byte;
        bool star;
        bool exit;
    };
    // With save byte 0 or 2 the collected star removes the exit and lets the ambient sound in;
    // with save byte 1 the exit stays although the star is collected.
    const Case cases[] = {{0, false, true}, {0, true, false}, {1, true, true}, {1, false, true}, {2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.save_byte) * 10 + c.star);
        enemy_world::on_low_stack([&] {
            pending_level().currentLevel = 8;
            level_exit_save_byte() = c.save_byte;
            // Cleared for each case, because a star collected in an earlier one would otherwise
            // still count: {1, true} comes right before {1, false}.
            std::memset(data_0209caa0(), 0, 64);
            if (c.star) SaveData::SetStarCollectedInLevel(8, 1);
            dActor_c* e = spawn(kProfileExit, exit_param(5), {0, 0, 0}, kPitched);
            dActor_c* a = spawn(kProfileAmbientSound, 0);
            EXPECT_EQ(e != nullptr, c.exit);
            EXPECT_EQ(a != nullptr, !c.exit);
            for (dActor_c* x : {e, a})
                if (x) x->MarkForDestruction();
            frames(1);
        });
    }
    pending_level().currentLevel = 0;
}

TEST_F(Exit, AnExitToLevel18MovesOnceItsFirstStarIsCollected) {
    enemy_world::on_low_stack([&] {
        daChScene_c* before = exit(exit_param(18), kPitched, {100 * kWhole, 0, 0});
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(before->position.x, 100 * kWhole);
        // The star is collected between two otherwise equal spawns, so the 2050.0 shift along x
        // can only come from it.
        SaveData::SetStarCollectedInLevel(18, 1);
        daChScene_c* after = exit(exit_param(18), kPitched, {100 * kWhole, 0, 0});
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->position.x, 100 * kWhole + 2050 * kWhole);
    });
}

TEST_F(Exit, AnUnbootedWalkInPutsThePlayerBackInFrontAndHandsControlBack) {
    enemy_world::on_low_stack([&] {
        daChScene_c* e = exit(exit_param(5, 1, 0), nullptr);
        ASSERT_NE(e, nullptr);
        // The pull writes the player's position here when it is released.
        s32 at[3] = {-1, -1, -1};
        EXPECT_FALSE(exit_pull_release(at)) << "no pull before the walk-in";
        at_local(e, 0, 20, 10);
        at_local(e, 0, 20, -4);
        for (int f = 0; f < 40 && pending() < 0; ++f) frames(1);
        ASSERT_EQ(pending(), 5);
        ASSERT_TRUE(grounds_player()->IsInState(ST_SPECIAL));
        // The level change refuses the level: the request is dropped and the
        // pull released.
        pending_level().pendingLevel = -1;
        ASSERT_TRUE(exit_pull_release(at));
        EXPECT_EQ(e->walkInDepth, 0);
        const Vec3 local = e->ToBox(grounds_player()->position);
        // Depth 0 counts as the positive side, so the box does not find him behind its plane on
        // the next frame.
        EXPECT_EQ(local.z, 0) << "on the front plane, the positive side";
        EXPECT_EQ(local.y, 20 * kWhole);
        const Vec3& p = grounds_player()->position;
        // The position is handed out in whole units: the shift by 12 drops the fraction of the
        // 20.12 value.
        EXPECT_EQ(at[0], p.x >> 12);
        EXPECT_EQ(at[1], p.y >> 12);
        EXPECT_EQ(at[2], p.z >> 12);
        EXPECT_FALSE(exit_pull_release(at)) << "released once";
        EXPECT_TRUE(player_control_hand_back());
        EXPECT_TRUE(grounds_player()->IsInState(ST_WALK));
        EXPECT_FALSE(player_control_hand_back()) << "nothing to hand back outside the special state";
        // Standing where he was put, the box does not take him again.
        frames(3);
        EXPECT_EQ(pending(), -1);
        // One step is enough to cross this time, because z = 0, where he was put, is already the
        // positive side.
        at_local(e, 0, 20, -4);
        EXPECT_EQ(e->walkInDepth, -4 * kWhole) << "walking through again starts a new walk-in";
    });
}

}  // namespace
