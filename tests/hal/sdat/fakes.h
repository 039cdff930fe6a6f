// Test doubles for what the sound library needs of services not built yet:
// they replace the stand-ins for the whole test program. The game's list and
// frame heap work as the game's do (the list refuses a link it does not hold);
// the game's archive open reads the case's archive from a cartridge; the
// sequencer is the library's own, what it is told noted on its way; the
// game-side entry points the library calls are the game's own, noted on their
// way. Every case runs in a child process, so
// their state starts fresh.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hosting/types.h"

struct SndHandle;

// What the consumer told the sequencer, as the notes keep it.
struct FakeTrack {
    int volume = 0, pitch = 0, mod_speed = 0, mod_depth = 0;
};
struct FakePlayer {
    bool active = false;
    const u8* sequence = nullptr;
    u32 offset = 0;
    const u8* bank = nullptr;
    int priority = 0, volume = 0, pan = 64, paused = 0, starts = 0;
    FakeTrack tracks[16];
};
FakePlayer& fake_player(int player);
// Every call in order, one line each ("start 3", "stop 2", "volume 1 -120", ...).
std::vector<std::string>& fake_sequencer_calls();
// Runs after each call is recorded, with its line (empty: nothing runs).
std::function<void(const std::string&)>& fake_sequencer_hook();
// The sequence on the player ends (its active bit clears).
void fake_sequence_end(int player);

// What the game-side entry points were asked.
struct FakeGame {
    std::vector<std::string> plays; // "body kind id", "bank2 id", "bank3 id", "music id"
};
FakeGame& fake_game();
// A player object seated as the local player in the game's player table; its
// camera-space position, which the sound hears it from, is (x, 0, 0).
void fake_local_player_seat(fx32 x = 0);
// The level becomes one of kind 8, whose music layer follows the local
// player's water: the player (seated) is in it, and no layer is chosen yet.
void fake_water_level();
// The sound archive: the file at `path` in a cartridge of the case's own,
// mounted, and its path there the game data's sound archive path ("" = none).
void fake_archive_path(const std::string& path);
SndHandle& fake_music_handle();

// The frame heaps' figures.
int fake_frame_allocations();
