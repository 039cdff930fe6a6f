// The C entries that pass their arguments on unchanged to a free function of
// the game, by the names the game's code calls them, and the forwarder to a
// process's parameter word.
#include <cstring>

#include "hosting/entries/special_entries.h"
#include "src/framework/fbase.h"
#include "src/models/animation.h"

void BindTextureAnim(void* model_file, void* transform_file) {
    TextureTransformer::BindMaterials(model_file, transform_file);
}

void* abi_memset(void* destination, s32 value, u32 byte_count) { return std::memset(destination, value, byte_count); }

// The forwarder to a process's parameter word that the game's code reaches
// with the object first.
u32 ParamWord_TopNibble(fBase_c* process) { return process->param >> 28; }
