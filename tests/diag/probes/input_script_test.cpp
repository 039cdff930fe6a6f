// The scripted input: the script's entries and lines for a table of texts,
// and the bits merged into the local player's pad state over a run of frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diag/probes/probe_input.h"
#include "platform/env.h"
#include "src/framework/soft_reset.h"
#include "tests/support/fresh_process.h"

namespace {

// Feeds texts to the input script through its environment variable and checks the parsed entries,
// the printed lines and the bits merged into the pad state. The variable must be set before
// probe_input_parse runs, so parse does both and returns a copy of the result. The parsed script
// lives in the probe and outlasts a call, which is why the merge test ends by parsing an unset
// variable. The last test covers the separate message switch.
struct Parsed {
    std::vector<ProbeScriptEntry> entries;
    std::string lines;
};

// A null text unsets the variable while "" sets it to an empty value, so the table can test both.
// The entries are copied out because the next parse replaces them.
Parsed parse(const char* text) {
    if (text)
        env_set("VORNAX_PROBE_INPUT", text);
    else
        env_unset("VORNAX_PROBE_INPUT");
    StderrCapture err;
    probe_input_parse();
    Parsed p;
    p.entries.assign(probe_input_entries(), probe_input_entries() + probe_input_count());
    p.lines = err.text();
    return p;
}

// Entry i sits at frame 10 * i, so entries(3) gives "0:A,10:A,20:A" and a frame number tells which
// entry was kept.
std::string entries(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(10 * i) + ":A";
    return s;
}

TEST(InputScript, GivesTheEntriesAndLinesOfEachText) {
    // A single frame gives equal first and last. Masks are joined by OR: RIGHT 0x010 and B 0x002
    // give 0x012. An unknown button keeps its entry with mask 0 and still gets the summary, while
    // a syntax error keeps the entries before it and drops the summary.
    struct Case {
        const char* text;
        std::vector<ProbeScriptEntry> want;
        std::vector<std::string> lines;  // each must be printed
        bool summary;
    } const cases[] = {
        {"120:A", {{120, 120, 0x001}}, {"  [inprobe]   f120..120 bits 0x001\n", "1 scripted press\n"}, true},
        {"100-130:RIGHT+B", {{100, 130, 0x012}}, {"  [inprobe]   f100..130 bits 0x012\n"}, true},
        {"10:up,20:U,30:d+DOWN", {{10, 10, 0x040}, {20, 20, 0x040}, {30, 30, 0x080}}, {"3 scripted presses\n"}, true},
        {"5:SELECTED", {{5, 5, 0}}, {"  [inprobe] unknown button \"SELECTE\"\n"}, true},
        {"7:select+start+left+l+r+x+y", {{7, 7, 0xF2C}}, {}, true},
        {"50A", {}, {"  [inprobe] expected ':' at \"A\"\n"}, false},
        {"1:A,zz:B", {{1, 1, 0x001}}, {"  [inprobe] bad frame at \"zz:B\"\n"}, false},
        {"4-:A", {}, {"  [inprobe] bad frame at \":A\"\n"}, false},
        {"", {}, {}, false},
        {nullptr, {}, {}, false},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.text);
        const std::string label = c.text ? c.text : "(unset)";
        // This must stop the test on a mismatch, since the loop below indexes the parsed entries
        // by the wanted count.
        ASSERT_EQ(p.entries.size(), c.want.size()) << label << "\n" << p.lines;
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(p.entries[i].first, c.want[i].first) << label;
            EXPECT_EQ(p.entries[i].last, c.want[i].last) << label;
            EXPECT_EQ(p.entries[i].mask, c.want[i].mask) << label;
        }
        for (const std::string& line : c.lines) EXPECT_NE(p.lines.find(line), std::string::npos) << label << "\n" << p.lines;
        EXPECT_EQ(p.lines.find("VORNAX_PROBE_INPUT:") != std::string::npos, c.summary) << label << "\n" << p.lines;
    }
    // One and six entries over the limit of 64. The last one kept is index 63 at frame 630, and
    // the first one dropped would be at frame 640.
    for (int n : {65, 70}) {
        const Parsed many = parse(entries(n).c_str());
        ASSERT_EQ(many.entries.size(), 64u) << n;
        EXPECT_EQ(many.entries[63].first, 630) << n;
        EXPECT_NE(many.lines.find("64 scripted presses\n"), std::string::npos) << n;
        EXPECT_EQ(many.lines.find("f640.."), std::string::npos) << n;
    }
    env_unset("VORNAX_PROBE_INPUT");
}

TEST(InputScript, TheButtonWordsCompareTheirFirstSevenLetters) {
    StderrCapture err;
    EXPECT_EQ(probe_button_mask("Right", 5), 0x010);
    EXPECT_EQ(probe_button_mask("SELECTED", 8), 0);
    // The length ends the word, not the terminator, so only the A of "A+B" is read.
    EXPECT_EQ(probe_button_mask("A+B", 1), 0x001);
    EXPECT_EQ(probe_button_mask("", 0), 0);
    EXPECT_NE(err.text().find("unknown button \"SELECTE\""), std::string::npos);
}

// Copies the bytes, so the address needs no u16 alignment.
u16 word(const u8* at) {
    u16 v;
    std::memcpy(&v, at, 2);
    return v;
}

// Frames 99 to 132 under "100-130:RIGHT+B,120:A": the held and pressed words of
// the local player's slot (0) and its controller record's pressed word, each
// frame from a pad that holds X of its own.
TEST(InputScript, MergesTheScriptedBitsIntoTheLocalPadStateFrameByFrame) {
    parse("100-130:RIGHT+B,120:A");
    for (s32 f = 99; f <= 132; ++f) {
        u8* pad = PadState_Block();
        ASSERT_NE(pad, nullptr);
        // Both blocks are cleared on every frame, so a bit found below was written by this frame's
        // call and is not left from an earlier one.
        std::memset(pad, 0, kPadStateBytes);
        u8* record = PlayerTable_GameRecord(0);
        ASSERT_NE(record, nullptr);
        std::memset(record, 0, kPlayerGameRecordBytes);
        const u16 own = 0x400;
        std::memcpy(pad, &own, 2);
        probe_input_apply(f);
        // The entries overlap at frame 120, where the held word is 0x012 | 0x001 = 0x013.
        const u16 held = (f >= 100 && f <= 130 ? 0x012 : 0) | (f == 120 ? 0x001 : 0);
        // Pressed bits appear on an entry's first frame only. At frame 120 RIGHT and B are already
        // held, so A alone counts as pressed.
        const u16 pressed = (f == 100 ? 0x012 : 0) | (f == 120 ? 0x001 : 0);
        EXPECT_EQ(word(pad), held | own) << f;
        EXPECT_EQ(word(pad + 2), pressed) << f;
        EXPECT_EQ(word(record + 6), pressed) << f;
        // A slot takes four bytes, held then pressed, so offset 4 is the next slot's held word.
        EXPECT_EQ(word(pad + 4), 0) << "another slot, frame " << f;
        EXPECT_EQ(probe_input_bits(f), held) << f;
    }
    env_unset("VORNAX_PROBE_INPUT");
    parse(nullptr);
}

TEST(MessageProbe, TheIdIsTheSwitchOr42) {
    struct Case {
        const char* value;
        // Unset and empty both give -1, a positive number is taken as it is, and zero or a
        // negative number gives 42.
        int id;
    } const cases[] = {{nullptr, -1}, {"", -1}, {"0", 42}, {"-3", 42}, {"131", 131}};
    for (const Case& c : cases) {
        if (c.value)
            env_set("VORNAX_PROBE_MESSAGE", c.value);
        else
            env_unset("VORNAX_PROBE_MESSAGE");
        EXPECT_EQ(probe_message_id(), c.id) << (c.value ? c.value : "(unset)");
    }
    env_unset("VORNAX_PROBE_MESSAGE");
}

}  // namespace
