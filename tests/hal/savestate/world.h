// A synthetic world for the savestate tests: a Player and a Camera in the host
// arena, the game's own words that point at them (the player table and the
// level's camera word), a block of image bytes in an image band of the test
// program, the game's save block, and patterns over the
// hardware stores.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hal/savestate/savestate_services.h"
#include "hosting/types.h"

struct SsWorldWords {
    u8 scratch[2048];
    u32 planted;  // a captured word the scans look at
};
extern "C" SsWorldWords vx_test_savestate_world;

// The game's save block (its home in the image is the game's own).
inline constexpr std::size_t kSsSaveBlockBytes = 0x32C;
u8* ss_save_block();

// Where the synthetic objects sit in the arena.
inline constexpr std::size_t kSsPlayerAt = 0x1000, kSsCameraAt = 0x4000, kSsOtherPlayerAt = 0x8000,
                             kSsOtherCameraAt = 0xC000;

// Fills the arena, the image band and the hardware stores from `seed` and
// seats a Player (with `character`) and, when asked, a Camera. `other` puts
// them at the second pair of places (another level's objects).
void ss_build_world(unsigned seed, int character, bool camera = true, bool other = false);
// Changes bytes of all three ranges and of the save block.
void ss_scribble(unsigned seed);

u8* ss_arena_base();
std::size_t ss_arena_size();
u8* ss_image();
std::size_t ss_image_size();

// The three ranges, copied whole.
struct SsRanges {
    std::vector<u8> arena, image, hw;
    bool operator==(const SsRanges&) const = default;
};
SsRanges ss_ranges();
// Where two ranges first differ ("same" when they do not), for messages.
std::string ss_first_difference(const std::vector<u8>& a, const std::vector<u8>& b);
// Their hashes, as text ("arena image hw").
std::string ss_hashes();

// Points the program's data folder and instance at a test's own places: the
// key goes below `data_home`, the file is savestate.<instance>.bin beside the
// test program.
void ss_use_places(const std::string& data_home, const std::string& instance);
std::string ss_disk_path();
std::vector<u8> ss_read(const std::string& path);
void ss_write(const std::string& path, const std::vector<u8>& bytes);
