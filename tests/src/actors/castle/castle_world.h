// The world the castle actors' tests stand on: a game heap, a scene, a
// synthetic cartridge (a model, a door animation of 40 frames, also as member
// 39944 of its shared archive, a collision mesh, a texture sequence) with a
// file table that gives every file number the classes name one of those, the
// actor registry with the castle classes themselves and counted stand-ins for
// what they spawn, one player listed as the local player in seat 0, a save
// record and small synthetic tables bound under the game data's keys
// (castle_world.cpp).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "hosting/states/state_mount_rows.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/castle/door.h"
#include "src/framework/actor.h"
#include "src/framework/scene.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"

struct Camera;
struct Player;
struct SharedFilePtr;
struct RippleParams;

// Binds the castle world's course table and publishes its areas, area 0
// shown (tests/src/actors/castle/castle_courses.cpp).
void castle_courses_bind();
void castle_areas_publish();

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
// What the open message shows the actors, written into the text box's and
// the message box step's own records: a message open (the box's opening
// byte), the step's state and the confirmed answer.
struct TextBoxSetting {
    u8 open;
    u8 mode;
    u8 answer;
};
void set_text_box(TextBoxSetting box);
// The shared handles of the world's files (model, animation, mesh).
SharedFilePtr* model_file();
SharedFilePtr* anim_file();
SharedFilePtr* mesh_file();
// The synthetic door kind table bound under its key (none at first): the
// rows given, or one row set (the table grows to it; at most 17 rows).
void door_rows(std::initializer_list<DoorKindRow> rows);
void door_row(u32 kind, const DoorKindRow& row);
u32 door_row_count();
// The painting's 14 ripple records and its grid sizes ({5, 6, 7, 8, 9, 10,
// 255}) bound under their keys.
RippleParams* ripple_records();
u8* grid_sizes();

// The extra model file a kind may name.
SharedFilePtr* extra_file();
// The minigame menu's mode word (kNoMenu until the menu is asked for).
inline constexpr u32 kNoMenu = 0xFFFFFFFF;
u32& menu_mode();
// The first map entry the minimap's patch of level 1 writes (sub screen block
// 31, row 6, column 3); set the level with set_patch_level().
u16& level_patch_entry();
void set_patch_level();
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
    TestGameData data;
};

// The state-record rows of the test program's build tables: the trapdoor's
// (trapdoor_test.cpp) and the burrowing mole's (tunno_mole_test.cpp).
StateMountBuildKind trapdoor_record_kind();
StateMountBuildKind mole_record_kind();

}  // namespace castle_world
