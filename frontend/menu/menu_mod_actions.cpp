// The menu's mods, resource-pack and texture-capture actions: they carry out
// what the MODS, TEXTURE PACKS and ENABLE / DISABLE PACKS pages ask through
// the mod host and the pack code, and tell the outcome on the status line.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_settings.h"
#include "frontend/menu/menu_state.h"
#include "mods/lua/mod_host.h"
#include "mods/packs/respack.h"
#include "platform/env.h"
#include "render/gx/gx.h"
#include "render/texture/hd_textures.h"
#include "render/twod/twod_services.h"

namespace fs = std::filesystem;

namespace {

// Relative paths, resolved against the current folder; the capture folder lies inside
// texture-work, so opening texture-work leads to the captures too.
constexpr const char* kCaptureFolder = "texture-work/capture";
constexpr const char* kTextureWork = "texture-work";
constexpr const char* kPacksUnderMods = "mods/resource-packs";

// Texts over 110 characters are cut there, and the status buffer's own size bounds the result as
// well.
void status(const std::string& text) {
    std::snprintf(menu_state().status, kMenuStatusBytes, "%.110s", text.c_str());
}

// An unset variable and one set to nothing both give "mods".
std::string mods_folder() {
    const char* folder = env_get("VORNAX_MODS");
    return folder && *folder ? folder : "mods";
}

// VORNAX_RESOURCE_PACKS wins; without it the folder follows the mods folder, so VORNAX_MODS=x
// alone gives x/resource-packs.
std::string packs_folder() {
    const char* folder = env_get("VORNAX_RESOURCE_PACKS");
    if (folder && *folder) return folder;
    return mods_folder() + "/resource-packs";
}

bool network_session() { return loopback_get_status().installed == 1; }

// Action 10 flips the selected mod and 11 starts the mod host again on the mods folder. During a
// network session both are refused before anything changes.
void mod_action(int action) {
    MenuState& st = menu_state();
    if (network_session()) {
        status("Change gameplay mods before a network session.");
        return;
    }
    std::string error;
    if (action == 10) {
        // Four mods to a page: item 2 on page 1 is mod 6.
        const int index = st.item + 4 * st.mod_page;
        mods_set_enabled(index, !mods_get_info(index).enabled, &error);
    } else {
        mods_init(mods_folder().c_str(), 0, &error);
    }
    // Reloaded after a failure too, so the page shows the state the host really holds.
    menu_load_mods();
    status(error.empty() ? "Mod selection saved." : error);
}

// The flag flips first and falls back to 0 when the folder cannot be made, so the calls below pass
// on the final state whichever way the toggle went.
void capture_toggle() {
    MenuState& st = menu_state();
    st.capture_on = st.capture_on ? 0 : 1;
    std::string error;
    if (st.capture_on) {
        std::error_code ec;
        // A folder that already exists is no error here.
        fs::create_directories(kCaptureFolder, ec);
        if (ec) {
            st.capture_on = 0;
            error = ec.message();
        }
    }
    hdtex_set_capture(kCaptureFolder, st.capture_on != 0);
    texcache_flush();
    status(!error.empty() ? error
           : st.capture_on ? "Capture started. Play levels to collect textures."
                           : "Texture capture stopped.");
}

void capture_to_pack() {
    std::string pack, error;
    if (texture_capture_to_pack(kCaptureFolder, kPacksUnderMods, &pack, &error))
        status("Pack created. Edit its PNGs; restart to load it.");
    else
        status(error);
}

// The shell's view of a folder (the desktop's file manager).
bool open_folder(const char* folder) {
    // A file URL needs a full path, hence the absolute form; SDL_OpenURL answers 0 on success.
    std::error_code ec;
    const fs::path full = fs::absolute(folder, ec);
    if (ec) return false;
    return SDL_OpenURL(("file://" + full.string()).c_str()) == 0;
}

void open_texture_folders() {
    std::error_code ec;
    fs::create_directories(kTextureWork, ec);
    fs::create_directories(kPacksUnderMods, ec);
    // Both opens run before the test, so a failure of the first does not keep the second folder
    // closed.
    const bool work = open_folder(kTextureWork);
    const bool packs = open_folder(kPacksUnderMods);
    if (!work || !packs) status("Could not open the texture folders.");
}

// Both actions list the packs anew and copy the result into the menu state; 30 flips the selected
// pack in between, 31 only refreshes.
void pack_action(int action) {
    MenuState& st = menu_state();
    const std::string root = packs_folder();
    std::string error;
    std::vector<PackListEntry> list = respack_list(root.c_str(), &error);
    std::string refusal;
    if (action == 30) {
        if (st.in_game) {
            status("Change resource packs on the title screen, then restart.");
            return;
        }
        const int index = st.item + 4 * st.pack_page;
        // The index comes from the page as last shown, while the list is fresh and may have become
        // shorter.
        if (index < 0 || index >= static_cast<int>(list.size())) {
            refusal = "Pack list changed. Refresh and try again.";
        } else {
            // This refers into `list` and is dead once the list is assigned again below.
            const PackListEntry& pack = list[static_cast<std::size_t>(index)];
            respack_set_enabled(root.c_str(), pack.folder.c_str(), !pack.enabled, &error);
            std::string list_error;
            list = respack_list(root.c_str(), &list_error);
            // An error from the switch itself outranks one from listing again.
            if (error.empty()) error = list_error;
        }
    }
    st.pack_count = static_cast<int>(std::min<std::size_t>(list.size(), kMenuMaxPacks));
    // A page past the end returns to the first: with 8 packs, page 2 would start at index 8.
    if (4 * st.pack_page >= st.pack_count) st.pack_page = 0;
    for (int i = 0; i < st.pack_count; ++i) {
        std::snprintf(st.pack_names[i], sizeof st.pack_names[i], "%.63s", list[static_cast<std::size_t>(i)].display_name.c_str());
        st.pack_enabled[i] = list[static_cast<std::size_t>(i)].enabled ? 1 : 0;
    }
    if (!refusal.empty()) status(refusal);
    else if (!error.empty()) status(error);
    else if (action == 30) status("Saved. Restart the game to apply pack changes.");
    else status(st.pack_count == 0 ? "No resource packs installed." : "Choose a pack to switch ON or OFF.");
}

}  // namespace

void menu_load_mods() {
    MenuState& st = menu_state();
    st.mod_count = std::min(mods_count(), kMenuMaxMods);
    if (4 * st.mod_page >= st.mod_count) st.mod_page = 0;
    for (int i = 0; i < st.mod_count; ++i) {
        const ModInfo info = mods_get_info(i);
        std::snprintf(st.mod_names[i], sizeof st.mod_names[i], "%.63s", info.display_name.c_str());
        // A failed mod shows its error in the place of its description.
        const std::string& text = info.failed ? info.error : info.description;
        std::snprintf(st.mod_texts[i], sizeof st.mod_texts[i], "%.95s", text.c_str());
        st.mod_enabled[i] = info.enabled ? 1 : 0;
        st.mod_failed[i] = info.failed ? 1 : 0;
    }
}

// True means the action was recognised, not that it succeeded; the outcome is on the status line.
// The binding actions get the first look at the number.
bool menu_run_action(int action) {
    if (menu_binding_action(action)) return true;
    switch (action) {
    case 10:
    case 11: mod_action(action); return true;
    case 12: capture_toggle(); return true;
    case 13: capture_to_pack(); return true;
    case 14: open_texture_folders(); return true;
    case 30:
    case 31: pack_action(action); return true;
    default: return false;
    }
}
