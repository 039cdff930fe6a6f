// The title engine's tests stand on the real game heap over low memory (the
// engine's default hooks allocate from it), so every record the engine makes
// lies below 4 GiB as its 32-bit pointer fields need.
#pragma once

#include <gtest/gtest.h>

#include "src/title/engine.h"
#include "tests/support/game_heap.h"

namespace title_fixture {

inline constexpr u32 kHeapBytes = 4u << 20;
// 1.0 in 20.12.
inline constexpr fx32 U = 4096;

struct TitleTest : ::testing::Test {
    void SetUp() override {
        ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        title::Engine::ResetHooks();
    }
    void TearDown() override { game_heap::uninstall(); }

    // A zeroed record of the engine's heap.
    template <class T> static T* make(u32 count = 1) {
        return static_cast<T*>(title::Engine::AllocZeroed(static_cast<u32>(sizeof(T)) * count));
    }
};

}  // namespace title_fixture
