// What the hosting units use of the game framework beyond the seats' services
// (hosting/seats/seat_services.h): the game's operator new. The framework's
// heap provides it (src/framework/heap.h declares the same function).
#pragma once

#include "hosting/types.h"

namespace Memory {
// A block of `size` bytes from the game heap's tail, zero-filled; null when the
// heap cannot give it.
void* operator_new(u32 size);
}  // namespace Memory
