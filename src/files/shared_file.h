// src/files: the game's cartridge-file layer over the host's cartridge file
// system: the whole-file reader (myFS_*, declared in hal/cartridge/fs_services.h),
// the shared reference-counted file handles (SharedFilePtr, declared in
// hal/cartridge/load_file.h), the destructor chain of the static initialisers,
// and the extent register that tells the model and animation readers how many
// bytes a loaded file holds. Calls hal/cartridge, the heaps (src/framework) and
// the crash stop.
//
// Start: the handles are built by the static initialisers (the four host
// static handles through shared_file_static_make). Stop: their exit
// destructors only write the last-file word (shared_file_static_exit). Hooks
// no register. State: the last-file word and the extent register are host
// statics; a handle's data lives in the heap that was current at its load.
// Game thread only.
#pragma once

#include "hal/cartridge/load_file.h"
#include "hosting/p32.h"
#include "hosting/types.h"

// ---- Extents of loaded files ----

// Every file the readers load is noted with its (unpacked) size, so a reader
// can bound the offsets it finds inside against the file. 0 = not known.
void file_extent_note(const void* data, u32 size);
u32 file_extent(const void* data);
void file_extent_forget(const void* data);
// The (unpacked) size of a cartridge file by id, read from its first bytes;
// the file must exist (an open failure stops the game as a load would).
u32 file_extent_probe(u32 file_id);

// ---- The destructor chain and the one-word constructors ----

// A node of the game's global destructor chain: {next, destructor, object}.
struct GlobalDestructorNode {
    u32 next;
    u32 destructor;
    u32 object;
};
static_assert(sizeof(GlobalDestructorNode) == 12);
void* RegisterGlobalDestructor(void* object, void (*destructor)(void*), GlobalDestructorNode* node);
// A module's static file reference: built for `id` (a handle of the file
// table below 0x8000, a file id from it on), with its exit-time release
// entered on the destructor chain through `exit`; at exit the release only
// notes the file id, as every static reference's does.
SharedFilePtr* static_file_ref_build(SharedFilePtr* ref, u32 id, GlobalDestructorNode* exit);
u32* WriteWord(u32* address, u32 value);
u32 CopyBytesReturnZero(const void* source, void* destination, u32 length);

// ---- The shared models ----

// The two shared block models (file ids 32779 and 32793), taken and given back.
void LoadSharedBlockModels();
void ReleaseSharedBlockModels();
SharedFilePtr* shared_block_model_handle(int which);
// Whether the two shared block models' handles are built yet.
bool shared_block_models_built();

// The key variants' model handles: the game's two tables of eight, the second
// holding a variant's second handle or null (the game data's; null when it
// has none: no variant's models load).
struct KeyVariantModelTables {
    P32<SharedFilePtr> first[8];
    P32<SharedFilePtr> second[8];
};
static_assert(sizeof(KeyVariantModelTables) == 64);
KeyVariantModelTables* key_variant_model_tables();
// Loads key variant n's model handle and its second one when present; n above
// 7 loads nothing.
void LoadKeyVariantModels(u32 n);
// Gives back what LoadKeyVariantModels(n) took: one reference on slot n's
// model handle and on its second one when present; n above 7 does nothing.
void ReleaseBossFiles(u32 n);

// One unit's static initialiser: the 64-entry table of 15-bit grey levels
// (entries i and i + 32 hold level i in all three channels), then toon shading
// selected in the 3D display control.
void grey_level_table_fill(u16* table);
// The game's own 64-entry grey-level table, which that unit fills.
u16* grey_level_table();

// The handle the host static of this file id stands for (null when none of
// the four is).
SharedFilePtr* shared_file_static_handle(u16 file_id);
