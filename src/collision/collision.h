// src/collision: the game's collision. KCL collision files checked once and
// read in place, the collision meshes (static, moving, stretched) with the
// 24-slot collision-world list they register in, the exact ground, line and
// sphere queries of a mesh, the checkers that game code fills and runs against
// the list (the actor checker with its lines against tunnelling, its push and
// platform carry), and the hit cylinders with the per-frame collider list. It
// calls the game framework (src/framework: the fixed-point maths, the heaps,
// the actor base), hosting's 32-bit toolkit and seats, hal/cartridge's shared
// file pointers and the platform's environment; nothing above it.
#pragma once

#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/collision/kcl.h"
