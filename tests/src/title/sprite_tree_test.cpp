// Sprite trees: what one entry becomes (inherited priority, flips, affine
// slot, mosaic), the cell animations played both ways, the culling margin of
// an item holder, the marker scale levels, and a tree larger than its
// buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/title/sprite_tree.h"
#include "tests/src/title/title_fixture.h"

namespace sprite_tree_test {

using namespace title;
using title_fixture::TitleTest;

// A still cell animation of one cell (synthetic cartridge data), in the
// engine's heap as the 32-bit pointers of cartridge data need.
struct OneCellData {
    SpriteCell cell;
    P32<const SpriteCell> frame[1];
    u16 duration[1];
    CellAnim anim;
    // Three halfwords per entry give room for 64 entries. The constructor takes the cell's count
    // from the list's size, so a list must not be longer than that; the longest here has 60.
    u16 entries[3 * 64];
};
// Keeps the cell, its tables and the animation in one heap block, filled by the constructor and
// freed by the destructor. Nodes keep a pointer to anim, so a OneCell has to outlive every Emit of
// a tree that uses it.
struct OneCell {
    // Declared before anim because members are initialised in declaration order and the reference
    // is bound through this pointer.
    OneCellData* d;
    CellAnim& anim;
    explicit OneCell(const std::vector<u16>& e, s16 ox = 0, s16 oy = 0)
        : d(TitleTest::make<OneCellData>()), anim(d->anim) {
        for (std::size_t i = 0; i < e.size() && i < 3 * 64; ++i) d->entries[i] = e[i];
        d->cell.entries = d->entries;
        d->cell.count = static_cast<u32>(e.size() / 3);
        d->frame[0] = &d->cell;
        d->duration[0] = 1;
        anim.frames = d->frame;
        anim.durations = d->duration;
        anim.x = ox;
        anim.y = oy;
        anim.frame_count = 1;
    }
    ~OneCell() { Engine::Free(d); }
};

// Builds a node with one animation slot, stopped on its frame so that the output depends on
// position and flags alone. x and y are fixed point with 4096 to the pixel.
SpriteNode* node_with(const CellAnim* anim, fx32 x, fx32 y) {
    SpriteNode* n = SpriteNode::New(1);
    n->anims[0] = anim;
    n->x = x;
    n->y = y;
    n->play_mode = SpriteNode::kStill;
    return n;
}

using SpriteTree_ = TitleTest;

TEST_F(SpriteTree_, OneEntryTakesThePositionPriorityFlipsSlotAndMosaicItIsGiven) {
    // A 16x16 square entry (shape 0, size 1) at offset (0, 0), palette bits kept.
    const u16 square[3] = {0x0000, 0x4000, 0x0005 | 0x3000};
    // Word 0 holds y, the affine bit 0x100 and the mosaic bit 0x1000; word 1 holds x, the size and
    // either the flips or the affine slot; word 2 holds the tile, priority and palette. An affine
    // value of -1 means no slot. A flip mirrors the entry about the node's origin, so a 16 pixel
    // entry at offset 0 moves to -16: x goes from 48 to 32, y from 20 to 4.
    struct Case {
        const char* name;
        u8 root_priority, child_priority;
        u32 flip;
        s8 affine;
        u32 mosaic;
        u16 want0, want1, want2;
    };
    // The root sits at (40, 20); the child 8 pixels right of it.
    const Case cases[] = {
        {"root of priority 4: the child's own", 4, 2, 0, -1, 0, 20, 48 | 0x4000, 0x0005 | 0x3000 | 2u << 10},
        {"root of priority 1 wins", 1, 3, 0, -1, 0, 20, 48 | 0x4000, 0x0005 | 0x3000 | 1u << 10},
        {"horizontal flip: x offset -16", 4, 0, SpriteNode::kFlipH, -1, 0, 20, ((48 - 16) & 0x1FF) | 0x4000 | 0x1000,
         0x0005 | 0x3000},
        {"vertical flip: y offset -16", 4, 0, SpriteNode::kFlipV, -1, 0, 4, 48 | 0x4000 | 0x2000, 0x0005 | 0x3000},
        {"both flips", 4, 0, SpriteNode::kFlipH | SpriteNode::kFlipV, -1, 0, 4, 32 | 0x4000 | 0x3000, 0x0005 | 0x3000},
        {"affine slot 7 in bits 9-13", 4, 0, 0, 7, 0, 20 | 0x100, 48 | 0x4000 | 7u << 9, 0x0005 | 0x3000},
        {"mosaic", 4, 0, 0, -1, 1, 20 | 0x1000, 48 | 0x4000, 0x0005 | 0x3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneCell cell({square[0], square[1], square[2]});
        // The root has no animation of its own. It adds its position, priority and mosaic to the
        // child and writes no entry.
        SpriteNode* root = SpriteNode::New(0);
        root->x = 40 * 4096;
        root->y = 20 * 4096;
        root->priority = c.root_priority;
        root->mosaic = c.mosaic;
        SpriteNode* child = node_with(&cell.anim, 8 * 4096, 0);
        child->priority = c.child_priority;
        child->flip = c.flip;
        child->affine = c.affine;
        root->AddChild(child);
        SpriteEntry buffer[kSpriteBufferEntries] = {};
        // Emit takes the index of the first free entry and returns the next free one, so one entry
        // written from 0 gives 1.
        EXPECT_EQ(SpriteTree::Emit(buffer, root, 0), 1u);
        EXPECT_EQ(buffer[0][0], c.want0);
        EXPECT_EQ(buffer[0][1], c.want1);
        EXPECT_EQ(buffer[0][2], c.want2);
        SpriteNode::Delete(child);
        SpriteNode::Delete(root);
    }
}

TEST_F(SpriteTree_, AHiddenParentHidesItsChildrenButNotItsSiblingsAndPositionsWrap) {
    // The trailing 3 and -2 are the animation's own offset, added on top of the node's position
    // and the entry's.
    OneCell cell({0x00F8, 0x01F0, 0}, 3, -2);  // entry at (-16, -8)
    SpriteNode* root = SpriteNode::New(0);
    SpriteNode* hidden = node_with(&cell.anim, 0, 0);
    hidden->visible = 0;
    // This node is left visible itself, so its absence from the buffer comes from its parent
    // alone.
    SpriteNode* under_hidden = node_with(&cell.anim, 0, 0);
    SpriteNode* sibling = node_with(&cell.anim, 4 * 4096, 1 * 4096);
    root->AddChild(hidden);
    hidden->AddChild(under_hidden);
    root->AddChild(sibling);
    SpriteEntry buffer[kSpriteBufferEntries] = {};
    // Starting at 5 and ending at 6 means one entry was written, the sibling's. Hiding a node cuts
    // off what hangs below it, while the walk goes on along its siblings.
    ASSERT_EQ(SpriteTree::Emit(buffer, root, 5), 6u);
    // x = 4 + 3 - 16 = -9 -> 503; y = 1 - 2 - 8 = -9 -> 247.
    EXPECT_EQ(buffer[5][0], 247);
    EXPECT_EQ(buffer[5][1], 503);
}

// Each case places a node at a frame and tick, advances it once and checks where it lands, then
// holds it and checks that a further step leaves the frame alone.
TEST_F(SpriteTree_, CellAnimationsRunBothWays) {
    struct Data {
        u16 entries[3];
        SpriteCell cell;
        P32<const SpriteCell> frames[3];
        u16 durations[3];
        CellAnim anim;
    };
    Data* d = make<Data>();
    d->cell = SpriteCell{d->entries, 1};
    // The three frames share one cell because the stepping depends on the durations and not on
    // what is drawn.
    for (auto& f : d->frames) f = &d->cell;
    d->durations[0] = 2;
    d->durations[1] = 1;
    d->durations[2] = 3;
    d->anim = CellAnim{d->frames, d->durations, 0, 0, 3};
    CellAnim& anim = d->anim;
    // Forwards, a frame ends when tick + 1 reaches its duration. Backwards, it ends at tick 0, and
    // the tick is reloaded with the duration of the frame just left, less one: leaving frame 2,
    // which lasts 3, gives 2, and leaving frame 0, which lasts 2, gives 1. ended is set on
    // reaching either end, for a loop as well as for a single play.
    struct Case {
        const char* name;
        u32 mode, direction;
        s16 frame, tick;
        s16 want_frame, want_tick;
        u32 want_ended;
    };
    const Case cases[] = {
        {"forward within a frame", SpriteNode::kLoop, 0, 0, 0, 0, 1, 0},
        {"forward to the next frame", SpriteNode::kLoop, 0, 0, 1, 1, 0, 0},
        {"loop wraps to frame 0", SpriteNode::kLoop, 0, 2, 2, 0, 0, 1},
        {"play once holds the last frame", SpriteNode::kOnce, 0, 2, 2, 2, 0, 1},
        {"backwards loop from frame 0 wraps to the last", SpriteNode::kLoop, 1, 0, 0, 2, 1, 1},
        {"backwards once stops at frame 0", SpriteNode::kOnce, 1, 0, 0, 0, 1, 1},
        {"backwards to the frame before", SpriteNode::kLoop, 1, 2, 0, 1, 2, 0},
        {"still does not move", SpriteNode::kStill, 0, 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteNode* n = SpriteNode::New(1);
        n->anims[0] = &anim;
        n->SetCell(0, c.mode, c.direction, c.frame);
        // Written after SetCell, so that the case's tick stands whatever SetCell leaves there.
        n->tick = c.tick;
        n->StepAnimation(&anim);
        EXPECT_EQ(n->frame, c.want_frame);
        EXPECT_EQ(n->tick, c.want_tick);
        EXPECT_EQ(n->ended, c.want_ended);
        n->hold = 1;
        const s16 held = n->frame;
        n->StepAnimation(&anim);
        EXPECT_EQ(n->frame, held) << "a held animation does not advance";
        SpriteNode::Delete(n);
    }
}

// A new holder has value -1 and stays invisible until Cull finds it in range. On a 256 by 192
// screen with a margin of 8, x counts as visible from -8 to 263 and y from -8 to 199, both ends
// included.
TEST_F(SpriteTree_, AHolderIsVisibleUpToItsMarginOutsideTheScreen) {
    ItemHolder* h = ItemHolder::New(1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->value, -1);
    EXPECT_EQ(h->node->visible, 0u);
    h->margin = 8;
    struct Case {
        s32 x, y;
        u32 visible;
    };
    const Case cases[] = {{255 + 8, 0, 1}, {255 + 9, 0, 0}, {-8, 0, 1}, {-9, 0, 0},
                          {0, 191 + 8, 1}, {0, 191 + 9, 0}, {0, -8, 1}, {0, -9, 0}};
    // One holder goes through all the positions, so Cull has to switch visibility back on as well
    // as off.
    for (const Case& c : cases) {
        h->node->x = c.x * 4096;
        h->node->y = c.y * 4096;
        h->Cull();
        EXPECT_EQ(h->node->visible, c.visible) << c.x << ", " << c.y;
    }
    ItemHolder::Delete(h);
}

TEST_F(SpriteTree_, AGroupHangsItsItemsAndTheExtraHolderUnderAHiddenInheritingRoot) {
    // The template is a run of words: the number of items, then the animation count of each.
    u32* layout = make<u32>(3);  // two items of 1 and 3 cell animations
    layout[0] = 2;
    layout[1] = 1;
    layout[2] = 3;
    // The second argument is the number of animations of the extra holder, which the template does
    // not describe.
    SpriteGroup* g = SpriteGroup::New(reinterpret_cast<const SpriteGroupTemplate*>(layout), 2);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->root->priority, SpriteNode::kInherit);
    EXPECT_EQ(g->root->visible, 0u);
    EXPECT_EQ(g->words[0], -1);
    EXPECT_EQ(g->items[1]->node->anim_count, 3);
    EXPECT_EQ(g->extra->node->anim_count, 2);
    // The children hang in template order with the extra holder last, linked through next.
    EXPECT_EQ(g->root->child.get(), g->items[0]->node.get());
    EXPECT_EQ(g->items[0]->node->next.get(), g->items[1]->node.get());
    EXPECT_EQ(g->items[1]->node->next.get(), g->extra->node.get());
    SpriteList* list = SpriteList::New();
    g->Attach(list);
    EXPECT_EQ(list->first.get(), g->root.get());
    SpriteGroup::Delete(g);
    // The list belongs to the caller: deleting the group leaves it to be freed here.
    Engine::Free(list);
}

// The matrix holds the inverse of the scale, as the hardware maps screen pixels back to the
// picture. A larger value therefore draws a smaller marker: level 0 gives 4096 * 4096 / 300 =
// 55924, level 15 gives 4096, which is full size.
TEST_F(SpriteTree_, MarkerScaleLevelsRunFromTheSmallestToTheIdentity) {
    fx32 m[4];
    Markers::ScaleMatrix(15, m);
    EXPECT_EQ(m[0], 4096);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[2], 0);
    EXPECT_EQ(m[3], 4096);
    Markers::ScaleMatrix(0, m);
    EXPECT_EQ(m[0], 4096 * 4096 / 300);
    fx32 before = m[0];
    for (u32 c = 1; c < Markers::kScaleLevels; ++c) {
        Markers::ScaleMatrix(c, m);
        // The values must fall strictly, so that each level draws the marker larger than the one
        // before.
        EXPECT_LT(m[0], before) << "level " << c;
        before = m[0];
    }
    SpriteEntry buffer[kSpriteBufferEntries] = {};
    // A level's four matrix values go into the fourth halfword of four consecutive entries, level
    // n starting at entry 4 * n. Level 15 thus fills entries 60 to 63, and 4096 becomes 256 when
    // cut to 8 fraction bits.
    Markers::WriteAffine(buffer);
    EXPECT_EQ(buffer[60][3], 256) << "level 15's first value as 8.8";
    EXPECT_EQ(buffer[61][3], 0);
    EXPECT_EQ(buffer[63][3], 256);
}

// Four nodes of 60 entries ask for 240 places where there are 128. Emit has to stop at the end,
// return the buffer's size and report it.
TEST_F(SpriteTree_, ATreeOfMoreEntriesThanTheBufferStopsAtItsEnd) {
    std::vector<u16> entries;
    // The first word carries the entry's number within its cell, which tells below which entry
    // landed where.
    for (int i = 0; i < 60; ++i) entries.insert(entries.end(), {static_cast<u16>(i), 0, 0});
    OneCell cell(entries);
    SpriteNode* root = SpriteNode::New(0);
    std::vector<SpriteNode*> nodes;
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(node_with(&cell.anim, 0, 0));
        root->AddChild(nodes.back());
    }
    // Room for two more entries past the buffer, which must stay untouched.
    SpriteEntry room[kSpriteBufferEntries + 2] = {};
    // A marker pattern behind the buffer shows any write past its end.
    for (u32 k = 0; k < 4; ++k) room[kSpriteBufferEntries][k] = room[kSpriteBufferEntries + 1][k] = 0xBEEF;
    testing::internal::CaptureStderr();
    EXPECT_EQ(SpriteTree::Emit(room, root, 0), kSpriteBufferEntries);
    // Two full nodes take entries 0 to 119, so entry 127 is number 127 - 120 = 7 of the third
    // node.
    EXPECT_EQ(room[127][0], 7) << "entry 127 is the third node's eighth";
    EXPECT_EQ(SpriteTree::Emit(room, root, 100), kSpriteBufferEntries);
    // A start index already past the end comes back unchanged.
    EXPECT_EQ(SpriteTree::Emit(room, root, 200), 200u) << "nothing written from past the end";
    const std::string err = testing::internal::GetCapturedStderr();
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_EQ(room[kSpriteBufferEntries][k], 0xBEEF);
        EXPECT_EQ(room[kSpriteBufferEntries + 1][k], 0xBEEF);
    }
    auto count = [&](const char* text) {
        int n = 0;
        for (std::size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
        return n;
    };
    // Two of the calls above overflow the buffer, yet the message appears once.
    EXPECT_EQ(count("more than 128 sprite entries"), 1) << err;
    EXPECT_EQ(count("past the end of its 128-entry buffer"), 1) << err;
    for (SpriteNode* n : nodes) SpriteNode::Delete(n);
    SpriteNode::Delete(root);
}

}  // namespace sprite_tree_test
