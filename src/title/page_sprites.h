// The title engine's page sprites and background widgets: nine decorative
// sprites (titles, captions) moved by the items' motion record, whose faces
// change with the page, and eight background layers with behaviours of their
// own (layers that follow a sliding button, the bouncing logo, the file
// select's palette flash), built into the sprite set from the cartridge's
// tables (title_sprite_set_tables).
//
// Start: SpriteSet::Build at the engine's init. Stop: the deletes with the
// sprite set. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/title/touch_items.h"

namespace title {

struct SpriteSet;
struct SpriteNode;
struct BgLayer;
struct StateCursor;
struct CellAnim;

// A page sprite's row of the cartridge table: its layout, the character
// record its cells' characters start from, its cells' characters (in 16-tile
// steps) and the sprite shape (attributes 0 and 1) every cell has.
struct PageSpriteRow {
    ItemLayoutRow layout;
    u8 chars_record;
    u8 cell_count;
    P32<const u8> cells;
    u16 shape[2];
};

// A layer node's row: its screen file (a file cache slot), priority and
// character base.
struct LayerNodeRow {
    u16 screen_slot;
    u8 priority;
    u8 char_base;
};

static_assert(sizeof(PageSpriteRow) == 20);

// The sprite set's tables as the set reads them, by key from the game's data
// (title_sprite_set_tables); a page sprite's cells lie in the game's data.
struct SpriteSetTables {
    const PageSpriteRow* sprites;  // 9
    const LayerNodeRow* layers;    // 8
    const u16* char_slots;         // 4: cache slots of the four character files
    const u16* char_bases;         // 4: each character record's first tile
    const u16* palette_slots;      // 6: of the six palette files
    const u16* anim_slots;         // 6: of the six sprite-animation files
};
// False while the game's data lacks any of them.
bool title_sprite_set_tables(SpriteSetTables* out);

struct PageSprite {
    static constexpr u32 kCount = 9;
    P32<ItemMotion> motion;
    P32<SpriteNode> node;

    static PageSprite* New(u32 n);
    void Step();
    static void Delete(PageSprite* sprite);
    // The cell animation n of the sprite's own cells.
    u32 Cell() const;
};
static_assert(sizeof(PageSprite) == 8);

struct BgWidget {
    static constexpr u32 kCount = 8;
    P32<StateCursor> state;
    P32<BgLayer> layer;
    u32 kind;

    static BgWidget* New(u32 kind, BgLayer* layer);
    void Step();
    static void Delete(BgWidget* widget);
};
static_assert(sizeof(BgWidget) == 12);


}  // namespace title
