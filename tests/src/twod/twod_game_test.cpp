// The game-side 2D helpers through the register layer: VRAM bank roles and
// their VRAMCNT values, display modes, background addresses, the loaders by
// DMA and by the CPU, the texture window, the blend registers and the sprite
// lists with their flush.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "diag/probes/narrow_return.h"
#include "hal/boot/boot_services.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/player/player_event_services.h"
#include "src/twod/g2_blend.h"
#include "src/twod/twod_game.h"

// The diagnostics' narrow-return audit, told of the small results the sprite
// size queries give: the diagnostics' own hook, a note of each report while
// the case has it installed.
namespace {
// One report kept as plain values. The name is held as a string, so a record doesn't depend on the
// reporter's character pointer once the hook has returned.
struct Audit {
    u32 value, result;
    int kind;
    std::string function;
};
std::vector<Audit> g_audits;
void note_audit(u32 value, u32 result, int kind, const char* function, const void*) {
    g_audits.push_back({value, result, kind, function});
}
// Passing null takes the hook out again. The hook outlives the call that installs it, so a case
// that arms it has to disarm it as well.
void arm_audit(bool on) { narrowret_hook_install(on ? note_audit : nullptr); }
}  // namespace

namespace {

u32 reg32(u32 a) { return static_cast<u32>(io_read(a, 4)); }
u16 reg16(u32 a) { return static_cast<u16>(io_read(a, 2)); }
u8 reg8(u32 a) { return static_cast<u8>(io_read(a, 1)); }
// Turns a console address straight into a pointer, so reads and writes through it bypass io_read
// and io_write. The cases use it for video memory and OAM and read registers with the reg helpers.
u8* mem(u32 a) { return reinterpret_cast<u8*>(std::uintptr_t{a}); }
// The control bytes aren't contiguous: banks 0 to 6 sit at 0x04000240 to 0x04000246, 0x04000247
// belongs to WRAMCNT, and banks 7 and 8 follow at 0x04000248 and 0x04000249.
u8 vramcnt(int bank) { return reg8(bank < 7 ? 0x04000240 + bank : 0x04000248 + bank - 7); }

class TwodGame : public testing::Test {
protected:
    // The 2D state, both sprite lists and the latch are shared by the whole program, so each case
    // starts by clearing them. Both display controls are zeroed too, which leaves the engines in
    // mode 0 with base offsets of 0.
    void SetUp() override {
        ASSERT_TRUE(io_init());
        twod_game_state() = {};
        // Must come after the reset above, which would leave 0 here, a real DMA channel. A
        // negative value selects the CPU copy.
        twod_game_state().bgCopyChannel = -1;
        io_write(0x04000000, 0, 4);
        io_write(0x04001000, 0, 4);
        for (int i = 0; i < 2; ++i) oam_list(i) = {};
        oam_single_list_flag() = 0;
    }
};

TEST_F(TwodGame, LevelBanksTakeTheirRolesAndTheDisableClearsThem) {
    GX::SetupLevelBanks();
    // Each value is the enable bit 0x80, the role in the low bits and the slot from bit 3. Bank
    // B's 0x8B is 0x80 + 3 + (1 << 3), texture slot 1 behind bank A. Bank F's 0x93 has offset 2,
    // which puts its palette after the 64K of bank E.
    const u8 expected[9] = {0x83, 0x8B, 0x84, 0x81, 0x83, 0x93, 0x82, 0x82, 0x82};
    for (int b = 0; b < 9; ++b) EXPECT_EQ(vramcnt(b), expected[b]) << "bank " << b;
    const VramRoles& r = twod_game_state().roles;
    EXPECT_EQ(r.mask[kRoleTexImage], kBankA | kBankB);
    EXPECT_EQ(r.mask[kRoleTexPltt], kBankE | kBankF);
    EXPECT_EQ(r.mask[kRoleBg], kBankD);
    EXPECT_EQ(r.mask[kRoleObj], kBankG);
    EXPECT_EQ(r.mask[kRoleSubBg], kBankC);
    EXPECT_EQ(r.mask[kRoleSubBgExtPltt], kBankH);
    EXPECT_EQ(r.mask[kRoleSubObj], kBankI);
    // Bit 30 of the sub engine's display control turns on background extended palettes, which bank
    // H holds here.
    EXPECT_EQ(reg32(0x04001000) & (1u << 30), 1u << 30);
    const TexVramWindow& w = twod_game_state().tex;
    // Banks A and B are adjacent 128K blocks, so the window is one piece of 0x40000 bytes and
    // needs no second address. The palette address is where bank E starts.
    EXPECT_EQ(w.first, 0x06800000u);
    EXPECT_EQ(w.size, 0x40000u);
    EXPECT_EQ(w.second, 0u);
    EXPECT_EQ(w.palette, 0x06880000u);

    // Released to the LCD controller: the old mask back, the banks at 0x80.
    EXPECT_EQ(GX::ReleaseTexImageBanks(), kBankA | kBankB);
    EXPECT_EQ(vramcnt(0), 0x80);
    EXPECT_EQ(vramcnt(1), 0x80);
    EXPECT_EQ(GX::GetTexImageBanks(), 0);
    EXPECT_EQ(r.mask[kRoleLcdc], kBankA | kBankB);
    // Disabling differs from releasing: the bank's control byte becomes 0, not 0x80, so the bank
    // is switched off and not handed to the LCD controller.
    EXPECT_EQ(GX::DisableSubObjBanks(), kBankI);
    EXPECT_EQ(vramcnt(8), 0);

    // Sets both extended palette bits, 30 for backgrounds and 31 for sprites, so that the check at
    // the end shows both being cleared.
    io_write(0x04001000, 0xC0000000, 4);
    GX::DisableAllBanks();
    for (int b = 0; b < 9; ++b) EXPECT_EQ(vramcnt(b), 0) << "bank " << b;
    for (int role = 0; role < kRoleCount; ++role) EXPECT_EQ(r.mask[role], 0) << role;
    EXPECT_EQ(reg32(0x04001000) & 0xC0000000u, 0u);
}

TEST_F(TwodGame, DisplayModesKeepTheModeUntilTheDisplayIsOn) {
    // Only the fields under test start at zero. With the other bits set, a call that overwrote the
    // whole register would show. Mode 5 with the 3D bit gives 5 | 1 << 3 = 0xD.
    io_write(0x04000000, 0xFFF0FFF0, 4);
    GX::SetGraphicsMode(1, 5, 1);
    EXPECT_EQ(reg32(0x04000000), 0xFFF0FFF0u | 0xD);  // display off: bits 16-19 stay 0
    GX::DisplayOn();
    EXPECT_EQ(reg32(0x04000000) & 0x000F000Fu, 0x0001000Du);
    // The display is on by now, so the new mode reaches bits 16-17 at once and doesn't wait for
    // DisplayOn.
    GX::SetGraphicsMode(2, 3, 0);
    EXPECT_EQ(reg32(0x04000000) & 0x000F000Fu, 0x00020003u);
    GX::SetGraphicsMode(0, 0, 0);  // mode 0 turns the display off
    // After mode 0, turning the display on gives mode 1, not the mode 2 that was set before it.
    GX::DisplayOn();
    EXPECT_EQ(reg32(0x04000000) & 0x00030000u, 0x00010000u);
    io_write(0x04001000, 0xFFFFFFF8, 4);
    // The sub engine's call changes just the low three mode bits: 0xFFFFFFF8 becomes 0xFFFFFFFC.
    GXS::SetGraphicsMode(4);
    EXPECT_EQ(reg32(0x04001000), 0xFFFFFFFCu);
}

TEST_F(TwodGame, BackgroundAddressesFollowTheControlRegisters) {
    // An expected address of 0 means the background has none in that mode. In the second row,
    // control 0x1F04 holds character base 1 (0x4000) and screen base 31 (0xF800), each added to
    // the 64K block from the display control.
    struct Case {
        u32 dispcnt, bgcnt;
        u32 bg0_char, bg3_char, bg3_scr;
    } cases[] = {
        {0x00000000, 0x0000, 0x06000000, 0x06000000, 0x06000000},
        {0x09000000, 0x1F04, 0x06014000, 0x06014000, 0x0601F800},   // char base 1 x 64K, screen base 1 x 64K
        {0x00000003, 0x0584, 0x06004000, 0, 0x06014000},            // bitmap BG3: screen base 5 x 16K
        {0x00000006, 0x0100, 0x06000000, 0, 0},
    };
    for (const Case& c : cases) {
        io_write(0x04000000, c.dispcnt, 4);
        // BG0 and BG3 get the same control value, so differences between their results come from
        // the display mode and not from the bases.
        io_write(0x04000008, c.bgcnt, 2);
        io_write(0x0400000E, c.bgcnt, 2);
        EXPECT_EQ(G2::GetBG0CharPtr(), c.bg0_char) << std::hex << c.dispcnt;
        EXPECT_EQ(G2::GetBG3CharPtr(), c.bg3_char) << std::hex << c.dispcnt;
        EXPECT_EQ(G2::GetBG3ScrPtr(), c.bg3_scr) << std::hex << c.dispcnt;
    }
    // In mode 5 BG2 is an extended background, and bit 7 of its control makes it a bitmap without
    // characters. In mode 4 below, BG2 is affine, so the same 0x0084 yields character base 1, or
    // 0x06204000.
    io_write(0x04001000, 5, 4);
    io_write(0x04001008, 0x0008, 2);  // char base 2
    io_write(0x0400100A, 0x0A00, 2);  // screen base 10
    io_write(0x0400100C, 0x0084, 2);  // 256 colours / bitmap
    EXPECT_EQ(G2S::GetBG0CharPtr(), 0x06208000u);
    EXPECT_EQ(G2S::GetBG1ScrPtr(), 0x06205000u);
    EXPECT_EQ(G2S::GetBG2CharPtr(), 0u);
    io_write(0x04001000, 4, 4);
    EXPECT_EQ(G2S::GetBG2CharPtr(), 0x06204000u);
}

TEST_F(TwodGame, LoadersCopyByDmaOrCpuIntoTheirBases) {
    GX::SetBanks(kRoleSubBg, kBankC);
    static u8 data[64];
    for (int i = 0; i < 64; ++i) data[i] = static_cast<u8>(i + 1);
    io_write(0x0400100A, 0x0100, 2);  // sub BG1 screen base 1: 0x06200800
    // -1 takes the CPU path, 0 and 3 the DMA path; all must leave the same bytes.
    for (s32 channel : {-1, 0, 3}) {
        std::memset(mem(0x06200800), 0, 0x100);
        twod_game_state().bgCopyChannel = channel;
        GXS::LoadBG1Screen(data, 0x10, 32);
        EXPECT_EQ(std::memcmp(mem(0x06200810), data, 32), 0) << channel;
        // The copy covers 0x06200810 to 0x0620082F, so this is the first byte past it and shows an
        // overrun.
        EXPECT_EQ(mem(0x06200830)[0], 0) << channel;
        // Bit 31 is the channel's enable bit, so the transfer must have finished by the time the
        // loader returns. For the CPU copy, channel 0 is looked at instead.
        EXPECT_EQ(reg32(0x040000B8 + 12 * (channel < 0 ? 0 : channel)) & 0x80000000u, 0u);
    }
    std::memset(mem(0x06600000), 0, 64);
    GXS::LoadOBJ(data, 4, 16);
    EXPECT_EQ(std::memcmp(mem(0x06600004), data, 16), 0);

    std::memset(mem(0x06200800), 0xAA, 16);
    // A length of zero needs its own handling, because a count of 0 in the DMA hardware means the
    // longest transfer. The 0xAA bytes must survive.
    Dma::Copy32(1, data, mem(0x06200800), 0);  // nothing
    EXPECT_EQ(mem(0x06200800)[0], 0xAA);
    Dma::Fill32(2, mem(0x06200800), 0x11223344, 8);
    // The word lands in little-endian order, twice for 8 bytes. The ninth byte is still 0xAA, so
    // the fill stopped on time.
    EXPECT_EQ(std::memcmp(mem(0x06200800), "\x44\x33\x22\x11\x44\x33\x22\x11\xAA", 9), 0);
}

std::vector<std::pair<u32, u32>>& register_writes() {
    static std::vector<std::pair<u32, u32>> w;
    return w;
}
void note_register_write(u32 address, u64 value, unsigned) { register_writes().push_back({address, u32(value)}); }

TEST_F(TwodGame, DmaIntoRegistersGoesThroughTheRegisterLayer) {
    static bool hooked = false;
    // The static flag keeps the range from being registered again if the case is repeated in one
    // process.
    if (!hooked) ASSERT_TRUE(hooked = io_hook_register(0x04000330, 0x04000340, nullptr, note_register_write));
    register_writes().clear();
    // The destination is a plain pointer into register space. The DMA code has to recognise the
    // range and issue register writes, one per word in ascending order, or the hook would see
    // nothing.
    Dma::Fill32(2, mem(0x04000330), 0x11223344, 8);
    static const u32 words[2] = {0xA, 0xB};
    Dma::Copy32(1, words, mem(0x04000338), 8);
    const std::vector<std::pair<u32, u32>> want = {
        {0x04000330, 0x11223344}, {0x04000334, 0x11223344}, {0x04000338, 0xA}, {0x0400033C, 0xB}};
    EXPECT_EQ(register_writes(), want);
}

TEST_F(TwodGame, TextureLoadsSplitAcrossTheWindowsPieces) {
    // Banks A and C leave bank B's range between them, so the window has two pieces: 0x20000 bytes
    // at A, then the rest from C. Texture offsets run on across the gap.
    GX::SetBanks(kRoleTexImage, kBankA | kBankC);
    GX::SetBanks(kRoleTexPltt, kBankF);
    const TexVramWindow& w = twod_game_state().tex;
    ASSERT_EQ(w.first, 0x06800000u);
    ASSERT_EQ(w.size, 0x20000u);
    ASSERT_EQ(w.second, 0x06840000u);
    EXPECT_EQ(w.palette, 0x06890000u);
    static u8 data[32];
    for (int i = 0; i < 32; ++i) data[i] = static_cast<u8>(0x80 + i);
    // Clears both targets first, so bytes left by an earlier case can't satisfy the comparisons.
    std::memset(mem(0x0681FFF0), 0, 16);
    std::memset(mem(0x06840000), 0, 64);
    GX::LoadTex(data, 0x1FFF0, 32);  // 16 bytes at the end of A, 16 at the start of C
    EXPECT_EQ(std::memcmp(mem(0x0681FFF0), data, 16), 0);
    EXPECT_EQ(std::memcmp(mem(0x06840000), data + 16, 16), 0);
    // Offset 0x20010 less the first piece's 0x20000 is 0x10 into bank C.
    GX::LoadTex(data, 0x20010, 8);  // wholly in the second piece
    EXPECT_EQ(std::memcmp(mem(0x06840010), data, 8), 0);
    GX::LoadTexPalette(data, 0x20, 8);
    EXPECT_EQ(std::memcmp(mem(0x06890020), data, 8), 0);
}

TEST_F(TwodGame, BlendRegisters) {
    // The sign picks the effect and the magnitude goes to the brightness register: -16 gives
    // darken (0xC0) with 16, while a positive level gives brighten (0x80).
    G2::SetBlendBrightness(kMainBlend, 0x21, -16);
    EXPECT_EQ(reg16(0x04000050), 0x21 | 0xC0);
    EXPECT_EQ(reg16(0x04000054), 16);
    // Adjusting keeps the target layers 0x21 and replaces the effect and the level. The level is
    // set outright, not added: after -16, a 5 reads back as 5.
    G2::AdjustBlendBrightness(kMainBlend, 5);
    EXPECT_EQ(reg16(0x04000050), 0x21 | 0x80);
    EXPECT_EQ(reg16(0x04000054), 5);
    G2::AdjustBlendBrightness(kMainBlend, -3);
    EXPECT_EQ(reg16(0x04000050), 0x21 | 0xC0);
    EXPECT_EQ(reg16(0x04000054), 3);
    G2::SetBlendBrightness(kSubBlend, 0x3F, 7);
    EXPECT_EQ(reg16(0x04001050), 0xBF);
    EXPECT_EQ(reg16(0x04001054), 7);
    EXPECT_EQ(G2::SetBlendAlpha(0x04001050, 0x01, 0x3E, 10, 6), 0x04001050u);
    // Both halves are checked in one read. The low half is first targets 0x01, alpha effect 0x40
    // and second targets 0x3E << 8; the high half is weights 10 and 6 << 8.
    EXPECT_EQ(reg32(0x04001050), 0x060A3E41u);
}

// The teleport's darkness is engine A's brightness, darkened over every layer
// and the backdrop by its level; level 0 leaves the screen as it is.
TEST_F(TwodGame, TheScreenDarknessDarkensEveryLayerOfTheMainEngine) {
    // Level 40 is held at the maximum of 16. Level 0 gives 0xBF, the brighten effect at strength
    // 0, which reads back as no fade.
    struct Case {
        u32 level;
        u16 control, y;
        bool faded;
    } const cases[] = {{16, 0xFF, 16, true}, {7, 0xFF, 7, true}, {40, 0xFF, 16, true}, {0, 0xBF, 0, false}};
    for (const Case& c : cases) {
        screen_darkness_set(c.level);
        EXPECT_EQ(reg16(0x04000050), c.control) << c.level;
        EXPECT_EQ(reg16(0x04000054), c.y) << c.level;
        int level = -1;
        // Starts as true so that the check below fails unless the read really reports darkening.
        bool brightening = true;
        EXPECT_EQ(ReadBlendBrightness(&level, &brightening), c.faded) << c.level;
        if (c.faded) EXPECT_FALSE(brightening) << c.level;
    }
}

// One 16x16 sprite (shape 0, size 1) with tile 5, palette 2, priority 1.
const u32 kSquare[2] = {0x40000000u | 0x00F8 /* y -8 */ | (0x1F8u << 16) /* x -8 */, 0xFFFF0000u | 2u << 12 | 1u << 10 | 5};

TEST_F(TwodGame, SpritesAreClippedScaledAndShareAffineSets) {
    // The sprite is 16 high. At y 200 its top is 192, the last accepted row, and at 201 it is
    // dropped. At y -8 its bottom edge is 0 and it stays; at -9 the edge is -1 and it goes.
    struct Case {
        s32 y;
        u32 added;
    } cases[] = {{201, 0}, {200, 1}, {-8, 1}, {-9, 0}};  // the entry's y offset is -8
    for (const Case& c : cases) {
        oam_list(0) = {};
        OAM::DrawSprite(0, kSquare, 100, c.y, -1, -1, 4096, 4096, 0, -1);
        EXPECT_EQ(oam_list(0).count, c.added) << c.y;
    }
    // Unscaled: the entry's attributes at (92, 42).
    oam_list(0) = {};
    // -1 keeps the template's own value, so palette 2 stays while priority 1 is replaced by 3. A
    // scale of 4096 is 1.0 and needs no affine set.
    OAM::DrawSprite(0, kSquare, 100, 50, -1, 3, 4096, 4096, 0, -1);
    ASSERT_EQ(oam_list(0).count, 1u);
    EXPECT_EQ(oam_list(0).entries[0][0], 0x0000 | 42);
    EXPECT_EQ(oam_list(0).entries[0][1], 0x4000 | 92);
    EXPECT_EQ(oam_list(0).entries[0][2], 2u << 12 | 3u << 10 | 5);

    // Two sprites at half size share one affine set; the entries are double size.
    oam_list(1) = {};
    OAM::DrawSprite(1, kSquare, 60, 60, -1, -1, 2048, 2048, 0, -1);
    OAM::DrawSprite(1, kSquare, 120, 60, -1, -1, 2048, 2048, 0, -1);
    ASSERT_EQ(oam_list(1).count, 2u);
    // The counter goes up by four for each set, because a set's four parameters occupy the fourth
    // halfword of four consecutive entries. Four therefore means one set, shared by both sprites.
    EXPECT_EQ(oam_list(1).affineCount, 4u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ((oam_list(1).entries[i][0] >> 8) & 3, 3) << i;
        EXPECT_EQ((oam_list(1).entries[i][1] >> 9) & 0x1F, 0) << i;
    }
    // The scale has 12 fraction bits and the hardware parameter 8, hence the shift by 4: 2048 is
    // stored as 128.
    EXPECT_EQ(oam_list(1).entries[0][3], 2048 >> 4);  // PA
    EXPECT_EQ(oam_list(1).entries[1][3], 0);          // PB
    EXPECT_EQ(oam_list(1).entries[3][3], 2048 >> 4);  // PD
    // The double-size box is centred where the unscaled sprite was: x = 60 - 16.
    EXPECT_EQ(oam_list(1).entries[0][1] & 0x1FF, 44);
    // A different angle takes a second set.
    OAM::DrawSprite(1, kSquare, 60, 60, -1, -1, 2048, 2048, 0x4000, -1);
    EXPECT_EQ(oam_list(1).affineCount, 8u);
    EXPECT_EQ((oam_list(1).entries[2][1] >> 9) & 0x1F, 1);
}

TEST_F(TwodGame, FlushSendsEachListToItsScreen) {
    oam_list(0).entries[0][0] = 0x1111;
    oam_list(1).entries[0][0] = 0x2222;
    // Bit 15 of POWCNT1 puts the main engine on the upper screen. List 0 belongs to that screen,
    // so it follows the bit and moves to the other engine when the bit is cleared below.
    io_write(0x04000304, 0x8000, 2);
    OAM::Flush();
    EXPECT_EQ(*reinterpret_cast<u16*>(mem(0x07000000)), 0x1111);
    EXPECT_EQ(*reinterpret_cast<u16*>(mem(0x07000400)), 0x2222);
    io_write(0x04000304, 0, 2);
    OAM::Flush();
    EXPECT_EQ(*reinterpret_cast<u16*>(mem(0x07000000)), 0x2222);
    EXPECT_EQ(*reinterpret_cast<u16*>(mem(0x07000400)), 0x1111);
    oam_single_list_flag() = 1;
    *reinterpret_cast<u16*>(mem(0x07000400)) = 0;
    // The swap bit is still clear here, yet list 0 goes to the main engine: the latch overrides
    // the routing, and the sub engine's OAM keeps the zero just written.
    OAM::Flush();
    EXPECT_EQ(*reinterpret_cast<u16*>(mem(0x07000000)), 0x1111);
    EXPECT_EQ(*reinterpret_cast<u16*>(mem(0x07000400)), 0);
}

// The frame display registers' sprite-table update is the game's flush: both
// lists reach the two engines' OAMs by the display swap bit, or list 0 alone
// while the single-list latch is set.
TEST_F(TwodGame, TheFramesSpriteTableUpdateCopiesBothListsToTheirEngines) {
    oam_list(0).entries[3][0] = 0x3333;
    oam_list(1).entries[3][0] = 0x4444;
    struct Case {
        u16 powcnt;
        u8 single;
        u16 engine_a, engine_b;
    } const cases[] = {{0x8000, 0, 0x3333, 0x4444}, {0, 0, 0x4444, 0x3333}, {0, 1, 0x3333, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "POWCNT1 " << c.powcnt << " single " << int(c.single));
        io_write(0x04000304, c.powcnt, 2);
        oam_single_list_flag() = c.single;
        // Clears the 1 KB OAMs of both engines together. Without it, the single-list row would
        // find the sub engine's sprite from the row before.
        std::memset(mem(0x07000000), 0, 0x800);
        sprite_tables_update();
        // Entry 3 starts at byte 24, as each entry takes 8 bytes.
        EXPECT_EQ(*reinterpret_cast<u16*>(mem(0x07000000 + 24)), c.engine_a);
        EXPECT_EQ(*reinterpret_cast<u16*>(mem(0x07000400 + 24)), c.engine_b);
    }
}

// The shadow each engine's OAM is compared against is the list the flush
// copies there, in each routing.
TEST_F(TwodGame, TheOamShadowOfAnEngineIsTheListTheFlushCopiesThere) {
    oam_list(0).entries[5][1] = 0x1111;
    oam_list(1).entries[5][1] = 0x2222;
    struct Case {
        u16 powcnt;
        u8 single;
    } const cases[] = {{0x8000, 0}, {0, 0}, {0x8000, 1}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "POWCNT1 " << c.powcnt << " single " << int(c.single));
        io_write(0x04000304, c.powcnt, 2);
        oam_single_list_flag() = c.single;
        std::memset(mem(0x07000000), 0, 0x800);
        OAM::Flush();
        for (int engine = 0; engine < 2; ++engine) {
            // Asked for after the flush under the same swap bit and latch; a shadow chosen by
            // other rules would differ from OAM in one of the four routings.
            const u8* shadow = game_oam_shadow(engine);
            const u8* oam = mem(engine ? 0x07000400 : 0x07000000);
            if (c.single && engine == 1) {
                EXPECT_EQ(shadow, nullptr) << "engine B gets no list";
                continue;
            }
            ASSERT_NE(shadow, nullptr) << "engine " << engine;
            EXPECT_EQ(std::memcmp(shadow, oam, 1024), 0) << "engine " << engine;
        }
    }
    // Engine numbers outside 0 and 1 get null, not a list.
    EXPECT_EQ(game_oam_shadow(2), nullptr);
    EXPECT_EQ(game_oam_shadow(-1), nullptr);
}

}  // namespace

namespace {

TEST(SpriteSizeAudit, TheQueriesAreToldUnderTheirSymbolNames) {
    g_audits.clear();
    arm_audit(false);
    // Shape 1 with size 3 is the 64 x 32 sprite, so width and height differ and can't be mistaken
    // for each other.
    EXPECT_EQ(OAM::GetObjWidth(1, 3), 64u);
    EXPECT_TRUE(g_audits.empty()) << "not armed, nothing is told";
    arm_audit(true);
    EXPECT_EQ(OAM::GetObjWidth(1, 3), 64u);
    EXPECT_EQ(OAM::GetObjHeight(1, 3), 32u);
    // Disarmed before the checks, since a failing ASSERT leaves the case at once and would
    // otherwise leave the hook installed for later cases.
    arm_audit(false);
    ASSERT_EQ(g_audits.size(), 2u);
    // These are mangled names that include the two int parameters, so a changed signature or
    // namespace changes the expected text.
    EXPECT_EQ(g_audits[0].function, "_ZN3OAM11GetObjWidthEii");
    EXPECT_EQ(g_audits[1].function, "_ZN3OAM12GetObjHeightEii");
    for (const Audit& a : g_audits) {
        EXPECT_EQ(a.kind, 1) << "an unsigned 8-bit result";
        EXPECT_EQ(a.value, a.result);
    }
    EXPECT_EQ(g_audits[0].value, 64u);
    EXPECT_EQ(g_audits[1].value, 32u);
}

}  // namespace
