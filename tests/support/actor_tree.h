// A small process tree for tests of code that spawns actors by profile id: a
// game heap in low memory, a current scene, and a recording actor class
// registered under the profile ids a test names. Every spawn is kept (profile
// id, parameter, position, rotation, area, spawn slot) in spawn order.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/fader/fader.h"
#include "src/framework/actor.h"
#include "src/framework/framework.h"
#include "src/framework/scene.h"
#include "tests/support/game_heap.h"

namespace actor_tree {

struct Spawned {
    u16 profile;
    u32 param;
    s32 x, y, z;
    u16 rx, ry, rz;
    s8 area;
    u16 slot;
    bool operator==(const Spawned&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Spawned& s) {
    return o << "{" << s.profile << " param " << s.param << " at " << s.x << "," << s.y << "," << s.z << " rot "
             << s.rx << "," << s.ry << "," << s.rz << " area " << int(s.area) << " slot " << s.slot << "}";
}

inline std::vector<Spawned>& spawned() {
    static std::vector<Spawned> v;
    return v;
}

struct RecordingActor : dActor_c {
    s32 InitResources() {
        spawned().push_back({profileId, param, position.x, position.y, position.z, rotation[0], rotation[1],
                             rotation[2], area, static_cast<u16>(spawnSlot)});
        return 1;
    }
};

inline void destroy_actor(RecordingActor* a) { a->~RecordingActor(); }
inline const ActorSeat& recording_seat() {
    static const ActorSeat seat = [] {
        ActorSeat s{};
        dactor_seat_defaults(s);
        s.put<slot::InitResources>(entry<slot::InitResources, &RecordingActor::InitResources>);
        s.put<slot::CompleteDestructor>(census_wrapper<&destroy_actor>);
        s.put<slot::DeletingDestructor>(deleting_destructor<&destroy_actor>);
        return s;
    }();
    return seat;
}
// The bytes of each recorded actor's block: a test whose code reads a class's
// own fields of the actors it spawns (a Player's number) makes them that big;
// the bytes past the recording actor are zero.
inline size_t& actor_block_bytes() {
    static size_t bytes = sizeof(RecordingActor);
    return bytes;
}
inline fBase_c* make_actor() {
    const size_t bytes = actor_block_bytes() > sizeof(RecordingActor) ? actor_block_bytes() : sizeof(RecordingActor);
    void* block = Memory::operator_new(bytes);
    if (!block) return nullptr;
    std::memset(block, 0, bytes);
    auto* a = new (block) RecordingActor();
    seat_bind(a, recording_seat());
    return a;
}
inline fBase_c* make_scene() {
    void* block = Memory::operator_new(sizeof(dScene_c));
    auto* s = new (block) dScene_c();
    seat_bind(s, dscene_seat());
    return s;
}

inline SpawnInfo& actor_profile() {
    static SpawnInfo p{&make_actor, 10, 10, 0, 0, 80 << 12, 800 << 12, 400 << 12};
    return p;
}
inline SpawnInfo& scene_profile() {
    static SpawnInfo p{&make_scene, 0, 0, 0, 0, 0, 0, 0};
    return p;
}

// The tree: a fresh heap and scene (profile 1); `actors` are the profile ids
// that make recording actors.
struct Tree {
    static constexpr u32 kHeapBytes = 1 << 20;
    static u8* region() { return game_heap::region<kHeapBytes>(); }
    dScene_c* scene = nullptr;

    void start(std::initializer_list<u16> actors) { start_over(region(), kHeapBytes, actors); }
    // The same over a heap of `bytes` at `heap_region` (low memory).
    void start_over(u8* heap_region, u32 bytes, std::initializer_list<u16> actors) {
        Heap* heap = game_heap::install(heap_region, bytes);
        ASSERT_NE(heap, nullptr);
        scene_reset_for_tests();
        actor_list_head() = actor_list_tail() = nullptr;
        // The scene starts on the default fader, which must be a built fader.
        FaderColor_Construct(default_fader());
        FaderBrightness_Construct(reset_fader());
        profile_table().get()[1] = &scene_profile();
        for (u16 id : actors) profile_table().get()[id] = &actor_profile();
        scene = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
        ASSERT_NE(scene, nullptr);
        spawned().clear();
    }
    void stop() {
        scene_reset_for_tests();
        actor_list_head() = actor_list_tail() = nullptr;
        actor_closest_player_cache_clear();
        game_heap::uninstall();
    }
};

}  // namespace actor_tree
