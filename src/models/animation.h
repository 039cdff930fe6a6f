// Bone (BCA), texture-transform (BTA) and material
// colour (BMA) animations on the models of src/models/model.h. Every file is
// checked against its size before its values are read: a BCA when it is first
// loaded (a refused file loads as null), the others at binding and at every
// application (a damaged record is skipped with one line). A texture sequence,
// transform or material-colour file that names a texture, palette or material
// the model file lacks is refused at binding with one line and stays unbound;
// its records then set nothing.
#pragma once

#include "hosting/types.h"
#include "src/models/model.h"

struct SharedFilePtr;

struct TextureSequence {
    Animation anim;
    P32<u8> file;

    // Sets a texture sequence's file as a bone animation's is set: the same file
    // only gets its mode bits and speed replaced, another starts from
    // `start_frame` with the file's frame count (0 for an unchecked file).
    void SetAnim(void* file, u32 mode, fx32 speed, u32 start_frame);
};
struct TextureTransformer {
    Animation anim;
    P32<u8> file;
    void SetAnim(void* file, u32 mode, fx32 speed, u32 start_frame);
    static void BindMaterials(void* model_file, void* transform_file);
    u32 ApplyFrame(ModelData* data);
};
struct MaterialChanger {
    Animation anim;
    P32<u8> file;
    // Applies the material-colour file at the frame's whole part.
    u32 Apply(ModelData* data);
};
static_assert(sizeof(TextureSequence) == 20 && sizeof(TextureTransformer) == 20 && sizeof(MaterialChanger) == 20);
// A texture-transform animation of the game's data (`size` bytes at `bytes`,
// as bound under its key) made readable as a loaded file is: its size is
// noted as its extent, so binding and every frame are bounded by it. Null
// when there are no bytes.
void* texture_animation_in(u8* bytes, u32 size);
// The constructors of the three: the frame counter constructed (frame 0,
// speed 1.0) and no file yet.
void TextureSequence_Construct(TextureSequence* sequence);
void TextureTransformer_Construct(TextureTransformer* transformer);
void MaterialChanger_Construct(MaterialChanger* changer);

// Checks a BCA of `size` bytes (unrelocated); null when sound.
const char* bca_check(const u8* file, u32 size);
bool bca_is_checked(const void* file);
// Forgets a BCA (its block is being freed).
void bca_forget(const void* file);
void bca_forget_range(const void* begin, const void* end);
// Checks and relocates a BCA once (false, with a line naming `label`, when refused).
bool bca_relocate_checked(void* file, u32 size, const char* label);

// One channel's value at integer frame i of n (Algorithms of the sampling).
s32 bca_sample(const u8* channel, const void* values, u32 n, u32 i, bool rotation);

// Applies `file` at frame i to the bones of `data`.
void bca_apply(ModelData* data, const u8* file, u32 frame);


// BTP texture sequences: checked and relocated at their first load (a refused
// file loads as null), bound to a model file by name and applied at the
// sequence's frame.
const char* btp_check(const u8* file, u32 size, u32 base = 0);
bool btp_relocate_checked(void* file, u32 size, const char* label);
bool btp_is_checked(const void* file);
void btp_forget(const void* file);
void btp_forget_range(const void* begin, const void* end);
namespace BTP {
void BindToModel(void* model_file, void* sequence_file);
}
namespace BMD {
void* RelocateTextureList(SharedFilePtr* handle);
}
// Starts a texture sequence on a file, looped at speed 1.0 from frame 0.
void player_texseq_start(TextureSequence* sequence, void* file);
namespace TextureSequenceOps {
u32 Update(TextureSequence* sequence, ModelData* data);
}

// The extra-model set of dMg3DEspModel_c (drawn by EspExtraModels_Render).
struct EspExtraModelSet {
    ModelAnim models[3];
    MaterialChanger changers[3];
    u32 show[3];
};
