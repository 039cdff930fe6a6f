// The engine's screens around the drawing toy: screen 1 leaves the title for
// the toy (capture, the two layouts, the face unloaded, the toy loaded by the
// 3D screen switch), screen 2 plays (the idle choices by cycle), screen 3
// runs the intro and the drawing, screen 4 goes back to the title through
// transition 2. The screen machine runs the entry handler on a screen's first
// frame and the step handler every frame.
#include "src/title/display.h"
#include "src/title/drawing_toy.h"
#include "src/title/effect_fader.h"
#include "src/title/page_sprites.h"
#include "src/title/resources.h"
#include "src/title/touch_items.h"
#include "src/title/toy_internal.h"

namespace title {

namespace {

// Moves the engine between its title, play and drawing screens while keeping the toy in step with
// them. The handlers share the title engine record and the toy record: they ask the cursors for a
// page, a sub-step or a toy step, then watch the toy's display or step to learn when to go on.
// Flag 0 is raised for each changeover and lowered once play or drawing begins; the toy ignores
// the pen while it is up. PlayStep, DrawStep and BackStep end in Step, which advances the toy
// itself.
constexpr s16 kScreenPlay = 2, kScreenDraw = 3, kScreenTitle = 0, kFromScreen1 = 1, kFromScreen3 = 3;

bool came_from(const TitleEngineRecord* e, s16 screen) { return e->screen && e->screen->before == screen; }
bool even_chance() { return Engine::RandomBelow(2) == 0; }

// The idle motion and wobble of cycle c.
void choose_idle(DrawingToyRecord* t, u32 c) {
    s16 motion = 1, wobble = 0;
    // The pattern repeats after eight cycles: cycle 10 gives 10 % 8 = 2, so motion 1 with wobble 3
    // or 4, while cycles 0 and 4 take the default.
    switch (c % 8) {
        case 1: motion = 3, wobble = 0; break;
        case 2:
        case 6: motion = 1, wobble = even_chance() ? 3 : 4; break;
        case 3:
        case 7: motion = 4, wobble = 0; break;
        case 5: motion = 2, wobble = 6; break;
        default: motion = 1, wobble = even_chance() ? 1 : 2; break;
    }
    // One choice in four drops the wobble and leaves the motion as chosen.
    if (Engine::RandomBelow(4) == 0) wobble = 0;
    StateCursor_Ask(t->motion, motion);
    StateCursor_Ask(t->wobble, wobble);
}

void back_to_title(EffectFader*) {
    if (TitleEngineRecord* e = title_engine()) {
        e->layout_request = 1;
        StateCursor_Ask(e->screen, kScreenTitle);
    }
}

}  // namespace

void DrawingToy::ToDrawingStep() {
    TitleEngineRecord* e = title_engine();
    if (!e || !e->top) return;
    const u32 f = e->top->frames;
    switch (e->top->current) {
        case 0:
            if (f == 0) {
                e->capture_request = 1;
                Engine::SetFlag(0);
            }
            if (f == 1) {
                e->layout_request = 3;
                Display::ShowBackgrounds(1);
                StateCursor_Ask(e->top, 1);
            }
            break;
        case 1:
            if (f == 1) {
                e->layout_request = 4;
                Display::ShowBackgrounds(2);
                StateCursor_Ask(e->top, 2);
            }
            break;
        case 2:
            if (f == 0) {
                TitleFace::Unload(&e->face);
                TitleParticles::StopAll();
                Display::SwitchScreen(1);
            }
            if (f == 40) StateCursor_Ask(e->page, 7);
            // The toy's display decides when to leave: kToyShown leads to drawing, kToyWaiting to
            // play after a touch. Until the matching state appears, this sub-step just waits.
            if (!e->left_by_touch && DisplayState() == kToyShown) {
                StateCursor_Ask(e->screen, kScreenDraw);
                e->layout_request = 5;
            } else if (e->left_by_touch && DisplayState() == kToyWaiting) {
                StateCursor_Ask(e->screen, kScreenPlay);
                e->layout_request = 5;
            }
            break;
        default: break;
    }
}

void DrawingToy::PlayEnter() {
    TitleEngineRecord* e = title_engine();
    if (DrawingToyRecord* t = Get()) StateCursor_Ask(t->step, kToyClearing);
    // Coming from screen 1, page 7 has already been asked for at frame 40, so only other arrivals
    // ask for page 5.
    if (e && !came_from(e, kFromScreen1)) StateCursor_Ask(e->page, 5);
    Engine::ClearFlag(0);
}

void DrawingToy::PlayStep() {
    TitleEngineRecord* e = title_engine();
    DrawingToyRecord* t = Get();
    if (e && t && e->screen) {
        const u32 n = e->screen->frames;
        // After a drawing, cycle 0 is passed over, so the first idle choice falls on frame 60 +
        // 240 = 300 instead of frame 60.
        const u32 bound = came_from(e, kFromScreen3) ? 1 : 0;
        bool chosen = false;
        if (n >= 60) {
            const u32 a = n - 60, c = a / 240;
            if (a % 240 == 0)
                if (PageSprite* sprite = e->page_sprites[1].get(); sprite && sprite->motion)
                    sprite->motion->SetTimer(60);
            // A choice is made only on a cycle's first frame. If the toy turns idle at frame 100,
            // motion and wobble keep the 0 asked for earlier until frame 300 opens cycle 1.
            if (Idle() && c >= bound) {
                chosen = true;
                if (a % 240 == 0) choose_idle(t, c);
            }
        }
        if (!chosen) {
            StateCursor_Ask(t->motion, 0);
            StateCursor_Ask(t->wobble, 0);
        }
    }
    Step();
}

void DrawingToy::DrawEnter() {
    TitleEngineRecord* e = title_engine();
    if (!e) return;
    if (!(e->page && e->page->current == 7 && !e->left_by_touch)) StateCursor_Ask(e->page, 4);
    // Sub-step 1 skips the intro, which is played only when the screen is entered from somewhere
    // other than screen 1.
    StateCursor_Ask(e->top, came_from(e, kFromScreen1) ? 1 : 0);
    Engine::SetFlag(0);
}

void DrawingToy::DrawStep() {
    TitleEngineRecord* e = title_engine();
    DrawingToyRecord* t = Get();
    if (e && t && e->top) {
        if (e->top->current == 0) {
            if (e->top->frames == 0) StateCursor_Ask(t->step, kToyIntro);
            if (t->step->current == kToyDrawing) StateCursor_Ask(e->top, 1);
        } else if (e->top->current == 1) {
            if (e->top->frames == 0) {
                // Needed when the intro was skipped, since nothing else has asked for the drawing
                // step then.
                StateCursor_Ask(t->step, kToyDrawing);
                Engine::ClearFlag(0);
            }
            if (t->step->current == kToyDrawn)
                if (TouchItem* item = e->items[3].get()) item->Press();
        }
    }
    Step();
}

void DrawingToy::BackEnter() {
    Engine::SetFlag(0);
    // The title's layout and screen are asked for in the callback, not here, so this screen stays
    // current and BackStep keeps the toy running until then.
    Transition::Request(2, 1, &back_to_title);
}

void DrawingToy::BackStep() { Step(); }

}  // namespace title
