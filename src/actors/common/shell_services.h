// What the shell uses of services not built here: the attachment point of an
// actor that carries the shell. Its owner provides the body; until then the
// stand-in in seams/shell_actors.cpp does.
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
