/*
 * Fills one shared slot table, g_camera, with thin functions that cast the untyped process pointer
 * to Camera and forward to its slot bodies. camera_seat lays down the base defaults and then
 * overrides the camera's own entries; camera_gated_seat afterwards swaps two of them for versions
 * that wait for a whole frame. Apart from the table, the layout check compares linked addresses
 * with fixed distances and reports to stderr.
 */
#include "hosting/seats/camera_seat.h"

#include <cstdio>

#include "hosting/seats/stage_camera_services.h"
#include "platform/fatal.h"
#include "src/framework/fbase.h"

namespace {

using namespace slot;

ProcessSeat g_camera;

Camera* as_camera(void* self) { return static_cast<Camera*>(self); }

// Neither trap returns a value, so both rely on fatal not coming back.
s32 trap13(void*, u32, Heap*) { fatal("FATAL: Camera vtable slot 13 trap\n"); }
s32 trap14(void*, u32, Heap*) { fatal("FATAL: Camera vtable slot 14 trap\n"); }

s32 init(void* self) { return Camera_InitResources(as_camera(self)); }
s32 cleanup(void* self) { return Camera_CleanupResources(as_camera(self)); }
s32 behavior(void* self) { return Camera_Behavior(as_camera(self)); }
s32 render(void* self) { return Camera_Render(as_camera(self)); }

// A skipped frame reports 1 and leaves the camera untouched.
s32 gated_behavior(void* self) {
    if (!k1_whole_frame_raised()) return 1;
    return Camera_Behavior(as_camera(self));
}
s32 gated_render(void* self) {
    if (!k1_whole_frame_raised()) return 1;
    const s32 r = Camera_Render(as_camera(self));
    // The hook runs after the camera has rendered, and the camera's own result is still what gets
    // returned.
    if (hostcam_render_hook_installed()) hostcam_render_hook(self);
    return r;
}

}  // namespace

const ProcessSeat& camera_table() { return g_camera; }

void camera_seat() {
    ProcessSeat& t = g_camera;
    // dBase_c's words: its AfterInitResources (2), fBase_c's 4, 5, 7 and 10, the
    // census wrapper over the dBase_c destructor (16) and its deleting form (17).
    dbase_seat_defaults(t);
    t.put<InitResources>(&init);
    t.put<BeforeInitResources>(returns<BeforeInitResources, true>);
    t.put<CleanupResources>(&cleanup);
    t.put<Behavior>(&behavior);
    t.put<AfterBehavior>(empty<AfterBehavior>);
    t.put<Render>(&render);
    t.put<AfterRender>(empty<AfterRender>);
    t.put<OnPendingDestroy>(empty<OnPendingDestroy>);
    t.put<Virtual34>(&trap13);
    t.put<Virtual38>(&trap14);
    t.put<OnHeapCreated>(returns<OnHeapCreated, true>);
}

// Call this after camera_seat, which would put the ungated pair back.
void camera_gated_seat() {
    g_camera.put<Behavior>(&gated_behavior);
    g_camera.put<Render>(&gated_render);
}

// ---- The camera layout ----

int camera_layout_check() { return camera_layout_check(camera_image_layout()); }

// Returns 1 for a good layout and also when nothing is hosted; a failed test clears ok but lets
// the later ones run, so one call reports every mismatch.
int camera_layout_check(const CameraLayout& l) {
    if (!l.hosted) return 1;
    int ok = 1;
    const u32 linked = l.mode_end - l.mode_start;
    if (linked != l.mode_expected) {
        std::fprintf(stderr, "  [cam] MODE TABLE NOT CONTIGUOUS: %u bytes linked, %u expected\n", linked,
                     l.mode_expected);
        ok = 0;
    }
    if (l.marker_a != 400 || l.marker_b != 960) {
        std::fprintf(stderr, "  [cam] MODE TABLE ORDER WRONG: +%d / +%d\n", l.marker_a, l.marker_b);
        ok = 0;
    }
    const u32 base = l.piece[0];
    if (l.piece[3] - base != 16 || l.piece[6] - base != 40 || l.piece[8] - base != 112 ||
        l.comms[5] - l.comms[0] != 16) {
        std::fputs("  [cam] COMMS BLOCKS NOT CONTIGUOUS\n", stderr);
        ok = 0;
    }
    if (l.record_end - base != 576) {
        std::fputs("  [cam] COMMS RECORD RUN IS NOT SIXTEEN WIDE\n", stderr);
        ok = 0;
    }
    return ok;
}

