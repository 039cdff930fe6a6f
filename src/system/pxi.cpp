// The game's inter-processor layer, compiled for the host: it drives the FIFO
// registers through the register layer, where the host's model of the FIFOs and
// of the second processor answers (hal/ipc/boot2_ipc.h).
#include "src/system/pxi.h"

#include <cstdio>

#include "hal/ipc/boot2_ipc.h"
#include "hal/threads/boot2_thread.h"
#include "hal/boot/boot_services.h"
#include "hal/memory/console_words.h"
#include "hal/boot/crash.h"
#include "hal/threads/irq.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"

// The layer's game words, in a band of the console memory image.
namespace {
// These words live in the memory image band, so the order of the members fixes each one's address
// there.
struct PxiWords {
    PxiLayerState layer;
    u32 ch12_flag;
    u32 ch12_initialised;
    PxiCh8State ch8;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(PxiWords, vornax_band_pxi, 256);

namespace {

PxiWords& x = vornax_band_pxi;
PxiLayerState& g_layer = x.layer;  // the game's layer state
u32& g_ch12_flag = x.ch12_flag;
u32& g_ch12_initialised = x.ch12_initialised;
PxiCh8State& g_ch8 = x.ch8;

u32 fifocnt() { return static_cast<u32>(io_read(kRegIpcFifoCnt, 2)); }
// The error bit is acknowledged by writing it as 1, so it is set in the value written back. The
// enable bit is set too, which keeps the FIFO running.
void fifocnt_acknowledge(u32 value) { io_write(kRegIpcFifoCnt, value | kFifoError | kFifoEnable, 2); }

// Both sides count down from the value the ARM7 shows to 0; a round whose
// answer does not come within 1000 polls starts the count again.
void handshake() {
    for (int round = 0;; ++round) {
        u32 remote = static_cast<u32>(io_read(kRegIpcSync, 2)) & 0xF;
        io_write(kRegIpcSync, remote << 8, 2);
        // A 0 counts only from round 5 on, so at least six values are echoed before the handshake
        // can end. The 0 itself has been echoed by then, because the write comes before this test.
        if (remote == 0 && round > 4) return;
        int polls = 0;
        while ((static_cast<u32>(io_read(kRegIpcSync, 2)) & 0xF) == remote) {
            if (++polls == 1000) {
                // The loop's increment turns -1 into 0, so the count of rounds starts afresh.
                round = -1;
                break;
            }
        }
    }
}

// A poll is one read of a shared word: this bound is a few milliseconds of
// waiting, far longer than the second processor takes to claim its tags.
constexpr u32 kRemotePolls = 1u << 20;

void ch12_callback(u32, u32 data, bool) {
    // Bits 8-14 carry the code, and 16 is the one code accepted here; any other stops the program.
    if (((data >> 8) & 0x7F) != 16) Crash();
    g_ch12_flag = 1;
}

void ch8_complete(u32 value) {
    Fn32<PxiCh8Completion> completion = g_ch8.completion;
    void* result = g_ch8.result;
    // The completion and its argument are copied out and the lock released before the call, so a
    // completion may start the next request itself without being told the channel is busy or
    // having its new completion wiped.
    g_ch8.completion = nullptr;
    g_ch8.request_lock = 0;
    if (completion) completion(value, result);
}

}  // namespace

PxiLayerState& pxi_layer_state() { return g_layer; }
u32& pxi_ch12_flag() { return g_ch12_flag; }
PxiCh8State& pxi_ch8_state() { return g_ch8; }
u8* pxi_ch8_buffer() { return static_cast<u8*>(ipc_record_place(IpcRecord::Channel8Buffer)); }

void PXI_Init() {
    if (g_layer.initialised) return;
    g_layer.initialised = 1;
    // The claims and callbacks are emptied before the interrupt is enabled. Layers must therefore
    // run PXI_Init before they install a callback, or the first call would erase it.
    console_word_set(kArm9ClaimedTags, 0);
    for (auto& callback : g_layer.callbacks) callback = nullptr;
    // Slot 18 matches bit 18 of kIrqPxiReceive. The handler goes in before the bit is enabled, so
    // a receive interrupt cannot find the slot unfilled.
    irq_table()[18] = &PXI_OnReceive;
    IRQ::EnableMask(kIrqPxiReceive);
    io_write(kRegIpcFifoCnt, 0xC408, 2);
    handshake();
}

namespace PXI {
void SetFifoCallback(u32 tag, PxiFifoCallback* callback) {
    tag &= kPxiTagMask;
    // The claimed-tags word is changed by read-modify-write. With interrupts held off, a handler
    // cannot claim another tag in between and lose its bit, nor see the callback and the claim
    // disagree.
    u32 saved = irq_flag_disable();
    g_layer.callbacks[tag] = callback;
    u32 claimed = console_word(kArm9ClaimedTags);
    console_word_set(kArm9ClaimedTags, callback ? claimed | (1u << tag) : claimed & ~(1u << tag));
    irq_flag_restore(saved);
}
}  // namespace PXI

bool pxi_wait_remote(u32 tag, const char* what) {
    for (u32 poll = 0; poll < kRemotePolls; ++poll)
        if (PXI_IsRemoteReady(tag, 1)) return true;
    if (PXI_IsRemoteReady(tag, 1)) return true;
    std::fprintf(stderr, "[ipc] %s: the second processor did not claim tag %u in %u polls; given up\n", what, tag,
                 kRemotePolls);
    return false;
}

bool PXI_IsRemoteReady(u32 tag, u32 side) {
    u32 word = console_word(side ? kArm7ClaimedTags : kArm9ClaimedTags);
    return (word >> (tag & kPxiTagMask)) & 1;
}

s32 PXI_SendFifoWord(u32 tag, u32 data, bool flag) {
    u32 status = fifocnt();
    if (status & kFifoError) {
        fifocnt_acknowledge(status);
        return -1;
    }
    // The test for a full FIFO and the write belong together: the receive handler also sends
    // words, and could otherwise take the last free place between the two.
    u32 saved = irq_flag_disable();
    if (fifocnt() & kFifoSendFull) {
        irq_flag_restore(saved);
        return -2;
    }
    io_write(kRegIpcFifoSend, pxi_word(tag, data, flag), 4);
    irq_flag_restore(saved);
    return 0;
}

// Drains the FIFO in one call, looping until it reads empty, so several words that arrived under
// one interrupt are all handled.
void PXI_OnReceive() {
    for (;;) {
        while (fifocnt() & kFifoError) fifocnt_acknowledge(fifocnt());
        // The empty test and the read are one held-off step, so nested code cannot take the word
        // in between. The earlier interrupt state is back before the callback runs.
        u32 saved = irq_flag_disable();
        if (fifocnt() & kFifoRecvEmpty) {
            irq_flag_restore(saved);
            return;
        }
        PxiWord word = static_cast<PxiWord>(io_read(kRegIpcFifoRecv, 4));
        irq_flag_restore(saved);

        u32 tag = pxi_word_tag(word);
        if (tag == 0) continue;
        bool returned = (word & kPxiNoHandler) != 0;
        if (Fn32<PxiFifoCallback> callback = g_layer.callbacks[tag]) {
            callback(tag, pxi_word_data(word), returned);
            continue;
        }
        // A returned word without a callback is dropped here. Sending it back again could bounce
        // it between two sides that both lack a handler.
        if (returned) continue;
        // No callback here: tell the other side, unless the FIFO is in error.
        u32 status = fifocnt();
        if (status & kFifoError) {
            fifocnt_acknowledge(status);
            continue;
        }
        // The same word goes back with only the no-handler bit added, so the sender can still read
        // its tag and data. With the send FIFO full, the notice is dropped rather than waited for.
        if (!(status & kFifoSendFull)) io_write(kRegIpcFifoSend, word | kPxiNoHandler, 4);
    }
}

void pxi_ch12_init() {
    if (g_ch12_initialised) return;
    g_ch12_initialised = 1;
    PXI_Init();
    // The result is not used: after a timeout the callback is installed all the same.
    pxi_wait_remote(12, "channel 12");
    PXI::SetFifoCallback(12, &ch12_callback);
}

void pxi_ch8_init() {
    if (g_ch8.initialised) return;
    g_ch8.initialised = 1;
    g_ch8.request_lock = 0;
    g_ch8.completion = nullptr;
    PXI_Init();
    pxi_wait_remote(8, "channel 8");
    PXI::SetFifoCallback(8, &pxi_ch8_callback);
    for (PxiCh8ResultSlot& slot : g_ch8.slots) slot.pointer = nullptr;
    g_ch8.status[0] = g_ch8.status[1] = 0;
    g_ch8.pointer = nullptr;
    g_ch8.firmware_word = console_word(0x027FFC3C);
}

u32 pxi_ch8_request(u32 command, PxiCh8Completion* completion, void* result) {
    // Testing and taking the lock is one step with interrupts off, so of two competing requests
    // one gets 1 back and leaves the first one's completion untouched.
    u32 saved = irq_flag_disable();
    if (g_ch8.request_lock) {
        irq_flag_restore(saved);
        return 1;
    }
    g_ch8.request_lock = 1;
    irq_flag_restore(saved);
    // Stored before the first word is sent, because the reply may arrive as soon as the second
    // processor has the request.
    g_ch8.completion = completion;
    g_ch8.result = result;
    const u32 buffer = p32_narrow(pxi_ch8_buffer());
    // A request is two words: bits 16-23 of the command go in the first, and the low 16 bits
    // become an offset into the buffer address in the second. Command 0x00120045 sends 0x2006312,
    // then buffer + 0x45. Each word is retried on an acknowledged error as well as on a full FIFO.
    while (PXI_SendFifoWord(8, ((command >> 16) & 0xFF) | 0x2006300, false) != 0) {
    }
    while (PXI_SendFifoWord(8, buffer + (command & 0xFFFF), false) != 0) {
    }
    return 0;
}

void pxi_ch8_callback(u32, u32 data, bool no_handler) {
    if (no_handler) {
        // A request that nobody handled still completes, with value 2, which also frees the lock
        // for the next one.
        ch8_complete(2);
        return;
    }
    const u32 code = (data >> 8) & 0x7F;
    const u32 low = data & 0xFF;
    if (code >= 112 && code <= 115) {
        // Data 0x7105 gives code 113 and low byte 5, so slot 1 receives the 5. The byte travels
        // through the slot's pointer and the completion gets 0; with a null pointer the byte is
        // dropped but the request still completes.
        PxiCh8ResultSlot& slot = g_ch8.slots[code - 112];
        if (slot.pointer) {
            *slot.pointer = static_cast<u8>(low);
            slot.status = 1;
        }
        ch8_complete(0);
    } else if (code == 96 || code == 98) {
        g_ch8.status[code == 96 ? 0 : 1] = 1;
        ch8_complete(low);
    } else if (code == 103) {
        if (g_ch8.pointer) *g_ch8.pointer = static_cast<u8>(low);
        ch8_complete(0);
    } else {
        ch8_complete(low);
    }
}

void pxi_reset_for_tests() {
    // Only the layer's own words are cleared. The interrupt table and the claimed-tags word keep
    // their contents until PXI_Init runs again.
    g_layer = PxiLayerState{};
    g_ch8 = PxiCh8State{};
    g_ch12_flag = 0;
    g_ch12_initialised = 0;
}
