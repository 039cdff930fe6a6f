// What the castle grounds' scenery and animals ask of services not built yet: the file
// handles of the castle grounds' static initialiser (by handle), the
// cartridge's tables (the ambient sounds by slot, the collision attribute
// and texture-animation tables, the fish's, butterfly's and biting ball's
// files) and the game's sequence word. The owners provide the bodies; until
// then the stand-ins in seams/castle_grounds.cpp do (none carried: null).
#pragma once

#include "hosting/types.h"

struct SharedFilePtr;
struct ClpsTable;

// The shared handle of a castle-grounds file (null: not one of them).
SharedFilePtr* castle_file_handle(u16 file_id);

// The ambient sound id of each of the sixteen slots (null: none carried).
struct AmbientSoundTable {
    const u32* ids;
    u32 count;
};
AmbientSoundTable ambient_sound_ids();
// The game's current sequence word (the ambient sounds of slots 1-4 keep
// quiet in its sequences 50-52).
u32 game_sequence_word();

// The collision attribute tables of the moat water and the metal grate, and
// the water's texture animation (null: none carried).
const ClpsTable* moat_water_attributes();
const ClpsTable* metal_grate_attributes();
void* moat_water_texture_animation();

// The fish's files by model kind: three models, their three animations and
// the second animation model kind 0 swims to a player with (null entries:
// none carried).
struct FishFiles {
    SharedFilePtr* models[3];
    SharedFilePtr* anims[3];
    SharedFilePtr* approach;
};
const FishFiles* fish_files();
// The butterfly's files beside its own model and animation (files 1082 and
// 1083): the bomb form's model and the two further shared files the course
// objects keep with them.
struct ButterflyFiles {
    SharedFilePtr* bomb;
    SharedFilePtr* extra[2];
};
const ButterflyFiles* butterfly_files();
