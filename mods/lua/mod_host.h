// The Lua mod host: the mods folder (VORNAX_MODS, else "mods"), the list of
// installed mods in scan order, the player's selection in "enabled.txt", and
// one sandboxed state per enabled mod (4 MiB each, 32 MiB for all, 100,000
// instructions to load). The API a mod sees (`vornax`) and the hook calls are
// the mod API's (mod_api_services.h).
//
// Start: mods_init at front-end start and on a rescan. Stop: the list lives
// until the next mods_init. State: the mods list, its folder and the bytes all
// mod states hold, process statics of mod_host.cpp; one thread (the front end
// and the game's), nothing locked.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mods/lua/lua_sandbox.h"

// The five hook events of the mod API, one list of hooks for each.
inline constexpr int kModEventCount = 5;
inline constexpr int kModMaxHooks = 64;
inline constexpr int kModMaxMods = 48;
inline constexpr int kModMaxFiles = 32;
inline constexpr std::size_t kModMaxScriptBytes = 1048576;
inline constexpr std::size_t kModStateCap = 4194304;
inline constexpr std::size_t kModAllStatesCap = 33554432;
inline constexpr long long kModLoadBudget = 100000;

struct ModEntry {
    std::string name;          // folder name, or file name with ".lua"; the key in enabled.txt
    std::string display_name;  // "-- name:" header, else the name
    std::string description;   // "-- description:" header
    std::string error;         // last load or run-time error
    bool enabled = false;
    bool failed = false;
    bool loading = false;  // only while its scripts first run: hooks may be registered then
    std::filesystem::path script_path;
    LuaSandbox sandbox;  // its state (sandbox.state) exists only while loaded
    std::vector<int> hooks[kModEventCount];  // registry references, in registration order
    ~ModEntry();
};

struct ScriptChunk {
    std::string name;  // "@" and the file name
    std::string text;
};

struct ModInfo {
    std::string name, display_name, description, error;
    bool enabled = false;
    bool failed = false;
};

bool mods_init(const char* root, int movement_default, std::string* error_out);
bool mods_set_enabled(int index, bool enable, std::string* error_out);
bool mods_save_selection(std::string* error_out);
int mods_count();
ModInfo mods_get_info(int index);
// The list itself, for the hook calls (index order is the front end's).
std::vector<std::unique_ptr<ModEntry>>& mods_list();
// The bytes all mod states hold together.
std::size_t mods_bytes_in_use();

bool mod_load(ModEntry* entry);
// Closes the entry's state and forgets its hooks.
void mod_unload(ModEntry* entry);
bool mod_read_scripts(const std::filesystem::path& script_path, std::vector<ScriptChunk>* chunks_out,
                      std::string* error_out);
