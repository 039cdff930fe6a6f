// What the unchained biting ball reads of the cartridge (build inputs: none in
// a build without them): its files, the offset of its hit cylinder and the
// fixed orientation of a chain link. Until the tables give them the stand-ins
// in seams/castle_grounds.cpp answer none.
#pragma once

#include "hosting/types.h"

struct SharedFilePtr;
struct Vec3;
struct Matrix4x3;

struct GnarlFiles {
    SharedFilePtr* body;
    SharedFilePtr* link;
    SharedFilePtr* anims[2];  // the bite first
    SharedFilePtr* shadow;
};
const GnarlFiles* gnarl_files();
const Vec3* gnarl_cylinder_offset();
const Matrix4x3* gnarl_link_orientation();
