// The title engine as the host's title automation reads and drives it: the
// record as the title scene object and the block of state pointers, the view
// of the top and screen cursors, a touch item's hit box, the sprite shadows,
// and the menu choice and file press answering what the top cursor asks next.
#include <gtest/gtest.h>

#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/sprite_set.h"
#include "src/title/title_automation.h"
#include "tests/src/title/screen_fixture.h"

namespace {

using namespace screen_fixture;

// Adds nothing to ScreenTest; it only gives these tests a suite name of their own.
struct TitleAutomation : ScreenTest {};

TEST_F(TitleAutomation, WithoutTheEngineNothingIsRead) {
    // With the record pointer null, each call has to give its empty answer (null, false or 0)
    // without reading through it.
    title::title_engine_words().record = nullptr;
    TitleView v{};
    TitleElement el{};
    EXPECT_EQ(title_scene_object(), nullptr);
    EXPECT_EQ(title_state_blocks(), nullptr);
    EXPECT_EQ(title_sprite_shadow(0), nullptr);
    EXPECT_FALSE(title_view(&v));
    EXPECT_FALSE(title_element(0, &el));
    EXPECT_EQ(title_choose(9), 0);
    EXPECT_EQ(title_press_file(0), 0);
}

TEST_F(TitleAutomation, TheRecordIsTheSceneObjectAndItsCursorsAreTheStateBlocks) {
    make_engine(5, 0);
    auto* record = reinterpret_cast<u8*>(e);
    ASSERT_EQ(title_scene_object(), record);
    ASSERT_EQ(title_state_blocks(), record);
    // Reads the record by byte offset rather than by field name, so the checks below also pin the
    // three cursor pointers at bytes 4, 8 and 12, each 32 bits wide.
    auto word = [record](u32 at) { return *reinterpret_cast<const u32*>(record + at); };
    EXPECT_EQ(word(4), p32_narrow(e->screen.get())) << "the element block";
    EXPECT_EQ(word(8), p32_narrow(e->top.get())) << "the state block";
    EXPECT_EQ(word(12), p32_narrow(e->page.get())) << "the third block";
    frames(9, 0);
    TitleView v{};
    ASSERT_TRUE(title_view(&v));
    EXPECT_EQ(v.top_state, 0);
    EXPECT_EQ(v.request, -1);
    EXPECT_EQ(v.frame, static_cast<int>(e->top->frames));
    EXPECT_GT(v.frame, 7);
    EXPECT_EQ(v.element_state, 5) << "the file select";
    EXPECT_EQ(v.element_request, -1);
    EXPECT_EQ(v.verdict, 0);
    // The menu pointer is narrowed to 32 bits and then compared as a signed int, so both sides
    // must go through the same casts.
    EXPECT_EQ(v.word10, static_cast<int>(p32_narrow(e->menu.get())));
    EXPECT_EQ(v.choice, -1);
}

TEST_F(TitleAutomation, AnElementIsItsHitBoxAtTheBillboard) {
    make_engine(5, 0);
    frames(3, 0);
    // The first slot, one between and the last of the 24; 24 and -1 below lie just outside the
    // range.
    for (int slot : {0, 7, 23}) {
        TitleElement el{};
        ASSERT_TRUE(title_element(slot, &el)) << slot;
        const title::Billboard* b = item(static_cast<u32>(slot))->billboard;
        // The billboard's position is 20.12 fixed point, so the shift by 12 gives whole pixels:
        // 409600 >> 12 is 100. The box reaches kHalf to each side of that centre.
        EXPECT_EQ(el.id, 6u);
        EXPECT_EQ(el.x0, (b->x >> 12) - kHalf);
        EXPECT_EQ(el.x1, (b->x >> 12) + kHalf);
        EXPECT_EQ(el.y0, (b->y >> 12) - kHalf);
        EXPECT_EQ(el.y1, (b->y >> 12) + kHalf);
    }
    TitleElement el{};
    EXPECT_FALSE(title_element(24, &el));
    EXPECT_FALSE(title_element(-1, &el));
}

TEST_F(TitleAutomation, TheShadowsAreTheSpriteSetsBuffers) {
    make_engine(5, 0);
    EXPECT_EQ(title_sprite_shadow(0), nullptr) << "no sprite set yet";
    make_sprite_set();
    EXPECT_EQ(title_sprite_shadow(0), reinterpret_cast<u8*>(e->sprites->buffers[0].get()));
    EXPECT_EQ(title_sprite_shadow(1), reinterpret_cast<u8*>(e->sprites->buffers[1].get()));
    // The two comparisons above would also hold if both sides were null; this rules that out for
    // buffer 0.
    EXPECT_NE(title_sprite_shadow(0), nullptr);
    EXPECT_EQ(title_sprite_shadow(2), nullptr);
}

TEST_F(TitleAutomation, TheChoiceAndTheFilePressAnswerWhatTheTopCursorAsks) {
    make_engine(0, 0);
    EXPECT_EQ(title_choose(9), 6) << "no damaged file: the screen fades out";
    EXPECT_EQ(e->exit_code, 9u);
    // Drops the request left by the choice (-1 means none), so that the 11 below can only come
    // from the file press.
    e->top->requested = -1;
    EXPECT_EQ(title_press_file(1), 11) << "file B from the top screen";
    EXPECT_EQ(e->exit_code, 4u);
}

}  // namespace
