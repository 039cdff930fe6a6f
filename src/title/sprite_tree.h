// The title engine's sprite pictures: trees of sprite nodes (positions
// relative to their parents, visibility, priority with 4 = inherit, flips,
// mosaic, an affine slot and cell animations played either way), walked once
// a frame into a 128-entry sprite attribute buffer per screen; sprite groups
// whose item holders are culled against the screen with a margin; and the
// marker layer's sixteen scale levels.
//
// Cell animations and cells are the cartridge's data (in the game-data image);
// the engine only reads them. Start and stop: the records live in the
// engine's heap, made and freed by their owners. State: none of its own
// besides the full-buffer report latch. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace title {

// A cell: its hardware sprite entries (three attribute halfwords each).
struct SpriteCell {
    P32<const u16> entries;
    u32 count;
};
static_assert(sizeof(SpriteCell) == 8);

// A cell animation: per frame a cell and a duration in ticks, and the
// animation's pixel offset.
struct CellAnim {
    P32<const P32<const SpriteCell>> frames;
    P32<const u16> durations;
    s16 x;
    s16 y;
    u32 frame_count;
};
static_assert(sizeof(CellAnim) == 16);

// One entry of a sprite attribute buffer: attributes 0-2 and the affine
// parameter halfword.
using SpriteEntry = u16[4];
inline constexpr u32 kSpriteBufferEntries = 128;

struct SpriteNode {
    enum : u32 { kFlipH = 0x10000000, kFlipV = 0x20000000 };
    enum : u32 { kStill = 0, kLoop = 1, kOnce = 2 };
    static constexpr u8 kInherit = 4;

    fx32 x, y;  // relative to the parent
    u32 visible;
    u32 flip;
    u32 mosaic;
    u8 priority;
    s8 affine;  // -1: none
    u16 pad;
    P32<P32<const CellAnim>> anims;
    u8 anim_count;
    u8 current;
    u16 pad2;
    u32 play_mode;
    u32 direction;  // 1: backwards
    u32 hold;
    s16 frame;
    s16 tick;
    u32 ended;
    P32<SpriteNode> parent, child, next, prev;

    static SpriteNode* New(u32 anim_count);
    static void Delete(SpriteNode* node);
    void SetCell(u32 anim, u32 play_mode, u32 direction, s32 frame);
    void AddChild(SpriteNode* child);
    void StepAnimation(const CellAnim* anim);
};
static_assert(sizeof(SpriteNode) == 68);

struct SpriteList {
    P32<SpriteNode> first, last;
    u32 pad;
    static SpriteList* New();
    void Append(SpriteNode* node);
};
static_assert(sizeof(SpriteList) == 12);

namespace SpriteTree {
// Walks the tree from `root` (and its siblings) into `buffer` from entry
// `first`; returns the next free entry. The buffer holds 128 entries: what a
// tree would write past them is dropped.
u32 Emit(SpriteEntry* buffer, SpriteNode* root, u32 first);
}  // namespace SpriteTree

struct ItemHolder {
    P32<SpriteNode> node;
    u32 word;
    s16 value;   // -1
    s16 margin;  // culling margin in pixels

    static ItemHolder* New(u32 cells);
    void Reset();
    // Visible exactly when the node lies within the screen widened by the margin.
    void Cull();
    static void Delete(ItemHolder* holder);
};
static_assert(sizeof(ItemHolder) == 12);

// A group's template (cartridge data): the item count, then the cell-animation
// count of each item.
struct SpriteGroupTemplate {
    u32 count;
    u32 cells[1];
};

struct SpriteGroup {
    P32<const SpriteGroupTemplate> layout;
    P32<SpriteNode> root;  // priority 4, hidden
    P32<P32<ItemHolder>> items;
    P32<ItemHolder> extra;
    s32 words[2];  // [-1, 0]

    static SpriteGroup* New(const SpriteGroupTemplate* layout, u32 extra_cells);
    static void Delete(SpriteGroup* group);
    void Attach(SpriteList* list);
};
static_assert(sizeof(SpriteGroup) == 24);

namespace Markers {
inline constexpr u32 kScaleLevels = 16;
// Affine matrix c of the marker layer: (r, 0, 0, r) with r the inverse of the
// scale from 300/4096 (level 0) to 1.0 (level 15).
void ScaleMatrix(u32 level, fx32 out[4]);
// Writes the sixteen matrices / 16 (8.8) into the fourth halfword of buffer
// entries 4c .. 4c + 3.
void WriteAffine(SpriteEntry* buffer);
}  // namespace Markers

}  // namespace title
