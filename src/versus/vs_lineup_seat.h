// The lineup's seating (src/versus/vs_lineup_seat.cpp): its host table and
// the word its objects carry in their first word.
#pragma once

#include "hosting/seats/seat.h"
#include "hosting/types.h"

// The address of the table the factory installs: the overlay's own table once
// it is seated, else the host's table.
u32 vs_lineup_table_address();
// The host entry of each of the 18 slots (0 for 13-15, which keep their
// cartridge words).
const ProcessSeat& vs_lineup_host_table();
// Whether the factory is registered under profile 346 (in the profile table).
bool vs_lineup_registered();
