// The C entries that pass their arguments on unchanged to a free function of
// the game: the names the game's code calls them by.
#include <cstring>

#include "hosting/entries/special_entries.h"
#include "src/models/animation.h"

void BindTextureAnim(void* model_file, void* transform_file) {
    TextureTransformer::BindMaterials(model_file, transform_file);
}

void* abi_memset(void* destination, s32 value, u32 byte_count) { return std::memset(destination, value, byte_count); }
