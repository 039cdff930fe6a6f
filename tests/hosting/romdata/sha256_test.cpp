// SHA-256 against the system's sha256sum.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hosting/romdata/sha256.h"
#include "tests/support/run_vornax.h"

namespace {

// Writes the bytes to a file and returns the first 64 characters that sha256sum prints, which are
// the digest. Failures come back as words, so the caller's comparison fails and shows them.
std::string sha256sum_of(const TempDir& dir, const std::vector<u8>& bytes) {
    dir.write("buffer.bin", std::string(bytes.begin(), bytes.end()));
    std::string command = "sha256sum " + dir.file("buffer.bin");
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return "popen failed";
    // Zeroed so that copying a fixed 64 characters stays within set bytes even if the output is
    // short.
    char line[200] = {};
    std::string out = std::fgets(line, sizeof line, p) ? std::string(line, 64) : "no output";
    pclose(p);
    return out;
}

// Takes the low byte of one draw for each byte. The callers use fixed seeds, so every run tests
// the same data.
std::vector<u8> random_bytes(std::mt19937& rng, std::size_t size) {
    std::vector<u8> bytes(size);
    for (u8& b : bytes) b = u8(rng());
    return bytes;
}

// Lengths around the padding boundaries (55 leaves room for the length field in
// the same block, 56 does not), whole blocks, a few random ones and a megabyte.
TEST(Sha256, MatchesSha256sum) {
    TempDir dir;
    std::mt19937 rng(1234);
    std::vector<std::size_t> lengths = {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1000000};
    for (int i = 0; i < 6; ++i) lengths.push_back(rng() % 5000);
    for (std::size_t n : lengths) {
        std::vector<u8> bytes = random_bytes(rng, n);
        std::string expected = sha256sum_of(dir, bytes);
        EXPECT_EQ(sha256_hex(bytes.data(), bytes.size()), expected) << n << " bytes";
        char hex[65];
        // Filled with a non-zero character so that the terminator checked below must have been
        // written by the function.
        std::memset(hex, 'x', sizeof hex);
        sha256_digest_hex(bytes.data(), bytes.size(), hex);
        EXPECT_EQ(hex[64], '\0');
        EXPECT_EQ(std::string(hex), expected) << n << " bytes";
    }
}

// Fixed digests that need no outside tool. The first also shows that a null pointer is accepted
// with length 0.
TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256_hex(nullptr, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes leave no room for the length field, so the padding spills into a second
    // block.
    const char* two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(sha256_hex(two_blocks, std::strlen(two_blocks)),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Fed in pieces of every size, including empty ones, the digest is the same.
TEST(Sha256, PiecesGiveTheSameDigest) {
    std::mt19937 rng(99);
    std::vector<u8> bytes = random_bytes(rng, 3000);
    std::string whole = sha256_hex(bytes.data(), bytes.size());
    for (int round = 0; round < 20; ++round) {
        Sha256 h;
        std::size_t at = 0;
        while (at < bytes.size()) {
            // Pieces run from 0 to 129 bytes, so one can end inside a block or span two whole
            // ones.
            std::size_t n = std::min<std::size_t>(rng() % 130, bytes.size() - at);
            h.update(bytes.data() + at, n);
            if (rng() % 4 == 0) h.update(nullptr, 0);
            at += n;
        }
        EXPECT_EQ(sha256_hex(h.finish()), whole) << "round " << round;
    }
}

}  // namespace
