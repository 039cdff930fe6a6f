// The page sprites, the background widgets and the sprite set's build.
#include "src/title/page_sprites.h"

#include <cstddef>
#include <cstdio>
#include <initializer_list>

#include "hosting/romdata/game_data.h"
#include "src/files/shared_file.h"
#include "src/title/cell_bank.h"
#include "src/title/effect_fader.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "src/title/files2d.h"
#include "src/title/layers.h"
#include "src/title/model_instance.h"
#include "src/title/resources.h"
#include "src/title/sprite_set.h"
#include "src/title/sprite_tree.h"
#include "src/title/title_display_services.h"

namespace title {

namespace {

// One pixel, or 1.0, in 20.12 fixed point.
constexpr fx32 U = 4096;

// One of a page sprite's cells: a one-entry cell animation of its own.
struct PageCell {
    u16 entry[4];
    SpriteCell cell;
    // Points at the cell in this same block, and anim points at this field, so a PageCell must
    // stay where it was allocated; a copy would still refer to the old block.
    P32<const SpriteCell> frame;
    u16 duration;
    u16 pad;
    CellAnim anim;
};

// Steps back from the embedded anim to the start of its block, the address that has to be freed.
// Valid only for animations that PageSprite::New made.
PageCell* cell_of(const CellAnim* anim) {
    return reinterpret_cast<PageCell*>(reinterpret_cast<std::uintptr_t>(anim) - offsetof(PageCell, anim));
}

// A full turn is 65536, and the cast wraps whole turns away: 90 degrees gives 16384, 450 degrees
// the same.
u16 angle_of_degrees(s64 degrees_x4096) { return static_cast<u16>((degrees_x4096 * 65536 / 360) >> 12); }

SpriteSet* engine_set() {
    TitleEngineRecord* e = title_engine();
    return e ? e->sprites.get() : nullptr;
}

// A missing item gives -1, so callers can compare states without testing for the item.
s16 item_state(u32 k) {
    const TouchItem* item = engine_item(k);
    return item ? item->motion->State() : -1;
}

// The state a page asks of a sprite on its first frame (-1: keep its request).
s16 sprite_page_request(PageSprite* s) {
    TitleEngineRecord* e = title_engine();
    const StateCursor* page = e ? e->page.get() : nullptr;
    if (!page) return -1;
    ItemMotion* m = s->motion;
    SpriteNode* node = s->node;
    const u32 n = static_cast<u32>(m->index);
    const u16 type = m->layout ? m->layout->type : 0;
    const bool first_file = e->first_file >= 0;
    // Requests are made on a page's first frame only; asking on later frames would keep restarting
    // the motion. Page 12 is the exception, as its face can go out of date while the page is up.
    if (page->frames != 0) {
        // Page 12: sprite 1's face follows the first file's choice.
        if (page->current == 12 && engine_top() == 7 && type == 1 && m->State() == ItemMotion::kRest) {
            const TitleEngineRecord* r = title_engine();
            const PageSprite* one = r->page_sprites[1];
            const u32 face = one ? one->Cell() : 0;
            // Face 7 belongs to no first file and face 8 to a chosen one, as sprite1_face has it.
            // A mismatch sends the resting type 1 sprites out and back, and Step swaps the face on
            // the way in.
            if ((face == 7 && first_file) || (face == 8 && !first_file)) return ItemMotion::kOutAndBack;
        }
        return -1;
    }
    switch (page->current) {
    case 0: return ItemMotion::kHidden;
    case 1:
        if (n == 1) node->SetCell(0, 0, 0, 0);
        return -1;
    case 2: case 6: case 11:
        return type == 1 && !(page->current == 2 && n == 2) ? ItemMotion::kSlideOut : -1;
    case 3:
        if (n == 7 && type != 1) return ItemMotion::kHidden;
        return type == 1 ? ItemMotion::kOutAndBack : -1;
    case 7: return type == 1 ? ItemMotion::kSlideIn : -1;
    case 8:
        if (type != 1) {
            // Page 8 keeps only the type 5 sprite among those not of type 1, and starts its cell
            // loop over.
            if (type == 5) {
                node->SetCell(0, SpriteNode::kLoop, 0, 0);
                return ItemMotion::kRest;
            }
            return ItemMotion::kHidden;
        }
        // Coming from page 1 or 3 the sprites stand in place at once. With no slide-in to trigger
        // sprite1_face, face 4 is set here by hand; it must match that function's entry for page
        // 8.
        if (page->before == 1 || page->before == 3) {
            if (n == 2) return ItemMotion::kHidden;
            if (n == 1) node->SetCell(4, 0, 0, 0);
            return ItemMotion::kRest;
        }
        return ItemMotion::kOutAndBack;
    case 12: return type == 1 ? ItemMotion::kOutAndBack : -1;
    case 14:
        if (n == 7) return ItemMotion::kRest;
        return type == 1 ? ItemMotion::kOutAndBack : -1;
    case 4: case 5: case 9: case 10: case 13:
        return type == 1 ? ItemMotion::kOutAndBack : -1;
    default: return -1;
    }
}

// Sprite 1's face when it slides back in, by page.
s32 sprite1_face(s32 page) {
    // A result of -1 leaves the present face alone. Page 7 depends on how the page before was
    // left, page 12 on whether a first file is chosen.
    const TitleEngineRecord* e = title_engine();
    switch (page) {
    case 3: return 0;
    case 4: return 2;
    case 5: return 1;
    case 7: return e && e->left_by_touch ? 1 : 2;
    case 8: return 4;
    case 9: return 5;
    case 10: return 6;
    case 12: return e && e->first_file >= 0 ? 8 : 7;
    case 13: return 9;
    case 14: return 3;
    default: return -1;
    }
}

// Only sets the timer; the wobble itself comes from the last timer block of PageSprite::Step, over
// 60 frames.
void start_shiver(ItemMotion* m) { m->SetTimer(60); }

// The row's cell characters lie in one object of the game's data.
bool cells_in_game_data(const PageSpriteRow& row) {
    // Each cell character is one byte, so the bytes left in the object from the row's pointer must
    // cover cell_count.
    const GameDataSpan span = game_data_span(row.cells.get());
    return span.begin && span.end - row.cells.get() >= row.cell_count;
}

}  // namespace

// ---- The set's tables ----

bool title_sprite_set_tables(SpriteSetTables* out) {
    *out = {data_binding<const PageSpriteRow>("title.sprite_set.page_sprites"),
            data_binding<const LayerNodeRow>("title.sprite_set.layer_nodes"),
            data_binding<const u16>("title.sprite_set.char_slots"),
            data_binding<const u16>("title.sprite_set.char_bases"),
            data_binding<const u16>("title.sprite_set.palette_slots"),
            data_binding<const u16>("title.sprite_set.anim_slots")};
    // All six must be present, because the code that builds from them indexes the tables without
    // further tests.
    return out->sprites && out->layers && out->char_slots && out->char_bases && out->palette_slots && out->anim_slots;
}

// ---- Page sprites ----

u32 PageSprite::Cell() const { return node ? node->current : 0; }

// Gives null for a number past the table, missing tables or failed memory. The sprite is zeroed on
// allocation, so Delete can take apart one that is only partly made.
PageSprite* PageSprite::New(u32 n) {
    SpriteSetTables tables{};
    const SpriteSetTables* t = &tables;
    SpriteSet* set = engine_set();
    if (n >= kCount || !title_sprite_set_tables(&tables)) return nullptr;
    const PageSpriteRow& row = t->sprites[n];
    // Checked before anything is allocated, since the loop below reads cell_count bytes through
    // this pointer.
    if (row.cells && !cells_in_game_data(row)) {
        std::fprintf(stderr, "[title] page sprite %u: its %u cells lie outside the game data; not made\n", n,
                     row.cell_count);
        return nullptr;
    }
    auto* s = static_cast<PageSprite*>(Engine::AllocZeroed(sizeof(PageSprite)));
    if (!s) return nullptr;
    s->motion = ItemMotion::New(static_cast<s16>(n), &row.layout, nullptr);
    s->node = SpriteNode::New(row.cell_count);
    if (!s->motion || !s->node) {
        Delete(s);
        return nullptr;
    }
    SpriteNode* node = s->node;
    for (u32 i = 0; i < row.cell_count; ++i) {
        auto* c = static_cast<PageCell*>(Engine::AllocZeroed(sizeof(PageCell)));
        if (!c) {
            Delete(s);
            return nullptr;
        }
        // Sprite 1's cells above 3 take their characters from record 1.
        const u32 record = (n == 1 && i > 3) ? 1 : row.chars_record;
        // A record number past the four bases counts from tile 0.
        const u32 base = record < 4 ? t->char_bases[record] : 0;
        // Cells are numbered in steps of 16 tiles: cell 3 on a base of 64 gives tile 112. A row
        // without cells uses the base for every one.
        const u32 character = (row.cells ? row.cells[i] : 0) * 16u + base;
        c->entry[0] = row.shape[0];
        c->entry[1] = row.shape[1];
        // Attribute 2 holds the tile number in its low 10 bits; the mask keeps a larger sum out of
        // the priority and palette bits above.
        c->entry[2] = static_cast<u16>(character & 0x3FF);
        c->cell = {c->entry, 1};
        c->frame = &c->cell;
        c->duration = 1;
        c->anim = {&c->frame, &c->duration, 0, 0, 1};
        // The node holds a pointer into the block, not the block's start, which is why Delete goes
        // through cell_of.
        node->anims[i] = &c->anim;
    }
    node->SetCell(0, SpriteNode::kStill, 0, 0);
    // The lists and priorities by sprite number.
    static constexpr s8 kList[kCount] = {1, 1, -1, 1, 1, 1, -1, 0, 0};
    static constexpr u8 kPriority[kCount] = {1, 0, 3, 2, 2, 2, 0, 1, 0};
    node->priority = kPriority[n];
    // Sprite 0 is shown twice, the second time 232 pixels to the right, by a child sharing its
    // first cell. If the child cannot be made the sprite goes without it.
    if (n == 0 && row.cell_count > 0) {
        SpriteNode* child = SpriteNode::New(1);
        if (child) {
            child->anims[0] = node->anims[0];
            child->x = 232 * U;
            child->priority = SpriteNode::kInherit;
            node->AddChild(child);
        }
    }
    // Appended last, after the steps that can fail, so a sprite given up halfway is not left in a
    // list. Sprites 2 and 6 have list -1 and join none.
    if (set && kList[n] >= 0 && set->sprite_lists[kList[n]]) set->sprite_lists[kList[n]]->Append(node);
    return s;
}

void PageSprite::Delete(PageSprite* s) {
    if (!s) return;
    ItemMotion::Delete(s->motion);
    if (SpriteNode* node = s->node) {
        if (SpriteNode* child = node->child) {
            // The cell belongs to the parent. Clearing the child's pointer leaves it to the loop
            // below, which frees it once.
            child->anims[0] = nullptr;
            SpriteNode::Delete(child);
        }
        for (u32 i = 0; i < node->anim_count; ++i)
            if (node->anims[i]) Engine::Free(cell_of(node->anims[i]));
        SpriteNode::Delete(node);
    }
    Engine::Free(s);
}

// The order matters: the page's request comes first, then the motion's step, then the offsets
// added to its y, and last the copy to the node that is drawn.
void PageSprite::Step() {
    ItemMotion* m = motion;
    const u32 n = static_cast<u32>(m->index);
    const s16 wanted = sprite_page_request(this);
    if (wanted >= 0) ItemMotion::Ask(m, wanted);
    m->Step();
    const s16 state = m->State();
    const u32 frames = m->Frames();
    const fx32 layout_y = m->layout ? m->layout->y * U : 0;
    if (state == ItemMotion::kRest) {
        if (n == 0) {
            // Sprite 0 bobs by 3 pixels, one sine turn every 50 frames: rest frame 10 is at 72
            // degrees.
            const u16 a = angle_of_degrees(static_cast<s64>(360) * 4096 * (frames % 50) / 50);
            m->y = layout_y - 3 * sin_of(a);
        }
        if (n == 1) {
            const s32 screen = engine_screen(), top = engine_top();
            const bool own_shiver = (screen == 0 && top == 0) || screen == 2;
            // Starts a shiver at rest frames 40, 310, 580 and so on, except on screen 2 and on
            // screen 0 with top state 0.
            if (!own_shiver && frames >= 40 && (frames - 40) % 270 == 0) start_shiver(m);
        }
        // Sprite 7 shows only while item 8 is at rest, and hides if there is no such item.
        if (n == 7) m->visible = item_state(8) == ItemMotion::kRest ? 1 : 0;
    }
    // The face changes on the first frame of the slide in, before the sprite has come back to its
    // place.
    if (state == ItemMotion::kSlideIn && frames == 0 && n == 1) {
        const s32 face = sprite1_face(engine_page());
        if (face >= 0) this->node->SetCell(static_cast<u32>(face), 0, 0, 0);
    }
    // A wobble of one pixel at 45 degrees a frame, eight frames a turn, fading out evenly as the
    // timer runs down. With 30 of 60 frames gone the fade is half and the angle 1350 degrees, or
    // 270, giving half a pixel below zero. The length test also guards the division.
    if (n == 1 && state == ItemMotion::kRest && m->timer > 0 && m->timer_length > 0) {
        const s32 elapsed = m->timer_length - m->timer;
        const fx32 fade = U - static_cast<fx32>(static_cast<s64>(elapsed) * U / m->timer_length);
        const u16 a = angle_of_degrees(static_cast<s64>(45) * 4096 * elapsed);
        m->y = layout_y + title_mul(sin_of(a), fade);
    }
    SpriteNode* node = this->node;
    node->x = m->x;
    node->y = m->y;
    node->visible = m->visible;
    // Hides a sprite more than 100 pixels above the top in the node only, so the motion's own
    // visible flag survives.
    if (node->visible && m->y < -100 * U) node->visible = 0;
}

// ---- Background widgets ----

namespace {

// 32 rows of 32 two-byte map entries.
constexpr u32 kMapBytes = 2048;
constexpr u16 kFlashOff = 768, kFlashOn = 769;

u16* fresh_map() { return static_cast<u16*>(Engine::AllocZeroed(kMapBytes)); }

// Build makes widget k with kind k, so entry 5 is the one with the flash map.
BgWidget* flash_widget() {
    TitleEngineRecord* e = title_engine();
    return e ? e->widgets[5].get() : nullptr;
}

void flash_fill(u16 entry) {
    BgWidget* w = flash_widget();
    if (!w || !w->layer || !w->layer->map) return;
    Map::Fill(w->layer->map, 24, entry);  // 24 rows of 32 entries
    w->layer->dirty = 1;
}

// The second flash's end: the map back to the plain entry, input free again.
void flash_back(EffectFader*) {
    // Last step of the chain that BgWidget::Step starts for kind 5: its request ends in flash_lit,
    // whose request ends here.
    flash_fill(kFlashOff);
    Engine::ClearFlag(0);
}

// The first flash's end: the sub engine's sprite palette 12 from the palette
// record the toon fade index names (indices 4-7: records 2-5, whose colours
// start at their palette cell 12; otherwise record 1's cell 10).
void flash_lit(EffectFader*) {
    TitleEngineRecord* e = title_engine();
    SpriteSet* set = engine_set();
    const s32 index = e && e->toon_fade ? e->toon_fade->current : 0;
    const bool toon = index >= 4 && index <= 7;
    // Fade index 6 gives record 4.
    const u32 record = toon ? static_cast<u32>(index - 2) : 1;
    if (set && set->palettes && record < set->palette_count) {
        const PaletteRecord* r = set->palettes.get()[record];
        const u32 cell = toon ? 12 : 10;
        // The record must hold all 16 colours of the cell: cell 12 starts at colour 192 and needs
        // at least 208, cell 10 needs 176.
        if (r && r->data && r->colours >= 16 * (cell + 1)) {
            PaletteRecord one{};
            one.data = r->data.get() + 16 * cell;
            one.colours = 16;
            PaletteRecord::Load(&one, 2, 12, 0);
        }
    }
    // Requested even when no palette was loaded, because flash_back is what takes the flash entry
    // off the map and clears flag 0.
    Transition::Request(9, 2, flash_back);
}

// The lists are linked through the layer's own next pointer, so appending a layer already in the
// list would corrupt the chain.
bool in_list(const BgLayerList* list, const BgLayer* layer) {
    for (const BgLayer* n = list->first; n; n = n->next)
        if (n == layer) return true;
    return false;
}

}  // namespace

// The kind decides who owns the layer's map and which list the layer joins. A null layer still
// gives a widget, whose Step does nothing.
BgWidget* BgWidget::New(u32 kind, BgLayer* layer) {
    auto* w = static_cast<BgWidget*>(Engine::AllocZeroed(sizeof(BgWidget)));
    if (!w) return nullptr;
    w->state = StateCursor::New(0);
    if (!w->state) {
        Engine::Free(w);
        return nullptr;
    }
    w->layer = layer;
    w->kind = kind;
    SpriteSet* set = engine_set();
    s32 list = -1;
    if (layer) {
        switch (kind) {
        case 1:
            // The loaded map is kept as the source, and the layer shows a zeroed map of its own;
            // Delete undoes the exchange.
            layer->source = layer->map.get();
            layer->map = fresh_map();
            list = 0;
            break;
        case 2: case 3: case 4: list = 1; break;
        case 5:
            layer->map = fresh_map();
            if (layer->map) Map::Fill(layer->map, kMapBytes / 64, kFlashOff);
            list = 1;
            break;
        case 6: case 7:
            // These maps come from the text tile sets and are borrowed; Delete drops the pointer
            // without freeing it.
            layer->map = Text::TileSet(kind == 6 ? 2 : 1);
            layer->source = Text::TileSet(0);
            list = kind == 6 ? 0 : 1;
            break;
        default: break;
        }
    }
    if (set && list >= 0 && set->layer_lists[list] && !in_list(set->layer_lists[list], layer))
        set->layer_lists[list]->Append(layer);
    return w;
}

void BgWidget::Delete(BgWidget* w) {
    if (!w) return;
    if (w->layer && (w->kind == 1 || w->kind == 5)) {
        // The widget's own map; kind 1 gives the node its first map back.
        Engine::Free(w->layer->map.get());
        // The widget's own map is freed first, then kind 1's loaded map moves back from source, so
        // the layer does not keep a freed pointer.
        w->layer->map = w->kind == 1 ? const_cast<u16*>(w->layer->source.get()) : nullptr;
        if (w->kind == 1) w->layer->source = nullptr;
    }
    if (w->layer && (w->kind == 6 || w->kind == 7)) w->layer->map = nullptr;
    Engine::Free(w->state.get());
    Engine::Free(w);
}

void BgWidget::Step() {
    BgLayer* layer = this->layer;
    // An invisible layer stops everything, its state cursor included, so a bounce under way waits
    // until the layer shows again.
    if (!layer || !layer->visible) return;
    TitleEngineRecord* e = title_engine();
    StateCursor* c = state;
    switch (kind) {
    case 1: case 6: {
        const TouchItem* item8 = engine_item(8);
        const s16 s = item_state(8);
        // The window follows item 8 by its distance in whole pixels from its layout place: an item
        // laid out at 150 and now at 170 shifts it by 20. Outside the two slides the last shift
        // stays.
        if (item8 && (s == ItemMotion::kSlideIn || s == ItemMotion::kSlideOut) && item8->motion->layout)
            BgLayer::ShiftWindow(layer, 0, (item8->motion->y >> 12) - item8->motion->layout->y, 0);
        break;
    }
    case 2: {
        c->Step();
        const u32 n = c->frames;
        if (c->current == 0) {
            // On screen 0, the first frame of top state 11 sets priority 3; that of state 10 sets
            // priority 2 and asks for the bounce.
            if (engine_screen() == 0 && e && e->top) {
                if (e->top->current == 11 && e->top->frames == 0) layer->priority = 3;
                if (e->top->current == 10 && e->top->frames == 0) {
                    layer->priority = 2;
                    c->requested = 1;
                }
            }
            // Certain frames of the figure's animation ask for the dip. This test comes second, so
            // it wins over a bounce asked for on the same frame.
            if (e && e->face.index == 1 && e->face.model && e->face.model->joint_cursor &&
                e->face.model->joint_cursor->index == 0) {
                const s32 f = figure_anim_frame(e->face.figures[1]);
                for (s32 dip : {285, 300, 317, 355, 376, 399})
                    if (f == dip) c->requested = 2;
            }
        } else if (c->current == 1) {
            // A bounce of 25 pixels dying away over 80 frames.
            const fx32 t = static_cast<fx32>(static_cast<s64>(n) * U / 80);
            // The strength is the remaining time to the fourth power. At frame 10 the rest is 3584
            // and r4 2401, the angle 450 degrees, so the layer is about 14.7 pixels off.
            const fx32 rest = U - t, r2 = title_mul(rest, rest), r4 = title_mul(r2, r2);
            const u16 a = angle_of_degrees(static_cast<s64>(3600) * t);
            // Small remainders are cut to zero: r4 is 81 at frame 50 and about 71 at frame 51, so
            // the layer is still from there to the end.
            layer->scroll_y = r4 < 80 ? 0 : title_mul(title_mul(sin_of(a), 25 * U), r4);
            if (n >= 80) {
                layer->scroll_y = 0;
                c->requested = 0;
            }
        } else if (c->current == 2) {
            // A small dip over 8 frames.
            const fx32 t = static_cast<fx32>(static_cast<s64>(n) * U / 8);
            const fx32 rest = U - t;
            const u16 a = angle_of_degrees(static_cast<s64>(360) * t);
            // One sine turn whose height falls from one pixel towards a half. At frame 2 the angle
            // is 90 degrees and the offset -3200, about 0.78 of a pixel.
            layer->scroll_y = -title_mul(sin_of(a), title_mul(rest, rest) / 2 + U / 2);
            if (n >= 8) {
                layer->scroll_y = 0;
                c->requested = 0;
            }
        }
        break;
    }
    case 5: {
        if (engine_screen() != 5 || !e) break;
        if (e->screen && e->screen->frames == 0) flash_fill(kFlashOff);
        // The flash starts on the first frame of a toon fade state. It comes after the reset
        // above, so it wins when both fall on one frame. Flag 0 stays raised until flash_back.
        if (e->toon_fade && e->toon_fade->frames == 0) {
            Transition::Request(9, 0, flash_lit);
            flash_fill(kFlashOn);
            Engine::SetFlag(0);
        }
        break;
    }
    default: break;
    }
}

// ---- The set's build ----

bool SpriteSet::Build(SpriteSet* set) {
    // The engine's sprites pointer must already name this set, because PageSprite::New and
    // BgWidget::New find the display lists through engine_set and skip the append without it.
    SpriteSetTables tables{};
    const SpriteSetTables* t = &tables;
    TitleEngineRecord* e = title_engine();
    if (!title_sprite_set_tables(&tables) || !set || !e) {
        std::fprintf(stderr, "[title] the sprite set: the game data holds no sprite set tables\n");
        return false;
    }
    // These counts must match the loops below, which fill the arrays by index.
    if (!set->SetCharsAndPalettes(4, 6) || !set->SetCellAnims(6) || !set->SetLayerNodes(8)) return false;
    // Gives false when the slot has no block, and the loops then leave that entry unfilled; one
    // absent file does not stop the build.
    auto file = [](u16 slot, TitleFile* out) {
        void* block = TitleFiles::Get(slot);
        *out = {static_cast<const u8*>(block), block ? file_extent(block) : 0, "title sprite set file"};
        return block != nullptr;
    };
    TitleFile f{};
    for (u32 i = 0; i < 4; ++i)
        if (file(t->char_slots[i], &f)) File2D::Chars(&f, set->chars.get()[i]);
    for (u32 i = 0; i < 6; ++i) {
        if (file(t->palette_slots[i], &f)) File2D::Palette(&f, set->palettes.get()[i]);
        // Palettes 2-5 start 208 bytes in.
        PaletteRecord* p = set->palettes.get()[i];
        // 208 bytes are 104 two-byte colours. The count shrinks with the pointer, so a record of
        // 512 colours ends up with 408 and later range checks stay right.
        if (i >= 2 && p->data && p->colours > 104) {
            p->data = p->data.get() + 104;
            p->colours = static_cast<u16>(p->colours - 104);
        }
    }
    for (u32 i = 0; i < 6; ++i)
        if (file(t->anim_slots[i], &f)) set->anims.get()[i] = CellBank::Build(f);
    // A sprite that could not be made leaves null in its slot, and the build goes on.
    for (u32 n = 0; n < PageSprite::kCount; ++n) e->page_sprites[n] = PageSprite::New(n);
    for (u32 k = 0; k < 8; ++k) {
        const LayerNodeRow& row = t->layers[k];
        const bool have = file(row.screen_slot, &f);
        // k % 4 runs 0 to 3 twice, once for nodes 0-3 and once for 4-7. A node without a screen
        // file is still asked for, with a null file.
        BgLayer* layer = File2D::Layer(have ? &f : nullptr, k % 4, row.priority);
        set->layers.get()[k] = layer;
        if (layer) layer->screen_offset = row.char_base;
        e->widgets[k] = BgWidget::New(k, layer);
    }
    return true;
}

}  // namespace title
