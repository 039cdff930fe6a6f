// What the walking bomb, the cannon and the water bomb use of their files and
// tables (the game data's records, none without them), and of services not
// built here: the camera's ride and aim targets of the player cannon and the
// player's grab test, whose owners provide the bodies (until then the
// stand-ins in seams answer "no target" and let a grab touch decide).
#pragma once

#include "hosting/types.h"

struct SharedFilePtr;

// The walking bomb's model and its walk and hold animations.
struct WalkingBombFiles {
    SharedFilePtr* model;
    SharedFilePtr* walk;
    SharedFilePtr* hold;
};
WalkingBombFiles walking_bomb_files();

// The throw speeds and vertical speeds of a thrown bomb by the thrower's
// power (the game data's five of each, under walking_bomb.throw_speeds and
// walking_bomb.throw_vertical_speeds): `count` entries each, as many as both
// hold (null: no table).
struct BombThrowTable {
    const fx32* speed;
    const fx32* vertical;
    u32 count;
};
BombThrowTable walking_bomb_throw_table();

// The cannon's model file and the water bomb's two (the bomb, the small
// fragment).
SharedFilePtr* cannon_model_file();
struct WaterBombFiles {
    SharedFilePtr* bomb;
    SharedFilePtr* fragment;
};
WaterBombFiles water_bomb_files();
// The five motion yaws of a burst's fragments (the game data's under
// water_bomb.fragment_yaws, as many as are bound; null: no table).
struct WaterBombYaws {
    const u16* yaws;
    u32 count;
};
WaterBombYaws water_bomb_fragment_yaws();

// The player's interaction test of a grab touch (hit flag 0x1000): the
// player's pick-up of an actor that offers itself, when its state allows it
// (Player::TryPickUp; true when it took the actor).
struct Player;
struct dActor_c;
bool Player_TryPickUp(Player* player, dActor_c* actor);

// The camera's target records of the player cannon: 0 the ride, 1 the aim
// (null: none); the camera takes one through its state change
// (Camera::SetState, src/camera/camera.h; src/camera/camera_targets.cpp).
const void* cannon_camera_target(int which);

// The camera state record of the focus on an object (the game data's under
// camera.focus_state) and the shared shadow model file record (under
// shadow.model_file); null without them.
const void* camera_focus_state_record();
SharedFilePtr* shared_shadow_file();
