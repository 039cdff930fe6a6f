// What the coins use of services not built here: their model files and the
// slope-push table of the game's data (build inputs: none in a build without
// them), the nine state rows in the game's image, and the records of the
// classes they meet whose classes are not built yet (// the puzzle manager's coin count, the star marker's mode and flags).
// The owners provide the bodies; until then the stand-ins in
// seams/coin_actors.cpp do.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

struct dActor_c;
struct SharedFilePtr;

// The near (far false) or far model file of a colour 0-2; null when this
// build carries none.
SharedFilePtr* coin_model_file(u32 colour, bool far);
// The eight slope-push factors by ground type (null: none carried).
const fx32* coin_slope_push_table();
// The coin's nine state rows in the game's image.
StateMemberFn* image_coin_state_rows();
// The frames left of a blue coin switch's timer (src/actors/common/blue_coin_switch.cpp).
u16 blue_coin_switch_frames_left(dActor_c* blue_switch);
// The blue coin switch's model, mesh and attribute table (null: none carried).
struct BgActorFiles;
const BgActorFiles* blue_coin_switch_files();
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
