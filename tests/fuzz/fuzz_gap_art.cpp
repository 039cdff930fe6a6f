// The gap art reader over any bytes, for a band of 32 rows and of 1 row: a
// file it accepts gives exactly the band's pixels, each opaque or keyed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "render/band/gap_band.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (int rows : {32, 1}) {
        std::FILE* f = std::tmpfile();
        if (!f) return 0;
        if (size) std::fwrite(data, 1, size, f);
        std::rewind(f);
        u32* art = gap_art_read_bmp(f, "fuzz.bmp", rows, 1, true);
        std::fclose(f);
        if (!art) continue;
        for (int i = 0; i < 256 * rows; ++i)
            if (art[i] != 0 && (art[i] >> 24) != 0xFF) fuzz_finding("a band pixel is neither keyed nor opaque");
        std::free(art);
    }
    return 0;
}
