// The course actors' state steps frame by frame: the biting plant's shrink
// and regrow, the villain's leap back onto its arena and its stage's file
// references, and the lower screen's marker row by layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/init/init_services.h"
#include "hosting/p32.h"
#include "platform/fixed_memory.h"
#include "src/actors/enemy/course_actor_helpers.h"
#include "src/actors/enemy/fangbloom.h"
#include "src/actors/enemy/gorrak.h"
#include "src/files/shared_file.h"
#include "src/framework/process_list.h"
#include "src/models/model.h"
#include "src/twod/twod_game.h"
#include "tests/src/actors/helpers/helper_recorders.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/level_mesh.h"

using namespace course_rec;

namespace {

// ---- The biting plant's shrink and regrow ----

Fangbloom* plant_in(u32 state) {
    // The block is zeroed and used without a constructor, so a field not set here starts at 0.
    // That covers the state's frame count, the kept emitter handles and the scale, and the tests
    // set what they need on top.
    void* block = low_map(sizeof(Fangbloom));
    std::memset(block, 0, sizeof(Fangbloom));
    auto* plant = static_cast<Fangbloom*>(block);
    plant->profileId = kProfileFangbloom;
    plant->position = {-20 * U, 10 * U, 600 * U};
    plant->area = 2;
    plant->state = state;
    return plant;
}

// Runs a state as the plant's Behavior does: its step, then the count (kept
// from 0 on every change of state). Gives the frames it took.
int run_state(Fangbloom* plant, s32 (Fangbloom::*step)(), int limit) {
    // The starting state is read once, before the loop, because the step itself writes
    // plant->state. The frame that changes the state is still counted, and `limit` ends the loop
    // for a state that never leaves.
    const u32 state = plant->state;
    int frames = 0;
    while (plant->state == state && frames < limit) {
        EXPECT_EQ((plant->*step)(), 1);
        ++frames;
        // The count must go back to 0 on the frame the state changes, since a state recognises its
        // first frame by a count of 0 and does its one-time work there.
        plant->stateFrames = plant->state == state ? plant->stateFrames + 1 : 0;
    }
    return frames;
}

TEST(FangbloomStates, RegrowFromAThirdToFullThenRest) {
    Fangbloom* plant = plant_in(8);
    // A scale of 0 would give 82 after one step if the regrow simply added to it. The expected
    // 1310 + 82 = 1392 shows that the first frame sets the start value itself.
    plant->classVector = {0, 0, 0};  // as the pop left it
    EXPECT_EQ(plant->StateRegrow(), 1);
    EXPECT_EQ(plant->classVector.x, 1310 + 82) << "the first frame starts from 0.32";
    // The count is moved on by hand because this loop records the scale after each step instead of
    // using run_state. Left at 0, the next step would be taken for the first frame again.
    plant->stateFrames = 1;
    // The first entry is the scale after one step, so seen[n] is the scale after n + 1 steps and
    // seen[32] belongs to the 33rd.
    std::vector<fx32> seen{plant->classVector.x};
    while (plant->state == 8 && seen.size() < 100) {
        plant->StateRegrow();
        ++plant->stateFrames;
        seen.push_back(plant->classVector.x);
        EXPECT_EQ(plant->classVector.y, plant->classVector.x);
        EXPECT_EQ(plant->classVector.z, plant->classVector.x);
    }
    EXPECT_EQ(seen.size(), 34u) << "1310 + 33 x 82 = 4016; the 34th step passes 4095";
    EXPECT_EQ(seen[32], 1310 + 33 * 82);
    // The 34th step would give 1310 + 34 x 82 = 4098, so the scale is set to exactly 0x1000 (4096)
    // and the plant does not end slightly larger than full size.
    EXPECT_EQ(plant->classVector.x, 0x1000);
    EXPECT_EQ(plant->state, 0u);
}

TEST(FangbloomStates, APopShrinksFromFullAndGivesItsBlueCoinOnce) {
    struct Case {
        const char* what;
        u8 coin;
        fx32 scale;  // the scale when the state is entered (reset on its first frame)
    };
    // The two entry scales, half size and 0, must both take the same 26 frames. That holds only if
    // the first frame sets the scale to full before the shrink begins.
    const Case cases[] = {{"with a blue coin", 1, 0x800}, {"without", 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The emitter checks below need a particle manager, as no emitter is made without one. It
        // is built anew for each case and lives to the end of the loop body, so it also covers the
        // second pop.
        ParticleLevel particles;
        Fangbloom* plant = plant_in(6);
        plant->carriesBlueCoin = k.coin;
        plant->classVector = {k.scale, k.scale, k.scale};
        clear_records();
        // 4096 / 163 = 25.1: the 26th shrink reaches 0.
        int frames = 0;
        actor_world::on_low_stack([&] { frames = run_state(plant, &Fangbloom::StatePop, 100); });
        EXPECT_EQ(frames, 26);
        EXPECT_EQ(plant->state, 7u);
        // After 25 steps 4096 - 25 x 163 = 21 is left, less than one step. The last step must
        // therefore stop at 0 rather than go on to -142.
        EXPECT_EQ(plant->classVector.x, 0);
        EXPECT_EQ(g_sounds, std::vector<u32>{287}) << "one sound, on the first frame";
        // Two emitters kept every frame: started on the first, moved after.
        ASSERT_EQ(g_kept.size(), 52u);
        // The records alternate between the two emitters, even entries for effect 252 and odd ones
        // for 253, so entry i - 2 is the same emitter one frame earlier. The first request of each
        // passes handle 0, and each later one passes back the handle answered the frame before.
        for (size_t i = 0; i < g_kept.size(); ++i) {
            EXPECT_EQ(g_kept[i].effect, i % 2 ? 253u : 252u);
            EXPECT_EQ(g_kept[i].handle, i < 2 ? 0u : g_kept[i - 2].answered) << i;
            EXPECT_NE(g_kept[i].answered, 0u) << i;
            EXPECT_EQ(g_kept[i].at.y, 10 * U + 30 * U);
        }
        EXPECT_NE(g_kept[0].answered, g_kept[1].answered) << "an emitter each";
        // The 26th frame wrote entries 50 and 51, so the plant must hold those answers and not the
        // ones from its first frame.
        EXPECT_EQ(plant->popEmitters[0], g_kept[50].answered);
        EXPECT_EQ(plant->popEmitters[1], g_kept[51].answered);
        ASSERT_EQ(g_spawned.size(), k.coin ? 1u : 0u);
        if (k.coin) {
            EXPECT_EQ(g_spawned[0].id, 290);
            EXPECT_EQ(g_spawned[0].param, 0u);
            EXPECT_EQ(g_spawned[0].at.y, 10 * U + 120 * U);
            EXPECT_EQ(g_spawned[0].area, 2);
        }
        EXPECT_EQ(plant->carriesBlueCoin, 0) << "the coin is forgotten";
        // Popped again (a later defeat): no second coin.
        plant->state = 6;
        plant->stateFrames = 0;
        clear_records();
        actor_world::on_low_stack([&] { run_state(plant, &Fangbloom::StatePop, 100); });
        EXPECT_TRUE(g_spawned.empty());
    }
}

// ---- The villain's leap back onto its arena ----

constexpr fx32 kFloor = 300 * U;

// The ground under the villain: none, or a floor at `height` across the
// arena, the level's own or an actor's mesh.
void villain_ground(bool ground, fx32 height = 0, bool mesh = false) {
    // The collision world is emptied first, so a floor from an earlier case cannot answer a later
    // probe. With `ground` false it stays empty and a probe finds nothing.
    collision_world_reset_for_tests();
    if (!ground) return;
    std::vector<kcl_fixture::Tri> floor;
    // The mesh helper takes world units, so the Fix12 height is divided by U: 300 x 4096 becomes
    // 300.0. The floor reaches 4000.0 each way and so lies under the villain at x 1000.0, z 500.0.
    level_mesh::floor(&floor, double(height) / U, -4000, -4000, 4000, 4000);
    // A null owner makes the floor the level's own. With `mesh` set, it belongs to a freshly
    // constructed actor, which is how the landing cases tell the two kinds of ground apart.
    dActor_c* owner = nullptr;
    if (mesh) {
        void* block = low_map(sizeof(dActor_c));
        std::memset(block, 0, sizeof(dActor_c));
        owner = ::new (block) dActor_c();
    }
    level_mesh::add(floor, owner);
}

// Besides making the villain, this empties the collision world, the scripted neighbours and the
// sound list. A test must therefore call villain_ground and set g_villain.landing after it, or
// they are lost. The villain starts 1000.0 below its floor, the depth at which the leap hides it.
Gorrak* villain_in(u8 phase) {
    void* block = low_map(sizeof(Gorrak));
    std::memset(block, 0, sizeof(Gorrak));
    auto* v = static_cast<Gorrak*>(block);
    v->floorHeight = kFloor;
    v->position = {1000 * U, kFloor - 1000 * U, 500 * U};
    v->leapPhase = phase;
    villain_ground(false);
    g_villain = {};
    g_sounds.clear();
    return v;
}

TEST(VillainLeap, TheSpinTurnsPitchAndRollAFullTurnIn32FramesHiddenBelowTheFloor) {
    Gorrak* v = villain_in(0);
    // The fields start at odd non-zero values, so the zeros expected after the step show that it
    // wrote them. The angles in particular must restart from 0 on the first frame: 0x800 is
    // expected after it, not 0x1234 + 0x800 = 0x1A34.
    v->rotation[0] = 0x1234;
    v->rotation[2] = 0x4321;
    v->horzSpeed = 5 * U;
    v->velocity.y = 7 * U;
    v->oneFrame = 9;
    for (int frame = 1; frame <= 32; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The phase is checked before each step, so it must still be 0 going into the 32nd and
        // change only during it.
        ASSERT_EQ(v->leapPhase, 0);
        EXPECT_EQ(v->StepLeapIn(), 1);
        ++v->actionTimer;  // the villain's own update counts the action's frames
        // The angle is 16 bits wide: frame 31 gives 0xF800, and frame 32 gives 0x10000, which
        // wraps to 0 and closes the turn.
        EXPECT_EQ(v->rotation[0], u16(frame * 0x800)) << "set to 0 first while the action timer is 0";
        EXPECT_EQ(v->rotation[2], u16(frame * 0x800));
        EXPECT_EQ(v->flags & 0x10000u, 0x10000u);
        EXPECT_EQ(v->position.y, kFloor - 1000 * U);
        EXPECT_EQ(v->horzSpeed, 0);
        EXPECT_EQ(v->velocity.y, 0);
        EXPECT_EQ(v->oneFrame, 0);
    }
    EXPECT_EQ(v->leapPhase, 1);
    using Anim = std::pair<u32, u32>;
    EXPECT_EQ(g_villain.animations, (std::vector<Anim>{{11, 0x40000000}})) << "the take-off starts once";
    EXPECT_EQ(g_villain.probes, 0) << "below its floor the ground is not probed";
    // With the action timer running the angles go on from where they are.
    Gorrak* w = villain_in(0);
    w->actionTimer = 3;
    w->rotation[0] = 0x1000;
    w->StepLeapIn();
    EXPECT_EQ(w->rotation[0], 0x1800);
}

TEST(VillainLeap, TheHideStepPutsItBackOnTheRimButNeverInward) {
    struct Case {
        const char* what;
        fx32 distance;
        u16 yawToCentre;
        u8 latch;
        Vec3 at;  // x and z after the step (y: 1000.0 below the floor unless latched)
    };
    // The rim lies 3800.0 from the centre and counts as outside, while one Fix12 unit less leaves
    // the villain in place. The rim point is opposite to yawToCentre: 0x8000 looks toward -z, so
    // the villain goes to z = +3800.0, and 0xC000 looks toward -x, so it goes to x = +3800.0.
    const Case cases[] = {
        {"inside the rim: where it is", 3000 * U, 0x8000, 0, {1000 * U, 0, 500 * U}},
        {"just inside", 3800 * U - 1, 0x8000, 0, {1000 * U, 0, 500 * U}},
        {"on the rim at +z (the centre behind it)", 3800 * U, 0x8000, 0, {0, 0, 3800 * U}},
        {"outside, centre toward -x: at +x", 5000 * U, 0xC000, 0, {3800 * U, 0, 0}},
        {"latched: not moved", 5000 * U, 0xC000, 1, {1000 * U, 0, 500 * U}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Gorrak* v = villain_in(0);
        v->actionTimer = 1;
        // The distance and the yaw are given directly and do not match the position, which is
        // about 1118.0 from the origin. The step takes both from these fields rather than
        // measuring them.
        v->centreDistance = k.distance;
        v->yawToCentre = k.yawToCentre;
        v->hideLatch = k.latch;
        v->position.y = kFloor - 50 * U;
        v->horzSpeed = 9 * U;
        v->oneFrame = 255;
        v->StepLeapIn();
        // The tolerance of 8 is in Fix12 units, about 0.002 of a world unit, and leaves room for
        // rounding in the sine and cosine.
        EXPECT_NEAR(v->position.x, k.at.x, 8);
        EXPECT_NEAR(v->position.z, k.at.z, 8);
        EXPECT_EQ(v->position.y, k.latch ? kFloor - 50 * U : kFloor - 1000 * U);
        // A latched villain keeps its height and speed as well as its place. Clearing oneFrame is
        // the one effect checked here that does not depend on the latch.
        EXPECT_EQ(v->horzSpeed, k.latch ? 9 * U : 0);
        EXPECT_EQ(v->oneFrame, 0) << "cleared even when latched";
    }
}

TEST(VillainLeap, TheTakeOffWaitsForFrame32ThenJumpsTowardTheCentre) {
    Gorrak* v = villain_in(1);
    v->body.anim.Start(60, 0x40000000, U, 0);
    v->yawToCentre = 0x3000;
    v->gravity = -U;
    v->secondCounter = 77;
    // The animation's frame is Fix12, so frame 32 is 32 x 4096 = 0x20000. One unit less is still
    // frame 31 and must keep the villain hidden and silent.
    v->body.anim.frame = 0x20000 - 1;
    v->StepLeapIn();
    EXPECT_EQ(v->leapPhase, 1);
    EXPECT_EQ(v->position.y, kFloor - 1000 * U) << "hidden until frame 32";
    EXPECT_TRUE(g_sounds.empty());
    v->body.anim.frame = 0x20000;
    v->StepLeapIn();
    EXPECT_EQ(v->leapPhase, 2);
    // The body's yaw and the direction of motion both take yawToCentre at the jump, so the villain
    // faces the way it flies.
    EXPECT_EQ(v->rotation[1], 0x3000);
    EXPECT_EQ(v->motionAngle[1], 0x3000);
    EXPECT_EQ(v->velocity.y, 40 * U);
    EXPECT_EQ(v->gravity, 0);
    EXPECT_EQ(v->oneFrame, 255);
    EXPECT_EQ(v->secondCounter, 0);
    EXPECT_EQ(g_sounds, std::vector<u32>{177});
}

TEST(VillainLeap, InFlightItCruisesOrBrakesNearTheCentreOverItsFloor) {
    struct Case {
        const char* what;
        u8 mode;
        fx32 distance, y, speed;
        bool ground;
        fx32 groundHeight;
        fx32 speed_after, gravity_after;
    };
    // Braking needs two things at once: a distance near enough for the fight mode, and ground near
    // the villain's floor height. At 10.0 the speed rises by 2.0 to 12.0 when cruising and falls
    // by 5.0 to 5.0 when braking. 2200.0 is near in mode 0, while 2400.0 is near in mode 1 but not
    // in mode 2.
    const Case cases[] = {
        {"far out: toward 75.0 by 2.0", 0, 4000 * U, kFloor, 10 * U, false, 0, 12 * U, -U},
        {"near the centre over the floor: toward 0 by 5.0", 0, 2200 * U, kFloor + U, 10 * U, true, kFloor + 99 * U,
         5 * U, -U},
        {"near but the ground far below: cruise", 0, 2200 * U, kFloor, 10 * U, true, kFloor - 100 * U, 12 * U, -U},
        {"no ground found: 2000.0 below counts as far", 0, 2200 * U, kFloor, 10 * U, false, 0, 12 * U, -U},
        {"2400.0 brakes in fight mode 1 only", 1, 2400 * U, kFloor, 10 * U, true, kFloor, 5 * U, -U},
        {"2400.0 cruises in fight mode 2", 2, 2400 * U, kFloor, 10 * U, true, kFloor, 12 * U, -U},
        {"at the cruise speed", 0, 4000 * U, kFloor, 75 * U, false, 0, 75 * U, -U},
        {"below its floor: left alone", 0, 4000 * U, kFloor - 1, 10 * U, true, kFloor, 10 * U, -3 * U},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Gorrak* v = villain_in(2);
        v->fightMode = k.mode;
        v->centreDistance = k.distance;
        v->position.y = k.y;
        v->horzSpeed = k.speed;
        // Gravity starts at -3.0, a value the flight does not give, so -1.0 afterwards shows that
        // the step set it. In the last case it stays at -3.0 because the villain is one unit below
        // its floor.
        v->gravity = -3 * U;
        villain_ground(k.ground, k.groundHeight);
        v->StepLeapIn();
        EXPECT_EQ(v->horzSpeed, k.speed_after);
        EXPECT_EQ(v->gravity, k.gravity_after);
        EXPECT_EQ(v->leapPhase, 2);
        EXPECT_EQ(g_villain.matrices, 1);
        // The probe is made only at or above the floor height. It starts from a fixed height above
        // the floor and not from the villain, so 300.0 + 150.0 = 450.0 is expected even when the
        // villain is at floor + 1.0.
        if (k.y >= kFloor) {
            EXPECT_EQ(g_villain.probes, 1);
            EXPECT_EQ(g_villain.probeFrom.y, kFloor + 150 * U) << "probed from 150.0 above the floor";
        }
    }
}

TEST(VillainLeap, ALandingByMeshAndFightMode) {
    struct Case {
        const char* what;
        bool mesh;
        u8 mode;
        int fallOffs;
        s32 action, argument;
        fx32 gravity;
    };
    // The fall-off depends only on the ground: it is called off the meshes in each mode listed.
    // The new action depends on the mode: mode 1 takes action 19 on either ground, while mode 2
    // takes action 13 only on a mesh. Gravity becomes -2.0 with a new action and otherwise keeps
    // the flight's -1.0.
    const Case cases[] = {
        {"off the meshes, mode 0: the fall-off", false, 0, 1, 5, 6, -U},
        {"on a mesh, mode 0: nothing more", true, 0, 0, 5, 6, -U},
        {"on a mesh, mode 2: action 13", true, 2, 0, 13, 0x4000, -2 * U},
        {"off the meshes, mode 2: the fall-off", false, 2, 1, 5, 6, -U},
        {"on a mesh, mode 1: action 19", true, 1, 0, 19, 6, -2 * U},
        {"off the meshes, mode 1: fall-off and action 19", false, 1, 1, 19, 6, -2 * U},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Gorrak* v = villain_in(2);
        v->fightMode = k.mode;
        v->position.y = kFloor;
        v->centreDistance = 4000 * U;
        // Action 5 and argument 6 are markers that no landing here assigns together, so finding
        // both afterwards means the action was not changed. Mode 1 changes the action but leaves
        // the argument at 6.
        v->action = 5;
        v->actionArgument = 6;
        v->arenaSerial = 0xABCD;
        villain_ground(true, kFloor, k.mesh);
        // The landing test is scripted to answer yes, so the step lands on its first frame
        // whatever the ground is. The ground then only decides what follows the landing.
        g_villain.landing = 1;
        v->StepLeapIn();
        EXPECT_EQ(v->leapPhase, 3);
        EXPECT_EQ(g_villain.fallOffs, k.fallOffs);
        EXPECT_EQ(v->action, k.action);
        EXPECT_EQ(v->actionArgument, k.argument);
        EXPECT_EQ(v->gravity, k.gravity);
        EXPECT_EQ(v->arenaSerial, 0xABCDu) << "no arena actor: the serial is kept";
        EXPECT_EQ(g_villain.matrices, 1);
    }
}

TEST(VillainLeap, LandedItEndsWithItsAnimation) {
    Gorrak* v = villain_in(3);
    v->body.anim.Start(20, 0x40000000, U, 0);
    v->action = 19;
    v->gravity = 0;
    v->StepLeapIn();
    EXPECT_EQ(v->flags & 0x10000u, 0x10000u) << "set while the landing animation plays";
    EXPECT_EQ(v->action, 19);
    // One unit before frame 20 already counts as the end of a 20-frame animation. This is asserted
    // first, so a failure in the animation is not mistaken for one in the leap.
    v->body.anim.frame = 20 * U - 1;
    ASSERT_TRUE(v->body.anim.IsAtEnd());
    v->StepLeapIn();
    EXPECT_EQ(v->flags & 0x10000u, 0u);
    EXPECT_EQ(v->action, 0);
    EXPECT_EQ(v->gravity, -2 * U);
}

// ---- The lower screen's marker row ----

TEST(LowerScreenMarkers, TheRowByLayoutAndItsHeightByTheMarkerBit) {
    struct Case {
        const char* what;
        LowerScreenState state;
        std::vector<s32> xs;
        s32 y;
    };
    // Three markers stand 64 pixels apart. Two stand 12 pixels in from each side of the 256-pixel
    // screen: 12 and 256 - 12 = 244.
    const std::vector<s32> three{64, 128, 192}, two{12, 244};
    TestGameData markers;
    markers.bind("courses.lower_screen.marker_sprites", g_marker_sprites);
    // With the first byte set, the kind alone decides: 9 to 11 give three markers, 8 and 12 give
    // two, even with the third byte set. Without it the kind is ignored, and three markers need
    // the third byte set and the fourth 0. Mode 1 looks at bit 0x10 and the other modes tested at
    // bit 0x8, and the chosen bit raises the row by 2, from 176 to 174.
    const Case cases[] = {
        {"first byte, kind 9", {1, 9, 0, 0, 0, 0}, three, 176},
        {"first byte, kind 11", {1, 11, 0, 0, 0, 0}, three, 176},
        {"first byte, kind 8", {1, 8, 1, 0, 0, 0}, two, 176},
        {"first byte, kind 12", {1, 12, 0, 0, 0, 0}, two, 176},
        {"no first byte, a second, third 0", {0, 0, 1, 0, 0, 0}, three, 176},
        {"no first byte, a second, third 1", {0, 0, 1, 1, 0, 0}, two, 176},
        {"nothing set", {0, 9, 0, 0, 0, 0}, two, 176},
        {"mode 1: bit 0x10 raises it", {0, 0, 0, 0, 1, 0x10}, two, 174},
        {"mode 1: bit 0x8 does not", {0, 0, 0, 0, 1, 0x08}, two, 176},
        {"other modes: bit 0x8 raises it", {1, 10, 0, 0, 2, 0x08}, three, 174},
        {"other modes: bit 0x10 does not", {0, 0, 0, 0, 0, 0x10}, two, 176},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        g_drawn.clear();
        OAM::HideAll();  // the frame's lists start empty
        draw_lower_screen_markers(k.state);
        ASSERT_EQ(g_drawn.size(), k.xs.size());
        // Each marker is an entry of engine A's list at its place.
        const OamList& list = oam_list(0);
        ASSERT_EQ(list.count, k.xs.size());
        for (size_t i = 0; i < k.xs.size(); ++i) {
            // In a sprite entry the low nine bits of the second attribute hold x and the low eight
            // bits of the first hold y. The masks drop the shape, size and flip bits that share
            // those words.
            EXPECT_EQ(list.entries[i][1] & 0x1FF, u32(k.xs[i]));
            EXPECT_EQ(list.entries[i][0] & 0xFF, u32(k.y));
        }
        for (size_t i = 0; i < k.xs.size(); ++i) {
            const Drawn& d = g_drawn[i];
            EXPECT_EQ(d.x, k.xs[i]);
            EXPECT_EQ(d.y, k.y);
            EXPECT_EQ(d.list, 0) << "engine A";
            EXPECT_EQ(d.def, static_cast<const void*>(g_marker_sprites));
            EXPECT_EQ(d.sx, 0x1000);
            EXPECT_EQ(d.sy, 0x1000);
            EXPECT_EQ(d.angle, 0);
        }
    }
    // No sprite set: none.
    markers.clear();
    g_drawn.clear();
    DrawLowerScreenMarkers();
    EXPECT_TRUE(g_drawn.empty());
    // A set whose last entry does not lie in its bytes is not drawn.
    static const u32 open_set[4] = {0, 0, 0, 0x0000FFFFu};
    markers.bind("courses.lower_screen.marker_sprites", open_set);
    DrawLowerScreenMarkers();
    EXPECT_TRUE(g_drawn.empty());
}

// In the game the row is the two markers, bouncing with bit 3 of the frame
// counter: raised for eight frames, lowered for eight.
TEST(LowerScreenMarkers, TheGamesRowBouncesWithBitThreeOfTheFrameCounter) {
    struct Case {
        u32 frame;
        s32 y;
    };
    TestGameData markers;
    markers.bind("courses.lower_screen.marker_sprites", g_marker_sprites);
    // game_frame_counter() gives a reference to the program's own counter, so its value is kept
    // here and put back after the loop for the tests that follow.
    const u32 kept = game_frame_counter();
    // Both edges of each eight-frame stretch are covered. 0x10018 has bit 3 set under a high bit
    // that must not matter, and 0x17 is binary 10111, with bit 3 clear although the bits around it
    // are set.
    for (const Case c : {Case{0, 176}, Case{7, 176}, Case{8, 174}, Case{15, 174}, Case{16, 176}, Case{0x10018, 174},
                         Case{0x17, 176}}) {
        SCOPED_TRACE(c.frame);
        game_frame_counter() = c.frame;
        g_drawn.clear();
        DrawLowerScreenMarkers();
        ASSERT_EQ(g_drawn.size(), 2u);
        EXPECT_EQ(g_drawn[0].x, 12);
        EXPECT_EQ(g_drawn[1].x, 244);
        EXPECT_EQ(g_drawn[0].y, c.y);
        EXPECT_EQ(g_drawn[1].y, c.y);
    }
    game_frame_counter() = kept;
}

// The scenes' bottom-screen mode marks are that row.
TEST(LowerScreenMarkers, TheBottomScreenModeDrawsTheSameRow) {
    TestGameData markers;
    markers.bind("courses.lower_screen.marker_sprites", g_marker_sprites);
    const u32 kept = game_frame_counter();
    for (u32 frame : {0u, 8u}) {
        SCOPED_TRACE(frame);
        game_frame_counter() = frame;
        g_drawn.clear();
        DrawLowerScreenMarkers();
        // The row is copied because g_drawn is emptied before the second call. Both calls run with
        // the same frame counter, so the heights can be compared directly, lowered at 0 and raised
        // at 8.
        const std::vector<Drawn> row = g_drawn;
        g_drawn.clear();
        UpdateBottomScreenMode();
        ASSERT_EQ(g_drawn.size(), row.size());
        for (size_t i = 0; i < row.size(); ++i) {
            EXPECT_EQ(g_drawn[i].x, row[i].x);
            EXPECT_EQ(g_drawn[i].y, row[i].y);
            EXPECT_EQ(g_drawn[i].def, static_cast<const void*>(g_marker_sprites));
        }
    }
    game_frame_counter() = kept;
}

TEST(VillainStage, ItsTwoFileReferencesAndTheirReleasesAtExit) {
    // Its two numbers are handles: the file table gives their file ids.
    static u16 table[1623] = {};
    table[1621] = 0x0123;
    table[1622] = 0x0456;
    const P32<u16> saved_table = ov0_handle_table;
    const u32 saved_count = ov0_handle_table_count;
    ov0_handle_table = table;
    ov0_handle_table_count = 1623;
    // The head of the exit chain is kept before the set-up adds to it. It serves as the expected
    // end of the two new nodes and as the value to put back at the end.
    const u32 head = game_dtor_chain_head();
    ModuleDataUnit<Ov043Files>::set_up();
    // The game's table is back before the file ids are checked, so the ids must have been looked
    // up during the set-up and not when they are read.
    ov0_handle_table = saved_table;
    ov0_handle_table_count = saved_count;
    SharedFilePtr* first = villain_stage_file(1621);
    SharedFilePtr* second = villain_stage_file(1622);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(villain_stage_file(1620), nullptr);
    for (SharedFilePtr* h : {first, second}) {
        EXPECT_EQ(h->ref_count, 0);
        EXPECT_FALSE(h->data);
    }
    EXPECT_EQ(first->file_id, 0x0123);
    EXPECT_EQ(second->file_id, 0x0456);
    // The chain, newest first: the second file's release, the first's, then
    // what was there before.
    const auto* node = reinterpret_cast<const GlobalDestructorNode*>(std::uintptr_t{game_dtor_chain_head()});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->object, p32_narrow(second));
    const auto* next = reinterpret_cast<const GlobalDestructorNode*>(std::uintptr_t{node->next});
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->object, p32_narrow(first));
    // The first file's node leads straight to the old head, so the set-up linked its two releases
    // and nothing else after them.
    EXPECT_EQ(next->next, head);
    // Each release, run as the exit walk runs it, notes its file.
    for (const GlobalDestructorNode* n : {node, next}) {
        auto* release = reinterpret_cast<void (*)(void*)>(std::uintptr_t{n->destructor});
        // The id is cleared before each release, so a value left by the one before cannot pass for
        // this one's.
        SharedFilePtr::lastFileID = 0;
        release(reinterpret_cast<void*>(std::uintptr_t{n->object}));
        EXPECT_EQ(SharedFilePtr::lastFileID, n == node ? 0x0456 : 0x0123);
    }
    // The chain is cut back to its old head, so the two releases just run by hand are not run
    // again at exit.
    game_dtor_chain_head() = head;
}

}  // namespace
