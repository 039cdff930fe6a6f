// The cartridge's LZ77 form: the bounded stream decoder and the tagged-file unwrap.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "hal/cartridge/fs_catalogue.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 4) {
        // The size call is given no length, so the four-byte test has to come before it.
        std::size_t capacity = lz77_stream_size(data);
        if (capacity > (1u << 20)) capacity = 1u << 20;
        // A stated size of 0 still gets one byte of storage, while the decoder is told 0.
        std::vector<u8> out(capacity ? capacity : 1);
        const char* error = nullptr;
        if (lz77_decode(data, size, out.data(), capacity, &error) > capacity)
            fuzz_finding("the decoder wrote past its capacity");
    }
    FileBytes bytes;
    lz77_unwrap(data, size, bytes);
    return 0;
}
