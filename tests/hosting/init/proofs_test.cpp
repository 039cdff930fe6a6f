// The layout proofs: each block's lines for a symbol out of place, a block that
// this build does not place, and the wireless band that stops the process.
#include <map>

#include "hosting/init/layout_proofs.h"
#include "tests/support/fresh_process.h"

namespace {

// A made-up placement of the game's symbols, for the proofs to look at.
std::map<std::string, std::uintptr_t> g_placed;
// The placement lives in g_placed because a lookup is handed nothing but a name. A name missing
// from the map gives null, which is how a test plays a symbol the build does not place. The
// addresses belong to no object, so they are good for comparing, not for reading.
const void* placed(const char* name) {
    auto it = g_placed.find(name);
    return it == g_placed.end() ? nullptr : reinterpret_cast<const void*>(it->second);
}

// Clearing first drops whatever an earlier case moved or erased, so the next case differs from the
// right placement only by its own change.
void place_everything_right() {
    g_placed.clear();
    // What counts is the distance from a block's start, for example 0x25E0 - 0x2000 = 0x5E0 and
    // 0x57E8 - 0x4000 = 0x17E8. The starts are made up, but the sound pool's has to be
    // word-aligned.
    const std::pair<const char*, std::uintptr_t> rows[] = {
        {"data_020a6134", 0x1000},  {"data_020a613c", 0x1008},  {"data_020a6148", 0x1014},
        {"data_020a8180", 0x2000},  {"data_020a81bc", 0x203C},  {"data_020a8760", 0x25E0},
        {"data_020a6760", 0x4000},  {"data_020a7760", 0x5000},  {"data_020a7f48", 0x57E8},
        {"data_020a7f60", 0x5800},  {"data_020a1fc0", 0x8000},  {"data_020a2400", 0x8440},
        {"data_020a2404", 0x8444},  {"data_020a2408", 0x8448},  {"data_020a2409", 0x8449},
        {"data_020a3fc0", 0xA000},  {"data_020a11e4", 0xC000},  {"data_020a15e4", 0xC400},
        {"data_020a94d4", 0xD000},  {"data_020a9570", 0xD09C},
    };
    for (const auto& [name, at] : rows) g_placed[name] = at;
}

TEST(LayoutProofs, EveryBlockPassesWhenPlacedAsTheCartridgeHasIt) {
    place_everything_right();
    StderrCapture err;
    EXPECT_EQ(layout_proof_thread_manager(placed), 0);
    EXPECT_EQ(layout_proof_card_work(placed), 0);
    EXPECT_EQ(layout_proof_sound_pool(placed), 0);
    EXPECT_EQ(layout_proof_wireless_band(placed), 0);
    EXPECT_EQ(err.text(), "");
}

// With no lookup passed, the proof falls back on its default one, so g_placed plays no part here.
TEST(LayoutProofs, TheThreadManagerOfThisImagePasses) {
    StderrCapture err;
    EXPECT_EQ(layout_proof_thread_manager(), 0);
    EXPECT_EQ(err.text(), "");
}

TEST(LayoutProofs, ASymbolOutOfPlacePrintsItsBlocksLineAndStartUpGoesOn) {
    struct Case {
        const char* moved;
        std::uintptr_t to;
        // A default argument is not part of a function's type, so layout_proof_sound_pool, which
        // also takes a status block, needs a lambda around it to fit this pointer.
        int (*proof)(GameSymbolLookup);
        const char* line;
    } cases[] = {
        {"data_020a613c", 0x100C, layout_proof_thread_manager,
         "  [link100] OSThreadInfo PACK BROKEN: data_020a613c at +0xc, ROM says +0x8\n"},
        {"data_020a8760", 0x25E4, layout_proof_card_work,
         "  [link100] CARD PACK BROKEN: data_020a8760 at +0x5e4, ROM says +0x5e0\n"},
        {"data_020a7f48", 0x57E0, [](GameSymbolLookup lookup) { return layout_proof_sound_pool(lookup); },
         "  [snd1] COMMAND POOL BROKEN: data_020a7f48 at +0x17e0, ROM says +0x17e8\n"},
        // The block's start moved: every other symbol is then out of place.
        {"data_020a8180", 0x1FFC, layout_proof_card_work,
         "  [link100] CARD PACK BROKEN: data_020a81bc at +0x40, ROM says +0x3c\n"
         "  [link100] CARD PACK BROKEN: data_020a8760 at +0x5e4, ROM says +0x5e0\n"},
    };
    for (const Case& c : cases) {
        place_everything_right();
        g_placed[c.moved] = c.to;
        StderrCapture err;
        // The return value is only held above zero because the number of lines differs: moving a
        // block's start prints two. The exact text below pins which symbols were reported, as with
        // 0x203C - 0x1FFC = 0x40.
        EXPECT_GT(c.proof(placed), 0) << c.moved;
        EXPECT_EQ(err.text(), c.line) << c.moved;
    }
}

TEST(LayoutProofs, AnUnalignedSoundPoolIsReported) {
    place_everything_right();
    // All four symbols move by the same 2 bytes, so every distance in the pool stays right and
    // alignment is the one thing left to fail: 0x4002 leaves 2 when divided by 4.
    for (const char* name : {"data_020a6760", "data_020a7760", "data_020a7f48", "data_020a7f60"}) g_placed[name] += 2;
    StderrCapture err;
    EXPECT_EQ(layout_proof_sound_pool(placed), 1);
    EXPECT_EQ(err.text(), "  [snd1] COMMAND POOL BROKEN: base 0x4002 is not word-aligned\n");
}

TEST(LayoutProofs, AnUnalignedSoundStatusBlockIsReportedWithOrWithoutThePool) {
    // The forced alignment makes block a passing address and block + 2 a failing one wherever the
    // linker puts the array.
    alignas(4) static u8 block[8];
    place_everything_right();
    {
        StderrCapture err;
        EXPECT_EQ(layout_proof_sound_pool(placed, block), 0);
        EXPECT_EQ(err.text(), "");
    }
    // The address is known only at run time and the look of %p depends on the C library, so the
    // expected line is formatted here instead of being written out.
    char line[96];
    std::snprintf(line, sizeof line, "  [snd1] STATUS BLOCK BROKEN: %p is not word-aligned\n",
                  static_cast<const void*>(block + 2));
    {
        StderrCapture err;
        EXPECT_EQ(layout_proof_sound_pool(placed, block + 2), 1);
        EXPECT_EQ(err.text(), line);
    }
    {
        StderrCapture err;
        EXPECT_EQ(layout_proof_sound_pool([](const char*) -> const void* { return nullptr; }, block + 2), 1);
        EXPECT_EQ(err.text(), line) << "the pool is not placed in this build, the block still is proved";
    }
}

TEST(LayoutProofs, ABlockThisBuildDoesNotPlaceIsNotProved) {
    place_everything_right();
    g_placed.erase("data_020a81bc");
    StderrCapture err;
    // The block proof answers -1 for a block with a missing symbol, while the card proof turns the
    // same case into 0. A 0 from it therefore means "nothing found broken", not "proved".
    EXPECT_EQ(layout_proof_card_work(placed), 0);
    const LayoutProofRow rows[] = {{"data_020a8180", 0}, {"data_020a81bc", 0x3C}};
    EXPECT_EQ(layout_proof_block(rows, 2, "%s %x %x\n", false, placed), -1);
    EXPECT_EQ(err.text(), "");
}

// The wireless band stops start-up: its lines first, then the refusal, exit
// code 3 (the exit reports registered by then still print after them).
TEST(LayoutProofs, ABrokenWirelessBandStopsStartUpWithCode3) {
    // In this style the child process runs the test program afresh up to the EXPECT_EXIT instead
    // of carrying on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* refusal =
        "  \\[wm5\\] the wireless work area is not contiguous; src/func_02040c34 would write 0x2b80 bytes across "
        "whatever the linker put next. Refusing to run.\n";
    struct Case {
        const char* moved;
        std::uintptr_t to;
        std::string lines;
    } cases[] = {
        {"data_020a2409", 0x844A, "  \\[wm5\\] BAND BROKEN: data_020a2409 at \\+0x44a, the ROM says \\+0x449\n"},
        {"data_020a3fc0", 0xA010, "  \\[wm5\\] BAND BROKEN: data_020a3fc0 at \\+0x2010, the ROM says \\+0x2000\n"},
        {"data_020a15e4", 0xC3F0,
         "  \\[wm5\\] BAND BROKEN: data_020a15e4 at \\+0x3f0 of data_020a11e4, the ROM says \\+0x400\n"},
        {"data_020a9570", 0xD0A0,
         "  \\[wm8\\] BAND BROKEN: data_020a9570 at \\+0xa0 of data_020a94d4, the ROM says \\+0x9c\n"},
    };
    for (const Case& c : cases) {
        // The statement runs in the child, so its changes to g_placed do not reach this process.
        // If the proof returned, the child would leave with code 0 and fail the check for 3. The
        // expected text is a regular expression, hence the escaped brackets and plus signs, and
        // the leading ^ demands that the broken line comes first on stderr.
        EXPECT_EXIT(
            {
                place_everything_right();
                g_placed[c.moved] = c.to;
                layout_proof_wireless_band(placed);
                std::fprintf(stderr, "went on\n");
                std::_Exit(0);
            },
            testing::ExitedWithCode(3), "^" + c.lines + refusal)
            << c.moved;
    }
}

}  // namespace
