// Interrupt routines of the game's framework that the interrupt layer calls.
#pragma once

#include "hosting/types.h"

namespace IRQ {
// Switches bits of IE off with IME held at 0, restores IME, returns the previous IE.
u32 DisableMask(u32 mask);
}  // namespace IRQ
