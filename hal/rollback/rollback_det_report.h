// The determinism checks' copies of the world and their reports of what
// differs between a copy and the live bytes.
#pragma once

#include <cstddef>

#include "hosting/types.h"

// An arena, image and hardware copy, each allocated on first use and grown
// when a larger one is asked for.
struct DetCopies {
    u8* arena = nullptr;
    std::size_t arena_size = 0;
    u8* image = nullptr;
    std::size_t image_size = 0;
    u8* hw = nullptr;
    std::size_t hw_size = 0;
};
// A size of 0 leaves that buffer as it is. False when a buffer cannot be had.
bool det_copies_reserve(DetCopies* c, std::size_t arena, std::size_t image, std::size_t hw);
void det_copies_free(DetCopies* c);

// The savestate path's report: every maximal run of differing bytes, the
// first 12 logged, then the total.
void det_range_report(const char* name, const u8* straight, const u8* rerun, std::size_t size);

struct DetCounts {
    std::size_t bytes = 0;
    std::size_t ranges = 0;
    std::size_t sound = 0;    // image bytes inside the sound command queue
    std::size_t radio = 0;    // ... inside the radio's command queue
    std::size_t outside = 0;  // ... outside both
};
// The live path's report: image bytes classified by the two queues; arena runs
// named by the actor, the word and the heap block that hold them.
DetCounts det_classified_report(const char* name, const u8* was, const u8* now, std::size_t size, bool arena,
                                bool image);

// Writes the bytes to a file of the current folder; one line when it fails.
void det_dump(const char* path, const u8* bytes, std::size_t size);
