// The touch items and their motion record.
#include "src/title/touch_items.h"

#include <cstdio>
#include <initializer_list>

#include "hosting/romdata/game_data.h"
#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "src/title/input_history.h"
#include "src/title/resources.h"
#include "src/title/sound_bank.h"
#include "src/title/title_display_services.h"

namespace title {

namespace {

// Builds the title's touch items from the game data and runs them frame by frame. In an item's
// Step the page cursor's change becomes a request, the motion record applies it and moves, a
// running press is advanced, and the billboard is brought up to date. Presses start in ReadTouch
// or from a key in Step, and end in press_action, which tells the engine's cursors what to do
// next. Engine flag 0 links these parts: a press raises it to hold back other presses, and
// ReadTouch lowers it once the press has asked for its next state.
constexpr fx32 U = 4096;
constexpr u32 kSlideFrames = 15;
constexpr u32 kGrowFrames = 20;

// Takes 64 bits so that callers can pass a value far outside 0..4096 without it wrapping first.
fx32 clamp_unit(s64 v) { return static_cast<fx32>(v < 0 ? 0 : (v > U ? U : v)); }

// The engine's cursors (null without an engine).
StateCursor* top_cursor() {
    TitleEngineRecord* e = title_engine();
    return e ? e->top.get() : nullptr;
}
StateCursor* page_cursor() {
    TitleEngineRecord* e = title_engine();
    return e ? e->page.get() : nullptr;
}
KeyHistory* keys() {
    TitleEngineRecord* e = title_engine();
    return e ? e->keys.get() : nullptr;
}

// The item tables from the game's data: the 24 items' layouts (items 0-2's
// own for message language 5), their rows, the graphics and depths the rows
// index (as many as bound), items 0-2's graphics in language 5 and item 8's in
// languages 3 and 4. Null fields are missing.
TouchItemTables item_tables() {
    // These two tables carry their row counts because item rows index into them; TouchItem::New
    // checks the indexes against the counts.
    const DataTable<const ItemGraphic> graphics = data_table<const ItemGraphic>("title.items.graphics");
    const DataTable<const fx32> depths = data_table<const fx32>("title.items.depths");
    TouchItemTables t{};
    t.layouts = data_binding<const ItemLayoutRow>("title.items.layouts");
    t.layouts_lang5 = data_binding<const ItemLayoutRow>("title.items.layouts_lang5");
    t.items = data_binding<const ItemTableRow>("title.items.rows");
    t.graphics = graphics.rows;
    t.graphic_count = graphics.count;
    t.depths = depths.rows;
    t.depth_count = depths.count;
    t.lang5_graphics = data_binding<const ItemGraphic>("title.items.graphics_lang5");
    t.item8_graphics = data_binding<const ItemGraphic>("title.items.graphics_item8");
    return t;
}

u32 item_index(const TouchItem* item) { return static_cast<u32>(item->motion->index); }
// A motion without a layout counts as type 0, the same as an item whose row says 0.
u16 layout_type(const ItemMotion* m) { return m->layout ? m->layout->type : 0; }
// The index is not checked here; Pressable passes an item's own index. The pointer leads into the
// game data's rows, not into the local set of pointers.
const ItemTableRow* table_row(u32 k) {
    const TouchItemTables tables = item_tables();
    const TouchItemTables* t = &tables;
    return t && t->items ? t->items.get() + k : nullptr;
}

void ask_item(u32 k, s16 state) {
    if (TouchItem* other = engine_item(k)) ItemMotion::Ask(other->motion, state);
}
void ask_top(s16 state) {
    if (StateCursor* top = top_cursor()) top->requested = state;
}

void set_position(ItemMotion* m, fx32 x, fx32 y) {
    m->x = x;
    m->y = y;
}
void layout_position(ItemMotion* m) {
    if (!m->layout) return;
    set_position(m, static_cast<fx32>(m->layout->x) * U, static_cast<fx32>(m->layout->y) * U);
}

// RGB555 blend of two colours by t (0..4096).
u16 blend_colour(u16 a, u16 b, fx32 t) {
    u16 out = 0;
    for (int shift = 0; shift < 15; shift += 5) {
        // Each 5-bit channel is blended on its own so that none carries into the next. From 16 to
        // 31 at t = 2048 the step is 15 * 2048 / 4096, cut to 7, which gives 23.
        const s32 ca = (a >> shift) & 31, cb = (b >> shift) & 31;
        const s32 c = ca + static_cast<s32>((static_cast<s64>(cb - ca) * t) >> 12);
        out = static_cast<u16>(out | ((c & 31) << shift));
    }
    return out;
}

}  // namespace

// ---- Motion ----

ItemMotion* ItemMotion::New(s16 index, const ItemLayoutRow* layout, const ItemHitRect* hit) {
    // Gives a hidden motion placed at its layout position, or null with nothing left allocated.
    // The layout and hit pointers are kept, not copied, so the tables behind them must outlive the
    // motion.
    auto* m = static_cast<ItemMotion*>(Engine::AllocZeroed(sizeof(ItemMotion)));
    if (!m) return nullptr;
    m->state = StateCursor::New(kHidden);
    if (!m->state) {
        Engine::Free(m);
        return nullptr;
    }
    m->index = index;
    m->scale = U;
    m->slide = U;
    // A slide of 4096 is the far end of the layout's offset and 0 is the resting place.
    m->visible = 1;
    m->layout = layout;
    m->hit = hit;
    layout_position(m);
    return m;
}

// The state cursor belongs to the motion and is freed with it; the layout and hit box are the game
// data's and stay.
void ItemMotion::Delete(ItemMotion* m) {
    if (!m) return;
    Engine::Free(m->state.get());
    Engine::Free(m);
}

// Only stores the request, which Step handles later. A second request before that replaces the
// first.
void ItemMotion::Ask(ItemMotion* m, s16 state) {
    if (m && m->state) m->state->requested = state;
}
s16 ItemMotion::State() const { return state->current; }
u32 ItemMotion::Frames() const { return state->frames; }
// Both words are needed: the wobble works out its elapsed frames as length minus what is left.
void ItemMotion::SetTimer(s32 frames) {
    timer = frames;
    timer_length = frames;
}

// Progress of the current state between two frames, 0..4096. For 0 to 15, frame 5 gives 5 * 4096 /
// 15 = 1365, or 2731 when falling.
fx32 ItemMotion::Ramp(bool falling, s32 first, s32 last) const {
    const s64 n = static_cast<s64>(state->frames);
    fx32 t;
    // An empty or reversed range becomes a step at `last` instead of a division by zero.
    if (last <= first) {
        t = n >= last ? U : 0;
    } else {
        t = clamp_unit((n - first) * U / (last - first));
    }
    return falling ? U - t : t;
}

// Filters the request, steps the cursor, then works from the state's frame count. Slides and grows
// ask for their own next state when done; rest, hidden, shrink and pressed stay until asked from
// outside.
void ItemMotion::Step() {
    // The refusals come before the cursor's step, because afterwards the request could already be
    // the current state.
    StateCursor* c = state;
    // Requests the current state refuses.
    if (c->current == kRest && c->requested == kSlideIn) c->requested = -1;
    // A hidden item has nothing to slide out, so that request is dropped, and out-and-back is cut
    // down to its second half.
    if (c->current == kHidden) {
        if (c->requested == kSlideOut) c->requested = -1;
        if (c->requested == kOutAndBack) c->requested = kSlideIn;
    }
    c->Step();
    if (timer > 0) --timer;
    const s16 s = c->current;
    const u32 n = c->frames;
    // A new state ends any wobble still running and shows the item, except when hiding it or when
    // a press leaves visibility as it was.
    if (n == 0) {
        timer = 0;
        if (s != kHidden && s != kPressed) visible = 1;
    }
    switch (s) {
    case kRest:
        break;
    case kHidden:
        // Restores full scale and the layout position, so a later slide-in does not inherit a
        // shrunken or displaced item.
        if (n == 0) {
            scale = U;
            slide = 0;
            visible = 0;
            layout_position(this);
        }
        break;
    case kSlideIn:
        slide = Ramp(true, 0, kSlideFrames);
        if (n >= kSlideFrames) c->requested = kRest;
        break;
    case kSlideOut:
    case kOutAndBack:
        slide = Ramp(false, 0, kSlideFrames);
        // Out-and-back goes on to a slide-in, so the item leaves and returns from one request.
        if (n >= kSlideFrames) c->requested = s == kSlideOut ? kHidden : kSlideIn;
        break;
    case kGrow:
        // Grows from 0 by frame count: frame 10 gives 2048 and frame 20 gives 4096, and the next
        // frame asks for rest. An item already at full scale goes to rest at once, which is why
        // regrow in page_request zeroes it first.
        if (scale != U) {
            scale = clamp_unit(static_cast<s64>(U) * n / kGrowFrames);
        } else {
            c->requested = kRest;
        }
        break;
    case kShrink:
        // Stays in this state at scale 0 afterwards; the item remains visible by its flag but is
        // not pressable.
        if (scale != 0) scale = clamp_unit(U - static_cast<s64>(U) * n / kGrowFrames);
        break;
    default:
        break;
    }
    if ((s == kSlideIn || s == kSlideOut || s == kOutAndBack) && layout) {
        // Squaring the slide makes the motion slow down near the resting place. At a slide of 2048
        // the factor is 1024, so an offset of 40 pixels counts as 10.
        const fx32 k = title_mul(slide, slide);
        set_position(this, static_cast<fx32>(layout->x) * U + k * layout->dx,
                     static_cast<fx32>(layout->y) * U + k * layout->dy);
    }
}

// ---- Items ----

TouchItem* engine_item(u32 k) {
    TitleEngineRecord* e = title_engine();
    return e && k < TouchItem::kCount ? e->items[k].get() : nullptr;
}

// Returns null for an index out of range, missing tables, a graphic past its table or a failed
// allocation. On success the caller owns the item and releases it with Delete.
TouchItem* TouchItem::New(u32 k) {
    const TouchItemTables tables = item_tables();
    const TouchItemTables* t = &tables;
    if (k >= kCount) return nullptr;
    if (!t || !t->layouts || !t->items || !t->graphics) {
        std::fprintf(stderr, "[title] touch item %u: the game data holds no item tables\n", k);
        return nullptr;
    }
    const TitleEngineRecord* e = title_engine();
    const u32 language = e && e->menu ? e->menu->language : 0;
    const ItemTableRow& row = t->items[k];
    if (row.graphic >= t->graphic_count) {
        std::fprintf(stderr, "[title] touch item %u: graphic %u is past the table's %u\n", k, row.graphic,
                     t->graphic_count);
        return nullptr;
    }
    const ItemLayoutRow* layout = t->layouts.get() + k;
    const ItemGraphic* graphic = t->graphics.get() + row.graphic;
    fx32 depth_extra = 0;
    // Both language tables must be bound before either is used, so a layout is not paired with the
    // other language's graphic.
    if (k <= 2 && language == 5 && t->layouts_lang5 && t->lang5_graphics) {
        layout = t->layouts_lang5.get() + k;
        graphic = t->lang5_graphics.get() + k;
        if (k == 0) depth_extra = -12 * U;
    }
    // Item 8's table starts at language 3: language 3 reads row 0 and language 4 row 1.
    if (k == 8 && (language == 3 || language == 4) && t->item8_graphics) graphic = t->item8_graphics.get() + (language - 3);

    auto* item = static_cast<TouchItem*>(Engine::AllocZeroed(sizeof(TouchItem)));
    if (!item) return nullptr;
    item->motion = ItemMotion::New(static_cast<s16>(k), layout, &graphic->hit);
    item->billboard = Billboard::New(row.cells);
    item->slide_tween = Tween::NewScalar(&item->slide);
    // If one part could not be made, the parts that were are handed to Delete along with the item.
    if (!item->motion || !item->billboard || !item->slide_tween) {
        Delete(item);
        return nullptr;
    }
    Billboard* b = item->billboard;
    b->polygon_id = k == 21 ? 28 : 27;
    b->word1 = 3;
    b->words[0] = 0;
    b->words[1] = 1;
    b->width = graphic->width;
    b->height = graphic->height;
    // A missing depth table or an index past its end counts as depth 0, unlike a bad graphic
    // index, which refuses the item.
    b->depth = (t->depths && row.depth_index < t->depth_count ? t->depths[row.depth_index] : 0) + depth_extra;
    b->x = item->motion->x;
    b->y = item->motion->y;
    // The texture: a row of the item table's graphic, or a background panel.
    u32 texture = static_cast<u32>(graphic->texture_x) | (static_cast<u32>(graphic->texture_y) << 16);
    // These items draw from a shared panel, item 7 from panel 6 and the others from panel 8. Item
    // 8 in languages 3 and 4 keeps its own graphic's texture.
    if (k >= 7 && k <= 13 && !(k == 8 && (language == 3 || language == 4))) {
        const u32 panel = k == 7 ? 6 : 8;
        b->value_word = static_cast<u16>(panel);
        if (Texture* p = TitlePanels::Panel(panel)) b->word0 = p32_narrow(p);
    }
    if (k == 22 || k == 23) {
        b->value_word = 2;
        if (Texture* p = TitlePanels::Panel(2)) b->word0 = p32_narrow(p);
        // Item 22 gets x = 0 and item 23 gets x = 72, both at y = 128 of panel 2. The y goes in
        // the upper half, as in the packing above.
        texture = static_cast<u32>(72 * k - 1584) | (128u << 16);
    }
    if (row.cells > 0) b->values[0] = texture;
    // With start and target equal to the layout, file_button_slide sees no movement until a top
    // state gives another height.
    item->start_x = item->target_x = layout->x;
    item->start_y = item->target_y = layout->y;
    return item;
}

void TouchItem::Delete(TouchItem* item) {
    if (!item) return;
    ItemMotion::Delete(item->motion);
    if (item->billboard) Billboard::Delete(item->billboard);
    Engine::Free(item->slide_tween.get());
    Engine::Free(item);
}

// A request to the item itself is dropped, so it can address a whole group without disturbing its
// own state.
void TouchItem::Ask(TouchItem* other, s16 state) const {
    if (other && other != this) ItemMotion::Ask(other->motion, state);
}

// Needs the item at rest and at full scale, unless its row allows presses while it grows. While
// the message window is busy only its two answers, 22 and 23, can be pressed. An item without a
// row counts as never pressable.
bool TouchItem::Pressable() const {
    const ItemMotion* m = motion;
    const u32 k = item_index(this);
    const ItemTableRow* row = table_row(k);
    const u8 flags = row ? row->flags : ItemTableRow::kNeverPressable;
    if (m->State() != ItemMotion::kRest) return false;
    if (m->scale != U && !(flags & ItemTableRow::kPressableGrowing)) return false;
    if (flags & ItemTableRow::kNeverPressable) return false;
    return !MsgWindow::IsBusy() || k == 22 || k == 23;
}

void TouchItem::ReadTouch(const TouchHistory* touch) {
    ItemMotion* m = motion;
    const u32 k = item_index(this);
    const bool pressable = Pressable();
    const bool free = Engine::GetFlag(0) == 0;
    const TouchSample& now = touch->current;
    const s32 tx = now.x, ty = now.y;
    const Billboard* b = billboard;
    // The hit box is measured from the billboard's position in whole pixels, with all four edges
    // included.
    const s32 bx = b->x >> 12, by = b->y >> 12;
    const ItemHitRect* hit = m->hit;
    const bool inside = hit && now.touching && tx - bx >= hit->left && tx - bx <= hit->right &&
                        ty - by >= hit->top && ty - by <= hit->bottom;
    bool pressed = false;
    // Starts only on the first frame of a touch after a release, so a stylus dragged onto an item
    // does not press it.
    if (pressable && free && now.touching && !touch->previous.touching && touch->released_frames > 0) {
        const bool power = engine_power_option() != 0;
        // The text labels count as buttons too. The area at y 80..96 belongs to item 12 while the
        // power option is 0 and to item 13 otherwise, so a tap there reaches the item whose press
        // changes the option.
        const bool in_label = (k == 9 && tx >= 8 && tx <= 72 && ty >= 32 && ty <= 48) ||
                              (((k == 12 && !power) || (k == 13 && power)) && tx >= 8 && tx <= 102 && ty >= 80 &&
                               ty <= 96);
        if (inside || in_label) {
            Press();
            pressed = true;
        }
    }
    // The long press of the two drawing items on screen 3.
    StateCursor* c = m->state;
    if (!pressed && engine_screen() == 3 && (k == 3 || k == 6) && pressable && free && inside &&
        DrawingToy::DisplayState() == 5 && !DrawingToy::Locked()) {
        // Counts frames without a break and presses on the 59th. Sliding off the item, lifting, or
        // a change of display state resets the count.
        if (++c->user > 58) {
            c->user = 0;
            Press();
        }
    } else if (k == 3 || k == 6) {
        c->user = 0;
    }
    // The press's hold on other input ends once it has asked for its next state.
    if (c->current == ItemMotion::kPressed && c->requested != -1) Engine::ClearFlag(0);
}

void TouchItem::Press() {
    const u32 k = item_index(this);
    // The option's parts light up together: an arrow also presses item 9, and item 9 also presses
    // item 11, so tapping the label steps the choice forward. The partner is only asked for the
    // state; calling its Press() would send 9 and 11 back and forth without end and overwrite the
    // pick.
    if (k == 10 || k == 11) ask_item(9, ItemMotion::kPressed);
    if (k == 9) ask_item(11, ItemMotion::kPressed);
    Engine::SetFlag(0);
    ItemMotion::Ask(motion, ItemMotion::kPressed);
    if (TitleEngineRecord* e = title_engine()) e->picked = static_cast<s32>(k);
}

// Copies the motion to the billboard. Without a camera the size and projection keep their earlier
// values.
void TouchItem::Place(const TitleCamera* camera) {
    Billboard* b = billboard;
    b->x = motion->x;
    b->y = motion->y;
    b->scale_x = b->scale_y = motion->scale;
    if (camera) {
        b->Size(camera);
        b->Project(camera);
    }
}

// Must be asked before the press changes the power option or the files, since the answer depends
// on their state at that moment.
u32 item_press_sound(u32 k) {
    const s32 top = engine_top();
    const bool power = engine_power_option() != 0;
    const TitleEngineRecord* e = title_engine();
    const s32 first = e ? e->first_file : -1;
    switch (k) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 8: return 23;
    case 9: case 10: case 11: return 22;
    case 12: return power ? 25 : 24;
    case 13: return power ? 24 : 25;
    case 20: return 21;
    case 21: return 19;
    case 14: case 15: case 16: {
        const s32 file = static_cast<s32>(k) - 14;
        switch (top) {
        case 0: return 6;
        case 1: return 18;
        case 2: case 3: return 7;
        // With no first file chosen the sound is 8; pressing that same file again gives 12 and
        // another file gives 9.
        case 7: return first < 0 ? 8 : (file == first ? 12 : 9);
        case 9: return first < 0 ? 13 : 20;
        default: return 20;
        }
    }
    case 22: case 23:
        if (top == 7) return k == 22 ? 10 : 11;
        if (top == 9) return k == 22 ? 14 : 15;
        return 20;
    default: return 20;
    }
}

namespace {

// The sound choice steps cyclically; system command 1 + the new index applies it.
void step_sound_choice(s32 step) {
    u8* choice = engine_sound_choice();
    if (!choice) return;
    // Adding 3 keeps the remainder from going negative: choice 0 with step -1 gives 2, sent as
    // command 3.
    const u8 next = static_cast<u8>((*choice + step + 3) % 3);
    engine_system_command(static_cast<u8>(1 + next));
}

// The pulse of a press at frame n of L.
void press_pulse(TouchItem* item, u32 k, u32 n, u32 length) {
    // Sets scale or position directly from n, so a frame does not build on the one before. The
    // caller keeps n below the length; at the length it restores the normal size itself.
    ItemMotion* m = item->motion;
    const s64 t = static_cast<s64>(n) * U / length;  // 0..4096
    if (k == 3 || k == 4) {
        // A dip to 0.41 at t = 1/4 and back at 1/3, then a swell to 1.39 at 5/6 and back at 1.
        if (t < U / 3) {
            const s64 c1 = t <= U / 4 ? 8 * t : 24 * (U / 3 - t);  // 0..2
            m->scale = static_cast<fx32>(U - ((1200 * c1) >> 12));
        } else {
            const s64 c2 = t <= 5 * U / 6 ? (t - U / 3) * 2 : (U - t) * 6;  // 0..1
            m->scale = static_cast<fx32>(U + ((1600 * c2) >> 12));
        }
    } else if (k == 10 || k == 11) {
        m->scale = U;
        const s64 tri = t <= U / 2 ? 2 * t : 2 * (U - t);
        // The arrows move outward instead of changing size: halfway tri is 4096, which is 8
        // pixels, to the left for 10 and to the right for 11.
        const fx32 dx = static_cast<fx32>(8 * tri) * (k == 10 ? -1 : 1);
        if (m->layout) m->x = static_cast<fx32>(m->layout->x) * U + dx;
    } else {
        s64 c3;
        if (t <= U / 4) {
            c3 = 4 * t;
        } else if (t <= 3 * U / 4) {
            // Eases from 4096 at a quarter to 2600 at three quarters, and the last part runs down
            // to 0. The scale is therefore 2796 at a quarter, 3271 at three quarters and 4096 at
            // the end.
            c3 = U - (t - U / 4) * (U - 2600) * 2 / U;
        } else {
            c3 = 2600 - (t - 3 * U / 4) * 2600 * 4 / U;
        }
        m->scale = static_cast<fx32>(U - ((1300 * c3) >> 12));
    }
}

// The action at the end of a press; the state asked for afterwards.
s16 press_action(u32 k) {
    // Every branch returns a real state. run_press asks the item for it, and that request is also
    // what lets ReadTouch lower flag 0.
    const s32 top = engine_top();
    TitleEngineRecord* e = title_engine();
    switch (k) {
    case 0: func_ov007_020aec94(9); return ItemMotion::kRest;
    case 1: func_ov007_020aec94(6); return ItemMotion::kRest;
    case 2: func_ov007_020aec94(7); return ItemMotion::kRest;
    case 3: case 4: case 6:
        // Items 3, 4 and 6 lead to screens 2, 3 and 4. The first two vanish at once, while 6
        // returns to rest.
        if (e && e->screen) e->screen->requested = static_cast<s16>(k == 3 ? 2 : (k == 4 ? 3 : 4));
        return k == 6 ? ItemMotion::kRest : ItemMotion::kHidden;
    case 7: ask_top(8); return ItemMotion::kShrink;
    case 8: ask_top(0); return ItemMotion::kRest;
    case 14: case 15: case 16: func_ov007_020b6134(k - 14); return ItemMotion::kRest;
    case 17: ask_top(3); return ItemMotion::kRest;
    case 18: ask_top(7); return ItemMotion::kRest;
    case 19: ask_top(9); return ItemMotion::kRest;
    case 20:
        switch (top) {
        case 0: ask_top(11); break;
        case 1: ask_top(0); break;
        case 2: ask_top(6); break;
        case 3: case 9: ask_top(1); break;
        case 7:
            // Item 20 steps back one stage at a time: with a first file chosen in state 7 it only
            // drops that choice, and the next press returns to state 1.
            if (e && e->first_file >= 0) {
                e->first_file = -1;
            } else {
                ask_top(1);
            }
            break;
        default: break;
        }
        return ItemMotion::kRest;
    case 21: ask_top(1); return ItemMotion::kRest;
    case 22: case 23:
        MsgWindow::SetAnswer(k == 22 ? 2 : 3);
        // The other answer is sent away together with this one, so the window does not close with
        // a button left over.
        ask_item(k == 22 ? 23 : 22, ItemMotion::kSlideOut);
        MsgWindow::Close();
        return ItemMotion::kSlideOut;
    default: return ItemMotion::kRest;
    }
}

// Side effects happen once at frame 0, the pulse runs for the length, and the item's action
// follows when the pulse is over.
void run_press(TouchItem* item) {
    ItemMotion* m = item->motion;
    const u32 k = item_index(item);
    const u32 n = m->Frames();
    const u32 length = (k == 3 || k == 4) ? 24 : 8;
    if (n == 0) {
        // Raised here as well because a partner such as item 11 is put into the pressed state
        // without going through Press().
        Engine::SetFlag(0);
        if (layout_type(m) == 0) {
            for (u32 other : {0u, 1u, 2u, 7u})
                if (other != k) ask_item(other, ItemMotion::kShrink);
        }
        if (k >= 14 && k <= 16 && engine_top() == 0) {
            // Not the pressed button itself: sliding it out would cut its
            // press short, and the file would never start.
            for (u32 other : {14u, 15u, 16u, 21u, 20u})
                if (other != k) ask_item(other, ItemMotion::kSlideOut);
        }
        // Comes before the option commands below: the sound for items 12 and 13 depends on the
        // power option as it was before the press.
        SoundBank::Play(item_press_sound(k));
        if (k >= 9 && k <= 13) {
            const u8 power = engine_power_option();
            if (k == 10) step_sound_choice(-1);
            if (k == 11) step_sound_choice(1);
            // The command goes out only when the press changes something; pressing the setting
            // already in force just plays its sound and pulse.
            if (k == 12 && power == 0) engine_system_command(4);
            if (k == 13 && power == 1) engine_system_command(5);
            const TitleEngineRecord* e = title_engine();
            // Redrawn after the commands so that the text is drawn from the resume word as they
            // left it.
            Text::DrawOptions(e && e->menu ? e->menu->resume.get() : nullptr);
        }
    }
    if (n < length) {
        press_pulse(item, k, n, length);
        return;
    }
    m->scale = U;
    if (k == 10 || k == 11) layout_position(m);
    ItemMotion::Ask(m, press_action(k));
}

// The state the page asks of an item (-1: keep its request).
s16 page_request(TouchItem* item) {
    // Turns a page change into a request per item, mostly by layout type. It answers only at the
    // page's frame 0, except for type 4 on page 9, which waits until frame 1.
    const StateCursor* page = page_cursor();
    const StateCursor* top = top_cursor();
    if (!page) return -1;
    ItemMotion* m = item->motion;
    const u32 k = item_index(item);
    const u16 type = layout_type(m);
    const u32 n = page->frames;
    const bool file_button = k >= 14 && k <= 16;
    const TitleEngineRecord* e = title_engine();
    // A grow whose scale restarts at 0.
    auto regrow = [m] {
        // Needed because the grow state goes straight to rest when it finds the scale already at
        // 4096.
        m->scale = 0;
        return ItemMotion::kGrow;
    };
    if (n == 1 && page->current == 9 && type == 4) return page->before == 8 ? ItemMotion::kSlideIn : regrow();
    if (n != 0) return -1;
    switch (page->current) {
    case 0: return ItemMotion::kHidden;
    case 1:
        // Returning from page 14, the items slide and grow back in; from any other page they are
        // put in place at once.
        if (page->before == 14) {
            if (type == 0) return ItemMotion::kSlideIn;
            if (type == 6) return ItemMotion::kGrow;
            if (type == 7) return ItemMotion::kSlideOut;
            return -1;
        }
        return (type == 0 || type == 6) ? ItemMotion::kRest : ItemMotion::kHidden;
    case 2: return (type == 0 || type == 6) ? ItemMotion::kSlideOut : -1;
    case 3:
        if (type == 0) return ItemMotion::kSlideIn;
        if (type == 6) return regrow();
        if (type == 7) return ItemMotion::kSlideOut;
        return -1;
    case 4:
        if (k == 3) return ItemMotion::kRest;
        if (k == 5) return ItemMotion::kSlideIn;
        return -1;
    case 5:
        if (k == 4) return ItemMotion::kRest;
        if (k == 5) return ItemMotion::kSlideOut;
        return -1;
    case 6: return type == 2 ? ItemMotion::kSlideOut : -1;
    case 7:
        if (type != 2) return -1;
        // The way the title was left decides the set: items 3 and 5 after a button, item 4 after a
        // touch.
        if (k == 3 || k == 5) return e && !e->left_by_touch ? ItemMotion::kSlideIn : -1;
        if (k == 4) return e && e->left_by_touch ? ItemMotion::kSlideIn : -1;
        if (k == 6) {
            if (item->billboard->value_count > 0) {
                // Replaces only the upper half of the packed texture word, its y, with 0 or 40
                // according to the face bit, and keeps the x in the lower half.
                const u32 row = e && e->face.resume_bit == 1 ? 0 : 40;
                item->billboard->values[0] = (item->billboard->values[0] & 0xFFFF) | (row << 16);
            }
            return ItemMotion::kSlideIn;
        }
        return -1;
    case 8:
        // When the top cursor had no earlier state the items are placed directly, with no slide or
        // grow.
        if (top && top->before == -1) return type == 3 ? ItemMotion::kRest : ItemMotion::kHidden;
        if (type == 3) return k == 21 ? ItemMotion::kSlideIn : ItemMotion::kGrow;
        if (type == 4) return ItemMotion::kSlideOut;
        return -1;
    case 9:
        if (file_button) return ItemMotion::kShrink;
        if (k == 21) return ItemMotion::kSlideOut;
        return -1;
    case 11: return file_button ? ItemMotion::kShrink : -1;
    case 14:
        if (type == 0) return ItemMotion::kSlideOut;
        if (type == 7) return ItemMotion::kSlideIn;
        return -1;
    case 10: case 12: case 13:
        if (type == 4) return ItemMotion::kSlideOut;
        if (file_button) return ItemMotion::kGrow;
        return -1;
    default: return -1;
    }
}

// Items 14-16 slide to the height the top state gives.
void file_button_slide(TouchItem* item) {
    ItemMotion* m = item->motion;
    const u32 k = item_index(item);
    const TitleEngineRecord* e = title_engine();
    const s32 file = static_cast<s32>(k) - 14;
    const s32 first = e ? e->first_file : -1, second = e ? e->second_file : -1;
    s32 target = item->target_y;
    switch (engine_top()) {
    case 0: target = m->layout ? m->layout->y : target; break;
    case 3: case 6: target = 88; break;
    // Both chosen files rise to 36 and the remaining one stays at 88. Top states not listed keep
    // the last target.
    case 7: target = (file == first || file == second) ? 36 : 88; break;
    case 1: target = 36; break;
    case 9: target = file == first ? 36 : 88; break;
    default: break;
    }
    Tween* tw = item->slide_tween;
    // A new target starts from where the button is now, so a change in mid-slide turns without a
    // jump. The start is stored in whole pixels, which drops any fraction.
    if (target != item->target_y) {
        item->start_x = static_cast<s16>(m->x >> 12);
        item->start_y = static_cast<s16>(m->y >> 12);
        item->target_y = static_cast<s16>(target);
        item->slide = 0;
        tw->start[0] = 0;
        scalar_end(tw) = U;
        tw->mode = Tween::kSpeed;
        tw->speed = 160;
        tw->state = Tween::kRunning;
    }
    // While the tween is not idle it decides the position, replacing what the motion's own step
    // set earlier in the frame.
    if (tw->state != Tween::kIdle) {
        const fx32 sx = static_cast<fx32>(item->start_x) * U, sy = static_cast<fx32>(item->start_y) * U;
        const fx32 txp = static_cast<fx32>(item->target_x) * U, typ = static_cast<fx32>(item->target_y) * U;
        m->x = sx + title_mul(txp - sx, item->slide);
        m->y = sy + title_mul(typ - sy, item->slide);
    }
    StateCursor* c = m->state;
    // A handshake through the user word: 1 waits for the slide to finish, then becomes 2, and the
    // next call clears it. Testing 2 first keeps it readable for one full update.
    if (c->user == 2) {
        c->user = 0;
    } else if (c->user == 1 && tw->state == Tween::kFinished) {
        c->user = 2;
    }
}

}  // namespace

void TouchItem::UpdateBillboard() {
    ItemMotion* m = motion;
    Billboard* b = billboard;
    const u32 k = item_index(this);
    const u16 type = layout_type(m);
    const s16 s = m->State();
    const bool sliding = s == ItemMotion::kSlideIn || s == ItemMotion::kSlideOut;
    if (type == 0) {
        if (m->timer > 0 && m->timer_length > 0) {
            // The wobble turns by 72 degrees of phase a frame, one swing every five frames, and
            // fades in a straight line. At 30 of 60 frames the fade is 2048, half of the 4 or 8
            // degree peak.
            const s32 elapsed = m->timer_length - m->timer;
            const s32 degrees = (k == 1 || k == 2) ? 8 : 4;
            const fx32 fade = U - static_cast<fx32>(static_cast<s64>(elapsed) * U / m->timer_length);
            const fx32 amount = title_mul(sin_of(static_cast<u16>(elapsed * 72 * 65536 / 360)), fade);
            b->turn = static_cast<u16>((static_cast<s64>(amount) * degrees * 65536 / 360) >> 12);
        } else {
            b->turn = 0;
        }
    }
    const fx32 full = 31 * U;
    // Type 4 fades with its scale here while it stands still and with its slide below while it
    // moves, so the two rules do not both apply to it.
    if (type == 0 || type == 2 || type == 6 || (type == 4 && !sliding)) b->alpha = title_mul(full, m->scale);
    if (type == 8 || ((type == 3 || type == 4) && sliding)) {
        // A slide of 0 is the resting place and gives full alpha; at 4096 the item is invisible.
        const fx32 left = U - m->slide;
        b->alpha = left >= U ? full : (left <= 0 ? 0 : title_mul(full, left));
    }
    // Ties the tint to the scale: grey (16 in each channel) at 0, white at full size.
    if (type == 3 && !sliding) b->colour = blend_colour(16912, 0x7FFF, clamp_unit(m->scale));
    if (type == 7) {
        const bool pressed = s == ItemMotion::kPressed;
        const bool power = engine_power_option() != 0;
        bool second = false;
        // Item 12 shows its second cell with the power option off and item 13 with it on; either
        // shows it while pressed.
        if (k == 12) second = pressed || !power;
        if (k == 13) second = pressed || power;
        if (k == 9) second = pressed;
        b->cell_offset = second ? b->width : 0;
    }
    if (k >= 14 && k <= 16) file_button_slide(this);
    // The position follows at the draw (the item's marker pair re-projects it
    // when it has moved); the size follows the motion's scale here.
    b->scale_x = b->scale_y = m->scale;
    // Stepped last, so the slide value it produces is used by file_button_slide in the next
    // update.
    slide_tween->StepScalar();
}

// The page's request is made before the motion steps, so both fall in the same frame. Items of
// type 10, or with a user word of 255, are left out entirely.
void TouchItem::Step() {
    ItemMotion* m = motion;
    if (layout_type(m) == 10 || m->state->user == 255) return;
    const s16 wanted = page_request(this);
    if (wanted >= 0) ItemMotion::Ask(m, wanted);
    m->Step();
    const u32 k = item_index(this);
    const s16 s = m->State();
    if (s == ItemMotion::kRest && (k == 8 || k == 20 || k == 23)) {
        const KeyHistory* kh = keys();
        const bool b_new = kh && kh->held[5] == 1;
        // This press only files the request. The state read above is still rest, so run_press
        // first sees it in a later frame.
        if (b_new && Engine::GetFlag(0) == 0 && Pressable()) Press();
    }
    if (s == ItemMotion::kPressed) run_press(this);
    // A hidden item's billboard is not updated and its slide tween does not advance.
    if (m->visible) UpdateBillboard();
}

}  // namespace title
