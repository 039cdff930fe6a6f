// The game's touch-panel layer: it starts the second processor's touch
// controller with two commands on tag 6 of the inter-processor FIFO, takes the
// calibration from the console's firmware settings, and keeps a ring of samples
// that the controller fills.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"

// The firmware's touch calibration points (0x027FFC80 + 0x58).
inline constexpr u32 kFirmwareTouchRawX1 = 0x027FFCD8;
inline constexpr u32 kFirmwareTouchDot1 = 0x027FFCDC;
inline constexpr u32 kFirmwareTouchRawY2 = 0x027FFCE0;
// The sample words: (pen down << 24) | (y << 12) | x, split in two halfwords.
inline constexpr u32 kTouchSampleLow = 0x027FFFAA;
inline constexpr u32 kTouchSampleHigh = 0x027FFFAC;

// One ring entry.
struct TpSample {
    u16 x;
    u16 y;
    u16 touch;
    u16 validity;
};
static_assert(sizeof(TpSample) == 8);

struct TpCalibration {
    s32 x0;
    s32 x_dot_size;
    s32 x_dot_inverse;  // 0x10000000 / x_dot_size
    s32 y0;
    s32 y_dot_size;
    s32 y_dot_inverse;
};
static_assert(sizeof(TpCalibration) == 24);

// The user callback: (command, result, extra).
using TpCallback = void(u32 command, u32 result, u32 extra);

// The touch-panel record (data_020a80cc); its calibration (data_020a80e4) lies
// 24 bytes in, as the game's code addresses it.
struct TpState {
    Fn32<TpCallback> callback;  // +0x00
    TpSample last;              // +0x04 the last single sample
    u16 initialised;            // +0x0C
    u16 pad_0e;
    P32<TpSample> ring;         // +0x10
    u16 ring_entries;           // +0x14
    u16 cursor;                 // +0x16
    TpCalibration calibration;  // +0x18
    u16 calibration_live;       // +0x30
    u16 pen;                    // +0x32
    u16 errors;                 // +0x34 bit n: command n failed
    u16 pending;                // +0x36 bit n: command n awaits its reply
};
static_assert(sizeof(TpState) == 0x38);
static_assert(offsetof(TpState, ring) == 0x10);
static_assert(offsetof(TpState, calibration) == 0x18);
static_assert(offsetof(TpState, calibration_live) == 0x30);
static_assert(offsetof(TpState, pending) == 0x36);

TpState& data_020a80cc();
TpCalibration& data_020a80e4();
// The game's 9-entry sample ring.
inline constexpr u16 kTpRingEntries = 9;
TpSample* data_020a0df8();

// Unpacks the two sample halfwords into an entry.
TpSample tp_sample_from_words(u16 low, u16 high);

s32 tp_boot();
void tp_init();
void tp_on_word(u32 tag, u32 data, bool returned);
bool tp_firmware_calibration(TpCalibration* out);
// 0 ok, 1 refused.
s32 tp_calibration_from_points(TpCalibration* out, u32 raw_x1, u32 raw_y1, u32 dot_x1, u32 dot_y1, u32 raw_x2,
                               u32 raw_y2, u32 dot_x2, u32 dot_y2);
void tp_set_calibration(const TpCalibration* calibration);
void tp_request_setup(u32 a, u32 b);
void tp_request_auto(u32 a, u32 b, TpSample* ring, u16 entries);
u16 tp_errors(u16 mask);

// Tests only: the layer as before tp_init.
void tp_reset_for_tests();
