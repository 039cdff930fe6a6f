// The once blocks of the volcano interior's module (ov023, the squasher) and
// the desert course's module (ov024, the pyramid top and its tags), and the
// file references their static initialisers build: the squasher's model and
// collision file, the pyramid top's model and collision file.
//
// Start: each module's set-up runs once, behind its once flag, from its
// classes' seat builders. Stop: the references are released through the
// game's destructor chain at exit. State: the once flags and the references
// live in a band of the console memory image. Game thread only.
#pragma once

#include "hosting/types.h"

struct SharedFilePtr;
struct ClpsTable;

inline constexpr u16 kSquasherModelFile = 1558, kSquasherKclFile = 1559;
inline constexpr u16 kPyramidTopModelFile = 1501, kPyramidTopKclFile = 1502;

// ov023's once block: the module's layout check and relink, then the static
// initialiser (the two references, each released at exit).
void ov023_unit_init();
// ov024's the same.
void ov024_unit_init();

// The references of a file number of the two modules; null for any other
// number, or until the module's set-up has run.
SharedFilePtr* volcano_desert_file(u16 handle);

// The meshes' collision attribute tables (keys squasher.attributes and
// pyramid_top.attributes); null when the build carries none or its entries
// run past its bytes (the mesh's defaults).
const ClpsTable* squasher_attributes();
const ClpsTable* pyramid_top_attributes();
