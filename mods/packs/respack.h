// mods/packs: resource packs and their registry. Calls the Lua sandbox of
// mods/lua, the platform layer and host/settings.
//
// A resource pack is a folder of the packs folder ("mods/resource-packs", or
// VORNAX_RESOURCE_PACKS) whose "pack.lua" declares, in a throw-away sandboxed
// Lua state (16 MiB, 1,000,000 instructions), custom characters, texture
// replacements keyed by the HD texture key and a menu theme. The scan loads
// every enabled pack into the registry; a pack with any error, or one that
// claims what an earlier pack owns, adds nothing. The pack page lists the
// packs and switches them by renaming ("off_") or a ".disabled" marker; the
// texture capture turns captured pictures into a new pack.
//
// Start: respack_scan once at start-up, before the game boots. Stop: the
// registry lives until the next scan. State: the registry, process statics
// of respack.cpp; main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline constexpr std::size_t kPackScriptMaxBytes = 1048576;
inline constexpr std::size_t kPackStateCap = 16777216;
inline constexpr long long kPackBudget = 1000000;
inline constexpr std::uintmax_t kPackMenuAssetMaxBytes = 8388608;

struct PackCharacter {
    int id = -1;        // 4..255
    unsigned base = 0;  // 0 Pello, 1 Garro, 2 Brusk, 3 Dinnet
    std::string pack;
    std::string name;
    std::string body, head_cap, head_no_cap;        // resolved ".bmd" paths
    std::map<std::string, std::string> animations;  // name to resolved ".bca" path
    float radius = 50, height = 100;
    float hurt_radius = 50, hurt_height = 100;
};

struct PackTexture {
    std::string pack;
    std::string target;  // the 16 hexadecimal digits as written
    std::uint64_t key = 0;
    std::string source;  // resolved ".png" path
};

// The menu theme a pack declares: the pack's name, four resolved ".png" paths
// and the border width (1..16).
struct PackMenuTheme {
    std::string pack_name;
    std::string panel, button, selected, font;
    int border = 3;
};

// ---- The registry ----
const std::vector<PackCharacter>& respack_characters();
const std::vector<PackTexture>& respack_textures();
// False when no loaded pack declared a theme.
bool respack_menu_theme(PackMenuTheme* out);
// Empties the registry (every scan does).
void respack_registry_clear();

// ---- pack.lua ----
// Loads one pack folder into the registry; false with one error text for it.
bool respack_load(const std::string& folder, std::string* error_out);

// ---- The packs folder ----
struct PackListEntry {
    std::string folder;        // the name on disk
    std::string display_name;  // without "off_"
    bool enabled = false;
};
// Empties the registry and loads every enabled pack of `root`; false when a
// pack was rejected or the folder could not be read (the report in *error_out).
bool respack_scan(const char* root, std::string* error_out);
std::vector<PackListEntry> respack_list(const char* root, std::string* error_out);
bool respack_set_enabled(const char* root, const char* folder, bool enable, std::string* error_out);

// ---- Texture capture to a pack ----
// Makes a new numbered pack from the captured pictures; on success *pack_out
// is its folder.
bool texture_capture_to_pack(const char* capture_folder, const char* packs_folder, std::string* pack_out,
                             std::string* error_out);
