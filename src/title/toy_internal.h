// What the drawing toy's controller and its motions share: the engine's input
// records, a state request, the figure-scale tween's start, undo and redo, the
// last recorded point and the cartridge's tables.
#pragma once

#include "src/title/drawing_toy.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "src/title/input_history.h"

namespace title {

// The toy's billboards' full alpha (31 in 20.12).
inline constexpr fx32 kToyOpaque = 31 << 12;

inline TouchHistory* toy_touch() {
    TitleEngineRecord* e = title_engine();
    return e ? e->touch.get() : nullptr;
}
inline KeyHistory* toy_keys() {
    TitleEngineRecord* e = title_engine();
    return e ? e->keys.get() : nullptr;
}
// Asks the cursor for a state (taken at its next step).
inline void StateCursor_Ask(StateCursor* c, s16 state) {
    if (c) c->requested = state;
}
// The figure-scale tween toward its end at 256 a step from the current scale.
inline void toy_start_scale_tween(DrawingToyRecord* t) {
    Tween* tw = t->scale_tween;
    tw->mode = Tween::kSpeed;
    tw->speed = 256;
    tw->start[0] = t->figure_scale;
    tw->state = Tween::kRunning;
}
// Undo hides the last stroke (its slot is kept); redo shows the next hidden one.
inline void toy_undo(DrawingToyRecord* t) { --t->set->stroke_count; }
inline void toy_redo(DrawingToyRecord* t) { ++t->set->stroke_count; }
// The last recorded point's pixel x (axis 0) or y (axis 1).
inline s32 toy_recorded_pixel(const DrawingSet* set, int axis) {
    const Stroke* r = set->recording;
    if (!r || r->count == 0) return 0;
    const fx32 v = axis == 0 ? r->xs[r->count - 1] : r->ys[r->count - 1];
    return v >> 12;
}
// The controller pointer's setter.
void toy_set(DrawingToyRecord* toy);
// The spring-constant row n (row 0 past the table's end); null without tables.
const DrawingConstants* toy_spring_row(u32 n);

}  // namespace title
