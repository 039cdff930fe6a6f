// The power star's movement and its marker: the hop to a target (lower,
// higher, level and very far, where the frame split would be 0), a course star
// that comes out with the freeze on and flies to its marker and settles above
// it, a star whose marker is gone, the bounds of the world and the return
// home to a waiting marker, the loose star's landing by its floor, and the
// idle star's bob and flight sound.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "hosting/seats/seat_services.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"
#include "src/framework/actor.h"
#include "src/framework/fbase.h"
#include "src/actors/common/star_marker.h"
#include "src/game_services.h"
#include "src/versus/vs_star_order.h"
#include "tests/support/world_cart_environment.h"
#include "test_wraps.h"

namespace star_test {

// A star marker, laid out as its class is and read by the stars through the
// class's own view of its fields.
StarMarker& marker_of(dActor_c* m) { return *static_cast<StarMarker*>(m); }
// The versus star order as the level boot sets it: one entry, or none (0xFF).
void set_star_order(u8 star) {
    static u8* cell = static_cast<u8*>(low_map(1));
    *cell = star;
    if (star == 0xFF)
        star_order_set(nullptr, 0);
    else
        star_order_set(cell, 1);
}
std::vector<u16> g_spawned;
std::vector<u32> g_bank3;

template <class T> T* listed(u16 profile) {
    void* block = low_map(sizeof(T));
    std::memset(block, 0, sizeof(T));
    dActor_c* a = new (block) dActor_c();
    a->profileId = profile;
    return static_cast<T*>(a);
}

}  // namespace star_test

using namespace star_test;

// The sound the wraps below go on to starts from a cartridge mounted before
// the first case.
namespace {
[[maybe_unused]] ::testing::Environment* const g_world_cart = world_cart_before_the_cases();
}  // namespace

// The spawns go on to the framework's own: with no current scene these
// cases make, each is refused.
extern "C" {
fBase_c* REAL_Actor_Spawn(u16, u32, const Vec3*, const u16*, s8, u16);
fBase_c* WRAP_Actor_Spawn(u16 id, u32 param, const Vec3* at, const u16* rotation, s8 area,
                                               u16 slot) {
    g_spawned.push_back(id);
    return REAL_Actor_Spawn(id, param, at, rotation, area, slot);
}
void REAL_Sound_PlayBank3(u32 id, const fx32* at);
void WRAP_Sound_PlayBank3(u32 id, const fx32* at) {
    g_bank3.push_back(id);
    REAL_Sound_PlayBank3(id, at);
}
}


namespace {

constexpr fx32 U = 4096;

class PowerStarTest : public testing::Test {
protected:
    void SetUp() override {
        g_spawned.clear();
        g_bank3.clear();
        set_star_order(0xFF);
        seat_model_tables();  // the models' set-file words
        actor_flag_mask() = 0;
        game_level_words().versus_mode = 0;
        // Serial 0 means "no actor" to a link; in the game the first process
        // made (before any actor) holds it, so no test's marker may get it.
        if (process_serial_counter() == 0) process_serial_counter() = 1;
    }
    void TearDown() override {
        for (dActor_c* a : made) a->MarkForDestruction();
        actor_flag_mask() = 0;
    }
    PowerStar* star(u8 id, u32 kind, Vec3 at) {
        PowerStar* s = listed<PowerStar>(kProfileStar);
        // The members as the class's factory builds them.
        ::new (&s->cylinder) dCcAcPos_c();
        ::new (&s->checker) dBgCh_Actr();
        s->modelNormal.ModelAnim::Construct();
        s->modelCollected.ModelAnim::Construct();
        s->shadow.Construct();
        s->checker.actor = s;
        s->starId = id;
        s->kind = kind;
        s->position = s->spawnPos = at;
        s->killY = -1000 * U;
        s->flightSoundLatch = kFlightSoundArmed;
        s->trackSlot = kStarNoTrackSlot;
        s->cameraStep = kStarCameraIdle;
        made.push_back(s);
        return s;
    }
    dActor_c* marker(u8 number, Vec3 at, u8 mode = 0) {
        dActor_c* m = listed<StarMarker>(kProfileStarMarker);
        m->position = at;
        marker_of(m).starNumber = number;
        marker_of(m).mode = mode;
        made.push_back(m);
        return m;
    }
    std::vector<dActor_c*> made;
};

TEST_F(PowerStarTest, TheHopSplitsItsFiftyFramesAtTheApex) {
    struct Case {
        const char* what;
        fx32 from_y, to_y, h;
        fx32 gravity, speed_y;
    };
    // n = 50 sqrt(h) / (sqrt(h + dy) + sqrt(h)); a = -2h / n^2; lower: |a| (n + 1), else |a| (50 - n).
    const Case cases[] = {
        {"level", 0, 0, 400 * U, -5242, 5242 * 25},                 // n 25
        {"lower", 400 * U, 0, 400 * U, -8192, 8192 * 21},           // n 20
        {"higher", 0, 400 * U, 400 * U, -8192, 8192 * 30},          // n 20
        {"very far above", -0x20000000, 0x20000000, 100 * U, -819200, 819200 * 49},  // n 0 taken as 1
        {"very far below", 0x20000000, -0x20000000, 100 * U, -819200, 819200 * 2},
    };
    for (const Case& c : cases) {
        PowerStar* s = star(1, 4, {0, c.from_y, 0});
        const Vec3 target{500 * U, c.to_y, 0};
        s->JumpTo(&target, c.h);
        EXPECT_EQ(s->gravity, c.gravity) << c.what;
        EXPECT_EQ(s->velocity.y, c.speed_y) << c.what;
        EXPECT_EQ(s->terminalVelocity, -0x32000) << c.what;
        EXPECT_EQ(s->horzSpeed, 10 * U) << c.what;
        EXPECT_EQ(s->motionAngle[1], 0x4000) << c.what;
    }
}

TEST_F(PowerStarTest, ACourseStarComesOutFrozenFliesToItsMarkerAndSettlesAboveIt) {
    dActor_c* m = marker(3, {800 * U, 100 * U, 600 * U});
    PowerStar* s = star(3, 4, {0, 0, 0});
    s->RunRow();
    EXPECT_TRUE(PowerStar::Frozen());
    EXPECT_TRUE(s->actorFlags & kStarFreeze);
    EXPECT_EQ(s->cameraStep, 0);
    EXPECT_EQ(s->markerId, m->serialId);
    EXPECT_EQ(s->state, u32(kStarFlyToMarker));
    ASSERT_EQ(g_bank3.size(), 1u);
    EXPECT_EQ(g_bank3[0], 87u);
    EXPECT_EQ(g_spawned, std::vector<u16>{359});  // the flight sound (refused here: the latch stays armed)
    int frames = 0;
    for (; s->state != kStarIdle && frames < 400; ++frames) {
        s->RunRow();
        s->Move(nullptr);
    }
    EXPECT_EQ(s->state, u32(kStarIdle));
    EXPECT_EQ(s->cameraStep, 470);
    EXPECT_EQ(s->position.x, m->position.x);
    EXPECT_EQ(s->position.z, m->position.z);
    EXPECT_GE(s->position.y, m->position.y + 200 * U - 24 * U * 30);
    EXPECT_EQ(s->gravity, 0);
    EXPECT_EQ(s->cylinder.kind & 1, 0u);  // touchable
    EXPECT_GT(frames, 40);
    EXPECT_LT(frames, 120);
    PowerStar::ClearFreeze();
    EXPECT_FALSE(PowerStar::Frozen());
}

TEST_F(PowerStarTest, AStarOfAnotherNumberOrWithoutMarkerIsDestroyed) {
    marker(2, {100 * U, 0, 0});
    PowerStar* s = star(5, 4, {0, 0, 0});
    s->RunRow();
    EXPECT_TRUE(s->shouldBeKilled);
    EXPECT_FALSE(PowerStar::Frozen());
}

TEST_F(PowerStarTest, TheWorldEndsPastEightyThousand) {
    struct Case {
        Vec3 at;
        bool in;
    };
    const Case cases[] = {{{0, 0x13880000, 0}, true},      {{0, 0x13880001, 0}, false},
                          {{-0x13880000, 0, 0x13880000}, true}, {{0x13880001, 0, 0}, false},
                          {{0, -1000 * U, 0}, true},        {{0, -1000 * U - 1, 0}, false}};
    for (const Case& c : cases) {
        PowerStar* s = star(1, 0, c.at);
        EXPECT_EQ(s->InBounds(), c.in) << c.at.x << "," << c.at.y << "," << c.at.z;
    }
}

TEST_F(PowerStarTest, ALostWaitingStarGoesBackHiddenAndTheMarkerShowsAgain) {
    dActor_c* m = marker(4, {0, 0, 0}, 1);
    marker_of(m).flags = kMarkerRelease;
    PowerStar* s = star(4, 3, {10 * U, 0, 0});
    s->homeState = kStarWaitMarker;
    ASSERT_EQ(s->FindMarker(), m);
    s->state = kStarLoose;
    s->starFlags = kStarVisible | 0x20;
    s->position = {0, -2000 * U, 0};
    s->CheckOutOfBounds();
    EXPECT_EQ(s->state, u32(kStarWaitMarker));
    EXPECT_EQ(s->position.x, 10 * U);
    EXPECT_EQ(s->position.y, 0);
    EXPECT_EQ(s->starFlags, kStarNotYet);
    EXPECT_EQ(marker_of(m).flags, kMarkerShown);
    EXPECT_EQ(s->cylinder.kind & 1, 1u);
    EXPECT_FALSE(s->shouldBeKilled);
}

TEST_F(PowerStarTest, AHiddenVersusStarShowsInItsTurnAndFallsWhenReleased) {
    dActor_c* m = marker(2, {0, 0, 0}, 1);
    PowerStar* s = star(2, 3, {0, 0, 0});
    s->homeState = s->state = kStarWaitMarker;
    s->starFlags = kStarNotYet;
    s->RunRow();  // finds the marker
    s->RunRow();
    EXPECT_FALSE(s->starFlags & kStarVisible);  // not its turn
    set_star_order(2);
    marker_of(m).delayTimer = 1;
    s->RunRow();
    EXPECT_FALSE(s->starFlags & kStarVisible);  // the marker's timer runs
    marker_of(m).delayTimer = 0;
    s->RunRow();
    EXPECT_TRUE(s->starFlags & kStarVisible);
    EXPECT_EQ(g_bank3, std::vector<u32>{84});
    s->RunRow();
    EXPECT_EQ(s->state, u32(kStarWaitMarker));
    marker_of(m).flags = kMarkerRelease;
    s->RunRow();
    EXPECT_EQ(s->state, u32(kStarLoose));
    EXPECT_EQ(s->velocity.y, 32 * U);
    EXPECT_EQ(s->delayCounter, 15);
    EXPECT_FALSE(s->starFlags & kStarNotYet);
}

TEST_F(PowerStarTest, ALooseStarLandsByTheFloorItMeets) {
    struct Case {
        u32 attribute;
        u16 water;
        fx32 speed_y, horz;
        Vec3 at;  // after the landing
        u32 state;
    };
    const Vec3 safe{1000 * U, 0, 0}, spawn{0, 500 * U, 0}, here{0, 0, 0};
    // Attributes 1 and 9 hop back to the safe point (50 frames, 1000.0 away);
    // 4 and 5 send the star home; others bounce (lower in water).
    const Case cases[] = {
        {1, 0, -1, 20 * U, here, kStarLoose},      {9, 0, -1, 20 * U, here, kStarLoose},
        {4, 0, 32 * U, 12 * U, spawn, kStarLoose},  {5, 0, 32 * U, 12 * U, spawn, kStarLoose},
        {0, 0, 0x17000, 12 * U, here, kStarLoose}, {3, 0x20, 0xE000, 12 * U, here, kStarLoose},
    };
    marker(7, {0, 0, 0});
    for (const Case& c : cases) {
        PowerStar* s = star(7, 1, here);
        s->homeState = s->state = kStarLoose;
        s->spawnPos = spawn;
        s->safePos = safe;
        s->starFlags = u16(kStarVisible | kStarNotYet | c.water);
        s->delayCounter = 9;
        ASSERT_NE(s->FindMarker(), nullptr);
        s->checker.sphere.floor.clps.low = c.attribute << 19;
        g_bank3.clear();
        s->Land();
        EXPECT_EQ(g_bank3, std::vector<u32>{85}) << c.attribute;
        EXPECT_FALSE(s->starFlags & kStarNotYet) << c.attribute;
        if (c.speed_y >= 0) EXPECT_EQ(s->velocity.y, c.speed_y) << c.attribute;
        else EXPECT_EQ(s->terminalVelocity, -0x32000) << c.attribute;
        EXPECT_EQ(s->horzSpeed, c.horz) << c.attribute;
        EXPECT_EQ(s->position.y, c.at.y) << c.attribute;
        EXPECT_EQ(s->state, c.state) << c.attribute;
        if (c.attribute == 0 || c.attribute == 3) EXPECT_EQ(s->safePos.x, 0) << c.attribute;
        else EXPECT_EQ(s->safePos.x, safe.x) << c.attribute;
    }
}

TEST_F(PowerStarTest, TheSilverStarBobsAndACourseStarRearmsItsFlightSound) {
    PowerStar* silver = star(1, 0, {0, -U, 0});
    silver->profileId = kProfileSilverStarActor;
    silver->spawnPos = {0, 0, 0};
    silver->state = kStarIdle;
    silver->flightSoundLatch = kFlightSoundSpawned;
    silver->RunRow();
    EXPECT_EQ(silver->position.y, 0);
    EXPECT_EQ(silver->velocity.y, 16 * U);
    EXPECT_EQ(silver->flightSoundLatch, kFlightSoundSpawned);
    PowerStar* course = star(1, 0, {0, -U, 0});
    course->spawnPos = {0, 0, 0};
    course->state = kStarIdle;
    course->flightSoundLatch = kFlightSoundSpawned;
    course->RunRow();
    EXPECT_EQ(course->position.y, -U);
    EXPECT_EQ(course->flightSoundLatch, kFlightSoundArmed);
}

TEST_F(PowerStarTest, TheSetUpStartsEachKindInItsRow) {
    struct Case {
        u32 param;
        u32 state, kind;
        u8 starId;
        bool visible, touchable;
    };
    // Without its files the set-up reports 0 (the actor is not created) but
    // the star is set up whole.
    const Case cases[] = {
        {0x02, kStarIdle, 0, 2, true, true},       {0x13, kStarLoose, 1, 3, true, true},
        {0x21, kStarAppear, 2, 1, true, false},    {0x41, kStarAppear, 4, 1, true, false},
        {0x35, kStarWaitMarker, 3, 5, false, false}, {0x51, kStarIdle, 5, 1, true, false},
        {0x71, kStarIdle, 7, 1, false, false},     {0x84, kStarWaitMarker, 8, 4, true, false},
        {0x7F, kStarVanishAnim, 8, 0, true, true}, {0x6F, kStarRaise, 9, 6, true, true},
        {0xFF, kStarVanishAnim, 8, 0, true, true},
    };
    for (const Case& c : cases) {
        PowerStar* s = star(0, 0, {0, 0, 0});
        s->param = c.param;
        EXPECT_EQ(s->InitResources(), 0) << std::hex << c.param;
        EXPECT_EQ(s->state, c.state) << std::hex << c.param;
        EXPECT_EQ(s->homeState, c.state) << std::hex << c.param;
        EXPECT_EQ(s->kind, c.kind) << std::hex << c.param;
        EXPECT_EQ(s->starId, c.starId) << std::hex << c.param;
        EXPECT_EQ((s->starFlags & kStarVisible) != 0, c.visible) << std::hex << c.param;
        if (c.state != kStarVanishAnim && c.state != kStarRaise)
            EXPECT_EQ((s->cylinder.kind & 1) == 0, c.touchable) << std::hex << c.param;
        EXPECT_EQ(s->cameraStep, kStarCameraIdle) << std::hex << c.param;
        EXPECT_FALSE(s->shouldBeKilled) << std::hex << c.param;
    }
}

TEST_F(PowerStarTest, ADroppedStarFallsWithItsDelayAndTrail) {
    PowerStar* s = star(0, 0, {0, 0, 0});
    s->param = 0x10;
    s->InitResources();
    EXPECT_EQ(s->velocity.y, 32 * U);
    EXPECT_EQ(s->gravity, -5632);
    EXPECT_EQ(s->terminalVelocity, -32 * U);
    EXPECT_EQ(s->delayCounter, 15);
    EXPECT_EQ(s->trailTimer, 50);
}

TEST_F(PowerStarTest, AStarThatComesOutIsFiledInTheTrackedObjectTable) {
    // A kind-4 star is filed whatever its look; a placed star of look 0 is not.
    PowerStar* placed = star(1, 0, {0, 0, 0});
    placed->TakeTrackSlot();
    EXPECT_EQ(placed->trackSlot, kStarNoTrackSlot);
    PowerStar* flying = star(1, 4, {0, 0, 0});
    flying->TakeTrackSlot();
    ASSERT_NE(flying->trackSlot, kStarNoTrackSlot);
    flying->CleanupResources();
    EXPECT_EQ(flying->trackSlot, kStarNoTrackSlot);
}

}  // namespace

TEST_F(PowerStarTest, TheVanishingStarRunsItsAnimationAndGoesAtTheLastFrame) {
    struct Case {
        u32 frames;
        int removed_after;
    };
    // A held animation of n frames at speed 1.0 stands on its last frame (the
    // end of the count, held there) after n steps.
    for (const Case& c : {Case{120, 120}, Case{2, 2}, Case{1, 1}}) {
        PowerStar* s = star(1, 8, {0, 0, 0});
        s->state = kStarVanishAnim;
        s->modelNormal.anim.Start(c.frames, 0x40000000, U, 0);
        int steps = 0;
        while (!s->shouldBeKilled && steps < 200) {
            s->RunRow();
            ++steps;
        }
        EXPECT_EQ(steps, c.removed_after) << c.frames << " frames";
        EXPECT_EQ(s->state, u32(kStarVanishAnim));
    }
}
