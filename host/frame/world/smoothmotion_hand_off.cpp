// The world render's hand-off entries to SmoothMotion: whether blending runs for
// the tick, and the tick's own picture.
#include "host/frame/frame_loop_services.h"
#include "render/smoothmotion/smoothmotion.h"

int smoothmotion_active() { return smoothmotion_possible(); }

// The pump's slots pass their deadline; a slot that comes here had no room for a
// blend. The frame loop's own hand-off passes 0.
void smoothmotion_present_end(int* presented, u64 deadline) {
    if (deadline != 0) smoothmotion_note_no_room();
    smoothmotion_present_plain(presented);
}
