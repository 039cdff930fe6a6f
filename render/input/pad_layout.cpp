/*
 * Turns one raw joystick reading into a PadState by way of a PadLayout and keeps nothing between
 * calls. pad_layout_builtin picks the button and axis indices and the stick signs;
 * pad_state_convert then looks up each button, trigger and stick through them. An index of -1
 * means unmapped and reads as released or centred. The caller passes in the previous state,
 * because the packet number counts on from it.
 */
#include "render/input/pad_layout.h"

#include <cstring>

namespace {

struct Builtin {
    const char* name;
    s32 vendor, product;
    // When true, the triggers are read from axes 3 and 4 as well as from buttons 6 and 7.
    bool trigger_axes;
};

constexpr Builtin kBuiltins[] = {
    {"Lumen Pro Controller", kLumenProVendor, kLumenProProduct, false},
    {"DualShock 4", 0x054C, 0x05C4, true},
    {"DualShock 4", 0x054C, 0x09CC, true},
    {"DualSense", 0x054C, 0x0CE6, true},
};

void set_name(PadLayout& l, const char* name) {
    std::memset(l.name, 0, sizeof l.name);
    std::strncpy(l.name, name, sizeof l.name - 1);
}

bool button_held(const PadRawReading& raw, int index) {
    return index >= 0 && index < kPadRawButtons && (raw.button[index] & 0x80) != 0;
}

s32 axis_of(const PadRawReading& raw, int axis) {
    if (axis < 0 || axis >= kPadRawAxes || !raw.axis_present[axis]) return 0;
    return pad_axis_value(raw.axis[axis], raw.axis_min[axis], raw.axis_max[axis]);
}

s16 signed_axis(const PadRawReading& raw, int axis, s32 sign) {
    // The scaled range is symmetric, so flipping -32767 gives 32767, which still fits an s16.
    s32 v = axis_of(raw, axis) * (sign < 0 ? -1 : 1);
    return static_cast<s16>(v);
}

}  // namespace

PadLayout pad_layout_builtin(s32 vendor_id, s32 product_id) {
    PadLayout l{};
    l.vendor_id = vendor_id;
    l.product_id = product_id;
    l.a = 0; l.b = 1; l.x = 2; l.y = 3;
    l.lb = 4; l.rb = 5; l.back = 8; l.start = 9; l.lthumb = 10; l.rthumb = 11;
    l.lt_btn = 6; l.rt_btn = 7; l.lt_axis = -1; l.rt_axis = -1;
    l.lx_axis = 0; l.ly_axis = 1; l.rx_axis = 2; l.ry_axis = 5;
    l.lx_sign = 1; l.ly_sign = -1; l.rx_sign = 1; l.ry_sign = -1;
    set_name(l, "generic");
    for (const Builtin& b : kBuiltins) {
        if (b.vendor != vendor_id || b.product != product_id) continue;
        // The matching rows number their face buttons differently from the generic layout;
        // shoulders, sticks and signs stay as set above.
        l.a = 1; l.b = 2; l.x = 0; l.y = 3;
        if (b.trigger_axes) {
            l.lt_axis = 3;
            l.rt_axis = 4;
        }
        set_name(l, b.name);
        break;
    }
    return l;
}

s32 pad_axis_value(s32 raw, s32 min, s32 max) {
    // An empty range would divide by zero, so it reads as centred, like an absent axis.
    if (max <= min) return 0;
    s64 v = raw < min ? min : raw > max ? max : raw;
    // With min 0 and max 255, raw 0 gives -32767, 128 gives 128 and 255 gives 32767. The 64-bit
    // product matters: a full 16-bit range times 65534 overflows 32 bits.
    return static_cast<s32>((v - min) * 65534 / (static_cast<s64>(max) - min) - 32767);
}

// The button is asked first and gives the full 255 whatever the axis says. A fully pulled axis
// reaches 65534 * 255 / 65535 = 254, and one resting at its centre reads 127.
u8 pad_trigger_value(const PadLayout& layout, const PadRawReading& raw, int button, int axis) {
    (void)layout;
    if (button_held(raw, button)) return 255;
    if (axis >= 0 && axis < kPadRawAxes && raw.axis_present[axis])
        return static_cast<u8>((static_cast<s64>(axis_of(raw, axis)) + 32767) * 255 / 65535);
    return 0;
}

u16 pad_hat_buttons(u32 hat) {
    if ((hat & 0xFFFF) == 0xFFFF) return 0;
    u32 a = hat % 36000;
    u16 b = 0;
    // Neighbouring ranges share their borders, so a diagonal sets two bits: 4500 is up and right,
    // 31500 is up and left, while 31499 is left alone.
    if (a > 31499 || a <= 4500) b |= kPadButtonDpadUp;
    if (a >= 4500 && a <= 13500) b |= kPadButtonDpadRight;
    if (a >= 13500 && a <= 22500) b |= kPadButtonDpadDown;
    if (a >= 22500 && a <= 31500) b |= kPadButtonDpadLeft;
    return b;
}

PadState pad_state_convert(const PadLayout& l, const PadRawReading& raw, const PadState& previous) {
    PadState s{};
    const struct {
        s32 index;
        u16 bit;
    } buttons[] = {
        {l.a, kPadButtonA},      {l.b, kPadButtonB},         {l.x, kPadButtonX},          {l.y, kPadButtonY},
        {l.lb, kPadButtonLeftShoulder}, {l.rb, kPadButtonRightShoulder}, {l.back, kPadButtonBack}, {l.start, kPadButtonStart},
        {l.lthumb, kPadButtonLeftThumb}, {l.rthumb, kPadButtonRightThumb},
    };
    for (const auto& b : buttons)
        if (button_held(raw, b.index)) s.buttons = static_cast<u16>(s.buttons | b.bit);
    s.buttons = static_cast<u16>(s.buttons | pad_hat_buttons(raw.hat));
    s.left_trigger = pad_trigger_value(l, raw, l.lt_btn, l.lt_axis);
    s.right_trigger = pad_trigger_value(l, raw, l.rt_btn, l.rt_axis);
    s.left_x = signed_axis(raw, l.lx_axis, l.lx_sign);
    s.left_y = signed_axis(raw, l.ly_axis, l.ly_sign);
    s.right_x = signed_axis(raw, l.rx_axis, l.rx_sign);
    s.right_y = signed_axis(raw, l.ry_axis, l.ry_sign);
    bool same = s.buttons == previous.buttons && s.left_trigger == previous.left_trigger &&
                s.right_trigger == previous.right_trigger && s.left_x == previous.left_x &&
                s.left_y == previous.left_y && s.right_x == previous.right_x && s.right_y == previous.right_y;
    // The packet number moves only when a button, trigger or stick differs, so an unchanged number
    // means an unchanged state.
    s.packet = same ? previous.packet : previous.packet + 1;
    return s;
}
