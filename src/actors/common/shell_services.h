// What the shell uses of services built elsewhere: the attachment point of an
// actor that carries the shell (a player's hand: src/player/player_held_states.cpp).
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

struct Matrix4x3;
struct Player;
struct SharedFilePtr;
struct Vec3;
struct dActor_c;


// The matrix of the attachment point of the actor that carries another, moved
// by `offset` in the carrier's frame; false when the carrier has none.
bool actor_attachment_matrix(dActor_c* carrier, const Vec3* offset, Matrix4x3* out);
