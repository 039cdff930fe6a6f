// The KCL collision file as the game reads it: the header with its four
// offsets (turned into addresses once, on the first load), the position,
// normal and prism arrays and the octree over them.
//
// A KCL file comes from the cartridge or from a mod, so it is outside input:
// kcl_check walks the whole file once before it is relocated and refuses one
// whose offsets, octree groups, leaf lists or triangle indices leave it. The
// queries then read the relocated data in place without further checks.
//
// Start: SharedFilePtr::LoadKCL on the first reference of a file. Stop: the
// file's block goes with its shared handle. State: the data lives in the game
// heap; nothing here keeps state of its own. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"

struct SharedFilePtr;

// One vertex, in KCL positions (1/64 world unit).
struct KclPosition {
    s32 x, y, z;
};
static_assert(sizeof(KclPosition) == 12);

// One face or edge normal, 10 fraction bits.
struct KclNormal {
    s16 x, y, z;
};
static_assert(sizeof(KclNormal) == 6);

// One triangle, stored as a prism.
struct KclPrism {
    s32 length;
    u16 position;
    u16 faceNormal;
    u16 edgeNormal1;
    u16 edgeNormal2;
    u16 edgeNormal3;
    u16 attribute;
};
static_assert(sizeof(KclPrism) == 16);

// The file header. The first four words are offsets in the file and addresses
// once relocated; triangle n (n >= 1) lies at tris + 16 n.
struct KclFile {
    P32<const KclPosition> positions;
    P32<const KclNormal> normals;
    P32<const KclPrism> tris;
    P32<const u32> octree;
    s32 thickness;
    s32 origin[3];
    u32 mask[3];
    u32 shift;
    u32 yShift;
    u32 zShift;
};
static_assert(sizeof(KclFile) == 56);

// Whether `size` bytes at `data` (offsets not yet relocated) form a KCL file
// whose every octree word, leaf list, triangle and index reachable by the
// queries lies inside it; on refusal *why names the first fault. *max_triangle
// (when given) receives the largest triangle number the octree names.
bool kcl_check(const void* data, u32 size, const char** why, u32* max_triangle = nullptr);

// Turns the four leading offsets into addresses of the data itself.
void kcl_relocate(void* data);

// The octree leaf that holds cell (x, y, z) (cell coordinates inside the
// masks): its triangle list (the first 16-bit word skipped), and in *leaf_shift
// the shift at the leaf (the leaf's edge is 1 << shift cell units).
const u16* kcl_find_leaf(const KclFile* file, u32 x, u32 y, u32 z, u32* leaf_shift);

namespace kcl {
inline const KclPrism* prism(const KclFile* f, u32 n) { return f->tris.get() + n; }
inline const KclPosition* position(const KclFile* f, u32 i) { return f->positions.get() + i; }
inline const KclNormal* normal(const KclFile* f, u32 i) { return f->normals.get() + i; }
}  // namespace kcl
