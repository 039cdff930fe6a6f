// host/frame/present: the picture hand-off, the one way every finished picture
// reaches the window: the frame loop once per tick, the pacer for pending and
// repeated pictures, the window's paint and size events. It presents the
// current picture (the stacked image or the host picture, or an alternate one
// a scene run set) through the graphics card when that path is active, else
// through the software path into the window's own surface, letterboxed into
// the client area. Calls render/present, render/window, host/frame/stats and
// diag/perf.
//
// Start: picture_hand_off_context (start-up, once the window exists). Stop:
// none. No registers are hooked. State: the window and surface of the context
// (present_context.cpp), the alternate picture (picture_hand_off.cpp) and the
// milestones (picture_hand_off.cpp); process-wide, main thread only.
#pragma once

#include "hosting/types.h"

// An alternate picture a scene run presents instead of the current one.
struct AlternatePicture {
    const u32* pixels;
    int stride;  // in pixels
    int width;
    int height;
};

// Presents the current picture, inside the frame-stage timing when it is on,
// and reports the run's first picture.
void picture_hand_off();
// The presentation itself.
void present_picture_now();
// Records the window and its surface.
void picture_hand_off_context(void* window, void* surface);
void* picture_hand_off_window();
// Makes `picture` (an AlternatePicture, or null for none) the one presented;
// returns the previous one.
void* picture_alternate_set(void* picture);
const AlternatePicture* picture_alternate();
// The kind of run the first-picture milestone names: 0 level, 1 scene.
void picture_hand_off_run_kind(int kind);
// -1 while unknown.
int picture_hand_off_run_kind_get();

// The destination of a picture of source_w x source_h inside a client area:
// the largest rectangle of the picture's aspect, centred (all zero when a
// size is 0 or less).
struct PresentTarget {
    int x, y, width, height;
};
PresentTarget present_target(int client_w, int client_h, int source_w, int source_h);

// The pace divider the pacer last used (1..4; 2 until it has run): the
// graphics-card path's tick budget is the divider x 16.65 ms.
void picture_pace_note(int divider);
int picture_pace_divider();

// Test hook: forgets the milestones.
void picture_hand_off_reset_for_test();
