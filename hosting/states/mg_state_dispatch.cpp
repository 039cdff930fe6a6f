/*
 * Handles a state pair that is called by its console address, through port_mg_call0 or
 * port_mg_call1. Both wrappers lead to MgBase_StateDispatch, which sorts out empty pairs, nonzero
 * adjustments and words outside the console range before it asks hosted_state_case for a match. A
 * result of 1 means a hosted case took the call; 0 means nothing was called.
 */
#include "hosting/states/mg_state_dispatch.h"

#include <cstdio>

#include "hosting/states/mg_state_census.h"

namespace {

constexpr u32 kConsoleCodeFirst = 0x02000000u, kConsoleCodeLast = 0x023fffffu;

const char* entry_name(MgCallEntry entry) { return entry == MgCallEntry::call0 ? "port_mg_call0" : "port_mg_call1"; }

// The minigame states the host runs by their console address. No minigame
// with hosted states of this kind is built yet, so no address matches.
bool hosted_state_case(MgCallEntry, void*, u32 function, u32) {
    switch (function) {
    default: return false;
    }
}

void report(const char* reason, u32 function, s32 adjustment) {
    // Each report also counts the address in the census, so the unmatched total rises even when
    // the address is already listed.
    mg_census_note_unmatched(function);
    // clang-format off
    std::fprintf(stderr,
                 "  [scene] MINIGAME STATE DISPATCH %s: QV address 0x%08x (adjustment 0x%08x). Nothing was called. port/unmatched/MgBase_StateDispatch\n",
                 reason, function, static_cast<u32>(adjustment));
    // clang-format on
    std::fflush(stderr);
}

}  // namespace

s32 MgBase_StateDispatch(MgCallEntry entry, void* receiver, u32 function, s32 adjustment, u32 argument) {
    mg_census_note_dispatch();
    // An empty pair is no error: it counts as a dispatch call and returns without a message.
    if (function == 0) return 0;
    if (adjustment != 0) {
        report("with a NONZERO ADJUSTMENT, which no measured pair in this closure has", function, adjustment);
        return 0;
    }
    // Both ends belong to the range. A word outside it gets its own message and does not go
    // through report, so the census does not count it as unmatched.
    if (function < kConsoleCodeFirst || function > kConsoleCodeLast) {
        // clang-format off
        std::fprintf(stderr,
                     "  [scene] %s WAS HANDED A HOST ADDRESS 0x%08x. A seated table's word reached the QV address switch, which cannot match it, so nothing was called. The seat that owns that word has to dispatch it directly. port/unmatched/MgBase_StateDispatch\n",
                     entry_name(entry), function);
        // clang-format on
        std::fflush(stderr);
        return 0;
    }
    if (hosted_state_case(entry, receiver, function, argument)) return 1;
    report("UNHANDLED", function, adjustment);
    return 0;
}

s32 port_mg_call0(void* receiver, u32 function, s32 adjustment) {
    return MgBase_StateDispatch(MgCallEntry::call0, receiver, function, adjustment, 0);
}

s32 port_mg_call1(void* receiver, u32 function, s32 adjustment, u32 argument) {
    return MgBase_StateDispatch(MgCallEntry::call1, receiver, function, adjustment, argument);
}
