// mods/packs: resource packs and their registry. Calls the platform layer and
// host/settings.
//
// Resource packs under "mods/resource-packs": the registry of the characters and
// texture replacements they offer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "render/texture/hd_textures.h"

// Scans the folder; false when packs were rejected (their text in *rejected).
bool respack_scan(const char* root, std::string* rejected);
std::size_t respack_character_count();
const std::vector<TextureReplacement>& respack_textures();
