// What the model and animation readers know of the files they checked: the
// BMD, BCA and BTP files accepted (by address, with what the check found),
// and the scene's model-file table. Kept in one unit of its own, so that the
// heaps can have every file in a stretch of memory they give back forgotten
// without pulling in the readers.
#pragma once

#include <map>
#include <set>

#include "hosting/types.h"

struct ModelFileTable;

struct BmdFacts {
    u32 size;
    bool shrink_ok;
};
struct BcaFacts {
    u16 bones;
    u16 frames;
};
std::map<const void*, BmdFacts>& bmd_registry();
std::map<const void*, BcaFacts>& bca_registry();
// The BTP files accepted, each with its size.
std::map<const void*, u32>& btp_registry();
