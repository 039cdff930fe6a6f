// The file references a course module's static initialiser builds: one per
// file id the build's tables give the module, in order, each with its release
// entered on the game's destructor chain, so that the references go back at
// exit. The references and their chain nodes are the module's own (a band of
// the console memory image).
#pragma once

#include "hosting/types.h"
#include "src/files/shared_file.h"

struct ModuleFileRef {
    SharedFilePtr ref;
    GlobalDestructorNode exit;
};

// Builds refs[0..count) from the u16 file ids under the key `ids` (a key
// index). A build whose tables give fewer than `count` ids builds none and
// says so in one line naming `unit`. Returns how many were built.
u32 module_file_refs_build(const char* unit, u32 ids, ModuleFileRef* refs, u32 count);
