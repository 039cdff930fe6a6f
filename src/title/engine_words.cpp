// The engine record's words that the face, the markers and the sheet read:
// the touch history, the top state, the face words, the main camera's preset,
// the sprite buffers, the items' billboards and the sheet markers, and
// whether any save file is written yet.
#include "src/title/camera.h"
#include "src/title/engine_record.h"
#include "src/title/input_history.h"
#include "src/title/sprite_set.h"
#include "src/title/title_screen_services.h"
#include "src/title/touch_items.h"

namespace title {

namespace {
// From the summary's resume word: the file-written bytes and the scene state byte.
constexpr u32 kWritten = 11, kSceneState = 4;
}  // namespace

TouchHistory* title_engine_touch() {
    TitleEngineRecord* e = title_engine();
    return e ? e->touch.get() : nullptr;
}
s32 title_engine_top_state() { return engine_top(); }
TitleFaceWords* title_engine_face() {
    TitleEngineRecord* e = title_engine();
    return e ? &e->face : nullptr;
}
s32 title_engine_camera_preset() {
    const TitleEngineRecord* e = title_engine();
    return e ? static_cast<s32>(e->camera_preset) : 0;
}
u16 (*title_engine_sprite_buffer(u32 screen))[4] {
    TitleEngineRecord* e = title_engine();
    if (!e || !e->sprites || screen > 1 || !e->sprites->buffers[screen]) return nullptr;
    return reinterpret_cast<u16(*)[4]>(e->sprites->buffers[screen].get());
}
Billboard* title_touch_item_billboard(u32 item) {
    TouchItem* i = engine_item(item);
    return i ? i->billboard.get() : nullptr;
}
bool title_touch_item_visible(u32 item) {
    const TouchItem* i = engine_item(item);
    return i && i->motion && i->motion->visible;
}
P32<Billboard>* title_engine_sheet_markers() {
    TitleEngineRecord* e = title_engine();
    return e ? e->sheet_markers : nullptr;
}
bool title_no_file_yet() {
    const TitleEngineRecord* e = title_engine();
    const u8* resume = e && e->menu ? e->menu->resume.get() : nullptr;
    if (!resume) return true;
    for (u32 f = 0; f < 3; ++f)
        if (resume[kWritten + f] & 1) return false;
    return resume[kSceneState] == 0;
}

}  // namespace title
