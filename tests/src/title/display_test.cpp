// The title display: the toon fade against the synthetic toon tables, the
// divide and square-root units across the display callback, the background
// layouts' registers and the visibility sets, and the capture request.
#include <gtest/gtest.h>

#include "qvo/io/io.h"
#include "src/title/display.h"
#include "src/title/layers.h"
#include "src/title/sprite_set.h"
#include "tests/src/title/screen_fixture.h"

namespace {

using namespace screen_fixture;

struct TitleDisplay : ScreenTest {
    const u16* shown() const { return e->colours[0]->colours; }
    bool changed() const { return e->toon_fade->user != 0; }
};

TEST_F(TitleDisplay, ToonIndexFourSwitchesAtOnce) {
    make_engine(0, 0);
    title::ToonFade::Step(4, 0);
    for (u32 c = 0; c < 32; ++c) ASSERT_EQ(shown()[c], toon(4, c)) << c;
    EXPECT_FALSE(changed());
    title::ToonFade::Step(4, 0);
    EXPECT_FALSE(changed());
}

TEST_F(TitleDisplay, ToonIndexFiveBlendsOverSixtyFramesAndSetsTheFlagOnSixtyOne) {
    make_engine(0, 0);
    title::ToonFade::Step(4, 0);
    u32 flagged = 0;
    for (u32 n = 0; n <= 80; ++n) {
        title::ToonFade::Step(5, 60);
        if (changed()) ++flagged;
        if (n == 0) {
            for (u32 c = 0; c < 32; ++c) ASSERT_EQ(shown()[c], toon(4, c)) << "the blend starts from what is shown";
        }
        if (n == 30) {
            // Halfway: green c and blue 31 - c stay, red halfway from 4 to 5.
            for (u32 c = 0; c < 32; ++c) {
                EXPECT_EQ(shown()[c] >> 5, toon(4, c) >> 5) << c;
                const u32 red = shown()[c] & 31;
                EXPECT_TRUE(red == 4 || red == 5) << c;
            }
        }
        if (n == 60) {
            for (u32 c = 0; c < 32; ++c) ASSERT_EQ(shown()[c], toon(5, c)) << c;
        }
    }
    EXPECT_EQ(flagged, 61u);
    // The same index again does not start the blend again.
    title::ToonFade::Step(5, 60);
    EXPECT_FALSE(changed());
    for (u32 c = 0; c < 32; ++c) EXPECT_EQ(shown()[c], toon(5, c));
}

TEST_F(TitleDisplay, ABlendTakesUpWhereTheLastOneIs) {
    make_engine(0, 0);
    title::ToonFade::Step(0, 0);
    for (u32 n = 0; n < 10; ++n) title::ToonFade::Step(7, 20);  // red 0 -> 7, a third of the way
    u16 midway[32];
    for (u32 c = 0; c < 32; ++c) midway[c] = shown()[c];
    title::ToonFade::Step(1, 40);  // a new index blends from the colours shown now
    for (u32 c = 0; c < 32; ++c) EXPECT_EQ(shown()[c], midway[c]) << c;
}

// The divider and square-root units as the game's code uses them: operands
// written, then (perhaps after an interrupt) the results read.
struct Units {
    u64 quotient, remainder;
    u32 root;
    u16 divide_mode, sqrt_mode;
};
void start(u32 mode, u64 numer, u64 denom, u32 sqrt_mode, u64 param) {
    io_write(0x04000280, mode, 2);
    io_write(0x04000290, numer, 8);
    io_write(0x04000298, denom, 8);
    io_write(0x040002B0, sqrt_mode, 2);
    io_write(0x040002B8, param, 8);
}
Units read_units() {
    return {io_read(0x040002A0, 8), io_read(0x040002A8, 8), static_cast<u32>(io_read(0x040002B4, 4)),
            static_cast<u16>(io_read(0x04000280, 2) & 3), static_cast<u16>(io_read(0x040002B0, 2) & 1)};
}
void other_work() {
    start(0, 1000, 7, 0, 81);
    start(2, 5, 3, 1, 1ull << 40);
}

TEST_F(TitleDisplay, TheDisplayCallbackLeavesAnInterruptedComputationIntact) {
    struct Case {
        u32 mode;
        u64 numer, denom;
        u32 sqrt_mode;
        u64 param;
    };
    const Case cases[] = {
        {1, 1ull << 44, 12345, 1, 0xFFFFFFFE00000001ull},
        {0, 0xFFFFFF9Cu, 9, 0, 1u << 30},
        {3, 0x8000000000000001ull, 77, 1, 12345678901234ull},
    };
    make_engine(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numer);
        start(c.mode, c.numer, c.denom, c.sqrt_mode, c.param);
        const Units want = read_units();
        start(c.mode, c.numer, c.denom, c.sqrt_mode, c.param);
        title::Display::Callback(other_work);
        const Units got = read_units();
        EXPECT_EQ(got.quotient, want.quotient);
        EXPECT_EQ(got.remainder, want.remainder);
        EXPECT_EQ(got.root, want.root);
        EXPECT_EQ(got.divide_mode, want.divide_mode);
        EXPECT_EQ(got.sqrt_mode, want.sqrt_mode);
        // The work itself did change the units: without the save they would differ.
        start(c.mode, c.numer, c.denom, c.sqrt_mode, c.param);
        other_work();
        EXPECT_NE(read_units().quotient, want.quotient);
    }
}

TEST_F(TitleDisplay, TheCallbackAppliesARequestedCaptureAndLayoutOnce) {
    make_engine(0, 0);
    io_write(0x04000064, 0, 4);
    e->capture_request = 1;
    e->layout_request = 3;
    title::Display::Callback(nullptr);
    EXPECT_EQ(io_read(0x04000064, 4), title::Display::kCaptureValue);
    EXPECT_EQ(e->capture_request, 0u);
    EXPECT_EQ(e->layout_request, 0u);
    EXPECT_EQ(io_read(0x04000000, 4) & 7, 3u) << "layout 3: background mode 3";
}

TEST_F(TitleDisplay, TheLayoutsSetTheTablesRegisters) {
    struct Row {
        u32 kind;
        u32 main_layers;  // DISPCNT bits 8-12
        u16 bg2, bg3;     // main BG2CNT and BG3CNT with bits 0, 1 and 6 of 0x41 kept
    };
    const Row rows[] = {
        {1, 0x1B, 0x210 | 0x40, 0x10c | 0x41},
        {3, 0x08, 0x004 | 0x40, 0x4284 | 0x41},
        {6, 0x13, 0x10c | 0x40, 0x210 | 0x43},  // BG3 keeps its priority
    };
    make_engine(0, 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        io_write(0x0400000C, 0xFFFF, 2);
        io_write(0x0400000E, 0xFFFF, 2);
        title::Display::Layout(r.kind);
        EXPECT_EQ((io_read(0x04000000, 4) >> 8) & 0x1F, r.main_layers);
        EXPECT_EQ(io_read(0x0400000C, 2), r.bg2 & ~3u);  // BG2 priority 0
        EXPECT_EQ(io_read(0x0400000E, 2), r.kind == 6 ? r.bg3 : ((r.bg3 & ~3u) | 1));
    }
    // Layout 5 only switches the layers: BG0, BG3 and sprites.
    title::Display::Layout(5);
    EXPECT_EQ((io_read(0x04000000, 4) >> 8) & 0x1F, 0x19u);
}

TEST_F(TitleDisplay, TheVisibilitySetsShowAndHideTheirNodes) {
    make_engine(0, 0);
    title::SpriteSet* set = title::SpriteSet::New(31, 31);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->SetLayerNodes(8));
    for (u32 i = 0; i < 8; ++i) set->layers.get()[i] = make<title::BgLayer>();
    e->sprites = set;
    auto visible = [&] {
        u32 bits = 0;
        for (u32 i = 0; i < 8; ++i) bits |= set->layers.get()[i]->visible << i;
        return bits;
    };
    title::Display::ShowBackgrounds(3);
    EXPECT_EQ(visible(), 0xF0u);
    title::Display::ShowBackgrounds(2);
    EXPECT_EQ(visible(), 0xF1u);
    title::Display::ShowBackgrounds(1);
    EXPECT_EQ(visible(), 0xF1u);
    title::Display::ShowBackgrounds(0);
    EXPECT_EQ(visible(), 0xCFu & ~0x01u);
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(set->layers.get()[i]->dirty, 1u) << i;
    title::SpriteSet::Delete(set);
    e->sprites = nullptr;
}

}  // namespace

