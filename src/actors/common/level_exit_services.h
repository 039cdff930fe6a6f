// What the level exit asks of services not built yet: the game's exit-kind
// byte (how the player came through an exit, which the next level's entrance
// reads), the save byte that keeps the level-8 exit while it is 1, and the
// camera's focus on an object (the cannon's helper). The owners provide the
// bodies; until then the stand-ins in seams/castle_grounds.cpp do.
#pragma once

#include "hosting/types.h"

struct dActor_c;

u8& level_exit_kind_byte();
u8 level_exit_save_byte();
// Points the camera at an object: its focus on the object's position, its yaw
// minus the object's.
void Camera_FocusOnObject(dActor_c* object);
