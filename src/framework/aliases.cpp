// The C entries that pass their arguments on unchanged to a free function of
// the game: the names the game's code calls them by.
#include <cstring>

#include "hal/boot/boot_os.h"
#include "hal/boot/cartridge_main.h"
#include "hosting/entries/special_entries.h"
#include "src/files/shared_file.h"
#include "src/fader/fader.h"
#include "src/framework/actor.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"

void cshim_BMD_BindTextures(void* model_file, void* sequence_file) { BTP::BindToModel(model_file, sequence_file); }

void* cshim_BMD_RelocateTextureList(SharedFilePtr* handle) { return BMD::RelocateTextureList(handle); }

void BindTextureAnim(void* model_file, void* transform_file) {
    TextureTransformer::BindMaterials(model_file, transform_file);
}

void cshim_ModelFile_Relocate(void* model_file) {
    if (model_file == nullptr) return;
    bmd_relocate_checked(model_file, file_extent(model_file), "model file");
}

void* cshim_dActor_c_FindWithUniqueId(u32 unique_id) { return dActor_c::FindWithUniqueId(unique_id); }

s32 cshim_CompareStrings(const char* a, const char* b) { return std::strcmp(a, b); }

void* abi_memset(void* destination, s32 value, u32 byte_count) { return std::memset(destination, value, byte_count); }

void cshim_DisplayReset() { game_init_display_reset(); }

void cshim_TickOverflow(void* argument) { tick_overflow(argument); }

void* cshim_Blend_Release() { return ReleaseStageWipeOverride(); }
