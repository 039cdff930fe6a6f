// Actors for the probe tests: zeroed records of a class id in the game heap
// (of no built class), or objects of the built classes made by their own
// factories, on the behaviour list in the order made, as created processes are.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/framework/actor.h"
#include "src/framework/heap.h"
#include "src/framework/process_list.h"
#include "src/player/player.h"
#include "tests/support/game_heap.h"
#include "tests/support/registered_class.h"

struct ProbeWorld : ::testing::Test {
    static constexpr u32 kHeapBytes = 4 << 20;
    void SetUp() override {
        ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        actor_list_head() = actor_list_tail() = nullptr;
    }
    void TearDown() override {
        actor_list_head() = actor_list_tail() = nullptr;
        game_heap::uninstall();
    }
    // A zeroed record of `bytes` (at least a dActor_c's) with the class id.
    template <class T = dActor_c> T* make(u16 class_id, u32 bytes = sizeof(T)) {
        void* block = Memory::AllocFromHeap(bytes, 4, nullptr);
        EXPECT_NE(block, nullptr);
        std::memset(block, 0, bytes);
        T* actor = static_cast<T*>(block);
        actor->profileId = class_id;
        actor->nodeA.owner = actor;
        ProcessList::Append(process_list_behaviour(), &actor->nodeA);
        return actor;
    }
    Player* make_player() { return make<Player>(kPlayerClassIdForTests); }
    // An object of a built class, made by the class's own factory (zeroed,
    // constructed, seated) from the registry's row of the class id and listed
    // with that id; the test gives it the fields its case needs.
    template <class T> T* build(u16 class_id) {
        fBase_c* made = make_registered(class_id);
        EXPECT_NE(made, nullptr);
        T* actor = static_cast<T*>(made);
        actor->profileId = class_id;
        actor->nodeA.owner = actor;
        ProcessList::Append(process_list_behaviour(), &actor->nodeA);
        return actor;
    }
    static constexpr u16 kPlayerClassIdForTests = 191;
};
