// Tables of bad states: a case seats a class's state table, runs one step of
// the class on a zeroed actor of its id with a state number past the table,
// and names the reason of the line the state toolkit freezes the actor with.
#pragma once

#include <span>

#include "hosting/actors/quarantine.h"
#include "hosting/types.h"
#include "tests/support/fresh_process.h"

struct BadState {
    const char* name;
    u16 profile;
    void (*seat)();
    ProcessStep* step;
    const char* reason;  // "<Class> state N is past the M rows of its state table", or another of the toolkit's
    // The state number the actor holds after the freeze (checked against the
    // reason's N when given).
    u32 (*held)(void* actor) = nullptr;
};

// Runs every case in a room of its own (the fault hooks installed, TEMP a
// fresh folder; call it inside EXPECT_IN_FRESH_PROCESS): the actor is
// frozen, the output carries "  (quarantining actor: <reason>)" and the
// freeze line, and the state number stays.
void check_bad_states(Checks& c, std::span<const BadState> cases);
