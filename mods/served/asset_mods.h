// The served-file modification hooks: the claim, map and modify slots of the
// cartridge file layer (hal/cartridge/card_patch.h) filled with the palette
// and model modifications, and the stage geometry override chained on top.
// The file layer calls them as it builds its patched image; what the game
// loads is then simply different.
//
// Start: served_files_install, from the program's static initialisation (the
// palette and model hooks first, then the stage geometry override). State: the
// slots in hal/cartridge and the modifications' own once-per-process records.
#pragma once

#include <cstddef>

#include "hal/cartridge/card_patch.h"

// Names every file id whose bytes the palette and model modifications may change.
void asset_mods_claim(CardPatchClaim* claim);
// The id to read in place of a requested one.
u32 asset_mods_map_id(u32 id);
// The modifications of one served file, each on the result of the one before.
std::size_t asset_mods_modify(u32 id, FileBytes& record, std::size_t size);
// Fills the three slots with the functions above.
void asset_mods_install();
// asset_mods_install, then the stage geometry override takes over claim and modify.
void served_files_install();
