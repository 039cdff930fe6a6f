// The engine record's global words and the small reads every screen part uses.
#include "src/title/engine_record.h"

#include "hosting/image_band.h"
#include "src/title/engine.h"
#include "src/title/focus_cursor.h"
#include "src/title/sprite_set.h"
#include "src/title/title_screen_services.h"
#include "src/title/touch_items.h"

namespace title {

namespace {
VX_IMAGE_BAND_OBJECT(TitleEngineWords, vornax_band_title_engine, 16);

// A missing cursor reads as 0, the same value as a cursor standing at state 0, so callers cannot
// tell the two apart.
s32 cursor_value(const P32<StateCursor>& c) { return c ? c->current : 0; }
}  // namespace

TitleEngineWords& title_engine_words() { return vornax_band_title_engine; }

s32 engine_screen() {
    const TitleEngineRecord* e = title_engine();
    return e ? cursor_value(e->screen) : 0;
}
// The missing value is -1 here, not 0, because 0 is a real top state that the file select enters
// and leaves.
s32 engine_top() {
    const TitleEngineRecord* e = title_engine();
    return e && e->top ? e->top->current : -1;
}
s32 engine_page() {
    const TitleEngineRecord* e = title_engine();
    return e ? cursor_value(e->page) : 0;
}

// Returns the address rather than the value, so a caller can change the choice in place. It points
// into the block that the menu's resume word lies in and owns nothing.
u8* engine_sound_choice() {
    const TitleEngineRecord* e = title_engine();
    if (!e || !e->menu || !e->menu->resume) return nullptr;
    return e->menu->resume.get() + kSoundChoiceOffset;
}
u8 engine_power_option() {
    const TitleEngineRecord* e = title_engine();
    if (!e || !e->menu || !e->menu->resume) return 0;
    return e->menu->resume.get()[kPowerOptionOffset];
}

u8 engine_system_command(u8 command) {
    const TitleEngineRecord* e = title_engine();
    if (!e || !e->system_command) return 0;
    return e->system_command(command);
}

// ---- The record's words the screen parts read ----

StateCursor* title_engine_page_cursor() {
    TitleEngineRecord* e = title_engine();
    return e ? e->page.get() : nullptr;
}
// The range test comes before the index because the record holds two lights; a larger n gives null
// instead of reading the words behind them.
Light* title_engine_light(u32 n) {
    TitleEngineRecord* e = title_engine();
    return e && n < 2 ? e->lights[n].get() : nullptr;
}
u32 title_touch_item_motion_state(u32 item) {
    const TouchItem* i = engine_item(item);
    return i && i->motion ? static_cast<u32>(i->motion->State()) : 0;
}
// FocusState is asked only once the record exists.
StateCursor* title_focus_cursor_state() { return title_engine() ? TitleEngine::FocusState() : nullptr; }
SpriteList* title_engine_main_sprites() {
    TitleEngineRecord* e = title_engine();
    return e && e->sprites ? e->sprites->sprite_lists[0].get() : nullptr;
}

}  // namespace title
