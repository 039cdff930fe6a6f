// The world the castle actors' tests stand on: a game heap, a scene, a
// synthetic cartridge (a model, a door animation of 40 frames, a collision
// mesh), the actor registry with the castle classes themselves and counted
// stand-ins for what they spawn, one player listed as the local player in
// seat 0, a save record and small synthetic tables in place of the
// cartridge's (castle_world.cpp).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "src/actors/castle/castle_services.h"
#include "src/framework/actor.h"
#include "src/framework/scene.h"
#include "tests/support/actor_world.h"

struct Camera;
struct Player;
struct SharedFilePtr;

// Binds the castle world's course table (tests/src/actors/castle/castle_courses.cpp).
void castle_courses_bind();

namespace castle_world {

inline constexpr fx32 kWhole = 4096;
inline constexpr u32 kDoorFrames = 40;

// What the counted rows made, in order: {id, parameter}.
struct Made {
    u16 id;
    u32 param;
};
std::vector<Made>& made();
int made_count(u16 id);

// The listed player (seat 0, the local player): zeroed, actor 191, standing
// still (ST_WAIT) at the origin.
Player* player();
// Puts the player in a state by number.
void player_state(Player* p, int state);
// The save record's flag word n (0-3) and the second key word.
u32& save_word(int n);
u32& second_key_word();
TextBoxBytes& text_box();
// The shared handles of the world's files (model, animation, mesh).
SharedFilePtr* model_file();
SharedFilePtr* anim_file();
SharedFilePtr* mesh_file();
// The synthetic door kind table the world hands out (rows may be changed).
std::vector<DoorKindRow>& door_rows();

// The extra model file a kind may name.
SharedFilePtr* extra_file();
// The modes the minigame menu was asked to open in.
std::vector<u32>& menu_modes();
// How often the level's per-level patch ran.
int& level_patches();
// Gives the save record n stars (over the courses in order).
void give_stars(int n);

// The level's game camera (made on first use, from the game heap).
Camera* camera();
// The registration pass of a level boot: the rows installed, the seat
// builders run.
void registration_pass();
// Runs the body on a low stack (spawns keep the addresses of locals).
using actor_world::on_low_stack;
// Frames of the process lists, on the low stack.
void frames(int n);
// Spawns an actor and runs the frame that creates it; the live actor or null.
dActor_c* spawn(u16 id, u32 param, Vec3 at = {0, 0, 0}, const u16* rotation = nullptr);
// The live actors of an id.
using actor_world::all;

struct World : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
    dScene_c* scene = nullptr;
};

}  // namespace castle_world
