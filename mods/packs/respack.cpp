#include "mods/packs/respack.h"

// Packs are loaded by the mod host; until it exists the registry is empty and no
// pack is rejected.
bool respack_scan(const char*, std::string* rejected) {
    if (rejected) rejected->clear();
    return true;
}

std::size_t respack_character_count() { return 0; }

const std::vector<TextureReplacement>& respack_textures() {
    static const std::vector<TextureReplacement> none;
    return none;
}
