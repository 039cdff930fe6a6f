// The synthetic engine record, tables and frame of the screen parts' tests.
#include "tests/src/title/screen_fixture.h"

#include "qvo/io/io.h"
#include "src/title/display.h"
#include "src/title/drawing_toy.h"
#include "src/title/engine_record.h"
#include "src/title/figure.h"
#include "src/title/model_instance.h"
#include "src/title/toy_internal.h"
#include "src/title/focus_cursor.h"
#include "src/title/msg_window.h"
#include "src/title/page_sprites.h"
#include "src/title/sprite_set.h"
#include "src/title/layers.h"
#include "src/title/title_display_services.h"

namespace screen_fixture {

// Stands up a synthetic title engine for tests, on static tables, game data and a log of system
// commands that SetUp resets before each test. A test edits the tables in place first, then calls
// make_engine, which installs a record and makes its items from them, and make_sprite_set if it
// wants page sprites. From then on frame pushes one step of key and touch input through the record
// in a fixed order. TearDown deletes the parts while the record is still installed and only then
// clears the engine's words and the data.
Tables& tables() {
    static Tables t;
    return t;
}
World& world() {
    static World w;
    return w;
}

TestGameData& data() {
    static TestGameData d;
    return d;
}

void bind_tables(bool item_rows) {
    Tables& t = tables();
    data().clear();
    data()
        .bind("title.display.toon_tables", t.toons)
        .bind("title.items.layouts", t.layouts)
        .bind("title.items.graphics", t.graphics)
        .bind("title.items.depths", t.depths)
        .bind("title.sprite_set.page_sprites", t.sprites)
        .bind("title.sprite_set.layer_nodes", t.layers)
        .bind("title.sprite_set.char_slots", t.char_slots)
        .bind("title.sprite_set.char_bases", t.char_bases)
        .bind("title.sprite_set.palette_slots", t.palette_slots)
        .bind("title.sprite_set.anim_slots", t.anim_slots)
        .object("page sprite cells", t.cells, sizeof t.cells);
    // The clear above dropped the earlier bindings, so with item_rows false this key stays absent
    // instead of keeping the rows bound at set-up.
    if (item_rows) data().bind("title.items.rows", t.items);
}

void set_type(u32 k, u16 type) { tables().layouts[k].type = type; }

namespace {

void reset_tables() {
    Tables& t = tables();
    // Zeroes every table, including those not filled below, and so also drops the cell pointers,
    // which the sprite loop sets again.
    t = Tables{};
    for (u32 k = 0; k < 24; ++k) {
        // Item 7, for example, is in column 1 of row 1 and lies at (60, 60). With 40 pixels
        // between items and 10 each way to a hit rectangle, neighbours never overlap.
        t.layouts[k] = {6, item_x(k), item_y(k), 0, -100};
        t.items[k] = {0, 0, 1, 0, 0};
    }
    // Toon table i: colour c is (i, c, 31 - c).
    for (u32 i = 0; i < 8; ++i)
        for (u32 c = 0; c < 32; ++c) t.toons[i][c] = toon(i, c);
    t.graphics[0] = {20, 20, 0, 0, {-kHalf, -kHalf, kHalf, kHalf}};
    t.depths[0] = -4096 * 64;
    for (u32 n = 0; n < 9; ++n) {
        t.sprites[n].layout = {1, static_cast<s16>(16 * n), 30, 0, -40};
        t.sprites[n].chars_record = static_cast<u8>(n % 4);
        t.sprites[n].cell_count = 10;
        for (u32 i = 0; i < 10; ++i) t.cells[n][i] = static_cast<u8>(i);
        t.sprites[n].cells = t.cells[n];
        t.sprites[n].shape[0] = 0;
        t.sprites[n].shape[1] = 0x4000;
    }
    for (u32 i = 0; i < 4; ++i) t.char_bases[i] = static_cast<u16>(256 * i);
    bind_tables();
}

// Takes the place of the engine's system command call: it logs the byte for the test to read in
// world().commands and answers 0.
u8 system_command(u8 command) {
    world().commands.push_back(command);
    return 0;
}

}  // namespace

void ScreenTest::SetUp() {
    ASSERT_TRUE(io_init());  // the console's ranges, which the screens write
    TitleTest::SetUp();
    // The statics outlive a test, so commands and table edits left by the previous one have to go
    // here.
    world() = World{};
    reset_tables();
    for (u32 i = 0; i < title::Engine::kFlagCount; ++i) title::Engine::ClearFlag(static_cast<s32>(i));
}

void ScreenTest::TearDown() {
    title::toy_set(nullptr);
    title::TitleEngine::FocusDelete();
    title::MsgWindow::Delete();
    // A test that never called make_engine, or failed early in it, has no record to take apart.
    if (e) {
        for (auto& s : e->page_sprites) title::PageSprite::Delete(s), s = nullptr;
        for (auto& w : e->widgets) title::BgWidget::Delete(w), w = nullptr;
        title::SpriteSet::Delete(e->sprites);
        e->sprites = nullptr;
    }
    e = nullptr;
    // Comes after the deletes, so that they still run with the record installed.
    title::title_engine_words() = {};
    data().clear();
    TitleTest::TearDown();
}

void ScreenTest::make_engine(s16 screen, s16 top) {
    using namespace title;
    e = make<TitleEngineRecord>();
    ASSERT_NE(e, nullptr);
    // Installed before its parts are made, so that anything looking up the engine's record while
    // being made finds this one.
    title_engine_words().record = e;
    e->screen = StateCursor::New(screen);
    e->top = StateCursor::New(top);
    e->page = StateCursor::New(1);
    e->touch = TouchHistory::New();
    e->keys = KeyHistory::New();
    e->first_file = e->second_file = -1;
    e->left_by_touch = 1;
    e->picked = -1;
    summary = make<u8>(64);
    MenuContext* menu = make<MenuContext>();
    menu->resume = summary + 4;
    e->menu = menu;
    e->system_command = system_command;
    e->toon_fade = StateCursor::New(0);
    for (auto& c : e->colours) c = ColourTable::New(nullptr);
    // Chains the colour records: 0 reads from 2 and 1 reads from 0. All of them must exist first,
    // hence the separate loop above.
    e->colours[0]->source = e->colours[2]->colours;
    e->colours[1]->source = e->colours[0]->colours;
    // The layouts must be final by now; set_type has to be called before make_engine.
    for (u32 k = 0; k < TouchItem::kCount; ++k) {
        e->items[k] = TouchItem::New(k);
        ASSERT_NE(e->items[k], nullptr) << "item " << k;
    }
    TitleEngine::FocusCreate();
    MsgWindow::Init(nullptr, nullptr, 0);
}

// Needs make_engine first, as the set is kept in the record. Once it is there, frame steps the
// sprites and widgets too.
void ScreenTest::make_sprite_set() {
    using namespace title;
    e->sprites = SpriteSet::New(31, 31);
    ASSERT_NE(e->sprites, nullptr);
    ASSERT_TRUE(SpriteSet::Build(e->sprites));
}

void ScreenTest::step_sprites() {
    using namespace title;
    for (auto& s : e->page_sprites)
        if (s) s->Step();
    for (auto& w : e->widgets)
        if (w) w->Step();
}

title::ItemLayoutRow& sprite_layout(u32 n) { return tables().sprites[n].layout; }

void ScreenTest::frame(u16 keys, bool down, s32 x, s32 y) {
    using namespace title;
    e->keys->Step(&keys);
    TouchSample t{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(down ? 1 : 0), 0};
    // May rewrite the sample from the pad, so it has to run after the keys step and before the
    // touch history takes the sample.
    TitleEngine::PadToTouch(&t);
    e->touch->Step(&t);
    // A separate loop, so every item has its hit test done before the first one steps.
    for (auto& i : e->items) i->ReadTouch(e->touch);
    e->screen->Step();
    e->top->Step();
    e->page->Step();
    // Cleared just before the items step, so a pick seen after the frame was made in this frame.
    e->picked = -1;
    for (auto& i : e->items) i->Step();
    if (e->sprites) step_sprites();
}

void ScreenTest::frames(u32 n, u16 keys, bool down, s32 x, s32 y) {
    for (u32 i = 0; i < n; ++i) frame(keys, down, x, y);
}

}  // namespace screen_fixture

namespace screen_fixture {
void set_toy(u32 display_state, bool locked) {
    auto* toy = static_cast<title::DrawingToyRecord*>(title::Engine::AllocZeroed(sizeof(title::DrawingToyRecord)));
    toy->display = title::StateCursor::New(static_cast<s16>(display_state));
    toy->locked = locked ? 1 : 0;
    title::toy_set(toy);
}
void set_figure_frame(title::TitleEngineRecord* e, s32 frame) {
    title::Figure* figure = e->face.figures[1].get();
    // Only the first call makes the figure and its instance; later calls move the same cursor.
    if (!figure) {
        figure = static_cast<title::Figure*>(title::Engine::AllocZeroed(sizeof(title::Figure)));
        auto* instance = static_cast<title::ModelInstance*>(title::Engine::AllocZeroed(sizeof(title::ModelInstance)));
        instance->joint_cursor = title::FrameCursor::New();
        figure->instance = instance;
        e->face.figures[1] = figure;
    }
    title::FrameCursor* c = figure->instance->joint_cursor.get();
    // Frame 12 gives index 0 and frame 12; -1 gives index -1 and frame 0, which reads as no
    // animation running.
    c->index = frame >= 0 ? 0 : -1;
    c->frame = frame >= 0 ? frame : 0;
}
}  // namespace screen_fixture
