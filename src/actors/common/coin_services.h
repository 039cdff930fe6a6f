// What the coins use of classes beside them: the blue coin switch's timer, and
// the records of the classes they meet whose classes are not built yet (the
// puzzle manager's coin count, the star marker's mode and flags). The owners
// provide the bodies; the puzzle manager's is the idle member of its unbuilt
// row (src/actors/courses/gorrak_puzzle_manager.h).
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

struct dActor_c;
struct SharedFilePtr;

// The frames left of a blue coin switch's timer (src/actors/common/blue_coin_switch.cpp).
u16 blue_coin_switch_frames_left(dActor_c* blue_switch);
// A puzzle manager's count of coins still out (null: not a manager).
u8* puzzle_manager_coins_out(dActor_c* manager);
// A star marker's mode byte (0 a plain marker) and its flag byte (0x4: the
// red-coin star was let out); false for an actor that is not a marker.
struct StarMarkerBytes {
    u8* mode;
    u8* flags;
    u8 starNumber;
};
bool star_marker_bytes(dActor_c* marker, StarMarkerBytes* out);
