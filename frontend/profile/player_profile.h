// frontend/profile: the player's profile (player.json) and the menu's view of
// the save file's slots. Calls the platform layer.
//
// The local player's identity and personal settings: the name shown to other
// players, a stable random player id, the key and pad bindings of the fourteen
// game actions and the colours of the four characters, kept in player.json in
// the user's data folder ($XDG_DATA_HOME/vornax, else ~/.local/share/vornax).
//
// Start: player_profile_get() builds the one profile with its defaults and
// loads it (again after a failed load). Stop: destroyed at process exit.
// State: one process-wide PlayerProfile; main thread only after its
// thread-safe construction. No registers are hooked.
#pragma once

#include <stdexcept>
#include <string>

#include "hosting/types.h"

constexpr int kProfileRows = 14;
constexpr int kProfileCells = 3;

struct PlayerProfile {
    std::string user_name = "Player";
    std::string player_id;
    std::string path;
    s32 bindings[kProfileRows][kProfileCells];
    bool custom_bindings = false;
    std::string palettes[4][8];
    bool loaded = false;

    PlayerProfile();
};

// A failure the profile reports to its caller (its text is the message).
struct ProfileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The action rows' names and their default bindings (key 1, key 2, negated pad mask).
extern const char* const kProfileActionNames[kProfileRows];
extern const s32 kProfileDefaultBindings[kProfileRows][kProfileCells];

// The process-wide profile, loaded on the first call that finds it not loaded;
// a failed load throws ProfileError and leaves it not loaded.
PlayerProfile& player_profile_get();
// Fills the profile from player.json. Throws ProfileError.
void player_profile_load(PlayerProfile& profile);
// Writes player.json atomically; false when it could not. Throws ProfileError
// for a text with a character outside 32..126.
bool player_profile_save(const PlayerProfile& profile);
// The path of player.json for this user ("" when there is no data folder).
std::string player_profile_path();
// A user name the profile accepts: 1..16 characters, no leading or trailing
// space, each 32..126 and neither "," nor "|".
bool profile_name_valid(const std::string& name);
// A colour text the profile keeps: empty or six lower-case hex digits.
bool profile_colour_valid(const std::string& text);

// Test hook: a fresh profile with its defaults, not loaded.
void player_profile_reset_for_test();
