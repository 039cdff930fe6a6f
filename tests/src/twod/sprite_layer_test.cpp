// The shared 2D layer's sprite lists read back from sprite memory: the list
// limits, the affine sets and their reuse, the cull edges and the redirect;
// then a synthetic list flushed to OAM and composed by engine A matches the
// reference frame of its boxes; the frame's display tail uploads the lists to
// the engine each screen belongs to, and leaves OAM alone when the current
// scene's display callback skips the tail.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qvo/io/io.h"
#include "src/framework/layer_visibility.h"
#include "src/twod/twod_game.h"
#include "tests/render/twod/twod_fixture.h"
#include "tests/src/title/title_block.h"

namespace {

using twodtest::TwodTest;

// An 8 x 8 template (shape 0, size 0) with its offsets, ending the definition.
struct Tmpl {
    u16 a0, a1, a2, end;
};
constexpr Tmpl kSquare{0, 0, 0x0005, 0xFFFF};  // tile 5, priority 0, palette 0
constexpr Tmpl kAffine1{0x0100, 0, 0x0005, 0xFFFF};

const u16* oam_entry(int engine, int index) {
    return reinterpret_cast<const u16*>(std::uintptr_t{(engine ? 0x07000400u : 0x07000000u) + 8u * index});
}

class SpriteLayer : public TwodTest {
protected:
    void SetUp() override {
        TwodTest::SetUp();
        twod_game_state() = {};
        twod_game_state().bgCopyChannel = -1;
        OAM::HideAll();
        oam_single_list_flag() = 0;
        layer_visibility() = {};
        io_write(0x04000304, 0x8000, 2);  // the main engine shows the top screen
    }
    void flush() { OAM::Flush(); }
};

TEST_F(SpriteLayer, The129thEntryIsNotWritten) {
    for (int i = 0; i < 128; ++i) EXPECT_EQ(OAM::AddObj(0, &kSquare, i, 10, -1, -1, nullptr), i + 1);
    EXPECT_EQ(OAM::AddObj(0, &kSquare, 200, 100, -1, -1, nullptr), 128);
    EXPECT_EQ(OAM::AddObjRotScale(0, &kSquare, 200, 100, -1, -1, 4096, 0), nullptr);
    flush();
    EXPECT_EQ(oam_entry(0, 127)[1] & 0x1FF, 127) << "the 128th is the last written";
    EXPECT_EQ(oam_entry(0, 0)[0] & 0xFF, 10);
}

TEST_F(SpriteLayer, ThirtyTwoAffineSetsAndThenOnlyReuse) {
    s16 m[4] = {0, 0, 0, 0};
    for (int i = 0; i < 32; ++i) {
        m[0] = static_cast<s16>(16 * (i + 1));
        ASSERT_EQ(OAM::AddObj(0, &kAffine1, 40, 40, -1, -1, m), i + 1);
    }
    EXPECT_EQ(oam_list(0).affineCount, 128u);
    m[0] = 16 * 40;
    EXPECT_EQ(OAM::AddObj(0, &kAffine1, 40, 40, -1, -1, m), -1) << "a 33rd distinct set";
    EXPECT_EQ(oam_list(0).count, 32u);
    m[0] = 16 * 6;  // set 5's matrix
    EXPECT_EQ(OAM::AddObj(0, &kAffine1, 40, 40, -1, -1, m), 33);
    flush();
    const u16* e = oam_entry(0, 32);
    EXPECT_EQ((e[1] >> 9) & 31, 5) << "the identical set reused";
    EXPECT_EQ((e[0] >> 8) & 3, 1) << "an affine-mode-1 template stays affine";
    EXPECT_EQ(oam_entry(0, 4 * 5)[3], 6) << "PA of set 5, stored >> 4";
}

TEST_F(SpriteLayer, TheCullEdges) {
    struct Case {
        const char* what;
        s32 x, y;
        bool written;
    };
    const Case cases[] = {
        {"x 256", 256, 50, true},       {"x 257", 257, 50, false},    {"right edge at -1", -9, 50, false},
        {"right edge at 0", -8, 50, true}, {"y 192", 20, 192, true}, {"y 193", 20, 193, false},
        {"bottom edge at -1", 20, -9, false},
    };
    for (const Case& c : cases) {
        OAM::HideAll();
        const s32 count = OAM::AddObj(0, &kSquare, c.x, c.y, -1, -1, nullptr);
        EXPECT_EQ(count, c.written ? 1 : 0) << c.what;
        flush();
        if (c.written) {
            EXPECT_EQ(oam_entry(0, 0)[1] & 0x1FF, static_cast<u32>(c.x) & 0x1FF) << c.what;
            EXPECT_EQ(oam_entry(0, 0)[0] & 0xFF, static_cast<u32>(c.y) & 0xFF) << c.what;
        } else {
            EXPECT_EQ(oam_entry(0, 0)[0], 0x00C0) << c.what << ": nothing written, the entry hidden at y 192";
        }
    }
}

// Emptying the lists: with the single-list latch clear both lists end hidden
// (attributes 0xC0, 0, 0, entry 0's fourth halfword copied down the list and
// over the second) with their counters cleared; with it set only the first
// list is touched. The latch's clear hands each engine its own list again.
TEST_F(SpriteLayer, HidingEveryEntryByTheLatch) {
    struct Case {
        const char* what;
        u8 latch;
        bool second_hidden;
    };
    const Case cases[] = {{"two lists", 0, true}, {"one list for both engines", 1, false}};
    for (const Case& c : cases) {
        for (int l = 0; l < 2; ++l) {
            OamList& list = oam_list(l);
            for (u32 i = 0; i < 128; ++i)
                for (u32 h = 0; h < 4; ++h) list.entries[i][h] = static_cast<u16>(0x1000 * l + 4 * i + h + 1);
            list.count = 9;
            list.affineCount = 8;
        }
        oam_single_list_flag() = c.latch;
        OAM::HideAll();
        const OamList& first = oam_list(0);
        const OamList& second = oam_list(1);
        for (u32 i = 0; i < 128; ++i) {
            EXPECT_EQ(first.entries[i][0], 0x00C0) << c.what << " entry " << i;
            EXPECT_EQ(first.entries[i][1], 0) << c.what << " entry " << i;
            EXPECT_EQ(first.entries[i][2], 0) << c.what << " entry " << i;
            // The copy carries entry 0's affine halfword; the in-place hide
            // leaves each entry's own.
            EXPECT_EQ(first.entries[i][3], c.latch ? 4 * i + 4 : 4u) << c.what << " entry " << i;
            if (c.second_hidden) {
                EXPECT_EQ(std::memcmp(second.entries[i], first.entries[i], 8), 0) << c.what << " entry " << i;
            } else {
                EXPECT_EQ(second.entries[i][0], 0x1000 + 4 * i + 1) << c.what << ": the second list is left";
            }
        }
        EXPECT_EQ(first.count, 0u) << c.what;
        EXPECT_EQ(first.affineCount, 0u) << c.what;
        EXPECT_EQ(second.count, c.second_hidden ? 0u : 9u) << c.what;
        EXPECT_EQ(second.affineCount, c.second_hidden ? 0u : 8u) << c.what;
    }
    RenderOverlayFlag_Clear();
    EXPECT_EQ(oam_single_list_flag(), 0);
    OAM::HideAll();
    EXPECT_EQ(oam_list(1).count, 0u) << "with the latch clear the second list is emptied again";
    EXPECT_EQ(OAM::AddObj(1, &kSquare, 5, 5, -1, -1, nullptr), 1);
    EXPECT_EQ(oam_list(1).count, 1u) << "the second engine's sprite in its own list";
}

TEST_F(SpriteLayer, TheRedirectSendsTheSecondListsRequestsToTheFirst) {
    EXPECT_EQ(OAM::AddObj(1, &kSquare, 5, 5, -1, -1, nullptr), 1);
    EXPECT_EQ(oam_list(1).count, 1u);
    oam_single_list_flag() = 1;
    EXPECT_EQ(OAM::AddObj(1, &kSquare, 7, 7, 3, 2, nullptr), 1);
    EXPECT_EQ(oam_list(0).count, 1u);
    flush();  // redirected: list 0 alone, to the main engine
    const u16* e = oam_entry(0, 0);
    EXPECT_EQ(e[1] & 0x1FF, 7);
    EXPECT_EQ(e[2], 3 << 12 | 2 << 10 | 5) << "palette and priority overrides";
}

TEST_F(SpriteLayer, ScaledEntriesAreDrawnDoubleSizeWithTheirSet) {
    u16* e = OAM::AddObjRotScale(0, &kSquare, 100, 60, -1, -1, 2048, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ((e[0] >> 8) & 3, 3) << "double-size affine";
    EXPECT_EQ(e[1] & 0x1FF, 96) << "moved back by half the undoubled width";
    EXPECT_EQ(e[0] & 0xFF, 56);
    EXPECT_EQ(oam_list(0).entries[0][3], static_cast<u16>(2048 >> 4)) << "PA";
    EXPECT_EQ(oam_list(0).entries[3][3], static_cast<u16>(2048 >> 4)) << "PD";
    EXPECT_EQ(oam_list(0).entries[1][3], 0) << "PB";
}

TEST_F(SpriteLayer, AComposedListMatchesItsReferenceFrame) {
    // Solid sprite tiles in palette index 1.
    for (u32 a = 0x06400000; a < 0x06400000 + 0x4000; ++a) twodtest::w8(a, 0x11);
    twodtest::w16(0x05000202, twodtest::bgr(31, 0, 0));
    twodtest::w32(0x04000000, 0x10000 | 0x1000 | 0x10);  // sprites shown, 1D mapping
    // No scene's graphics block is current: the frame's display tail publishes
    // the game's own layer byte, which shows the sprites.
    layer_visibility().engine[0] = 0x10;
    struct Place {
        s32 x, y;
    };
    const Place places[] = {{0, 0}, {30, 40}, {250, 100}, {-4, 180}, {120, 188}, {300, 10}};
    for (const Place& p : places) OAM::AddObj(0, &kSquare, p.x, p.y, -1, -1, nullptr);
    flush();
    std::fill(picture.begin(), picture.end(), kSentinel);
    enga_compose_frame(picture.data());
    // The reference: every console pixel under an 8 x 8 box that was written.
    std::vector<u8> reference(256 * 192, 0);
    for (const Place& p : places) {
        if (p.x > 256 || p.x + 8 < 0 || p.y > 192 || p.y + 8 < 0) continue;
        for (int y = p.y; y < p.y + 8; ++y)
            for (int x = p.x; x < p.x + 8; ++x)
                if (x >= 0 && x < 256 && y >= 0 && y < 192) reference[y * 256 + x] = 1;
    }
    int mismatches = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            if ((at(x, y) != kSentinel) != (reference[y * 256 + x] != 0)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
}

// The frame's display tail, reached from engine A's composition through the
// display gate, uploads the lists: with the latch clear each screen's list to
// the engine that drives that screen (POWCNT1 bit 15), with it set the first
// list alone to the main engine. Engine A then draws what it received. The
// title's display callback answers the gate with 0 and OAM keeps what it held.
TEST_F(SpriteLayer, TheFramesDisplayTailUploadsEachScreensListToItsEngine) {
    layer_visibility().engine[0] = 0x10;
    struct Case {
        const char* what;
        u16 powcnt;
        u8 latch;
        bool title_block;
        int a_from;  // the list engine A's OAM must hold: 0, 1, or -1 untouched
        int b_from;
    };
    const Case cases[] = {
        {"main engine on the upper screen", 0x8000, 0, false, 0, 1},
        {"main engine on the lower screen", 0x0000, 0, false, 1, 0},
        {"one list for both engines", 0x8000, 1, false, 0, -1},
        {"one list, main engine below", 0x0000, 1, false, 0, -1},
        {"the title's callback skips the tail", 0x8000, 0, true, -1, -1},
    };
    const s32 xs[2] = {40, 120};  // list 0's sprite, list 1's
    for (const Case& c : cases) {
        clear_console();
        for (u32 a = 0x06400000; a < 0x06400000 + 0x4000; ++a) twodtest::w8(a, 0x11);
        twodtest::w16(0x05000202, twodtest::bgr(31, 0, 0));
        twodtest::w32(0x04000000, 0x10000 | 0x1000 | 0x10);  // sprites shown, 1D mapping
        io_write(0x04000304, c.powcnt, 2);
        oam_single_list_flag() = 0;
        OAM::HideAll();
        OAM::AddObj(0, &kSquare, xs[0], 20, -1, -1, nullptr);
        OAM::AddObj(1, &kSquare, xs[1], 60, -1, -1, nullptr);
        oam_single_list_flag() = c.latch;
        if (c.title_block) title_block::make_current();
        std::fill(picture.begin(), picture.end(), kSentinel);
        enga_compose_frame(picture.data());
        if (c.title_block) title_block::clear();
        const int from[2] = {c.a_from, c.b_from};
        for (int engine = 0; engine < 2; ++engine) {
            const u16* e = oam_entry(engine, 0);
            if (from[engine] < 0) {
                EXPECT_EQ(e[0], 0x0200) << c.what << ": engine " << engine << "'s OAM untouched";
                continue;
            }
            EXPECT_EQ(std::memcmp(e, oam_list(from[engine]).entries, 1024), 0)
                << c.what << ": engine " << engine << " holds list " << from[engine];
            EXPECT_EQ(e[1] & 0x1FF, static_cast<u32>(xs[from[engine]])) << c.what;
        }
        // Engine A drew the sprite it received, and nothing else.
        for (int l = 0; l < 2; ++l) {
            const bool drawn = c.a_from == l;
            EXPECT_EQ(at(xs[l] + 3, l ? 63 : 23) != kSentinel, drawn) << c.what << ": list " << l << "'s sprite";
        }
    }
}

}  // namespace
