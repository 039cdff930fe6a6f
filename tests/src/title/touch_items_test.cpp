// The touch items driven by synthetic touch sequences through the engine's
// step order: a touch presses on its first frame only, a press holds off
// other input until it has finished, the long press of the drawing items on
// screen 3 comes on the 59th frame, the answer items work while the message
// window is open, the back key, and the motion record's state table.
#include <gtest/gtest.h>

#include "src/title/camera.h"
#include "src/title/focus_cursor.h"
#include "src/title/msg_window.h"
#include "tests/src/title/screen_fixture.h"

namespace {

using namespace screen_fixture;
using title::ItemMotion;

struct TouchItems : ScreenTest {};

TEST_F(TouchItems, ATouchPressesOnItsFirstFrameOnly) {
    make_engine(5, 0);
    frames(3, 0);
    ASSERT_EQ(state(17), ItemMotion::kRest);
    // Starting inside: pressed at once, even though the stylus then leaves.
    frame(0, true, item_x(17) + 9, item_y(17) - 9);
    EXPECT_EQ(state(17), ItemMotion::kPressed);
    EXPECT_EQ(title::Engine::GetFlag(0), 1u);
    frames(3, 0, true, item_x(17) + 25, item_y(17));
    EXPECT_EQ(state(17), ItemMotion::kPressed);
    frames(20, 0);
    EXPECT_EQ(state(17), ItemMotion::kRest);
    EXPECT_EQ(title::Engine::GetFlag(0), 0u);
    // Starting outside and sliding in: nothing, however long it stays.
    frame(0, true, item_x(18) + 11, item_y(18));
    for (u32 n = 0; n < 80; ++n) {
        frame(0, true, item_x(18), item_y(18));
        for (u32 k = 0; k < 24; ++k) ASSERT_NE(state(k), ItemMotion::kPressed) << "item " << k << " frame " << n;
    }
}

TEST_F(TouchItems, ARunningPressIgnoresOtherTapsUntilItHasFinished) {
    make_engine(5, 0);
    frames(3, 0);
    frame(0, true, item_x(17), item_y(17));
    ASSERT_EQ(state(17), ItemMotion::kPressed);
    frames(2, 0);
    frame(0, true, item_x(18), item_y(18));  // while 17's press runs
    EXPECT_NE(state(18), ItemMotion::kPressed);
    frames(12, 0);
    frame(0, true, item_x(18), item_y(18));
    EXPECT_EQ(state(18), ItemMotion::kPressed);
}

TEST_F(TouchItems, TheLongPressOfTheDrawingItemsComesOnThe59thFrame) {
    struct Row {
        u32 item;
        s16 screen;
        u32 display_state;
        bool locked;
        u32 held;
        bool pressed;
    };
    const Row rows[] = {
        {3, 3, 5, false, 58, false}, {3, 3, 5, false, 59, true}, {6, 3, 5, false, 58, false},
        {6, 3, 5, false, 59, true},  {3, 3, 4, false, 90, false}, {3, 3, 5, true, 90, false},
        {3, 2, 5, false, 90, false}, {4, 3, 5, false, 90, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "item " << r.item << " screen " << r.screen << " display "
                                        << r.display_state << " locked " << r.locked << " held " << r.held);
        TearDown();
        SetUp();
        set_toy(r.display_state, r.locked);
        make_engine(r.screen, 0);
        frames(3, 0);
        // The touch starts outside and slides in.
        frame(0, true, item_x(r.item) + 15, item_y(r.item));
        frames(r.held, 0, true, item_x(r.item) - 3, item_y(r.item) + 4);
        EXPECT_EQ(state(r.item) == ItemMotion::kPressed, r.pressed);
    }
}

TEST_F(TouchItems, OnlyTheAnswerItemsWorkWhileTheMessageWindowIsOpen) {
    make_engine(5, 7);
    frames(3, 0);
    title::MsgWindow::State().state = title::MsgWindowState::kShown;  // a confirmation is open
    for (u32 k : {10u, 17u, 21u}) {
        frame(0, true, item_x(k), item_y(k));
        EXPECT_NE(state(k), ItemMotion::kPressed) << "item " << k;
        frames(3, 0);
    }
    frame(0, true, item_x(22), item_y(22));
    EXPECT_EQ(state(22), ItemMotion::kPressed);
    // The answer goes to the window once the press ends.
    EXPECT_EQ(title::MsgWindow::State().answer, 0u);
    frames(10, 0);
    EXPECT_EQ(title::MsgWindow::State().answer, 2u);
    EXPECT_EQ(state(23), ItemMotion::kSlideOut);
}

TEST_F(TouchItems, BPressesTheBackItemOnItsFirstFrame) {
    set_type(8, 1);  // hidden on page 1
    set_type(23, 1);
    make_engine(5, 1);
    frames(3, 0);
    ASSERT_EQ(state(8), ItemMotion::kHidden);
    frame(title::Keys::kB);
    EXPECT_EQ(item(20)->motion->state->requested, ItemMotion::kPressed);
    EXPECT_EQ(title::Engine::GetFlag(0), 1u);
    frame(title::Keys::kB);
    EXPECT_EQ(state(20), ItemMotion::kPressed);
    // Held, B is one press: back from the options (top 1) to the file list.
    for (u32 n = 0; n < 30; ++n) {
        frame(title::Keys::kB);
        if (n > 10) ASSERT_EQ(state(20), ItemMotion::kRest) << n;
    }
    EXPECT_EQ(e->top->current, 0);
}

TEST_F(TouchItems, TheMotionStates) {
    static const title::ItemLayoutRow row{6, 100, 50, 4, -8};
    static const title::ItemHitRect hit{-1, -1, 1, 1};
    ItemMotion* m = ItemMotion::New(0, &row, &hit);
    ASSERT_NE(m, nullptr);
    m->Step();  // hidden on entry
    EXPECT_EQ(m->visible, 0u);
    ItemMotion::Ask(m, ItemMotion::kSlideOut);  // dropped while hidden
    m->Step();
    EXPECT_EQ(m->State(), ItemMotion::kHidden);
    ItemMotion::Ask(m, ItemMotion::kOutAndBack);  // becomes a slide in
    m->Step();
    EXPECT_EQ(m->State(), ItemMotion::kSlideIn);
    EXPECT_EQ(m->visible, 1u);
    // Frame n of the slide: slide = 4096 (1 - n / 15), position = layout + slide^2 x (dx, dy).
    for (u32 n = 1; n <= 15; ++n) {
        m->Step();
        const fx32 slide = 4096 - static_cast<fx32>(4096 * n / 15);
        const fx32 k = static_cast<fx32>((static_cast<s64>(slide) * slide + 2048) >> 12);
        EXPECT_EQ(m->slide, slide) << n;
        EXPECT_EQ(m->x, 100 * 4096 + 4 * k) << n;
        EXPECT_EQ(m->y, 50 * 4096 - 8 * k) << n;
    }
    m->Step();
    EXPECT_EQ(m->State(), ItemMotion::kRest);
    ItemMotion::Ask(m, ItemMotion::kSlideIn);  // dropped at rest
    m->Step();
    EXPECT_EQ(m->State(), ItemMotion::kRest);
    // Shrinking to 0 over 20 frames, then growing back from 0.
    ItemMotion::Ask(m, ItemMotion::kShrink);
    for (u32 n = 0; n <= 20; ++n) m->Step();
    EXPECT_EQ(m->scale, 0);
    ItemMotion::Ask(m, ItemMotion::kGrow);
    for (u32 n = 0; n <= 10; ++n) m->Step();
    EXPECT_EQ(m->scale, 2048);
    for (u32 n = 0; n < 12; ++n) m->Step();
    EXPECT_EQ(m->scale, 4096);
    EXPECT_EQ(m->State(), ItemMotion::kRest);
    ItemMotion::Delete(m);
}

TEST_F(TouchItems, NoTablesMakeNoItem) {
    bind_tables(false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(title::TouchItem::New(3), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[title] touch item 3"), std::string::npos);
    bind_tables();
    tables().items[5].graphic = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(title::TouchItem::New(5), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("graphic 7 is past"), std::string::npos);
}

TEST_F(TouchItems, ThePagesAskTheirStatesOnTheirFirstFrame) {
    // Items 0 of type 0, 1 of type 6, 2 of type 7, 3 of type 4, 4 of type 3.
    const u16 types[5] = {0, 6, 7, 4, 3};
    struct Row {
        s16 page;
        s16 want[5];
    };
    const Row rows[] = {
        {0, {1, 1, 1, 1, 1}},
        {2, {4, 4, 1, 1, 1}},
        {3, {0, 5, 1, 1, 1}},  // rest drops a slide in, hidden drops a slide out
        {14, {4, 0, 3, 1, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.page);
        TearDown();
        SetUp();
        for (u32 k = 0; k < 5; ++k) set_type(k, types[k]);
        make_engine(0, 0);
        frames(3, 0);  // page 1: types 0 and 6 at rest, the others hidden
        ASSERT_EQ(state(0), ItemMotion::kRest);
        ASSERT_EQ(state(2), ItemMotion::kHidden);
        e->page->requested = r.page;
        frame(0);
        for (u32 k = 0; k < 5; ++k) EXPECT_EQ(state(k), r.want[k]) << "item " << k;
        if (r.page == 3) EXPECT_EQ(item(1)->motion->scale, 0) << "the grow restarts from 0";
    }
}

TEST_F(TouchItems, TheFileButtonsSlideToTheirTopStatesHeight) {
    make_engine(5, 0);
    frames(3, 0);
    title::StateCursor* c = item(15)->motion->state;
    c->user = 1;  // the screen waits for the button
    e->top->requested = 1;  // options: every file button to y 36
    u32 steps = 0;
    while (c->user != 2 && steps < 100) {
        frame(0);
        ++steps;
    }
    // From y 20 (the layout) to 36 at 160 / 4096 of the way a step: 26 steps, then the arrival.
    EXPECT_EQ(item(15)->motion->y, 36 * 4096);
    EXPECT_GE(steps, 26u);
    EXPECT_LE(steps, 28u);
    frame(0);
    EXPECT_EQ(c->user, 0u) << "the signal lasts one step";
}

}  // namespace
