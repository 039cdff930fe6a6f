// render/present: how a finished picture reaches the window. The graphics-card
// path (OpenGL 3.3 core: the picture uploaded into a texture and drawn as one
// quad with a nearest, smooth or sharp filter) with its process-wide device,
// shared with the 3D engine's card raster; the software path that draws into
// the window's own surface whenever the card path declines; the GPU timer and
// the test paths beside them (offscreen check, rect check, swap probe, address
// report). May call the platform layer, host/settings, the picture geometry
// (render/picture), the window and layout (render/window) and the host arena's
// query (hal/memory).
//
// Start: the card path sets itself up on its first picture (at most once per
// run); the device is created on first use; the software path's update thread
// on its first handed update. Stop: exit hooks print the summaries, join the
// update thread and release every object. State: process-wide statics of the
// units here, main thread only, except the update thread's hand-off (its own
// lock). No registers are hooked.
//
// The card path presents to a window only on a device that draws in hardware:
// on a software renderer (Mesa's llvmpipe and its kind) the window's own
// surface shows the picture sooner, so the card path stands aside for the run
// with one line saying so, unless VORNAX_PRESENT_DEVICE=warp asks for the
// software device by name. PresentBackend 0 keeps to the software path.
//
// The picture hand-off calls, per picture: gpu_timer_collect; then
// present_offscreen when present_offscreen_active(); else, with the letterboxed
// rectangle of layout_fit_rect, present_picture when present_gpu_active(), and
// present_software when that declines (or the card path is off); then
// layout_publish_present with the rectangle.
#pragma once

#include "hosting/types.h"

// Presents one picture through the graphics card: pixels with their row stride,
// the source size, the destination rectangle inside the client area, the client
// size, the tick budget in ms and the FrameRate setting. False when the path is
// off, has failed, or fails now: the caller then draws the same picture with
// present_software.
bool present_picture(void* window, const u32* pixels, int stride, int source_w, int source_h, int x, int y, int w,
                     int h, int client_w, int client_h, double budget_ms, int frame_rate);
// The backend setting is on and the card path has not failed.
bool present_gpu_active();

// The software path: the four bars around the rectangle black, the picture
// stretched into it (nearest, or smooth with `smooth`), then shown: handed to
// the update thread, or shown at once where there is none. A window nothing
// shows (hidden, minimised, or on the dummy or offscreen driver) is left
// untouched and the call succeeds. False when there is no window, its surface
// would not come, or the update failed.
bool present_software(void* window, const u32* pixels, int stride, int source_w, int source_h, int x, int y, int w,
                      int h, bool smooth);

// The software path's window update, off the game thread where the window
// system allows it (X11): present_update_hand hands the update of a window
// whose surface holds the picture to the update thread (started on first use)
// and returns at once; false when the caller must update the window itself
// (no update thread here, or the last handed update failed). Before anything
// touches a window's surface or presents another way, present_update_wait
// waits for the update in flight to return.
void present_update_wait();
bool present_update_hand(void* window);
// The last handed update: when it was handed and when it returned (monotonic
// ns; 0 while in flight), and whether it succeeded.
struct PresentUpdateTimes {
    u64 handed_ns;
    u64 shown_ns;
    bool ok;
};
PresentUpdateTimes present_update_times();

// The software path's stretch alone, into a buffer of dst_w x dst_h pixels
// (rows of dst_w): nearest, or smooth with `smooth`. False when a size is
// empty or the smooth stretch would not run.
bool present_software_stretch(const u32* pixels, int stride, int source_w, int source_h, u32* dst, int dst_w, int dst_h,
                              bool smooth);

// The shared device: choice 1 software only ("WARP"), 0 hardware only, negative
// hardware then software. Created on the first call; true when one exists.
bool present_get_device(int choice);
// The configured device choice (VORNAX_PRESENT_DEVICE).
int present_device_choice();
// Makes the device's context current (on the window it last drew to, or
// headless); false without a device.
bool present_device_make_current();
bool present_device_get();
const char* present_adapter_name();
double present_device_ms();
bool present_device_failed();
// The context's version as major x 16 + minor (4.5 -> 0x45).
unsigned present_feature_level();
bool present_device_is_warp();
// Whether an OpenGL renderer's name is one that draws in software (Mesa's
// llvmpipe and its kind).
bool present_renderer_is_software(const char* name);
// Called by the window before the desktop's OpenGL library loads: a software
// device choice must be made before then.
void present_prepare_window_system();

// Marks the card path failed for the run; prints its one line the first time.
void present_fail(const char* reason, bool has_code, unsigned code);

// ---- GPU timer ----
void gpu_timer_begin(int span);
void gpu_timer_end(int span);
void gpu_timer_collect();
bool gpu_timer_totals(double* total_ms, double* span0_ms, double* span1_ms, u64* measured, u64* dropped);
void gpu_timer_release();

// ---- Test paths ----
bool present_offscreen_active();
bool present_offscreen(const u32* pixels, int stride, int source_w, int source_h);
// The CPU reference of the shaders: the destination pixel (x, y) of a
// destination of dw x dh drawn from the source with the filter.
u32 present_reference_sample(const u32* source, int stride, int sw, int sh, int x, int y, int dw, int dh, int filter);
void present_rect_check(int source_w, int source_h);
void present_swap_probe(const u32* pixels, int stride, int w, int h);
void present_address_report(const char* stage);
