// Minimap artwork for the tests and the fuzz seeds: a plate whose dark lines
// frame a 4:3 map well, and PNG files of 0xAARRGGBB pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// A 60 x 48 plate: two clear notch rows, pale, and (with dark_lines) dark
// lines at rows 4-5 and 42-43 and columns 4-5 and 54-55, so the well is
// 6..53 x 6..41 (48 x 36, 4:3).
inline std::vector<std::uint32_t> minimap_plate_pixels(bool dark_lines) {
    std::vector<std::uint32_t> p(60 * 48, 0xFFC8C8C8u);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 60; ++x) {
            std::uint32_t& v = p[static_cast<std::size_t>(y) * 60 + x];
            if (y < 2)
                v = 0;
            else if (dark_lines && (y == 4 || y == 5 || y == 42 || y == 43 || x == 4 || x == 5 || x == 54 || x == 55))
                v = 0xFF100C08u;
        }
    return p;
}

inline std::vector<unsigned char> minimap_png_bytes(int w, int h, const std::vector<std::uint32_t>& argb) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        rgba[4 * i] = static_cast<unsigned char>(argb[i] >> 16);
        rgba[4 * i + 1] = static_cast<unsigned char>(argb[i] >> 8);
        rgba[4 * i + 2] = static_cast<unsigned char>(argb[i]);
        rgba[4 * i + 3] = static_cast<unsigned char>(argb[i] >> 24);
    }
    std::vector<unsigned char> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* v = static_cast<std::vector<unsigned char>*>(context);
            v->insert(v->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}
