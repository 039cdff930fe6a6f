// The title engine's tests stand on the real game heap over low memory (the
// engine's default hooks allocate from it), so every record the engine makes
// lies below 4 GiB as its 32-bit pointer fields need.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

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

// The geometry engine's register writes a test records through its I/O hook
// (address, value), and the values written to one register, in order.
inline std::vector<std::pair<u32, u32>>& gx_writes() {
    static std::vector<std::pair<u32, u32>> w;
    return w;
}
inline void record_gx(u32 address, u64 value, unsigned) { gx_writes().push_back({address, static_cast<u32>(value)}); }
inline std::vector<u32> written_to(u32 address) {
    std::vector<u32> out;
    for (const auto& w : gx_writes())
        if (w.first == address) out.push_back(w.second);
    return out;
}

}  // namespace title_fixture
