// Timer 1, which the game's alarms count on. Like timer 0 it is moved on by the
// clocks of the frames that pass, and each overflow is delivered through the
// game's timer-1 interrupt entry while the gate is open. Its reload is latched
// when the game starts it: the register layer shows the model every write of
// its control word (a hook on 0x04000104..0x04000107), as the hardware loads the
// counter from the reload when the start bit goes on.
//
// Start: timer1_attach, from the alarm system's initialisation. Per host frame:
// timer1_advance, beside timer 0's advance. State: a band of the console memory
// image, so that savestates carry it.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kRegTm1CntL = 0x04000104;
inline constexpr u32 kRegTm1CntH = 0x04000106;
inline constexpr u32 kIrqTimer1 = 1u << 4;

// Puts the control word's hook in place (once); false when the register layer
// refused it.
bool timer1_attach();
// Called once per host frame with the game's frame divider word; a value
// outside 1..4 counts as 2.
void timer1_advance(u32 frames);
u64 timer1_delivered();
