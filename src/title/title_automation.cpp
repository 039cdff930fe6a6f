// The title engine as the host's title automation sees it: the record, its
// cursors and touch items read out, and the menu choice and file press.
#include "src/title/title_automation.h"

#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/engine_core.h"
#include "src/title/engine_record.h"
#include "src/title/sprite_set.h"
#include "src/title/touch_items.h"

using namespace title;

// Lets the host read the title engine's record and drive its menu. The readers fetch the current
// pointers at each call and copy fields into plain structs, answering null or false when something
// they need is absent. The two actions pass a number to the engine and then return the request
// that the top cursor holds.
u8* title_scene_object() { return reinterpret_cast<u8*>(title_engine()); }

u8* title_state_blocks() { return reinterpret_cast<u8*>(title_engine()); }

u8* title_sprite_shadow(int engine) {
    TitleEngineRecord* e = title_engine();
    if (!e || !e->sprites || engine < 0 || engine > 1) return nullptr;
    return reinterpret_cast<u8*>(e->sprites->buffers[engine].get());
}

// Without a record or top cursor the output is left untouched.
bool title_view(TitleView* out) {
    const TitleEngineRecord* e = title_engine();
    if (!e || !e->top) return false;
    const StateCursor* top = e->top;
    *out = {};
    out->top_state = top->current;
    out->request = top->requested;
    // Clamped because the output is a signed int.
    out->frame = top->frames > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(top->frames);
    out->verdict = static_cast<int>(e->exit_code);
    // Read by position, byte 40 of the record, so it depends on the record's layout.
    out->word10 = static_cast<int>(reinterpret_cast<const u32*>(e)[10]);
    out->router = static_cast<int>(e->layout_request);
    if (const StateCursor* screen = e->screen) {
        out->element_state = screen->current;
        out->element_request = screen->requested;
    } else {
        // Here -1 stands for no screen cursor.
        out->element_state = out->element_request = -1;
    }
    out->choice = e->picked;
    return true;
}

bool title_element(int slot, TitleElement* out) {
    if (slot < 0 || slot >= static_cast<int>(TouchItem::kCount)) return false;
    const TouchItem* item = engine_item(static_cast<u32>(slot));
    if (!item) return false;
    const ItemMotion* m = item->motion;
    const Billboard* b = item->billboard;
    if (!m || !b || !m->hit) return false;
    const ItemHitRect* hit = m->hit;
    // Drops the 12 fraction bits; the hit rectangle is relative to this position, so x 409600 with
    // left -16 gives 84.
    const int x = b->x >> 12, y = b->y >> 12;
    out->id = m->layout ? m->layout->type : 0;
    out->x0 = x + hit->left;
    out->x1 = x + hit->right;
    out->y0 = y + hit->top;
    out->y1 = y + hit->bottom;
    return true;
}

namespace {
// The result 0 also covers a missing cursor.
int top_request() {
    const TitleEngineRecord* e = title_engine();
    return e && e->top ? e->top->requested : 0;
}
}  // namespace

int title_choose(int choice) {
    if (!title_engine()) return 0;
    func_ov007_020aec94(static_cast<u32>(choice));
    // Read after the call, so it includes any request the choice has just made.
    return top_request();
}

int title_press_file(int file) {
    if (!title_engine()) return 0;
    func_ov007_020b6134(static_cast<u32>(file));
    return top_request();
}
