// Timer 0, advanced a frame's worth of clocks at a time. The game runs its
// 64-bit tick on it; each overflow is delivered through the game's timer-0
// interrupt entry while the gate is open.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kRegTm0CntL = 0x04000100;
inline constexpr u32 kRegTm0CntH = 0x04000102;
// Bus clocks in one console video frame.
inline constexpr u64 kTimerClocksPerFrame = 560190;

// The timer's state as a savestate carries it, inside the console image.
struct Timer0Record {
    u32 magic;          // 0x56533054, the bytes "T0SV"
    u16 cnt_l;
    u16 cnt_h;
    u16 previous_control;
    u16 reload;
    u16 if_bit3;        // IF bit 3 alone
    u16 zero;
    u32 carry;          // clocks below one prescaled tick
};
static_assert(sizeof(Timer0Record) == 20);
inline constexpr u32 kTimer0RecordMagic = 0x56533054;

// The record's place in the console image (hal/threads/os_words.cpp).
Timer0Record& timer0_record();

// Called once per host frame with the game's frame divider word; a value
// outside 1..4 counts as 2.
void timer0_advance(u32 frames);
// Around a savestate: before an image is taken, and after one is put back.
void timer0_state_save();
void timer0_state_restore();
u64 timer0_delivered();
// "[timer0] census" at exit, under VORNAX_IRQ_CENSUS.
void timer0_census_report();
