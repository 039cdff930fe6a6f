// HD texture pack pictures: the input as a replacement picture file, loaded for
// an 8 x 8 and a 32 x 16 texture.
#include <cstdint>
#include <string>
#include <vector>

#include "render/texture/hd_textures.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz_scratch() + "/picture.png";
    fuzz_write(path, data, size);
    hdtex_register_replacement(1, path.c_str());
    const int sizes[2][2] = {{8, 8}, {32, 16}};
    for (const auto& s : sizes) {
        std::vector<u32> words;
        const int scale = hdtex_load(1, s[0], s[1], &words);
        if (scale < 0 || scale > 8) fuzz_finding("a scale outside 0..8");
        if (scale > 0 && words.size() != std::size_t(s[0]) * std::size_t(s[1]) * std::size_t(scale) * std::size_t(scale))
            fuzz_finding("a replacement that is not the texture's size times the scale");
    }
    return 0;
}
