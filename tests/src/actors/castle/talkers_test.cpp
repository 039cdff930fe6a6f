// The castle's talkers through the registry's rows and the frame: the
// mushroom person's fade and head turn, its star by threshold after a talk;
// the princess's head and her talk; the wall sign read only from the front.
#include <gtest/gtest.h>

#include "src/actors/castle/princess.h"
#include "src/actors/castle/sporr.h"
#include "src/actors/castle/wall_sign.h"
#include "src/actors/common/power_star.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

using castle_world::kWhole;
using castle_world::player;

constexpr u32 kTouch = 0x8000000;

// The level word is global, and the fade test's last row leaves it at 50, so it goes back to 0
// after every test, including one that a failed assertion ended early.
struct Talkers : castle_world::World {
    void TearDown() override {
        game_level_words().current_level = 0;
        World::TearDown();
    }
};

// The hit pass's report of a touch by the player.
void touch(dCc_c& cylinder) {
    // Only the flags and the owner's id are written, not a real collision. The actor reads them in
    // the next frame, so each call is followed by a run of frames.
    cylinder.hitFlags = kTouch;
    cylinder.hitOwnerId = player()->serialId;
}

// The player answering an actor's call: in the talk state with that partner,
// at the talk's start (what accepting it leaves).
void accept(dActor_c* partner) {
    // Sets up only the player's side of the talk. The tests pair it with touch() before the same
    // frame, because the actor starts its own side from the touch.
    Player* p = player();
    castle_world::player_state(p, ST_TALK);
    p->mTalkActor = partner;
    p->mTalkActorId = Player::LinkId(partner);
    p->mStep = 0;
}

// The first rotation word is not an angle here: its low byte carries the star and its high byte
// the cap mode. Star 2 with cap mode 1 would give 0x0102; the calls below leave the cap mode 0.
// The message base travels as the spawn parameter.
Sporr* sporr(u32 message_base, u8 star, u8 cap_mode = 0) {
    const u16 rotation[3] = {u16(cap_mode << 8 | star), 0, 0};
    return static_cast<Sporr*>(castle_world::spawn(kProfileSporr, message_base, {0, 0, 0}, rotation));
}

TEST_F(Talkers, TheMushroomPersonFadesBySixBetweenSixtyAndFullAndStaysFullInTheRecreationRoom) {
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            s8 level;
            fx32 distance;
            int frames;
            u8 alpha;
        };
        // Each far frame takes 6 from 255: one gives 249, ten give 195. Sixty would take 360, far
        // past the floor. Since 195 is not a multiple of 6, the 33rd step would land on 57 and has
        // to be held at 60.
        const Case cases[] = {
            {"far: one frame", 0, 600, 1, 249},
            {"far: ten frames", 0, 600, 10, 195},
            {"far: down to 60 and no lower", 0, 600, 60, 60},
            {"near: stays full", 0, 300, 30, 255},
            {"the recreation room, far: pinned", 50, 600, 60, 255},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            game_level_words().current_level = c.level;
            // The player starts close by and moves away only after the spawn, so c.frames counts
            // just the frames spent at the tested distance.
            player()->position = {0, 0, 5 * kWhole};
            Sporr* s = sporr(0, kSporrNoStar);
            // A failed ASSERT returns from the lambda and so skips the remaining rows as well,
            // while a failed EXPECT lets the loop go on. A null actor must stop here because the
            // next lines dereference it.
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->alpha, 255);
            player()->position = {0, 0, c.distance * kWhole};
            castle_world::frames(c.frames);
            EXPECT_EQ(s->alpha, c.alpha);
            // Back near: it rises again by 6.
            if (c.alpha == 60) {
                // Only the row that reached the floor comes here. A single step to 66 also shows
                // that the alpha was held at exactly 60, not somewhere below it.
                player()->position = {0, 0, 100 * kWhole};
                castle_world::frames(1);
                EXPECT_EQ(s->alpha, 66);
            }
            s->MarkForDestruction();
            castle_world::frames(2);
        }
    });
}

TEST_F(Talkers, TheHeadTurnsOnlyToAPlayerInFrontAndWithinTheLookRadius) {
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            s8 level;
            fx32 x, z;
            bool turns;
        };
        // The distance is measured along the diagonal: (60, 200) is about 209 away and (60, 300)
        // about 306. The same 306 fails in level 0 and passes in level 50, so the look radius is
        // wider there. The row behind is also 209 away, which leaves the direction as its only
        // reason to fail.
        const Case cases[] = {
            {"in front, a little to the side", 0, 60, 200, true},
            {"in front, beyond 250", 0, 60, 300, false},
            {"in the recreation room 300 ahead", 50, 60, 300, true},
            {"behind", 0, 60, -200, false},
            {"beside, 90 degrees off", 0, 200, 0, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            game_level_words().current_level = c.level;
            player()->position = {c.x * kWhole, 0, c.z * kWhole};
            Sporr* s = sporr(0, kSporrNoStar);
            ASSERT_NE(s, nullptr);
            // Thirty frames at 0x250 cover 0x4560, more than the quarter turn 0x4000, so the head
            // has time to reach a target anywhere in front.
            castle_world::frames(30);
            if (c.turns) {
                EXPECT_GT(s->headYawTarget, 0);
                EXPECT_EQ(s->headYaw, s->headYawTarget) << "reached by 0x250 a frame";
            } else {
                EXPECT_EQ(s->headYawTarget, 0);
                EXPECT_EQ(s->headYaw, 0);
            }
            s->MarkForDestruction();
            castle_world::frames(2);
        }
    });
}

TEST_F(Talkers, AfterATalkTheStarComesOnceTheThresholdIsReachedAndNotWhenAlreadyCollected) {
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            int stars;
            bool collected;
            u16 base_before, base_after;
            int spawned;
        };
        // Message base 2807 takes threshold 1 (10 stars in the world's table).
        const Case cases[] = {
            {"below the threshold", 9, false, 2808, 2808, 0},
            {"at the threshold", 10, false, 2807, 2808, 1},
            {"already collected", 20, true, 2808, 2808, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            castle_world::give_stars(c.stars);
            // The mark is set in the save before the spawn because the mushroom person picks its
            // message base while being created. The row that needs the mark comes last, as the
            // loop has no step that takes it away again.
            if (c.collected) SaveData::SetStarCollectedHere(2);
            ASSERT_EQ(SaveData::IsStarCollectedHere(2) != 0, c.collected);
            player()->position = {0, 0, 100 * kWhole};
            Sporr* s = sporr(2807, 2);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->thresholdIndex, 1);
            EXPECT_EQ(s->messageBase, c.base_before);
            // The stars are counted before the talk and compared as a difference, so a star that
            // was already in the world does not count as the reward.
            const int stars_before = int(castle_world::all(kProfileStar).size());
            accept(s);
            touch(s->cylinder);
            castle_world::frames(1);
            ASSERT_EQ(s->stateId, kSporrTalk);
            castle_world::frames(40);  // it turns to the player and the talk starts
            EXPECT_EQ(player()->GetHoldKind(), 1);
            // The talk is ended from the player's side: leaving the talk state is what sends the
            // actor back to standing and lets the star appear.
            castle_world::player_state(player(), ST_WAIT);  // the talk ends
            castle_world::frames(3);
            EXPECT_EQ(s->stateId, kSporrStand);
            const auto stars = castle_world::all(kProfileStar);
            EXPECT_EQ(int(stars.size()) - stars_before, c.spawned);
            if (c.spawned) {
                // The low bits hold the star number given at spawn, 2, and the 0x20 bit is added,
                // which makes 0x22.
                EXPECT_EQ(stars.back()->param, 2u | 0x20);
                EXPECT_EQ(stars.back()->position.y, s->position.y + 200 * kWhole);
            }
            EXPECT_EQ(s->messageBase, c.base_after);
            for (dActor_c* a : stars) a->MarkForDestruction();
            s->MarkForDestruction();
            castle_world::frames(2);
        }
    });
}

TEST_F(Talkers, TheWallSignIsReadOnlyWhenTouchedFromTheFront) {
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            fx32 x, z;
            bool reads;
        };
        // The sign faces +z (yaw 0).
        const Case cases[] = {
            {"straight in front", 0, 150, true},
            {"in front, 80 degrees off", 148, 26, true},
            {"exactly 90 degrees off", 150, 0, false},
            {"behind", 0, -150, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto* s = static_cast<WallSign*>(castle_world::spawn(kProfileWallSign, 0xFFFF));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->message, 0) << "0xffff reads message 0";
            player()->position = {c.x * kWhole, 0, c.z * kWhole};
            accept(s);
            touch(s->cylinder);
            castle_world::frames(1);
            EXPECT_EQ(s->reader.get() != nullptr, c.reads);
            // accept() put the player in the talk state even in rows where the sign takes no
            // reader, so the state is reset by hand before the next row.
            castle_world::player_state(player(), ST_WAIT);
            s->MarkForDestruction();
            castle_world::frames(2);
        }
    });
}

TEST_F(Talkers, TheWallSignWalksItsReaderToTheSpotAndStartsTheRead) {
    castle_world::on_low_stack([&] {
        auto* s = static_cast<WallSign*>(castle_world::spawn(kProfileWallSign, 512));
        ASSERT_NE(s, nullptr);
        // Within 50.0 of the spot (90.0 ahead): no turning step.
        player()->position = {0, 0, 60 * kWhole};
        accept(s);
        touch(s->cylinder);
        castle_world::frames(1);
        ASSERT_EQ(s->reader.get(), player());
        castle_world::frames(1);
        EXPECT_EQ(s->step, 1) << "the turn skipped";
        castle_world::frames(10);
        EXPECT_EQ(player()->position.z, 90 * kWhole) << "on the spot";
        EXPECT_EQ(player()->position.x, 0);
        castle_world::frames(40);
        // The sign faces +z at yaw 0, so a reader standing in front of it has to look along -z,
        // half a turn away.
        EXPECT_EQ(player()->rotation[1], 0x8000) << "facing the sign";
        EXPECT_EQ(player()->mEventMessage, 512);
    });
}

TEST_F(Talkers, ThePrincessSpeaksOnlyToAPlayerWhoCanActAndLooksOnlyAtOneInFront) {
    castle_world::on_low_stack([&] {
        player()->position = {0, 0, 200 * kWhole};
        auto* p = static_cast<PrincessAmarel*>(castle_world::spawn(kProfilePrincess, 0));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->StateId(), kPrincessWait);
        // A touch while the player cannot act: no talk, and the next touch
        // tries again.
        touch(p->cylinder);
        castle_world::frames(1);
        EXPECT_EQ(p->StateId(), kPrincessWait);
        accept(p);
        touch(p->cylinder);
        castle_world::frames(1);
        EXPECT_EQ(p->StateId(), kPrincessSpeak);
        castle_world::frames(30);
        EXPECT_EQ(p->talkStep, 2);
        EXPECT_EQ(player()->mEventMessage, s32(kPrincessMessage));
        castle_world::player_state(player(), ST_WAIT);
        castle_world::frames(1);
        EXPECT_EQ(p->StateId(), kPrincessWait);

        struct Case {
            const char* name;
            fx32 x, z;
            bool turns;
        };
        // One princess serves all the rows, so her head carries over from row to row. The first
        // row leaves it turned, and the later ones pass only if it has come back to 0 within their
        // 40 frames.
        const Case cases[] = {
            {"in front, near", 60, 200, true},
            {"350.0 away", 0, 350, false},
            {"behind", 60, -200, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Her yaw is set back to 0 so that "in front" means +z in each row, whatever way she
            // was left facing.
            p->rotation[1] = 0;
            player()->position = {c.x * kWhole, 0, c.z * kWhole};
            castle_world::frames(40);
            EXPECT_EQ(p->headYawTarget != 0, c.turns);
            EXPECT_EQ(p->headYaw, p->headYawTarget);
        }
    });
}

}  // namespace
