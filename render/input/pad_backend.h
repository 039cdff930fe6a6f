// The pad backend: SDL game controllers read on the calling thread (the pads
// SDL knows the layout of), any other joystick read raw by the pad thread and
// translated through its layout; one PadState snapshot per frame either way.
// Also the focus gate (pads drive only the focused window) and the scripted pad
// buttons of the tests.
//
// Start: pad_backend_start (once per process; every reader starts it when
// needed). Stop: none; the pad thread runs until the process ends. Hooks: the
// game window's device events call pad_rescan_request. State: the snapshot, the
// raw record, the learned layouts and the status text, guarded by one lock
// shared with the pad thread; the game controller slot and the two request
// flags are atomics.
#pragma once

#include "host/settings/settings.h"
#include "render/input/pad.h"
#include "render/input/pad_layout.h"

enum class PadBackendMode { Auto, ControllersOnly, JoysticksOnly, None };

constexpr int kPadMaxLearned = 8;

// The raw record of the joystick the pad thread reads, for the layout learning.
struct PadRaw {
    bool live;
    bool learned;
    s32 vendor_id, product_id;
    u32 buttons;                 // buttons 0..31
    s32 axis[kPadRawAxes];       // -32767..32767, 0 when absent
    bool axis_present[kPadRawAxes];
    char name[96];
};

// Starts the backend once: reads VORNAX_PAD_BACKEND, loads the learned layouts
// of the settings and starts the pad thread. False in mode none or when the
// thread could not start; later calls answer whether the mode is not none.
bool pad_backend_start();
PadBackendMode pad_backend_mode();
// The pad's state for this frame: a game controller's when one is in use, else
// the raw joystick's snapshot. False when there is no pad (out left as it was).
bool pad_get_state(PadState* out);
// The raw joystick's record; false (and zeroed) without one or while a game
// controller is in use.
bool pad_raw_state(PadRaw* out);
// Adds or replaces a learned layout (by ids); false for ids of 0 or less or
// when 8 other pads are learned.
bool pad_layout_add(const PadLayout& layout);
// A device came or went: the thread looks again at once.
void pad_rescan_request();
// The status text ("none", "XInput slot %d", "DirectInput: ...").
void pad_status_text(char* buffer, int size);
// The layout the backend would choose for a pad: built-in or generic, then a
// learned one with the same ids (named "learned"). `learned` may be null.
PadLayout pad_layout_select(s32 vendor_id, s32 product_id, bool* learned);

// The focus gate, right after pad_get_state: out of focus (or while the chat
// line is typed) the pad reads absent; back in focus anything held across the
// gate reads released until it is let go.
void pad_focus_gate(bool* present, PadState* state, bool focused);
// The scripted buttons of VORNAX_PAD_TEST and VORNAX_HOST_PAD for the frame.
void host_pad_script(int frame, bool* present, PadState* state);

// Test hooks: a raw record that pad_raw_state answers instead of the thread's
// (null: the thread's again); forget the learned layouts, the gate and the
// scripts.
void pad_raw_override_for_test(const PadRaw* raw);
void pad_reset_for_test();
