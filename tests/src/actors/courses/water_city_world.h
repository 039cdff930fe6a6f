// The world the water city's tests stand on: a game heap, a scene, a
// synthetic cartridge (a model and a collision mesh), the file table that
// turns the module's handles into that cartridge's files, the program's own
// registry rows of the module's eight classes (installed as a level boot's
// registration pass installs them, which runs their seat builders), one
// player listed as the local player, a save record, an area table whose
// areas can be shown or hidden, and small synthetic tables of the module's
// data bound under their keys (water_city_world.cpp).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "src/framework/actor.h"
#include "src/framework/bg_actor.h"
#include "src/framework/scene.h"
#include "tests/support/actor_world.h"

struct Player;
struct SharedFilePtr;
struct ClpsTable;

namespace water_city_world {

inline constexpr fx32 kWhole = 4096;
// The synthetic tables: the water's three heights and the platforms' three
// rest heights, whole units.
inline constexpr s32 kWaterHeights[3] = {-300, -100, 200};
inline constexpr s32 kRestHeights[3] = {-250, -50, 150};
inline constexpr u16 kSpin = 0x180;

Player* player();
// The module's file ids in the world's cartridge: the model and the mesh.
u16 model_file_id();
u16 mesh_file_id();
// The area table: area n shown or not (areas 0-3; all shown at SetUp).
void show_area(int area, bool shown);
// The event bits TestGlobalFlagBit reads (cleared at SetUp).
void set_event_bit(int n, bool set);
// The module's tables bound under their keys, or none (bound at SetUp).
void tables_on(bool on);
const u8* area_bytes();
// The raft's set-up (not built) as the world answers it: the file sets it was
// given, the last raft, and its answer (0 at SetUp: refused).
struct RaftSetups {
    std::vector<const BgActorFiles*> files;
    dActor_c* raft = nullptr;
    s32 answer = 0;
};
RaftSetups& raft_setups();
// The floating and rotating platforms' file records (the module's file
// references of the handles 1740/1741, 1749/1750 and 1751/1752).
const BgActorFiles* platform_files(u16 profile);

using actor_world::on_low_stack;
void frames(int n);
// Spawns an actor by profile and runs the frame that creates it; the live
// actor or null (refused by its InitResources).
dActor_c* spawn(u16 id, u32 param, Vec3 at = {0, 0, 0}, const u16* rotation = nullptr, s8 area = 0);
using actor_world::all;
bool gone(u32 serial);
// The registration pass of a level boot: the rows installed, their seat
// builders run (SetUp runs one).
void registration_pass();
// The mesh's touch callback, as the collision world calls it.
void touch(dBgActor_c* a, dActor_c* who);

struct World : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
    dScene_c* scene = nullptr;
};

}  // namespace water_city_world
