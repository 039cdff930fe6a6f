// The mod API: the table `vornax` every mod state gets (api_version, hook,
// log, hud_text, actions), the hook calls the game makes on a player's record
// and the HUD lines the hud hooks write.
//
// A hook call runs protected with a budget of 50,000 instructions; whatever
// it writes into the five writable fields is read back clamped. A hook that
// errs, spends its budget, or writes a value that is not finite leaves the
// record as it was and fails its mod for good (until the mod is loaded again).
//
// Start: nothing (the mod host loads the mods). Stop: none. State: the HUD
// lines and the in-hud-hook flag, process statics of mod_api.cpp; game thread
// only, nothing locked.
#pragma once

#include <string>
#include <vector>

#include "src/player/player_hook_state.h"

inline constexpr long long kModHookBudget = 50000;
inline constexpr int kModHudLines = 12;
inline constexpr std::size_t kModHudLineBytes = 100;

// The event names by number ("before_player_update" 0 .. "hud" 4).
extern const char* const kModEventNames[5];

// Runs the hooks of one event of every enabled mod on the record, in place, as
// one chain. True when a hook returned true or a writable field changed.
bool mods_call_hooks(int event, ModPlayerRecord* record);
// Runs the hud event on a copy of the record (the game's record never
// changes) and gives the lines the hooks added, in order.
std::vector<std::string> mods_run_hud_hooks(const ModPlayerRecord& record);
