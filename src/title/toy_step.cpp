// The drawing toy's controller step (intro, drawing, play and clearing with
// the key controls), the prepared drawing's load and the toy's unload.
#include <initializer_list>

#include "src/title/camera.h"
#include "src/title/drawing_toy.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "src/title/input_history.h"
#include "src/title/sound_bank.h"
#include "src/title/title_screen_services.h"
#include "src/title/toy_internal.h"

namespace title {

namespace {

// Runs the toy for one frame: Step moves the step cursor and the scale tween, passes the frame to
// the intro, drawing, play or clearing code, and recounts the set's totals. Drawing ends by asking
// for kToyDrawn, which does no work here and is watched by DrawStep; clearing goes on to play by
// itself. The steps share the drawing set, the display cursor and the pen and key histories.
// LoadPrepared and Unload do nothing without a toy record.
void refresh_totals(DrawingToyRecord* t) {
    DrawingSet* set = t->set;
    t->total_points = set->TotalPoints();
    t->total_time = set->TotalTime();
}

// True for a key that is down now and was up in the previous sample, so holding a key acts once.
bool newly(const KeyHistory* k, u16 keys) { return (k->buttons & ~k->previous & keys) != 0; }

// The key controls of drawing and play.
void read_keys(DrawingToyRecord* t) {
    KeyHistory* k = toy_keys();
    TouchHistory* touch = toy_touch();
    if (!k) return;
    Tween* tween = t->scale_tween;
    if (newly(k, Keys::kX | Keys::kUp)) {
        fx32& end = scalar_end(tween);
        // The target climbs 0, 2048, 4096 and stays at the top; a value off these steps goes back
        // to 0. The tween restarts and the sound plays even when the target doesn't change.
        end = end == 0 ? 2048 : end == 2048 ? 4096 : end == 4096 ? 4096 : 0;
        toy_start_scale_tween(t);
        SoundBank::Play(35);
    }
    if (newly(k, Keys::kB | Keys::kDown)) {
        fx32& end = scalar_end(tween);
        if (end == 4096) end = 2048;
        else if (end == 2048) end = 0;
        toy_start_scale_tween(t);
        SoundBank::Play(34);
    }
    if (newly(k, Keys::kL | Keys::kR)) {
        // A missing overlay counts as not opaque, so the keys then ask to brighten.
        const bool opaque = DrawingToy::Billboards().overlay && DrawingToy::Billboards().overlay->alpha >= kToyOpaque;
        StateCursor_Ask(t->display, opaque ? kToyDim : kToyBrighten);
        SoundBank::Play(opaque ? 41 : 42);
    }
    const s16 shown = t->display->current;
    // Undo and redo wait until the pen is up, the drawing is unlocked and no earlier undo or redo
    // flash is showing.
    const bool may = (!touch || !touch->current.touching) && !Engine::GetFlag(0) && !t->locked &&
                     shown != kToyUndoFlash && shown != kToyRedoFlash;
    DrawingSet* set = t->set;
    if (newly(k, Keys::kY | Keys::kLeft) && may && set->stroke_count > 0) {
        toy_undo(t);
        StateCursor_Ask(t->display, kToyUndoFlash);
        SoundBank::Play(32);
    }
    // The limit is the stroke count after the last committed stroke: with 2 strokes and a limit of
    // 3 one redo is open, and committing a new stroke closes it by setting the limit to the new
    // count.
    if (newly(k, Keys::kA | Keys::kRight) && may && set->stroke_count < t->redo_limit) {
        toy_redo(t);
        StateCursor_Ask(t->display, kToyRedoFlash);
        SoundBank::Play(33);
    }
}

// Step 2: touches become strokes.
void step_drawing(DrawingToyRecord* t, bool entered) {
    DrawingSet* set = t->set;
    TouchHistory* touch = toy_touch();
    if (entered) {
        set->Reproject();
        // Locked keeps the drawing already in the set on view until the first fresh touch, which
        // clears it.
        t->locked = 1;
        t->colour_blend = 4096;
        t->figure_scale = 2048;
        scalar_end(t->scale_tween) = 2048;
        ++t->play_count;
        StateCursor_Ask(t->display, kToyShown);
    }
    if (!touch) return;
    const bool down = touch->current.touching, was_down = touch->previous.touching;
    // Needs a new press after at least two released frames, so a pen still down from before can't
    // wipe the drawing. The code below runs in the same frame, so this touch also starts the first
    // stroke.
    if (t->locked && down && !was_down && touch->released_frames >= 2 && !Engine::GetFlag(0)) {
        set->Clear(false);
        t->locked = 0;
        t->redo_limit = 0;
    }
    // Time within the stroke in 20.12 frames, held at 0 until the recording has a point. It also
    // advances on skipped samples, so the next recorded point keeps the pause: a position of 12288
    // is passed to Record as 3.
    t->replay_position = set->recording && set->recording->count > 0 ? t->replay_position + 4096 : 0;
    const s16 shown = t->display->current;
    if (!t->locked && !Engine::GetFlag(0) && shown != kToyUndoFlash && shown != kToyRedoFlash) {
        if (down) {
            Stroke* rec = set->recording;
            const s32 mx = touch->delta_x, my = touch->delta_y;
            bool skip = false;
            // Drops a slow pen's jitter: the move must be under 16 pixels and the pen within 2
            // pixels of the recorded one. Offsets 1 and 1 give 2 and are skipped; 2 and 1 give 5
            // and are recorded.
            if (rec && rec->count > 1 && mx * mx + my * my < 16 * 16) {
                const s32 dx = static_cast<s32>(touch->current.x) - toy_recorded_pixel(set, 0);
                const s32 dy = static_cast<s32>(touch->current.y) - toy_recorded_pixel(set, 1);
                skip = dx * dx + dy * dy <= 2 * 2;
            }
            if (skip) {
                touch->flags |= 1;
            } else {
                const u32 r = set->Record(touch->current.x, touch->current.y,
                                                 static_cast<u32>(t->replay_position >> 12));
                SoundBank::StylusSpeed(mx, my);
                // Result 2 ends the drawing with the pen still down, so the stroke is committed
                // here without waiting for the release.
                if (r == 2) {
                    set->Commit();
                    t->replay_position = 0;
                    StateCursor_Ask(t->step, kToyDrawn);
                } else if (r == 1) {
                    touch->countdown = 0;
                }
            }
        } else if (touch->released_frames == 1) {
            const u32 before = set->stroke_count;
            const u32 r = set->Commit();
            // Only a commit that really added a stroke moves the redo limit; otherwise strokes
            // that could be redone stay available.
            if (set->stroke_count > before) {
                t->redo_limit = set->stroke_count;
                t->replay_position = 0;
                touch->flags |= 1;
            }
            if (r == 2) StateCursor_Ask(t->step, kToyDrawn);
        }
    }
    read_keys(t);
}

// Step 4: grab and drag, then the idle animations.
void step_play(DrawingToyRecord* t) {
    DrawingSet* set = t->set;
    TouchHistory* touch = toy_touch();
    DrawingToy::Squash();
    read_keys(t);
    if (touch) {
        const bool down = touch->current.touching;
        if (down && touch->held_frames >= 1 && !Engine::GetFlag(0)) {
            t->spring_row = 0;
            if (const TitleCamera* camera = title_engine_camera(0).get()) {
                Vec3 at{};
                camera->ScreenToWorld(static_cast<fx32>(touch->current.x) << 12,
                                           static_cast<fx32>(touch->current.y) << 12, camera->distance, &at);
                // Picks once, at the start of the hold, because Drag on this and later frames
                // works on what was picked.
                if (touch->held_frames == 1) {
                    DrawingSet::Pick(set, &at, false);
                    const u32 n = t->play_count;
                    // Every third play count has its own sound, in turn 38, 39 and 40: count 5
                    // gives 39, count 4 gives 37.
                    SoundBank::Play(n % 3 == 2 ? (n % 9 == 2 ? 38 : n % 9 == 5 ? 39 : 40) : 37);
                }
                set->Drag(&at);
            }
        } else if (!down && touch->released_frames == 0) {
            const u32 held = touch->held_frames;
            if (held > 5) {
                if (set->grabbed_stroke >= 0) {
                    if (set->stroke_count > 1) set->RestAll(0);
                    // Hold time beyond 5 frames as a 20.12 share of 295: 64 frames give 59 * 4096
                    // / 295 = 819, and 300 or more give the full 4096.
                    fx32 blend = static_cast<fx32>((static_cast<s64>(held - 5) << 12) / 295);
                    if (blend > 4096) blend = 4096;
                    DrawingSet::Relax(set, static_cast<u32>(set->grabbed_stroke), blend);
                }
            } else {
                // A touch of 5 frames or fewer counts as a tap and resets the toy instead of
                // relaxing a stroke.
                DrawingToy::Reset(0, 0, 0);
            }
            // The grab is dropped after taps and holds alike, and only after Relax has used the
            // stroke's index.
            set->grabbed_stroke = -1;
            set->grabbed_point = -1;
            set->grab_offset = {};
        }
    }
    KeyHistory* k = toy_keys();
    const bool busy = (touch && touch->current.touching) || (k && k->buttons);
    t->idle_frames = busy ? 0 : t->idle_frames + 1;
    DrawingToy::IdleAnimate();
}

// Step 5: the figure settles while the overlay fades.
void step_clearing(DrawingToyRecord* t, bool entered) {
    DrawingSet* set = t->set;
    ToyBillboards& b = DrawingToy::Billboards();
    if (entered) {
        set->Commit();
        set->Centre(&set->grab_point);
        DrawingSet::Settle(set);
        set->FitBox();
        StateCursor_Ask(t->motion, 0);
        StateCursor_Ask(t->wobble, 0);
        // Starts the idle count at kToyIdleFrames instead of 0, so the figure needn't wait through
        // a quiet spell first.
        t->idle_frames = kToyIdleFrames;
        b.open = 4096;
        StateCursor_Ask(t->display, kToyBrighten);
    }
    // The overlay starts to fade only once the background behind it is opaque.
    if (b.background && b.overlay && b.background->alpha >= kToyOpaque) {
        if (b.overlay->alpha > 0) b.overlay->alpha -= 4096;
        // Colour follows the fade: from an alpha of 126976, one step leaves 122880 and a blend of
        // 3963, and 31 steps reach 0.
        t->colour_blend = b.overlay->alpha / 31;
        if (b.overlay->alpha <= 0) {
            b.overlay->alpha = 0;
            StateCursor_Ask(t->step, kToyPlay);
            StateCursor_Ask(t->display, kToyWaiting);
        }
    }
    DrawingToy::IdleAnimate();
}

}  // namespace

// Frees what the record points to before the record itself, then clears the global pointer so that
// Get returns null. The billboards live outside the record, so their pointers are nulled one by
// one.
void DrawingToy::Unload() {
    DrawingToyRecord* t = Get();
    if (!t) return;
    if (t->set) DrawingSet::Delete(t->set);
    for (StateCursor* c : {t->step.get(), t->display.get(), t->motion.get(), t->wobble.get()})
        if (c) Engine::Free(c);
    if (t->scale_tween) Engine::Free(t->scale_tween.get());
    ToyBillboards& b = DrawingToy::Billboards();
    for (P32<Billboard>* p : {&b.background, &b.overlay, &b.bar, &b.backing}) {
        if (*p) Billboard::Delete(p->get());
        *p = nullptr;
    }
    Engine::Free(t);
    toy_set(nullptr);
}

void DrawingToy::LoadPrepared(u32 face) {
    DrawingToyRecord* t = Get();
    TitleEngineRecord* e = title_engine();
    ToyTables tables{};
    if (!t || !title_toy_tables(&tables)) return;
    const u32 f = face > 1 ? 0 : face;
    u8 dummy = 0;
    // A reference, so the advance below is kept in the title's record and the next load takes the
    // next variant; without that record it lands in the dummy and variant 0 is used.
    u8& variant = e ? e->face.variants[f] : dummy;
    if (variant > 2) variant = 0;
    const PreparedDrawing& d = tables.prepared[f][variant];
    if (d.count && d.lengths && d.xs && d.ys && d.values)
        t->set->Load(d.count, d.lengths, d.xs, d.ys, d.values, d.format);
    // Must come before the variant advances, as it depends on the one just loaded.
    t->replay_length = f == 0 && variant == 2 ? 180 : 120;
    variant = static_cast<u8>((variant + 1) % 3);
    refresh_totals(t);
}

void DrawingToy::Step() {
    DrawingToyRecord* t = Get();
    if (!t) return;
    t->step->Step();
    // Read after the cursor has moved, so a step's entry work runs on its frame 0.
    const bool entered = t->step->frames == 0;
    t->scale_tween->StepScalar();
    switch (t->step->current) {
        case kToyIntro:
            if (Intro(t->step->frames)) StateCursor_Ask(t->step, kToyDrawing);
            break;
        case kToyDrawing: step_drawing(t, entered); break;
        case kToyPlay: step_play(t); break;
        case kToyClearing: step_clearing(t, entered); break;
        default: break;
    }
    refresh_totals(t);
}

}  // namespace title
