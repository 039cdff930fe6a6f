// Sprite trees, item holders, sprite groups and the marker scale levels.
#include "src/title/sprite_tree.h"

#include <cstdio>

#include "src/title/engine.h"
#include "src/twod/twod_game.h"

namespace title {
namespace {

// One line per cause for a tree larger than its buffer.
void report_full(bool first_past_end) {
    static bool said[2] = {};
    bool& s = said[first_past_end ? 1 : 0];
    if (s) return;
    s = true;
    if (first_past_end)
        std::fprintf(stderr, "[title] a sprite tree was emitted from past the end of its 128-entry buffer; it is dropped\n");
    else
        std::fprintf(stderr, "[title] a sprite tree has more than 128 sprite entries; the rest are dropped\n");
}

struct EmitState {
    SpriteEntry* buffer;
    u32 index;
    bool dropped;
};

// One buffer entry from a cell entry.
void emit_entry(EmitState& st, const u16* cell, s32 ox, s32 oy, u32 p, const SpriteNode* node, u32 mosaic) {
    if (st.index >= kSpriteBufferEntries) {
        st.dropped = true;
        return;
    }
    u32 a0 = cell[0], a1 = cell[1], a2 = cell[2];
    // 504 in the 9-bit field reads as -8; the 8-bit y works the same way, 0xF0 being -16.
    s32 ex = static_cast<s32>(a1 << 23) >> 23;  // signed 9 bits
    s32 ey = static_cast<s8>(a0 & 0xFF);
    // Bit 8 marks a rotated or scaled entry, where bits 12 and 13 of attribute 1 belong to the
    // matrix index, not the flips. Mirroring is about the node's origin: a 16-pixel entry at 0
    // moves to -16, one at -8 stays.
    if (!(a0 & 0x100) && (node->flip & (SpriteNode::kFlipH | SpriteNode::kFlipV))) {
        const s32 w = static_cast<s32>(OAM::GetObjWidth(a0 >> 14, a1 >> 14));
        const s32 h = static_cast<s32>(OAM::GetObjHeight(a0 >> 14, a1 >> 14));
        if (node->flip & SpriteNode::kFlipH) {
            a1 ^= 1u << 12;
            ex = -w - ex;
        }
        if (node->flip & SpriteNode::kFlipV) {
            a1 ^= 1u << 13;
            ey = -ey - h;
        }
    }
    // Runs after the flips because the matrix index takes over bits 9 to 13, flip bits included.
    // Clearing bit 9 keeps the normal drawing area instead of the doubled one.
    if (node->affine >= 0) {
        a0 = (a0 | 0x100) & ~0x200u;
        a1 = (a1 & ~(0x1Fu << 9)) | (static_cast<u32>(node->affine) & 0x1F) << 9;
    }
    a2 = (a2 & ~(3u << 10)) | (p & 3) << 10;
    // Coordinates wrap to the width of the hardware's fields, so x = -8 is stored as 504.
    const u32 y = static_cast<u32>(oy + ey) & 0xFF;
    const u32 x = static_cast<u32>(ox + ex) & 0x1FF;
    a0 = (a0 & ~0x10FFu) | y | (mosaic ? 0x1000u : 0u);
    a1 = (a1 & ~0x1FFu) | x;
    // The fourth halfword is left alone: it holds the affine parameters that Markers::WriteAffine
    // puts there.
    u16* out = st.buffer[st.index++];
    out[0] = static_cast<u16>(a0);
    out[1] = static_cast<u16>(a1);
    out[2] = static_cast<u16>(a2);
}

const CellAnim* current_anim(const SpriteNode* node) {
    if (!node->anims || node->current >= node->anim_count) return nullptr;
    return node->anims[node->current].get();
}

void emit(EmitState& st, SpriteNode* node, fx32 x0, fx32 y0, bool shown, u32 priority, u32 mosaic) {
    if (!node) return;
    // A concrete priority from above beats the node's own: under a parent at 2, a child at 0 is
    // drawn at 2. Mosaic goes the other way, with the node's own nonzero value winning.
    const u32 p = priority < SpriteNode::kInherit ? priority : node->priority;
    const u32 m = node->mosaic ? node->mosaic : mosaic;
    const CellAnim* anim = current_anim(node);
    if (node->visible && shown && anim) {
        const u32 f = static_cast<u16>(node->frame);
        if (anim->frames && f < anim->frame_count) {
            const SpriteCell* cell = anim->frames[f].get();
            const s32 ox = ((x0 + node->x) >> 12) + anim->x;
            const s32 oy = ((y0 + node->y) >> 12) + anim->y;
            for (u32 i = 0; cell && cell->entries && i < cell->count; ++i)
                emit_entry(st, cell->entries.get() + 3 * i, ox, oy, p, node, m);
        }
        // Stepping after drawing shows the present frame first; hidden nodes do not step, so their
        // animation pauses.
        node->StepAnimation(anim);
    }
    // The next sibling with this node's inputs, then the children under it.
    emit(st, node->next.get(), x0, y0, shown, priority, mosaic);
    // Children come after all later siblings of their parent. Among sprites of equal priority the
    // hardware puts lower entries in front, so this order decides what covers what.
    emit(st, node->child.get(), x0 + node->x, y0 + node->y, node->visible && shown, p, m);
}

}  // namespace

SpriteNode* SpriteNode::New(u32 anim_count) {
    auto* node = static_cast<SpriteNode*>(Engine::AllocZeroed(sizeof(SpriteNode)));
    if (!node) return nullptr;
    if (anim_count > 0) {
        node->anims = static_cast<P32<const CellAnim>*>(Engine::AllocZeroed(4 * anim_count));
        if (!node->anims) {
            Engine::Free(node);
            return nullptr;
        }
    }
    node->anim_count = static_cast<u8>(anim_count);
    node->visible = 1;
    node->priority = 0;
    node->affine = -1;
    node->SetCell(0, kLoop, 0, 0);
    return node;
}

void SpriteNode::Delete(SpriteNode* node) {
    if (!node) return;
    if (node->anims) Engine::Free(node->anims.get());
    Engine::Free(node);
}

void SpriteNode::SetCell(u32 anim, u32 play_mode, u32 direction, s32 frame) {
    current = static_cast<u8>(anim);
    this->play_mode = play_mode;
    this->direction = direction;
    // A negative frame swaps the animation without restarting it. If the kept frame lies past the
    // new animation's end, nothing is drawn at first; playing forwards, the next step takes its
    // duration as 0 and moves to a valid frame.
    if (frame >= 0) {
        this->frame = static_cast<s16>(frame);
        tick = 0;
    }
}

void SpriteNode::AddChild(SpriteNode* child) {
    child->parent = this;
    child->next = nullptr;
    SpriteNode* last = this->child.get();
    if (!last) {
        this->child = child;
        child->prev = nullptr;
        return;
    }
    while (last->next) last = last->next.get();
    last->next = child;
    child->prev = last;
}

void SpriteNode::StepAnimation(const CellAnim* anim) {
    const u32 m = play_mode;
    if (m == kStill || hold || !anim || anim->frame_count == 0 || !anim->durations) return;
    const s32 last = static_cast<s32>(anim->frame_count) - 1;
    auto duration = [&](s32 f) { return f >= 0 && f <= last ? static_cast<s32>(anim->durations[f]) : 0; };
    // Stays set for one step only, so read it before the next walk. Forwards with durations 2 and
    // 3, a loop sets it every fifth step, on returning to frame 0; kOnce stays on the last frame
    // and sets it again whenever that duration runs out.
    ended = 0;
    s32 tick = this->tick + (direction == 1 ? -1 : 1);
    s32 frame = this->frame;
    if (tick >= duration(frame)) {
        tick = 0;
        if (++frame > last) {
            ended = 1;
            frame = m == kLoop ? 0 : last;
        }
    } else if (tick < 0) {
        tick = duration(frame) - 1;
        if (--frame < 0) {
            ended = 1;
            frame = m == kLoop ? last : 0;
        }
    }
    this->tick = static_cast<s16>(tick);
    this->frame = static_cast<s16>(frame);
}

SpriteList* SpriteList::New() { return static_cast<SpriteList*>(Engine::AllocZeroed(sizeof(SpriteList))); }

void SpriteList::Append(SpriteNode* node) {
    node->next = nullptr;
    node->prev = last;
    if (last) last->next = node;
    else first = node;
    last = node;
}

u32 SpriteTree::Emit(SpriteEntry* buffer, SpriteNode* root, u32 first) {
    EmitState st{buffer, first, false};
    if (first >= kSpriteBufferEntries && root) {
        // Nothing fits; the animations still step as the tree is walked.
        st.dropped = true;
        report_full(true);
    }
    emit(st, root, 0, 0, true, SpriteNode::kInherit, 0);
    if (st.dropped && first < kSpriteBufferEntries) report_full(false);
    // The next tree in the same buffer starts here. Entries from this index on keep their old
    // contents.
    return st.index;
}

ItemHolder* ItemHolder::New(u32 cells) {
    auto* holder = static_cast<ItemHolder*>(Engine::AllocZeroed(sizeof(ItemHolder)));
    if (!holder) return nullptr;
    holder->node = SpriteNode::New(cells);
    if (!holder->node) {
        Engine::Free(holder);
        return nullptr;
    }
    holder->Reset();
    return holder;
}

void ItemHolder::Reset() {
    word = 0;
    value = -1;
    node->visible = 0;
}

void ItemHolder::Cull() {
    SpriteNode* n = node.get();
    const s32 x = n->x >> 12, y = n->y >> 12, m = margin;
    // Sets visible both ways, so it also shows a holder that Reset hid. The position is relative
    // to the parent and matches the screen only while the parents sit at the origin. Margin 16
    // accepts x from -16 to 271.
    n->visible = x >= -m && x <= 255 + m && y >= -m && y <= 191 + m;
}

void ItemHolder::Delete(ItemHolder* holder) {
    if (!holder) return;
    SpriteNode::Delete(holder->node.get());
    Engine::Free(holder);
}

SpriteGroup* SpriteGroup::New(const SpriteGroupTemplate* layout, u32 extra_cells) {
    auto* group = static_cast<SpriteGroup*>(Engine::AllocZeroed(sizeof(SpriteGroup)));
    if (!group) return nullptr;
    group->layout = layout;
    group->words[0] = -1;
    group->words[1] = 0;
    SpriteNode* root = SpriteNode::New(0);
    const u32 n = layout->count;
    group->root = root;
    group->items = static_cast<P32<ItemHolder>*>(Engine::AllocZeroed(4 * (n ? n : 1)));
    group->extra = ItemHolder::New(extra_cells);
    bool ok = root && group->items && group->extra;
    for (u32 i = 0; ok && i < n; ++i) {
        group->items[i] = ItemHolder::New(layout->cells[i]);
        ok = group->items[i] != nullptr;
    }
    if (!ok) {
        Delete(group);
        return nullptr;
    }
    // Priority 4 leaves each item its own, and the hidden root hides all items until it is made
    // visible.
    root->priority = SpriteNode::kInherit;
    root->visible = 0;
    for (u32 i = 0; i < n; ++i) root->AddChild(group->items[i]->node.get());
    root->AddChild(group->extra->node.get());
    return group;
}

// The root is not taken out of a list it was attached to, so that list must not be walked
// afterwards. layout must outlive the group.
void SpriteGroup::Delete(SpriteGroup* group) {
    if (!group) return;
    if (group->items) {
        for (u32 i = 0; i < group->layout->count; ++i) ItemHolder::Delete(group->items[i].get());
        Engine::Free(group->items.get());
    }
    ItemHolder::Delete(group->extra.get());
    SpriteNode::Delete(group->root.get());
    Engine::Free(group);
}

void SpriteGroup::Attach(SpriteList* list) { list->Append(root.get()); }

void Markers::ScaleMatrix(u32 level, fx32 out[4]) {
    const s32 c = static_cast<s32>(level < kScaleLevels ? level : kScaleLevels - 1);
    // Level 8 gives d = 2184, s = 2324 and r = 7219, about 1.76. The inverse is needed because the
    // matrix maps screen pixels back to picture pixels. s is at least 300, so the division is
    // defined.
    const s32 d = c * 4096 / 15;
    const s32 s = ((4096 - d) * 300 + d * 4096) / 4096;
    const s32 r = 4096 * 4096 / s;
    out[0] = r;
    out[1] = 0;
    out[2] = 0;
    out[3] = r;
}

void Markers::WriteAffine(SpriteEntry* buffer) {
    for (u32 c = 0; c < kScaleLevels; ++c) {
        fx32 m[4];
        ScaleMatrix(c, m);
        // Dividing by 16 turns 12 fraction bits into 8: level 15 becomes 256, level 0 becomes
        // 3495. A node picks matrix c with affine = c.
        for (u32 k = 0; k < 4; ++k) buffer[4 * c + k][3] = static_cast<u16>(m[k] / 16);
    }
}

}  // namespace title
