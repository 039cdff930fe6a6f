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

// An animation file is applied on every frame: each record it skips (left
// unbound, or reading past the file) is told of on its first skip only. True
// the first time for this file and record; binding the file again or freeing
// its memory lets it tell again.
bool anim_skip_first(const void* file, u32 record);
void anim_skips_forget(const void* file);
void anim_skips_forget_range(const void* begin, const void* end);
