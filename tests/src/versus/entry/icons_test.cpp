// The versus entry's touch icons: their half sizes by kind and language and
// touch types, the map block an icon recolours in the sub BG2 map (tiles
// kept, nothing outside it), the stage picture's sprite and scale, the stage
// cursor's slide and hiding, and the graph callback's vertical-blank work.
#include <gtest/gtest.h>

#include <cstring>

#include "hosting/p32.h"
#include "qvo/io/io.h"
#include "src/game_services.h"
#include "src/twod/twod_game.h"
#include "src/versus/vs_entry_scene.h"
#include "tests/src/versus/entry/entry_fixture.h"

namespace {

using namespace vs_test;
using Icon = dScEntry_c::icon_c;

// Bits 8 to 12 of this sub BG2 control register select the screen base, which decides the video
// memory that an icon's recolouring lands in.
constexpr u32 kSubBg2Control = 0x0400100C;

// One expectation of the size table: the half width and half height, in pixels, that a kind has in
// a language.
struct SizeCase {
    s32 kind;
    int language;
    s16 w, h;
};

TEST(VsIcons, HalfSizesByKindAndLanguage) {
    const SizeCase cases[] = {
        {0, 0, 128, 16}, {1, 3, 60, 16},  {2, 0, 28, 16},  {3, 0, 8, 16},   {4, 2, 8, 16},
        {5, 0, 32, 16},  {5, 1, 24, 16},  {5, 4, 32, 16},  {6, 0, 48, 16},  {6, 4, 24, 16},
        {7, 0, 32, 32},  {8, 0, 40, 16},  {9, 0, 88, 16},  {10, 0, 120, 16}, {11, 0, 32, 16},
        {11, 2, 40, 16}, {11, 4, 48, 16}, {12, 0, 10, 16}, {13, 0, 0, 0},    {14, 0, 0, 0},
    };
    for (const SizeCase& c : cases) {
        // Starting from -1 makes the zero sizes of kinds 13 and 14 meaningful: the call has to
        // write the zeros itself, since untouched outputs would fail.
        s16 w = -1, h = -1;
        vs_icon_half_size(c.kind, c.language, &w, &h);
        EXPECT_EQ(w, c.w) << "kind " << c.kind << " language " << c.language;
        EXPECT_EQ(h, c.h) << "kind " << c.kind << " language " << c.language;
    }
}

TEST(VsIcons, TheTouchTypeOfEachKind) {
    ASSERT_TRUE(io_init());
    Icon icon{};
    for (s32 kind = 0; kind <= 13; ++kind) {
        VsIconSetup(&icon, kind, 3, 100, 60);
        // Kinds 0 to 6 get touch type 2, kinds 7 to 12 type 1, and kind 13, which has no size,
        // type 0.
        const s32 want = kind < 7 ? 2 : kind <= 12 ? 1 : 0;
        EXPECT_EQ(icon.touchMode, want) << "kind " << kind;
        EXPECT_EQ(icon.kind, kind);
        EXPECT_EQ(icon.value, 3);
        EXPECT_EQ(icon.x, 100);
        EXPECT_EQ(icon.enabled, 1);
    }
}

// Gives each test a sub BG2 map with known contents at screen base 4 and puts the control register
// back afterwards, so the moved base does not leak into other tests.
class VsIconMap : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = static_cast<u16>(io_read(kSubBg2Control, 2));
        io_write(kSubBg2Control, 4u << 8, 2);  // the map at screen base 4
        // The pointer follows the screen base in the control register, so it has to be taken after
        // the write above; taken earlier it would address another map.
        map_ = p32_widen<u16>(G2S::GetBG2ScrPtr());
        // The top four bits hold palette 3 and the low bits the entry's own index, so both a
        // changed tile and a recoloured entry outside the icon show up.
        for (int i = 0; i < 1024; ++i) map_[i] = static_cast<u16>(0x3000 | i);
    }
    void TearDown() override { io_write(kSubBg2Control, saved_, 2); }
    u16 saved_ = 0;
    u16* map_ = nullptr;
};

TEST_F(VsIconMap, AMapBlockIconRecoloursItsRectangleAndKeepsTheTiles) {
    Icon icon{};
    VsIconSetup(&icon, 8, 0, 128, 168);  // 40 x 16: columns 11..20, rows 19..22
    icon.Render();
    for (int i = 0; i < 1024; ++i) {
        const int col = i % 32, row = i / 32;
        // The rectangle is the centre minus and plus the half size, in 8-pixel tiles: 128 - 40 =
        // 88 gives column 11 and 128 + 40 = 168 gives the excluded column 21; 168 - 16 = 152 gives
        // row 19 and 184 the excluded row 23.
        const bool inside = col >= 11 && col < 21 && row >= 19 && row < 23;
        EXPECT_EQ(map_[i] & 0x0FFF, i & 0x0FFF);
        EXPECT_EQ(map_[i] >> 12, inside ? 1 : 3) << "entry " << i;
    }
    icon.selected = 1;
    icon.Render();
    // Selecting moves the block from palette 1 to 2. The first and last entries of the rectangle
    // are checked, so a redraw that stops short fails.
    EXPECT_EQ(map_[19 * 32 + 11] >> 12, 2);
    EXPECT_EQ(map_[22 * 32 + 20] >> 12, 2);
}

TEST_F(VsIconMap, TheSettingsKindsTakePalettesFiveAndSix) {
    Icon icon{};
    VsIconSetup(&icon, 2, 0, 140, 104);  // 28 x 16
    icon.Render();
    // The icon's top left corner is 140 - 28 = 112 and 104 - 16 = 88, which is column 14, row 11,
    // or entry 366.
    EXPECT_EQ(map_[(88 / 8) * 32 + 112 / 8] >> 12, 5);
    icon.selected = 1;
    icon.Render();
    EXPECT_EQ(map_[(88 / 8) * 32 + 112 / 8] >> 12, 6);
}

TEST_F(VsIconMap, ALowIconAndATouchAreaDrawNothing) {
    Icon icon{};
    VsIconSetup(&icon, 0, 0, 128, 100);
    // Set after the set-up, which gives kind 0 a half height of 16. At 3 the icon is only 6 pixels
    // high, less than one 8-pixel tile row, so no row is recoloured.
    icon.halfH = 3;
    icon.Render();
    // Kind 12 keeps its full half size of 10 x 16 here, so it is the kind and not the size that
    // keeps it from drawing.
    VsIconSetup(&icon, 12, 0, 128, 100);
    icon.Render();
    for (int i = 0; i < 1024; ++i) EXPECT_EQ(map_[i], static_cast<u16>(0x3000 | i));
}

TEST_F(VsIconMap, AnIconReachingPastTheMapsRoomStopsAtItsEnd) {
    Icon icon{};
    VsIconSetup(&icon, 10, 0, 128, 20);
    // With the half height of 16 the icon spans y -56 to -24, which is rows -7 to -4. A row used
    // unchecked would index in front of the map, so every entry must keep palette 3.
    icon.y = -40;  // rows above the map
    icon.Render();
    for (int i = 0; i < 1024; ++i) EXPECT_EQ(map_[i] >> 12, 3);
}

// Synthetic one-entry sprite definitions: tile t, last entry.
u32 g_icon_defs[16][2];
// Each definition gets its own tile, 0x20 + t, so the tile found on the sprite list tells which
// definition was drawn. The storage is global because the tables hold only its 32-bit address.
u32 icon_def(int t) {
    g_icon_defs[t][0] = 0;
    g_icon_defs[t][1] = 0xFFFF0000u | static_cast<u32>(0x20 + t);
    return p32_narrow(g_icon_defs[t]);
}
// Pictures use definitions 0 to 7 and cursors 8 to 11, so their tiles never overlap.
u32 g_pictures[8], g_cursors[4];

// Binds the synthetic picture and cursor tables as scene data and empties the sprite lists before
// and after each test, so the counts start from zero.
class VsIconSprites : public ::testing::Test {
protected:
    void SetUp() override {
        reset_world(2);
        for (int i = 0; i < 8; ++i) g_pictures[i] = icon_def(i);
        for (int i = 0; i < 4; ++i) g_cursors[i] = icon_def(8 + i);
        VsEntrySceneData d{};
        d.stagePictures = g_pictures;
        d.stageCursors = g_cursors;
        use_scene_data(d);
        OAM::HideAll();
    }
    void TearDown() override {
        drop_scene_data();
        OAM::HideAll();
    }
    // Reads the newest entry of the sub engine's list, so a test can render repeatedly without
    // clearing. The list must not be empty, or the index falls outside it.
    static u16 tile() { return oam_list(1).entries[oam_list(1).count - 1][2] & 0x3FF; }
    // Bit 8 of the first attribute word marks a sprite drawn through an affine set.
    static bool affine() { return (oam_list(1).entries[oam_list(1).count - 1][0] >> 8) & 1; }
};

TEST_F(VsIconSprites, AStagePictureIsGreyUnlessHighlightedAndGrowsWithItsBlink) {
    Icon icon{};
    VsIconSetup(&icon, 7, 1, 96, 72);
    icon.Render();
    ASSERT_EQ(oam_list(1).count, 1u);
    // Value 1 is drawn from picture 1 + 4 = 5, the grey version; highlighting or disabling the
    // icon brings back picture 1.
    EXPECT_EQ(tile(), 0x20 + 5) << "not highlighted: value + 4";
    EXPECT_FALSE(affine());
    icon.selected = 1;
    icon.Render();
    EXPECT_EQ(tile(), 0x20 + 1);
    icon.selected = 0;
    icon.enabled = 0;
    icon.Render();
    EXPECT_EQ(tile(), 0x20 + 1) << "a disabled one is not greyed";
    icon.blink = 2;
    icon.Render();
    EXPECT_TRUE(affine()) << "a blink scales it";
}

TEST_F(VsIconSprites, TheStageCursorSlidesInForTheSelectedStageAndHidesForNone) {
    Icon icon{};
    VsIconSetup(&icon, 13, 4, 128, -20);
    *vs_globals().selectedStage = 4;
    // While the cursor's value matches the selected stage, each tick adds 8 to y, from -20 up to
    // 20. The repeated 20 checks that it then stands still.
    const s16 in[] = {-12, -4, 4, 12, 20, 20};
    for (s16 y : in) {
        icon.Tick();
        EXPECT_EQ(icon.y, y);
    }
    icon.Render();
    EXPECT_EQ(oam_list(1).count, 0u) << "value 4 is hidden";
    *vs_globals().selectedStage = 2;
    // When another stage is selected the cursor leaves first, 8 pixels a tick from 20 to -36, and
    // takes the new value only on arriving there, so the old picture never changes while sliding
    // out.
    const s16 out[] = {12, 4, -4, -12, -20, -28, -36};
    for (s16 y : out) {
        icon.Tick();
        EXPECT_EQ(icon.y, y);
        EXPECT_EQ(icon.value, y == -36 ? 2 : 4);
    }
    icon.Tick();
    EXPECT_EQ(icon.y, -28) << "then it slides in for stage 2";
    // One tick has already brought it from -36 to -28; six more add 48 and reach 20.
    for (int i = 0; i < 6; ++i) icon.Tick();
    EXPECT_EQ(icon.y, 20);
    icon.Render();
    ASSERT_EQ(oam_list(1).count, 1u);
    // Cursor definitions start at 8, so stage 2 shows tile 0x20 + 10.
    EXPECT_EQ(tile(), 0x20 + 8 + 2);
}

TEST_F(VsIconMap, TheGraphCallbackSetsTheScreenBaseAndDrawsTheBoundScenesIcons) {
    reset_world(1);
    Console k = console(0, kVsMenuScene, 0);
    VsIconSetup(&k.scene->icons[0], 8, 0, 128, 168);
    VsIconSetup(&k.scene->icons[1], 8, 0, 128, 40);
    k.scene->iconCount = 1;
    dScEntry_c::graphCallback_c& cb = vs_graph_callback();
    // Mode 4 selects the same screen base as the fixture, so the callback draws into the memory
    // that map_ points to.
    VsGraphBind(&cb, k.scene, 4);
    StoreFourthWord(&cb, 4);
    EXPECT_EQ(slot_call<slot::GraphCallback2>(&cb), 1);
    EXPECT_EQ((io_read(kSubBg2Control, 2) >> 8) & 0x1F, 4u);
    EXPECT_EQ(map_[19 * 32 + 11] >> 12, 1) << "the first icon is drawn";
    // The second icon would begin at row (40 - 16) / 8 = 3; its entry keeps palette 3 because only
    // iconCount icons are drawn.
    EXPECT_EQ(map_[3 * 32 + 11] >> 12, 3) << "the second is past the count";
    // The callback object outlives this test while the console is local, so the scene pointer is
    // cleared before it can dangle.
    cb.scene = nullptr;
}

}  // namespace
