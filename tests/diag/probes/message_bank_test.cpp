// The message bank: a good bank is published where the game's text routines
// read it; damaged banks are refused with their line and leave the game no
// pointer; the dump switch and the dump's cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/probes/message_bank.h"
#include "platform/env.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "tests/support/fresh_process.h"
#include "tests/support/message_bank_builder.h"

namespace {

using message_bank_builder::bank;
using message_bank_builder::put32;

// Adopts banks built in memory and checks the published pointers, the refusals and the dumps. The
// bank is not copied on adoption: the game's globals point into the fixture's own vector, so that
// vector must outlive every use of them. TearDown therefore forgets the bank before the vector is
// destroyed, and also clears the dump switch for the next test.
struct BankTest : ::testing::Test {
    std::vector<u8> bytes;
    void TearDown() override {
        message_bank_forget();
        env_unset("VORNAX_MSG_DUMP");
    }
    // Copies the bank into the member first, because the adopted pointers go into that storage and
    // a caller's vector is often a temporary. Both output streams are captured, so a test can also
    // see that nothing extra was printed.
    bool adopt(const std::vector<u8>& b, std::string* lines = nullptr) {
        bytes = b;
        StderrCapture err;
        StdoutCapture out;
        const bool ok = message_bank_adopt(bytes.data(), u32(bytes.size()), 0x431);
        if (lines) *lines = err.text() + out.text();
        return ok;
    }
};

TEST_F(BankTest, AGoodBankReachesTheTextRoutinesAtItsTexts) {
    std::string lines;
    ASSERT_TRUE(adopt(bank({{1, 2, 255}, {10, 11, 12, 255}, {45, 255}}), &lines)) << lines;
    EXPECT_NE(lines.find("[msg] bank loaded: asset 0x431, base "), std::string::npos) << lines;
    EXPECT_NE(lines.find(", 3 messages, info magic 'INF1', section size 0x2c\n"), std::string::npos) << lines;
    EXPECT_TRUE(message_bank_loaded());
    const MessageGlobals& g = message_globals();
    EXPECT_EQ(g.bank, bytes.data());
    EXPECT_EQ(g.info, bytes.data() + 32);
    EXPECT_EQ(g.entries, bytes.data() + 48);
    // The info section starts at 32 and is 0x2c bytes long, so the next section starts at 76. Its
    // texts follow an 8-byte header, at 84.
    EXPECT_EQ(g.text, bytes.data() + 40 + 0x2c);
    // The game's own message selection reads each message's bytes.
    const std::vector<std::vector<u8>> want = {{1, 2}, {10, 11, 12}, {45}};
    for (u16 id = 0; id < 3; ++id) {
        ASSERT_TRUE(Text::SelectMessage(id)) << id;
        u8 out[16] = {};
        const u32 n = Text::MessageLineBytes(out, sizeof out, 0);
        // The end byte 255 is not part of the returned line, so the wanted bytes leave it out.
        EXPECT_EQ(std::vector<u8>(out, out + n), want[id]) << id;
    }
    EXPECT_FALSE(Text::SelectMessage(3));
}

TEST_F(BankTest, DamagedBanksAreRefusedWithTheirLine) {
    const std::vector<u8> good = bank({{1, 255}, {2, 3, 255}});
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const char* line;
    };
    std::vector<Case> cases;
    {
        std::vector<u8> b = good;
        // The section starts at byte 32, so a size equal to the whole file ends 32 bytes too far.
        put32(b, 36, u32(b.size()));  // the info section runs past the end
        cases.push_back({"a section past the end", b, "its info section runs past the end of the file"});
    }
    {
        std::vector<u8> b = good;
        // Entries are 8 bytes each from byte 48, so message 1's offset is at 56.
        put32(b, 48 + 8, u32(b.size()));  // message 1's text past the end
        cases.push_back({"a text offset past the end", b, "a message's text offset lies past the end of the file"});
    }
    {
        std::vector<u8> b = good;
        b[40] = 200;  // 200 entries in a table of two
        cases.push_back({"a count larger than the table", b, "its message count is larger than its entry table"});
    }
    {
        std::vector<u8> b = good;
        // The entries start 16 bytes into the section, so a size of 8 does not even cover the
        // fields before them.
        put32(b, 36, 8);
        cases.push_back({"an info section smaller than its header", b, "smaller than its own header"});
    }
    // The cut at 40 bytes removes the message count, which starts at byte 40.
    cases.push_back({"a file shorter than its header", std::vector<u8>(good.begin(), good.begin() + 40),
                     "shorter than its header"});
    {
        std::vector<u8> b = good;
        // In 32 bits this offset acts as -16: added to a text base of 84 it would give 68, inside
        // the file, and a plain end check on the sum would pass it.
        put32(b, 48, 0xFFFFFFF0u);  // an offset that wraps a 32-bit sum
        cases.push_back({"a wrapping text offset", b, "text offset lies past the end"});
    }
    for (const Case& c : cases) {
        // Loading a good bank first makes the null checks below mean something: a refusal has to
        // clear the pointers of the earlier bank.
        ASSERT_TRUE(adopt(good)) << "the good bank first";
        std::string lines;
        EXPECT_FALSE(adopt(c.bytes, &lines)) << c.what;
        EXPECT_NE(lines.find("[msg] message file 0x431 ("), std::string::npos) << c.what << "\n" << lines;
        EXPECT_NE(lines.find(c.line), std::string::npos) << c.what << "\n" << lines;
        EXPECT_NE(lines.find("; the message bank did not load\n"), std::string::npos) << c.what;
        // One newline over both streams means the refusal is the whole output, with no loaded line
        // beside it.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << c.what << "\n" << lines;
        EXPECT_FALSE(message_bank_loaded()) << c.what;
        EXPECT_EQ(message_bank().data, nullptr) << c.what;
        EXPECT_EQ(message_globals().text, nullptr) << c.what;
    }
}

TEST_F(BankTest, TheDumpSwitchPicksItsIds) {
    std::vector<std::vector<u8>> texts;
    // Ten messages make ids 0 to 9 valid. The built-in list of "1" then shows both kinds of line:
    // 0, 1, 2 and 8 are dumped, while 42, 131, 100 and 500 are reported out of range.
    for (int i = 0; i < 10; ++i) texts.push_back({u8(i), 255});
    ASSERT_TRUE(adopt(bank(texts)));
    struct Case {
        // "1" and a word that is no number pick the built-in list, "0" picks nothing, and another
        // number or a comma list names the ids itself.
        const char* value;
        std::vector<std::string> want;  // the first word of each dump line, in order
    } const cases[] = {
        {"1", {"id 0:", "id 1:", "id 2:", "id 8:", "dump id 42:", "dump id 131:", "dump id 100:", "dump id 500:"}},
        {"5", {"id 5:"}},
        {"0", {}},
        {"2,9,-1", {"id 2:", "id 9:", "dump id -1:"}},
        {"yes", {"id 0:", "id 1:", "id 2:", "id 8:", "dump id 42:", "dump id 131:", "dump id 100:", "dump id 500:"}},
    };
    for (const Case& c : cases) {
        env_set("VORNAX_MSG_DUMP", c.value);
        StderrCapture err;
        message_dump_switch();
        const std::string text = err.text();
        std::vector<std::string> got;
        // The step of 6 is the length of "[msg] ", so the search moves on past the tag just found.
        for (size_t at = 0; (at = text.find("[msg] ", at)) != std::string::npos; at += 6) {
            const std::string rest = text.substr(at + 6, text.find('\n', at) - at - 6);
            // Keeps the part up to the colon of lines that name an id. The indented bytes and text
            // lines of a dump start with spaces and drop out.
            if (rest.rfind("id ", 0) == 0 || rest.rfind("dump id ", 0) == 0) got.push_back(rest.substr(0, rest.find(':') + 1));
        }
        EXPECT_EQ(got, c.want) << c.value << "\n" << text;
    }
    EXPECT_NE([&] {
        env_set("VORNAX_MSG_DUMP", "1");
        StderrCapture err;
        message_dump_switch();
        return err.text();
    }().find("[msg] dump id 42: out of range (10 messages)\n"),
              std::string::npos);
}

TEST_F(BankTest, TheDumpRendersTheTextAndCutsItAt160Bytes) {
    std::vector<u8> long_text(200, 12);  // "C" each
    long_text.push_back(255);
    // The codes sit at the edges of the ranges: 0 and 9 are digits, 10 and 35 are A and Z, 45 and
    // 70 are a and z, and 77 is the space. 0xFD prints as \n, 0xFE as [FN], and 80, which has no
    // character here, as its hex value {50}.
    ASSERT_TRUE(adopt(bank({{0, 9, 10, 35, 45, 70, 77, 0xFD, 0xFE, 80, 255}, long_text})));
    StderrCapture err;
    message_dump(0);
    message_dump(1);
    const std::string text = err.text();
    EXPECT_NE(text.find("[msg] id 0: entry textOffset=0x0 info=60 00 03 00  text@"), std::string::npos) << text;
    EXPECT_NE(text.find("[msg]   bytes (10): 00 09 0a 23 2d 46 4d fd fe 50 \n"), std::string::npos) << text;
    EXPECT_NE(text.find("[msg]   text : \"09AZaz \\n[FN]{50}\"\n"), std::string::npos) << text;
    // The second text has 200 bytes before its end byte, so the count of 160 shows the cut and not
    // the text's length.
    EXPECT_NE(text.find("[msg]   bytes (160): "), std::string::npos) << text;
    EXPECT_NE(text.find("[msg]   text : \"" + std::string(160, 'C') + "\"\n"), std::string::npos) << text;
}

TEST_F(BankTest, TheDumpReadsNoBytePastTheBank) {
    // A last message without its end byte, at the file's end.
    std::vector<u8> b = bank({{1, 255}, {5, 5, 5}});
    ASSERT_TRUE(adopt(b));
    StderrCapture err;
    message_dump(1);
    // With no 255 to stop at, the count of 3 has to come from the bank's size.
    EXPECT_NE(err.text().find("[msg]   bytes (3): 05 05 05 \n"), std::string::npos) << err.text();
}

TEST_F(BankTest, DumpsWithoutABankOrOutOfRangeSaySo) {
    StderrCapture err;
    // Runs before any bank is adopted, so this call gives the "no bank loaded" line.
    message_dump(0);
    ASSERT_TRUE(adopt(bank({{1, 255}})));
    // With one message id 0 alone is valid, so 1 is the first id past the end and -2 tests the
    // lower side.
    message_dump(1);
    message_dump(-2);
    const std::string text = err.text();
    EXPECT_NE(text.find("[msg] dump id 0: no bank loaded\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[msg] dump id 1: out of range (1 messages)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[msg] dump id -2: out of range (1 messages)\n"), std::string::npos) << text;
}

TEST(MessageAsset, TheLanguagePicksTheFile) {
    // The index is the language. Language 6 lies past the files listed and gets the same file as 0
    // and 1.
    const u32 want[] = {0x431, 0x431, 0x432, 0x433, 0x434, 0x435, 0x431};
    for (u32 language = 0; language < 7; ++language) EXPECT_EQ(message_asset_for_language(language), want[language]);
}

}  // namespace
