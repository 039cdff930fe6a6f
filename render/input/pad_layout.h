// Pad layouts: how a raw joystick's buttons, axes and hat become the XInput
// layout. The built-in layouts of four known pads, the generic one, the learned
// ones, and the conversion of one raw joystick reading into a PadState.
//
// Start/stop: none (pure functions). State: none here; the learned layouts
// live in the pad backend (pad_backend.h).
#pragma once

#include "host/settings/settings.h"
#include "render/input/pad.h"

// Axis indices of a raw joystick: X, Y, Z, Rx, Ry, Rz.
constexpr int kPadRawAxes = 6;
constexpr int kPadRawButtons = 128;

// The USB ids of the Lumen Pro Controller.
constexpr s32 kLumenProVendor = 0x057E;
constexpr s32 kLumenProProduct = 0x2009;

// One reading of a raw joystick: axis values with their ranges, button bytes
// (held when the top bit is set) and the first hat in hundredths of a degree
// (low 16 bits 0xFFFF: centred).
struct PadRawReading {
    s32 axis[kPadRawAxes];
    s32 axis_min[kPadRawAxes];
    s32 axis_max[kPadRawAxes];
    bool axis_present[kPadRawAxes];
    u8 button[kPadRawButtons];
    u32 hat;
};

// The layout for a pad: the generic one, replaced by a built-in row with the
// pad's ids. The name is set in `layout.name`.
PadLayout pad_layout_builtin(s32 vendor_id, s32 product_id);
// An axis value clamped to [min, max] and scaled to -32767..32767.
s32 pad_axis_value(s32 raw, s32 min, s32 max);
// A trigger 0..255: 255 with its button held, else from its axis (0..254), else 0.
u8 pad_trigger_value(const PadLayout& layout, const PadRawReading& raw, int button, int axis);
// The reading through the layout; the packet number follows the previous state.
PadState pad_state_convert(const PadLayout& layout, const PadRawReading& raw, const PadState& previous);
// The d-pad bits of a hat value.
u16 pad_hat_buttons(u32 hat);
