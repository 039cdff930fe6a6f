// The results' panel animations: the frames a panel shows frame by frame for
// its loop counts and the game's frame step (a panel of two loops plays twice
// and stops on its last frame; an endless one wraps), and the entries its draw
// leaves on each engine's sprite list, plain or through an affine set.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hosting/p32.h"
#include "src/game_services.h"
#include "src/twod/twod_game.h"
#include "src/versus/vs_panel.h"

namespace {

// Synthetic one-entry sprite definitions: attr0 = y offset 0, square 8 x 8;
// attr1 = x offset 0 (bit 12 flips horizontally); attr2 = tile, last entry.
u32 g_defs[3][2] = {{0x00000000u, 0xFFFF0001u}, {0x00000000u, 0xFFFF0002u}, {0x10000000u, 0xFFFF0003u}};
// The table and its frames are linked by 32-bit addresses, so they live in globals that outlast
// the function filling them.
VsPanelFrame g_frames[3];
VsPanelTable g_table;

// Refills the one shared table and returns it. A later call with other lengths would also change
// the timing of panels already set up from it, so panels used together need equal lengths.
VsPanelTable* table_of(const u16 lengths[3]) {
    for (int i = 0; i < 3; ++i) g_frames[i] = {p32_narrow(g_defs[i]), lengths[i], 0};
    g_table = {p32_narrow(g_frames), 3};
    return &g_table;
}

// One playback: each frame's length, the loop count (0 is endless), the time that one step adds,
// and the frame expected after each step.
struct PlayCase {
    const char* name;
    u16 lengths[3];
    u8 loops;
    u32 frame_step;
    int steps;
    std::vector<int> frames;  // the frame shown after each step
    bool active_after;
};
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

// In the first case frame 0 lasts two steps, so the first step still shows it, the second shows
// frame 1, the third frame 2 and the fourth starts loop two. Step eight would begin a third loop,
// so the panel stays on frame 2 and turns inactive.
const PlayCase kPlays[] = {
    {"two loops play twice and stop on the last frame", {2, 1, 1}, 2, 1, 10,
     {0, 1, 2, 0, 0, 1, 2, 2, 2, 2}, false},
    {"one loop plays once", {1, 1, 1}, 1, 1, 5, {1, 2, 2, 2, 2}, false},
    {"endless wraps", {1, 1, 2}, 0, 1, 9, {1, 2, 2, 0, 1, 2, 2, 0, 1}, true},
    {"a frame step of 2 takes two frames' time a step", {2, 4, 2}, 0, 2, 5, {1, 1, 2, 0, 1}, true},
};

class PanelPlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PanelPlay, TheFramesShownStepByStep) {
    const PlayCase& c = GetParam();
    // The frame step is a global shared with other code. It is restored before the final
    // comparisons, and no check in between can leave the test early.
    const u32 saved = game_frame_step_word();
    game_frame_step_word() = c.frame_step;
    VsPanel p;
    VsPanelInit(&p, table_of(c.lengths), kVsPanelSub, c.loops, true, true);
    EXPECT_EQ(p.current, 0u);
    EXPECT_EQ(p.sprite, p32_narrow(g_defs[0]));
    std::vector<int> shown;
    for (int i = 0; i < c.steps; ++i) {
        VsPanelStep(&p);
        shown.push_back(static_cast<int>(p.current));
        // The sprite address has to change together with the frame index, because drawing uses the
        // address.
        EXPECT_EQ(p.sprite, p32_narrow(g_defs[p.current])) << "step " << i;
    }
    game_frame_step_word() = saved;
    EXPECT_EQ(shown, c.frames);
    EXPECT_EQ(p.active != 0, c.active_after);
}

INSTANTIATE_TEST_SUITE_P(Plays, PanelPlay, ::testing::ValuesIn(kPlays));

TEST(Panel, InitTakesDefaultsAndAnInactivePanelStands) {
    const u16 lengths[3] = {1, 1, 1};
    VsPanel p;
    // The fill pattern differs from every default checked below, so a field that the set-up
    // forgets to write is caught.
    std::memset(&p, 0x5A, sizeof p);
    VsPanelInit(&p, table_of(lengths), kVsPanelBoth, 3, false, true);
    EXPECT_EQ(p.palette, 0xFF);
    EXPECT_EQ(p.priority, 0xFF);
    EXPECT_EQ(p.scaleX, 4096);
    EXPECT_EQ(p.scaleY, 4096);
    EXPECT_EQ(p.angle, 0);
    EXPECT_EQ(p.loops, 3);
    EXPECT_EQ(p.mode, static_cast<u32>(kVsPanelBoth));
    // With lengths of 1 an active panel would change frame on each step; this one was set up
    // inactive, so neither its frame nor its counter may move.
    for (int i = 0; i < 5; ++i) VsPanelStep(&p);
    EXPECT_EQ(p.current, 0u);
    EXPECT_EQ(p.counter, 0u);
}

// One draw: the panel's engine mode, scale and angle, and the entries expected on each list. The
// scale applies to both axes, and main_y counts only where a main entry is expected.
struct DrawCase {
    const char* name;
    u32 mode;
    int frame;
    s32 scale;
    u16 angle;
    bool visible;
    u32 main_entries, sub_entries;
    s32 main_y;  // the main entry's y (when one is drawn)
    bool affine;
};
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

// A scale of 4096 is full size, so with angle 0 the sprite is plain; 8192 doubles it and 0x4000 is
// a quarter turn. In the case for both engines y is -4, and -4 + 192 gives 188 on the main screen.
const DrawCase kDraws[] = {
    {"main only", kVsPanelMain, 0, 4096, 0, true, 1, 0, 20, false},
    {"sub only", kVsPanelSub, 0, 4096, 0, true, 0, 1, 0, false},
    {"both, the main one 192 pixels lower", kVsPanelBoth, 0, 4096, 0, true, 1, 1, 188, false},
    {"hidden draws nothing", kVsPanelBoth, 0, 4096, 0, false, 0, 0, 0, false},
    {"scaled goes through an affine set", kVsPanelMain, 0, 8192, 0, true, 1, 0, 16, true},
    {"turned goes through an affine set", kVsPanelSub, 0, 4096, 0x4000, true, 0, 1, 0, true},
};

class PanelDraw : public ::testing::TestWithParam<DrawCase> {};

TEST_P(PanelDraw, TheEntriesOnEachEngine) {
    const DrawCase& c = GetParam();
    const u16 lengths[3] = {1, 1, 1};
    VsPanel p;
    VsPanelInit(&p, table_of(lengths), c.mode, 0, true, c.visible);
    p.scaleX = p.scaleY = c.scale;
    p.angle = c.angle;
    // The checks read entry 0 and the total counts, so anything left on the lists by an earlier
    // draw would spoil them.
    OAM::HideAll();
    VsPanelDraw(&p, 40, c.mode == kVsPanelBoth ? -4 : 20);
    EXPECT_EQ(oam_list(0).count, c.main_entries);
    EXPECT_EQ(oam_list(1).count, c.sub_entries);
    if (c.main_entries) {
        const u16 a0 = oam_list(0).entries[0][0];
        // The attribute keeps y in its low 8 bits, so the expected value is cut to the same width.
        EXPECT_EQ(static_cast<s32>(a0 & 0xFF), c.main_y & 0xFF);
        EXPECT_EQ(((a0 >> 8) & 1) != 0, c.affine);
    }
    if (c.sub_entries) EXPECT_EQ(((oam_list(1).entries[0][0] >> 8) & 1) != 0, c.affine);
    OAM::HideAll();
}

INSTANTIATE_TEST_SUITE_P(Draws, PanelDraw, ::testing::ValuesIn(kDraws));

// Draws the same doubled panel unflipped and flipped, then compares the two affine sets: words 0
// and 1 change sign, words 2 and 3 stay equal.
TEST(Panel, AHorizontallyFlippedSpriteNegatesTheFirstColumnOfItsSetAsTheSpriteListsStoreIt) {
    const u16 lengths[3] = {1, 1, 1};
    VsPanel plain, flipped;
    VsPanelInit(&plain, table_of(lengths), kVsPanelMain, 0, true, true);
    VsPanelInit(&flipped, table_of(lengths), kVsPanelMain, 0, true, true);
    plain.scaleX = plain.scaleY = flipped.scaleX = flipped.scaleY = 8192;
    // Replaces the sprite chosen by the set-up. No step follows before the draw, so the flipped
    // definition stays in place.
    flipped.sprite = p32_narrow(g_defs[2]);  // bit 12 of attr1
    OAM::HideAll();
    VsPanelDraw(&plain, 40, 40);
    VsPanelDraw(&flipped, 80, 40);
    ASSERT_EQ(oam_list(0).count, 2u);
    ASSERT_EQ(oam_list(0).affineCount, 8u) << "two sets";
    // An affine set is spread over the fourth halfword of four consecutive entries: word k of a
    // set lies in entry set * 4 + k, so set 1 begins at entry 4.
    const auto word = [](int set, int k) { return static_cast<s16>(oam_list(0).entries[set * 4 + k][3]); };
    // Without this check a zero word would satisfy the sign comparison below whether or not it was
    // negated.
    EXPECT_NE(word(0, 0), 0);
    EXPECT_EQ(word(1, 0), -word(0, 0));
    EXPECT_EQ(word(1, 1), -word(0, 1));
    EXPECT_EQ(word(1, 2), word(0, 2));
    EXPECT_EQ(word(1, 3), word(0, 3));
    OAM::HideAll();
}

}  // namespace
