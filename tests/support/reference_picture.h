// Reference pictures of the screens: a 256 x 192 binary PPM (as the reference
// scripts under tests/data write them) read as 0xFFRRGGBB pixels, and the
// count of pixels that differ from a composed picture with the first one
// described.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "hosting/types.h"
#include "tests/support/build_paths.h"

// `path` is from the source folder, e.g. "tests/data/minigame_menu/touch.ppm".
inline std::vector<u32> read_reference_picture(const std::string& path) {
    std::ifstream in(build_paths::source(path), std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    EXPECT_EQ(magic, "P6") << path;
    EXPECT_EQ(w, 256) << path;
    EXPECT_EQ(h, 192) << path;
    std::vector<u32> out;
    for (int i = 0; i < w * h; ++i) {
        unsigned char rgb[3] = {};
        in.read(reinterpret_cast<char*>(rgb), 3);
        out.push_back(0xFF000000u | u32(rgb[0]) << 16 | u32(rgb[1]) << 8 | rgb[2]);
    }
    return out;
}

inline int pixels_differing(const std::vector<u32>& a, const std::vector<u32>& b, std::string* first) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i] && n++ == 0) {
            char line[96];
            std::snprintf(line, sizeof line, "first at (%zu, %zu): %08x, the reference %08x", i % 256, i / 256, a[i],
                          b[i]);
            *first = line;
        }
    return n;
}
