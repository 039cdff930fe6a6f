// The back-to-front decompression of the program and the overlays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/first_run/blz.h"
#include "tests/support/dump_builder.h"

namespace {

std::vector<u8> bytes(std::initializer_list<int> list) {
    std::vector<u8> v;
    for (int b : list) v.push_back(static_cast<u8>(b));
    return v;
}

// A compressed image whose stream (in reading order, first byte first) is
// `stream`, decoding to `decoded` bytes after a plain prefix.
std::vector<u8> hand_made(const std::vector<u8>& prefix, const std::vector<u8>& stream, u32 decoded) {
    std::vector<u8> v = prefix;
    v.insert(v.end(), stream.rbegin(), stream.rend());
    v.resize(v.size() + 8);
    const u32 header = 8, compressed = static_cast<u32>(stream.size()) + header;
    put32(v, v.size() - 8, compressed | header << 24);
    put32(v, v.size() - 4, decoded - compressed);
    return v;
}

TEST(Blz, RoundTripsThroughTheEncoderWithAndWithoutAPlainPrefix) {
    std::vector<u8> plain;
    for (int i = 0; i < 6000; ++i) plain.push_back(static_cast<u8>("abcabcabd"[i % 9] + (i / 500)));
    for (std::size_t prefix : {std::size_t{0}, std::size_t{16}, std::size_t{999}}) {
        std::vector<u8> packed = blz_encode(plain, prefix);
        ASSERT_LT(packed.size(), plain.size());
        std::vector<u8> out;
        std::string error;
        ASSERT_TRUE(blz_decode(packed.data(), packed.size(), out, &error)) << error;
        EXPECT_EQ(out, plain) << "prefix " << prefix;
    }
}

TEST(Blz, StoredPlainDataComesBackUnchanged) {
    std::vector<u8> out;
    std::vector<u8> tiny = bytes({1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(blz_decode(tiny.data(), tiny.size(), out, nullptr));
    EXPECT_EQ(out, tiny);
    std::vector<u8> plain = bytes({9, 9, 9, 9, 0x10, 0, 0, 0x08, 0, 0, 0, 0});  // extra size 0
    ASSERT_TRUE(blz_decode(plain.data(), plain.size(), out, nullptr));
    EXPECT_EQ(out, plain);
}

TEST(Blz, ABackReferenceTooFarAfterTwoBytesCopiesFromDistanceTwo) {
    // Group 1 (flags 0010'0000): literals A and B, a reference of length 3 at
    // distance 0xFFF + 3 (farther than the two bytes made so far), then five
    // literals. Group 2: a reference of length 18 at distance 3, cut short
    // when the output is full.
    std::vector<u8> packed =
        hand_made({}, bytes({0x20, 'A', 'B', 0x0F, 0xFF, 'C', 'D', 'E', 'F', 'G', 0x80, 0xF0, 0x00}), 22);
    std::vector<u8> out;
    std::string error;
    ASSERT_TRUE(blz_decode(packed.data(), packed.size(), out, &error)) << error;
    // The output fills from the top down, so it reads backwards.
    std::string top_down = "ABABACDEFGEFGEFGEFGEFG";
    EXPECT_EQ(std::string(out.rbegin(), out.rend()), top_down);
}

TEST(Blz, DamagedStreamsFailWithTheirReasonAndNeverReadOutside) {
    struct Case {
        const char* name;
        std::vector<u8> data;
        const char* error;
    };
    std::vector<u8> bad_header = bytes({0, 0, 0, 0, 0x10, 0, 0, 0x04, 5, 0, 0, 0});  // header length 4
    std::vector<u8> header_past = bytes({0, 0, 0, 0, 0x0C, 0, 0, 0x40, 5, 0, 0, 0});  // header 64 > size
    std::vector<u8> length_past = bytes({0, 0, 0, 0, 0x40, 0, 0, 0x08, 5, 0, 0, 0});  // compressed 64 > size
    std::vector<u8> header_over_compressed = bytes({0, 0, 0, 0, 0x09, 0, 0, 0x0C, 5, 0, 0, 0});
    const Case cases[] = {
        {"header below 8", bad_header, "overlay 0 has an unreadable compression header"},
        {"header past the data", header_past, "overlay 0 has an unreadable compression header"},
        {"compressed length past the data", length_past, "overlay 0 has an unreadable compression header"},
        {"header longer than the compressed span", header_over_compressed,
         "overlay 0 has an unreadable compression header"},
        {"no flag byte left", hand_made({}, bytes({0x00, 'A'}), 20), "overlay 0 ended mid-stream"},
        {"reference cut short", hand_made({}, bytes({0x80, 0x00}), 20), "overlay 0 ended mid-stream"},
        {"reference before two bytes", hand_made({}, bytes({0x40, 'A', 0x00, 0x00}), 20),
         "overlay 0 back-references data that is not there yet"},
    };
    for (const Case& c : cases) {
        std::vector<u8> out = bytes({7});
        std::string error;
        // An exact-size heap copy lets the sanitizer build catch any read outside.
        std::vector<u8> data(c.data);
        EXPECT_FALSE(blz_decode(data.data(), data.size(), out, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(out, bytes({7})) << c.name << ": output untouched";
    }
    std::string error;
    std::vector<u8> out;
    std::vector<u8> cut = hand_made({}, bytes({0x00, 'A'}), 20);
    EXPECT_FALSE(blz_decode(cut.data(), cut.size(), out, &error, "overlay 5"));
    EXPECT_EQ(error, "overlay 5 ended mid-stream");
}

// A stream that decodes to `decoded` bytes of "ABC" repeated: three literals,
// then references of 18 bytes at distance 3 (the last one cut short).
std::vector<u8> repeating(u32 decoded) {
    std::vector<u8> stream = {0x1F, 'A', 'B', 'C'};
    u32 made = 3;
    int in_group = 3;
    std::size_t flag_at = 0;
    while (made < decoded) {
        if (in_group == 8) {
            flag_at = stream.size();
            stream.push_back(0);
            in_group = 0;
        }
        stream[flag_at] |= static_cast<u8>(0x80 >> in_group);
        stream.push_back(0xF0);
        stream.push_back(0x00);
        ++in_group;
        made += 18;
    }
    return hand_made({}, stream, decoded);
}

TEST(Blz, AnImageLargerThanItsMemoryIsRefusedBeforeItIsDecoded) {
    // Exactly the console's main memory decodes; one byte more does not.
    std::vector<u8> fits = repeating(static_cast<u32>(kBlzImageLimit));
    std::vector<u8> out;
    std::string error;
    ASSERT_TRUE(blz_decode(fits.data(), fits.size(), out, &error)) << error;
    ASSERT_EQ(out.size(), kBlzImageLimit);
    EXPECT_EQ(std::string(out.rbegin(), out.rbegin() + 6), "ABCABC");

    std::vector<u8> over = repeating(static_cast<u32>(kBlzImageLimit) + 1);
    out = bytes({7});
    EXPECT_FALSE(blz_decode(over.data(), over.size(), out, &error));
    EXPECT_EQ(error, "overlay 0 claims 4194305 bytes once decoded, more than the 4194304 bytes of console memory "
                     "it is loaded into");
    EXPECT_EQ(out, bytes({7}));

    // A caller's own limit (the room from the load address to the end of memory).
    std::vector<u8> small = repeating(1000);
    EXPECT_TRUE(blz_decode(small.data(), small.size(), out, &error, "overlay 3", 1000)) << error;
    EXPECT_FALSE(blz_decode(small.data(), small.size(), out, &error, "overlay 3", 999));
    EXPECT_EQ(error, "overlay 3 claims 1000 bytes once decoded, more than the 999 bytes of console memory it is "
                     "loaded into");
}

TEST(Blz, AFooterClaimingMoreThanItsStreamCanMakeFailsAtOnce) {
    // 64 bytes that claim 0xF0000000 bytes more: no stream of 56 bytes makes
    // that, so nothing is allocated or filled.
    std::vector<u8> data(64, 0);
    put32(data, 56, 64 | 8u << 24);
    put32(data, 60, 0xF0000000u);
    std::vector<u8> out = bytes({7});
    std::string error;
    EXPECT_FALSE(blz_decode(data.data(), data.size(), out, &error, "overlay 0", ~std::size_t{0}));
    EXPECT_EQ(error, "overlay 0 ended mid-stream");
    EXPECT_EQ(out, bytes({7}));
}

}  // namespace
