// The camera tests' world: a synthetic .cammod table and fixed camera data,
// level data in low memory (camera records, paths and their points) that the
// level's published tables point at, the Stage's globals and the Player as the
// camera reads them (the test sets both), a followed actor, a KCL mesh
// registered in the collision world, and a camera in low memory.
#pragma once

struct Player;

#include <gtest/gtest.h>

#include <vector>

#include "src/camera/camera.h"
#include "src/camera/camera_services.h"
#include "src/collision/bgw.h"
#include "src/framework/actor.h"
#include "tests/support/kcl_builder.h"

namespace cam_test {

constexpr fx32 kUnit = 4096;

// The 33 mode records (low memory), zero but for what a test writes.
CameraMode* modes();
// The game data's camera tables, bound under their keys "camera.*" (the kept
// mode record is kept_mode()): reset() binds them with the plain up vector,
// the second one (0, 0, -1.0), a projection scale of 1.0 and zeros elsewhere.
struct CameraTables {
    Vec3 views[4];  // behind, front, look-at-exit, pivot-behind
    Vec3 up[2];
    fx32 projectionScale;
    CameraRect pauseRect[2];
    s32 turnTable[2][2];
    s32 pivots[8][3];
    Vec3 scriptWork[2];
    Vec3 offsets[3];  // lead, placement eye, follow eye
};
CameraTables& game_tables();
// The pivot table holds its first `rows` rows (8 at most; 1 after reset()).
void pivot_rows(u32 rows);
// No camera key bound: the camera runs without the game's data.
void game_tables_unbind();
CameraMode* kept_mode();
// With `on`, the followed actor is a player (the local player's actor, a
// Player's record), which the camera reads through the Player's own view: its
// ground height and its floor's camera attribute and record.
void player_view_on(bool on);
void player_view(fx32 ground, u8 attribute, u8 record);
Player& followed_player();
// The actor the camera takes as the local player's (low memory).
dActor_c* owner();
// The local player's controller record: held and pressed keys, the stick.
void keys(u16 held, u16 pressed);
void stick(s16 magnitude, s16 x, s16 y, u8 mode = 0);

// Level data (one page, before a guard page): bytes placed one after another.
u8* level_place(const void* bytes, size_t size);
// The level data starts (and grows from) `offset` into its page; the page's
// size, where the data begins and how many bytes it holds.
void level_start_at(size_t offset);
size_t level_bytes();
u8* level_begin();
size_t level_used();
// Publishes records as the level's kind-4 camera table.
void publish_records(const std::vector<CameraRecord>& records);
// The published kind-4 table's bytes (for damage).
u8* published_records();

// The test's camera in low memory, zeroed, following owner(), in mode n with
// the view angle's reciprocals of 1.0 each (one camera: each call starts it
// afresh).
Camera* make_camera(u32 mode = 0);

// A KCL mesh from triangles, registered in the collision world, with a CLPS
// table of these low words (a triangle's attribute indexes it); the world is
// emptied by world_reset.
dBgW_Kc* register_mesh(const std::vector<kcl_fixture::Tri>& tris, const kcl_fixture::Options& o,
                       const std::vector<u32>& clps = {});
// The octree of a cube from `origin` (each axis) of 2^log2 units, top cells of
// 2^top_shift units split `depth` times.
inline kcl_fixture::Options kcl_box(double origin, int log2, int top_shift, int depth) {
    kcl_fixture::Options o;
    o.origin[0] = o.origin[1] = o.origin[2] = origin;
    o.size_log2 = log2;
    o.top_shift = top_shift;
    o.depth = depth;
    return o;
}
// The CLPS low word of a floor with a camera attribute and record index.
constexpr u32 clps_low(u32 attribute, u32 record) { return (attribute << 15) | (record << 6); }
void world_reset();

// The interface and system sounds played: (kind, id).
std::vector<std::pair<u32, u32>>& sounds();

// Every table, view and record back to its start.
void reset();

struct CameraWorld : ::testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override { world_reset(); }
};

}  // namespace cam_test
