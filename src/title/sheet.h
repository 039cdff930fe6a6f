// The rubber sheet behind the options screen: a height field of particles on
// a staggered triangular lattice with a fixed border, rippled by pokes where
// the stylus moves, by the pad focus leaving an item and by random waves, and
// drawn as two textured layers. Touch items 0-7 ride on it: each has four
// anchors tied to the sheet and a short hanging chain, from which it takes a
// tilt and a sway every frame.
//
// Start: SheetScene::Create (the screen switch to the sheet's screen). Stop:
// SheetScene::Delete. State: the scene's record in an image band; the sheet,
// waves and riders on the engine's heap. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"
#include "src/title/engine.h"
#include "src/title/springs.h"

namespace title {

struct TitleCamera;
struct Billboard;
struct Texture;

struct SheetParams {
    fx32 mass;
    fx32 k, c;
    fx32 weakest_push, strongest_push;
    fx32 rest_depth;
};
static_assert(sizeof(SheetParams) == 24);

struct Sheet {
    P32<Vec3> vertices;  // columns x rows, row after row
    P32<Grid> grid;      // depth springs; the row chains own the particles
    P32<P32<Spring>> diagonals;
    SheetParams params;
    u16 column_spacing, row_spacing;
    P32<Vec3s> triangle_normals;  // two per cell, row after row
    P32<Vec3s> vertex_normals;
    P32<s32> column_words[2];  // kept for the mesh draw

    // Null when the hooks give no memory.
    static Sheet* New(u32 columns, u32 rows, fx32 width, const SheetParams* params);
    static void Delete(Sheet* sheet);
    void Normals();
    void Step(u32 shift);
    void Push(u32 column, u32 row, fx32 strength);
    // The vertex nearest the touch point (x, y) in pixels projected at the
    // camera's depth; -1 for none within the limit.
    s32 Nearest(const TitleCamera* camera, s32 x, s32 y, s32 limit) const;
    u32 Columns() const { return grid->columns; }
    u32 Rows() const { return grid->rows; }
};
static_assert(sizeof(Sheet) == 56);

// A draw-parameter record of the sheet mesh: its texture (a panel), the two
// colours the screen fades, its alpha, and the rest the draw reads.
struct SheetMaterial {
    P32<Texture> texture;
    u16 colour_a, colour_b;
    u32 alpha;
    u32 words[10];
};
static_assert(sizeof(SheetMaterial) == 52);

struct WaveParams {
    fx32 phase_speed;
    fx32 phase_spread;
    fx32 amplitude;
    s16 delay;
    s16 push_chance;   // per mille
    s16 pause_chance;  // per mille
    u16 pad;
};
static_assert(sizeof(WaveParams) == 20);

struct Waves {
    u32 frames;
    u32 pause;
    P32<StateCursor> cursors[4];  // 0 a column in motion, 1 a row; -1 waiting, -2 not started
    P32<const WaveParams> params;

    static Waves* New(const WaveParams* params);
    void Step(Sheet* sheet);
    static void Delete(Waves* waves);
};
static_assert(sizeof(Waves) == 28);

struct RiderParams {
    u32 chain_length;
    fx32 chain_mass;
    fx32 chain_k, chain_c;
    fx32 sway_scale;
    fx32 anchor_mass;
    fx32 anchor_k, anchor_c;
    u32 unused[2];
    u16 max_tilt1, max_tilt2;
    s16 clamp_x, clamp_y;
};
static_assert(sizeof(RiderParams) == 48);

struct Rider {
    enum : u32 { kLeft = 0, kRight = 1, kLower = 2, kUpper = 3 };
    P32<Sheet> sheet;
    P32<const RiderParams> params;
    s32 centre_vertex;
    Vec3 centre;
    P32<Vec3> chain_points;
    P32<Chain> chain;
    Vec3 anchors[4];
    P32<Particle> anchor_particles[4];
    P32<Spring> springs[4];

    static Rider* New(const RiderParams* params);
    void Place(const Vec3* centre, fx32 width, fx32 height);
    void Attach(Sheet* sheet);
    void Step(u32 shift);
    void Pose(fx32* sway_x, fx32* sway_y, u16* tilt1, u16* tilt2) const;
    static void Delete(Rider* rider);
};
static_assert(sizeof(Rider) == 112);

struct SheetSceneRecord {
    P32<Sheet> sheet;
    P32<SheetMaterial> materials[2];
    P32<Waves> waves;
    P32<Rider> riders[8];
};
static_assert(sizeof(SheetSceneRecord) == 48);

namespace SheetScene {
inline constexpr u32 kColumns = 15, kRows = 14, kRiders = 8;
inline constexpr fx32 kWidth = 0x6000;
// Nothing while the scene exists; a scene the game data cannot make is
// refused with one line and none exists.
void Create();
void Delete();
void Update();
void Draw();
void Poke(s32 x, s32 y, fx32 strength);
void PinRider(const TitleCamera* camera, u32 i);
SheetSceneRecord* Get();  // null while none exists
}  // namespace SheetScene

namespace SheetMarker {
inline constexpr u32 kMarkers = 3;
inline constexpr u32 kParentItem = 14;
inline constexpr u32 kPanel = 8;
// Sheet marker n (0-2): a billboard on panel 8 at its table position, sized
// under touch item 14's billboard for the item camera. Null for n past the
// three, without tables or memory.
Billboard* New(u32 n);
}  // namespace SheetMarker

}  // namespace title
