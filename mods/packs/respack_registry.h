// The registry's record, for the pack loader that fills it.
#pragma once

#include <vector>

#include "mods/packs/respack.h"

struct PackRegistry {
    std::vector<PackCharacter> characters;
    std::vector<PackTexture> textures;
    PackMenuTheme theme;
    bool has_theme = false;
};

PackRegistry& respack_registry();
