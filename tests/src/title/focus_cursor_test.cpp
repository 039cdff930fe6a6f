// The pad focus cursor driven by synthetic key sequences through the engine's
// step order, with the focus update running the navigation map: the repeat of
// a held direction, B never focusing, the confirm on the sound arrows' label
// pressing the up arrow, the power items pressing themselves, nothing while a
// press runs, and the marker's offsets and slide.
#include <gtest/gtest.h>

#include <vector>

#include "src/title/camera.h"
#include "src/title/focus_cursor.h"
#include "tests/src/title/screen_fixture.h"

namespace {

using namespace screen_fixture;
using title::ItemMotion;
using title::TitleEngine::FocusState;
namespace Keys = title::Keys;

struct FocusCursor : ScreenTest {
    // The yes and no items show only with the file select's question: here
    // they are not at rest on the page, so the focus update leaves them be.
    void SetUp() override {
        ScreenTest::SetUp();
        for (u32 k : {22u, 23u}) set_type(k, 1);
    }
    s16 focused() const { return FocusState()->current; }
};

TEST_F(FocusCursor, AHeldDirectionMovesOnItsFirstFrameThenEveryTenFromTheTwentieth) {
    make_engine(5, 0);
    frames(3, 0);
    frame(Keys::kUp);  // the first key focuses the first file
    frames(2, 0);
    ASSERT_EQ(focused(), 14);
    std::vector<u32> moves;
    std::vector<s16> items;
    for (u32 held = 1; held <= 45; ++held) {
        frame(Keys::kRight);
        const s16 asked = FocusState()->requested;
        if (asked >= 0 && asked != focused()) {
            moves.push_back(held);
            items.push_back(asked);
        }
    }
    EXPECT_EQ(moves, (std::vector<u32>{1, 20, 30, 40}));
    EXPECT_EQ(items, (std::vector<s16>{15, 16, 14, 15}));
}

TEST_F(FocusCursor, BNeverFocuses) {
    for (u32 k : {8u, 20u, 23u}) set_type(k, 1);  // no back item at rest
    make_engine(5, 0);
    frames(3, 0);
    frames(20, Keys::kB);
    frames(20, Keys::kB | Keys::kRight);  // Right newly pressed while B is down
    frames(2, Keys::kB | Keys::kA);
    frames(3, 0);
    EXPECT_EQ(focused(), title::FocusCursor::kNone);
    frame(Keys::kRight);
    frame(0);
    EXPECT_EQ(focused(), 14);
}

TEST_F(FocusCursor, AConfirmOnTheSoundLabelPressesTheUpArrow) {
    make_engine(0, 8);
    frames(4, 0);
    ASSERT_EQ(focused(), 9);
    summary[12] = 2;
    frame(Keys::kA);
    EXPECT_EQ(FocusState()->requested, 11);  // one step to 11, no touch yet
    EXPECT_NE(state(9), ItemMotion::kPressed);
    frame(Keys::kA);  // at 11: back to 9 with the confirm as a touch at 11
    EXPECT_EQ(state(11), ItemMotion::kPressed);
    EXPECT_EQ(state(9), ItemMotion::kPressed);
    EXPECT_NE(state(10), ItemMotion::kPressed);
    // The up arrow steps the choice 2 -> 0: system command 1.
    EXPECT_EQ(world().commands, (std::vector<u8>{1}));
    frames(12, 0);
    EXPECT_EQ(focused(), 9);
}

TEST_F(FocusCursor, LeftAndRightPressThePowerItemsAlsoWhenFocused) {
    struct Row {
        u8 power;
        u16 key;
        u32 pressed;
        std::vector<u8> commands;
    };
    const Row rows[] = {
        // Down from 9 goes to 13 when the option is 0, to 12 when it is 1.
        {0, Keys::kRight, 13, {}},   // Right on 13 presses 13
        {1, Keys::kLeft, 12, {}},    // Left on 12 presses 12
        {0, Keys::kLeft, 12, {4}},   // Left on 13 presses 12: command 4 with the option 0
        {1, Keys::kA, 13, {5}},      // a confirm on 12 presses 13: command 5 with the option 1
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "power " << int(r.power) << " key " << r.key);
        TearDown();
        SetUp();
        make_engine(0, 8);
        summary[13] = r.power;
        frames(4, 0);
        frame(Keys::kDown);
        frames(3, 0);
        ASSERT_EQ(focused(), r.power == 0 ? 13 : 12);
        frame(r.key);
        frames(2, 0);
        const u32 other = r.pressed == 12 ? 13 : 12;
        EXPECT_EQ(state(r.pressed), ItemMotion::kPressed);
        EXPECT_NE(state(other), ItemMotion::kPressed);
        EXPECT_EQ(world().commands, r.commands);
    }
}

TEST_F(FocusCursor, NothingMovesOrConfirmsWhileAPressRuns) {
    make_engine(5, 0);
    frames(3, 0);
    frame(Keys::kUp);
    frames(2, 0);
    ASSERT_EQ(focused(), 14);
    frame(0, true, item_x(17), item_y(17));  // a stylus press on the record view item
    ASSERT_EQ(state(17), ItemMotion::kPressed);
    frame(Keys::kRight);
    EXPECT_EQ(title::TitleEngine::Focus()->direction, -1);
    frame(Keys::kA);
    EXPECT_EQ(title::TitleEngine::Focus()->confirm, 0u);
    frames(12, 0);
    EXPECT_EQ(focused(), 14);
    EXPECT_NE(state(14), ItemMotion::kPressed);
}

TEST_F(FocusCursor, TheMarkerSlidesIntoPlaceBesideTheItem) {
    make_engine(5, 0);
    title::TitleCamera* camera = title::TitleCamera::New();
    title::title_engine_camera(1) = camera;
    frames(3, 0);
    frame(Keys::kUp);
    frames(2, 0);
    frame(Keys::kRight);  // 14 -> 15: slide x +1
    title::FocusCursor* f = title::TitleEngine::Focus();
    f->kind = 3;  // the file buttons' look, which the focus update sets
    const fx32 bx = (item_x(15)) * 4096, by = (item_y(15) - 22) * 4096;
    const fx32 back[5] = {-6 * 4096, -9 * 2048, -3 * 4096, -3 * 2048, 0};
    for (u32 n = 0; n < 5; ++n) {
        frame(0);
        ASSERT_EQ(focused(), 15);
        title::TitleEngine::FocusMarkerPlace();
        EXPECT_EQ(f->marker->x, bx + back[n]) << n;
        EXPECT_EQ(f->marker->y, by) << n;
    }
    s32 dx, dy;
    const s32 want[6][2] = {{0, -22}, {0, 16}, {32, 0}, {0, -22}, {0, -16}, {-25, 0}};
    for (u32 kind = 0; kind < 6; ++kind) {
        title::TitleEngine::FocusMarkerOffset(kind, &dx, &dy);
        EXPECT_EQ(dx, want[kind][0]);
        EXPECT_EQ(dy, want[kind][1]);
    }
    title::title_engine_camera(1) = nullptr;
    title::TitleCamera::Delete(camera);
}

}  // namespace
