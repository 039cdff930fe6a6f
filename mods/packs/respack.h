// mods/packs: resource packs and their registry. Calls the platform layer and
// host/settings.
//
// Resource packs under "mods/resource-packs": the registry of the characters and
// texture replacements they offer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TextureReplacement {
    unsigned long long key = 0;  // XXH64 of the texture's data
    unsigned width = 0, height = 0;
    std::string file;
};

// Scans the folder; false when packs were rejected (their text in *rejected).
bool respack_scan(const char* root, std::string* rejected);
std::size_t respack_character_count();
const std::vector<TextureReplacement>& respack_textures();
