// What the hosting units use of the game framework beyond the seats' services
// (hosting/seats/seat_services.h): the game's operator new. The framework's
// heap provides it (src/framework/heap.h declares the same function).
#pragma once

#include <cstddef>

#include "hosting/seats/seat.h"
#include "hosting/types.h"

namespace Memory {
// A block of `size` bytes from the game heap's tail, zero-filled; null when the
// heap cannot give it.
void* operator_new(u32 size);
}  // namespace Memory

// What the scene units use of the scenes' shared hosting (src/scenes/
// hosted_scene_seat.h and scenes_services.h declare the same functions): the
// scene record from the game heap bound to the scene's table, the fill of the
// scene's table from its cartridge words, the scene a scene run asks for, and
// the scene base's destructor entries (src/framework/fbase.h).
struct fBase_c;
fBase_c* hosted_scene_new(std::size_t size, u16 scene);
bool hosted_scene_fill(u16 scene, int expected, const char* shape_line, bool* seated);
int requested_scene_run();
void* dbase_complete(void* self, u32 ignored);
void* dbase_deleting(void* self);

// What the process units use of the process base (src/framework/fbase.h
// declares the same functions): dBase_c's 18 words, and a process record of
// `size` bytes from the game heap with the process base constructed in it
// (null when the heap cannot give it).
const ProcessSeat& dbase_seat();
fBase_c* process_record_new(u32 size);
