// What the hosted scenes' seats share: the factory's block from the game heap
// with the process base bound to the scene's table, and the first seating's
// check of how many raw cartridge words the table's fill left.
//
// Start: none. Stop: none. State: none of its own (each scene keeps its own
// seated flag). Game thread only.
#pragma once

#include <cstddef>

#include "hosting/seats/hosted_scene_services.h"

struct fBase_c;

// A block of `size` bytes from the game heap holding a process base bound to
// scene `scene`'s table, with flags 0x05; null when the heap has no room.
fBase_c* hosted_scene_new(std::size_t size, u16 scene);
// Fills scene `scene`'s 18-slot table from its cartridge words; at the first
// seating (`*seated` still false, then set) prints the scene's own "VTABLE
// SHAPE" line (`shape_line`, a format taking the count as %u) when the fill
// left other than `expected` raw words. True at the first seating.
bool hosted_scene_fill(u16 scene, int expected, const char* shape_line, bool* seated);
