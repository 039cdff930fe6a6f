// The touch icon base: when a stylus fires an icon for each touch mode (a new
// touch inside, a stylus sliding in, never), the edges of its rectangle, the
// held flag, and the blink after a fire at the game's frame step.
#include <gtest/gtest.h>

#include "hal/online/mp_frame_step.h"
#include "src/game_services.h"
#include "src/minigames/framework/th_icon.h"

namespace {

// The player's receive record, whose four touch words the input layer gives
// the icons: x, y, touching, newly touched.
void touch(int player, s16 x, s16 y, bool down, bool fresh) {
    MpReceiveRecord& r = mp_game_data().receive[player];
    r.stylus_x = static_cast<u16>(x);
    r.stylus_y = static_cast<u16>(y);
    r.touch = down;
    r.unused_0a = fresh;
}

struct FireCase {
    const char* name;
    s32 mode;
    s16 x, y;
    bool down, fresh, held_before;
    bool fires, held_after;
};
void PrintTo(const FireCase& c, std::ostream* os) { *os << c.name; }

// The icon stands at (100, 50) with half sizes 20 x 10.
const FireCase kFires[] = {
    {"new touch inside fires mode 1", kThIconNewTouch, 100, 50, true, true, false, true, true},
    {"held touch inside does not fire mode 1", kThIconNewTouch, 100, 50, true, false, true, false, true},
    {"the right and lower edges are inside", kThIconNewTouch, 120, 60, true, true, false, true, true},
    {"one past the left edge is outside", kThIconNewTouch, 79, 50, true, true, true, false, false},
    {"sliding in fires mode 2", kThIconSlideIn, 110, 45, true, false, false, true, true},
    {"staying inside does not fire mode 2 again", kThIconSlideIn, 110, 45, true, false, true, false, true},
    {"mode 0 never fires but holds", kThIconNever, 100, 50, true, true, false, false, true},
    {"no touch clears the held flag", kThIconSlideIn, 100, 50, false, false, true, false, false},
};

class ThIconFire : public ::testing::TestWithParam<FireCase> {};

TEST_P(ThIconFire, WhetherTheStylusFiresAndTheHeldFlag) {
    const FireCase& c = GetParam();
    dThIcon_c icon{};
    icon.Init(c.mode, 100, 50, 20, 10);
    icon.held = c.held_before;
    touch(2, c.x, c.y, c.down, c.fresh);
    EXPECT_EQ(MgPlayerNearRange(&icon, 2), c.fires);
    EXPECT_EQ(icon.held != 0, c.held_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThIconFire, ::testing::ValuesIn(kFires));

TEST(ThIcon, ADisabledIconNeverFiresAndAnotherPlayersTouchIsNotTheLocalOne) {
    dThIcon_c icon{};
    icon.Init(kThIconNewTouch, 100, 50, 20, 10);
    touch(1, 100, 50, true, true);
    touch(0, 0, 0, false, false);
    EXPECT_FALSE(MgPlayerNearRange(&icon, 0));
    EXPECT_TRUE(MgPlayerNearRange(&icon, 1));
    icon.enabled = 0;
    EXPECT_FALSE(MgPlayerNearRange(&icon, 1));
}

TEST(ThIcon, AReleaseBlinksForTheReloadAtTheFrameStepThenFlipsBackAndEnables) {
    const u32 saved = game_frame_step_word();
    game_frame_step_word() = 2;
    dThIcon_c icon{};
    icon.Init(kThIconSlideIn, 0, 0, 8, 8);
    EXPECT_EQ(icon.reload, 10);
    MgTouchHold_Toggle(&icon);  // selects
    EXPECT_EQ(icon.selected, 1);
    EXPECT_EQ(icon.blink, 0);
    MgTouchHold_Toggle(&icon);  // releases
    EXPECT_EQ(icon.selected, 0);
    EXPECT_EQ(icon.enabled, 0);
    EXPECT_EQ(icon.blink, 10);
    for (int i = 0; i < 4; ++i) dThIcon::CountDownBlink(&icon);
    EXPECT_EQ(icon.blink, 2);
    EXPECT_EQ(icon.enabled, 0);
    dThIcon::CountDownBlink(&icon);
    EXPECT_EQ(icon.blink, 0);
    EXPECT_EQ(icon.selected, 1);
    EXPECT_EQ(icon.enabled, 1);
    dThIcon::CountDownBlink(&icon);  // nothing more without a blink
    EXPECT_EQ(icon.selected, 1);
    game_frame_step_word() = saved;
}

TEST(ThIcon, AnIconThatCannotFireIsNotEnabledAgainAfterItsBlink) {
    dThIcon_c icon{};
    const u32 saved = game_frame_step_word();
    game_frame_step_word() = 1;
    icon.Init(kThIconNever, 0, 0, 8, 8);
    MgTouchHold_Release(&icon);
    for (int i = 0; i < 20; ++i) dThIcon::CountDownBlink(&icon);
    EXPECT_EQ(icon.blink, 0);
    EXPECT_EQ(icon.enabled, 0);
    game_frame_step_word() = saved;
}

}  // namespace
