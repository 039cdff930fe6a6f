// The scenes' display set-up through the register layer: banks handed to roles
// with the LCDC set beside them, the control bytes each mask writes, bank
// sizes, the 3D power, the fog switch, background pointers by mode, palette
// loads and the level-select rows written into the BG0 map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qvo/io/io.h"
#include "src/twod/twod_game.h"
#include "src/twod/vram_banks.h"

namespace {

// Banks A to G (0 to 6) have consecutive control bytes from 0x04000240, but H and I (7 and 8) sit
// at 0x04000248 and 0x04000249, since 0x04000247 controls the shared work RAM. A plain base + bank
// would read that byte for H.
u8 bank_control(int bank) {
    return static_cast<u8>(io_read(bank < 7 ? 0x04000240u + bank : 0x04000248u + (bank - 7), 1));
}
u32 r32(u32 a) { return static_cast<u32>(io_read(a, 4)); }
void w32(u32 a, u32 v) { io_write(a, v, 4); }
void w16(u32 a, u32 v) { io_write(a, v, 2); }
const VramRoles& roles() { return twod_game_state().roles; }

class Banks : public ::testing::Test {
protected:
    // ControlBytesByRoleAndMask also calls this by hand between its rows, so it must bring a used
    // fixture back to zero, not just prepare a fresh one. Role records and registers are cleared
    // together, so neither still names an owner from the previous row.
    void SetUp() override {
        ASSERT_TRUE(io_init());
        twod_game_state() = {};
        twod_game_state().bgCopyChannel = -1;
        for (int b = 0; b < 9; ++b) io_write(b < 7 ? 0x04000240u + b : 0x04000248u + (b - 7), 0, 1);
        for (u32 a : {0x04000000u, 0x04001000u, 0x04000060u}) w32(a, 0);
        w16(0x04000304, 0);
    }
};

TEST_F(Banks, TheTextureRoleGivesUpABAndTakesC) {
    GX::SetBankForTex(kBankA | kBankB);
    // A control byte is the enable bit 0x80, the slot shifted left by 3, and the mode in the low
    // bits. Texture is mode 3, so A in slot 0 reads 0x83 and B in slot 1 reads 0x80 + 8 + 3 =
    // 0x8B.
    EXPECT_EQ(bank_control(0), 0x83);
    EXPECT_EQ(bank_control(1), 0x8B);
    EXPECT_EQ(r32(0x04000060) & 1, 1u) << "texture mapping on";
    // C starts again at slot 0, hence 0x83, while A and B keep the enable bit with mode 0 and have
    // to turn up in the LCDC record.
    GX::SetBankForTex(kBankC);
    EXPECT_EQ(bank_control(0), 0x80);
    EXPECT_EQ(bank_control(1), 0x80);
    EXPECT_EQ(bank_control(2), 0x83);
    EXPECT_EQ(roles().mask[kRoleTexImage], kBankC);
    EXPECT_EQ(roles().mask[kRoleLcdc], kBankA | kBankB);
}

TEST_F(Banks, ControlBytesByRoleAndMask) {
    struct Case {
        const char* what;
        void (*set)(u16);
        u16 mask;
        std::vector<std::pair<int, u8>> writes;  // bank, value
    };
    // For the small banks F and G the slot field is not a running count: 2 and 3 select the places
    // behind the 64 KB of E. So F reads 0x80 + (2 << 3) + 3 = 0x93 as palette next to E, but 0x83
    // when F and G stand alone.
    const Case cases[] = {
        {"texture A+C", GX::SetBankForTex, kBankA | kBankC, {{0, 0x83}, {2, 0x8B}}},
        {"texture A-D", GX::SetBankForTex, 0xF, {{0, 0x83}, {1, 0x8B}, {2, 0x93}, {3, 0x9B}}},
        {"palette E+F+G", GX::SetBankForTexPltt, kBankE | kBankF | kBankG, {{4, 0x83}, {5, 0x93}, {6, 0x9B}}},
        {"palette F+G", GX::SetBankForTexPltt, kBankF | kBankG, {{5, 0x83}, {6, 0x8B}}},
        {"sprites A+B", GX::SetBankForOBJ, kBankA | kBankB, {{0, 0x82}, {1, 0x8A}}},
        {"sprites E+G", GX::SetBankForOBJ, kBankE | kBankG, {{4, 0x82}, {6, 0x92}}},
        {"sprites F+G", GX::SetBankForOBJ, kBankF | kBankG, {{5, 0x82}, {6, 0x8A}}},
        {"sub BG C", GX::SetBankForSubBG, kBankC, {{2, 0x84}}},
        {"sub BG H+I", GX::SetBankForSubBG, kBankH | kBankI, {{7, 0x81}, {8, 0x81}}},
        {"sub sprites D", GX::SetBankForSubOBJ, kBankD, {{3, 0x84}}},
        {"sub sprites I", GX::SetBankForSubOBJ, kBankI, {{8, 0x82}}},
        {"sub sprite palette I", GX::SetBankForSubOBJExtPltt, kBankI, {{8, 0x83}}},
    };
    for (const Case& c : cases) {
        SetUp();
        c.set(c.mask);
        for (int b = 0; b < 9; ++b) {
            // Banks the row does not list must still read 0, so a role that also touches a foreign
            // bank fails here.
            u8 want = 0;
            for (auto [bank, value] : c.writes)
                if (bank == b) want = value;
            EXPECT_EQ(bank_control(b), want) << c.what << ", bank " << b;
        }
    }
}

TEST_F(Banks, APaletteMaskTheHardwareDoesNotAllowUpdatesOnlyTheRecords) {
    // E with G but without F leaves a gap between their palette slots. Neither control byte is
    // written, yet the role record takes the mask, so record and hardware differ after such a
    // call.
    GX::SetBankForTexPltt(kBankE | kBankG);
    EXPECT_EQ(bank_control(4), 0);
    EXPECT_EQ(bank_control(6), 0);
    EXPECT_EQ(roles().mask[kRoleTexPltt], kBankE | kBankG);
}

TEST_F(Banks, AnEmptyTextureMaskLeavesMappingOffAndTheFormerBanksInLcdc) {
    GX::SetBankForTex(kBankA | kBankD);
    // Bits 12 and 13 are acknowledge flags, cleared on the console by writing 1. They are put into
    // the register first so that a read-modify-write which carries them along shows up in the
    // check below.
    w32(0x04000060, r32(0x04000060) | 0x3000);
    GX::SetBankForTex(0);
    EXPECT_EQ(r32(0x04000060) & 0x3001, 0u) << "mapping off, the acknowledge bits written as 0";
    EXPECT_EQ(bank_control(0), 0x80);
    EXPECT_EQ(bank_control(3), 0x80);
    EXPECT_EQ(roles().mask[kRoleTexImage], 0);
}

TEST_F(Banks, BankSizes) {
    struct Case {
        u16 mask;
        u32 bytes;
    };
    // A to D are 128 KB each, E 64 KB, F, G and I 16 KB each and H 32 KB. The full mask gives
    // 0x80000 + 0x10000 + 0x8000 + 0x8000 + 0x4000 = 0xA4000.
    for (Case c : {Case{0x1FF, 0xA4000}, Case{0, 0}, Case{kBankA, 0x20000}, Case{kBankE, 0x10000},
                   Case{kBankF | kBankG, 0x8000}, Case{kBankH, 0x8000}, Case{kBankI, 0x4000}})
        EXPECT_EQ(GX::GetBankSize(c.mask), c.bytes) << std::hex << c.mask;
    GX::SetBankForTex(kBankA | kBankB);
    GX::SetBankForTexPltt(kBankE);
    EXPECT_EQ(GX::GetSizeOfTex(), 0x40000u);
    EXPECT_EQ(GX::GetSizeOfTexPltt(), 0x10000u);
}

TEST_F(Banks, TheExtendedSpritePaletteIsWrittenThroughBankIAndGivenBack) {
    GX::SetBankForSubOBJExtPltt(kBankI);
    EXPECT_EQ(r32(0x04001000) >> 31, 1u);
    EXPECT_EQ(GX::BeginLoadSubOBJExtPltt(), kBankI);
    EXPECT_EQ(bank_control(8), 0x80);
    EXPECT_EQ(r32(0x04001000) >> 31, 0u);
    const u8 colours[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The second argument is a byte offset into the bank, whose LCDC address is 0x068A0000, so 16
    // lands at 0x068A0010.
    GX::LoadSubOBJExtPltt(colours, 16, sizeof colours);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(std::uintptr_t{0x068A0010}), colours, sizeof colours), 0);
    GX::EndLoadSubOBJExtPltt();
    EXPECT_EQ(bank_control(8), 0x83);
    EXPECT_EQ(r32(0x04001000) >> 31, 1u);
    EXPECT_EQ(roles().mask[kRoleSubObjExtPltt], kBankI);
}

TEST_F(Banks, ThreeDIsPoweredAndFogSwitchedOff) {
    GX::Enable3D();
    EXPECT_EQ(io_read(0x04000304, 2) & 0xC, 0xCu);
    EXPECT_EQ(GX::Is3DEnabled(), 1);
    // Starting from all ones shows which bits the call clears: 0xFFFF becomes 0xCF7F, losing fog
    // enable (bit 7) and the acknowledge bits 12 and 13. The shift field keeps its ones.
    w32(0x04000060, 0xFFFF);
    G3X::SetFog(false, 0, 2, 4096);
    EXPECT_EQ(r32(0x04000060), 0xFFFFu & 0xCF7F);
    G3X::SetFog(true, 1, 2, 0x123);
    EXPECT_EQ(io_read(0x0400035C, 2), 0x123u);
    // Bits 6 to 11 hold the fog mode, the enable bit and the four-bit shift. They were 0x3D after
    // the first call and must now be 8 + 1 + 2 = 11, which proves that the old shift of 15 is
    // replaced, not merged.
    EXPECT_EQ((r32(0x04000060) >> 6) & 0x3F, (2u << 2 | 1 | 2));
}

TEST_F(Banks, PoweringThreeDOffKeepsTheOtherPowerBits) {
    w16(0x04000304, 0x820F);
    GX::Enable3D();
    GX::Power3DOff();
    EXPECT_EQ(io_read(0x04000304, 2), 0x8203u);
    EXPECT_EQ(GX::Is3DEnabled(), 0);
    GX::Enable3D();
    EXPECT_EQ(io_read(0x04000304, 2), 0x820Fu);
    EXPECT_EQ(GX::Is3DEnabled(), 1);
}

TEST_F(Banks, BackgroundPointersByMode) {
    struct Case {
        const char* what;
        u32 (*get)();
        bool sub;
        int bg;
        u32 mode, cnt;
        u32 want;
    };
    // Screen base 3 counts 2 KB steps for a tile map (0x1800) but 16 KB steps for a bitmap
    // (0xC000). Character base 2 counts 16 KB steps (0x8000).
    const u32 bitmap = 0x80, screen3 = 3u << 8, char2 = 2u << 2;
    // Bit 7 means bitmap only where the mode makes that background an extended one. Thus sub BG3
    // in mode 2 still has a character pointer with the bit set, while in mode 4 the result is 0.
    // Mode 6 gives main BG2 the start of its memory and ignores the screen base.
    const Case cases[] = {
        {"main BG2 char, text", G2::GetBG2CharPtr, false, 2, 0, char2, 0x06008000},
        {"main BG2 char, bitmap in mode 5", G2::GetBG2CharPtr, false, 2, 5, char2 | bitmap, 0},
        {"main BG2 screen, mode 5 bitmap", G2::GetBG2ScrPtr, false, 2, 5, screen3 | bitmap, 0x0600C000},
        {"main BG2 screen, mode 6", G2::GetBG2ScrPtr, false, 2, 6, screen3, 0x06000000},
        {"main BG2 screen, mode 7", G2::GetBG2ScrPtr, false, 2, 7, screen3, 0},
        {"main BG2 screen, text", G2::GetBG2ScrPtr, false, 2, 1, screen3, 0x06001800},
        {"sub BG2 screen, mode 5 bitmap", G2S::GetBG2ScrPtr, true, 2, 5, screen3 | bitmap, 0x0620C000},
        {"sub BG2 screen, mode 6", G2S::GetBG2ScrPtr, true, 2, 6, screen3, 0},
        {"sub BG3 char, mode 2", G2S::GetBG3CharPtr, true, 3, 2, char2 | bitmap, 0x06208000},
        {"sub BG3 char, mode 4 bitmap", G2S::GetBG3CharPtr, true, 3, 4, char2 | bitmap, 0},
        {"sub BG3 screen, mode 3 bitmap", G2S::GetBG3ScrPtr, true, 3, 3, screen3 | bitmap, 0x0620C000},
        {"sub BG3 screen, mode 3", G2S::GetBG3ScrPtr, true, 3, 3, screen3, 0x06201800},
        {"sub BG3 screen, mode 7", G2S::GetBG3ScrPtr, true, 3, 7, screen3, 0},
        {"sub BG0 screen", G2S::GetBG0ScrPtr, true, 0, 0, screen3, 0x06201800},
    };
    for (const Case& c : cases) {
        const u32 engine = c.sub ? 0x04001000u : 0x04000000u;
        // Writing the mode alone keeps the main engine's 64 KB base fields at zero, so no further
        // offset enters the expected addresses.
        w32(engine, c.mode);
        w16(engine + 8 + 2 * static_cast<u32>(c.bg), c.cnt);
        EXPECT_EQ(c.get(), c.want) << c.what;
        w16(engine + 8 + 2 * static_cast<u32>(c.bg), 0);
    }
}

TEST_F(Banks, PalettesGoToTheirEnginesPaletteMemory) {
    const u16 colours[4] = {0x1111, 0x2222, 0x3333, 0x4444};
    struct Case {
        const char* what;
        void (*load)(const void*, u32, u32);
        u32 base;
    };
    const Case cases[] = {
        {"main OBJ", GX::LoadOBJPltt, 0x05000200},
        {"sub BG", GXS::LoadBGPltt, 0x05000400},
        {"sub OBJ", GXS::LoadOBJPltt, 0x05000600},
    };
    for (const Case& c : cases) {
        std::memset(reinterpret_cast<void*>(std::uintptr_t{0x05000000}), 0, 0x800);
        c.load(colours, 32, sizeof colours);
        EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(std::uintptr_t{c.base + 32}), colours, sizeof colours), 0)
            << c.what;
    }
    GX::LoadOBJPlttIfAny(nullptr, 0, 8);  // nothing for a null source
}

TEST_F(Banks, LevelRowsAreWrittenIntoTheBg0Map) {
    w32(0x04000000, 0);
    w16(0x04000008, 2u << 8);  // BG0 map at 0x06001000
    auto* map = reinterpret_cast<u16*>(std::uintptr_t{0x06001000});
    std::memset(map, 0, 0x800);
    // The arguments are level, row and column: row 1, column 2 is cell 32 + 2 of the 32-cell-wide
    // map.
    Bg0_WriteLevelRow(7, 1, 2);
    const u16* row = map + 32 + 2;
    EXPECT_EQ(row[0], 0xFF) << "a zero tens digit is blank";
    EXPECT_EQ(row[1], '7');
    EXPECT_EQ(row[2], 0xFF);
    // This build has no row names: blanks up to 29 - column characters.
    for (int i = 3; i < 3 + 27; ++i) EXPECT_EQ(row[i], 0xFF) << i;
    // Cell 30 counted from column 2 is map[64], the first cell of the next row. This check has to
    // come before the next call, which writes its '4' into that very cell.
    EXPECT_EQ(row[30], 0) << "nothing past the row's width";
    Bg0_WriteLevelRow(42, 2, 0);
    EXPECT_EQ(map[64], '4');
    EXPECT_EQ(map[65], '2');
    Bg0_WriteString("AB", 3, 4);
    EXPECT_EQ(map[3 * 32 + 4], 'A');
    EXPECT_EQ(map[3 * 32 + 5], 'B');
    EXPECT_EQ(G2::GetBG0ScrPtr(), 0x06001000u);
}

}  // namespace
