// The cartridge's back-to-front decoder over any bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/first_run/blz.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<u8> out;
    std::string error;
    // A small limit keeps each run short; the footer checks are the same.
    if (blz_decode(data, size, out, &error, "fuzz", 1u << 20) && out.size() > (1u << 20) + size)
        fuzz_finding("a decoded image is longer than its limit");
    return 0;
}
