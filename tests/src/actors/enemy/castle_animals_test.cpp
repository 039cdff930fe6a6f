// The castle grounds' animals through the registry's rows and the frame: the
// flock and its leader, the fish spawners and their schools, the butterflies
// and the trio's one-up and bombs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hal/cartridge/load_file.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/castle/bird.h"
#include "src/actors/castle/butterfly.h"
#include "src/actors/castle/fish.h"
#include "src/actors/castle/moat_water.h"
#include "src/framework/fx_math.h"
#include "src/player/player.h"
#include "src/stage/stage_words.h"
#include "tests/src/actors/enemy/grounds_world.h"

namespace {

using grounds_world::kWhole;
using grounds_world::grounds_player;
using enemy_world::made_count;

struct Animals : grounds_world::World {
    // The cast is unchecked, so the id must be the profile of T. The vector is a snapshot: running
    // frames can destroy actors it points to, so tests fetch it again when the population may have
    // changed.
    template <class T> static std::vector<T*> all(u16 id) {
        std::vector<T*> out;
        for (dActor_c* a : actors(id)) out.push_back(static_cast<T*>(a));
        return out;
    }
};

// ---- The birds ----

TEST_F(Animals, AFlockOfNoneOrOneIsItsLeaderAlone) {
    for (u32 size : {0u, 1u}) {
        enemy_world::on_low_stack([&] {
            put_player(0, 0, 5000);
            auto* b = static_cast<Bird*>(spawn(kProfileBird, size));
            ASSERT_NE(b, nullptr);
            frames(1);
            EXPECT_EQ(all<Bird>(kProfileBird).size(), 1u);
            EXPECT_EQ(b->state, kBirdWaiting);
            EXPECT_EQ(b->target.x, -20 * kWhole);
            EXPECT_EQ(b->target.z, -3990 * kWhole);
            // From 5000 to 1999 the player crosses the 2000.0 limit by the smallest whole step,
            // which starts the flight.
            put_player(0, 0, 1999);
            frames(1);
            EXPECT_EQ(b->state, kBirdFlight) << "the single bird still flies";
            // The bird is removed and a frame run so that the next size starts with no birds; its
            // count of one would otherwise include this one.
            b->MarkForDestruction();
            frames(1);
        });
    }
}

TEST_F(Animals, TheFlockFollowsItsLeaderAndGoesWithIt) {
    enemy_world::on_low_stack([&] {
        put_player(0, 0, 5000);
        auto* leader = static_cast<Bird*>(spawn(kProfileBird, 5, {0, 100 * kWhole, 0}));
        ASSERT_NE(leader, nullptr);
        EXPECT_EQ(leader->position.y, 110 * kWhole) << "raised by 10.0";
        frames(1);
        std::vector<Bird*> flock = all<Bird>(kProfileBird);
        ASSERT_EQ(flock.size(), 5u);
        for (Bird* f : flock) {
            if (f == leader) continue;
            EXPECT_EQ(f->leader, 0);
            EXPECT_EQ(f->leaderId, leader->serialId);
            // The leader stands at x 0, so the position is the follower's offset itself: 400 whole
            // steps, from -160 to 239.
            EXPECT_GE(f->position.x, -160 * kWhole);
            EXPECT_LE(f->position.x, 239 * kWhole);
        }
        frames(3);
        for (Bird* f : flock) EXPECT_EQ(f->state, kBirdWaiting) << "no player within 2000.0";
        put_player(0, 0, 100);
        frames(1);
        EXPECT_EQ(leader->state, kBirdFlight);
        // The followers take their cue from the leader, so they get one more frame before their
        // own state is checked.
        frames(1);
        for (Bird* f : flock) EXPECT_EQ(f->state, kBirdFlight);
        // The leader climbs; once above 3000.0 the whole flock is gone.
        leader->position.y = 3001 * kWhole;
        // Two frames leave time for the followers to notice that the leader has gone, whatever
        // order the actors run in.
        frames(2);
        EXPECT_TRUE(all<Bird>(kProfileBird).empty());
    });
}

TEST_F(Animals, WithNoPlayerTheLeaderTakesOffAtOnceAndClimbs) {
    enemy_world::on_low_stack([&] {
        // A player can be found through the cache, the seat or the actor list, so all three are
        // cleared before the bird looks for one.
        closest_player_cache() = {};
        enemy_world::player_seat(0) = nullptr;
        // The player off the list: no closest player.
        actor_list_head() = actor_list_tail() = nullptr;
        auto* b = static_cast<Bird*>(spawn(kProfileBird, 1));
        ASSERT_NE(b, nullptr);
        frames(2);
        EXPECT_EQ(b->state, kBirdFlight);
        EXPECT_EQ(b->flightSpeed, 40 * kWhole);
        const fx32 y = b->position.y;
        frames(50);
        EXPECT_GT(b->position.y, y);
        // The difference is cut to 16 bits and then read as signed, so it is the short way round
        // even across zero: 0x0010 minus 0xFFF0 gives 32, not -65504. The 800 allowed is a little
        // over four degrees of a 65536-step turn.
        EXPECT_LE(std::abs(s16(u16(b->motionAngle[1] - b->targetYaw))), 800) << "turned to its target";
        EXPECT_LT(cos_of(b->targetYaw), 0) << "which lies toward -z, the far point";
    });
}

// ---- The fish ----

TEST_F(Animals, ASchoolOfNoneIsOneFishAndTheKindsDecode) {
    struct Case {
        u32 param;
        u8 model, swim;
        size_t school;
    };
    // The low hex digit is the school size, with 0 counting as one fish. The high digit picks the
    // kind: 1 and 2 select a model, 3 and 5 give swim kinds 1 and 3, and 6 and 7 fall back to
    // model 0 and swim kind 0. So 0x34 is four fish of model 0 with swim kind 1.
    const Case cases[] = {{0x00, 0, 0, 1}, {0x13, 1, 0, 3}, {0x22, 2, 0, 2}, {0x34, 0, 1, 4},
                          {0x51, 0, 3, 1}, {0x62, 0, 0, 2}, {0x71, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        enemy_world::on_low_stack([&] {
            put_player(0, 0, 2000);  // near enough to spawn, too far to flee from
            auto* s = static_cast<Fish*>(spawn(kProfileFish, c.param, {0, -50 * kWhole, 0}));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->modelKind, c.model);
            EXPECT_EQ(s->swimKind, c.swim);
            std::vector<Fish*> school;
            // The spawner has the same profile as its fish, so it turns up in the same list and
            // has to be left out before the school is counted.
            for (Fish* f : all<Fish>(kProfileFish))
                if (!f->spawner) school.push_back(f);
            ASSERT_EQ(school.size(), c.school);
            EXPECT_EQ(s->liveCount, c.school);
            EXPECT_EQ(s->state, kFishHoldSchool);
            for (Fish* f : school) {
                EXPECT_EQ(f->modelKind, c.model);
                EXPECT_EQ(f->swimKind, c.swim);
                EXPECT_EQ(f->state, c.swim ? kFishWander : kFishApproach);
                EXPECT_LE(f->position.y, s->ceiling - 100 * kWhole);
            }
            // Spawner and school are both removed, and the frame lets that take effect, so the
            // next case counts only its own fish.
            for (Fish* f : all<Fish>(kProfileFish)) f->MarkForDestruction();
            frames(1);
        });
    }
}

TEST_F(Animals, TheSchoolGoesWhenThePlayerLeavesAndComesBackOnlyWhenAllAreGone) {
    enemy_world::on_low_stack([&] {
        put_player(0, 0, 2000);
        auto* s = static_cast<Fish*>(spawn(kProfileFish, 3));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->liveCount, 3);
        frames(1);
        EXPECT_EQ(s->state, kFishHoldSchool);
        // Just beyond 6000.0, one frame both removes the fish and moves the spawner to its vanish
        // state. The single actor left is the spawner, whose liveCount still shows the old school.
        put_player(0, 0, 6001);
        frames(1);
        EXPECT_EQ(s->state, kFishVanish);
        EXPECT_EQ(all<Fish>(kProfileFish).size(), 1u) << "the fish see it and go";
        EXPECT_EQ(s->liveCount, 3) << "not cleaned up yet";
        // Back at once: the spawner still waits in its vanish state until the
        // school has been cleaned up, then spawns anew.
        put_player(0, 0, 2000);
        // Coming back takes two frames: the first finishes the vanish state, setting liveCount to
        // 0 and choosing the spawn state, and the second spawns the three fish. Checking for the
        // new school after one frame would be too early.
        frames(1);
        EXPECT_EQ(s->liveCount, 0);
        EXPECT_EQ(s->state, kFishSpawnSchool);
        frames(1);
        EXPECT_EQ(s->liveCount, 3) << "a new school";
    });
}

TEST_F(Animals, AFishSwimsUpToThePlayerAndFlees) {
    enemy_world::on_low_stack([&] {
        // The player is 1000 from the spawner along x, so the fish first swims without fleeing.
        put_player(1000, 0, 0);
        auto* s = static_cast<Fish*>(spawn(kProfileFish, 1));
        ASSERT_NE(s, nullptr);
        frames(1);
        std::vector<Fish*> fish;
        for (Fish* f : all<Fish>(kProfileFish))
            if (!f->spawner) fish.push_back(f);
        ASSERT_EQ(fish.size(), 1u);
        Fish* f = fish[0];
        frames(1);
        EXPECT_GE(f->horzSpeed, 3 * kWhole);
        EXPECT_LE(f->horzSpeed, 5 * kWhole);
        EXPECT_GE(f->distLimit, 150 * kWhole);
        // Next to the player it turns to flee.
        f->position = {990 * kWhole, f->position.y, 0};
        frames(2);
        EXPECT_EQ(f->state, kFishFlee);
        EXPECT_GE(f->speedLimit, 13 * kWhole);
    });
}

TEST_F(Animals, AWanderingFishTurnsBackAtTheEdgeOfItsGround) {
    enemy_world::on_low_stack([&] {
        put_player(0, 0, 100);
        auto* s = static_cast<Fish*>(spawn(kProfileFish, 0x31));
        ASSERT_NE(s, nullptr);
        frames(1);
        Fish* f = nullptr;
        for (Fish* x : all<Fish>(kProfileFish))
            if (!x->spawner) f = x;
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->state, kFishWander);
        EXPECT_GE(f->timer, 60);
        // Masking off the top bit makes a heading and its opposite equal, so both 0x4000 and
        // 0xC000 pass: the fish may set out either way along the same line.
        EXPECT_EQ(f->motionAngle[1] & 0x7FFF, 2 * 0x2000) << "swim kind 1 heads at 2 x 0x2000";
        // The ground is measured from the spawner, so the fish is placed relative to it: 300 is
        // outside the 250.0 limit.
        f->position.x = s->position.x + 300 * kWhole;
        frames(1);
        EXPECT_EQ(f->state, kFishTurnBack);
        // Turned round but still beyond 250.0: it keeps swimming the new way.
        f->motionAngle[1] = f->targetYaw;
        // The fish has moved during the last frame, so it is put back at 300 to be surely outside.
        // Already facing its target, it shows that the turn alone does not end this state; only
        // the distance does, as the move to 100 then proves.
        f->position.x = s->position.x + 300 * kWhole;
        frames(1);
        EXPECT_EQ(f->state, kFishTurnBack);
        f->position.x = s->position.x + 100 * kWhole;
        frames(1);
        EXPECT_EQ(f->state, kFishWander);
    });
}

TEST_F(Animals, ADrainedMoatKeepsTheSchoolBelowItsWater) {
    enemy_world::on_low_stack([&] {
        // The drained bit and the water height are set before the spawn, because the school is
        // already placed when spawn returns.
        data_0209caa0()[2] = kMoatDrainedBit;
        stage_words().waterHeight = -800 * kWhole;
        put_player(0, 0, 100);
        auto* s = static_cast<Fish*>(spawn(kProfileFish, 2, {0, 0, 0}));
        ASSERT_NE(s, nullptr);
        frames(1);
        // The spawner is at height 0, so this ceiling can only come from the water: -800 less 100.
        // The fish keep another 100 below it, which gives the -1000 checked next.
        EXPECT_EQ(s->ceiling, -900 * kWhole);
        for (Fish* f : all<Fish>(kProfileFish))
            if (!f->spawner) EXPECT_LE(f->position.y, -1000 * kWhole);
    });
}

// ---- The butterflies ----

TEST_F(Animals, AGroupOfOneStartsIdleAndSpawnsNothing) {
    enemy_world::on_low_stack([&] {
        // The spawn runs the butterfly's first frame.
        auto* b = static_cast<Butterfly*>(spawn(kProfileButterfly, 1));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->state, kButterflyIdle);
        frames(2);
        EXPECT_EQ(all<Butterfly>(kProfileButterfly).size(), 1u);
        auto* group = static_cast<Butterfly*>(spawn(kProfileButterfly, 4, {300 * kWhole, 0, 0}));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->state, kButterflyIdle) << "its group spawned";
        // The group size includes the butterfly that was spawned: 4 means it and three more, and
        // with the single one from before that makes five.
        EXPECT_EQ(all<Butterfly>(kProfileButterfly).size(), 5u);
    });
}

TEST_F(Animals, AButterflyFollowsANearPlayerAndGoesHomeWhenLeftBehind) {
    enemy_world::on_low_stack([&] {
        put_player(0, 0, 5000);
        auto* b = static_cast<Butterfly*>(spawn(kProfileButterfly, 1));
        ASSERT_NE(b, nullptr);
        frames(1);
        EXPECT_EQ(b->state, kButterflyIdle);
        // The butterfly stays near its home at the origin, so the player's z is roughly the
        // distance: 900 is close enough to follow, 1300 is too far and sends it home, and 3100
        // ends the trip at once.
        put_player(0, 0, 900);
        frames(1);
        EXPECT_EQ(b->state, kButterflyFollow);
        put_player(0, 0, 1300);
        frames(1);
        EXPECT_EQ(b->state, kButterflyReturnHome);
        put_player(0, 0, 3100);
        frames(1);
        EXPECT_EQ(b->state, kButterflyIdle);
        // Going idle puts x and z exactly on home, not merely near it, so equality is checked.
        EXPECT_EQ(b->position.x, b->home.x);
        EXPECT_EQ(b->position.z, b->home.z);
    });
}

TEST_F(Animals, TheTrioGivesOneOneUpAndTheOthersFormsByKind) {
    for (u32 kind : {1u, 2u}) {
        enemy_world::on_low_stack([&] {
            put_player(0, 0, 5000);
            // The kind sits above the low four bits: 1 becomes 0x10 and 2 becomes 0x20. No form is
            // given in the higher bits, so this butterfly is the leader that spawns the other two.
            auto* leader = static_cast<Butterfly*>(spawn(kProfileButterfly, kind << 4));
            ASSERT_NE(leader, nullptr);
            frames(2);
            EXPECT_EQ(leader->state, kButterflyTrioStart) << "it waits for a player within 200.0";
            EXPECT_EQ(all<Butterfly>(kProfileButterfly).size(), 1u);
            put_player(0, 0, 100);
            frames(2);
            std::vector<Butterfly*> trio = all<Butterfly>(kProfileButterfly);
            ASSERT_EQ(trio.size(), 3u);
            // The forms are counted over the whole trio because the test does not depend on which
            // of the three gets the one-up.
            int one_ups = 0, others = 0;
            for (Butterfly* b : trio) {
                EXPECT_EQ(b->state, kButterflyTrioFlutter);
                one_ups += b->form == kFormOneUp;
                others += b->form == (kind == 2 ? kFormBomb : kFormFlutter);
            }
            EXPECT_EQ(one_ups, 1);
            EXPECT_EQ(others, 2);
            for (Butterfly* b : trio) b->MarkForDestruction();
            frames(1);
        });
    }
}

TEST_F(Animals, TheOneUpFormTurnsIntoAMushroomAndTheFlutterFormNever) {
    enemy_world::on_low_stack([&] {
        put_player(0, 0, 50);
        // A value in bits 6 and 7 gives the butterfly its form directly and skips the leader's
        // wait: 64 is the one-up and 192 the plain flutter, while bits 4 and 5 still hold the
        // kind.
        auto* one_up = static_cast<Butterfly*>(spawn(kProfileButterfly, 0x10 | 64));
        auto* flutter = static_cast<Butterfly*>(spawn(kProfileButterfly, 0x10 | 192));
        ASSERT_NE(one_up, nullptr);
        ASSERT_NE(flutter, nullptr);
        // The serial is saved while the butterfly exists. After the loop the pointer may be stale,
        // so its end is checked by a lookup with this number.
        const u32 one_up_serial = one_up->serialId;
        // The list is fetched anew on each pass, so a butterfly that has turned into its mushroom
        // is no longer written to.
        for (int i = 0; i < 160; ++i) {
            // Keep them within 200.0 of the player.
            for (Butterfly* b : all<Butterfly>(kProfileButterfly)) b->position = {0, 0, 0};
            put_player(0, 0, 50);
            frames(1);
        }
        EXPECT_EQ(made_count(276), 1) << "one ONE_UP_MUSHROOM";
        EXPECT_EQ(dActor_c::FindWithUniqueId(one_up_serial), nullptr);
        EXPECT_EQ(flutter->form, kFormFlutter);
        EXPECT_EQ(flutter->state, kButterflyTrioFlutter);
        put_player(0, 0, 1600);
        frames(1);
        EXPECT_TRUE(all<Butterfly>(kProfileButterfly).empty()) << "beyond 1500.0 it is gone";
    });
}

TEST_F(Animals, ABombThatTouchesAnotherActorExplodesWithoutHurtingAnyone) {
    enemy_world::on_low_stack([&] {
        put_player(0, 0, 50);
        // The form value 128 makes this butterfly a bomb from the start, without a trio around it.
        auto* bomb = static_cast<Butterfly*>(spawn(kProfileButterfly, 0x20 | 128));
        ASSERT_NE(bomb, nullptr);
        int frame = 0;
        // The number of frames until the bomb homes is not fixed, so the loop waits for the state.
        // The limit of 400 stops a bomb that never gets there, and the assertion after the loop
        // then reports it.
        while (bomb->state != kButterflyHomingBomb && frame < 400) {
            bomb->position = {0, 0, 0};
            put_player(0, 0, 50);
            frames(1);
            ++frame;
        }
        ASSERT_EQ(bomb->state, kButterflyHomingBomb);
        EXPECT_EQ(bomb->visible, 0);
        EXPECT_GE(bomb->formScale, 0x800);
        // The other actor is a lone butterfly 5000 away, too far for a real contact. The touch is
        // made by writing the hit flag and its serial into the bomb's cylinder, so the next frame
        // sees exactly one known hit.
        dActor_c* other = spawn(kProfileButterfly, 1, {5000 * kWhole, 0, 0});
        ASSERT_NE(other, nullptr);
        bomb->cylinder.hitFlags = 1;
        bomb->cylinder.hitOwnerId = other->serialId;
        frames(1);
        // The size is tested first, so the first element is read only when there is exactly one;
        // it must then be the touched butterfly and not the bomb.
        EXPECT_TRUE(all<Butterfly>(kProfileButterfly).size() == 1 && actors(kProfileButterfly)[0] == other)
            << "the bomb is gone";
        EXPECT_NE(dActor_c::FindWithUniqueId(other->serialId), nullptr) << "what it touched is not";
        // The player was last placed 50 from the origin, where the bomb was being held, so an
        // explosion that hurt players would be expected to show here.
        EXPECT_FALSE(grounds_player()->IsInState(ST_HURT));
    });
}

}  // namespace
