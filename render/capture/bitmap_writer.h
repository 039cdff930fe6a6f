// render/capture: turning the host picture into bytes: the display capture that
// copies engine A's finished output into a video-memory block for the game, and
// the bitmap writers that save a picture as a BMP file. Calls the platform layer
// (atomic file replace), render/picture (the picture geometry), render/raster
// (the 3D picture) and the register layer (qvo/io).
//
// The bitmap writers: a host picture, a picture stored without gaps, or the
// 256 x 192 sub-screen picture as a 24-bit bottom-up Windows BMP.
//
// Start and stop: nothing to start; the packing buffer of ppu_write_bmp is
// allocated on first use and kept for the process. No registers are hooked.
// Every writer builds the whole file in memory and replaces the target
// atomically (temporary file, then rename): a failed write leaves no partial
// file behind and is reported as false.
#pragma once

#include <cstddef>
#include <vector>

#include "hosting/types.h"

// The file's bytes for width x height pixels (0xAARRGGBB, rows `stride` pixels
// apart): a 54-byte header, then the rows bottom-up as blue, green, red, each
// row padded with width mod 4 zero bytes. Empty when an argument is invalid.
std::vector<u8> bmp_encode(const u32* pixels, int width, int height, int stride);

// Writes width x height pixels stored row-major without gaps; false when the
// pixels are null, a size is not positive or the file could not be written.
bool bmp_write_file(const char* path, const u32* pixels, int width, int height);
// Writes the current picture_width x picture_height part of a host picture
// (stride 1368).
bool ppu_write_bmp(const char* path, const u32* picture);
// Writes a 256 x 192 sub-screen picture.
bool sub_screen_bmp_write(const char* path, const u32* sub_picture);
