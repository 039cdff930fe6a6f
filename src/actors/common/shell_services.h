// What the shell uses of data and services not built here: its two model
// files and its module's state source pairs with the cartridge's routine
// addresses (game data: build inputs, none in a build without them), the
// Player's talk start, and the attachment point of an actor that carries the
// shell. The owners provide the bodies; until then the stand-ins in
// seams/shell_actors.cpp do.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

struct Matrix4x3;
struct Player;
struct SharedFilePtr;
struct Vec3;
struct dActor_c;

// One of the two shared model files (by parameter bit 0); null when this
// build carries none.
SharedFilePtr* tarrak_shell_model_file(u8 file_sel);

// The module data's eight static source pairs of the shell's state rows, in
// their data order, and the cartridge's own code address of each (the
// routines the pairs name). Null when the module's data is not in the image.
struct TarrakShellStateSources {
    StateMemberFn* pairs;  // 8
    const u32* rom_words;  // 8
};
const TarrakShellStateSources* tarrak_shell_state_sources();


// The matrix of the attachment point of the actor that carries another, moved
// by `offset` in the carrier's frame; false when the carrier has none.
bool actor_attachment_matrix(dActor_c* carrier, const Vec3* offset, Matrix4x3* out);
