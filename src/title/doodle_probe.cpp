// The host's probe of the drawing toy: one line a frame on standard error
// while VORNAX_DOODLE_PROBE is set (whatever its value; read once).
#include <cstdio>

#include "host/settings/env_switch.h"
#include "src/title/drawing_toy.h"
#include "src/title/toy_internal.h"

namespace title {

// Prints one line of the drawing toy's state to standard error, or nothing when the switch was
// absent at the first call. With no toy it prints actor=NULL; a missing display, set or touch
// history prints as -999 or -1, so no null is followed. The label cap carries the stroke count,
// strokes the replay stroke and pending the replay point.
void DoodleProbe(int frame, const char* phase) {
    static const bool on = switch_present("VORNAX_DOODLE_PROBE");
    if (!on) return;
    const DrawingToyRecord* t = DrawingToy::Get();
    if (!t) {
        std::fprintf(stderr, "[doodle] %s f%-5d actor=NULL\n", phase, frame);
    } else {
        const DrawingSet* set = t->set;
        const TouchHistory* touch = toy_touch();
        std::fprintf(stderr,
                     "[doodle] %s f%-5d actor=%p view=%p animstate=%d mode=%d cap=%d strokes=%d pending=%d  trk{now=%d prev=%d rel=%d}\n",
                     phase, frame, static_cast<const void*>(t), static_cast<const void*>(set),
                     t->display ? t->display->current : -999, static_cast<int>(t->intro_kind),
                     set ? static_cast<int>(set->stroke_count) : -1, set ? set->replay_stroke : -1,
                     set ? set->replay_point : -1, touch ? touch->current.touching : -1,
                     touch ? touch->previous.touching : -1, touch ? static_cast<int>(touch->released_frames) : -1);
    }
    std::fflush(stderr);
}

}  // namespace title

// Global-scope entry, for callers that do not name the title namespace.
void doodle_probe(int frame, const char* label) { title::DoodleProbe(frame, label); }
