// Hashes, keyed tags and random bytes, through OpenSSL's libcrypto.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct CryptoPart {
    const void* data;
    std::size_t size;
};

// The HMAC-SHA-256 of the parts, in order, as one message, keyed by `key`.
// False when the library refuses (out of memory).
bool hmac_sha256(std::span<const std::uint8_t> key, std::span<const CryptoPart> parts, std::uint8_t out[32]);
// The same tag taken piece by piece, for a message too large to hold at once.
class HmacSha256 {
  public:
    explicit HmacSha256(std::span<const std::uint8_t> key);
    ~HmacSha256();
    HmacSha256(const HmacSha256&) = delete;
    HmacSha256& operator=(const HmacSha256&) = delete;
    void update(const void* data, std::size_t size);
    // The tag of everything given; false when the library refused at any step.
    bool final(std::uint8_t out[32]);

  private:
    void* mac_ = nullptr;
    void* ctx_ = nullptr;
    bool ok_ = false;
};
// The SHA-256 of the parts, in order, as one message.
bool sha256_parts(std::span<const CryptoPart> parts, std::uint8_t out[32]);
// Compares two tags in time that does not depend on where they differ.
bool tags_equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t size);
// Fills `out` from the system's random source; false when it cannot.
bool random_fill(void* out, std::size_t size);
// Brings the library up for the rest of the process and keeps it there: it is
// not torn down at exit, so an exit hook may still hash and sign (a session's
// leave datagram). Safe to call more than once; false when it cannot start.
bool crypto_keep_for_process();
