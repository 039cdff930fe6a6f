// The engine record's global words and the small reads every screen part uses.
#include "src/title/engine_record.h"

#include "hosting/image_band.h"
#include "src/title/engine.h"

namespace title {

namespace {
VX_IMAGE_BAND_OBJECT(TitleEngineWords, vornax_band_title_engine, 16);

s32 cursor_value(const P32<StateCursor>& c) { return c ? c->current : 0; }
}  // namespace

TitleEngineWords& title_engine_words() { return vornax_band_title_engine; }

s32 engine_screen() {
    const TitleEngineRecord* e = title_engine();
    return e ? cursor_value(e->screen) : 0;
}
s32 engine_top() {
    const TitleEngineRecord* e = title_engine();
    return e && e->top ? e->top->current : -1;
}
s32 engine_page() {
    const TitleEngineRecord* e = title_engine();
    return e ? cursor_value(e->page) : 0;
}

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

}  // namespace title
