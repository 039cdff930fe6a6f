// The bitmap writers. The file is built whole in memory and handed to the
// atomic replace, so a target is either the old file or the complete new one.

#include "render/capture/bitmap_writer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/atomic_file.h"
#include "render/picture/picture_geometry.h"

namespace {

// Turns pictures into BMP files in two steps: bmp_encode builds the bytes and write_bytes hands
// them to the atomic replace. The three public writers differ only in the size and stride they
// pass. An empty vector is the encoder's sole error signal, and write_bytes turns it into false
// without touching the target. Header fields go through put16 and put32, which store the low byte
// first whatever the host's byte order.
void put16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void put32(u8* p, u32 v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

bool write_bytes(const char* path, const std::vector<u8>& bytes) {
    if (!path || !*path || bytes.empty()) return false;
    return atomic_replace(path, bytes.data(), bytes.size());
}

}  // namespace

std::vector<u8> bmp_encode(const u32* pixels, int width, int height, int stride) {
    std::vector<u8> out;
    if (!pixels || width <= 0 || height <= 0 || stride < width) return out;
    // Rows must end on a multiple of 4 bytes: width 1366 gives 4098 + 2 = 4100.
    const std::size_t pad = static_cast<std::size_t>(width % 4);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3 + pad;
    const std::size_t image = row_bytes * static_cast<std::size_t>(height);
    // The header stores the file size in 32 bits, so a larger file is refused before allocation.
    if (image + 54 > 0xFFFFFFFFu) return out;
    out.assign(54 + image, 0);
    u8* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<u32>(54 + image));
    put32(h + 10, 54);
    put32(h + 14, 40);
    put32(h + 18, static_cast<u32>(width));
    // A positive height declares the rows bottom-up, which is why the loop below starts at the
    // last row.
    put32(h + 22, static_cast<u32>(height));
    put16(h + 26, 1);
    put16(h + 28, 24);
    put32(h + 34, static_cast<u32>(image));
    u8* dst = h + 54;
    for (int y = height - 1; y >= 0; --y) {
        const u32* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < width; ++x) {
            const u32 p = row[x];
            dst[0] = static_cast<u8>(p);
            dst[1] = static_cast<u8>(p >> 8);
            dst[2] = static_cast<u8>(p >> 16);
            dst += 3;
        }
        // The padding is already zero from the assign, so it is only skipped.
        dst += pad;
    }
    return out;
}

bool bmp_write_file(const char* path, const u32* pixels, int width, int height) {
    return write_bytes(path, bmp_encode(pixels, width, height, width));
}

bool ppu_write_bmp(const char* path, const u32* picture) {
    const int w = picture_width, h = picture_height;
    if (!picture || w <= 0 || h <= 0 || w > PICTURE_STRIDE || h > PICTURE_MAX_ROWS) return false;
    // Encoding reads the picture through its stride, so no packing copy is needed.
    std::vector<u8> bytes;
    // Running out of memory becomes a logged false here instead of an exception in the caller.
    try {
        bytes = bmp_encode(picture, w, h, PICTURE_STRIDE);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ppu_write_bmp: no memory for the %dx%d packing buffer; %s not written\n", w, h,
                     path ? path : "");
        return false;
    }
    return write_bytes(path, bytes);
}

bool sub_screen_bmp_write(const char* path, const u32* sub_picture) {
    return write_bytes(path, bmp_encode(sub_picture, 256, 192, 256));
}
