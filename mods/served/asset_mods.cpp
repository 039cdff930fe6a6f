// The served-file modification hooks and their order on one file.
#include "mods/served/asset_mods.h"

#include <cstdio>
#include <vector>

#include "host/settings/settings.h"
#include "mods/served/asset_files.h"
#include "mods/served/lovesme.h"
#include "mods/served/palette_patch.h"
#include "mods/served/served_state.h"
#include "mods/served/stage_geom.h"
#include "mods/served/vs_colours.h"
#include "platform/env.h"

namespace {

// Applies the palette and model modifications to served files through three hooks: claim names the
// ids that may change, map swaps an id, and modify reworks the bytes. Claim and modify test the
// same settings and environment variables, so a change to one condition has to be made in both.
// The settings are read once on first use and kept, unless a test supplies its own.
constexpr const char* kDinnetModel = "data/player/dinnet_model.bmd";

// The per-character palettes take precedence: one of them set switches the custom palette off.
// Values outside 1 to 3 also mean off.
bool custom_palette_on(const ServedSettings& s) { return !s.any_palette() && s.custom_palette >= 1 && s.custom_palette <= 3; }

void claim_records(CardPatchClaim* claim, const std::vector<PalettePatch>& records) {
    for (const PalettePatch& r : records)
        if (r.file_id != kNoCatalogFile) claim(r.file_id);
}

bool g_settings_given = false;
ServedSettings g_settings;
bool g_settings_read = false;

}  // namespace

const ServedSettings& served_settings() {
    // Settings given by a test block the read for good; otherwise only the first call reads.
    if (!g_settings_given && !g_settings_read) {
        g_settings_read = true;
        g_settings.custom_palette = settings_custom_palette();
        for (int i = 0; i < 4; ++i) g_settings.palettes[i] = settings_palette(i);
        g_settings.dinnet_palette_index = settings_dinnet_palette_index();
        g_settings.loves_me = settings_loves_me_character();
    }
    return g_settings;
}

void served_files_reset_for_tests(const ServedSettings* settings) {
    // Null goes back to reading the real settings on the next use. The modules are reset as well,
    // since what they loaded came from the former settings.
    g_settings_given = settings != nullptr;
    g_settings_read = false;
    g_settings = settings ? *settings : ServedSettings{};
    palette_patches_reset();
    vs_colours_reset();
    lovesme_reset();
    stage_geom_reset();
}

void asset_mods_claim(CardPatchClaim* claim) {
    const ServedSettings& s = served_settings();
    std::vector<u32> lovesme;
    if (lovesme_claim_ids(lovesme))
        for (u32 id : lovesme) claim(id);
    if (custom_palette_on(s)) {
        custom_palette_load();
        claim_records(claim, custom_palette_records());
    }
    if (s.any_palette()) {
        character_palettes_load();
        for (int c = 0; c < 4; ++c) claim_records(claim, character_palette_records(c));
    }
    if (env_get("VORNAX_VS_CHAR_COLORS") && vs_char_colours_parse())
        for (u32 id : vs_char_colour_files()) claim(id);
    if (env_get("VORNAX_VS_COLORS") && vs_colours_parse()) claim_records(claim, vs_head_records());
    const u32 dinnet = catalog_find(kDinnetModel);
    if (dinnet != kNoCatalogFile) claim(dinnet);
}

u32 asset_mods_map_id(u32 id) { return lovesme_map_id(id); }

std::size_t asset_mods_modify(u32 id, FileBytes& record, std::size_t size) {
    const ServedSettings& s = served_settings();
    // Runs first because it may change both the record and its size; the patches after it work on
    // that result.
    size = lovesme_modify(id, record, size);
    // The steps below write through record.data, so a record without bytes ends here with size 0.
    if (!record.data) return 0;
    if (custom_palette_on(s)) {
        custom_palette_load();
        palette_records_serve(custom_palette_records(), id, record.data, size, PatchLines::kCustomPalette, nullptr);
    }
    if (s.any_palette()) {
        character_palettes_load();
        for (int c = 0; c < 4; ++c)
            palette_records_serve(character_palette_records(c), id, record.data, size, PatchLines::kCharacter,
                                  palette_key_name(c));
    }
    if (env_get("VORNAX_VS_CHAR_COLORS")) vs_char_colours_apply(id, record.data, size);
    if (env_get("VORNAX_VS_COLORS") && vs_colours_parse())
        palette_records_serve(vs_head_records(), id, record.data, size, PatchLines::kVersus, nullptr);
    // This step takes the record itself and returns the size, which becomes the result.
    if (id == catalog_find(kDinnetModel)) size = vs_dinnet_rows_serve(record, size);
    return size;
}

void asset_mods_install() {
    file_claims_hook = asset_mods_claim;
    file_content_hook = asset_mods_modify;
    file_id_map_hook = asset_mods_map_id;
}

void served_files_install() {
    // The stage geometry override chains onto the slots, so they have to be filled before it.
    asset_mods_install();
    stage_geom_install();
}
