// The focus update on the title engine's own records (the engine record's
// screen and top-state cursors and key record, the focus cursor with its
// marker, items 22 and 23): the marker's kind, look and depth by item group
// and the picked item, the slide of a focus from nothing, the title screen's
// top states, the file select's first-frame moves, the yes and no items
// taking the focus and giving it back, and the file a focus on the file
// select remembers.
#include <gtest/gtest.h>

#include "src/title/camera.h"
#include "src/title/engine_record.h"
#include "src/title/focus_cursor.h"
#include "src/title/input_history.h"
#include "src/title/title_display_services.h"
#include "src/title/touch_items.h"
#include "tests/src/title/title_fixture.h"
#include "tests/support/game_data_fixture.h"

namespace {

using namespace title;
using title_fixture::TitleTest;

constexpr s16 kNone = FocusCursor::kNone;

// Look row k: size 10 + k by 20 + k.
FocusLookRow g_looks[6];

struct FocusUpdateTest : TitleTest {
    TitleEngineRecord* e = nullptr;
    FocusCursor* f = nullptr;
    TestGameData data;

    void SetUp() override {
        TitleTest::SetUp();
        for (u16 k = 0; k < 6; ++k) g_looks[k] = FocusLookRow{0, 0, 0, static_cast<u16>(10 + k), static_cast<u16>(20 + k), 0, 0, 0, 0};
        data.bind("title.focus.looks", g_looks);
        e = make<TitleEngineRecord>();
        ASSERT_NE(e, nullptr);
        title_engine_words().record = e;
        e->screen = StateCursor::New(5);
        e->top = StateCursor::New(2);
        e->keys = KeyHistory::New();
        e->picked = -1;
        for (u32 k : {22u, 23u}) {
            TouchItem* item = make<TouchItem>();
            item->motion = make<ItemMotion>();
            e->items[k] = item;
        }
        TitleEngine::FocusCreate();
        f = TitleEngine::Focus();
        ASSERT_NE(f, nullptr);
    }
    void TearDown() override {
        TitleEngine::FocusDelete();
        title_engine_words() = {};
        TitleTest::TearDown();
    }
    // The screen and top state (`top_frames` frames into it) and the focus on
    // `item` (`frames` frames since it came from `before`), nothing asked.
    void at(s16 screen, s16 top, u32 top_frames, s16 item, u32 frames = 5, s16 before = 0) {
        e->screen->current = screen;
        e->top->current = top;
        e->top->requested = -1;
        e->top->frames = top_frames;
        StateCursor* c = f->focus;
        c->current = item;
        c->requested = -1;
        c->before = before;
        c->frames = frames;
    }
    void show_yes_and_no(bool shown) {
        for (u32 k : {22u, 23u}) e->items[k]->motion->visible = shown ? 1 : 0;
    }
    s16 asked() const { return f->focus->requested; }
};

TEST_F(FocusUpdateTest, ANewFocusTakesItsGroupsKindLookAndDepth) {
    struct Case {
        s16 item;
        u32 kind;
        bool picked;
    };
    const Case cases[] = {{0, 0, false},  {2, 0, false},  {7, 1, false},  {8, 2, true},   {13, 2, true},
                          {14, 3, false}, {16, 3, false}, {17, 4, false}, {21, 4, false}, {22, 5, false},
                          {23, 5, false}};
    for (const Case& c : cases) {
        e->picked = -1;
        f->kind = 9;
        at(5, 2, 5, c.item, 0);
        TitleEngine::FocusUpdate();
        EXPECT_EQ(f->kind, c.kind) << c.item;
        EXPECT_EQ(f->marker->width, 10 + c.kind) << c.item;
        EXPECT_EQ(f->marker->height, 20 + c.kind) << c.item;
        EXPECT_EQ(f->marker->depth, c.kind == 1 ? -4288 : -4296) << c.item;
        EXPECT_EQ(e->picked, c.picked ? c.item : -1) << c.item;
    }
    // Only on the frame the focus changed.
    f->kind = 9;
    at(5, 2, 5, 17, 1);
    TitleEngine::FocusUpdate();
    EXPECT_EQ(f->kind, 9u);
}

TEST_F(FocusUpdateTest, AFocusFromNothingSlidesInFromBelow) {
    f->slide_x = 1;
    f->slide_y = 0;
    at(5, 2, 5, 14, 0, kNone);
    TitleEngine::FocusUpdate();
    EXPECT_EQ(f->slide_x, 0);
    EXPECT_EQ(f->slide_y, -1);
    f->slide_x = 1;
    at(5, 2, 5, 15, 0, 14);
    TitleEngine::FocusUpdate();
    EXPECT_EQ(f->slide_x, 1) << "a move between items keeps the slide of its direction";
}

TEST_F(FocusUpdateTest, TheTitleScreenNavigatesInTopStatesZeroAndEightOnly) {
    struct Case {
        s16 top;
        u32 top_frames;
        s16 top_request;
        s16 asked;
        bool keys_held;  // the key record waits for a release
    };
    const Case cases[] = {{0, 5, -1, 7, false}, {8, 0, -1, 7, true},  {8, 1, -1, 7, true}, {8, 2, -1, 7, false},
                          {0, 5, 3, kNone, false}, {3, 5, -1, kNone, false}};
    for (const Case& c : cases) {
        e->keys->flags = 0;
        e->keys->held[0] = 7;
        at(0, c.top, c.top_frames, 0);
        e->top->requested = c.top_request;
        f->focus->requested = 7;  // the map's "stay" keeps this
        TitleEngine::FocusUpdate();
        EXPECT_EQ(asked(), c.asked) << c.top << "/" << c.top_frames;
        EXPECT_EQ((e->keys->flags & 1) != 0, c.keys_held) << c.top << "/" << c.top_frames;
        EXPECT_EQ(e->keys->held[0], c.keys_held ? 0u : 7u) << c.top << "/" << c.top_frames;
    }
}

TEST_F(FocusUpdateTest, TheFileSelectsTopStatesMoveTheFocusOnTheirFirstFrame) {
    struct Case {
        s16 top;
        u32 top_frames;
        s16 item;
        s16 asked;
    };
    const Case cases[] = {{0, 0, 18, 21}, {0, 1, 18, -1}, {0, 0, 14, -1}, {1, 0, 21, 17}, {1, 0, 19, -1},
                          {3, 0, 17, 14}, {7, 0, 19, 14}, {9, 0, 18, 14}, {9, 0, 20, -1}, {11, 0, 20, kNone},
                          {12, 0, 15, kNone}, {11, 1, 20, -1}};
    for (const Case& c : cases) {
        at(5, c.top, c.top_frames, c.item);
        TitleEngine::FocusUpdate();
        EXPECT_EQ(asked(), c.asked) << c.top << "/" << c.top_frames << " item " << c.item;
    }
    e->picked = 3;
    f->remembered = -1;
    at(5, 12, 0, 15);
    TitleEngine::FocusUpdate();
    EXPECT_EQ(f->remembered, -1) << "a cleared focus remembers nothing that frame";
}

TEST_F(FocusUpdateTest, TheYesAndNoItemsTakeTheFocusAndGiveItBack) {
    show_yes_and_no(true);
    at(5, 7, 5, 19);
    TitleEngine::FocusUpdate();
    EXPECT_EQ(asked(), 23);
    EXPECT_EQ(f->remembered, 19);
    EXPECT_EQ(f->slide_x, 1);
    EXPECT_EQ(f->slide_y, 0);
    at(5, 7, 5, 23);
    TitleEngine::FocusUpdate();
    EXPECT_EQ(asked(), -1) << "on them the focus stays";
    EXPECT_EQ(f->remembered, 19);
    show_yes_and_no(false);
    TitleEngine::FocusUpdate();
    EXPECT_EQ(asked(), 19);
    EXPECT_EQ(f->remembered, -1);
    EXPECT_EQ(f->slide_x, 0);
    EXPECT_EQ(f->slide_y, 1);
}

TEST_F(FocusUpdateTest, AFileFocusedOnTheFileSelectIsTheOneTheFocusReturnsTo) {
    for (s16 file : {14, 15, 16}) {
        f->remembered = -1;
        at(5, 2, 5, file);
        TitleEngine::FocusUpdate();
        EXPECT_EQ(f->remembered, file);
    }
    f->remembered = -1;
    at(5, 2, 5, 17);
    TitleEngine::FocusUpdate();
    EXPECT_EQ(f->remembered, -1) << "only a file";
    // The confirmation's items leave while the focus is on one of them: back
    // to the file.
    f->remembered = -1;
    at(5, 9, 5, 16);
    TitleEngine::FocusUpdate();
    at(5, 9, 5, 22);
    TitleEngine::FocusUpdate();
    EXPECT_EQ(asked(), 16);
}

}  // namespace
