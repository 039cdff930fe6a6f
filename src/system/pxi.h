// src/system: the game's own system-library code compiled for this host: the
// inter-processor layer, the touch panel, the arena heaps and the console
// service routines. Calls the threads and interrupts (hal/threads), hal/boot,
// hal/ipc, hal/memory, the register layer and hosting.
//
// The game's inter-processor layer: the start-up handshake, receive callbacks by
// tag, sending a word, the receive interrupt handler, and the users of channels
// 8 and 12.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"

using PxiFifoCallback = void(u32 tag, u32 data, bool no_handler);

inline constexpr u32 kIrqPxiReceive = 1u << 18;  // receive FIFO not empty

void PXI_Init();
namespace PXI {
// Stores the tag's callback and sets (or, for none, clears) its bit in the
// ARM9's claimed-tags word, interrupts held off.
void SetFifoCallback(u32 tag, PxiFifoCallback* callback);
}  // namespace PXI
// Whether the tag's bit is set in the claimed-tags word of the side (1 the ARM7,
// 0 the ARM9).
bool PXI_IsRemoteReady(u32 tag, u32 side);
// Waits until the second processor claims the tag, as the game's layers do
// before they install a callback; the wait is bounded: when the tag is still
// not claimed it prints "[ipc] <what>: the second processor did not claim tag
// <tag> in <polls> polls; given up" and returns false, and the caller goes on.
bool pxi_wait_remote(u32 tag, const char* what);
// 0 sent, -1 an error was showing (now acknowledged), -2 the send FIFO is full.
s32 PXI_SendFifoWord(u32 tag, u32 data, bool flag);
// The receive interrupt handler.
void PXI_OnReceive();

// The game's layer state.
struct PxiLayerState {
    Fn32<PxiFifoCallback> callbacks[32];
    u32 initialised;
};
PxiLayerState& pxi_layer_state();

// ---- Channel 12 ----
void pxi_ch12_init();
u32& pxi_ch12_flag();

// ---- Channel 8 ----
using PxiCh8Completion = void(u32 value, void* result);
struct PxiCh8ResultSlot {
    P32<u8> pointer;
    u32 status;
};
struct PxiCh8State {
    u32 request_lock;  // non-zero while a request is in flight
    Fn32<PxiCh8Completion> completion;
    P32<void> result;
    PxiCh8ResultSlot slots[4];  // codes 112..115
    u32 status[2];              // codes 96 and 98
    P32<u8> pointer;            // code 103
    u32 firmware_word;          // the word at 0x027FFC3C
    u32 initialised;
};
PxiCh8State& pxi_ch8_state();
// The channel's buffer: its console address travels in a FIFO word, so it lies
// in the FIFO record page at the top of main memory.
inline constexpr u32 kPxiCh8BufferBytes = 0x100;
u8* pxi_ch8_buffer();

void pxi_ch8_init();
// 0 sent, 1 busy.
u32 pxi_ch8_request(u32 command, PxiCh8Completion* completion, void* result);
void pxi_ch8_callback(u32 tag, u32 data, bool no_handler);

// Tests only: the layer as before its first PXI_Init.
void pxi_reset_for_tests();
