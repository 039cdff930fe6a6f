// The settings the served-file modifications read, gathered once per process
// from host/settings, and the once-per-process state of the modifications.
// Game thread only (the file layer serves files on the main thread).
#pragma once

#include <string>

struct ServedSettings {
    int custom_palette = 0;     // 0 none, 1..3
    std::string palettes[4];    // PalettePello, PaletteGarro, PaletteBrusk, PaletteDinnet
    int dinnet_palette_index = -1;  // 0..3 for "dinnet:<colour>"
    int loves_me = 0;           // 0 off, 1..6
    bool any_palette() const {
        for (const std::string& p : palettes)
            if (!p.empty()) return true;
        return false;
    }
};

// The settings, read from host/settings on the first call.
const ServedSettings& served_settings();
// Forgets every loaded record, parsed variable and prepared model, and takes
// `settings` (or, when null, host/settings at the next call) for the next
// servings: tests serve fixture after fixture in one process.
void served_files_reset_for_tests(const ServedSettings* settings);

// The per-module halves of the reset.
void palette_patches_reset();
void vs_colours_reset();
void lovesme_reset();
void stage_geom_reset();
