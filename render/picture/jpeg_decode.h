// The JPEG half of the shared picture decoder (render/picture): the system's
// libjpeg-turbo, which checks every table as it reads it, reading from memory
// only. Its failures come back as text; nothing is printed and nothing stops.
//
// Start and stop: none; every call stands alone. State: none.
#pragma once

#include <cstddef>
#include <string>

#include "hosting/types.h"

// The frame's width and height, read from the headers before the first scan;
// false with why not in *why.
bool jpeg_read_size(const u8* bytes, std::size_t size, int* width, int* height, std::string* why);

// The whole picture as width x height pixels of R, G, B, A (alpha 255), in a
// block from `allocate` that the caller frees with std::free; null with why
// not. The decoder's own work space is held to `work_bytes`.
u8* jpeg_decode_rgba(const u8* bytes, std::size_t size, std::size_t work_bytes, void* (*allocate)(std::size_t),
                     int* width, int* height, std::string* why);
