/*
 * Decodes a compressed stream held in memory into a console address by way of a temporary host
 * buffer, so the destination is written only after the stream has decoded to exactly the size its
 * header claims.
 */
#include "src/twod/data_decode.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hal/cartridge/fs_catalogue.h"
#include "src/twod/file_loads.h"

bool decode_game_data(const char* what, const u8* data, u32 size, u32 destination) {
    void* to = reinterpret_cast<void*>(std::uintptr_t{destination});
    const u32 room = console_room(to);
    if (!data || size < 4) {
        std::fprintf(stderr, "[2d] %s is missing or too short for a compressed stream; not loaded\n", what);
        return false;
    }
    // The decoded size sits in the header's upper three bytes, low byte first: the bytes 10 00 40
    // 00 claim 0x4000.
    const u32 claimed = data[1] | (u32{data[2]} << 8) | (u32{data[3]} << 16);
    if (claimed > room) {
        std::fprintf(stderr, "[2d] %s claims %u bytes, more than the %u bytes of room at its destination; not loaded\n",
                     what, claimed, room);
        return false;
    }
    std::unique_ptr<u8[]> decoded(new u8[claimed ? claimed : 1]);
    const char* error = nullptr;
    const std::size_t n = lz77_decode(data, size, decoded.get(), claimed, &error);
    if (error || n != claimed) {
        std::fprintf(stderr, "[2d] %s ends before the %u bytes it claims; not loaded\n", what, claimed);
        return false;
    }
    std::memcpy(to, decoded.get(), claimed);
    return true;
}
