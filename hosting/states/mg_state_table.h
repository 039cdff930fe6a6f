// The minigame code's state pair and how a pair is called.
//
// `MgStateTableEntry` is the member-function pair of the console's compiler,
// 8 bytes: the function word (a console code address as the cartridge has it,
// a host entry once seated, or 0 for no function) and the this-adjustment,
// added to the object's address to form the receiver (0 in every pair of the
// minigame code). A state table is an array of these indexed by a state
// number; a pair global is one kept by itself, which the code copies into a
// state holder when it changes state.
//
// Calling an entry on an object: a function word of 0 calls nothing; a host
// entry is called with the receiver (and the argument, for the one-argument
// form); a word still on a console address goes to the unseated-word dispatch
// (port_mg_call0 / port_mg_call1, hosting/states/mg_state_dispatch.h), which
// calls a hosted body or reports the word.
#pragma once

#include <cstdint>

#include "hosting/states/mg_state_dispatch.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

// The same two words as every state pair of the game (StateMemberFn): the
// function word and the adjustment.
using MgStateTableEntry = StateMemberFn;

// The null pair {0, 0}.
inline constexpr MgStateTableEntry kMgNullPair = {0, 0};

// The function word of a host entry as a seated pair holds it.
inline u32 mg_entry_word(StateEntry* entry) { return p32_narrow(reinterpret_cast<const void*>(entry)); }

// Calls `entry` on `object` (see the header); returns the body's result, 0
// when nothing ran.
inline s32 mg_state_call(void* object, const MgStateTableEntry& entry) {
    if (entry.function == 0) return 0;
    if (!state_word_is_host_entry(entry.function)) return port_mg_call0(object, entry.function, entry.adjustment);
    auto* fn = reinterpret_cast<StateEntry*>(static_cast<std::uintptr_t>(entry.function));
    return fn(static_cast<u8*>(object) + entry.adjustment);
}
inline s32 mg_state_call(void* object, const MgStateTableEntry& entry, u32 argument) {
    if (entry.function == 0) return 0;
    if (!state_word_is_host_entry(entry.function))
        return port_mg_call1(object, entry.function, entry.adjustment, argument);
    auto* fn = reinterpret_cast<StateEntryArg<u32>*>(static_cast<std::uintptr_t>(entry.function));
    return fn(static_cast<u8*>(object) + entry.adjustment, argument);
}
