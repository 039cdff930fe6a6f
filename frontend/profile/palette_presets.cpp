// The preset list of the COLOR PRESETS page and its four actions: apply, save,
// import and export.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "frontend/lobby/server_profile.h"
#include "frontend/menu/menu_state.h"
#include "frontend/profile/player_colors.h"
#include "frontend/profile/player_profile.h"
#include "platform/env.h"
#include "platform/file_picker.h"
#include "platform/paths.h"

namespace {

// The presets as last scanned, built-in ones first. preset_index in the MenuState is a position in
// this list, so the index has to be checked or set again after a rescan.
std::vector<PalettePreset> g_list;
PresetPicker g_picker_override;

// Cuts the text to the field and ends it with a null. The text is passed as an argument, so a
// percent sign in a preset name stays plain text.
void copy_field(char* out, std::size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
}

PalettePreset with_defaults(const char* name, int character) {
    PalettePreset p;
    p.name = name;
    palette_defaults(character, p.colours);
    return p;
}

// The whole file when it is a regular file of at most the reader's limit, and
// whether it was.
bool read_preset_file(const std::string& path, std::string& text) {
    struct stat st{};
    // The size is tested before reading, and a folder that happens to be named like a preset is
    // turned away here.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kSmallTextFileLimit))
        return false;
    try {
        text = read_small_text_file(path);
    } catch (const LobbyError&) {
        return false;  // grew past the limit while it was read
    }
    return true;
}

// Zenity's answer: the chosen path, empty when cancelled; false when zenity
// could not be started.
bool zenity_pick(const PresetPickRequest& r, std::string& chosen) {
    std::vector<std::string> args = {"zenity", "--file-selection", "--title=" + r.title,
                                     "--file-filter=Kolvex color preset (.ini) | *.ini"};
    if (r.save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    // The closing slash makes the dialog start inside the folder. A save adds the suggested name,
    // as in /p/My palette.ini; without a folder that name stands alone.
    std::string start = r.folder.empty() ? std::string() : r.folder + "/";
    if (r.save) start += r.default_name;
    if (!start.empty()) args.push_back("--filename=" + start);
    std::string out;
    bool answered = false;
    if (!zenity_ask(std::move(args), 4096, &out, &answered)) return false;
    // Cancelling is still a true return, with an empty path. preset_file_pick relies on this to
    // tell it from a missing zenity, where it falls back to the typed path.
    chosen = answered ? out : "";
    return true;
}

// "/a/b.c.ini" gives "b.c", as just the last extension goes. A name whose one dot comes first,
// such as ".ini", is kept whole.
std::string file_stem(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// Writes the colours as a preset named `name` in the player's folder.
bool save_preset(const std::string& name, const std::string colours[kColourParts], int character) {
    // The name goes into the path as it is, so callers pass one that preset_name_sanitize
    // returned, or a fixed one.
    const std::string folder = palette_presets_folder();
    if (folder.empty() || !make_dirs(folder)) return false;
    return text_file_write_atomic(folder + "/" + name + ".ini", palette_preset_format(colours, character));
}

void select_last_named(MenuState& menu, const std::string& name) {
    // The search does not stop at the first match. Files come after the built-in presets, so a
    // player's own "Mint" is selected over the built-in one.
    for (std::size_t i = 0; i < g_list.size(); ++i)
        if (g_list[i].name == name) menu.preset_index = static_cast<s32>(i);
    copy_field(menu.preset_display, sizeof menu.preset_display, g_list[menu.preset_index].name);
}

}  // namespace

std::vector<PalettePreset>& palette_preset_list() { return g_list; }

void palette_preset_list_refresh(std::vector<PalettePreset>& list) {
    list.clear();
    // "Original" has empty colour strings, so applying it clears the character's custom colours
    // instead of writing new ones.
    list.push_back(PalettePreset{"Original", {}});
    const char* names[4] = {"Pello", "Garro", "Brusk", "Dinnet"};
    // The position in the names is also the character number whose default colours the preset
    // takes.
    for (int c = 0; c < 4; ++c) list.push_back(with_defaults(names[c], c));
    PalettePreset mint = with_defaults("Mint", 0);
    // Parts 0 to 2 are replaced; the other parts keep the defaults of character 0.
    mint.colours[0] = mint.colours[1] = "2ae4ad";
    mint.colours[2] = "183e68";
    list.push_back(mint);
    PalettePreset midnight = with_defaults("Midnight", 0);
    midnight.colours[0] = midnight.colours[1] = "272d46";
    midnight.colours[2] = "735bd1";
    list.push_back(midnight);

    const std::string folder = palette_presets_folder();
    // Without a presets folder the seven built-in entries are still a complete list.
    if (folder.empty()) return;
    for (const std::string& entry : list_folder(folder)) {
        // The limit counts the built-in entries too, so files get what is left after those seven.
        if (list.size() >= static_cast<std::size_t>(kPresetListLimit)) break;
        // A file named just ".ini" would give an empty preset name and is passed over. The match
        // is case-sensitive.
        if (entry.size() <= 4 || entry.compare(entry.size() - 4, 4, ".ini") != 0) continue;
        std::string text;
        if (!read_preset_file(folder + "/" + entry, text)) continue;
        PalettePreset p;
        // A file that cannot be read or parsed is left out and the scan goes on with the next.
        if (!palette_preset_parse(text, p.colours)) continue;
        p.name = entry.substr(0, entry.size() - 4);
        list.push_back(p);
    }
}

// Scans the folder just when the list is still empty, so opening the page again costs no file
// access. An index outside the list falls back to 0.
void palette_preset_list_refresh(MenuState& menu) {
    if (g_list.empty()) palette_preset_list_refresh(g_list);
    menu.preset_count = static_cast<s32>(g_list.size());
    if (menu.preset_index < 0 || menu.preset_index >= menu.preset_count) menu.preset_index = 0;
    copy_field(menu.preset_display, sizeof menu.preset_display, g_list[menu.preset_index].name);
}

std::string preset_file_pick(const PresetPickRequest& request, bool* available) {
    // Three sources in order: the test's picker, zenity, then the typed path, which counts if it
    // is absolute. *available turns false when zenity could not start and the typed text does not
    // begin with a slash.
    if (g_picker_override) return g_picker_override(request, available);
    std::string chosen;
    if (zenity_pick(request, chosen)) {
        *available = true;
        return chosen;
    }
    *available = !request.typed_path.empty() && request.typed_path[0] == '/';
    return *available ? request.typed_path : std::string();
}

void palette_preset_picker_override_for_test(PresetPicker picker) { g_picker_override = std::move(picker); }

// True means the action was one of 26 to 29, even when it failed or was cancelled; the outcome is
// in the status line. Colours are changed in the profile passed in, and writing that profile to
// disk is left to the caller.
bool palette_preset_action(int action, MenuState& menu, PlayerProfile& profile) {
    if (action < 26 || action > 29) return false;
    palette_preset_list_refresh(menu);
    // The mask keeps the index inside the four palettes: 5 becomes 1.
    const int character = menu.color_character & 3;
    std::string* current = profile.palettes[character];

    if (action == 28) {
        for (int part = 0; part < kColourParts; ++part) current[part] = g_list[menu.preset_index].colours[part];
        return true;
    }
    if (action == 27) {
        const std::string name = preset_name_sanitize(menu.preset_name);
        if (name.empty()) {
            menu_set_status("Use a name of 1-32 characters without file-path symbols.");
            return true;
        }
        menu_set_status(save_preset(name, current, character) ? "Preset saved." : "Could not save preset.");
        // Scanned again from disk so the new file is in the list before it is looked up by name.
        palette_preset_list_refresh(g_list);
        menu.preset_count = static_cast<s32>(g_list.size());
        select_last_named(menu, name);
        return true;
    }

    PresetPickRequest request;
    // Actions 27 and 28 have returned by now, so this is an export (29) or an import (26).
    request.save = action == 29;
    request.title = request.save ? "Export a Kolvex color preset" : "Import a ZUMELKolvex color preset";
    // A relative XDG_DATA_HOME is ignored in favour of HOME. If neither is absolute, the folder
    // stays empty and the dialog chooses where to start.
    if (const char* xdg = env_get("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        request.folder = std::string(xdg) + "/zumelkolvex/palettes";
    else if (const char* home = env_get("HOME"); home && home[0] == '/')
        request.folder = std::string(home) + "/.local/share/zumelkolvex/palettes";
    // The name field does double duty: it is the typed path if no dialog can start, and the source
    // of the suggested file name for an export.
    request.typed_path = menu.preset_name;
    if (request.save) {
        const std::string name = preset_name_sanitize(menu.preset_name);
        request.default_name = name.empty() ? std::string("My palette.ini") : name + ".ini";
    }
    bool available = false;
    const std::string path = preset_file_pick(request, &available);
    if (!available) {
        menu_set_status("File picker unavailable.");
        return true;
    }
    if (path.empty()) return true;  // cancelled

    if (request.save) {
        menu_set_status(text_file_write_atomic(path, palette_preset_format(current, character))
                            ? "Preset exported."
                            : "Could not export preset.");
        return true;
    }
    std::string text;
    std::string parsed[kColourParts];
    // Parsed into a separate array, so a bad file leaves the character's present colours
    // untouched.
    if (!read_preset_file(path, text) || !palette_preset_parse(text, parsed)) {
        menu_set_status("Invalid preset: expected all 24 RGB channels in [PALETTE].");
        return true;
    }
    for (int part = 0; part < kColourParts; ++part) current[part] = parsed[part];
    // Cut to the name limit before it is cleaned; a name with nothing usable left gets the fixed
    // one below.
    std::string name = preset_name_sanitize(file_stem(path).substr(0, kPresetNameLimit));
    if (name.empty()) name = "Imported palette";
    copy_field(menu.preset_name, sizeof menu.preset_name, name);
    // The colours are already in the profile at this point, so a failed save costs the preset file
    // but not the import.
    const bool saved = save_preset(name, current, character);
    palette_preset_list_refresh(g_list);
    menu.preset_count = static_cast<s32>(g_list.size());
    // An import keeps the list position it had, unlike a save, which moves to the new preset. The
    // check covers a rescan that came out shorter.
    if (menu.preset_index >= menu.preset_count) menu.preset_index = 0;
    copy_field(menu.preset_display, sizeof menu.preset_display, g_list[menu.preset_index].name);
    menu_set_status(saved ? "Imported and saved. Esc returns to the color editor."
                          : "Imported colors; preset file could not be saved.");
    return true;
}
