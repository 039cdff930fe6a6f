// src/models: the game's models and animations: the BMD model file as the game
// reads it (checked, relocated, entered in the scene's model-file table, its
// textures and palettes uploaded into texture memory), the model classes with
// their runtime records and bone matrices, and the frame counter with the
// bone, texture-sequence, texture-transform and material animations. Calls
// src/files, src/framework (heaps, fixed-point maths), src/g3d (the draw), the
// texture-memory writes and the crash stop.
//
// The BMD file. Start: a file enters the model-file table on its first set-up
// in a scene. Stop: ReleaseSceneFileList empties the table at scene end.
// Hooks no register. State: the model-file table, the upload flag, the texture
// VRAM marks (the game's TextureUploadWindows words: A low, A top, B low, B top,
// palette low, byte counter, palette top) and the register of checked files are
// host statics. Game thread only.
//
// Every BMD is outside input: before its offsets become pointers every table,
// record, list, name and data span is bounded against the file's size; a file
// that fails is refused with one "[model]" line naming it and never read.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct SharedFilePtr;
struct MaterialRecord;
struct ModelBone;

// ---- The file's records (offsets before relocation, pointers after) ----

struct BmdHeader {
    u32 scale_shift;
    u32 bone_count;
    u32 bones;
    u32 display_list_count;
    u32 display_lists;
    u32 texture_count;
    u32 textures;
    u32 palette_count;
    u32 palettes;
    u32 material_count;
    u32 materials;
    u32 transform_map;  // u16 matrix index per transform
    u32 extra_count;
    u32 extra_block;    // four offsets: weighted records, bone indices, weights, bind matrices
    u32 base_length;
};
static_assert(sizeof(BmdHeader) == 0x3C);

struct BmdBone {
    u16 index;
    u16 pad0;
    u32 name;
    s16 parent;   // in records, relative
    s16 child;    // 0 = none
    s16 sibling;  // 0 = none
    u16 pad1;
    fx32 scale[3];
    u16 rotation[3];  // 4096 per turn
    u16 pad2;
    fx32 translation[3];
    u32 pair_count;
    u32 material_list;      // u8 entries
    u32 display_list_list;  // u8 entries
    u32 flags;              // bit 0 billboard
};
static_assert(sizeof(BmdBone) == 64);

struct BmdDisplayList {
    s32 count;
    u32 headers;
};
struct BmdDrawEntry {
    u32 transform_count;
    u32 transforms;  // u8 joint indices (255 = none)
    u32 size;        // bytes
    u32 commands;
};
static_assert(sizeof(BmdDrawEntry) == 16);

struct BmdTexture {
    u32 name;
    u32 data;
    u32 size;
    u16 width;
    u16 height;
    u32 teximage_param;
};
static_assert(sizeof(BmdTexture) == 20);

struct BmdPalette {
    u32 name;
    u32 data;
    u32 size;
    u32 vram_offset;
};
static_assert(sizeof(BmdPalette) == 16);

struct BmdMaterial {
    u32 name;
    s32 texture;
    s32 palette;
    fx32 scale_s;
    fx32 scale_t;
    u16 rotation;
    u16 pad;
    fx32 translation_s;
    fx32 translation_t;
    u32 teximage_flags;
    u32 polygon_attr;
    u32 dif_amb;
    u32 spe_emi;
};
static_assert(sizeof(BmdMaterial) == 48);

// A weighted (envelope) matrix: `count` influences from entry `first` of the
// bone-index and weight tables.
struct BmdWeightedMatrix {
    u16 count;
    u16 first;
};

// Typed views of a relocated file.
inline BmdHeader* bmd_header(void* file) { return static_cast<BmdHeader*>(file); }
template <class T> T* bmd_ptr(u32 word) { return p32_widen<T>(word); }

// ---- Checking and relocation ----

// Checks an unrelocated file of `size` bytes; null when sound, else what is
// wrong (a static text).
const char* bmd_check(const u8* file, u32 size);
// Checks and relocates a file once; a file already relocated is accepted as it
// is. False, with one line naming `label`, when the file is refused.
bool bmd_relocate_checked(void* file, u32 size, const char* label);
// Whether the file was checked and relocated here.
bool bmd_is_relocated(const void* file);
// Forgets a file (its block is being freed), or every file in a stretch of
// memory a heap gave back.
void model_file_forget(const void* file);
void model_files_forget_range(const void* begin, const void* end);
// The matrix index of transform j of a relocated file.
u32 bmd_transform_matrix(const void* file, u32 transform);

// ---- The model-file table ----

struct ModelData;
struct ModelFileEntry {
    P32<void> file;
    P32<ModelData> shared;
    P32<void> node_buffer;
};
inline constexpr int kModelFileTableSize = 100;
struct ModelFileTable {
    ModelFileEntry entries[kModelFileTableSize];
    u32 count;
    u32 flags;
};
ModelFileTable& model_file_table();
// Whether a newly entered file has its textures uploaded at once.
u8& model_upload_flag();
// The file's entry (found or appended, uploading on append while the flag is
// set); null when the table is full (said once per file).
ModelFileEntry* model_file_enter(void* file);
// Frees every entry's shared data and empties the table.
void ReleaseSceneFileList();

// ---- Texture memory ----

// The areas as a scene starts: A [0, 0x20000), B [0x20000, end), palettes
// [0, end), counter 0.
void InitTexVramAllocators(u32 texture_end, u32 palette_end);
// Uploads a file's textures and palettes and writes their VRAM offsets into
// the records.
void bmd_upload_textures(void* file);
// Compressed texels to area A's low mark and their index data to area B's.
u32 vram_stage_copy(const void* texels, u32 size, const void* index_data);
// The texture-VRAM write: `size` bytes to texture memory at `offset` (logged
// under VORNAX_TEX_LOG); a span past texture memory is refused with a line.
void texture_vram_write(const void* source, u32 offset, u32 size);
// A block of `size` bytes for the other formats, from a top.
u32 tex_vram_alloc(u32 size);

// ---- Model shrink (VORNAX_MODEL_SHRINK) ----

// Whether the shrink runs (the level diagnostics read the switch: hal/level/level_diagnostics.cpp).
bool model_shrink_enabled();
// Gives the texel and palette data back to the current heap.
void bmd_shrink(void* file);

// SharedFilePtr::LoadBMD without the trace.
void* shared_file_load_bmd_handle(SharedFilePtr* handle);
