// A synthetic level run the way the frame loop runs a level frame, on the
// core as the program links it: actors created through the framework step in
// the game's frame (through the host frame pass, or the split passes) and
// register their hit cylinders from their behaviour; the cylinder pass pushes
// the overlapping ones apart; the frame census finds each frame walked once;
// the camera's gate sees the in-pass flag only inside the frame.
#include <gtest/gtest.h>

#include <new>

#include "diag/actors/cylinder_pass.h"
#include "diag/actors/frame_passes.h"
#include "host/frame/process_list_pass.h"
#include "hosting/seats/stage_camera_services.h"
#include "platform/env.h"
#include "src/collision/hit_cylinder.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_heap.h"

namespace {

// The actor's cylinder stands on the actor's own position and gives its
// owner's unique id.
struct LevelCylinder : dCcPos_c {
    u32 owner_serial = 0;
};
u32 level_cylinder_owner(LevelCylinder* c) { return c->owner_serial; }
const HitCylinderSeat& level_cylinder_seat() {
    static const HitCylinderSeat seat = [] {
        HitCylinderSeat s = dccpos_seat();
        s.put<cc_slot::GetOwnerID>(entry<cc_slot::GetOwnerID, &level_cylinder_owner>);
        return s;
    }();
    return seat;
}

struct LevelActor : dBase_c {
    LevelCylinder cylinder;
    u32 behaviours = 0;
    u32 behaviours_in_pass = 0;
};

s32 level_actor_behavior(LevelActor* a) {
    ++a->behaviours;
    if (k1_whole_frame_raised()) ++a->behaviours_in_pass;
    // What an actor does every frame: its last results cleared, its
    // cylinder put in the frame's list.
    dCc_c::ClearHits(&a->cylinder);
    dCc_c::Register(&a->cylinder);
    return 1;
}

const ProcessSeat& level_actor_seat() {
    static const ProcessSeat seat = [] {
        ProcessSeat s = dbase_seat();
        s.put<slot::Behavior>(entry<slot::Behavior, &level_actor_behavior>);
        return s;
    }();
    return seat;
}

// Where the next actor stands, in whole units along x.
int g_next_x = 0;

fBase_c* level_actor_create() {
    void* block = Memory::operator_new(sizeof(LevelActor));
    if (!block) return nullptr;
    auto* a = new (block) LevelActor();
    seat_bind(static_cast<fBase_c*>(a), level_actor_seat());
    seat_bind(static_cast<dCc_c*>(&a->cylinder), level_cylinder_seat());
    a->cylinder.owner_serial = a->serialId;
    a->cylinder.position = {g_next_x * 4096, 0, 0};
    dCc_c::Init(&a->cylinder, 10 * 4096, 20 * 4096, 0x10, 0x10);
    return a;
}

fBase_c* level_scene_create() {
    void* block = Memory::operator_new(sizeof(dBase_c));
    if (!block) return nullptr;
    auto* p = new (block) dBase_c();
    seat_bind(p, dbase_seat());
    return p;
}

SpawnInfo g_level_scene{&level_scene_create, 0, 0, 0, 0, 0, 0, 0};
SpawnInfo g_level_actor{&level_actor_create, 10, 10, 0, 0, 0, 0, 0};

// Three actors: the first two overlap (16 units apart), the third stands
// alone.
struct Level {
    LevelActor* actors[3] = {};
    bool build() {
        static constexpr u32 kBytes = 1 << 20;
        if (!game_heap::install(game_heap::region<kBytes>(), kBytes)) return false;
        collider_list_head() = nullptr;
        profile_table().get()[1] = &g_level_scene;
        profile_table().get()[2] = &g_level_actor;
        fBase_c* scene = CreateProcessById(1, nullptr, 0, 1);
        const int xs[3] = {0, 16, 200};
        for (int i = 0; i < 3; ++i) {
            g_next_x = xs[i];
            actors[i] = static_cast<LevelActor*>(static_cast<dBase_c*>(CreateProcessById(2, &scene->treeNode, 0, 2)));
            if (!actors[i]) return false;
        }
        return scene != nullptr;
    }
};

// One level frame as the frame loop runs it, the whole frame or split.
void level_frame(int frame, bool split) {
    k1_teardown_roll();
    if (!split) {
        k1_host_pass(1);
    } else {
        k1_list_pass();
    }
    if (split) host_render_pass();
    cylinder_pass();
    if (split) k1_tree_pass();
    k1_frame_census(frame, "level");
}

TEST(LevelFrames, ActorsStepOnceAFrameAndTheirCylindersArePushedApart) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        Level level;
        c.expect(level.build(), "the level is built");
        StderrCapture err;
        // Frame 0 creates the actors, and their first behaviour step follows
        // in the same frame.
        for (int frame = 0; frame < 4; ++frame) level_frame(frame, false);
        for (int frame = 4; frame < 8; ++frame) level_frame(frame, true);
        c.eq(err.text(), std::string(), "every frame walked the lists once");
        const K1Totals& t = k1_totals();
        c.eq(t.frames_rom, 4u, "ROM frames");
        c.eq(t.frames_split, 4u, "split frames");
        c.eq(t.double_walk_frames + t.list_walk_frames + t.actor_twice_frames, 0u, "no finding");
        for (LevelActor* a : level.actors) c.eq(a->behaviours, 8u, "one behaviour step a frame");
        for (LevelActor* a : level.actors)
            c.eq(a->behaviours_in_pass, 4u, "the in-pass flag is up in the ROM frames' steps only");
        c.eq(k1_whole_frame_raised(), false, "and down outside them");
        LevelActor* const* a = level.actors;
        c.eq(a[0]->cylinder.hitOwnerId, a[1]->serialId, "the overlapping pair touched");
        c.eq(a[1]->cylinder.hitOwnerId, a[0]->serialId, "both ways");
        c.expect(a[0]->cylinder.push.x < 0 && a[1]->cylinder.push.x > 0, "and were pushed apart");
        c.eq(a[2]->cylinder.hitOwnerId, 0u, "the lone actor touched nothing");
        c.expect(collider_list_head().get() == nullptr, "the list is consumed every frame");
    });
}

TEST(LevelFrames, TheGamesOwnCylinderPassInTheRenderPassLeavesTheHostsNothing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_CYLINDER_PASS", "1");
        Level level;
        c.expect(level.build(), "the level is built");
        for (int frame = 0; frame < 3; ++frame) level_frame(frame, true);
        LevelActor* const* a = level.actors;
        c.eq(a[0]->cylinder.hitOwnerId, a[1]->serialId, "the game's pass recorded the pair");
        c.expect(a[0]->cylinder.push.x < 0, "and pushed it");
        c.expect(collider_list_head().get() == nullptr, "the list is consumed");
    });
}

}  // namespace
