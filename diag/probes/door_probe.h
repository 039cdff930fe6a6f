// The door probe (VORNAX_DOOR_PROBE): every door (EXIT) actor on the
// behaviour list once a level frame, with the player beside it; and the door
// helpers of the frame loop's exit test.
#pragma once

#include "hosting/types.h"

struct fBase_c;
struct Player;

inline constexpr u16 kDoorClassId = 349;
inline constexpr int kDoorStateRecords = 9;

void door_probe_print(int frame, const Player* player);
// "none" for no record, the name of one of the door's state records, else "?".
const char* door_state_name(const void* record);
// The n-th door on the behaviour list (from 0), or null.
fBase_c* door_find_nth(int n);
