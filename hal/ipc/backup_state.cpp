#include "hal/ipc/backup_state.h"

#include <cstdio>

#include "hal/threads/boot2_thread.h"
#include "hosting/image_band.h"
#include "platform/fatal.h"

namespace {

// The game's words the boot step reads and writes, in the console image so
// that a savestate carries them.
struct BackupStateWords {
    u32 state_word;       // 1234 once the boot step ran
    u8 state_flag;        // 1 at start; cleared when the query answers both bits 0
    u8 setting_stored;    // the stored setting byte handed to the setter
    u8 setting_current;   // the byte the setter stores
};

constexpr u32 kCh8Tag = 8;
constexpr u32 kShortRequestWord = 0x03006500;
constexpr u32 kQueryRows = 4;                 // answer codes 112..115
constexpr u32 kNoAnswer = 2;                  // as a request the other side returned
constexpr u32 kSpinPolls = 1u << 20;
constexpr u32 kCommand14 = 14u << 16;         // command number in bits 16-23, buffer offset 0

volatile u32& in_flight() { return pxi_ch8_state().request_lock; }

}  // namespace

VX_IMAGE_BAND_OBJECT(BackupStateWords, vx_backup_state_words, 16);

namespace {
VX_IMAGE_BAND_START(backup_state_words_start) { vx_backup_state_words.state_flag = 1; }
}  // namespace

u8& backup_state_flag() { return vx_backup_state_words.state_flag; }
u32& backup_state_word() { return vx_backup_state_words.state_word; }
u8& backup_setting_stored() { return vx_backup_state_words.setting_stored; }
u8& backup_setting_current() { return vx_backup_state_words.setting_current; }

u32 pxi_ch8_short_request(u32 index, u8* out, PxiCh8Completion* completion, void* result) {
    if (index >= kQueryRows)
        fatal("pxi_ch8_short_request: query %u has no result row (rows 0-%u)", index, kQueryRows - 1);
    PxiCh8State& state = pxi_ch8_state();
    const u32 saved = irq_flag_disable();
    if (state.request_lock) {
        irq_flag_restore(saved);
        return 1;
    }
    state.request_lock = 1;
    irq_flag_restore(saved);
    state.completion = completion;
    state.result = result;
    state.slots[index].status = 0;
    state.slots[index].pointer = out;
    while (PXI_SendFifoWord(kCh8Tag, (index & 0xFF) | kShortRequestWord, false) != 0) {
    }
    return 0;
}

void pxi_store_result(u32 value, void* out) { *static_cast<u32*>(out) = value; }

bool SpinWaitFlag() {
    for (u32 poll = 0; poll < kSpinPolls; ++poll)
        if (in_flight() == 0) return true;
    return in_flight() == 0;
}

u32 pxi_ch8_wait_result(u32 index, u8* out) {
    u32 result = kNoAnswer;
    if (pxi_ch8_short_request(index, out, &pxi_store_result, &result) != 0) return 1;
    if (SpinWaitFlag()) return result;
    // The result word and the answer byte are the caller's locals: a late answer
    // must not reach them.
    PxiCh8State& state = pxi_ch8_state();
    const u32 saved = irq_flag_disable();
    state.completion = nullptr;
    state.result = nullptr;
    state.slots[index].pointer = nullptr;
    state.request_lock = 0;
    irq_flag_restore(saved);
    std::fprintf(stderr, "[ipc] channel 8: query %u got no answer from the second processor; given up\n", index);
    return kNoAnswer;
}

u32 backup_state_query(u32* top, u32* bottom) {
    u16 value = 0;
    const u32 error = pxi_ch8_wait_result(0, reinterpret_cast<u8*>(&value));
    if (error == 0) {
        *top = (value >> 3) & 1;
        *bottom = (value >> 2) & 1;
    }
    return error;
}

void backup_state_read() {
    u32 top = 1, bottom = 1;
    if (backup_state_query(&top, &bottom) == 0 && top == 0 && bottom == 0) backup_state_flag() = 0;
    backup_state_word() = 1234;
    backup_setting_set(backup_setting_stored());
}

u32 pxi_ch8_command14(PxiCh8Completion* completion, void* result) {
    return pxi_ch8_request(kCommand14, completion, result);
}

u32 backup_setting_mode(u8 value) { return value == 0 ? 1 : value == 1 ? 2 : 0; }

void backup_setting_set(u8 value) {
    backup_setting_current() = value;
    backup_setting_pass_on(backup_setting_mode(value));
}
