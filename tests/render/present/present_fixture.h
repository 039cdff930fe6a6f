// Shared pieces of the presentation tests: synthetic pictures, the picture
// hand-off's sequence (card path, else the software path), an expectation of
// what the screen shows worked out here, and the comparison that writes both
// pictures out when they differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosting/types.h"

// A picture whose every texel differs from its neighbours in all three colours.
std::vector<u32> synthetic_picture(int w, int h, int stride, u32 seed);
// The hand-off: letterboxed into the window's client area, through the card
// path when it is active and takes the picture, else the software path.
// Returns 1 for the card path, 2 for the software path, 0 when nothing drew.
int hand_off(void* window, const u32* pixels, int stride, int w, int h);
// What the client area shows: black bars around the letterboxed picture, the
// picture filtered as the filter says (0 nearest, 1 smooth, 2 sharp). 0x00RRGGBB.
std::vector<std::uint32_t> expected_screen(const u32* pixels, int stride, int w, int h, int client_w, int client_h,
                                           int filter);
// An empty string when every pixel is within `tolerance` in each channel;
// otherwise what differs, with both pictures written as PPM files named for `name`.
std::string compare_screens(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want, int w, int h,
                            int tolerance, const std::string& name);
