// The game's interrupt routines over the emulated interrupt controller: the
// handler lookup by mask and the interrupt-enable mask changes.
//
// Start and stop: none. State: the handler table and the DMA and timer rows are
// hal/threads' words. Registers: IME (0x04000208) and IE (0x04000210), through
// the register layer. Game thread or interrupt time.
#pragma once

#include "hosting/types.h"

namespace IRQ {
// The handler word of the lowest set bit among bits 0-21 of the mask (the row's
// function for the DMA bits 8-11 and the timer bits 3-6), 0 when none is set.
u32 GetHandler(u32 mask);
// IE |= mask / IE &= ~mask with IME held at 0 and restored; the IE read.
u32 EnableMask(u32 mask);
u32 DisableMask(u32 mask);
}  // namespace IRQ
