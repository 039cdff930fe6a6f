// Console service routines compiled with the game framework (beside the
// interrupt routines of irq_mask.h): the owner's settings
// from the shared system block, touch sampling and its calibration, requests
// to the second processor, the tick stopwatch, the single-byte character
// conversions and the wireless parent's packet entry.
//
// Start: nothing to start; the touch state is idle (no calibration, no callback,
// not busy) until Touch::SetCalibration or Touch::StartSample. Stop: never.
// State: the touch state and the request answer are host statics of this unit;
// the owner settings are read from the shared block (0x027FFC80 on). Registers:
// none. Game thread; the touch state and the request answer are also written by
// the second processor's callbacks.
#pragma once

#include "hosting/runtime/runtime.h"
#include "src/system/irq_mask.h"
#include "hosting/types.h"


// The owner's settings as the firmware left them in the shared block.
struct OwnerSettings {
    u8 language;
    u8 colour;
    u8 birth_month;
    u8 birth_day;
    u16 name[10];
    u16 name_length;
    u16 message[26];
    u16 message_length;
};
static_assert(sizeof(OwnerSettings) == 80);
void ReadFirmwareUserSettings(OwnerSettings* record);
// The owner's language (0 to 7) from the same block.
u8 GetLanguage();

// ---- Touch sampling ----

struct TouchSample {
    u16 x;
    u16 y;
    u16 touching;
    u16 valid;
};
static_assert(sizeof(TouchSample) == 8);

struct TouchState {
    u16 busy;    // bit 0: a sample is being taken
    u16 status;  // bit 0: the last request failed
    TouchSample raw;
    u32 calibrated;
    s32 x_offset, x_scale, y_offset, y_scale;
    void (*callback)(u32 command, u32 result, u32 extra);
};
TouchState& touch_state();

namespace Touch {
// Asks the second processor for a sample (word 0x03000000 on FIFO tag 6).
void StartSample();
// Waits for the sample; 1 when the request failed, else the calibrated sample and 0.
u32 ReadSample(TouchSample* out);
void Calibrate(TouchSample* out, const TouchSample* raw);
// Waits until none of the bits is set in the busy word, and returns it. The
// wait is bounded: a sample the second processor never answers is reported
// once ("[touch] ...") and the busy word returned as it stands.
u16 WaitBusyClear(u16 bits);
// The second processor's answer: the raw sample arrives, the busy bit clears.
void SampleArrived(const TouchSample& raw);
}  // namespace Touch

// ---- Requests to the second processor ----

namespace Pxi {
using RequestCallback = void(u32 value, void* result);
inline constexpr u32 kRequestRefused = 0xFFFF;
// The request code of (target, state): target 0: 7 / 6, 1: 5 / 4, 2: 9 / 8 for
// states 0 / 1; kRequestRefused for any other.
u32 RequestCode(u32 target, u32 state);
// Sends the request; 0 when sent, kRequestRefused for an unknown pair (nothing
// sent), or the send error.
u32 Request(u32 target, u32 state, RequestCallback* callback, void* result);
// Sends and waits for the answer: the answer, or the send error at once.
u32 RequestSync(u32 target, u32 state);
}  // namespace Pxi

namespace Power {
// Switches the screens' power through the second processor's power service
// (target 0 top, 1 bottom, 2 both screens; switch 1 on, 0 off) and waits for
// its answer: 0 when the service accepted it; otherwise what refused it (the
// service's own answer, 1 while another request is in flight, kRequestRefused
// for an unknown pair or when the service never answered).
s32 Request(u32 target, u32 on);
}  // namespace Power

// ---- Single-byte character conversions ----

// bytes null: 0; count 0: -1 and nothing written; else *out (when given) = the
// first byte, and 1 for a non-zero byte, 0 for the terminating zero.
s32 SingleByte_MbToWc(u16* out, const u8* bytes, u32 count);
// out null: 0; else *out = the low 8 bits and 1.
s32 SingleByte_WcToMb(u8* out, u16 wide);

// ---- The wireless parent's packet entry ----

// (send buffer, size): 0 for a size of 0 or below or a null buffer, and the
// buffer left untouched; otherwise the wireless file system's parent builder
// composes its next packet into the buffer and its length in bytes is returned
// narrowed to 16 bits (reported to the narrow-return audit when it is armed).
// The wireless library's data-sharing step calls it while this console is the
// parent.
u16 func_02065138(void* buffer, s32 size);

// What the entry needs of the wireless file system and of the diagnostics: the
// parent's packet builder (the packet length, always positive) and the
// narrow-return audit (kind 3: an unsigned 16-bit result).
u32 WFS_BuildParentPacket(void* buffer, s32 size);
bool narrowret_armed();
void narrowret_audit(u32 value, u32 result, int kind, const char* function, const void* return_address);

// Tests only: the touch state and the request answer as at start.
void console_services_reset_for_tests();
