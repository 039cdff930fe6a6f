// The sound up as the program starts it, over a cartridge that holds a small
// synthetic sound archive: sequence archives 0 to 3, all one file whose
// entries give each sound its group (the player type) and player priority;
// sequences 0 to 63, the music, all one sequence of group 1. Every sound rests
// for minutes on bank 0 (or 32, which the shared set's start gives the
// effects), whose one instrument plays a wave of wave archive 0.
// The game's shared sound set (47), which its data-set start loads, holds the
// sequence archives, the bank and the wave archive. Every group may hold all
// of the library's players. Every entry starts as group 0 priority 0.
//
//   [[maybe_unused]] ::testing::Environment* const g_sound =
//       sound_up::before_the_cases([] { /* mount a cart holding archive_file() */ });
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "hal/sdat/snd_player.h"
#include "tests/support/cartridge_fixture.h"

namespace sound_up {

constexpr u32 kEntryCount = 512;  // entries of each sequence archive
constexpr s32 kSharedSet = 47;    // the group the shared sound set's start loads
constexpr u32 kSsarFile = 0;      // the one file of the four sequence archives
constexpr u32 kEffectsBank = 32;  // the bank the shared set's start gives kind 3
constexpr const char* kArchivePath = "/data/sound_data.sdat";

// The archive as a cartridge file, under the path the game's data names.
CartFile archive_file();

// The sound up once for the program, before its first case, as the program
// starts it: `mount` puts the world's cartridge (which holds archive_file())
// where the game looks; then the game's heap (over low memory of its own, which
// no world's heap reuses, so the sound heap outlives every world), the
// archive's path bound as the game's data names it, the inter-processor layer,
// the sound's start-up (which opens the archive) and the shared set's start,
// which loads it.
class Environment final : public ::testing::Environment {
public:
    explicit Environment(std::function<void()> mount) : mount_(std::move(mount)) {}
    void SetUp() override;

private:
    std::function<void()> mount_;
};

// Registers the bring-up for the program (call once, from a namespace-scope
// initialiser of one of its files).
::testing::Environment* before_the_cases(std::function<void()> mount);

// Entry `index` of the loaded sequence archive: its group and player priority.
void set_entry(u32 index, u8 group, u8 priority);
void clear_entries();

// The sound the handle's player plays: a sequence's number, or an archive
// entry's index; 0 without a player.
u32 sound_of(const SndHandle* handle);

}  // namespace sound_up
