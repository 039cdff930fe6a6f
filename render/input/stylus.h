// The stylus: once per frame the left mouse button over the bottom screen's
// picture (the stacked bottom screen, the inset minimap or the composed
// star-save plates), a scripted probe, a touch the host injects or one that
// online play injects becomes the pen and point of the QV's touch screen,
// written to the game's touch state and handed to the touch-screen controller
// model (or the game's sample buffer).
//
// Start: none (the probe script is read on the first frame). Stop: none; the
// probe census prints at exit. Hooks: the game window's mouse events
// (host_key.h keeps the button and pointer). State: the pen, the press and
// logging state, the probe script and the injected touch, process-wide; main
// thread only.
#pragma once

#include "hal/boot/boot_services.h"
#include "render/twod/twod_services.h"

// The frame loop marks the frame right before the stylus runs; this turns on
// the corner filter of the improved minimap.
void touch_frame_mark();
// stylus_touch_frame, which decides and publishes this frame's stylus state:
// render/twod/twod_services.h.
// Holds a touch at (x, y) for the given number of frames.
void touch_inject(int x, int y, int frames);
// After the key words are written: the game's corner routine, then the first
// player's held and pressed camera bits ORed into the first key words. The
// camera is the game's current Camera (its flags word at +0x154), or null.
void camera_buttons_frame(void* camera);
// The count of stylus_touch_frame calls.
int stylus_frame_count();

// A probe entry: frames first..last, and a press at (x, y) when `press`.
struct TouchProbeEntry {
    int first, last;
    int x, y;
    bool press;
};
// Parses VORNAX_TOUCH_PROBE's syntax: "F[-G][:x[:y]]", comma-separated, at
// most 256 entries; returns the count.
int touch_probe_parse(const char* text, TouchProbeEntry* out, int max);
// The first entry of the script covering the frame, or null.
const TouchProbeEntry* touch_probe_entry_at(int frame);
// The census line (standard output).
void touch_probe_census();

// Test hook: back to the start (pen up, no script read, frame 0).
void stylus_reset_for_test();
