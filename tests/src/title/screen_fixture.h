// The title engine's screen parts over a synthetic engine record: the record
// with its cursors, input records, menu context (over a synthetic summary
// table), toon fade and colour records and the twenty-four items made from
// synthetic cartridge tables, installed as the engine's; and a frame that runs
// the engine's step order (keys, the pad's rewrite, the touch history, the hit
// tests, the cursors, the items). The engine's own init and step are built
// elsewhere; this stands in for them only as far as these parts need.
//
// The test program's cartridge tables, the drawing toy's display state and
// lock and the focus update answer from the words below; the message window
// is the real one, idle from the record's making.
#pragma once

#include <vector>

#include "src/title/display.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "src/title/input_history.h"
#include "src/title/page_sprites.h"
#include "src/title/touch_items.h"
#include "tests/src/title/title_fixture.h"
#include "tests/support/game_data_fixture.h"

namespace screen_fixture {

// Item k's layout: a grid of 6 columns 40 pixels apart from (20, 20); every
// item is of layout type 6 (at rest on page 1) unless a test changes it.
inline constexpr s16 item_x(u32 k) { return static_cast<s16>(20 + (k % 6) * 40); }
inline constexpr s16 item_y(u32 k) { return static_cast<s16>(20 + (k / 6) * 40); }
// Every hit rectangle: 10 pixels each way.
inline constexpr s16 kHalf = 10;

struct World {
    std::vector<u8> commands;  // system commands sent
};
World& world();
// The drawing toy, as its record tells its display state and lock (no toy:
// state 0, locked), made the game's toy.
void set_toy(u32 display_state, bool locked);
// The face's second part figure, whose animation is at `frame` (-1: none
// running), made the engine's; the engine record must be made.
void set_figure_frame(title::TitleEngineRecord* e, s32 frame);

// The synthetic cartridge tables (reset by every test's set-up and bound
// under their keys in data(); a test may change them in place or bind more).
struct Tables {
    u16 toons[8][32];
    title::ItemLayoutRow layouts[24];
    title::ItemTableRow items[24];
    title::ItemGraphic graphics[1];
    fx32 depths[1];
    title::PageSpriteRow sprites[9];
    title::LayerNodeRow layers[8];
    u16 char_slots[4];
    u16 char_bases[4];
    u16 palette_slots[6];
    u16 anim_slots[6];
    u8 cells[9][10];
};
Tables& tables();
// The program's game data: the tables above under their keys.
TestGameData& data();
// Binds the tables again (the items' rows only when `item_rows`).
void bind_tables(bool item_rows = true);
// Toon table i of the synthetic display tables: colour c is (i, c, 31 - c).
inline constexpr u16 toon(u32 i, u32 c) { return static_cast<u16>(i | c << 5 | (31 - c) << 10); }
// Changes item k's layout type before the items are made.
void set_type(u32 k, u16 type);
// Page sprite n's layout row before the set is made.
title::ItemLayoutRow& sprite_layout(u32 n);

struct ScreenTest : title_fixture::TitleTest {
    title::TitleEngineRecord* e = nullptr;
    // The summary table (in the engine's heap): +4 the resume word, +12 the
    // sound-output choice, +13 the power option byte.
    u8* summary = nullptr;

    void SetUp() override;
    void TearDown() override;
    // Makes the record and installs it (screen and top given, page 1).
    void make_engine(s16 screen, s16 top);
    // One engine step with the key word and the touch.
    void frame(u16 keys, bool down = false, s32 x = 0, s32 y = 0);
    // n frames of the same input.
    void frames(u32 n, u16 keys, bool down = false, s32 x = 0, s32 y = 0);
    // Makes the sprite set with its page sprites and widgets from the
    // synthetic tables (no files: the layers have no maps).
    void make_sprite_set();
    void step_sprites();
    title::TouchItem* item(u32 k) const { return e->items[k].get(); }
    s16 state(u32 k) const { return item(k)->motion->State(); }
};

}  // namespace screen_fixture
