// frontend/profile: the colours of the four characters and the player's colour
// presets. Calls the platform layer.
//
// Each character has eight recolourable parts; the profile keeps one colour
// text per part (six lower-case hex digits, or empty for the character's
// default). A preset is a small INI text with one [PALETTE] section of 24
// decimal channels, the format another fan port uses too, so that presets can
// be exchanged. The player's own presets live in $XDG_DATA_HOME/VORNAX-Rozu/palettes
// (else ~/.local/share/VORNAX-Rozu/palettes) as "<name>.ini".
//
// Start: none; the preset list is built on the first preset action or page
// visit. Stop: none. No registers are hooked. State: the process-wide preset
// list (player_colors.cpp) and the picker hook; main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct MenuState;
struct PlayerProfile;

constexpr int kColourParts = 8;
constexpr int kPresetListLimit = 128;
constexpr std::size_t kPresetTextLimit = 65536;
constexpr std::size_t kPresetNameLimit = 32;

// The part keys of a preset file, in storage order.
extern const char* const kColourPartKeys[kColourParts];

struct PalettePreset {
    std::string name;
    std::string colours[kColourParts];
};

// The eight default colour texts of a character (outside 0..3 taken as 0).
void palette_defaults(int character, std::string out[kColourParts]);
// Reads a preset text; on success `out` (when given) receives eight colour texts.
bool palette_preset_parse(const std::string& text, std::string* out);
// The file text of eight colour texts; an empty one is the character's default.
std::string palette_preset_format(const std::string colours[kColourParts], int character);
// The player's preset folder; empty when the user has no data folder.
std::string palette_presets_folder();
// The trimmed name when it is usable as a file name on every system, else empty.
std::string preset_name_sanitize(const std::string& name);
// Writes the text whole over `path` (through path + ".tmp"); false on failure.
bool text_file_write_atomic(const std::string& path, const std::string& text);
// Builds the preset list: the built-in presets, then the folder's "*.ini" files
// that parse, at most kPresetListLimit entries in all.
void palette_preset_list_refresh(std::vector<PalettePreset>& list);
// The process-wide list the presets page shows.
std::vector<PalettePreset>& palette_preset_list();
// Keeps the menu's preset fields in step with the list (built when empty).
void palette_preset_list_refresh(MenuState& menu);
// Preset actions 26 import, 27 save, 28 apply, 29 export on the colours of the
// character chosen on the colour page; false for any other action. Messages
// go to the menu's status line.
bool palette_preset_action(int action, MenuState& menu, PlayerProfile& profile);

// The file picker of import and export: the chosen path, or empty when the
// player cancelled. `available` is cleared when no picker can be shown.
struct PresetPickRequest {
    bool save = false;
    std::string title;
    std::string folder;        // where the picker starts; may be empty
    std::string default_name;  // save only
    std::string typed_path;    // the name field, taken as a path without a picker
};
using PresetPicker = std::function<std::string(const PresetPickRequest& request, bool* available)>;
// The picker: zenity when it is installed, else the typed path when it is an
// absolute one.
std::string preset_file_pick(const PresetPickRequest& request, bool* available);
// Test hook: replaces the picker (an empty function restores zenity's).
void palette_preset_picker_override_for_test(PresetPicker picker);
