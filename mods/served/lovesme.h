// The minigame character swap: LovesMeCharacter puts another character in
// place of Dinnet in the Petal Count minigame. The minigame's model is replaced
// by one built in memory (the wall kept, the chosen body put in), or, for the
// recoloured Dinnets, by the model with its colours moved to one of the game's
// four player rows. When no model can be built and the value allows it, the
// minigame's own Pello model is served instead and the four animations are
// trimmed to its skeleton. VORNAX_LOVESME_MODEL names a ready model to serve.
//
// State: the file ids and the prepared model, once per process (lovesme.cpp).
#pragma once

#include <cstddef>
#include <vector>

#include "hal/cartridge/fs_catalogue.h"
#include "hosting/types.h"

// The ids the swap may change (the model and the four animations); false when it is off.
bool lovesme_claim_ids(std::vector<u32>& ids);
// The direct-swap model's id for the minigame model when it is to be served.
u32 lovesme_map_id(u32 id);
// Builds the replacement once; whether one exists.
bool lovesme_prepare();
// The modify hook's first step.
std::size_t lovesme_modify(u32 id, FileBytes& record, std::size_t size);
// Trims track 1 from an animation of the minigame's shape: the new size, or 0
// when the file does not have that shape.
std::size_t lovesme_trim_animation(u8* bytes, std::size_t size);
