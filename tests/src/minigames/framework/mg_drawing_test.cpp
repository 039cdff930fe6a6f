// The framework's drawing on a live minigame: the routes in a plain 2D scene
// and in a dual-screen 3D one (the selector's two screens, the pause panel
// open), the number writers' digits and places, the canvas brush over the
// canvas layer's characters and the line it walks, the language index.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hosting/p32.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "src/minigames/framework/mg_scores.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_canvas.h"
#include "src/minigames/framework/mg_draw_routes.h"
#include "src/minigames/framework/mg_numbers.h"
#include "src/minigames/framework/mg_screens.h"
#include "src/minigames/framework/mg_sprite_sets.h"
#include "src/twod/twod_game.h"
#include "src/twod/vram_banks.h"
#include "tests/support/live_minigame.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/owner_language.h"

namespace {

// Forty one-entry 8 x 8 sprite definitions; entry n draws tile 600 + n, so a
// drawn digit names its table entry (and a lowered tile shows too).
struct DigitSprites {
    // A cell is four halfwords: the three OAM attributes, then a word that is 0xFFFF on the last
    // cell of a list. Each definition here is a single cell.
    u16 defs[kMgDigitTableEntries][4];
    u32 table[kMgDigitTableEntries];
};
// Kept at namespace scope because its table stores addresses into its own defs, which must stay
// valid for as long as a test draws.
DigitSprites g_digits;

// One drawn entry in a form that compares and prints easily. Only position and tile are kept, so
// palette, shape and affine bits need checks of their own.
struct Drawn {
    s32 x, y;
    u32 tile;
    bool operator==(const Drawn&) const = default;
};
// Reads an engine's list back in the order the entries were added, so comparisons with it also fix
// the drawing order.
std::vector<Drawn> list_entries(int list) {
    std::vector<Drawn> out;
    const OamList& l = oam_list(list);
    for (u32 i = 0; i < l.count; ++i) {
        const u16* e = l.entries[i];
        // X is a 9-bit signed field: shifting it up by 23 puts bit 8 in the sign bit, and the
        // shift back extends it, so 0x1FF reads as -1. Y is only masked, so a row of -8 would read
        // as 248.
        out.push_back({static_cast<s32>(static_cast<u32>(e[1]) << 23) >> 23, e[0] & 0xFF, e[2] & 0x3FFu});
    }
    return out;
}
std::string show(const std::vector<Drawn>& v) {
    std::string s;
    for (const Drawn& d : v) s += "(" + std::to_string(d.x) + "," + std::to_string(d.y) + " t" + std::to_string(d.tile) + ")";
    return s;
}

// Gives each test the digit table and two empty object lists. Tests that draw more than once empty
// the lists again themselves, since entries add up.
struct Drawing : ::testing::Test {
    TestGameData data;
    void SetUp() override {
        for (int n = 0; n < kMgDigitTableEntries; ++n) {
            // Zero in the first two attributes means an 8 x 8 square at offset (0, 0), so an
            // entry's position is exactly the place the writer chose for it.
            g_digits.defs[n][0] = 0;
            g_digits.defs[n][1] = 0;
            g_digits.defs[n][2] = static_cast<u16>(600 + n);
            g_digits.defs[n][3] = 0xFFFF;
            g_digits.table[n] = p32_narrow(g_digits.defs[n]);
        }
        data.bind("mg.digit_sprites", g_digits.table);
        OAM::HideAll();
    }
};

// One cell of tile 5 with palette 0 and no offset: each successful draw adds exactly one entry, so
// counting entries is enough to see which list was used.
const u16 kSprite[4] = {0, 0, 5, 0xFFFF};

// ---- Routes ----

TEST_F(Drawing, RoutesFollowTheSceneKindTheSelectorAndThePanel) {
    struct Route {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so routes with different
        // signatures fit in one table.
        void (*draw)();
    } const routes[] = {
        {"MgDrawSprite", [] { MgDrawSprite(kSprite, 40, 50, -1, -1); }},
        {"main sprite", [] { MgDrawMainSprite(kSprite, 40, 50); }},
        {"main cell list", [] { MgDrawMainCellList(kSprite, 40, 50, nullptr); }},
        {"sub object", [] { MgDrawSubObject(kSprite, 40, 50, -1, -1, nullptr); }},
        {"main object", [] { MgDrawMainObject(kSprite, 40, 50, -1, -1, nullptr); }},
    };
    // Entries drawn on list 0 / list 1 by each route, in the route order above.
    struct Scene {
        const char* name;
        s32 kind, selector;
        bool panel;
        // Both arrays are indexed by the position in routes, so a route added or moved there needs
        // the same change in every row here. In the dual scene the selector decides which group of
        // routes reaches list 0, and the other group draws nothing until the panel opens.
        int main[5], sub[5];
    } const scenes[] = {
        {"2D", kMgScene2D, 0, false, {0, 1, 1, 0, 1}, {1, 0, 0, 1, 0}},
        {"dual, selector 0", kMgSceneDual3D, 0, false, {1, 0, 0, 1, 0}, {0, 0, 0, 0, 0}},
        {"dual, selector 1", kMgSceneDual3D, 1, false, {0, 1, 1, 0, 1}, {0, 0, 0, 0, 0}},
        {"dual, panel open", kMgSceneDual3D, 0, true, {0, 1, 1, 0, 1}, {1, 0, 0, 1, 0}},
        {"single 3D", kMgSceneSingle3D, 0, false, {0, 1, 1, 0, 1}, {1, 0, 0, 1, 0}},
    };
    for (const Scene& s : scenes) {
        LiveMinigame live(0, 1, 0, s.kind);
        live.select(s.selector);
        live.scene->panelOpen = s.panel ? 1 : 0;
        for (int r = 0; r < 5; ++r) {
            SCOPED_TRACE(std::string(s.name) + " / " + routes[r].name);
            // Emptied before each route so that the counts below belong to this route alone.
            OAM::HideAll();
            routes[r].draw();
            EXPECT_EQ(oam_list(0).count, static_cast<u32>(s.main[r]));
            EXPECT_EQ(oam_list(1).count, static_cast<u32>(s.sub[r]));
        }
    }
}

TEST_F(Drawing, TheDualScreenWayLowersACellListsTilesBy512) {
    // Two cells: tile 5 with palette 1 at x offset 0, and tile 0x300 with palette 2 at x offset 8.
    // The 0 in the fourth halfword lets the list go on, and the 0xFFFF in the eighth ends it.
    const u16 cells[8] = {0, 0, 0x1005, 0, 0, 8, 0x2300, 0xFFFF};
    {
        LiveMinigame live(0, 1, 0, kMgSceneDual3D);
        live.select(1);
        MgDrawMainCellList(cells, 10, 20, nullptr);
        // The tile number is 10 bits wide, so taking 512 from tile 5 wraps round to 517, while
        // 0x300 becomes 0x100.
        EXPECT_EQ(list_entries(0), (std::vector<Drawn>{{10, 20, 0x005 + 512}, {18, 20, 0x300 - 512}}))
            << show(list_entries(0));
        // A plain subtraction on the whole attribute would borrow from the palette bits: 0x1005 -
        // 0x200 is 0x0E05, which has the expected tile but palette 0. The tile check above cannot
        // see that.
        EXPECT_EQ(oam_list(0).entries[0][2] >> 12, 1) << "the palette stays";
    }
    OAM::HideAll();
    // The block above has ended the dual-screen minigame, so this one is the live one. The same
    // list drawn in it keeps its tile numbers.
    LiveMinigame live;
    MgDrawMainCellList(cells, 10, 20, nullptr);
    EXPECT_EQ(list_entries(0), (std::vector<Drawn>{{10, 20, 0x005}, {18, 20, 0x300}}));
}

TEST_F(Drawing, BothScreensFormsPutTheTopScreenPastTheOffset) {
    LiveMinigame live;
    // The rows expected for the top screen below are y + 32 + 192, so they depend on this offset.
    MgSetSubScreenOffset(32);
    mg_draw_cell(kSprite, 60, -100, -1, -1, nullptr);  // on the top screen: row -100 + 32 + 192
    mg_draw_cell(kSprite, 60, 100, -1, -1, nullptr);   // on the touch screen
    EXPECT_EQ(list_entries(0), (std::vector<Drawn>{{60, 124, 5}})) << show(list_entries(0));
    EXPECT_EQ(list_entries(1), (std::vector<Drawn>{{60, 100, 5}})) << show(list_entries(1));
    OAM::HideAll();
    // The scene kind is a static member, so the minigame that is already live changes kind without
    // being built again.
    LiveMinigame::kind = kMgSceneDual3D;
    live.select(0);
    mg_draw_scaled(kSprite, 30, 80, -1, -1);
    EXPECT_EQ(list_entries(0), (std::vector<Drawn>{{30, 80, 5}})) << "selector 0: the touch screen's row";
    EXPECT_TRUE(list_entries(1).empty());
    OAM::HideAll();
    live.select(1);
    // With selector 1 the top screen's part goes to list 0, at row -150 + 32 + 192 = 74.
    mg_draw_cell_nocd(kSprite, 30, -150, nullptr);
    EXPECT_EQ(list_entries(0), (std::vector<Drawn>{{30, 74, 5}}));
    EXPECT_NE(mg_draw_entry(kSprite, 30, -150, -1, -1, 4096, 0), nullptr);
    MgSetSubScreenOffset(0);
}

TEST_F(Drawing, WithoutALiveMinigameNoRouteDraws) {
    // An assertion that stops the test: with a minigame still live, the zero results below would
    // say nothing about the case meant here.
    ASSERT_EQ(mg_current_minigame(), nullptr);
    EXPECT_EQ(MgDrawSprite(kSprite, 1, 1, -1, -1), 0);
    EXPECT_EQ(MgDrawMainSprite(kSprite, 1, 1), 0);
    EXPECT_EQ(MgDrawMainCellList(kSprite, 1, 1, nullptr), 0);
    EXPECT_EQ(MgDrawSubObject(kSprite, 1, 1, -1, -1, nullptr), 0);
    EXPECT_EQ(MgDrawMainObject(kSprite, 1, 1, -1, -1, nullptr), 0);
    EXPECT_EQ(mg_draw_cell(kSprite, 1, 1, -1, -1, nullptr), 0);
    mg_draw_scaled(kSprite, 1, 1, -1, -1);
    EXPECT_EQ(mg_draw_entry(kSprite, 1, 1, -1, -1, 4096, 0), nullptr);
    MgDrawNumberSix(10, 10, 5, kMgRouteSub, -1, 0, 0);
    // The lists were emptied in SetUp and not since, so this one sum covers all the calls above,
    // including the two whose result is not checked.
    EXPECT_EQ(oam_list(0).count + oam_list(1).count, 0u);
}

// ---- Number writers (route 0: the sub engine's list) ----

TEST_F(Drawing, NumberWritersPlaceTheirDigits) {
    // The two writers differ in step and in digit set. The six-digit one moves 8 pixels a digit
    // and takes entries 10 to 19 for set 0 as well as set 10; the centred one moves 16 and adds
    // the set number straight to the digit. In both, modes 0, 1 and 2 put x at the middle, the
    // last and the first digit.
    LiveMinigame live;
    struct Case {
        const char* name;
        void (*draw)();
        // The expected entries in drawing order, not from left to right.
        std::vector<Drawn> sub;
    } const cases[] = {
        {"six-digit caps 1234567", [] { MgDrawNumberSix(100, 9, 1234567, 0, -1, 2, 0); },
         {{100, 9, 619}, {108, 9, 619}, {116, 9, 619}, {124, 9, 619}, {132, 9, 619}, {140, 9, 619}}},
        {"six-digit mode 0 centres", [] { MgDrawNumberSix(100, 9, 123, 0, -1, 0, 10); },
         {{92, 9, 611}, {100, 9, 612}, {108, 9, 613}}},
        {"six-digit mode 1 ends at x", [] { MgDrawNumberSix(100, 9, 123, 0, -1, 1, 10); },
         {{84, 9, 611}, {92, 9, 612}, {100, 9, 613}}},
        {"six-digit set 20 is set 30", [] { MgDrawNumberSix(100, 9, 7, 0, -1, 2, 20); }, {{100, 9, 637}}},
        {"six-digit 0 is one zero", [] { MgDrawNumberSix(50, 9, 0, 0, -1, 1, 10); }, {{50, 9, 610}}},
        {"centred 0, mode 0", [] { MgDrawNumberCentred(70, 9, 0, 0, -1, 0, 0); }, {{70, 9, 600}}},
        {"centred 0, mode 1", [] { MgDrawNumberCentred(70, 9, 0, 0, -1, 1, 0); }, {{70, 9, 600}}},
        {"centred 0, mode 2", [] { MgDrawNumberCentred(70, 9, 0, 0, -1, 2, 0); }, {{70, 9, 600}}},
        {"centred 0, mode 7", [] { MgDrawNumberCentred(70, 9, 0, 0, -1, 7, 0); }, {{70, 9, 600}}},
        // Drawn from the last digit to the first.
        {"centred 123, mode 0", [] { MgDrawNumberCentred(100, 9, 123, 0, -1, 0, 0); },
         {{116, 9, 603}, {100, 9, 602}, {84, 9, 601}}},
        {"centred 123, mode 2", [] { MgDrawNumberCentred(100, 9, 123, 0, -1, 2, 0); },
         {{132, 9, 603}, {116, 9, 602}, {100, 9, 601}}},
        {"centred 45, mode 1, set 20", [] { MgDrawNumberCentred(100, 9, 45, 0, -1, 1, 20); },
         {{100, 9, 625}, {84, 9, 624}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OAM::HideAll();
        c.draw();
        EXPECT_EQ(list_entries(1), c.sub) << show(list_entries(1));
        EXPECT_TRUE(list_entries(0).empty());
    }
}

TEST_F(Drawing, TheRotatedWriterCapsAt9999TurnsEachDigitAndCountsItsCalls) {
    LiveMinigame live;
    // The counter is not reset for a test, so only the difference across the call is compared.
    const u32 calls = mg_rotated_number_calls();
    MgDrawNumberRotated(128, 96, 123456, 1, 0, 2048, 0x4000);
    ASSERT_EQ(oam_list(0).count, 4u);
    EXPECT_EQ(mg_rotated_number_calls(), calls + 1);
    // The digits stand 32 pixels apart around x 128: 80, 112, 144 and 176, less the 4 for double
    // size. All four are 9 because 123456 is cut to 9999.
    for (u32 i = 0; i < 4; ++i) {
        const u16* e = oam_list(0).entries[i];
        EXPECT_EQ(e[2] & 0x3FFu, 609u) << i;
        EXPECT_EQ((e[0] >> 8) & 3, 3u) << "affine, double size";
        // Double size moves an 8 x 8 entry by 4 up and left.
        EXPECT_EQ(static_cast<s32>(static_cast<u32>(e[1]) << 23) >> 23, 128 - 48 + 32 * static_cast<s32>(i) - 4);
    }
    // A quarter turn at half scale: (0, -2048 >> 4, 2048 >> 4, 0) in the set's words.
    EXPECT_EQ(static_cast<s16>(oam_list(0).entries[0][3]), 0);
    // The four words of an affine set lie in the fourth halfword of four consecutive entries, so
    // the index here picks a matrix element, not a digit. 2048 >> 4 is 128, half of the 256 that
    // stands for 1 in this format.
    EXPECT_EQ(static_cast<s16>(oam_list(0).entries[1][3]), -128);
    EXPECT_EQ(static_cast<s16>(oam_list(0).entries[2][3]), 128);
    EXPECT_EQ(static_cast<s16>(oam_list(0).entries[3][3]), 0);
}

// ---- Canvas ----

// A canvas's characters: 768 tiles of 32 bytes (the 192 rows of a screen).
struct Canvas {
    alignas(4) u8 bytes[768 * 32];
    u32 address() { return p32_narrow(bytes); }
    // Reads one 4-bit pixel: 32 tiles to a row, 4 bytes to a tile row, the even x in the low half
    // of its byte. For x 13, row 9 that is tile 33, byte 33 * 32 + 4 + 2 = 1062, high half.
    u32 pixel(s32 x, s32 row) const {
        const u32 tile = static_cast<u32>(row / 8) * 32 + static_cast<u32>(x / 8);
        return (bytes[tile * 32 + static_cast<u32>(row % 8) * 4 + static_cast<u32>(x % 8) / 2] >> ((x % 2) * 4)) & 0xF;
    }
    // Counts pixels that are not 0, so the canvas must be cleared first and the colour's low four
    // bits must not be 0.
    int painted() const {
        int n = 0;
        for (s32 row = 0; row < 192; ++row)
            for (s32 x = 0; x < 256; ++x) n += pixel(x, row) != 0;
        return n;
    }
};
Canvas g_sub, g_main;

TEST_F(Drawing, TheBrushPaintsItsSquareWithinTheCanvas) {
    // The square begins at x - size / 2 and y - size / 2. At x 255 with size 4 it covers columns
    // 253 to 256 and loses one, leaving 3 * 4 = 12 pixels. At y -16 with gap 32 its rows map to
    // 206 to 209, past the 192 rows of the top canvas, so nothing is painted.
    struct Case {
        const char* name;
        s32 x, y, size;
        bool top;
        s32 gap;
        int sub, main;  // pixels painted
        s32 px, prow;   // one pixel that must hold the colour (on sub, else main when prow < 0)
    } const cases[] = {
        {"size 1 paints one pixel", 10, 20, 1, false, 0, 1, 0, 10, 20},
        {"size 4 from x - 2, y - 2", 10, 20, 4, false, 0, 16, 0, 8, 18},
        {"across x 255 the right part is lost", 255, 100, 4, false, 0, 12, 0, 255, 98},
        {"across x 0 the left part is lost", 0, 100, 4, false, 0, 8, 0, 0, 98},
        {"the top screen without +0x68 is skipped", 100, -60, 4, false, 32, 0, 0, 0, 0},
        {"the top screen with +0x68 lands at y + gap + 192", 100, -60, 4, true, 32, 0, 16, 98, -(-62 + 32 + 192)},
        {"rows of the band between the screens are skipped", 100, -16, 4, true, 32, 0, 0, 0, 0},
        {"across the touch screen's top edge", 50, 0, 4, true, 0, 8, 8, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&g_sub, 0, sizeof g_sub);
        std::memset(&g_main, 0, sizeof g_main);
        // The colour has more than four bits on purpose: only the low half of 0x1B, 0xB, may reach
        // a pixel, as the checks below expect.
        mg_canvas_brush({g_sub.address(), g_main.address(), c.top, c.gap}, c.x, c.y, 0x1B, c.size);
        EXPECT_EQ(g_sub.painted(), c.sub);
        EXPECT_EQ(g_main.painted(), c.main);
        if (c.sub) EXPECT_EQ(g_sub.pixel(c.px, c.prow), 0xBu);
        // The row is stored negated to mark a pixel of the main canvas. The case across the top
        // edge has prow 0, so there only the sub canvas's pixel is looked at and the main one is
        // just counted.
        if (c.main && c.prow < 0) EXPECT_EQ(g_main.pixel(c.px, -c.prow), 0xBu);
    }
}

TEST_F(Drawing, TheBrushKeepsTheOtherPixelsOfATileRow) {
    // Every pixel starts as 7. Pixel 13 shares its byte with pixel 12, so a brush that wrote whole
    // bytes would change the neighbour.
    std::memset(&g_sub, 0x77, sizeof g_sub);
    mg_canvas_brush({g_sub.address(), 0, false, 0}, 13, 9, 0x2, 1);
    EXPECT_EQ(g_sub.pixel(13, 9), 0x2u);
    for (s32 x = 8; x < 16; ++x)
        if (x != 13) EXPECT_EQ(g_sub.pixel(x, 9), 0x7u) << x;
}

TEST_F(Drawing, ALineWalksTheBrushOnePointAStep) {
    // The longer axis moves one pixel a step and the other follows, staying behind on an exact
    // half: from (0, 0) to (4, 2), x 1 is still on row 0 and x 3 still on row 1. Both ends are
    // included, so a line of no length gives one point.
    struct Case {
        s32 x0, y0, x1, y1;
        std::vector<std::pair<s32, s32>> points;
    } const cases[] = {
        {5, 5, 5, 5, {{5, 5}}},
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {0, 4, 1, 0, {{0, 4}, {0, 3}, {0, 2}, {1, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        // Built anew for each case: the recorded brush calls are static and have to start from
        // none for the count below to match.
        LiveMinigame live(0, 1, 0, kMgScene2D, true);
        MgDrawLine(live.scene, c.x0, c.y0, c.x1, c.y1, 3, 2);
        // Stops here on a different count, since the loop reads as many recorded points as the
        // case lists.
        ASSERT_EQ(LiveMinigame::brush_calls, static_cast<int>(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(LiveMinigame::brush_points[i][0], c.points[i].first) << i;
            EXPECT_EQ(LiveMinigame::brush_points[i][1], c.points[i].second) << i;
        }
    }
}

TEST_F(Drawing, SlotThirtyFourPaintsTheCanvasLayerOfTheSubEngine) {
    LiveMinigame live;
    // The sub engine's backgrounds need a VRAM bank before their character address can be written
    // through.
    GX::SetBankForSubBG(kBankC);
    live.scene->canvasLayer = 2;
    // Asks for layer 2's characters because canvasLayer is 2; the two must name the same layer.
    const u32 base = G2S::GetBG2CharPtr();
    u8* chars = reinterpret_cast<u8*>(std::uintptr_t{base});
    std::memset(chars, 0, 64);
    slot_call<mg_slot::WriteBgTiles>(live.scene, 1, 0, 9, 1);
    // Pixel x 1 is the high half of byte 0, so colour 9 reads as 0x90.
    EXPECT_EQ(chars[0], 0x90);
    live.scene->canvasLayer = 4;
    slot_call<mg_slot::WriteBgTiles>(live.scene, 2, 0, 9, 1);
    // The second call aims at x 2, the low half of byte 1, which would read 0x09 if the brush had
    // run.
    EXPECT_EQ(chars[1], 0) << "a layer outside 0..3 stops the brush";
}

// ---- Touch prompt ----

// A sprite set whose sprite n draws tile 700 + n, the same for every language.
struct SpriteSet {
    // Reached in three steps: sets gives a language's table, the table gives sprite n's
    // definition, and the definition is one cell.
    u16 defs[19][4];
    u32 table[19];
    u32 sets[5];
};
SpriteSet g_set;

// Every language's set the same: sprite n is one cell of tile 700 + n at the
// sprite's own place.
template <class Data> void bind_plain_sprite_sets(Data& data) {
    for (int n = 0; n < 19; ++n) {
        g_set.defs[n][0] = g_set.defs[n][1] = 0;
        g_set.defs[n][2] = static_cast<u16>(700 + n);
        g_set.defs[n][3] = 0xFFFF;
        g_set.table[n] = p32_narrow(g_set.defs[n]);
    }
    // All five entries share one table, so the tests that use it do not depend on the owner's
    // language.
    for (u32& s : g_set.sets) s = p32_narrow(g_set.table);
    data.bind("mg.sprite_sets", g_set.sets);
}

TEST_F(Drawing, TheTouchPromptBlinksThreeCyclesThenStays) {
    bind_plain_sprite_sets(data);
    LiveMinigame live;
    dScMgBase_c* scene = live.scene;
    // As the games start it.
    scene->promptOn = 1;
    // The count starts at 1 and rises once per 48-frame cycle, so three cycles bring it to 4,
    // where it stays.
    scene->promptCycles = 1;
    scene->promptFrames = 0;
    std::string shown;
    for (int frame = 1; frame <= 200; ++frame) {
        // Each frame starts from an empty list, so an entry found means the prompt was drawn on
        // this very frame.
        OAM::HideAll();
        MgDrawTouchPrompt(scene);
        const std::vector<Drawn> drawn = list_entries(0);
        shown += drawn.empty() ? '.' : '#';
        if (!drawn.empty()) {
            EXPECT_EQ(drawn[0], (Drawn{192, 176, 710})) << frame;
        }
    }
    std::string expect;
    // Shown on frames 1 to 23, hidden on 24 to 47, shown again from 48. The third hidden stretch
    // ends at 143, and from 144 on the prompt stays.
    for (int frame = 1; frame <= 200; ++frame) expect += frame > 144 || frame % 48 < 24 ? '#' : '.';
    EXPECT_EQ(shown, expect);
    EXPECT_EQ(scene->promptCycles, 4);
    scene->promptOn = 0;
    OAM::HideAll();
    MgDrawTouchPrompt(scene);
    EXPECT_EQ(oam_list(0).count, 0u) << "stopped by clearing +0xc3";

    OAM::HideAll();
    // The form that takes a place draws on the other list and picks its sprite by cycle40: 17 up
    // to 19, 18 from 20. It draws although promptOn is still 0. The list is not emptied between
    // the two calls, so both entries are compared at once.
    scene->cycle40 = 19;
    MgDrawTouchPrompt(scene, 224, 160);
    scene->cycle40 = 20;
    MgDrawTouchPrompt(scene, 224, 160);
    EXPECT_EQ(list_entries(1), (std::vector<Drawn>{{224, 160, 717}, {224, 160, 718}})) << show(list_entries(1));
}

// ---- Record rows and the record list ----

// The record rows' sprites: units of types 1, 2 and 4, the rank mark, the
// seconds mark (tiles 800..804).
struct RowSprites {
    u16 defs[5][4];
    u32 table[5];
};
RowSprites g_rows;

struct Records : Drawing {
    void SetUp() override {
        // GoogleTest calls only the overriding SetUp, so the digit table and the empty lists have
        // to be asked for here.
        Drawing::SetUp();
        for (int n = 0; n < 5; ++n) {
            g_rows.defs[n][0] = g_rows.defs[n][1] = 0;
            g_rows.defs[n][2] = static_cast<u16>(800 + n);
            g_rows.defs[n][3] = 0xFFFF;
            g_rows.table[n] = p32_narrow(g_rows.defs[n]);
        }
        data.bind("mg.record_row_sprites", g_rows.table);
    }
};

TEST_F(Records, EachScoreTypeDrawsItsRow) {
    // Types 3 and 5 write with the 8-pixel digits (tiles 610 and up) from left to right. Types 1,
    // 2 and 4 draw their unit and the mark first, then the 16-pixel digits from last to first,
    // ending at x 168. A negative value or a type outside these draws nothing.
    struct Case {
        u32 type;
        s32 value;
        std::vector<Drawn> sub;
    } const cases[] = {
        // 754 frames: 12 s, 34 frames -> tenths 5, hundredths 6.
        {5, 754, {{136, 40, 611}, {144, 40, 612}, {152, 40, 804}, {160, 40, 615}, {168, 40, 616}}},
        {1, 305, {{88, 40, 800}, {104, 40, 802 + 1}, {168, 40, 605}, {152, 40, 600}, {136, 40, 603}}},
        {2, 7, {{88, 40, 801}, {104, 40, 803}, {168, 40, 607}}},
        {4, 7, {{88, 40, 802}, {104, 40, 803}, {168, 40, 607}}},
        {3, 4096, {{140, 40, 614}, {148, 40, 610}, {156, 40, 619}, {164, 40, 616}}},
        {3, -1, {}},
        {6, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The second argument is the score type, which the row takes from the live minigame and
        // not from its parameters.
        LiveMinigame live(0, c.type);
        OAM::HideAll();
        MgDrawRecordRow(c.value, 168, 40);
        EXPECT_EQ(list_entries(1), c.sub) << show(list_entries(1));
        EXPECT_TRUE(list_entries(0).empty());
    }
}

// The rows (by their y) the record list shows on frame c of its counter.
std::vector<s32> rows_shown() {
    // Keeps one y for each run of entries on the same row, so a row of several digits counts once.
    // This relies on a row's entries being drawn together.
    std::vector<s32> ys;
    for (const Drawn& d : list_entries(1))
        if (ys.empty() || ys.back() != d.y) ys.push_back(d.y);
    return ys;
}

TEST_F(Records, TheListShowsItsRowsTwentyFramesApartAndBlinksTheRankedResult) {
    struct Case {
        const char* name;
        s32 rank;
        // Row n appears on frame 20 * n, 24 pixels below the one before, so all five stand from
        // frame 80. From frame 100 the ranked row, or the result at y 176 when rank is -1, is
        // shown for 20 frames and hidden for 20.
        std::vector<std::pair<int, std::vector<s32>>> frames;  // frame -> rows shown
    } const cases[] = {
        {"no new rank: the result blinks below",
         -1,
         {{1, {40}},
          {19, {40}},
          {20, {40, 64}},
          {80, {40, 64, 88, 112, 136}},
          {99, {40, 64, 88, 112, 136}},
          {100, {40, 64, 88, 112, 136, 176}},
          {119, {40, 64, 88, 112, 136, 176}},
          {120, {40, 64, 88, 112, 136}},
          {139, {40, 64, 88, 112, 136}},
          {140, {40, 64, 88, 112, 136, 176}}}},
        {"rank 2 blinks in its place",
         2,
         {{1, {40}},
          {40, {40, 64, 88}},
          {100, {40, 64, 88, 112, 136}},
          {120, {40, 64, 112, 136}},
          {140, {40, 64, 88, 112, 136}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(data_0209caf4(), 0, 20);
        // Score type 3 draws a plain number, and every record set below is above zero, so no row
        // is missing for lack of a value.
        LiveMinigame live(0, 3);
        const u32 list[5] = {50, 40, 30, 20, 10};
        for (int i = 0; i < 5; ++i) MgSetRecord(0, i, list[i]);
        live.scene->rank = c.rank;
        live.scene->lastRanked = 7;
        size_t next = 0;
        // Draws every frame, not only the listed ones, because each call moves the list's counter
        // on by one.
        for (int frame = 1; frame <= 140 && next < c.frames.size(); ++frame) {
            OAM::HideAll();
            MgDrawRecordList();
            if (frame != c.frames[next].first) continue;
            EXPECT_EQ(rows_shown(), c.frames[next].second) << "frame " << frame;
            ++next;
        }
        // Reports listed frames that the loop never reached, such as one out of order, which would
        // otherwise pass unnoticed.
        EXPECT_EQ(next, c.frames.size());
        // Holds only if the last listed frame is 140, since the loop ends there. The counter then
        // stands at 100 again, and the blink repeats from that point.
        EXPECT_EQ(live.scene->recordAnim, 100u) << "from 140 back to 100";
    }
}

TEST_F(Drawing, TheScoreHudWritesTheLabelAndTheValueOnTheTopScreen) {
    bind_plain_sprite_sets(data);
    LiveMinigame live;
    // The value is above six digits, so it shows as 999999, starting at x 72 after the label at x
    // 32.
    MgDrawScoreHud(1234567);
    EXPECT_EQ(list_entries(0), (std::vector<Drawn>{{32, 12, 708},
                                                   {72, 12, 619},
                                                   {80, 12, 619},
                                                   {88, 12, 619},
                                                   {96, 12, 619},
                                                   {104, 12, 619},
                                                   {112, 12, 619}}))
        << show(list_entries(0));
    EXPECT_TRUE(list_entries(1).empty());
}

// ---- Language ----

TEST(MgLanguage, CodesTwoThreeAndFourStayFiveIsOneTheRestZero) {
    ASSERT_TRUE(io_init());  // the owner's settings live in console memory
    // Indexed by the owner's language code: code 5 gives 1, while code 1 gives 0 like the codes
    // outside 2 to 5.
    const int expect[8] = {0, 0, 2, 3, 4, 1, 0, 0};
    for (u8 code = 0; code < 8; ++code) {
        set_owner_language(code);
        EXPECT_EQ(MgGetLanguageIndex(), expect[code]) << int(code);
    }
    // The loop leaves code 7 in the settings, so an ordinary code is put back at the end.
    set_owner_language(1);
}

}  // namespace
