// The minimap's cartridge file read over any bytes: the input stands for the
// stored file; a file it unpacks has exactly the size its header names.
#include <cstdint>
#include <cstdlib>

#include "render/twod/minimap_panel.h"
#include "render/twod/twod_services.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;
}  // namespace

const u8* cartridge_file_bytes(u32, u32* size) {
    *size = static_cast<u32>(g_size);
    return g_data;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_data = data;
    g_size = size;
    unsigned n = 0;
    u8* out = game_file_unpack(33793, &n);
    if (out) {
        if (size < 4 || n != (static_cast<unsigned>(data[1]) | data[2] << 8 | data[3] << 16))
            fuzz_finding("an unpacked file's size is not its header's");
        std::free(out);
    }
    return 0;
}
