// Texture decoding: a request made of the input's first 12 bytes (format,
// size, flags and how the rest splits into texels, index and palette).
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/texture/texture_decode.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 12) return 0;
    TexDecodeRequest r;
    r.format = data[0] & 7;
    r.colour0_transparent = data[1] & 1;
    // Sizes from 8 to 1024 as the console gives them, or any small number.
    r.width = (data[2] & 0x80) ? 8 << (data[2] & 7) : data[2] & 0x7F;
    r.height = (data[3] & 0x80) ? 8 << (data[3] & 7) : data[3] & 0x7F;
    const std::size_t rest = size - 12;
    std::size_t texel_bytes = (std::size_t(data[4]) | std::size_t(data[5]) << 8) % (rest + 1);
    std::size_t index_bytes = (std::size_t(data[6]) | std::size_t(data[7]) << 8) % (rest - texel_bytes + 1);
    std::size_t palette_bytes = rest - texel_bytes - index_bytes;
    // Each piece in a block of its own, so that a read past one shows.
    std::vector<u8> texels(data + 12, data + 12 + texel_bytes);
    std::vector<u8> index(data + 12 + texel_bytes, data + 12 + texel_bytes + index_bytes);
    std::vector<u8> palette(data + 12 + texel_bytes + index_bytes, data + size);
    r.texels = texels.data();
    r.texel_length = s32(texel_bytes);
    r.index = index.data();
    r.index_length = s32(index_bytes);
    r.palette = palette.data();
    r.palette_length = u32(palette_bytes);
    std::vector<u32> pixels;
    if (tex_decode(r, pixels) && pixels.size() != std::size_t(r.width) * std::size_t(r.height))
        fuzz_finding("a decoded texture is not width x height words");
    return 0;
}
