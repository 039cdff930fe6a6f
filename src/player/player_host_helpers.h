// Small Player-side helpers of the host: the standing-still test of the host
// camera modes, the height a bone gives under a model matrix (the sink
// probe), and a shared callback of one actor class. Game thread only.
#pragma once

#include "src/framework/fx_math.h"

struct Player;
struct dActor_c;
struct dBgActor_c;

// True when the player exists, is on the ground, under control, not in the
// giant form and its horizontal speed is below 1.0 either way.
bool player_is_standing_still(const Player* player);
// The y of bone translation `bone` (Fix12) under `matrix` and `scale`: the
// dot product of the matrix's y column with the translation, times the scale,
// plus the matrix's y translation.
s32 matrix_row_height(const Matrix4x3* matrix, const fx32* bone, fx32 scale);
// Runs the actor's slot 31 unless the actor is of class 17 and the other
// actor's parameter word is 2. Always 0.
s32 slot31_unless_kind17(dBgActor_c* actor, dActor_c* other);
