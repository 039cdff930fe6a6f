// SHA-256 (FIPS 180-4), for the game-data digests.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "hosting/types.h"

class Sha256 {
public:
    Sha256();
    void update(const void* data, std::size_t size);
    std::array<u8, 32> finish();

private:
    void block(const u8* p);
    u32 state_[8];
    u8 buffer_[64];
    std::size_t used_ = 0;
    u64 total_ = 0;
};

std::array<u8, 32> sha256(const void* data, std::size_t size);
// Lower-case hexadecimal of a digest.
std::string sha256_hex(const std::array<u8, 32>& digest);
std::string sha256_hex(const void* data, std::size_t size);
// The digest of `length` bytes as 64 lower-case hex digits and a terminating
// zero in `out` (65 characters).
void sha256_digest_hex(const void* data, std::size_t length, char out[65]);
