// The geometry command intake: the input is a stream of five-byte pieces, each
// a selector byte and a word. An even selector writes the word to the command
// FIFO (packed commands and their parameters); an odd one writes it to one of
// the direct command ports. The engine, its triangle list and the texture
// cache start afresh for every input (decoded textures of earlier inputs would
// otherwise pile up until the low window is used up).
#include <cstdint>

#include "qvo/io/io.h"
#include "render/gx/gx.h"
#include "render/gx/gx_engine.h"
#include "render/gx/gx_intake.h"
#include "render/texture/texture_cache.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_console_up();
    gx_intake_clear();
    gx_reset();
    gx_state().triangles.clear();
    for (std::size_t at = 0; at + 5 <= size; at += 5) {
        const u8 selector = data[at];
        const u32 word = u32(data[at + 1]) | u32(data[at + 2]) << 8 | u32(data[at + 3]) << 16 | u32(data[at + 4]) << 24;
        if (selector & 1)
            gx_write_port(0x04000440 + ((selector >> 1) & 0x7F) * 4, word);
        else
            gx_write_fifo(word);
    }
    gx_intake_clear();
    gx_state().triangles.clear();
    texcache_flush();
    texcache_frame_begin();
    return 0;
}
