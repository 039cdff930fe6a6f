// The screens' shared requests (the hold flag and the top, screen and page
// cursors) and the engine's menu choice and save-file press. A unit of its
// own: the touch items and the screens call these without needing the
// engine's init, step and teardown.
#include <cstdio>

#include "src/title/engine.h"
#include "src/title/engine_core.h"
#include "src/title/engine_record.h"
#include "src/title/screens.h"
#include "src/title/sound_bank.h"

namespace title {

namespace {

TitleEngineRecord* engine() { return title_engine(); }

}  // namespace

void engine_hold(bool on) {
    if (on) {
        Engine::SetFlag(0);
    } else {
        Engine::ClearFlag(0);
    }
}
void ask_top(s16 state) {
    if (TitleEngineRecord* e = engine(); e && e->top) e->top->requested = state;
}
void ask_screen(s16 screen) {
    if (TitleEngineRecord* e = engine(); e && e->screen) e->screen->requested = screen;
}
void ask_page(s16 page) {
    if (TitleEngineRecord* e = engine(); e && e->page) e->page->requested = page;
}

// ---- The exit protocol ----

void func_ov007_020aec94(u32 choice) {
    TitleEngineRecord* e = engine();
    if (!e) return;
    e->exit_code = choice;
    SoundBank::StopAll(80);
    MenuContext* menu = e->menu;
    const bool files = menu && menu->files_damaged, shared = menu && menu->shared_damaged;
    s16 next = 6;
    switch (choice) {
    case 9:
        next = files || shared ? 9 : 6;
        if (menu) menu->notice = 1;
        break;
    case 7:
        next = shared ? 9 : 6;
        if (menu) menu->notice = 2;
        break;
    case 3: case 4: case 5: next = 11; break;
    default: break;
    }
    ask_top(next);
}

void func_ov007_020b6134(u32 file) {
    TitleEngineRecord* e = engine();
    if (!e) return;
    if (file > 2) {
        std::fprintf(stderr, "[title] save file %u is past the three files; nothing is chosen\n", file);
        return;
    }
    const s32 f = static_cast<s32>(file);
    switch (engine_top()) {
    case 0: func_ov007_020aec94(file + 3); break;
    case 2: e->second_file = f; break;
    case 3: e->first_file = f; break;
    case 7:
        if (e->first_file < 0) {
            e->first_file = f;
        } else if (e->first_file == f) {
            e->first_file = -1;
        } else {
            e->second_file = f;
        }
        break;
    case 9:
        if (e->first_file < 0) e->first_file = f;
        break;
    default: break;
    }
}

}  // namespace title
