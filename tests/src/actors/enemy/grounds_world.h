// The world the castle grounds' tests stand on: the enemy tests' world with
// the player on the actor list (the closest player of every actor and the
// local player), every actor behaving whatever area is shown, a small path
// table, and the castle's files and tables handed out from the synthetic
// cartridge (grounds_world.cpp).
#pragma once

#include <vector>

#include "src/framework/actor.h"
#include "tests/src/actors/enemy/enemy_world.h"

struct Player;

namespace grounds_world {

using enemy_world::kWhole;

Player* grounds_player();

// The path table: path 0 is the points given (whole units), path 1 has none.
void set_path(const std::vector<Vec3>& points);
// The ambient sound table (slot n's id is 500 + n) bound under its key, or
// not.
void ambient_table(bool on);

struct World : enemy_world::World {
    void SetUp() override;
    void TearDown() override;
    // An actor of the registry at a point, after the frame its spawn ran in;
    // null when its InitResources refused it.
    static dActor_c* spawn(u16 id, u32 param, Vec3 at = {0, 0, 0}, const u16* rotation = nullptr);
    static void frames(int n);
    // The actors of an id on the actor list that are not on their way out,
    // in list order.
    static std::vector<dActor_c*> actors(u16 id);
    // The player at a point (whole units).
    static void put_player(fx32 x, fx32 y, fx32 z);
};

}  // namespace grounds_world
