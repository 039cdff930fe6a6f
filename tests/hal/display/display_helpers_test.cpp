// The game's direct 2D-hardware helpers: VRAM bank assignment, background 1's
// addresses, the halfword fill, text and counters on a background map, the
// affine block and the DISPSTAT interrupt bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hal/display/display_helpers.h"
#include "hal/display/display_services.h"
#include "hosting/p32.h"
#include "qvo/io/io.h"

namespace {

// Drives the 2D helpers against the emulated I/O registers and compares the control bytes, map
// entries, palette bytes and return values they leave behind. The fixture brings up I/O, then
// zeroes the bank controls, both bank records and the map base tile, so expected values can be
// worked out from a cleared state. The bank tests go through this address table, where index n is
// bit n of a bank mask; it skips 0x04000247, so index 7 is 0x04000248. The remaining tests set up
// the registers they depend on themselves.
constexpr u32 kBanks[] = {0x04000240, 0x04000241, 0x04000242, 0x04000243, 0x04000244,
                          0x04000245, 0x04000246, 0x04000248, 0x04000249};

u8 bank(int i) { return u8(io_read(kBanks[i], 1)); }

class DisplayHelpers : public testing::Test {
protected:
    // The mask test also calls this by hand before each case, so it has to work on I/O that is
    // already running. A failed ASSERT here returns from SetUp only; a caller in the middle of a
    // test carries on.
    void SetUp() override {
        ASSERT_TRUE(io_init());
        for (u32 address : kBanks) io_write(address, 0x00, 1);
        game_vram_bank_record()[0] = 0;
        game_vram_bank_record()[1] = 0;
        game_map_base_tile() = 0;
    }
};

// Expected VRAMCNT bytes A-G after assigning the mask to a cleared set, with
// nothing recorded before.
struct BankCase {
    u32 mask;
    // Bits 3 and 4 of each byte are the slot. Mask 48 gives F 0x91, slot 2, to follow the larger
    // bank E, while mask 96 starts F at slot 0 with 0x81.
    std::vector<u8> a_to_g;
};

TEST_F(DisplayHelpers, BackgroundBanksTakeTheirSlotsInOrder) {
    const BankCase cases[] = {
        {1, {0x81, 0, 0, 0, 0, 0, 0}},
        {6, {0, 0x81, 0x89, 0, 0, 0, 0}},
        {11, {0x81, 0x89, 0, 0x91, 0, 0, 0}},
        {15, {0x81, 0x89, 0x91, 0x99, 0, 0, 0}},
        {48, {0, 0, 0, 0, 0x81, 0x91, 0}},
        {96, {0, 0, 0, 0, 0, 0x81, 0x89}},
        {112, {0, 0, 0, 0, 0x81, 0x91, 0x99}},
        {17, {0, 0, 0, 0, 0, 0, 0}},  // not a known mask: nothing written
    };
    for (const BankCase& c : cases) {
        SetUp();
        GX::AssignBgVramBanks(c.mask);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(bank(i), c.a_to_g[i]) << "mask " << c.mask << " bank " << i;
        // Mask 17 is recorded too, although it writes no control byte.
        EXPECT_EQ(game_vram_bank_record()[1], c.mask);
    }
}

TEST_F(DisplayHelpers, BanksLeftOverGoBackToTheLcdController) {
    // E and G were background banks, B was free: assigning A-D frees E and G.
    game_vram_bank_record()[0] = 0x02;
    game_vram_bank_record()[1] = 0x50;
    GX::AssignBgVramBanks(15);
    // 0x02 with 0x50 makes 0x52; taking out the newly assigned 0x0F leaves 0x50, so B is no longer
    // free and E and G are.
    EXPECT_EQ(game_vram_bank_record()[0], 0x50);
    EXPECT_EQ(bank(0), 0x81);
    EXPECT_EQ(bank(1), 0x89);
    EXPECT_EQ(bank(2), 0x91);
    EXPECT_EQ(bank(3), 0x99);
    EXPECT_EQ(bank(4), 0x80);
    EXPECT_EQ(bank(5), 0x00);
    EXPECT_EQ(bank(6), 0x80);
    EXPECT_EQ(GX::ReturnBanksToLcdc(0x180), 0x180u);
    EXPECT_EQ(bank(7), 0x80);
    EXPECT_EQ(bank(8), 0x80);
}

TEST_F(DisplayHelpers, Background1Addresses) {
    // Bits 8 to 12 of 0x1E10 give screen block 30 and bits 2 to 5 give character block 4. The
    // display control word set further down adds 64 KB steps: 3 for the screen, 2 for the
    // characters.
    io_write(0x0400000A, 0x1E10, 2);
    io_write(0x04000000, 0, 4);
    EXPECT_EQ(G2::GetBG1ScrPtr(), 0x06000000u + 30 * 2048);
    EXPECT_EQ(G2::GetBG1CharPtr(), 0x06000000u + 4 * 16384);
    io_write(0x04000000, (3u << 27) | (2u << 24), 4);
    EXPECT_EQ(G2::GetBG1ScrPtr(), 0x06000000u + 30 * 2048 + 3 * 65536);
    EXPECT_EQ(G2::GetBG1CharPtr(), 0x06000000u + 4 * 16384 + 2 * 65536);
    bg1_map_clear();
    const u16* map = p32_widen<u16>(G2::GetBG1ScrPtr());
    EXPECT_EQ(map[0], 0x00FF);
    EXPECT_EQ(map[1023], 0x00FF);
}

TEST_F(DisplayHelpers, Fill16CountsHalfwords) {
    u16 buffer[6];
    std::memset(buffer, 0xAA, sizeof buffer);
    // The last argument acts as a byte size rounded up to whole halfwords: 3 fills two entries, 5
    // fills three and 0 fills none. The return value is the fill value in both halves of a word.
    EXPECT_EQ(Memory::Fill16(0x1234, buffer, 3), 0x12341234u);
    EXPECT_EQ(buffer[0], 0x1234);
    EXPECT_EQ(buffer[1], 0x1234);
    EXPECT_EQ(buffer[2], 0xAAAA);
    Memory::Fill16(0x5678, buffer, 0);
    EXPECT_EQ(buffer[0], 0x1234);
    Memory::Fill16(0x5678, buffer, 5);
    EXPECT_EQ(buffer[2], 0x5678);
    EXPECT_EQ(buffer[3], 0xAAAA);
}

std::string map_text(const u16* entries, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += char(entries[i] - game_map_base_tile());
    return out;
}

TEST_F(DisplayHelpers, CountersFillTheirPictureFromTheRight) {
    struct CounterCase {
        const char* picture;
        u32 value;
        const char* shown;
    };
    // For 125 the last 9 shows 125 % 10 = 5, the 5 shows 12 % 6 = 0 and the next 9 shows the
    // remaining 2. Positions left once the value is used up turn blank, the colon included, so 0
    // shows nothing at all; digits too high for the picture are dropped.
    const CounterCase cases[] = {
        {"99:59", 125, " 2:05"}, {"99:59", 45, "   45"}, {"99:59", 0, "     "},
        {"999", 12345, "345"},   {"x99", 7, "  7"},
    };
    game_map_base_tile() = 0x100;
    for (const CounterCase& c : cases) {
        u16 entries[8] = {};
        map_put_counter(entries, c.picture, c.value);
        EXPECT_EQ(map_text(entries, int(std::strlen(c.picture))), c.shown) << c.picture << " " << c.value;
    }
    u16 entries[16] = {};
    map_put_textf(entries, "LV %d", 12);
    EXPECT_EQ(map_text(entries, 5), "LV 12");
    EXPECT_EQ(entries[0], 0x100 + 'L');
}

TEST_F(DisplayHelpers, SignedFlagsAndTheAffineBlock) {
    u16 out = 0xFFFF;
    // The magnitude stays in the low bits, with bit 15 marking a negative value and bit 14 a
    // positive one; zero gets neither.
    EXPECT_EQ(*signed_to_flag16(&out, -3), 0x8003);
    EXPECT_EQ(*signed_to_flag16(&out, 3), 0x4003);
    EXPECT_EQ(*signed_to_flag16(&out, 0), 0);
    // A 2x scale about (128, 96), asked at (138, 96).
    const s32 m[4] = {0x2000, 0, 0, 0x2000};
    u32 block[4];
    // Inputs have 12 fraction bits and the block has 8, so 0x2000 becomes 0x200. The start x is 2
    // * (138 - 128) + 128 = 148, stored as 0x9400.
    bg_affine_block(block, m, 128, 96, 138, 96);
    EXPECT_EQ(block[0], 0x200u);
    EXPECT_EQ(block[1], 0x2000000u);
    EXPECT_EQ(block[2], u32((0x2000 * 10 + 128 * 4096) >> 4));
    EXPECT_EQ(block[3], u32((96 * 4096) >> 4));
    const s32 negative[4] = {-0x1000, 0x1000, 0, 0};
    bg_affine_block(block, negative, 0, 0, 0, 0);
    // Two coefficients share a word, so the negative one must be cut to 16 bits (0xFF00) or its
    // sign would spill into the 0x0100 above it.
    EXPECT_EQ(block[0], 0x0100FF00u);
}

TEST_F(DisplayHelpers, DispstatBitsReturnThePreviousBit) {
    io_write(0x04000004, 0, 2);
    EXPECT_EQ(GX::SetVBlankIrq(true), 0u);
    EXPECT_EQ(GX::SetVBlankIrq(false), 8u);
    EXPECT_EQ(GX::SetHBlankIrq(true), 0u);
    EXPECT_EQ(GX::SetHBlankIrq(true), 0x10u);
    EXPECT_EQ(io_read(0x04000004, 2) & 0x18, 0x10u);
}

TEST_F(DisplayHelpers, PaletteCopiesGoByTheProcessorWithoutADmaChannel) {
    game_default_dma_channel() = -1;
    const u16 colours[4] = {1, 2, 3, 4};
    GX::CopyBgPalette(colours, 32, sizeof colours);
    EXPECT_EQ(std::memcmp(p32_widen<u8>(0x05000000 + 32), colours, sizeof colours), 0);
}

TEST_F(DisplayHelpers, CaptureStatisticsBeforeAnyCapture) {
    // The outputs start at values that differ from the expected ones, so a result the call failed
    // to write would show.
    u64 performed = 1, refused = 1, hash = 0, pre = 1;
    display_capture_stats(&performed, &refused, &hash, &pre);
    EXPECT_EQ(performed, 0u);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(hash, 0xcbf29ce484222325ull);
    EXPECT_EQ(pre, 0u);
}

}  // namespace
