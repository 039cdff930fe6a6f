// A synthetic deterministic world for the rollback tests: arena bytes, a band
// of the console image, palette and video-memory pages and the host words the
// ring carries, all advanced from each frame's input.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "hosting/types.h"

struct RbWorldWords {
    u64 state;
    u32 steps;
    u32 planted;  // the low address of a byte a step sets from a host counter (0: none)
    u8 bytes[4096];
};
extern "C" RbWorldWords vx_test_rollback_world;

// The video-memory pages a step writes into (one of them a step).
inline constexpr int kRbVramPages = 64;

// VORNAX_HOST_ARENA_MB=1, the console ranges held, every range filled from
// `seed`, the timer record stamped.
void rb_world_build(unsigned seed);
// One step from the two input records (32 bytes each).
void rb_world_advance(const u8* own, const u8* peer);
// Every step from now also writes a byte no restore takes back (from a host
// counter): at arena offset `at`, or at `address`.
void rb_world_plant(u32 at);
void rb_world_plant_at(u8* address);

u8* rb_arena();
std::size_t rb_arena_size();
u8* rb_vram();

// The four hashes (arena, image, hardware stores, carried host words), by the
// test's own function.
struct RbHashes {
    u64 arena = 0, image = 0, hw = 0, host = 0;
    bool operator==(const RbHashes&) const = default;
};
RbHashes rb_hashes();
std::string rb_text(const RbHashes& h);

// The world's bytes whole, and the carried host words.
struct RbCopy {
    std::vector<u8> arena, image, hw;
    u32 cursor = 0;
    u64 exchanges = 0, rounds = 0;
    u32 hash_frame = 0;
    std::vector<u8> host;
    bool operator==(const RbCopy&) const = default;
};
RbCopy rb_copy();
// Where two copies first differ ("same" when they do not).
std::string rb_difference(const RbCopy& a, const RbCopy& b);

// The record a slot's game gives for a frame.
std::array<u8, 32> rb_record(int slot, u32 frame);
