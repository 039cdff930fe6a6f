// The page sprites and background widgets over the synthetic sprite set
// tables: a sprite above y -100 is hidden whatever its motion says, sprite 1
// takes its face for the page as it slides in, the logo's dip comes only with
// face 1 on the part figure's frames, and deleting the set frees every record.
#include <gtest/gtest.h>

#include "src/framework/heap.h"
#include "src/title/display.h"
#include "src/title/effect_fader.h"
#include "src/title/layers.h"
#include "src/title/model_instance.h"
#include "src/title/page_sprites.h"
#include "src/title/sprite_set.h"
#include "tests/src/title/screen_fixture.h"

namespace {

using namespace screen_fixture;
using title::ItemMotion;
using title::PageSprite;

struct PageSprites : ScreenTest {
    PageSprite* sprite(u32 n) const { return e->page_sprites[n].get(); }
    void go_to_page(s16 page) { e->page->requested = page; }
};

TEST_F(PageSprites, ASpriteAboveMinus100IsHiddenWhateverItsMotionSays) {
    sprite_layout(3) = {1, 40, -80, 0, -60};  // slides in from y -140
    make_engine(5, 0);
    make_sprite_set();
    go_to_page(7);  // type 1 slides in
    u32 hidden_visible = 0, shown = 0;
    for (u32 n = 0; n < 20; ++n) {
        frame(0);
        const ItemMotion* m = sprite(3)->motion;
        const bool above = m->y < -100 * 4096;
        EXPECT_EQ(sprite(3)->node->visible, above ? 0u : m->visible) << n;
        hidden_visible += above && m->visible;
        shown += sprite(3)->node->visible;
    }
    EXPECT_GT(hidden_visible, 0u);
    EXPECT_GT(shown, 0u);
    EXPECT_EQ(sprite(3)->motion->y, -80 * 4096);
}

TEST_F(PageSprites, SpriteOneTakesThePagesFaceAsItSlidesIn) {
    struct Row {
        s16 page;
        bool first_file;
        u32 face;
    };
    const Row rows[] = {{3, false, 0}, {4, false, 2}, {9, false, 5}, {12, false, 7}, {12, true, 8}, {14, false, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.page);
        TearDown();
        SetUp();
        make_engine(5, 0);
        make_sprite_set();
        if (r.first_file) e->first_file = 1;
        frames(3, 0);
        go_to_page(r.page);
        frames(40, 0);
        EXPECT_EQ(sprite(1)->Cell(), r.face);
        EXPECT_EQ(sprite(1)->motion->State(), ItemMotion::kRest);
    }
}

TEST_F(PageSprites, TheLogoDipsOnlyWithFaceOne) {
    struct Row {
        u32 face;
        s32 frame;
        bool dips;
    };
    const Row rows[] = {{1, 285, true}, {1, 399, true}, {1, 286, false}, {0, 285, false}, {0, 399, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "face " << r.face << " frame " << r.frame);
        TearDown();
        SetUp();
        make_engine(5, 0);
        make_sprite_set();
        auto* model = make<title::ModelInstance>();
        model->joint_cursor = title::FrameCursor::New();
        model->joint_cursor->Start(0, title::FrameCursor::kWrap, 400, 0, 4096);
        e->face.model = model;
        e->face.index = r.face;
        frames(3, 0);
        set_figure_frame(e, r.frame);
        frame(0);
        set_figure_frame(e, -1);
        s32 lowest = 0;
        for (u32 n = 0; n < 10; ++n) {
            frame(0);
            lowest = std::min(lowest, e->widgets[2]->layer->scroll_y);
        }
        EXPECT_EQ(lowest < 0, r.dips);
        EXPECT_EQ(e->widgets[2]->layer->scroll_y, 0);
        title::Engine::Free(model->joint_cursor.get());
        e->face.model = nullptr;
    }
}

TEST_F(PageSprites, TheBounceDiesAwayOverEightyFrames) {
    make_engine(0, 0);
    make_sprite_set();
    frames(3, 0);
    e->top->requested = 10;  // the title's reveal starts the bounce
    s32 peak = 0;
    for (u32 n = 0; n < 85; ++n) {
        frame(0);
        const s32 y = e->widgets[2]->layer->scroll_y;
        peak = std::max(peak, std::abs(y));
        EXPECT_LE(std::abs(y), 25 * 4096) << n;
    }
    EXPECT_GT(peak, 10 * 4096);
    EXPECT_EQ(e->widgets[2]->layer->scroll_y, 0);
    EXPECT_EQ(e->widgets[2]->layer->priority, 2);
}

TEST_F(PageSprites, DeletingTheSetFreesEveryRecordUsedOrNot) {
    make_engine(5, 0);
    const u32 before = game_heap_free();
    title::SpriteSet* set = title::SpriteSet::New(31, 31);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->SetCharsAndPalettes(4, 6));
    ASSERT_TRUE(set->SetCellAnims(6));
    ASSERT_TRUE(set->SetLayerNodes(8));
    for (u32 i = 0; i < 8; i += 2) set->layers.get()[i] = title::BgLayer::New(nullptr, 0, 0, 32, 24);
    EXPECT_LT(game_heap_free(), before);
    title::SpriteSet::Delete(set);
    EXPECT_EQ(game_heap_free(), before);
    // The built set with its sprites and widgets too.
    e->sprites = title::SpriteSet::New(31, 31);
    ASSERT_TRUE(title::SpriteSet::Build(e->sprites));
    for (auto& s : e->page_sprites) PageSprite::Delete(s), s = nullptr;
    for (auto& w : e->widgets) title::BgWidget::Delete(w), w = nullptr;
    title::SpriteSet::Delete(e->sprites);
    e->sprites = nullptr;
    EXPECT_EQ(game_heap_free(), before);
}

TEST_F(PageSprites, ASpriteWhoseCellsRunPastTheGameDataIsNotMade) {
    make_engine(5, 0);
    make_sprite_set();
    for (auto& s : e->page_sprites) PageSprite::Delete(s), s = nullptr;
    // Sprite 4's ten cells start two bytes before the cells object's end;
    // sprite 5's lie in no object of the game data at all.
    tables().sprites[4].cells = &tables().cells[8][8];
    u8* loose = make<u8>(10);
    tables().sprites[5].cells = loose;
    testing::internal::CaptureStderr();
    EXPECT_EQ(PageSprite::New(4), nullptr);
    EXPECT_EQ(PageSprite::New(5), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[title] page sprite 4: its 10 cells lie outside the game data; not made"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[title] page sprite 5: its 10 cells lie outside the game data; not made"), std::string::npos)
        << log;
    PageSprite* s = PageSprite::New(3);
    ASSERT_NE(s, nullptr) << "a sprite whose cells lie in the game data is made";
    PageSprite::Delete(s);
}

TEST_F(PageSprites, TheFileSelectFlashesWhenTheToonIndexChanges) {
    make_engine(5, 0);
    make_sprite_set();
    title::Transition* tr = title::Transition::New();
    ASSERT_NE(tr, nullptr);
    // Palette record 3 (toon index 5) with 256 colours; its cell 12 is 0x100 + c.
    auto* colours = make<u16>(256);
    for (u32 c = 0; c < 256; ++c) colours[c] = static_cast<u16>(0x100 + c);
    title::PaletteRecord* record = e->sprites->palettes.get()[3];
    record->data = colours;
    record->colours = 256;
    title::BgLayer* layer = e->widgets[5]->layer;
    ASSERT_NE(layer->map, nullptr);
    // The sheet scene steps the toon fade every frame on the file select.
    auto step = [&](s32 index) {
        title::ToonFade::Step(index, 30);
        frame(0);
        title::Display::Callback(nullptr);
    };
    auto flash_runs = [&](s32 index) {
        u32 n = 0;
        while (title::Engine::GetFlag(0) && n < 200) {
            step(index);
            ++n;
        }
        return n;
    };
    step(4);  // the file select's first toon index: a flash
    EXPECT_EQ(layer->map[0], 769);
    EXPECT_EQ(layer->map[24 * 32 - 1], 769);
    EXPECT_EQ(title::Engine::GetFlag(0), 1u);
    EXPECT_LT(flash_runs(4), 200u);
    EXPECT_EQ(layer->map[0], 768);
    for (u32 n = 0; n < 20; ++n) step(4);  // the same index: no flash
    EXPECT_EQ(title::Engine::GetFlag(0), 0u);
    EXPECT_EQ(layer->map[0], 768);
    step(5);  // the index changes
    EXPECT_EQ(layer->map[0], 769);
    EXPECT_LT(flash_runs(5), 200u);
    EXPECT_EQ(layer->map[0], 768);
    const u16* palette = reinterpret_cast<const u16*>(std::uintptr_t{0x05000600 + 12 * 32});
    for (u32 c = 0; c < 16; ++c) EXPECT_EQ(palette[c], 0x100 + 16 * 12 + c) << c;
    title::Transition::Delete();
}

}  // namespace
