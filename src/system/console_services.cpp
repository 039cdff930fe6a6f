/*
 * Reads the owner's settings from the shared block and exchanges touch samples and requests with
 * the second processor. A touch sample runs from StartSample, which marks the state busy, through
 * SampleArrived, which stores the raw values and clears the mark, to ReadSample, which waits and
 * calibrates. RequestSync likewise sends a request and waits for the answer to land in a static
 * word. Both waits can give up, so callers must handle a failure result.
 */
#include "src/system/console_services.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hal/ipc/backup_state.h"
#include "hal/threads/boot2_thread.h"
#include "hosting/entries/special_entries.h"
#include "src/system/pxi.h"

namespace {

constexpr u32 kTouchTag = 6;
constexpr u32 kTouchSampleWord = 0x03000000;
// Polls of the busy word before a sample counts as never answered: the modelled
// second processor answers inside the send or not at all.
constexpr u32 kTouchPolls = 1u << 16;

TouchState g_touch{};
bool g_touch_reported = false;

u8 shared_byte(u32 address) { return *reinterpret_cast<const volatile u8*>(static_cast<std::uintptr_t>(address)); }
const void* shared(u32 address) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)); }

// Computes (4 * raw - offset) * scale / 2^22, clamped to 0..most. With offset 0 and scale 65536,
// raw 2048 gives 128 and raw 4095 gives 255. The 64-bit product leaves room for large scales.
s32 clamp_axis(s32 raw, s32 offset, s32 scale, s32 most) {
    const s64 value = (s64(4) * raw - offset) * scale >> 22;
    if (value < 0) return 0;
    if (value > most) return most;
    return static_cast<s32>(value);
}

// The request answer of RequestSync.
u32 g_answer = 0;

}  // namespace


void ReadFirmwareUserSettings(OwnerSettings* record) {
    record->language = shared_byte(0x027FFCE4) & 7;
    record->colour = shared_byte(0x027FFC82) & 0xF;
    record->birth_month = shared_byte(0x027FFC83);
    record->birth_day = shared_byte(0x027FFC84);
    // The ten halfwords of the name take 20 bytes and end at its length byte, 0x027FFC9A; the 26
    // of the message take 52 and end at 0x027FFCD0.
    copy_halfwords_audited(shared(0x027FFC86), record->name, sizeof record->name);
    record->name_length = shared_byte(0x027FFC9A);
    copy_halfwords_audited(shared(0x027FFC9C), record->message, sizeof record->message);
    record->message_length = shared_byte(0x027FFCD0);
}

// The language the console's owner chose, the low three bits of the user
// settings' language byte: 2 to 5 select the localised files and graphics.
u8 GetLanguage() { return shared_byte(0x027FFCE4) & 7; }

TouchState& touch_state() { return g_touch; }

namespace Touch {

void StartSample() {
    const u32 saved = irq_flag_disable();
    // Interrupts stay off from the send until the busy bit is set, so an answer delivered by an
    // interrupt cannot clear the bit before it is set. On failure they are restored before the
    // callback runs.
    if (PXI_SendFifoWord(kTouchTag, kTouchSampleWord, false) != 0) {
        irq_flag_restore(saved);
        g_touch.status |= 1;
        if (g_touch.callback) g_touch.callback(0, 4, 0);
        return;
    }
    g_touch.busy |= 1;
    g_touch.status &= ~1;
    irq_flag_restore(saved);
}

// After giving up, the returned word still has the awaited bits set, which is how ReadSample
// recognises a sample that never came.
u16 WaitBusyClear(u16 bits) {
    for (u32 poll = 0; poll < kTouchPolls; ++poll)
        if (!(g_touch.busy & bits)) return g_touch.busy;
    if (!g_touch_reported) {
        g_touch_reported = true;
        std::fprintf(stderr, "[touch] the second processor did not answer the touch sample; given up\n");
    }
    return g_touch.busy;
}

u32 ReadSample(TouchSample* out) {
    if (WaitBusyClear(1) & 1) return 1;
    if (g_touch.status & 1) return 1;
    std::memcpy(out, &g_touch.raw, sizeof *out);
    Calibrate(out, out);
    return 0;
}

void Calibrate(TouchSample* out, const TouchSample* raw) {
    // The input is copied first because ReadSample passes the same object as source and
    // destination.
    const TouchSample in = *raw;
    if (!g_touch.calibrated) {
        *out = in;
        return;
    }
    out->touching = in.touching;
    out->valid = in.valid;
    // Without a touch the coordinates are forced to 0, so callers must test touching before using
    // them.
    if (!in.touching) {
        out->x = 0;
        out->y = 0;
        return;
    }
    out->x = static_cast<u16>(clamp_axis(in.x, g_touch.x_offset, g_touch.x_scale, 255));
    out->y = static_cast<u16>(clamp_axis(in.y, g_touch.y_offset, g_touch.y_scale, 191));
}

void SampleArrived(const TouchSample& raw) {
    // The sample is stored before the busy bit clears, since ReadSample copies it as soon as the
    // bit is gone.
    g_touch.raw = raw;
    g_touch.busy &= ~1;
}

}  // namespace Touch

namespace Pxi {

u32 RequestCode(u32 target, u32 state) {
    if (state > 1) return kRequestRefused;
    switch (target) {
    case 0: return state == 0 ? 7 : 6;
    case 1: return state == 0 ? 5 : 4;
    case 2: return state == 0 ? 9 : 8;
    default: return kRequestRefused;
    }
}

u32 Request(u32 target, u32 state, RequestCallback* callback, void* result) {
    const u32 code = RequestCode(target, state);
    if (code == kRequestRefused) return kRequestRefused;
    return pxi_ch8_request(code, callback, result);
}

// The answer goes through one static word, so only one synchronous request can be outstanding at a
// time.
u32 RequestSync(u32 target, u32 state) {
    g_answer = 0;
    if (const u32 error = Request(target, state, &pxi_store_result, &g_answer)) return error;
    if (SpinWaitFlag()) return g_answer;
    // No answer: the request is dropped so that a late one cannot land.
    PxiCh8State& channel = pxi_ch8_state();
    const u32 saved = irq_flag_disable();
    // The callback and its target are cleared together with the lock under disabled interrupts;
    // otherwise a late answer could overwrite the word a later request is waiting on.
    channel.completion = nullptr;
    channel.result = nullptr;
    channel.request_lock = 0;
    irq_flag_restore(saved);
    std::fprintf(stderr, "[ipc] request %u got no answer from the second processor; given up\n",
                 RequestCode(target, state));
    return kRequestRefused;
}

}  // namespace Pxi

namespace Power {

s32 Request(u32 target, u32 on) { return static_cast<s32>(Pxi::RequestSync(target, on)); }

}  // namespace Power

s32 SingleByte_MbToWc(u16* out, const u8* bytes, u32 count) {
    if (!bytes) return 0;
    if (count == 0) return -1;
    if (out) *out = bytes[0];
    // The terminating zero is still written to out, but counts as length 0.
    return bytes[0] != 0 ? 1 : 0;
}

s32 SingleByte_WcToMb(u8* out, u16 wide) {
    if (!out) return 0;
    *out = static_cast<u8>(wide);
    return 1;
}

void console_services_reset_for_tests() {
    g_touch = TouchState{};
    g_touch_reported = false;
    g_answer = 0;
}

u16 func_02065138(void* buffer, s32 size) {
    if (size <= 0 || buffer == nullptr) return 0;
    const u32 length = WFS_BuildParentPacket(buffer, size);
    const u16 narrowed = static_cast<u16>(length);
    // The audit receives the length before and after narrowing, because the return value alone
    // hides lost upper bits: 0x10010 would come back as 0x0010.
    if (narrowret_armed()) narrowret_audit(length, narrowed, 3, "func_02065138", __builtin_return_address(0));
    return narrowed;
}
