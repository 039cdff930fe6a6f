// The route of a minigame state word that was not seated: a word the host
// never put a host entry into still holds the console address the cartridge
// gave it, and nothing can call that. `MgBase_StateDispatch` counts the call,
// calls nothing for a word of 0, refuses a pair with an adjustment, and looks
// a console address up among the minigame states the host hosts by address;
// what it cannot call it reports (one line on standard error, flushed, every
// time) and counts as unmatched, keeping the first sixteen distinct addresses
// (hosting/states/mg_state_census.h).
//
// State: the census's counters and list only. Game thread only.
#pragma once

#include "hosting/types.h"

// Which entry handed the word over: its name in the report lines.
enum class MgCallEntry : u8 { call0, call1 };

// The dispatch itself (steps in the header); nonzero when a host body ran.
s32 MgBase_StateDispatch(MgCallEntry entry, void* receiver, u32 function, s32 adjustment, u32 argument);

// The two ways in: a state word without and with one argument.
s32 port_mg_call0(void* receiver, u32 function, s32 adjustment);
s32 port_mg_call1(void* receiver, u32 function, s32 adjustment, u32 argument);
