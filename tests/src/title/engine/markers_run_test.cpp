// The item markers and the focus marker's look on the running engine: each
// shown item's billboard follows its motion at the draw and is projected
// again only when it moved (a hidden item's stays where it was), and the focus
// marker takes its group's look from the program's look table (panel, texture
// row, size, extra size, anchor offsets, depth) and its world size for the
// item camera; a group past the table keeps the marker's look, with one line.
// The focus update on the running engine: the pad's focus takes each item's
// group look as it moves, A on the focused start button opens the file select,
// and there the focus moves by the page's map and stays on the yes and no
// items while they are shown, coming back to its item after.
#include <gtest/gtest.h>

#include <string>

#include "hosting/p32.h"
#include "src/title/camera.h"
#include "src/title/focus_cursor.h"
#include "src/title/input_history.h"
#include "src/title/msg_window.h"
#include "src/title/resources.h"
#include "src/title/title_display_services.h"
#include "tests/src/title/engine/engine_fixture.h"
#include "tests/support/game_data_fixture.h"

namespace markers_run_test {

using engine_fixture::EngineRun;

// The program's look table: six groups.
const title::FocusLookRow kLooks[6] = {
    {2, 0, 0, 16, 16, 0, 0, 0, 0},      {6, 32, 8, 24, 12, 4, 2, -3, 5},  {8, 64, 0, 20, 20, 0, 8, 1, -1},
    {8, 96, 16, 32, 16, 2, 0, 0, 10},   {2, 8, 120, 12, 30, 6, 6, -7, 0}, {6, 200, 40, 18, 18, 1, 1, 4, 4},
};

struct Markers : EngineRun {
    void SetUp() override {
        EngineRun::SetUp();
        looks.bind("title.focus.looks", kLooks);
    }
    TestGameData looks;
    const title::TitleCamera* item_camera() const { return e->cameras[1].get(); }
};

TEST_F(Markers, AShownItemsBillboardFollowsItsMotionAndIsProjectedOnlyWhenItMoved) {
    start();
    ASSERT_TRUE(run_until([&] { return screen() == 0 && top() == 0 && item_ready(0); }));
    for (u32 k = 0; k < title::TouchItem::kCount; ++k) {
        const title::TouchItem* item = e->items[k];
        if (!item->motion->visible) continue;
        EXPECT_EQ(item->billboard->x, item->motion->x) << k;
        EXPECT_EQ(item->billboard->y, item->motion->y) << k;
    }
    title::TouchItem* item = e->items[0];
    title::Billboard* b = item->billboard;
    const Vec3 sentinel{111, 222, 333};
    b->world = sentinel;
    title::MarkerPair::Draw(0, item_camera());
    EXPECT_EQ(b->world.x, sentinel.x) << "not moved: not projected again";
    item->motion->x += 8 * 4096;
    item->motion->y -= 4 * 4096;
    title::MarkerPair::Draw(0, item_camera());
    EXPECT_EQ(b->x, item->motion->x);
    EXPECT_EQ(b->y, item->motion->y);
    Vec3 want{};
    item_camera()->ScreenToWorld(b->x, b->y, b->depth, &want);
    EXPECT_EQ(b->world.x, want.x);
    EXPECT_EQ(b->world.y, want.y);
    EXPECT_EQ(b->world.z, want.z);
    // Hidden: the billboard stays.
    const fx32 x = b->x;
    item->motion->visible = 0;
    item->motion->x += 8 * 4096;
    title::MarkerPair::Draw(0, item_camera());
    EXPECT_EQ(b->x, x);
}

TEST_F(Markers, TheFocusMarkerTakesItsGroupsLook) {
    start();
    title::Billboard* m = title::TitleEngine::Focus()->marker;
    for (u32 kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        const title::FocusLookRow& row = kLooks[kind];
        title::FocusMarker::Look(m, kind);
        EXPECT_EQ(m->value_word, row.panel);
        const title::Texture* panel = title::TitlePanels::Panel(row.panel);
        EXPECT_EQ(m->word0, panel ? p32_narrow(panel) : 0u);
        EXPECT_EQ(m->values[0], u32{row.texture_x} | u32{row.texture_y} << 16);
        EXPECT_EQ(m->width, row.width);
        EXPECT_EQ(m->height, row.height);
        EXPECT_EQ(m->words[0], u32{row.extra_width} | u32{row.extra_height} << 16);
        EXPECT_EQ(m->word2, u32{static_cast<u16>(row.anchor_x)} | u32{static_cast<u16>(row.anchor_y)} << 16);
        EXPECT_EQ(m->depth, kind == 1 ? -4288 : -4296);
        title::Billboard sized = *m;
        sized.world_width = sized.world_height = 0;
        sized.Size(item_camera());
        EXPECT_NE(m->world_width, 0);
        EXPECT_EQ(m->world_width, sized.world_width);
        EXPECT_EQ(m->world_height, sized.world_height);
    }
    EXPECT_EQ(m->plain[1], 1) << "the marker's own word is kept";
    // A group past the table: the look stays, the depth and size follow.
    testing::internal::CaptureStderr();
    title::FocusMarker::Look(m, 6);
    title::FocusMarker::Look(m, 9);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m->value_word, kLooks[5].panel);
    EXPECT_EQ(m->width, kLooks[5].width);
    EXPECT_EQ(m->depth, -4296);
    EXPECT_NE(said.find("[title] focus marker: group 6 is past the look table's 6 rows"), std::string::npos) << said;
    EXPECT_EQ(said.find("group 9"), std::string::npos) << "said once";
}

TEST_F(Markers, ThePadsFocusTakesEachGroupsLookAsItMovesAndAPressesTheFocusedItem) {
    using title::Keys::kA;
    using title::Keys::kDown;
    using title::Keys::kRight;
    using title::Keys::kUp;
    start();
    ASSERT_TRUE(run_until([&] { return screen() == 0 && top() == 0 && item_ready(0) && item_ready(7); }));
    title::FocusCursor* f = title::TitleEngine::Focus();
    title::Billboard* m = f->marker;
    EXPECT_EQ(f->focus->current, title::FocusCursor::kNone);
    frame(kRight);  // a new key focuses the start button
    frame();
    ASSERT_EQ(f->focus->current, 0);
    EXPECT_EQ(f->kind, 0u);
    EXPECT_EQ(m->value_word, kLooks[0].panel);
    EXPECT_EQ(m->depth, -4296);
    EXPECT_EQ(f->slide_x, 0);
    EXPECT_EQ(f->slide_y, -1) << "from no focus the marker comes in from below";
    frame(kRight);
    frame();
    EXPECT_EQ(f->focus->current, 2) << "right of the start button";
    frame(kUp);
    frame();
    ASSERT_EQ(f->focus->current, 7);
    EXPECT_EQ(f->kind, 1u);
    EXPECT_EQ(m->value_word, kLooks[1].panel);
    EXPECT_EQ(m->width, kLooks[1].width);
    EXPECT_EQ(m->depth, -4288);
    frame(kDown);
    frame();
    ASSERT_EQ(f->focus->current, 2) << "down from 7 goes back to the item before it";
    EXPECT_EQ(f->kind, 0u);
    for (int i = 0; i < 2; ++i) {
        frame(kRight);
        frame();
    }
    ASSERT_EQ(f->focus->current, 0);
    ASSERT_TRUE(item_ready(0));
    frame(kA);
    ASSERT_TRUE(run_until([&] { return screen() == 5 && top() == 0 && item_ready(14) && item_ready(16); }))
        << "screen " << screen() << " top " << top();
    // The file select: a new key focuses file 1's button; down goes to the
    // main page's lower row.
    frame();
    EXPECT_EQ(f->focus->current, title::FocusCursor::kNone) << "the title's focus does not follow into the file select";
    frame(kDown);
    frame();
    ASSERT_EQ(f->focus->current, 14);
    EXPECT_EQ(f->kind, 3u);
    EXPECT_EQ(m->value_word, kLooks[3].panel);
    frame(kDown);
    frame();
    EXPECT_EQ(f->focus->current, 21);
    EXPECT_EQ(f->kind, 4u);
    EXPECT_EQ(m->values[0], u32{kLooks[4].texture_x} | u32{kLooks[4].texture_y} << 16);
}

TEST_F(Markers, WhileTheYesAndNoItemsAreShownTheFocusStaysOnThemAndComesBackAfter) {
    write_file(0);
    write_file(1);
    start();
    ASSERT_TRUE(run_until([&] { return screen() == 0 && top() == 0 && item_ready(0); }));
    tap_item(0);
    ASSERT_TRUE(run_until([&] { return screen() == 5 && top() == 0 && item_ready(16) && item_ready(18); }));
    tap_item(18);  // the copy page
    ASSERT_TRUE(run_until([&] { return top() == 7 && item_ready(14) && item_ready(15); }));
    title::FocusCursor* f = title::TitleEngine::Focus();
    frame(title::Keys::kDown);  // a new key focuses file 1's button
    frame();
    ASSERT_EQ(f->focus->current, 14);
    tap_item(14);
    ASSERT_TRUE(run_until([&] { return e->first_file == 0 && item_ready(15); }, 100));
    tap_item(15);  // a written target: the question
    ASSERT_TRUE(run_until([&] { return title::MsgWindow::Message() == 9; }, 60));
    ASSERT_TRUE(run_until([&] { return f->focus->current == 23; }, 60)) << "focus " << f->focus->current;
    EXPECT_EQ(f->remembered, 14);
    EXPECT_EQ(f->kind, 5u);
    EXPECT_EQ(f->marker->value_word, kLooks[5].panel);
    ASSERT_TRUE(run_until([&] { return item_ready(23); }, 60));
    tap_item(23);  // no
    ASSERT_TRUE(run_until([&] { return f->focus->current == 14; }, 120))
        << "focus " << f->focus->current << " top " << top();
    EXPECT_EQ(f->remembered, 14) << "the file focused again is the one to come back to";
    EXPECT_EQ(f->kind, 3u);
}

}  // namespace markers_run_test

