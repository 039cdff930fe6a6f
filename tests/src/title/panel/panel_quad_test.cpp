// The menu engine's panel quad read back from the geometry ports: nothing at
// alpha 0, the colour and polygon words, the translation by half the size and
// the rounded scale, the four corners with their texture coordinates (the
// element's own size when a repeat count is 1), per-corner colours, and the
// engine's other rectangle when the flags' low bits are clear.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "qvo/io/io.h"
#include "src/title/menu_engine_services.h"
#include "src/title/panel_quad.h"
#include "test_wraps.h"

namespace {

using Write = std::pair<u32, u32>;
// Address and value pairs in the order they arrive. The tests compare the whole list, so a write
// that is extra, lacking or out of order fails them.
std::vector<Write> g_writes;
void record(u32 address, u64 value, unsigned) { g_writes.push_back({address, static_cast<u32>(value)}); }

// One call to the wrapped rectangle: its eight arguments and the half-open range first to end of
// g_writes that the call filled, so a test can tell its writes from those around it.
struct Rectangle {
    u32 w, h;
    s32 s, t;
    u32 nx, ny, extra, textureWidth;
    size_t first, end;  // the writes the engine's rectangle made
};
std::vector<Rectangle> g_rectangles;
std::vector<const u32*> g_bound;
// In fx32, 0x1000 is 1.0. The menu_element_scale defined below returns this, so a test sets the
// scale here before it draws.
fx32 g_scale = 0x1000;

constexpr u32 kColor = 0x04000480, kTexcoord = 0x04000488, kVtx16 = 0x0400048C, kVtxXZ = 0x04000498,
              kVtxYZ = 0x0400049C, kPolyAttr = 0x040004A4, kPush = 0x04000444, kPop = 0x04000448, kTrans = 0x04000470,
              kScale = 0x0400046C, kBegin = 0x04000500, kEnd = 0x04000504, kTexImage = 0x040004A8,
              kPaletteBase = 0x040004AC;

}  // namespace

// The engine's binder and rectangle are noted on their way to the engine's own.
extern "C" void REAL_MenuEngine_BindTexture(const u32* words);
// The pointer itself is noted, before the forward, so a test can check which words were bound as
// well as what reached the ports.
extern "C" void WRAP_MenuEngine_BindTexture(const u32* words) {
    g_bound.push_back(words);
    REAL_MenuEngine_BindTexture(words);
}
extern "C" void REAL_MenuEngine_DrawRectangle(u32, u32, s32, s32, u32, u32, u32, u32);
extern "C" void WRAP_MenuEngine_DrawRectangle(u32 w, u32 h, s32 s, s32 t, u32 nx, u32 ny, u32 extra,
                                                            u32 texture_width) {
    // The list's length before and after the engine's own call gives the range of writes that
    // belong to it.
    const size_t first = g_writes.size();
    REAL_MenuEngine_DrawRectangle(w, h, s, t, nx, ny, extra, texture_width);
    g_rectangles.push_back({w, h, s, t, nx, ny, extra, texture_width, first, g_writes.size()});
}
fx32 menu_element_scale() { return g_scale; }

namespace {

// The sizes are powers of two counted from 8: 8 << 1 by 8 << 2 is 16 x 32, and 8 << 3 by 8 << 0 is
// 64 x 8.
const PanelTexture g_textures[2] = {{1, 2}, {3, 0}};  // 16 x 32 and 64 x 8 texels

struct PanelQuad : ::testing::Test {
    // The hook is registered once for the suite. Its range covers the matrix, polygon, texture and
    // vertex ports named above.
    static void SetUpTestSuite() {
        ASSERT_TRUE(io_init());
        ASSERT_TRUE(io_hook_register(0x04000440, 0x04000600, nullptr, record));
    }
    PanelElement e{};
    // Looping tests also call this by hand for each case, so it has to rebuild the element and
    // empty the three lists from any earlier state.
    void SetUp() override {
        g_writes.clear();
        g_rectangles.clear();
        g_bound.clear();
        g_scale = 0x1000;
        e = {};
        e.pixelWidth = 20;
        e.pixelHeight = 12;
        e.width = 0x15001;   // 21.0 and a little: the half is rounded toward zero
        // Odd and negative, so rounding shows: half of -0x9001 is -0x4800 toward zero, where an
        // arithmetic shift would give -0x4801.
        e.height = -0x9001;
        e.cornerColour[0] = 0x001F;
        e.cornerColour[1] = 0x03E0;
        e.cornerColour[2] = 0x7C00;
        e.cornerColour[3] = 0x7FFF;
        e.polygonAttr = 0x1F00C0;
        e.textures = g_textures;
        e.textureCount = 2;
        e.textureIndex = 0;
        e.repeatX = 2;
        e.repeatY = 3;
        e.originS = 5;
        e.originT = -4;
        e.extra = 0xBEEF;
    }
};

// Builds the expected writes of the inline quad from begin to end. s1 and t1 are the far texture
// coordinates in whole texels; the near ones are the element's origin.
std::vector<Write> inline_quad(const PanelElement& e, bool colours, s32 s1, s32 t1) {
    // Texture coordinates go out in sixteenths of a texel, S in the low half and T in the high
    // half. S 5 becomes 0x50, and T -4 becomes 0xFFC0.
    auto tc = [](s32 s, s32 t) { return u32(u16(s << 4)) | u32(u16(t << 4)) << 16; };
    std::vector<Write> w{{kBegin, 1}};
    const s32 s0 = e.originS, t0 = e.originT;
    const std::pair<s32, s32> st[4] = {{s0, t0}, {s0, t1}, {s1, t1}, {s1, t0}};
    for (int i = 0; i < 4; ++i) {
        if (colours) w.push_back({kColor, e.cornerColour[i]});
        w.push_back({kTexcoord, tc(st[i].first, st[i].second)});
        // The first corner sends x 0, y 1.0 and z 0 in two words. The later ones use the short
        // forms, which keep the coordinate they leave out: YZ keeps x, XZ keeps y. That walks
        // (0,1), (0,0), (1,0), (1,1).
        switch (i) {
            case 0: w.push_back({kVtx16, 0x10000000}); w.push_back({kVtx16, 0}); break;
            case 1: w.push_back({kVtxYZ, 0}); break;
            case 2: w.push_back({kVtxXZ, 0x1000}); break;
            case 3: w.push_back({kVtxYZ, 0x1000}); break;
        }
    }
    w.push_back({kEnd, 0});
    return w;
}

TEST_F(PanelQuad, AtAlphaZeroNoRegisterIsWritten) {
    const s16 at[3] = {1, 2, 3};
    // The other arguments are ordinary, so the alpha of 0 alone has to stop the draw before the
    // push, the bind and the quad.
    DrawPanelQuad(&e, 0x1234, 0, 5, 3, at);
    EXPECT_TRUE(g_writes.empty());
    EXPECT_TRUE(g_bound.empty());
    EXPECT_TRUE(g_rectangles.empty());
}

TEST_F(PanelQuad, TheInlineQuadFromItsTextureOrItsOwnSizeByTheRepeatCounts) {
    struct Case {
        const char* what;
        u16 index, repeatX, repeatY;
        u32 cornerFlag;
        s32 s1, t1;  // the far texture coordinates (whole texels)
    };
    // In the last case both counts are 1, yet the far corner equals the origin: without a texture
    // the element's own size isn't used either.
    const Case cases[] = {
        {"the texture's size times the counts", 0, 2, 3, 0, 5 + 2 * 16, -4 + 3 * 32},
        {"a count of 1 takes the element's own width", 0, 1, 3, 0, 5 + 20, -4 + 3 * 32},
        {"and its own height", 1, 2, 1, 0, 5 + 2 * 64, -4 + 12},
        {"per-corner colours", 1, 1, 1, kPanelCornerColours, 5 + 20, -4 + 12},
        {"an index past the table: no texture, a zero span", 2, 1, 1, 0, 5, -4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        e.textureIndex = k.index;
        e.repeatX = k.repeatX;
        e.repeatY = k.repeatY;
        e.flags = k.cornerFlag;
        g_scale = 0x1800;
        const s16 at[3] = {100, -50, 7};
        // The flags argument 1 picks the inline quad. The 9 and the alpha 0x1F land in the polygon
        // word from bit 24 and bit 16 up, giving 0x091F00C0 with the element's own bits.
        DrawPanelQuad(&e, 0x2345, 0x1F, 9, 1, at);
        std::vector<Write> want = {{kColor, 0x2345},
                                   {kTexImage, 0},
                                   {kPaletteBase, 0},
                                   {kPolyAttr, ((9u << 8 | 0x1F) << 16) | 0x1F00C0 | 0x80},
                                   {kPush, 0},
                                   {kTrans, u32(100 - 0x15001 / 2)},
                                   {kTrans, u32(-50 - (-0x9001) / 2)},
                                   {kTrans, 7},
                                   // 0x15001 x 1.5 = 0x1F801.8 and -0x9001 x 1.5 = -0xD801.8, rounded
                                   {kScale, 0x1F802},
                                   {kScale, u32(-0xD801)},
                                   {kScale, 0x1000}};
        // The quad follows the matrix writes, and the pop closes the list, so the matrix stack is
        // left as it was found.
        for (const Write& w : inline_quad(e, k.cornerFlag != 0, k.s1, k.t1)) want.push_back(w);
        want.push_back({kPop, 1});
        EXPECT_EQ(g_writes, want);
        ASSERT_EQ(g_bound.size(), 1u);
        EXPECT_EQ(g_bound[0], e.textureWords);
        EXPECT_TRUE(g_rectangles.empty());
    }
}

TEST_F(PanelQuad, FlagsWithTheLowBitsClearDrawTheEnginesOtherRectangle) {
    struct Case {
        u32 flags;
        u32 extra;
    };
    // The element's extra value goes through only with kPanelPassExtra. Flag 0x4 neither passes it
    // nor selects the inline quad.
    const Case cases[] = {{0, 0}, {kPanelPassExtra, 0xBEEF}, {0x4, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        SetUp();
        // With repeatX 1 the width is pixelWidth, 20, while repeatY 3 leaves the height at the
        // texture's 32. The last argument stays the texture's width, 16, whatever the count.
        e.repeatX = 1;  // the element's own width, the texture's height
        const s16 at[3] = {0, 0, 0};
        DrawPanelQuad(&e, 1, 200, 0, k.flags, at);
        ASSERT_EQ(g_rectangles.size(), 1u);
        const Rectangle& r = g_rectangles[0];
        EXPECT_EQ(r.w, 20u);
        EXPECT_EQ(r.h, 32u);
        EXPECT_EQ(r.s, 5);
        EXPECT_EQ(r.t, -4);
        EXPECT_EQ(r.nx, 1u);
        EXPECT_EQ(r.ny, 3u);
        EXPECT_EQ(r.extra, k.extra);
        EXPECT_EQ(r.textureWidth, 16u);
        // Outside the rectangle's own range there may be matrix and state writes, but no begin and
        // no texture coordinate, so the inline quad isn't drawn as well.
        for (size_t i = 0; i < g_writes.size(); ++i)
            if (i < r.first || i >= r.end)
                EXPECT_TRUE(g_writes[i].first != kBegin && g_writes[i].first != kTexcoord) << std::hex << g_writes[i].first;
        ASSERT_FALSE(g_writes.empty());
        EXPECT_EQ(g_writes.back(), (Write{kPop, 1}));
    }
}

}  // namespace

namespace {

// The engine's own binder and rectangle, read back from the ports.
TEST_F(PanelQuad, TheBinderSendsTheImageAndPaletteWords) {
    const u32 words[3] = {0x1C912345, 0x0056, 0x99};
    MenuEngine_BindTexture(words);
    EXPECT_EQ(g_writes, (std::vector<Write>{{kTexImage, 0x1C912345}, {kPaletteBase, 0x0056}}));
    g_writes.clear();
    // Null sends a zero image word and leaves the palette base unwritten, unlike a table of zero
    // words, which sends both.
    MenuEngine_BindTexture(nullptr);
    EXPECT_EQ(g_writes, (std::vector<Write>{{kTexImage, 0}})) << "no words: untextured";
}

TEST_F(PanelQuad, TheOtherRectangleIsOneQuadPerRepeat) {
    auto tc = [](s32 s, s32 t) { return u32(u16(s << 4)) | u32(u16(t << 4)) << 16; };
    auto xy = [](s32 x, s32 y) { return u32(u16(x)) | u32(u16(y)) << 16; };
    // Two repeats split the unit square at 0x1000 / 2 = 0x800. Both tiles run S from 5 to 5 + 16 =
    // 21 and T from -4 to -4 + 32 = 28.
    MenuEngine_DrawRectangle(16, 32, 5, -4, 2, 1, 0xBEEF, 16);
    std::vector<Write> want{{kBegin, 1}};
    for (const auto& [left, right] : {std::pair{0, 0x800}, std::pair{0x800, 0x1000}}) {
        const std::pair<u32, u32> corners[4] = {{tc(5, -4), xy(left, 0x1000)},
                                                {tc(5, 28), xy(left, 0)},
                                                {tc(21, 28), xy(right, 0)},
                                                {tc(21, -4), xy(right, 0x1000)}};
        for (const auto& [st, v] : corners) {
            want.push_back({kTexcoord, st});
            want.push_back({kVtx16, v});
            want.push_back({kVtx16, 0});
        }
    }
    want.push_back({kEnd, 0});
    EXPECT_EQ(g_writes, want) << "two tiles side by side, each the texture once";
    struct Case {
        u32 nx, ny;
        size_t quads;
    };
    // A count of 0 on either axis drops the whole draw, begin and end included. 3 by 2 gives 6
    // quads, and 1000 across stops at 256.
    for (const Case k : {Case{0, 3, 0}, Case{3, 0, 0}, Case{3, 2, 6}, Case{1000, 1, 256}}) {
        SCOPED_TRACE(k.nx);
        g_writes.clear();
        MenuEngine_DrawRectangle(8, 8, 0, 0, k.nx, k.ny, 0, 8);
        size_t texcoords = 0;
        // A quad sends four texture coordinates, one per corner, so counting them counts the
        // quads.
        for (const Write& w : g_writes) texcoords += w.first == kTexcoord;
        EXPECT_EQ(texcoords, 4 * k.quads);
        EXPECT_EQ(g_writes.empty(), k.quads == 0) << "a count of 0 sends nothing";
    }
}

}  // namespace
