// The game's touch-panel layer, compiled for the host. The busy wait on a
// command's pending bit is the host controller's bounded wait (tsc_wait), which
// posts the completions the controller queued.
#include "src/system/touch_panel.h"

#include "hal/threads/boot2_thread.h"
#include "hal/memory/console_words.h"
#include "hal/boot/crash.h"
#include "hal/ipc/tsc_arm7.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"
#include "qvo/io/math_units.h"
#include "src/system/pxi.h"

// The touch panel's game words, in a band of the console memory image.
namespace {
struct TouchWords {
    TpState state;                  // data_020a80cc
    TpSample ring[kTpRingEntries];  // data_020a0df8
};
}  // namespace

VX_IMAGE_BAND_OBJECT(TouchWords, vornax_band_touch, 128);

namespace {

TouchWords& tw = vornax_band_touch;
TpState& g_state = tw.state;
TpSample (&g_ring)[kTpRingEntries] = tw.ring;

constexpr u32 kTpTag = 6;
constexpr u32 kCommandSetup = 3;
constexpr u32 kCommandAuto = 1;
constexpr u32 kCommandAutoSample = 16;

// Uses the console address directly as a host pointer, so that memory must be mapped at the same
// address in the host. The read is volatile because the words change outside this code.
u16 halfword(u32 address) { return *reinterpret_cast<volatile const u16*>(std::uintptr_t{address}); }

// The console's hardware divider, 32 by 32 bits.
s32 hardware_divide(s32 numerator, s32 denominator) {
    // The divider's registers are shared by all code, so both callers hold interrupts off from the
    // first write to the last read. The mode is set before the operands.
    io_write(0x04000000 + kDivCnt, 0, 2);
    io_write(0x04000000 + kDivNumer, static_cast<u32>(numerator), 4);
    io_write(0x04000000 + kDivDenom, static_cast<u32>(denominator), 4);
    return static_cast<s32>(io_read(0x04000000 + kDivResult, 4));
}

// The error and pending words have 16 bits, so command 16, the automatic sample, has no bit: it
// yields 0 and changes nothing in either word.
u16 bit(u32 command) { return command < 16 ? static_cast<u16>(1u << command) : 0; }

void report(u32 command, u32 result, u32 extra) {
    if (g_state.callback) g_state.callback(command, result, extra);
}

// One command as two words on tag 6; a refused send fails the command at once.
void send_command(u32 command, u32 first, u32 second) {
    // Interrupts stay off across both words and the update of the pending bit. Otherwise another
    // sender could slip a word between them, or the reply could clear the bit before it was set.
    u32 saved = irq_flag_disable();
    bool sent = PXI_SendFifoWord(kTpTag, first, false) == 0 && PXI_SendFifoWord(kTpTag, second, false) == 0;
    if (sent) {
        g_state.pending |= bit(command);
        g_state.errors &= static_cast<u16>(~bit(command));
    } else {
        g_state.errors |= bit(command);
    }
    irq_flag_restore(saved);
    // Reported after interrupts are restored, so the user callback does not run inside the
    // held-off section. Result 4 is also what a returned word reports.
    if (!sent) report(command, 4, 0);
}

void on_result(u32 command, u32 result) {
    switch (result) {
    case 0:
        if (command == 0) {
            g_state.last = tp_sample_from_words(halfword(kTouchSampleLow), halfword(kTouchSampleHigh));
            g_state.pen = 0;
        } else if (command == 1) {
            g_state.pen = 2;
        } else if (command == 2) {
            g_state.pen = 0;
        }
        // The pending bit is cleared before the report, so a callback that sends the same command
        // again keeps its new pending bit.
        g_state.pending &= static_cast<u16>(~bit(command));
        report(command, 0, 0);
        return;
    case 2:
    case 3:
    case 4:
        g_state.errors |= bit(command);
        g_state.pending &= static_cast<u16>(~bit(command));
        // Replies 2, 3 and 4 reach the callback as 1, 2 and 3, which leaves 4 free to mean that
        // the command was not delivered.
        report(command, result - 1, 0);
        return;
    // A reply of 1, or above 4, is not expected and stops the program.
    default:
        Crash();
    }
}

}  // namespace

TpState& data_020a80cc() { return g_state; }
TpCalibration& data_020a80e4() { return g_state.calibration; }
TpSample* data_020a0df8() { return g_ring; }

TpSample tp_sample_from_words(u16 low, u16 high) {
    TpSample s;
    s.x = low & 0xFFF;
    // y straddles the halfwords: its upper 8 bits are the low byte of high, its lower 4 the top of
    // low. With low 0x6123 and high 0x0145, x is 0x123, y is 0x450 | 6 = 0x456, touch is 1 and
    // validity 0.
    s.y = static_cast<u16>(((high << 4) & 0xFFF) | (low >> 12));
    s.touch = (high >> 8) & 1;
    s.validity = (high >> 9) & 3;
    return s;
}

s32 tp_boot() {
    tp_init();
    TpCalibration calibration;
    // A missing or unusable firmware calibration is not fatal: null just marks the calibration as
    // not live. A failed command, by contrast, stops the program below.
    tp_set_calibration(tp_firmware_calibration(&calibration) ? &calibration : nullptr);
    tp_request_setup(kCommandSetup, 30);
    // Setup is waited for before automatic sampling is requested, so the two commands do not
    // overlap.
    tsc_wait(bit(kCommandSetup));
    if (tp_errors(bit(kCommandSetup))) Crash();
    tp_request_auto(0, 4, g_ring, kTpRingEntries);
    tsc_wait(bit(kCommandAuto));
    if (tp_errors(bit(kCommandAuto))) Crash();
    return 0;
}

void tp_init() {
    if (g_state.initialised) return;
    // Must come before the callback is installed, since the first PXI_Init empties the callback
    // table.
    PXI_Init();
    // Clears the whole record, including a user callback set earlier, so such a callback has to be
    // set after this call.
    g_state = TpState{};
    g_state.initialised = 1;
    pxi_wait_remote(kTpTag, "the touch panel");
    PXI::SetFifoCallback(kTpTag, &tp_on_word);
}

void tp_on_word(u32, u32 data, bool returned) {
    const u32 command = (data >> 8) & 0x7F;
    if (returned) {
        g_state.errors |= bit(command);
        report(command, 4, 0);
        return;
    }
    if (command == kCommandAutoSample) {
        if (g_state.ring_entries == 0 || !g_state.ring) return;
        // The cursor moves before the store, so it names the newest entry. It starts at 0, so the
        // first sample lands in entry 1; with 9 entries it goes from 8 back to 0.
        u16 cursor = static_cast<u16>(g_state.cursor + 1);
        if (cursor >= g_state.ring_entries) cursor = 0;
        g_state.cursor = cursor;
        g_state.ring[cursor] = tp_sample_from_words(halfword(kTouchSampleLow), halfword(kTouchSampleHigh));
        report(kCommandAutoSample, 0, cursor);
        return;
    }
    // Only a word with bit 24 set carries a result; others are ignored.
    if (!(data & 0x1000000)) return;
    on_result(command, data & 0xFF);
}

bool tp_firmware_calibration(TpCalibration* out) {
    const u16 raw_x1 = halfword(kFirmwareTouchRawX1), raw_y1 = halfword(kFirmwareTouchRawX1 + 2);
    const u16 raw_x2 = halfword(kFirmwareTouchDot1 + 2), raw_y2 = halfword(kFirmwareTouchRawY2);
    // Four zero raw values count as no calibration stored. Points that fail the checks below also
    // give false, so the caller cannot tell the two cases apart.
    if (raw_x1 == 0 && raw_y1 == 0 && raw_x2 == 0 && raw_y2 == 0) return false;
    const volatile u8* dots = reinterpret_cast<const volatile u8*>(std::uintptr_t{kFirmwareTouchDot1});
    const volatile u8* dots2 = reinterpret_cast<const volatile u8*>(std::uintptr_t{kFirmwareTouchRawY2 + 2});
    return tp_calibration_from_points(out, raw_x1, raw_y1, dots[0], dots[1], raw_x2, raw_y2, dots2[0], dots2[1]) == 0;
}

s32 tp_calibration_from_points(TpCalibration* out, u32 raw_x1, u32 raw_y1, u32 dot_x1, u32 dot_y1, u32 raw_x2,
                               u32 raw_y2, u32 dot_x2, u32 dot_y2) {
    if (raw_x1 >= 4096 || raw_y1 >= 4096 || raw_x2 >= 4096 || raw_y2 >= 4096) return 1;
    if (dot_x1 >= 256 || dot_x2 >= 256 || dot_y1 >= 192 || dot_y2 >= 192) return 1;
    // Equal dots would divide by zero. Equal raw values would give a dot size of 0, by which
    // tp_set_calibration later divides.
    if (dot_x1 == dot_x2 || dot_y1 == dot_y2 || raw_x1 == raw_x2 || raw_y1 == raw_y2) return 1;
    u32 saved = irq_flag_disable();
    // Raw units per dot with 8 fractional bits: raw 1124 and 3172 at dots 64 and 192 give (2048 <<
    // 8) / 128 = 4096, or 16 per dot. The smallest raw step, 256 after the shift, exceeds the
    // largest dot distance of 255, so the size cannot come out as 0.
    const s32 x_dot_size = hardware_divide((s32(raw_x1) - s32(raw_x2)) << 8, s32(dot_x1) - s32(dot_x2));
    const s32 y_dot_size = hardware_divide((s32(raw_y1) - s32(raw_y2)) << 8, s32(dot_y1) - s32(dot_y2));
    if (x_dot_size < -32768 || x_dot_size > 32767 || y_dot_size < -32768 || y_dot_size > 32767) {
        irq_flag_restore(saved);
        return 1;
    }
    // The raw value at dot 0, averaged over both points, in quarter units. Continuing the example,
    // (4296 << 8) - 256 * 4096 = 51200, and >> 7 gives 400, which is raw 100.
    out->x0 = ((s32(raw_x1 + raw_x2) << 8) - s32(dot_x1 + dot_x2) * x_dot_size) >> 7;
    out->x_dot_size = x_dot_size;
    out->y0 = ((s32(raw_y1 + raw_y2) << 8) - s32(dot_y1 + dot_y2) * y_dot_size) >> 7;
    out->y_dot_size = y_dot_size;
    // The inverses stay 0 here; tp_set_calibration works them out from the dot sizes when it
    // stores the calibration.
    out->x_dot_inverse = 0;
    out->y_dot_inverse = 0;
    irq_flag_restore(saved);
    return 0;
}

void tp_set_calibration(const TpCalibration* calibration) {
    if (!calibration) {
        g_state.calibration_live = 0;
        return;
    }
    u32 saved = irq_flag_disable();
    // Neither dot size may be 0. A size of 4096 gives an inverse of 65536.
    const s32 x_inverse = hardware_divide(0x10000000, calibration->x_dot_size);
    const s32 y_inverse = hardware_divide(0x10000000, calibration->y_dot_size);
    g_state.calibration.x0 = calibration->x0;
    g_state.calibration.x_dot_size = calibration->x_dot_size;
    g_state.calibration.x_dot_inverse = x_inverse;
    g_state.calibration.y0 = calibration->y0;
    g_state.calibration.y_dot_size = calibration->y_dot_size;
    g_state.calibration.y_dot_inverse = y_inverse;
    g_state.calibration_live = 1;
    irq_flag_restore(saved);
}

void tp_request_setup(u32 a, u32 b) { send_command(kCommandSetup, 0x2000300 | a, 0x1010000 | b); }

void tp_request_auto(u32 a, u32 b, TpSample* ring, u16 entries) {
    g_state.ring = ring;
    g_state.ring_entries = entries;
    g_state.cursor = 0;
    // Entries are marked as not touched so that old samples in the ring do not pass for new
    // contacts. Ring, length and cursor are all set before the command goes out, ready for the
    // first sample.
    for (u16 i = 0; i < entries; ++i) ring[i].touch = 0;
    // b is cut to 8 bits to keep it out of the command number in bits 8-14; a is not cut.
    send_command(kCommandAuto, 0x2000100 | (b & 0xFF), 0x1010000 | a);
}

u16 tp_errors(u16 mask) { return g_state.errors & mask; }

void tp_reset_for_tests() {
    g_state = TpState{};
    for (TpSample& s : g_ring) s = TpSample{};
}
