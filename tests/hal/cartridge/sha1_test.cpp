// SHA-1 against the RFC 3174 test vectors, HMAC-SHA1 against RFC 2202, the
// error rules of the reference interface and the overlay-table digest check.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hal/cartridge/sha1.h"
#include "hal/cartridge/sys_lib.h"

namespace {

// Prints exactly 20 bytes as lowercase pairs, so the result is 40 characters and compares directly
// with the literals below; two has room for two digits and the terminator snprintf adds.
std::string hex(const u8* digest) {
    std::string out;
    char two[3];
    for (int i = 0; i < 20; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        out += two;
    }
    return out;
}

// Each case feeds its text repeat times into one context, so the hashed message is the
// concatenation: the last case is 64 characters ten times, 640 bytes.
TEST(Sha1, Rfc3174Vectors) {
    struct Case {
        std::string text;
        int repeat;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"0123456701234567012345670123456701234567012345670123456701234567", 10,
         "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
    };
    for (const Case& c : cases) {
        Sha1Context context;
        ASSERT_EQ(sha1_init(&context), SHA1_OK);
        // The digest must not depend on how the message is cut into calls. The third case arrives
        // as a million one-byte calls and fills SHA-1's 64-byte block 15625 times.
        for (int i = 0; i < c.repeat; ++i) ASSERT_EQ(sha1_input(&context, c.text.data(), u32(c.text.size())), SHA1_OK);
        u8 digest[20];
        ASSERT_EQ(sha1_result(&context, digest), SHA1_OK);
        EXPECT_EQ(hex(digest), c.digest) << c.text;
        ASSERT_EQ(sha1_result(&context, digest), SHA1_OK);  // every call gives the digest again
        EXPECT_EQ(hex(digest), c.digest);
    }
}

TEST(Sha1, ErrorRules) {
    Sha1Context context;
    u8 digest[20];
    EXPECT_EQ(sha1_init(nullptr), SHA1_NULL);
    sha1_init(&context);
    // A null pointer is accepted only because the length is 0; the next call, with length 3, is
    // refused.
    EXPECT_EQ(sha1_input(&context, nullptr, 0), SHA1_OK);
    EXPECT_EQ(sha1_input(&context, nullptr, 3), SHA1_NULL);
    EXPECT_EQ(sha1_result(&context, nullptr), SHA1_NULL);
    sha1_result(&context, digest);
    // Once the digest has been taken the context accepts no more input. The refused call also
    // spoils it: the next sha1_result fails, although asking twice in a row succeeds in the vector
    // test.
    EXPECT_EQ(sha1_input(&context, "x", 1), SHA1_STATE_ERROR);
    EXPECT_EQ(sha1_result(&context, digest), SHA1_STATE_ERROR);
}

TEST(Sha1, HmacRfc2202Vectors) {
    struct Case {
        std::string key, data;
        const char* digest;
    };
    // The 80-byte keys exceed the 64-byte block, so HMAC hashes them first; the shorter keys are
    // used as they are.
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const Case& c : cases) {
        u8 digest[20] = {};
        hmac_sha1(digest, c.data.data(), u32(c.data.size()), c.key.data(), u32(c.key.size()));
        EXPECT_EQ(hex(digest), c.digest) << c.data;
    }
    // Empty data or a null key makes hmac_sha1 return without writing, so the array keeps its 20
    // zero bytes.
    u8 untouched[20] = {};
    hmac_sha1(untouched, "data", 0, "key", 3);
    hmac_sha1(untouched, "data", 4, nullptr, 3);
    EXPECT_EQ(hex(untouched), std::string(40, '0'));
}

TEST(Sha1, OverlayTableDigestAndVariant) {
    u8 table[64];
    for (int i = 0; i < 64; ++i) table[i] = u8(i * 7);
    u8 expected[20];
    hmac_sha1(expected, table, 64, sys_digest_key, 64);
    EXPECT_TRUE(overlay_table_digest_ok(expected, table, 64));
    // One changed bit must break the match; the same XOR two lines on restores the table for the
    // variant half.
    table[3] ^= 1;
    EXPECT_FALSE(overlay_table_digest_ok(expected, table, 64));
    table[3] ^= 1;

    // Under the variant the rows' reserved words do not count, and the table
    // is left as it was.
    bool was = sha1_variant_set(true);
    u8 with_variant[20];
    hmac_sha1(with_variant, table, 64, sys_digest_key, 64);
    // Bytes 28 and 63 lie in the last words of the two 32-byte rows, 28..31 and 60..63. Byte 0,
    // changed further down, lies outside them and must still count.
    table[28] ^= 0xFF;
    table[63] ^= 0xFF;
    EXPECT_TRUE(overlay_table_digest_ok(with_variant, table, 64));
    EXPECT_EQ(table[28], u8((28 * 7) ^ 0xFF));
    table[0] ^= 1;
    EXPECT_FALSE(overlay_table_digest_ok(with_variant, table, 64));
    // The variant is a global switch, so the earlier setting goes back for the tests that follow.
    sha1_variant_set(was);
}

}  // namespace
