// The cave module's masked shooter and diving bat on the demo course, in a
// test program linked as vornax_synthetic is: the course boots (its
// registration pass seats both classes, whose module preparation proves and
// seats the module's 19 state cells), then each is spawned by the program's
// registry near the entrance's Player and the game's own passes run its
// frames. The shooter fires its volleys of BULLETs at the Player; the bat
// drops from its perch and dives at the Player. The results are read from
// the actors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/frame/process_list_pass.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"
#include "src/actors/courses/cave_module_states.h"
#include "src/actors/enemy/bullet.h"
#include "src/actors/enemy/duskflap.h"
#include "src/actors/enemy/masklet.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/process_create.h"
#include "src/player/player.h"
#include "src/player/player_table.h"
#include "tests/support/boot_fixture.h"
#include "tests/support/demo_level_in_process.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace cave_enemies_road_test {

constexpr fx32 kWhole = 0x1000;

Player* the_player() { return static_cast<Player*>(game_player_actor(0)); }

// One frame of the actor's own step (its seat's Behavior slot), whatever
// the camera's clip test would decide.
void behave(dActor_c* a) {
    run_low([&] { slot_call<slot::Behavior>(a); });
}

// One game frame of the program's passes: the process lists, then the scene
// tree (the Stage's render runs the hit-cylinder pass).
void frame() {
    k1_list_pass();
    k1_tree_pass();
}

template <class T> T* spawn(u16 id, Vec3 at) {
    T* made = nullptr;
    run_low([&] {
        static Vec3 where;
        where = at;
        const u16 rot[3] = {0, 0, 0};
        if (fBase_c* f = Actor::Spawn(id, 0, &where, rot, the_player()->area, 0xFFFF))
            made = static_cast<T*>(static_cast<dActor_c*>(f));
    });
    return made;
}

std::vector<dActor_c*> live(u16 id) {
    std::vector<dActor_c*> out;
    for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a))
        if (a->profileId == id && !a->shouldBeKilled) out.push_back(a);
    return out;
}

u32 row_of(const daYurei_Bokur_c* m) { return m->CurrentRow(); }

TEST(MaskletRoad, ItAimsAtThePlayerAndFiresVolleysOfAtMostThreeBulletsAtIt) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        checks.eq(play_demo_level_in_process(dir, 3), 0, "the level road ends on its frame budget");
        Player* p = the_player();
        checks.expect(p != nullptr, "the entrance's Player");
        if (!p) return;
        checks.expect(ov065_state_record_checked(), "the course's start-up ran the module's cell check");
        // 700 units along z from the Player, on the floor: it hovers 180 up.
        const Vec3 home{p->position.x, p->position.y, p->position.z + 700 * kWhole};
        auto* m = spawn<daYurei_Bokur_c>(kProfileMasklet, home);
        checks.expect(m != nullptr, "the registry makes a MASKLET");
        if (!m) return;
        checks.eq(row_of(m), u32(kMaskletWander), "it starts wandering");
        const size_t bullets_before = live(kProfileBullet).size();
        std::vector<int> shot_frames;
        size_t seen = bullets_before;
        bool aimed = false, shot = false, bobbed_while_shooting = false;
        for (int f = 0; f < 240 && !m->shouldBeKilled; ++f) {
            const fx32 y = m->position.y;
            frame();
            aimed |= row_of(m) == kMaskletAim;
            if (row_of(m) == kMaskletShoot) {
                shot = true;
                bobbed_while_shooting |= m->position.y != y && m->velocity.y == 0;
            }
            const std::vector<dActor_c*> now = live(kProfileBullet);
            for (size_t k = seen; k < now.size(); ++k) {
                shot_frames.push_back(f);
                // Each bullet heads for the Player: its velocity is 30.0 along
                // the shooter's facing, which points at the Player.
                const dActor_c* b = now[k];
                const Vec3 to{p->position.x - m->position.x, p->position.y - m->position.y,
                              p->position.z - m->position.z};
                const s64 along = s64(to.x) * b->velocity.x + s64(to.z) * b->velocity.z;
                checks.expect(along > 0, "bullet " + std::to_string(shot_frames.size()) + " flies toward the Player");
                const fx32 speed = Vec3::Len(&b->velocity);
                checks.expect(speed > 29 * kWhole && speed < 31 * kWhole,
                              "bullet " + std::to_string(shot_frames.size()) + " leaves at 30.0");
            }
            seen = now.size();
        }
        checks.expect(aimed && shot, "it turned to aim, then shot");
        checks.expect(!bobbed_while_shooting, "it does not bob while shooting");
        checks.expect(shot_frames.size() >= 3, "at least one whole volley: " + std::to_string(shot_frames.size()));
        // Volleys: shots at least 4 frames apart, at most three in a volley
        // (a volley's shots lie within 12 frames; volleys lie 50 apart).
        int in_volley = 0;
        for (size_t k = 0; k < shot_frames.size(); ++k) {
            const bool same = k > 0 && shot_frames[k] - shot_frames[k - 1] < 20;
            if (k > 0) checks.expect(shot_frames[k] - shot_frames[k - 1] >= 4, "shots 4 frames apart");
            in_volley = same ? in_volley + 1 : 1;
            checks.expect(in_volley <= 3, "no more than 3 shots in a volley");
        }
    });
}

TEST(MaskletRoad, WithoutAPlayerInRangeItWandersAndTurnsBackWithinItsRadius) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        checks.eq(play_demo_level_in_process(dir, 3), 0, "the level road ends on its frame budget");
        Player* p = the_player();
        if (!p) return checks.expect(false, "the entrance's Player");
        const Vec3 home{p->position.x + 3000 * kWhole, p->position.y, p->position.z};
        auto* m = spawn<daYurei_Bokur_c>(kProfileMasklet, home);
        if (!m) return checks.expect(false, "the registry makes a MASKLET");
        fx32 farthest = 0;
        for (int f = 0; f < 600; ++f) {
            frame();
            checks.expect(row_of(m) == kMaskletWander, "frame " + std::to_string(f) + ": it wanders");
            const fx32 dx = m->position.x - home.x, dz = m->position.z - home.z;
            const Vec3 flat{dx, 0, dz};
            farthest = std::max(farthest, Vec3::Len(&flat));
            if (row_of(m) != kMaskletWander) break;
        }
        // 500.0 and the turn it takes at 10.0 a frame.
        checks.expect(farthest < 800 * kWhole, "it stays near home: " + std::to_string(farthest / kWhole));
    });
}

TEST(DivingBatRoad, ItDropsFromItsPerchAndDivesAtThePlayer) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        checks.eq(play_demo_level_in_process(dir, 3), 0, "the level road ends on its frame budget");
        Player* p = the_player();
        if (!p) return checks.expect(false, "the entrance's Player");
        // Hanging 400 up and 600 ahead of the Player (it faces +x), in the
        // camera's view: the bat behaves only there.
        const Vec3 perch{p->position.x + 600 * kWhole, p->position.y + 400 * kWhole, p->position.z};
        auto* bat = spawn<Duskflap>(kProfileDuskflap, perch);
        if (!bat) return checks.expect(false, "the registry makes a DUSKFLAP");
        checks.eq(bat->CurrentRow(), u32(kBatHang), "it starts hanging");
        checks.eq(u32(bat->rotation[0]), 0x8000u, "upside down");
        const fx32 start = Vec3::Dist(&bat->position, &p->position);
        bool dropped = false, chased = false;
        fx32 nearest = start;
        for (int f = 0; f < 90 && !bat->shouldBeKilled; ++f) {
            frame();
            dropped |= bat->CurrentRow() == kBatDrop;
            if (bat->CurrentRow() == kBatChase) {
                chased = true;
                checks.expect(bat->flying == 1, "it flies while chasing");
            }
            nearest = std::min(nearest, Vec3::Dist(&bat->position, &p->position));
        }
        checks.expect(dropped, "it dropped from its perch");
        checks.expect(chased, "it chased the Player");
        checks.expect(nearest < start / 2, "it came at the Player: " + std::to_string(nearest / kWhole) + " of " +
                                               std::to_string(start / kWhole));
    });
}

TEST(DivingBatRoad, ABatWhoseHomeIsAt2200DropsFor50FramesInsteadOf25) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        checks.eq(play_demo_level_in_process(dir, 3), 0, "the level road ends on its frame budget");
        Player* p = the_player();
        if (!p) return checks.expect(false, "the entrance's Player");
        struct Case {
            fx32 height;
            u16 timer;
        };
        for (const Case c : {Case{0x898000, 50}, Case{0x8A0000, 25}}) {
            // The Player 900 below and 300 aside: within its notice.
            const Vec3 perch{p->position.x + 300 * kWhole, c.height, p->position.z};
            p->position.y = c.height - 900 * kWhole;
            auto* bat = spawn<Duskflap>(kProfileDuskflap, perch);
            if (!bat) return checks.expect(false, "the registry makes a DUSKFLAP");
            for (int f = 0; f < 5 && bat->CurrentRow() != kBatDrop; ++f) behave(bat);
            checks.eq(bat->CurrentRow(), u32(kBatDrop), "the Player within 1000.0 makes it drop");
            checks.eq(u32(bat->Timer()), u32(c.timer), "the drop's frames at height " + std::to_string(c.height / kWhole));
            bat->MarkForDestruction();
            frame();
        }
    });
}

// The touch of the Player as the hit-cylinder pass records it (the cylinder's
// hit word and the toucher's id), answered by each enemy's own frame.
struct Touch {
    const char* name;
    bool rising;  // the Player jumping up into it from below
    bool hurts;
};
const Touch kTouches[] = {{"a Player jumping into it from below", true, false},
                          {"a Player standing beside it", false, true}};

// The Player beside the enemy or jumping up into it, under its own control
// again (the level road leaves it without: the run has ended).
void place_player(Player* p, const dActor_c* enemy, bool rising) {
    p->mIsNoControl = 0;
    p->position = {enemy->position.x + 20 * kWhole, enemy->position.y - (rising ? 60 : 0) * kWhole, enemy->position.z};
    p->mAirborne = rising ? 1 : 0;
    p->velocity.y = rising ? 20 * kWhole : 0;
}

TEST(MaskletRoad, APlayerJumpingIntoItFromBelowFlipsItAndOneBesideItIsHurt) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        checks.eq(play_demo_level_in_process(dir, 3), 0, "the level road ends on its frame budget");
        Player* p = the_player();
        if (!p) return checks.expect(false, "the entrance's Player");
        for (const Touch& t : kTouches) {
            const Vec3 at{p->position.x + 2000 * kWhole, p->position.y, p->position.z};
            auto* m = spawn<daYurei_Bokur_c>(kProfileMasklet, at);
            if (!m) return checks.expect(false, "the registry makes a MASKLET");
            frame();
            place_player(p, m, t.rising);
            p->mLastDamage = 0;
            m->cylinder.hitFlags = 0x400000;
            m->cylinder.hitOwnerId = p->serialId;
            m->HitTest();
            checks.eq(m->CurrentRow() == kMaskletBumped, !t.hurts, std::string(t.name) + ": flipped");
            checks.eq(p->mLastDamage, t.hurts ? 2 : 0, std::string(t.name) + ": the Player's damage");
            m->MarkForDestruction();
            p->mAirborne = 0;
            p->velocity.y = 0;
            for (int f = 0; f < 3; ++f) frame();
        }
    });
}

TEST(DivingBatRoad, AChasingBatThatHurtsThePlayerTurnsForHomeAtOnce) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        checks.eq(play_demo_level_in_process(dir, 3), 0, "the level road ends on its frame budget");
        Player* p = the_player();
        if (!p) return checks.expect(false, "the entrance's Player");
        const Vec3 perch{p->position.x + 400 * kWhole, p->position.y + 300 * kWhole, p->position.z};
        auto* bat = spawn<Duskflap>(kProfileDuskflap, perch);
        if (!bat) return checks.expect(false, "the registry makes a DUSKFLAP");
        for (int f = 0; f < 60 && bat->CurrentRow() != kBatChase; ++f) behave(bat);
        checks.eq(bat->CurrentRow(), u32(kBatChase), "it chases");
        place_player(p, bat, false);
        p->mLastDamage = 0;
        bat->cylinder.hitFlags = 0x400000;
        bat->cylinder.hitOwnerId = p->serialId;
        bat->HitTest();
        checks.eq(p->mLastDamage, 1, "the Player is hurt by one unit");
        checks.eq(bat->CurrentRow(), u32(kBatReturn), "the bat turns for home");
        checks.expect(bat->Timer() >= 50 && bat->Timer() <= 81, "with the return's new timer");
    });
}

}  // namespace cave_enemies_road_test
