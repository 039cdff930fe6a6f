// The door probe (VORNAX_DOOR_PROBE): every door actor on the behaviour list
// once a level frame, with the player beside it; and the door helpers of the
// frame loop's exit test. The door is the hinged door (actor 353 "DOOR"), the
// class with the nine state records and an open condition; the level exit box
// (349 "EXIT") has neither.
#pragma once

#include "hosting/types.h"

struct fBase_c;
struct Player;

inline constexpr u16 kDoorClassId = 353;
inline constexpr int kDoorStateRecords = 9;

void door_probe_print(int frame, const Player* player);
// "none" for no record, the name of one of the door's state records, else "?".
const char* door_state_name(const void* record);
// The n-th door on the behaviour list (from 0), or null.
fBase_c* door_find_nth(int n);
