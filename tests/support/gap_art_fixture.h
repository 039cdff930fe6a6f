// Gap art bitmaps for the tests and the fuzz seeds: a BITMAPINFOHEADER file of
// the given size, bit count and compression with zeroed pixels (or `data_bytes`
// of them, to make a short file).
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<unsigned char> gap_art_bmp(int width, int height, int bits, std::uint32_t compression,
                                              int data_bytes = -1) {
    const long rows = height < 0 ? -static_cast<long>(height) : height;
    const long row_size = (static_cast<long>(width) * bits / 8 + 3) & ~3L;
    const long size = data_bytes >= 0 ? data_bytes : row_size * rows;
    std::vector<unsigned char> f(54 + static_cast<std::size_t>(size), 0);
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    f[28] = static_cast<unsigned char>(bits);
    put32(30, compression);
    return f;
}
