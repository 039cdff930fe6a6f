// The host's hit-cylinder pass over the frame's collider list: every pair
// whose kinds and masks meet and that overlaps records who touched whom and
// is pushed apart, and a player pushed by a solid cylinder with the notify
// bit is told. It gives the game's own pass's pushes and records, with two
// additions: in the versus king mode each cylinder's touch record comes from
// the toucher with the smallest owner id, whatever the list order; and
// PORT_TRACE_CYL (read once, on the first frame with a list) traces the list,
// each head and each notification.
//
// Start: none. Stop: none. State: the list copy the pass works from, reused
// from frame to frame. Game thread only; the notification may run player
// code, after which the pass reads the list's links and positions again.
#pragma once

#include "hosting/types.h"

struct dCc_c;

// Consumes the collider list: each head meets every cylinder after it and
// then leaves the list; the list is empty afterwards.
void cylinder_pass();

// Prints a "[cylbad]" line for each of the first 201 listed cylinders whose
// table is none of the known hit-cylinder tables; whether it found one.
bool cylinder_bad_tables(const char* label);

// The name of a known hit-cylinder table, or null for a foreign one.
const char* cylinder_table_name(u32 table);
