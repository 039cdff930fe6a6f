// The drawing toy's load and its drawing (the display states, the fades and
// flashes, the markers and the capacity gauge). The controller's step, the
// prepared drawing and the unload are in toy_step.cpp: the title's older tests
// give their own load and draw.
#include "src/title/drawing_toy.h"

#include <cstdio>
#include <initializer_list>

#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "src/title/input_history.h"
#include "src/title/sound_bank.h"
#include "src/title/title_screen_services.h"
#include "src/title/toy_internal.h"

namespace title {

namespace {

// Builds the toy's record, set, cursors, tween and billboards on the first load, then draws
// whichever state the display cursor is in. Load picks the starting state and the lock. Draw steps
// the cursor, runs that state's replay, fade or flash, and asks the cursor for the next state when
// it is done. DrawMarkers shows the background and overlay with the alphas that Draw sets, and
// adds a gauge of the capacity left. A billboard pointer may be null, so it is tested before use.
constexpr u16 kFigureColour = 23016, kFlashColour = 6367;

// Null when there is no memory, which the callers accept. x and y are 20.12 while w and h are
// whole units: 256 by 256 at (128 << 12, 96 << 12) is centred on a 256 by 192 screen.
Billboard* make_billboard(u16 polygon, fx32 x, fx32 y, u16 w, u16 h) {
    Billboard* b = Billboard::New(1);
    if (!b) return nullptr;
    b->polygon_id = polygon;
    b->x = x;
    b->y = y;
    b->width = w;
    b->height = h;
    b->alpha = 0;
    return b;
}

// A 15-bit colour blended from a to b by t (0..4096).
u16 blend_colour(u16 a, u16 b, fx32 t) {
    u16 out = 0;
    for (int shift = 0; shift < 15; shift += 5) {
        const s32 ca = (a >> shift) & 31, cb = (b >> shift) & 31;
        // Each 5-bit channel moves on its own, so no carry crosses into its neighbour. From 0 to
        // 23016 (channels 8, 15, 22) at t = 2048 the result has channels 4, 7, 11. A t outside
        // 0..4096 could leave 0..31 and be wrapped by the mask.
        out |= static_cast<u16>((ca + ((cb - ca) * t >> 12)) & 31) << shift;
    }
    return out;
}

void draw_strokes(const DrawingToyRecord* t, bool all) {
    // The width is 20.12 and follows the figure's scale: 192.0 at scale 0, 512.0 at scale 4096.
    const fx32 width = 192 * 4096 + (512 - 192) * t->figure_scale;
    const u16 colour = blend_colour(0, kFigureColour, t->colour_blend);
    if (all)
        t->set->DrawAll(width, colour, 31);
    else
        t->set->Draw(width, colour, 31);
}

void rise(Billboard* b, fx32 limit) {
    if (!b) return;
    const s32 a = b->alpha >> 12;
    // Uneven steps on a 20.12 alpha: from 0, 11 calls of 2000 reach level 5, then 150 calls of 400
    // reach level 20, then it climbs by 3000 a call up to the limit.
    b->alpha += a < 5 ? 2000 : a < 20 ? 400 : 3000;
    if (b->alpha > limit) b->alpha = limit;
}

}  // namespace

void DrawingToy::Load(u32 mode, u32 face) {
    DrawingToyRecord* t = Get();
    if (!t) {
        ToyTables tables{};
        // An empty row table is refused too, because row 0 is handed to the set below.
        if (!title_toy_tables(&tables) || !tables.params || !tables.spring_rows || tables.spring_row_count == 0) {
            std::fputs("[title] drawing toy: the game data holds no toy tables; the toy is not loaded\n", stderr);
            return;
        }
        t = static_cast<DrawingToyRecord*>(Engine::AllocZeroed(sizeof(DrawingToyRecord)));
        if (!t) return;
        // Registered before its parts are made, so that Unload, which takes no argument, can find
        // the half-built record if one of them fails.
        toy_set(t);
        t->set = DrawingSet::New(kToyStrokeLimit, kToyPointLimit, kToyRecordingCapacity,
                                 title_engine_camera(0).get(), tables.params, &tables.spring_rows[0]);
        t->step = StateCursor::New(0);
        t->display = StateCursor::New(-1);
        t->motion = StateCursor::New(0);
        t->wobble = StateCursor::New(0);
        t->scale_tween = Tween::NewScalar(&t->figure_scale);
        ToyBillboards& b = DrawingToy::Billboards();
        b.background = make_billboard(24, 128 << 12, 96 << 12, 256, 256);
        b.overlay = make_billboard(23, 128 << 12, 96 << 12, 256, 256);
        b.bar = make_billboard(25, 0, 0, 72, 8);
        b.backing = make_billboard(26, 0, 0, 72, 8);
        if (b.background) b.background->depth = -205055;
        if (b.overlay) b.overlay->depth = -204800;
        if (b.bar) {
            b.bar->flags |= 2;
            b.bar->colour_pairs[0][0] = 0x7F8A, b.bar->colour_pairs[0][1] = 0x6E02;
            b.bar->colour_pairs[1][0] = 0x6E02, b.bar->colour_pairs[1][1] = 0x7F8A;
        }
        if (b.backing) {
            b.backing->flags |= 1;
            b.backing->colour = 10570;
            b.backing->alpha = 5 << 12;
        }
        // Fully open: DrawMarkers then draws the overlay with no shift.
        b.open = 4096;
        AttractTracker() = -1;
        // The billboards are left out of this test: without them the toy still loads and the
        // drawing code skips them.
        if (!t->set || !t->step || !t->display || !t->motion || !t->wobble || !t->scale_tween) {
            std::fputs("[title] drawing toy: out of memory; the toy is not loaded\n", stderr);
            Unload();
            return;
        }
    }
    // Reached on a later load as well, where the existing record is kept and just the lock, the
    // colour and the display state are set again.
    if (mode == 0) {
        t->locked = 1;
        t->colour_blend = 4096;
        t->display->Reset(kToyFadeIn);
    } else {
        t->locked = 0;
        t->colour_blend = 0;
        t->display->Reset(kToyReplay);
        LoadPrepared(face);
    }
}

void DrawingToy::Draw() {
    DrawingToyRecord* t = Get();
    if (!t) return;
    t->display->Step();
    // Read after the cursor's step, so frame 0 marks a state's first draw, where the cases below
    // set up their starting values.
    const bool entered = t->display->frames == 0;
    ToyBillboards& b = DrawingToy::Billboards();
    DrawingSet* set = t->set;
    const u32 n = t->display->frames;
    switch (t->display->current) {
        case kToyReplay:
        case kToyReplaySlow: {
            // The replay clock runs through each stroke's point values at the
            // total time over the replay's length a frame, one value at least.
            if (entered) {
                t->replay_position = 0;
                set->replay_stroke = 0;
                set->replay_point = 0;
            }
            const u32 per = t->display->current == kToyReplay ? t->replay_length : 360;
            // A total time of 720 over 360 frames gives 8192, two values a frame; a total of 180
            // would give 2048 and is raised to 4096, so a short drawing ends early. A length of 0
            // also gives 4096 instead of dividing by zero.
            fx32 advance = per ? static_cast<fx32>((static_cast<s64>(t->total_time) << 12) / per) : 4096;
            if (advance < 4096) advance = 4096;
            t->replay_position += advance;
            const u32 r = set->Replay(static_cast<u32>(t->replay_position) >> 12);
            if (r == 1) t->replay_position = 0;  // each stroke's values start again
            if (t->display->current == kToyReplay) rise(b.background, kToyOpaque);
            // A missing background counts as opaque; otherwise the replay would wait for it
            // forever.
            const bool opaque = !b.background || b.background->alpha >= kToyOpaque;
            if (r == 2 && (t->display->current == kToyReplaySlow || opaque)) {
                // The slow replay leaves the lock as it is. Since kToyWaiting sends a locked toy
                // back to the slow replay, that pair repeats until the lock is lifted elsewhere.
                if (t->display->current == kToyReplay) t->locked = 0;
                StateCursor_Ask(t->display, kToyWaiting);
            }
            draw_strokes(t, false);
            break;
        }
        case kToyFadeIn:
            if (entered) {
                if (b.background) b.background->alpha = 0;
                if (b.overlay) b.overlay->alpha = 0;
                b.open = 4096;
            }
            // Rises evenly to level 12 over 40 frames: frame 20 gives level 6. The cap on n holds
            // it there while the cursor changes state.
            if (b.overlay) b.overlay->alpha = static_cast<fx32>((12 << 12) * static_cast<s64>(n < 40 ? n : 40) / 40);
            if (n >= 40) StateCursor_Ask(t->display, kToyShown);
            break;
        case kToyDim:
            if (entered && b.background) b.background->alpha = 0;
            // One whole level a frame down to 12, so an overlay at level 20 takes 8 frames. With
            // no overlay the next state is asked for at once.
            if (b.overlay && b.overlay->alpha > (12 << 12)) b.overlay->alpha -= 4096;
            if (!b.overlay || b.overlay->alpha <= (12 << 12)) StateCursor_Ask(t->display, kToyShown);
            if (!t->locked) draw_strokes(t, true);
            break;
        case kToyBrighten:
            if (b.overlay && b.overlay->alpha < kToyOpaque) b.overlay->alpha += 4096;
            if (!b.overlay || b.overlay->alpha >= kToyOpaque) {
                if (b.background) b.background->alpha = kToyOpaque;
                StateCursor_Ask(t->display, kToyShown);
            }
            if (!t->locked) draw_strokes(t, true);
            break;
        case kToyUndoFlash:
        case kToyRedoFlash: {
            const bool undo = t->display->current == kToyUndoFlash;
            const fx32 k = static_cast<fx32>((static_cast<s64>(n < 15 ? n : 15) << 12) / 15);
            // An undo flashes the stroke just past the counted ones, a redo the last counted one:
            // with a count of 3 these are indexes 3 and 2. The zero test keeps the unsigned
            // subtraction from wrapping.
            const u32 stroke = undo ? set->stroke_count : (set->stroke_count ? set->stroke_count - 1 : 0);
            const u16 colour = blend_colour(0, kFigureColour, t->colour_blend);
            const u16 flash = blend_colour(kFlashColour, colour, k);
            // The undone stroke fades out and the redone one fades in, while both go from the
            // flash colour to the figure's colour. At n = 5, k is 1365, giving alpha 20 for undo
            // and 10 for redo.
            const u32 alpha2 = static_cast<u32>((31 * (undo ? 4096 - k : k)) >> 12);
            const fx32 width = 192 * 4096 + (512 - 192) * t->figure_scale;
            set->DrawHighlighted(width, colour, 31, stroke, flash, alpha2);
            if (n >= 15) {
                StateCursor_Ask(t->display, kToyShown);
                if (TouchHistory* touch = toy_touch()) touch->flags |= 1;
            }
            break;
        }
        case kToyShown:
            if (b.background) b.background->alpha = kToyOpaque;
            if (!t->locked) draw_strokes(t, true);
            break;
        case kToyWaiting:
            if (t->locked) StateCursor_Ask(t->display, kToyReplaySlow);
            if (!t->locked) draw_strokes(t, true);
            break;
        default: break;
    }
}

void DrawingToy::DrawMarkers(const TitleCamera* camera) {
    DrawingToyRecord* t = Get();
    ToyBillboards& b = DrawingToy::Billboards();
    if (!t || !camera) return;
    if (b.open <= 4096 && b.background && b.overlay) {
        // The overlay slides by up to 256 units as it opens: open = 2048 gives a shift of 128.0,
        // to the right for intro kind 0 and toward smaller y for kind 3. Other kinds leave it
        // centred.
        const fx32 shift = 256 * (4096 - b.open);
        b.overlay->x = (128 << 12) + (t->intro_kind == 0 ? shift : 0);
        b.overlay->y = (96 << 12) - (t->intro_kind == 3 ? shift : 0);
        if (const TitleCamera* item = title_engine_camera(1).get()) {
            b.background->Project(item);
            b.overlay->Project(item);
        }
        Billboard::Draw(b.background);
        Billboard::Draw(b.overlay);
    }
    Billboard* item = title_touch_item_billboard(5);
    if (!item || title_touch_item_motion_state(5) == 1 || !b.bar || !b.backing) return;
    const DrawingSet* set = t->set;
    fx32 g = 0;
    if (!t->locked) {
        // The gauge follows whichever limit is nearer: 250 of 500 points is 2048 and 150 of 200
        // strokes is 3072, so g is 3072. While locked, g stays 0 and the bar is full.
        const fx32 by_points = static_cast<fx32>((static_cast<s64>(set->points_in_use) << 12) / kToyPointLimit);
        const fx32 by_strokes = static_cast<fx32>((static_cast<s64>(set->stroke_count) << 12) / kToyStrokeLimit);
        g = by_points > by_strokes ? by_points : by_strokes;
    }
    // 36 is half the bar's width of 72, so moving the centre while shrinking keeps the right edge
    // in place. At g = 3072 the bar is 18 wide with its centre 27 to the right, which still ends
    // at 36.
    b.bar->x = item->x + 36 * g;
    b.bar->y = item->y;
    b.bar->scale_x = 4096 - g;
    b.bar->depth = item->depth - 16;
    b.backing->x = item->x;
    b.backing->y = item->y;
    b.backing->depth = item->depth - 255;
    b.bar->Project(camera);
    b.backing->Project(camera);
    Billboard::Draw(b.backing);
    Billboard::Draw(b.bar);
}

// The toy's display state and lock as the engine's items and draw pass read
// them.
u32 DrawingToy::DisplayState() {
    const DrawingToyRecord* t = Get();
    // With no toy this gives 0, the same value as kToyReplay, so the result alone does not tell
    // whether a toy is loaded.
    return t && t->display ? static_cast<u32>(t->display->current) : 0;
}
bool DrawingToy::Locked() {
    const DrawingToyRecord* t = Get();
    // No toy reads as locked.
    return !t || t->locked;
}

}  // namespace title
