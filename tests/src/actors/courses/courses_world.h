// The world the later courses' objects are tested in: a game heap, a scene, a
// synthetic cartridge whose handle table names its one model for the cloud's
// and the billboard's file numbers, and the actor registry holding the
// program's own rows of the two classes (each with a synthetic profile
// record). Actors are spawned outside every area, so that they run and draw
// without an area table; their view-space point is left where the factory
// put it, at the origin. The two classes' tables in their modules' data are
// the world's own, bound under their keys. The frame's 3D commands go to the
// 3D engine, whose triangle list a test reads (courses_world.cpp).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "render/gx/frame_triangle.h"
#include "src/framework/actor.h"
#include "src/framework/scene.h"
#include "hosting/seats/seat.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"

struct SharedFilePtr;

namespace courses_world {

inline constexpr fx32 kWhole = 4096;

// Runs the body on a low stack (spawns keep the addresses of locals); at once
// when it runs on one already.
using actor_world::on_low_stack;
// Frames of the process lists, on the low stack.
void frames(int n);
// One frame whose 3D commands start from an empty triangle list; the
// triangles it drew.
std::vector<FrameTriangle> drawn_frame();
// Spawns an actor (x, y and z angles in `rotation`) and runs the frame that
// creates it; the live actor or null.
dActor_c* spawn(u16 id, u32 param, Vec3 at = {0, 0, 0}, const u16* rotation = nullptr);
// The live actors of an id.
using actor_world::all;
// The registration pass of a level boot over the world's rows: the records
// entered, the seat builders run.
void registration_pass();
// The world cartridge's model file id, and the id of a file that is no model.
u16 model_file_id();
u16 broken_model_file_id();

// The cloud's and the billboard's tables in their modules' data.
ActorSeat& cloud_table();
ActorSeat& billboard_table();

struct World : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
    dScene_c* scene = nullptr;
    TestGameData data;
};

}  // namespace courses_world
