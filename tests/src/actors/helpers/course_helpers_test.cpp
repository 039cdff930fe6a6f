// The course actors' small helpers: the closest-player range test and the yaw
// to the farthest player the search recorded (the first of equals), the
// footstep of a walking enemy (once per window visit, the dust beside the
// foot of its window and scaled by its size, none in water), the action
// parameter a player is given, and the giant eye's defeat frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "src/player/player_table.h"
#include "platform/fixed_memory.h"
#include "src/actors/enemy/course_actor_helpers.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/actors/enemy/oculon.h"
#include "src/framework/actor.h"
#include "src/framework/actor_services.h"
#include "src/framework/scene.h"
#include "src/level/level_objects_services.h"
#include "src/models/model.h"
#include "src/particle/particle_engine.h"
#include "src/particle/particle_manager.h"
#include "tests/src/actors/helpers/helper_recorders.h"
#include "tests/support/actor_world.h"

using namespace course_rec;

namespace {

// Each call makes a new actor on a zeroed block and nothing here frees it, so the pointers put
// into the player seats stay valid after the helper returns.
dActor_c* actor_at(u16 profile, Vec3 at) {
    void* block = low_map(sizeof(dActor_c));
    std::memset(block, 0, sizeof(dActor_c));
    dActor_c* a = ::new (block) dActor_c();
    a->profileId = profile;
    a->position = at;
    return a;
}


// Fills the seats from 0 in the order given, so there can be at most four positions. All seats are
// emptied first, or players of a longer earlier case would remain behind a shorter one.
void seat_players(std::initializer_list<Vec3> at) {
    for (int seat = 0; seat < 4; ++seat) game_player_actor_set(seat, nullptr);
    int n = 0;
    for (const Vec3& p : at) game_player_actor_set(n++, actor_at(191, p));
    game_player_count_set(u8(n));
    // The result of the closest-player search is cached. Without this, a case could be answered
    // from the players of the one before.
    closest_player_cache() = {};
}

TEST(CourseHelpers, TheYawToTheFarthestPlayerOfTheSearch) {
    struct Case {
        const char* what;
        std::vector<Vec3> players;
        u16 yaw;
    };
    // Yaw 0 looks along +z and a full turn is 0x10000, so +x is 0x4000, -z is 0x8000 and -x is
    // 0xC000. In the case of equals both are 700 away: the first gives 0x8000, where the second
    // would have given 0x4000.
    const Case cases[] = {
        {"one player ahead", {{0, 0, 500 * U}}, 0},
        {"the far one on +x", {{0, 0, 100 * U}, {900 * U, 0, 0}}, 0x4000},
        {"the far one on -x, the near one listed after", {{-900 * U, 0, 0}, {0, 0, 100 * U}}, 0xC000},
        {"equals: the first", {{0, 0, -700 * U}, {700 * U, 0, 0}}, 0x8000},
        {"no player: its own place", {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (int seat = 0; seat < 4; ++seat) game_player_actor_set(seat, nullptr);
        int n = 0;
        for (const Vec3& p : k.players) game_player_actor_set(n++, actor_at(191, p));
        game_player_count_set(u8(n));
        // The yaw comes from what the search recorded, so the search has to run again for the
        // players just seated.
        closest_player_cache() = {};
        dActor_c* a = actor_at(100, {0, 0, 0});
        EXPECT_EQ(a->YawToFarthestPlayer(), k.yaw);
    }
    game_player_count_set(0);
}

TEST(CourseHelpers, TheClosestPlayerIsWithinNWholeUnitsOnlyWhenNearer) {
    struct Case {
        fx32 distance;
        s32 n;
        bool within;
    };
    // The limit itself is outside: 1000 units are not within 1000, but one fraction step less is.
    // By the same rule a distance of 0 is not within 0.
    const Case cases[] = {{999 * U, 1000, true}, {1000 * U, 1000, false}, {1000 * U - 1, 1000, true},
                          {1001 * U, 1000, false}, {0, 0, false}};
    for (const Case& k : cases) {
        // The second player is beyond the limit in each case, so a true result can come only from
        // the nearer one.
        seat_players({{k.distance, 0, 0}, {5000 * U, 0, 0}});
        dActor_c* a = actor_at(100, {0, 0, 0});
        EXPECT_EQ(a->IsClosestPlayerWithin(k.n), k.within) << k.distance << " within " << k.n;
    }
    seat_players({});
    EXPECT_FALSE(actor_at(100, {0, 0, 0})->IsClosestPlayerWithin(100000)) << "no player";
    game_player_count_set(0);
}

TEST(CourseHelpers, AFootstepOncePerWindowVisitWithTheDustBesideItsFoot) {
    // Held in an optional so that the particle manager can be destroyed partway, for the last part
    // of the test.
    std::optional<ParticleLevel> particles;
    particles.emplace();
    struct Step {
        s32 frame;
        bool sound;
        int side;  // dust: -1 the first foot, +1 the second, 0 none
    };
    // Windows [2, 8] and [19, 25]: each visit steps once, at its first frame.
    const Step walk[] = {{0, false, 0},  {2, true, -1},  {3, false, 0},  {8, false, 0}, {9, false, 0},
                         {19, true, 1},  {25, false, 0}, {26, false, 0}, {5, true, -1}, {12, false, 0}, {20, true, 1}};
    struct Walker {
        const char* what;
        u16 profile;
        u8 inWater;
        fx32 side, up;
        s32 scale;  // the dust's scale word after a step from 4096
    };
    // The offsets and sizes go together by profile. 0xF000 is 15 * 4096 and 0xA000 is 10 * 4096,
    // so the dust is as far up as it is to the side. The scale in the water case is never
    // compared, as no dust is made there.
    const Walker walkers[] = {
        {"TARRAK", 203, 0, 15 * U, 0xF000, 2048},
        {"another walker", 204, 0, 10 * U, 0xA000, 1280},
        {"in water: no dust", 203, 1, 0, 0, 4096},
        {"water byte 2 is not water", 204, 2, 10 * U, 0xA000, 1280},
    };
    for (const Walker& w : walkers) {
        SCOPED_TRACE(w.what);
        dActor_c* a = actor_at(w.profile, {100 * U, 50 * U, -40 * U});
        a->rotation[1] = 0;  // facing +z: the feet lie along x
        Animation anim{};
        anim.Start(30, 0, U, 0);
        // The walker only points at this byte, which has to last from frame to frame. It is 1
        // while the frame is in a window and 0 outside, so frame 3 after 2 is silent, while 5
        // after 26 sounds again.
        u8 step = 0;
        const FootstepWalker walker{&anim, &step, w.inWater};
        for (const Step& s : walk) {
            SCOPED_TRACE("frame " + std::to_string(s.frame));
            g_sounds.clear();
            g_dust.clear();
            // The added half makes frame 8 into 8.5, which must still be inside the window that
            // ends at 8. Comparing the full value with the limit would end the window early.
            anim.frame = s.frame * U + 0x800;  // the whole part counts
            StepFootstepDust(a, walker, 2, 8, 19, 25);
            ASSERT_EQ(g_sounds.size(), s.sound ? 1u : 0u);
            if (s.sound) EXPECT_EQ(g_sounds[0], 228u);
            EXPECT_EQ(step, (s.frame >= 2 && s.frame <= 8) || (s.frame >= 19 && s.frame <= 25) ? 1 : 0);
            // Water is the byte value 1 exactly, which is why the walker with 2 still raises dust.
            // The sound is checked before this and does not depend on water.
            const bool dust = s.side != 0 && w.inWater != 1;
            ASSERT_EQ(g_dust.size(), dust ? 1u : 0u);
            if (!dust) continue;
            EXPECT_EQ(g_dust[0].effect, 249u);
            // The side is the facing yaw turned a quarter: +x for yaw 0.
            EXPECT_EQ(g_dust[0].at.x, 100 * U + s.side * w.side);
            EXPECT_EQ(g_dust[0].at.y, 50 * U + w.up);
            EXPECT_EQ(g_dust[0].at.z, -40 * U);
            // The emitter made, of the effect's scale 1.0, scaled by the size.
            ASSERT_NE(g_dust[0].emitter, nullptr);
            EXPECT_EQ(g_dust[0].emitter->scale, w.scale);
        }
    }
    // No emitter to be had (no particle manager): the step is still made.
    particles.reset();
    dActor_c* a = actor_at(203, {0, 0, 0});
    Animation anim{};
    // The animation starts at frame 2, the first frame of the first window, so a single call has
    // to make the step.
    anim.Start(30, 0, U, 2);
    u8 step = 0;
    g_sounds.clear();
    StepFootstepDust(a, {&anim, &step, 0}, 2, 8, 19, 25);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(g_sounds.size(), 1u);
}

TEST(CourseHelpers, TheActionParameterByte) {
    struct Case {
        u32 n, first, second;
        u8 byte;
    };
    // The number's low four bits are shifted up by two, 0x80 is added for the first flag and 0x40
    // for the second. So 3 with the first flag is 12 + 0x80 = 0x8C. Of 17 only 1 is left, giving 4
    // + 64 = 68, and 16 leaves 0.
    const Case cases[] = {{5, 0, 0, 20},   {3, 1, 0, 0x8C}, {0, 0, 1, 64},    {17, 0, 1, 68},
                          {15, 1, 1, 0xFC}, {0, 1, 0, 0x80}, {16, 0, 0, 0}, {3, 2, 7, 0xCC}};
    alignas(16) static u8 player[4096];
    for (const Case& k : cases) {
        // No case results in 0x55, so finding the expected byte afterwards shows that it was
        // written.
        g_action_byte = 0x55;
        EXPECT_EQ(Player_SetActionParam(reinterpret_cast<Player*>(player), k.n, k.first, k.second), k.byte)
            << k.n << " " << k.first << " " << k.second;
        EXPECT_EQ(g_action_byte, k.byte);
    }
    // A player record without the byte: the value is still the result.
    g_has_action_byte = false;
    g_action_byte = 0x55;
    // 5 shifted by two is 0x14, and the first flag makes it 0x94. The recorded byte keeps its
    // 0x55, since there is nowhere to write.
    EXPECT_EQ(Player_SetActionParam(reinterpret_cast<Player*>(player), 5, 1, 0), 0x94);
    EXPECT_EQ(g_action_byte, 0x55);
    // The flag is global, so it is put back for the tests that follow.
    g_has_action_byte = true;
}

// ---- The giant eye's defeat ----

Oculon* dying_eye(u16 profile) {
    // Each case starts with no sound, dust or spawn recorded by an earlier one.
    clear_records();
    void* block = low_map(sizeof(Oculon));
    // Only the dActor_c part is constructed below; the fields of the eye itself start as these
    // zeros. That is where deathStep 0, the first step of the defeat, comes from.
    std::memset(block, 0, sizeof(Oculon));
    auto* eye = static_cast<Oculon*>(block);
    ::new (static_cast<dActor_c*>(eye)) dActor_c();
    seat_bind(static_cast<dActor_c*>(eye), dactor_seat());
    eye->profileId = profile;
    eye->position = {300 * U, 40 * U, -70 * U};
    eye->area = 3;
    // No spawn slot by default. The reward test sets its own, to watch the level bit.
    eye->spawnSlot = -1;
    eye->size = profile == kProfileBigOculon ? 2 * U : U;
    eye->classVector = {eye->size, eye->size, eye->size};
    // The expected numbers of the tests below rest on these three: the spin ends at 9472, and the
    // swing starts at 1280 and lasts 46 frames.
    eye->targetSpin = 9472;
    eye->wobbleAmplitude = 1280;
    eye->deathCounter = 46;
    return eye;
}

TEST(OculonDefeat, TheSpinApproachesItsTargetAndSoundsAtEveryLapOfItsSum) {
    struct Case {
        const char* what;
        s16 speed, target;
        s32 travel;
        s16 speed_after;
        s32 travel_after;
        size_t sounds;
    };
    // The speed moves by up to 300 a frame and the new speed is added to the sum. A lap is 131070:
    // 131000 + 9472 = 140472 leaves 9402, and reaching 131070 exactly already counts, leaving 0.
    // Turning the other way, -130000 - 9472 = -139472 leaves -8402.
    const Case cases[] = {
        {"from rest", 0, 9472, 0, 300, 300, 0},
        {"the last step stops on the target", 9400, 9472, 1000, 9472, 10472, 0},
        {"at the target", 9472, 9472, 0, 9472, 9472, 0},
        {"a lap passed keeps the rest", 9472, 9472, 131000, 9472, 9402, 1},
        {"exactly a lap", 9472, 9472, 131070 - 9472, 9472, 0, 1},
        {"the other way round", -9472, -9472, -130000, -9472, -8402, 1},
        {"slowing toward the other way", 100, -9472, 10, -200, -190, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Oculon* eye = dying_eye(kProfileOculon);
        // The speed lives in the low half of the word. The u16 cast keeps the sign of a negative
        // speed out of the upper half: -9472 becomes 0xDB00, and 0x1234 stays above it as a
        // marker.
        eye->horzSpeed = static_cast<fx32>(0x12340000u | u16(k.speed));
        eye->targetSpin = k.target;
        eye->spinTravel = k.travel;
        eye->rotation[1] = 0x1000;
        clear_records();
        EXPECT_EQ(eye->StepDefeat(), 1);
        EXPECT_EQ(eye->spinSpeed(), k.speed_after);
        EXPECT_EQ(static_cast<u32>(eye->horzSpeed) >> 16, 0x1234u) << "the high half of the word is kept";
        EXPECT_EQ(eye->rotation[1], u16(0x1000 + k.speed_after));
        EXPECT_EQ(eye->spinTravel, k.travel_after);
        ASSERT_EQ(g_sounds.size(), k.sounds);
        for (u32 id : g_sounds) EXPECT_EQ(id, 281u);
    }
}

TEST(OculonDefeat, ItWobblesForItsCounterThenPlaysItsAnimationThenShrinks) {
    Oculon* eye = dying_eye(kProfileOculon);
    // Set up before the wobble, but it must not matter until deathStep 1, when it is advanced to
    // its end.
    eye->model.anim.Start(10, kAnimHold, U, 0);
    // The wobble: 46 frames of a fading swing, the phase back by 45 degrees.
    s32 amplitude = 1280;
    u16 phase = 0;
    for (int frame = 1; frame <= 46; ++frame) {
        SCOPED_TRACE("wobble frame " + std::to_string(frame));
        ASSERT_EQ(eye->deathStep, 0);
        eye->StepDefeat();
        // The swing uses the phase and amplitude from before this frame's change. Frame 1 gives 0,
        // as the phase is 0. Frame 2 has amplitude 1253 and a phase 45 degrees back, so about
        // -886. The tolerance of 2 allows for fixed-point rounding.
        const double swing = amplitude * std::sin(phase * 2.0 * M_PI / 65536.0);
        EXPECT_NEAR(static_cast<s16>(eye->rotation[0]), swing, 2.0);
        phase = u16(phase - 0x2000);
        // 27 is taken off each frame, so after 46 frames 1280 - 1242 = 38 is left. The counter
        // ends the wobble, not the amplitude running out.
        amplitude = amplitude > 27 ? amplitude - 27 : 0;
        EXPECT_EQ(eye->wobblePhase, phase);
        EXPECT_EQ(eye->wobbleAmplitude, amplitude);
    }
    EXPECT_EQ(eye->deathStep, 1);
    // The animation: advanced once a frame until it stands at its end.
    int frames = 0;
    while (eye->deathStep == 1 && frames < 100) {
        eye->StepDefeat();
        ++frames;
    }
    // The frame counter's own end: as many advances as a copy of it takes.
    Animation reference{};
    // Started with the same arguments as the eye's own animation, so its count is the number of
    // frames that deathStep 1 should take.
    reference.Start(10, kAnimHold, U, 0);
    int advances = 0;
    while (!reference.IsAtEnd() && advances < 100) {
        reference.Advance();
        ++advances;
    }
    // Guards the comparison below: an animation already at its end would agree without showing
    // that the eye waits for it.
    ASSERT_GT(advances, 1);
    EXPECT_EQ(frames, advances);
    EXPECT_EQ(eye->size, U) << "the size waits for the animation";
    // The shrink: 164 a frame to 164, the scales and the body's radius with it.
    frames = 0;
    while (eye->deathStep == 2 && frames < 100) {
        eye->StepDefeat();
        ++frames;
        ASSERT_EQ(eye->classVector.x, eye->size);
        ASSERT_EQ(eye->classVector.z, eye->size);
        ASSERT_EQ(eye->body.radius, eye->size * 85);
    }
    // From 4096, 23 steps of 164 leave 324. The 24th would give 160, below the least size, so the
    // size stops at 164.
    EXPECT_EQ(frames, 24);
    EXPECT_EQ(eye->size, 164);
    EXPECT_EQ(eye->body.radius, 164 * 85);
    EXPECT_EQ(eye->deathStep, 3);
    EXPECT_TRUE(g_spawned.empty()) << "no reward before the last step";
}

TEST(OculonDefeat, TheRewardByProfileThenTheSoundAndTheRemoval) {
    struct Case {
        const char* what;
        u16 profile;
        s8 level;
        u16 spawned;
        u32 param;
        fx32 rise;
        std::vector<u32> effects;
        bool levelBit;
    };
    // The big eye's parameter is 5 | 64 = 69: the star from the low four bits of its own
    // parameter, the kind above it. The upper digit 3 of 0x35 is not carried over.
    const Case cases[] = {
        {"OCULON: a blue coin above it and a smoke puff", kProfileOculon, 12, 290, 2, 120 * U, {290, 291}, false},
        {"BIG_OCULON: its star of kind 4 and three effects", kProfileBigOculon, 12, 178, 5 | 4 << 4, 0,
         {292, 293, 294}, false},
        {"in level 46 its level bit is set too", kProfileOculon, 46, 290, 2, 120 * U, {290, 291}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pending_level().currentLevel = k.level;
        Oculon* eye = dying_eye(k.profile);
        eye->param = 0x35;  // star 5 for the big eye
        eye->starSlot = 4;
        eye->spawnSlot = 9;
        // The bit outlives a case, so it is cleared first; otherwise a set bit would not show that
        // this eye had set it.
        LevelPart_ClearFlagBit(9);
        eye->deathStep = 3;
        // Making the eye and clearing the slot come before this, so what is recorded afterwards
        // belongs to the last step alone.
        clear_records();
        actor_world::on_low_stack([&] { eye->StepDefeat(); });
        ASSERT_EQ(g_spawned.size(), 1u);
        EXPECT_EQ(g_spawned[0].id, k.spawned);
        EXPECT_EQ(g_spawned[0].param, k.param);
        EXPECT_EQ(g_spawned[0].area, 3);
        EXPECT_EQ(g_spawned[0].at.x, 300 * U);
        EXPECT_EQ(g_spawned[0].at.y, 40 * U + k.rise);
        std::vector<u32> effects;
        for (const Dust& d : g_dust) effects.push_back(d.effect);
        EXPECT_EQ(effects, k.effects);
        EXPECT_EQ(g_sounds, std::vector<u32>{196});
        EXPECT_TRUE(eye->shouldBeKilled);
        EXPECT_EQ(eye->IsSpawnSlotDead(), k.levelBit);
        if (k.profile == kProfileBigOculon) EXPECT_EQ(eye->starSlot, 255) << "the star's slot is given back";
        // A later frame of the same eye spawns nothing more.
        clear_records();
        // The eye is marked for removal but still exists, so a second call stands for a frame that
        // runs before it is gone. The reward and the sound must not be repeated.
        actor_world::on_low_stack([&] { eye->StepDefeat(); });
        EXPECT_TRUE(g_spawned.empty());
        EXPECT_TRUE(g_sounds.empty());
    }
    // The level is global and the last case left it at 46, where the defeat also sets a level bit.
    pending_level().currentLevel = 0;
}

TEST(OculonDefeat, TheEmittersFollowTheEyeOnlyWhileBothExist) {
    struct Case {
        bool dust, spark;
        bool follow;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.dust) + "/" + std::to_string(k.spark));
        // Made anew for each case, so the emitters of one are gone before the next.
        ParticleLevel particles;
        Oculon* eye = dying_eye(kProfileOculon);
        // The emitters the eye keeps from its earlier frames, started where
        // it stood then.
        eye->dustEmitter = k.dust ? SpawnParticles(0, 314, 0, 0, 0, nullptr) : 0;
        eye->sparkEmitter = k.spark ? SpawnParticles(0, 315, 0, 0, 0, nullptr) : 0;
        ASSERT_EQ(eye->dustEmitter != 0, k.dust);
        ASSERT_EQ(eye->sparkEmitter != 0, k.spark);
        // The handles are kept from before the step, to tell an emitter that was moved from one
        // that was replaced.
        const u32 dust = eye->dustEmitter, spark = eye->sparkEmitter;
        // Starting the emitters may leave records of its own, so they are dropped before the step
        // under test.
        clear_records();
        eye->StepDefeat();
        if (!k.follow) {
            EXPECT_TRUE(g_kept.empty());
            // With only one of the two present, that one is not touched either: its scale is still
            // the 4096 it started with. A handle of 0 finds no emitter and is passed over.
            for (u32 h : {dust, spark})
                if (ParticleEmitter* e = dPa_c::GetEmitter(h)) EXPECT_EQ(e->scale, 4096) << "left as started";
            continue;
        }
        ASSERT_EQ(g_kept.size(), 2u);
        EXPECT_EQ(g_kept[0].effect, 314u);
        EXPECT_EQ(g_kept[1].effect, 315u);
        EXPECT_EQ(g_kept[0].handle, dust);
        EXPECT_EQ(g_kept[1].handle, spark);
        EXPECT_EQ(g_kept[1].at.z, -70 * U);
        EXPECT_EQ(eye->dustEmitter, dust) << "the same emitter, moved";
        EXPECT_EQ(eye->sparkEmitter, spark);
        for (u32 h : {dust, spark}) {
            ParticleEmitter* e = dPa_c::GetEmitter(h);
            ASSERT_NE(e, nullptr);
            // 0x7FFF is the largest signed 16-bit value, just under eight times the 4096 that an
            // emitter starts with.
            EXPECT_EQ(e->scale, 0x7FFF);
        }
    }
}

}  // namespace
