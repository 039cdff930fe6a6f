// The stage geometry override: VORNAX_STAGE_GEOM names a folder of level
// models (<stage>.bmd) and collision files (<stage>.kcl), each named after a
// stage folder of the catalog ("data/stage/<stage>/"). Every cartridge file of
// that stage with the same extension is served as the replacement. The folder
// is checked whole before the first file is served: one file that is not laid
// out like a real file of its kind, or any other problem, turns the whole
// override off, since a level built from a broken model or collision file
// would fail deep inside the game.
//
// Start: stage_geom_install at static initialisation (after the palette and
// model hooks); the scan runs once, on the first call of either hook. State:
// the loaded files, kept until the process ends (stage_geom.cpp).
#pragma once

#include <cstddef>
#include <string>

#include "hal/cartridge/card_patch.h"

inline constexpr std::size_t kStageFileMaxBytes = 16777216;
inline constexpr int kStageFilesMax = 96;
inline constexpr int kStageNamesMax = 64;
inline constexpr unsigned kCollisionWalkBudget = 4194304;

// Keeps the claim and modify functions in the slots and installs its own in front.
void stage_geom_install();
// Loads and checks the folder once; whether the override is on.
bool stage_geom_scan();
void stage_geom_claim(CardPatchClaim* claim);
std::size_t stage_geom_modify(u32 file_id, FileBytes& record, std::size_t size);
// The stage and kind (0 model, 1 collision) of a catalog path
// "data/stage/<stage>/<file>.bmd|.kcl" (case-sensitive); false for any other.
bool stage_path_kind(const char* path, std::string* stage, int* kind);
// The layout checks of a replacement: null when usable, else the reason.
const char* stage_collision_check(const u8* bytes, std::size_t size);
const char* stage_model_check(const u8* bytes, std::size_t size);
