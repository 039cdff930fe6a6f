/*
 * Hashes data with SHA-256 in pieces of any size and renders digests as hexadecimal. update keeps
 * up to 63 leftover bytes in buffer_ and hands each full 64-byte block to block, which folds it
 * into state_; finish sends the padding and the bit length through update as well, then reads the
 * digest out of state_. Nothing resets the object afterwards, so each message needs a new Sha256,
 * which is how the one-shot sha256 uses it.
 */
#include "hosting/romdata/sha256.h"

#include <cstring>

namespace {
constexpr u32 kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must stay within 1 to 31: at 0 the left shift would be by 32 bits, which is undefined for a
// u32.
inline u32 rotr(u32 x, int n) { return (x >> n) | (x << (32 - n)); }
}  // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::block(const u8* p) {
    u32 w[64];
    for (int i = 0; i < 16; ++i) w[i] = u32(p[4 * i]) << 24 | u32(p[4 * i + 1]) << 16 | u32(p[4 * i + 2]) << 8 | p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        u32 s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        u32 s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    u32 a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    u32 e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int i = 0; i < 64; ++i) {
        u32 t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        u32 t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The shift runs from h down to a so that each register still reads its neighbour's old
        // value; e takes the old d before d is overwritten.
        h = g; g = f; f = e; e = d + t1;
        d = c; c = b; b = a; a = t1 + t2;
    }
    state_[0] += a; state_[1] += b; state_[2] += c; state_[3] += d;
    state_[4] += e; state_[5] += f; state_[6] += g; state_[7] += h;
}

void Sha256::update(const void* data, std::size_t size) {
    const u8* p = static_cast<const u8*>(data);
    total_ += size;
    if (size == 0) return;  // data may be null then
    if (used_) {
        // With 60 bytes held and 10 arriving, take is 4: the block is completed and hashed, and
        // the other 6 bytes end up at the start of the buffer.
        std::size_t take = size < 64 - used_ ? size : 64 - used_;
        std::memcpy(buffer_ + used_, p, take);
        used_ += take;
        p += take;
        size -= take;
        if (used_ < 64) return;
        block(buffer_);
        used_ = 0;
    }
    for (; size >= 64; p += 64, size -= 64) block(p);
    std::memcpy(buffer_, p, size);
    used_ = size;
}

std::array<u8, 32> Sha256::finish() {
    // Read before any padding goes in, because update adds the padding to total_ too.
    u64 bits = total_ * 8;
    u8 pad[72] = {0x80};
    // Pads to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes held that takes 53; with
    // 60 held it takes 60, spilling into a second block. The largest case, 56 held, takes 64,
    // which fits in pad.
    std::size_t pad_len = (used_ < 56 ? 56 : 120) - used_;
    update(pad, pad_len);
    u8 length[8];
    for (int i = 0; i < 8; ++i) length[i] = u8(bits >> (56 - 8 * i));
    update(length, 8);
    std::array<u8, 32> out;
    // Most significant byte first, the same order in which block loads its words.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = u8(state_[i] >> (24 - 8 * j));
    return out;
}

std::array<u8, 32> sha256(const void* data, std::size_t size) {
    Sha256 h;
    h.update(data, size);
    return h.finish();
}

std::string sha256_hex(const std::array<u8, 32>& digest) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (u8 b : digest) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string sha256_hex(const void* data, std::size_t size) { return sha256_hex(sha256(data, size)); }

void sha256_digest_hex(const void* data, std::size_t length, char out[65]) {
    static const char* digits = "0123456789abcdef";
    std::array<u8, 32> digest = sha256(data, length);
    for (int i = 0; i < 32; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[64] = '\0';
}
