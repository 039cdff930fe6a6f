/*
 * Hashes byte streams with SHA-1 and builds HMAC-SHA1 on top. Bytes collect in the context's
 * 64-byte block, which is compressed into the five state words whenever it fills; asking for the
 * digest pads and compresses what is left. A context is initialised, fed and then read, and takes
 * no more data until it is initialised again. One process-wide switch alters the compression for
 * every context.
 */
#include "hal/cartridge/sha1.h"

#include <cstring>

namespace {

bool g_variant = false;

// The count must be 1 to 31: a count of 0 would shift right by 32, which is undefined for a 32-bit
// value.
u32 rotl(u32 value, int bits) { return (value << bits) | (value >> (32 - bits)); }

void process_block(Sha1Context* c) {
    static const u32 K[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    u8 saved[8] = {};
    // The two words are zeroed in the block itself and put back after the compression, so the
    // block keeps its bytes.
    if (g_variant) {
        std::memcpy(saved, c->block + 28, 4);
        std::memcpy(saved + 4, c->block + 60, 4);
        std::memset(c->block + 28, 0, 4);
        std::memset(c->block + 60, 0, 4);
    }
    u32 w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = (u32(c->block[t * 4]) << 24) | (u32(c->block[t * 4 + 1]) << 16) | (u32(c->block[t * 4 + 2]) << 8) |
               c->block[t * 4 + 3];
    }
    for (int t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    u32 a = c->intermediate[0], b = c->intermediate[1], cc = c->intermediate[2], d = c->intermediate[3],
        e = c->intermediate[4];
    for (int t = 0; t < 80; ++t) {
        u32 f;
        if (t < 20) f = (b & cc) | (~b & d);
        else if (t < 40 || t >= 60) f = b ^ cc ^ d;
        else f = (b & cc) | (b & d) | (cc & d);
        u32 temp = rotl(a, 5) + f + e + w[t] + K[t / 20];
        e = d;
        d = cc;
        cc = rotl(b, 30);
        b = a;
        a = temp;
    }
    c->intermediate[0] += a;
    c->intermediate[1] += b;
    c->intermediate[2] += cc;
    c->intermediate[3] += d;
    c->intermediate[4] += e;
    if (g_variant) {
        std::memcpy(c->block + 28, saved, 4);
        std::memcpy(c->block + 60, saved + 4, 4);
    }
    c->block_index = 0;
}

void pad_message(Sha1Context* c) {
    c->block[c->block_index++] = 0x80;
    // The length needs the last 8 bytes. A tail of 55 message bytes brings the index to 56 and one
    // block suffices; a tail of 56 brings it to 57, so this block is zero-filled and compressed
    // and the length goes into a second.
    if (c->block_index > 56) {
        while (c->block_index < 64) c->block[c->block_index++] = 0;
        process_block(c);
    }
    while (c->block_index < 56) c->block[c->block_index++] = 0;
    for (int i = 0; i < 4; ++i) c->block[56 + i] = u8(c->length_high >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) c->block[60 + i] = u8(c->length_low >> (24 - 8 * i));
    process_block(c);
}

}  // namespace

bool sha1_variant_set(bool on) {
    bool previous = g_variant;
    g_variant = on;
    return previous;
}

int sha1_init(Sha1Context* c) {
    if (!c) return SHA1_NULL;
    std::memset(c, 0, sizeof *c);
    c->intermediate[0] = 0x67452301;
    c->intermediate[1] = 0xEFCDAB89;
    c->intermediate[2] = 0x98BADCFE;
    c->intermediate[3] = 0x10325476;
    c->intermediate[4] = 0xC3D2E1F0;
    return SHA1_OK;
}

int sha1_input(Sha1Context* c, const void* data, u32 length) {
    if (length == 0) return SHA1_OK;
    if (!c || !data) return SHA1_NULL;
    if (c->computed) {
        c->corrupted = SHA1_STATE_ERROR;
        return SHA1_STATE_ERROR;
    }
    if (c->corrupted) return c->corrupted;
    const u8* p = static_cast<const u8*>(data);
    while (length-- && !c->corrupted) {
        c->block[c->block_index++] = *p++;
        c->length_low += 8;
        // The count is in bits, so the low word wraps to 0 after 2^29 bytes and carries into the
        // high word.
        if (c->length_low == 0 && ++c->length_high == 0) c->corrupted = SHA1_TOO_LONG;
        if (c->block_index == 64) process_block(c);
    }
    return c->corrupted;
}

int sha1_result(Sha1Context* c, u8 digest[20]) {
    if (!c || !digest) return SHA1_NULL;
    if (c->corrupted) return c->corrupted;
    // Padding happens once; a second call reads the same digest from the kept state words.
    if (!c->computed) {
        pad_message(c);
        std::memset(c->block, 0, sizeof c->block);
        c->length_low = 0;
        c->length_high = 0;
        c->computed = 1;
    }
    for (int i = 0; i < 20; ++i) digest[i] = u8(c->intermediate[i / 4] >> (24 - 8 * (i % 4)));
    return SHA1_OK;
}

void hmac_sha1(u8 digest[20], const void* data, u32 data_length, const void* key, u32 key_length) {
    if (!digest || !data || !key || data_length == 0 || key_length == 0) return;
    u8 key_block[64] = {};
    // A key over 64 bytes is replaced by its 20-byte digest, followed by 44 zero bytes.
    if (key_length > 64) {
        Sha1Context c;
        sha1_init(&c);
        sha1_input(&c, key, key_length);
        sha1_result(&c, key_block);
    } else {
        std::memcpy(key_block, key, key_length);
    }
    u8 pad[64];
    for (int i = 0; i < 64; ++i) pad[i] = key_block[i] ^ 0x36;
    u8 inner[20];
    Sha1Context c;
    sha1_init(&c);
    // The pad fills exactly one block, so the data starts on a block boundary, where 32-byte rows
    // line up with the variant's words.
    sha1_input(&c, pad, 64);
    sha1_input(&c, data, data_length);
    sha1_result(&c, inner);
    for (int i = 0; i < 64; ++i) pad[i] = key_block[i] ^ 0x5C;
    sha1_init(&c);
    sha1_input(&c, pad, 64);
    sha1_input(&c, inner, 20);
    sha1_result(&c, digest);
}
