// The title engine's touch items: the twenty-four buttons of the title screen,
// the drawing menu and the file select. Each is a billboard moved by a motion
// record (appear, slide in and out, grow, shrink, press) that the page asks
// for states; the touch history presses an item on the first frame of a touch
// inside its rectangle (a long hold on two drawing items too), the B key backs
// out through three of them, and a press plays its pulse, its sound and its
// action. The motion record also moves the nine page sprites.
//
// The layout rows, hit rectangles, the item table and its graphic and depth
// tables are the cartridge's, by key from the game's data (title.items.*);
// without them no item is made. Start and stop: made and freed with the engine record. Game thread.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace title {

struct StateCursor;
struct Billboard;
struct Tween;
struct TitleCamera;
struct TouchHistory;

// A layout row: type, position and slide offset in pixels.
struct ItemLayoutRow {
    u16 type;
    s16 x, y;
    s16 dx, dy;
};
static_assert(sizeof(ItemLayoutRow) == 10);

// Offsets from the item's position.
struct ItemHitRect {
    s16 left, top, right, bottom;
};

// A row of the item table.
struct ItemTableRow {
    enum : u8 { kNeverPressable = 1, kPressableGrowing = 2 };
    u32 graphic;
    u8 flags;
    u8 cells;
    u16 pad;
    u32 depth_index;
};
static_assert(sizeof(ItemTableRow) == 12);

// A graphic: cell size, texture row and hit rectangle.
struct ItemGraphic {
    u16 width, height;
    u16 texture_x, texture_y;
    ItemHitRect hit;
};
static_assert(sizeof(ItemGraphic) == 16);

// The item tables as the items read them, by key from the game's data
// (src/title/touch_items.cpp).
struct TouchItemTables {
    P32<const ItemLayoutRow> layouts;        // 24 rows
    P32<const ItemLayoutRow> layouts_lang5;  // items 0-2 for message language 5
    P32<const ItemTableRow> items;           // 24 rows
    P32<const ItemGraphic> graphics;
    u32 graphic_count;
    P32<const fx32> depths;
    u32 depth_count;
    P32<const ItemGraphic> lang5_graphics;   // items 0-2 in message language 5
    P32<const ItemGraphic> item8_graphics;   // item 8 in message languages 3 and 4
};

struct ItemMotion {
    enum : s16 { kRest = 0, kHidden = 1, kPressed = 2, kSlideIn = 3, kSlideOut = 4, kGrow = 5, kShrink = 6,
                 kOutAndBack = 7 };
    s16 index;
    s16 spare;
    P32<StateCursor> state;
    fx32 x, y;
    fx32 scale;
    fx32 slide;
    s32 timer;
    s32 timer_length;
    u32 visible;
    P32<const ItemLayoutRow> layout;
    P32<const ItemHitRect> hit;

    static ItemMotion* New(s16 index, const ItemLayoutRow* layout, const ItemHitRect* hit);
    static void Delete(ItemMotion* motion);
    static void Ask(ItemMotion* motion, s16 state);
    void Step();
    // 0..4096 over the state's frames first..last (falling: 4096..0).
    fx32 Ramp(bool falling, s32 first, s32 last) const;
    s16 State() const;
    u32 Frames() const;
    void SetTimer(s32 frames);
};
static_assert(sizeof(ItemMotion) == 44);

struct TouchItem {
    static constexpr u32 kCount = 24;
    P32<ItemMotion> motion;
    P32<Billboard> billboard;
    u32 spare;
    fx32 slide;
    P32<Tween> slide_tween;
    s16 start_x, start_y;
    s16 target_x, target_y;

    static TouchItem* New(u32 index);
    static void Delete(TouchItem* item);
    void ReadTouch(const TouchHistory* touch);
    void Step();
    void Press();
    void Place(const TitleCamera* camera);
    void Ask(TouchItem* other, s16 state) const;
    void UpdateBillboard();
    bool Pressable() const;
};
static_assert(sizeof(TouchItem) == 28);

// The engine's item k (null when there is no engine or no such item).
TouchItem* engine_item(u32 k);

// The press sound of an item in the engine's current state.
u32 item_press_sound(u32 item);

}  // namespace title
