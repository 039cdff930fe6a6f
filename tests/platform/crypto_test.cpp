// The keyed tag, the hash, random bytes, the program's own image, and atomic
// replacement from parts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/crypto.h"
#include "platform/program_image.h"
#include "tests/support/run_vornax.h"

namespace {

// Checks the keyed tag and hash against known answers, the comparison and random bytes, the
// program's own address range, and file replacement from several parts. Binary results pass
// through hex_of(), so a mismatch prints as readable text. The exit-hook test works as a chain in
// a child process: keep_then_exit() keeps the library, registers sign_at_exit() and exits, and the
// hook's own status tells the test whether signing still worked.
std::string hex_of(const std::uint8_t* bytes, std::size_t size) {
    std::string text;
    char pair[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// The published HMAC-SHA-256 test vectors (RFC 4231, cases 1, 2 and 6), each
// fed as one part and as several.
TEST(Crypto, TheTagMatchesThePublishedVectors) {
    struct Case {
        // The keys are shorter than, and in the last case longer than, SHA-256's 64-byte block.
        // HMAC hashes a key of 131 bytes down before using it.
        std::vector<std::uint8_t> key;
        std::string message;
        const char* tag;
    } cases[] = {
        {std::vector<std::uint8_t>(20, 0x0b), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {{'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::vector<std::uint8_t>(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const Case& c : cases) {
        std::uint8_t tag[32];
        const CryptoPart whole{c.message.data(), c.message.size()};
        ASSERT_TRUE(hmac_sha256(c.key, std::span<const CryptoPart>(&whole, 1), tag));
        EXPECT_EQ(hex_of(tag, 32), c.tag) << c.message;
        const std::size_t half = c.message.size() / 2;
        // Where the message is cut must not matter: "Hi There" becomes "Hi T", an empty part with
        // a null pointer, and "here", and has to give the same tag as the whole.
        const CryptoPart parts[] = {{c.message.data(), half}, {nullptr, 0}, {c.message.data() + half, c.message.size() - half}};
        ASSERT_TRUE(hmac_sha256(c.key, parts, tag));
        EXPECT_EQ(hex_of(tag, 32), c.tag) << c.message << " in parts";
    }
}

TEST(Crypto, TheHashAndTheComparisonAndRandomBytes) {
    std::uint8_t digest[32];
    const CryptoPart abc{"abc", 3};
    ASSERT_TRUE(sha256_parts(std::span<const CryptoPart>(&abc, 1), digest));
    EXPECT_EQ(hex_of(digest, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::uint8_t other[32];
    std::memcpy(other, digest, 32);
    EXPECT_TRUE(tags_equal(digest, other, 32));
    // One flipped bit in the last byte is the hardest difference to notice for a comparison that
    // stops early.
    other[31] ^= 1;
    EXPECT_FALSE(tags_equal(digest, other, 32));
    std::uint8_t a[32] = {}, b[32] = {};
    ASSERT_TRUE(random_fill(a, sizeof a));
    ASSERT_TRUE(random_fill(b, sizeof b));
    // Both buffers start as zeros, so a fill that reports success but writes nothing leaves them
    // equal and fails here. Two random 32-byte values match with a chance of 1 in 2^256.
    EXPECT_NE(std::memcmp(a, b, 32), 0);
}

TEST(ProgramImage, TheLinkerGaveTheProgramABuildIdentity) {
    const std::string identity = program_build_identity();
    EXPECT_EQ(identity.rfind("build-id ", 0), 0u) << identity;
    // The prefix "build-id " is 9 characters and 20 bytes print as 40 hex digits, 49 in all.
    EXPECT_EQ(identity.size(), 9u + 40u) << "a 20-byte note in hex";
    EXPECT_LT(identity.size(), 64u) << "fits the header's field with its NUL";
    const ProgramImageRange range = program_image_range();
    static int in_data = 0;
    // A function's address stands for the code and a static's address for the data; both must fall
    // inside the half-open range of the loaded image.
    const auto code = reinterpret_cast<std::uintptr_t>(&program_build_identity);
    const auto data = reinterpret_cast<std::uintptr_t>(&in_data);
    EXPECT_TRUE(code >= range.base && code < range.base + range.size);
    EXPECT_TRUE(data >= range.base && data < range.base + range.size);
    bool found_data = false;
    for (const ProgramSection& s : program_writable_sections())
        if (data >= s.address && data < s.address + s.size) found_data = true;
    EXPECT_TRUE(found_data) << "a writable section holds a static";
}

// A hook registered at exit before the library's first use still signs: the
// library kept for the process is not torn down under it. The child's first
// tag is taken after the hook is registered, which is the order in which the
// library would register its own clean-up after the hook and run it first.
void sign_at_exit() {
    const std::uint8_t key[4] = {'J', 'e', 'f', 'e'};
    const char message[] = "what do ya want for nothing?";
    // sizeof counts the closing NUL, which is not part of the signed message: 29 - 1 = 28 bytes.
    const CryptoPart part{message, sizeof message - 1};
    std::uint8_t tag[32] = {};
    const bool ok = hmac_sha256(key, std::span<const CryptoPart>(&part, 1), tag);
    std::fflush(stderr);
    // Ends the process from inside the exit hook, where calling exit() again would be undefined.
    // This status replaces the 0 given to std::exit(); 3 means the tag failed or was wrong.
    std::_Exit(ok && hex_of(tag, sizeof tag) == "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"
                   ? 0
                   : 3);
}

void keep_then_exit() {
    // Codes 4 and 5 tell a failed keep and a failed first tag apart from the hook's own 3.
    if (!crypto_keep_for_process()) std::_Exit(4);
    std::atexit(sign_at_exit);
    std::uint8_t tag[32];
    const std::uint8_t key[1] = {1};
    const CryptoPart part{"x", 1};
    if (!hmac_sha256(key, std::span<const CryptoPart>(&part, 1), tag)) std::_Exit(5);
    std::exit(0);
}

TEST(Crypto, AnExitHookStillSignsWhenTheLibraryIsKeptForTheProcess) {
    // The threadsafe style runs the test program afresh for the child, so library use by earlier
    // tests does not disturb the order being tested.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(keep_then_exit(), ::testing::ExitedWithCode(0), "");
}

TEST(AtomicReplace, PartsAreWrittenInOrderAndAFailureKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("parts.bin");
    const AtomicPart parts[] = {{"head", 4}, {nullptr, 0}, {"-body-", 6}, {"tail", 4}};
    ASSERT_TRUE(atomic_replace_parts(path, parts));
    EXPECT_EQ(dir.read("parts.bin"), "head-body-tail");
    for (const char* point : {"open", "write", "fsync", "rename"}) {
        // Set again before each attempt, as it arms a failure for the next replacement only.
        atomic_replace_fail_next(point);
        const AtomicPart next[] = {{"other", 5}};
        std::string error;
        EXPECT_FALSE(atomic_replace_parts(path, next, &error)) << point;
        EXPECT_EQ(dir.read("parts.bin"), "head-body-tail") << point;
        // The folder must hold just the old file, so a failed attempt has to remove its temporary
        // one.
        EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"parts.bin"}) << point;
    }
}

}  // namespace
