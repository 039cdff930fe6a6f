// Stand-ins for the presentation until it is built: no picture is handed off,
// and the current picture is a host static.

#include "host/frame/frame_loop_services.h"
#include "render/window/window.h"
#include "seams/weak.h"

namespace {
void* g_current_picture;
}  // namespace

WEAK void picture_hand_off_context(void*, void*) {}
WEAK void picture_hand_off() {}
WEAK void* picture_alternate_set(void* picture) {
    void* previous = g_current_picture;
    g_current_picture = picture;
    return previous;
}
