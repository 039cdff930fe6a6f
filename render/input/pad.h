// The pad snapshot the game reads once per frame, in the XINPUT_STATE shape:
// a packet number, the XInput button word, two triggers 0..255 and two sticks
// -32768..32767.
#pragma once

#include "hosting/types.h"

struct PadState {
    u32 packet;
    u16 buttons;
    u8 left_trigger;
    u8 right_trigger;
    s16 left_x, left_y;
    s16 right_x, right_y;
};
static_assert(sizeof(PadState) == 16);

// XInput button bits.
constexpr u16 kPadButtonDpadUp = 0x0001;
constexpr u16 kPadButtonDpadDown = 0x0002;
constexpr u16 kPadButtonDpadLeft = 0x0004;
constexpr u16 kPadButtonDpadRight = 0x0008;
constexpr u16 kPadButtonStart = 0x0010;
constexpr u16 kPadButtonBack = 0x0020;
constexpr u16 kPadButtonLeftThumb = 0x0040;
constexpr u16 kPadButtonRightThumb = 0x0080;
constexpr u16 kPadButtonLeftShoulder = 0x0100;
constexpr u16 kPadButtonRightShoulder = 0x0200;
constexpr u16 kPadButtonA = 0x1000;
constexpr u16 kPadButtonB = 0x2000;
constexpr u16 kPadButtonX = 0x4000;
constexpr u16 kPadButtonY = 0x8000;
