// The tables of system entry points: loading by name, a missing library or
// entry point reported by its first user, and the self-test reporters.
#include <gtest/gtest.h>

#include <string>

#include "frontend/lobby/server_profile.h"
#include "frontend/lobby/service_tables.h"

namespace {

TEST(ServiceTables, LoadEveryEntryPointFromTheirLibraries) {
    EXPECT_TRUE(WinHttpApi::load().complete());
    EXPECT_TRUE(WinsockApi::load().complete());
    Crypt32Api crypt32 = Crypt32Api::load();
    EXPECT_TRUE(crypt32.can_protect());
    EXPECT_TRUE(crypt32.can_code());
    EXPECT_TRUE(CryptoProviderApi::load().complete());
}

TEST(ServiceTables, AMissingLibraryLeavesEverySlotEmptyWithoutFailing) {
    // No library has this name, so each load below must return a table of null slots instead of
    // throwing.
    const char* missing = "libvornax-no-such-library.so";
    EXPECT_FALSE(WinHttpApi::load(missing).complete());
    EXPECT_EQ(WinHttpApi::load(missing).easy_init, nullptr);
    EXPECT_FALSE(WinsockApi::load(missing).complete());
    Crypt32Api crypt32 = Crypt32Api::load(missing);
    EXPECT_FALSE(crypt32.can_code());
    // The first user of the protection table reports it.
    try {
        profile_unprotect(crypt32, "/nonexistent", "AAAA");
        // ADD_FAILURE records a failure without throwing, so the catch below can't swallow it; an
        // exception of another type still fails the test.
        ADD_FAILURE() << "opened a copy without the library";
    } catch (const LobbyError& e) {
        EXPECT_STREQ(e.what(), "Reinstall the server profile on this Windows account");
    }
    std::vector<unsigned char> out;
    // AAAA is well-formed Base64 for three zero bytes, so only the missing library can make this
    // false.
    EXPECT_FALSE(base64_decode_strict(crypt32, "AAAA", out));
}

TEST(ServiceTables, StrictBase64TakesOneTextPerValue) {
    Crypt32Api api = Crypt32Api::load();
    // QQ== and QR== both carry the byte 0x41 and differ only in the four bits left over, which
    // must be zero; QUJ= likewise sets a spare bit that QUI= leaves clear. The other refusals are
    // a short group, excess or misplaced padding, a line end, empty text and the dash of the URL
    // alphabet.
    const struct {
        const char* text;
        bool ok;
        std::size_t size;
    } cases[] = {
        {"QUJD", true, 3}, {"QUI=", true, 2}, {"QQ==", true, 1}, {"QR==", false, 0}, {"QUJ=", false, 0},
        {"QUJ", false, 0}, {"Q===", false, 0}, {"QU=D", false, 0}, {"QUJD\n", false, 0}, {"", false, 0},
        {"QU-D", false, 0},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> out;
        EXPECT_EQ(base64_decode_strict(api, c.text, out), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(out.size(), c.size) << c.text;
    }
}

TEST(ServiceTables, TablesMoveTheirSocketAndKeyWithThem) {
    WinsockApi a = WinsockApi::load();
    a.socket = a.socket_open(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(a.socket, 0);
    // Kept aside because the move resets a.socket to -1; without that reset, two tables would hold
    // one descriptor.
    const int fd = a.socket;
    WinsockApi b(std::move(a));
    EXPECT_EQ(a.socket, -1);
    EXPECT_EQ(b.socket, fd);
    b.close_socket();
    EXPECT_EQ(b.socket, -1);
    b.close_socket();  // twice is safe
}

TEST(SelfTestReporters, OneFailedCheckFailsTheWholeTest) {
    social_test_begin();
    testing::internal::CaptureStderr();
    social_test_report("first", true);
    social_test_report("second", false);
    // A pass after the failure shows that the result sticks instead of following the latest
    // report.
    social_test_report("third", true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[social-test] PASS first\n[social-test] FAIL second\n[social-test] PASS third\n");
    EXPECT_FALSE(social_test_passed());
    // Starting again must clear the recorded failure.
    social_test_begin();
    EXPECT_TRUE(social_test_passed());

    bind_test_begin();
    testing::internal::CaptureStderr();
    bind_test_report("keys", true);
    // Asked in mid-run, the result covers the reports so far.
    EXPECT_TRUE(bind_test_passed());
    bind_test_report("pads", false);
    bind_test_report("more", true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[bind-test] PASS keys\n[bind-test] FAIL pads\n[bind-test] PASS more\n");
    EXPECT_FALSE(bind_test_passed());
    EXPECT_TRUE(social_test_passed());  // the two tests keep results of their own
}

}  // namespace
