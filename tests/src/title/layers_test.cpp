// The title engine's 2D services on the console's registers and video memory:
// layer lists (the first visible node of a background applies), uploads and
// scrolls, map windows shifted by pixels, the loaders by target, texture
// memory limits by bank mask and the stop past them, and the digit split.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "qvo/io/io.h"
#include "src/title/layers.h"
#include "src/twod/twod_game.h"
#include "tests/src/title/title_fixture.h"

using namespace title;

namespace {

using title_fixture::TitleTest;

// Video memory is mapped at the console's own addresses, so an address serves directly as a
// pointer. Registers go through io_read and io_write instead.
u16* vram16(u32 address) { return reinterpret_cast<u16*>(std::uintptr_t{address}); }
u32 reg(u32 address) { return static_cast<u32>(io_read(address, 2)); }

// Gives the backgrounds of both engines distinct screen blocks of 0x800 bytes: main background n
// uses block 2n and sub background n block 2n + 1. An upload to the wrong engine or background
// therefore lands where a test can tell it apart.
struct LayersTest : TitleTest {
    void SetUp() override {
        TitleTest::SetUp();
        ASSERT_TRUE(io_init());
        // Clearing the display control also clears the main engine's base offsets, so its block
        // addresses count from 0x06000000.
        io_write(0x04000000, 0, 4);
        for (u32 bg = 0; bg < 4; ++bg) {
            io_write(0x04000008 + 2 * bg, (bg * 2) << 8 | bg << 2, 2);  // screen block 2n, char block n
            io_write(0x04001008 + 2 * bg, (bg * 2 + 1) << 8, 2);
        }
        twod_game_state().bgCopyChannel = -1;
        // The tests read 0 as "nothing was uploaded here", so leftovers of an earlier upload must
        // go.
        std::memset(vram16(0x06000000), 0, 0x20000);
        std::memset(vram16(0x06200000), 0, 0x20000);
    }
    // A map of w x h entries numbered from `first`.
    static u16* numbered_map(u16 w, u16 h, u16 first) {
        // Numbered entries let one value read back from video memory tell which map, and which
        // place in it, was copied.
        u16* m = make<u16>(static_cast<u32>(w) * h);
        for (u32 i = 0; i < static_cast<u32>(w) * h; ++i) m[i] = static_cast<u16>(first + i);
        return m;
    }
};

TEST_F(LayersTest, FirstVisibleNodeOfABackgroundApplies) {
    struct Case {
        const char* name;
        bool first_visible;
        u16 expect_first_entry;  // at background 1's screen block
        u32 expect_priority;
    };
    const Case cases[] = {
        {"both visible: the first", true, 100, 2},
        {"first hidden: the second", false, 200, 3},
    };
    for (const Case& c : cases) {
        // Runs the set-up again for each case; otherwise the map uploaded by the first case would
        // still be in video memory during the second.
        SetUp();
        BgLayerList* list = BgLayerList::New(1, 0xF);
        // Both layers target background 1, and differ in first entry (100 or 200) and priority (2
        // or 3), so the map and the control register each show which one applied.
        BgLayer* a = BgLayer::New(numbered_map(4, 2, 100), 1, 2, 4, 2);
        BgLayer* b = BgLayer::New(numbered_map(4, 2, 200), 1, 3, 4, 2);
        a->visible = c.first_visible;
        list->Append(a);
        list->Append(b);
        EXPECT_EQ(b->previous.get(), a);
        list->Apply();
        EXPECT_EQ(*vram16(0x06000000 + 2 * 0x800), c.expect_first_entry) << c.name;
        EXPECT_EQ(reg(0x0400000A) & 3, c.expect_priority) << c.name;
        EXPECT_EQ(*vram16(0x06200000 + 3 * 0x800), 0) << c.name << ": the sub engine was not selected";
    }
}

TEST_F(LayersTest, ListMaskAndRangesSkipNodes) {
    // The first argument selects the engines by bit, 3 being main and sub; the second selects
    // backgrounds.
    BgLayerList* list = BgLayerList::New(3, 0x1);  // only background 0 may apply
    BgLayer* off_mask = BgLayer::New(numbered_map(2, 1, 7), 2, 0, 2, 1);
    // Background 4 is outside the range 0 to 3, so this node must be skipped without disturbing
    // the one after it.
    BgLayer* bad = BgLayer::New(numbered_map(2, 1, 9), 4, 0, 2, 1);
    BgLayer* zero = BgLayer::New(numbered_map(2, 1, 5), 0, 1, 2, 1);
    // Scrolls carry 12 fractional bits. The register gets the sum of scroll and fine part in whole
    // pixels: 300 + 3 = 303.
    zero->scroll_x = 300 * 4096;
    zero->fine_x = 3 * 4096;
    zero->scroll_y = -4096;
    for (BgLayer* n : {off_mask, bad, zero}) list->Append(n);
    list->Apply();
    EXPECT_EQ(*vram16(0x06000000 + 4 * 0x800), 0);
    EXPECT_EQ(*vram16(0x06000000), 5);        // main: screen block 0
    EXPECT_EQ(*vram16(0x06200000 + 0x800), 5);  // sub: screen block 1
    EXPECT_EQ(reg(0x04000010), 303u);
    EXPECT_EQ(reg(0x04000012), 0x1ffu);  // -1 pixel, masked to 9 bits
    EXPECT_EQ(reg(0x04001010), 303u);
    // The dirty mark is cleared once both engines have their copy; clearing it after the first
    // would leave the sub engine without the map.
    EXPECT_EQ(zero->dirty, 0u);
    // Clean: the map is not copied again, the scroll still is.
    *vram16(0x06000000) = 0xAAAA;
    // With the scroll at 0 the fine part of 3 pixels remains, which is the value expected in the
    // register.
    zero->scroll_x = 0;
    list->Apply();
    EXPECT_EQ(*vram16(0x06000000), 0xAAAA);
    EXPECT_EQ(reg(0x04000010), 3u);
}

TEST_F(LayersTest, UploadOutsideVideoMemoryIsRefused) {
    BgLayer* n = BgLayer::New(numbered_map(32, 32, 1), 0, 0, 32, 32);
    n->screen_offset = 0x7FC00;  // 2 KiB from 1 KiB before the end of the main engine's 512 KiB
    testing::internal::CaptureStderr();
    BgLayer::Upload(n, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("refused"), std::string::npos) << err;
    // The upload is dropped whole, not cut short: the first 1 KiB would fit, yet entry 1 is not
    // written at its start.
    EXPECT_EQ(*vram16(0x06000000 + 0x7FC00), 0);
}

TEST_F(LayersTest, ShiftWindowMovesWholeTilesAndKeepsTheRestFine) {
    struct Case {
        s32 dx, dy;
        s32 fine_x, fine_y;
        std::vector<u16> map;  // 4 x 2, source numbered 1..8, fill 0
    };
    // The shift splits into whole tiles, rounded down, and a rest of 0 to 7 pixels that is stored
    // negated. For -3 that is one tile left and a rest of 5, so fine_x is -5 * 4096; for 9 it is
    // one tile down and -1 pixel. Tiles from outside the source take the fill value.
    const Case cases[] = {
        {3, 0, -12288, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {-16, 0, 0, 0, {3, 4, 0, 0, 7, 8, 0, 0}},
        {8, 0, 0, 0, {0, 1, 2, 3, 0, 5, 6, 7}},
        {-3, 0, -5 * 4096, 0, {2, 3, 4, 0, 6, 7, 8, 0}},
        {0, 9, 0, -4096, {0, 0, 0, 0, 1, 2, 3, 4}},
        {0, -8, 0, 0, {5, 6, 7, 8, 0, 0, 0, 0}},
        {40, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {-40, -40, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        BgLayer* w = BgLayer::New(make<u16>(8), 0, 0, 4, 2);
        w->source = numbered_map(4, 2, 1);
        // Cleared first so that the check below proves the shift itself marks the map for upload.
        w->dirty = 0;
        BgLayer::ShiftWindow(w, c.dx, c.dy, 0);
        EXPECT_EQ(std::vector<u16>(w->map.get(), w->map.get() + 8), c.map) << c.dx << "," << c.dy;
        EXPECT_EQ(w->fine_x, c.fine_x) << c.dx;
        EXPECT_EQ(w->fine_y, c.fine_y) << c.dy;
        EXPECT_EQ(w->dirty, 1u);
    }
}

TEST_F(LayersTest, MapHelpersAndSpriteBufferClear) {
    u16* m = make<u16>(64);
    // Linear and Fill count rows of 32 entries, while SetPalette counts single entries. The
    // palette sits in the top four bits, so entry 63 with palette 3 is 0x303F.
    Map::Linear(m, 2, 3);
    EXPECT_EQ(m[0], 0x3000);
    EXPECT_EQ(m[63], 0x303F);
    Map::SetPalette(m, 2, 0xA);
    EXPECT_EQ(m[1], 0xA001);
    EXPECT_EQ(m[2], 0x3002);
    Map::Fill(m, 1, 0x55);
    EXPECT_EQ(m[31], 0x55);
    EXPECT_EQ(m[32], 0x3020);
    u8* sprites = make<u8>(24);
    std::memset(sprites, 0xFF, 24);
    // The count is in sprite entries of 8 bytes: two entries clear bytes 0 to 15, and byte 16 must
    // keep its 0xFF.
    SpriteBuffer::Clear(sprites, 2);
    EXPECT_EQ(sprites[15], 0);
    EXPECT_EQ(sprites[16], 0xFF);
}

TEST_F(LayersTest, CharactersGoToTheirTargetsBase) {
    u8* data = make<u8>(128);
    for (u32 i = 0; i < 128; ++i) data[i] = static_cast<u8>(i + 1);
    CharsRecord* r = CharsRecord::New();
    r->data = data;
    r->width = 2;
    r->height = 1;
    struct Row {
        u32 target;
        u32 address;
    };
    // The background targets follow the character blocks written in SetUp: 0x06004000 is block 1
    // and 0x0600C000 block 3 of the main engine, and the sub engine's backgrounds use block 0.
    const Row rows[] = {{0, 0x06400000}, {2, 0x06004000}, {4, 0x0600C000}, {5, 0x06600000}, {7, 0x06200000}};
    for (const Row& row : rows) {
        std::memset(reinterpret_cast<void*>(std::uintptr_t{row.address}), 0, 256);
        // The last argument is a byte offset from the target's base, so byte 0x1F must stay 0 and
        // the data starts at 0x20.
        CharsRecord::Load(r, row.target, 0x20);
        const u8* at = reinterpret_cast<const u8*>(std::uintptr_t{row.address});
        EXPECT_EQ(at[0x1F], 0) << row.target;
        EXPECT_EQ(at[0x20], 1) << row.target;
        EXPECT_EQ(at[0x20 + 63], 64) << row.target;
        EXPECT_EQ(at[0x20 + 64], 0) << row.target << ": 4-bit, 2 tiles = 64 bytes";
    }
    // Eight-bit tiles take 64 bytes instead of 32, so the same 2 x 1 tiles double to 128.
    r->eight_bit = 1;
    EXPECT_EQ(r->Bytes(), 128u);
}

TEST_F(LayersTest, PalettesGoToTheirTargetsAndStayInPaletteMemory) {
    u16* colours = make<u16>(16);
    for (u16 i = 0; i < 16; ++i) colours[i] = static_cast<u16>(0x100 + i);
    PaletteRecord* p = PaletteRecord::New();
    p->data = colours;
    p->colours = 16;
    for (u32 target : {0u, 1u, 2u, 3u}) {
        const u32 base = 0x05000000 + (target == 0 ? 0x200 : target == 1 ? 0 : target == 2 ? 0x600 : 0x400);
        std::memset(vram16(base), 0, 0x200);
        // The third argument counts palettes of 16 colours, 32 bytes each, so palette 1 covers
        // bytes 32 to 63 from the base.
        PaletteRecord::Load(p, target, 1, 0);
        EXPECT_EQ(*vram16(base + 32), 0x100) << target;
        EXPECT_EQ(*vram16(base + 62), 0x10F) << target;
    }
    testing::internal::CaptureStderr();
    // The last argument adds bytes: 15 * 32 + 2 = 482. The load would end at 514, so it is refused
    // whole and not even its first colour is written.
    PaletteRecord::Load(p, 0, 15, 2);  // 482 + 32 bytes: past the 512
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(*vram16(0x05000200 + 482), 0);
}

TEST_F(LayersTest, ColourTablesLoadBlendAndFeedTheToonTable) {
    u16* src = make<u16>(32);
    for (u16 i = 0; i < 32; ++i) src[i] = 0x7FFF;
    ColourTable* a = ColourTable::New(nullptr);
    ColourTable* b = ColourTable::New(src);
    ColourTable* out = ColourTable::New(nullptr);
    // Loading a table without a source fills it with 0, so this value must be gone after Load.
    a->colours[0] = 0x7FFF;
    a->Load();
    b->Load();
    EXPECT_EQ(a->colours[0], 0);
    EXPECT_EQ(b->colours[31], 0x7FFF);
    // The weight runs from 0 to 4096, and at 0 the result is the first table's colour.
    ColourTable::Blend(4096, a, b, out);
    EXPECT_EQ(out->colours[5], ColorLerp555(4096, 0, 0x7FFF));
    ColourTable::Blend(0, a, b, out);
    EXPECT_EQ(out->colours[5], 0);
}

TEST_F(LayersTest, TextureSizesAndMemoryLimits) {
    // Size code 2 stands for 8 << 2 = 32 texels a side. At 4 bits each, 1024 texels take 512
    // bytes, and 16 colours of 2 bytes take 32.
    Texture* t = Texture::New(3, make<u8>(512), 2, 2, make<u8>(32), 16);  // 16 colours, 32 x 32
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texel_bytes, 512u);
    EXPECT_EQ(t->palette_bytes, 32u);
    EXPECT_EQ(t->flags, 3u);
    struct SizeRow {
        u32 format, texels, palette;
    };
    const SizeRow sizes[] = {{0, 0, 0}, {1, 1024, 32}, {2, 256, 32}, {3, 512, 32}, {4, 1024, 32},
                             {5, 0, 0}, {6, 1024, 32}, {7, 0, 0}, {8, 99, 99}};
    for (const SizeRow& s : sizes) {
        Texture r{};
        // The 99s show which formats write the sizes: 0, 5 and 7 set both to 0, while 8, past the
        // last format, leaves both fields alone.
        r.texel_bytes = r.palette_bytes = 99;
        r.Sizes(s.format, 32, 32, 16);
        EXPECT_EQ(r.texel_bytes, s.texels) << s.format;
        EXPECT_EQ(r.palette_bytes, s.palette) << s.format;
    }
    // Each texel bank in the mask adds 0x20000 bytes, so three banks give 0x60000.
    const std::pair<u32, u32> texels[] = {{0, 0},        {1, 0x20000},  {8, 0x20000},  {3, 0x40000},
                                          {12, 0x40000}, {7, 0x60000},  {14, 0x60000}, {15, 0x80000}};
    for (auto [mask, limit] : texels) EXPECT_EQ(TexMemory::TexelLimit(mask), limit) << mask;
    // Bit 16 adds 64 KiB, and bits 32 and 64 add 16 KiB each. The mask 80 joins 16 and 64 without
    // the bank between them, and its limit is 0.
    const std::pair<u32, u32> palettes[] = {{16, 0x10000}, {32, 0x4000}, {64, 0x4000}, {48, 0x14000},
                                            {96, 0x8000},  {112, 0x18000}, {80, 0}, {0, 0}};
    for (auto [mask, limit] : palettes) EXPECT_EQ(TexMemory::PaletteLimit(mask), limit) << mask;
}

TEST_F(LayersTest, TextureUploadsBumpTheOffsetsAndStopPastTheLimit) {
    GX::DisableAllBanks();
    GX::SetBanks(kRoleTexImage, kBankA | kBankB);
    GX::SetBanks(kRoleTexPltt, kBankF);
    GX::UpdateTexVramWindow();
    // Begin comes after the bank set-up because the limits checked next match those banks: two
    // texel banks give 0x40000 and bank F 0x4000.
    TexMemory::Begin(0x100, 0x20);
    EXPECT_EQ(tex_memory().texel_limit, 0x40000u);
    EXPECT_EQ(tex_memory().palette_limit, 0x4000u);
    Texture* t = Texture::New(3, make<u8>(512), 2, 2, make<u8>(32), 16);
    t->UploadAll();
    EXPECT_EQ(t->texel_offset, 0x100u);
    EXPECT_EQ(t->palette_offset, 0x20u);
    // The texture takes the current offsets, which then move on by its sizes: 0x100 + 0x200 and
    // 0x20 + 0x20.
    EXPECT_EQ(TexMemory::NextTexel(), 0x300u);
    EXPECT_EQ(TexMemory::NextPalette(), 0x40u);
    // Leaves 511 bytes below the limit, one too few for the 512 texel bytes.
    tex_memory().next_texel = 0x40000 - 511;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The failing upload runs in a child process, so the stop does not end the test program.
    EXPECT_DEATH(t->Upload(), "FATAL: game Crash\\(\\) reached");
}

TEST_F(LayersTest, DigitsSplitBlanksLeadingZerosButNeverTheLast) {
    struct Row {
        u32 value, length, base;
        std::vector<u8> out;
        u32 result;
    };
    // Digits come lowest first, and unused places hold 255. The result counts significant digits,
    // so 105 gives 3, while 0 gives 0 although its last digit is still written as 0.
    const Row rows[] = {
        {105, 5, 10, {5, 0, 1, 255, 255}, 3},
        {0, 3, 10, {0, 255, 255}, 0},
        {7, 1, 10, {7}, 1},
        {1234, 2, 10, {4, 3}, 2},  // what does not fit is dropped
        {0xAB, 3, 16, {0xB, 0xA, 255}, 2},
        {10, 3, 10, {0, 1, 255}, 2},
        {5, 3, 0, {0, 255, 255}, 0},  // no base: blanks and a 0, no divide
    };
    for (const Row& r : rows) {
        // Prefilled with a value no row expects, so a place that Split fails to write shows up in
        // the comparison.
        std::vector<u8> out(r.length, 0x77);
        EXPECT_EQ(Digits::Split(r.value, r.length, out.data(), r.base), r.result) << r.value;
        EXPECT_EQ(out, r.out) << r.value;
    }
}

}  // namespace
