// A custom menu background: the input is the picture file a player added to
// the backgrounds folder (PNG, JPEG or BMP), loaded as the menu loads it,
// scaled to cover 512 x 384, and decoded whole as the theme's pictures are.
// Every loaded picture is exactly the size asked for, opaque.
#include <cstdint>
#include <string>
#include <vector>

#include "render/picture/picture_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzz_scratch() + "/background.jpg";
    fuzz_write(path, data, size);
    std::vector<u32> out;
    if (image_load_file(path.c_str(), &out, 512, 384)) {
        if (out.size() != std::size_t{512} * 384) fuzz_finding("a background of another size");
        for (u32 word : out)
            if (word >> 24 != 0xFF) fuzz_finding("a background pixel that is not opaque");
    }
    int w = 0, h = 0;
    if (image_decode_memory(data, size, &out, &w, &h) &&
        (w < 1 || h < 1 || w > 4096 || h > 4096 || out.size() != std::size_t(w) * std::size_t(h)))
        fuzz_finding("a decoded picture whose size and pixels disagree");
    return 0;
}
