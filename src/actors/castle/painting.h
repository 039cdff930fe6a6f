// A painting on a castle wall (Painting, actor 307 "PAINTING") that the
// player jumps into. It is drawn as a textured grid of vertices; a touch on
// its front or a pass through its plane starts a circular ripple that
// spreads from that point and fades. Type 1 paintings ripple all the time
// (picture 7 slides aside once star 1 of level 18 is collected), types 2
// and 3 are flat quads.
//
// Parameter word: bits 0-3 the width w ((w + 1) x 100.0), bits 4-7 the
// height h, bits 8-12 the picture, bits 13-14 the type.
//
// Ripple records, the grid-size table and the pictures are the game's data
// (mods replace them): a record with a zero divisor gives a flat painting,
// never a trap, and a vertex buffer the heap refuses leaves it flat.
//
// Start: the factory (444 bytes) and InitResources. Stop: CleanupResources
// gives the vertex buffer back to the default heap. State: the actor's own
// fields; the per-picture texture records (19), the ripple records and the
// grid sizes are the module's data. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_entries.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "hosting/units/unit_states.h"
#include "src/framework/actor.h"

struct fBase_c;
struct Model;

inline constexpr u16 kProfilePainting = 307;
inline constexpr u32 kPaintingFactorySize = 444;
inline constexpr u32 kPaintingNormalOut = 0x1FF00000;
inline constexpr u32 kRippleRecords = 14, kDefaultRipple = 7;

struct PaintingVertex {
    fx32 x, y, z;
    fx32 distance;
    u32 normal;  // 10-bit signed components: x bits 0-9, y 10-19, z 20-29
    u32 texcoord;  // s in the high half, t in the low half
};
static_assert(sizeof(PaintingVertex) == 24);

struct RippleParams {
    fx32 amplitude;
    fx32 phaseSpeed;
    fx32 wavelength;
    fx32 decay;
    u32 duration;  // the low 16 bits start the timer
};
static_assert(sizeof(RippleParams) == 20);

struct PaintingTexture {
    u32 texAddress, palAddress;
    u32 param0, param1;
    u32 size;
    u32 loaded;
};
static_assert(sizeof(PaintingTexture) == 24);

// One behaviour record: enter, tick and draw (three cells of the painting's
// state table).
enum PaintingCell : u32 { kPaintingEnter, kPaintingTick, kPaintingDraw, kPaintingRecordCells };
struct PaintingRecord {
    StateMemberFn enter, tick, draw;
};
static_assert(sizeof(PaintingRecord) == 24);

struct Painting : dActor_c {
    Matrix4x3 modelMatrix;
    Matrix4x3 inverseMatrix;
    Vec3 rippleCentre;
    PaintingVertex corners[4];
    P32<PaintingVertex> vertices;
    P32<const PaintingRecord> record;
    P32<PaintingTexture> texture;
    P32<const RippleParams> ripple;
    fx32 baseX;
    s16 ripplePhase;
    u16 rippleTimer;
    u16 vertexCount;
    u8 columns, rows;

    u32 Width() const { return param & 0xF; }
    u32 Height() const { return (param >> 4) & 0xF; }
    u32 Picture() const { return (param >> 8) & 0x1F; }
    u32 Type() const { return (param >> 13) & 3; }
    fx32 W() const { return fx32(Width() + 1) * 0x64000; }
    fx32 H() const { return fx32(Height() + 1) * 0x64000; }

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    void EnterContact();
    void EnterConstant();
    void EnterFlat();
    void EnterFlatTurned();
    s32 TickContact();
    s32 TickConstant();
    s32 TickNone();
    void DrawContact();
    void DrawConstant();
    void DrawFlat();

    void BuildGrid(bool texcoords);
    void SetCorners(bool second_orientation);
    void BuildMatrices();
    void PlayerTest();
    void StartRipple(fx32 x, fx32 y, bool entry);
    void Ripple();
    PaintingVertex* At(u32 row, u32 column) { return &vertices.get()[row * columns + column]; }
};
static_assert(sizeof(Painting) <= kPaintingFactorySize);

// The painting's four behaviour records, one per type, in cell order: the
// painting holds its record (three cells of the table) and runs its cells by
// number; a record outside the table quarantines it. The always-rippling
// grid's draw carries the grid-state trace.
inline constexpr char kPaintingStateTable[] = "Painting";
inline constexpr StateEntry* kPaintingStateCells[] = {
    state_routine<&Painting::EnterContact>,    state_routine<&Painting::TickContact>,
    state_routine<&Painting::DrawContact>,     state_routine<&Painting::EnterConstant>,
    state_routine<&Painting::TickConstant>,    state_paint5_forward<&Painting::DrawConstant>,
    state_routine<&Painting::EnterFlat>,       state_routine<&Painting::TickNone>,
    state_routine<&Painting::DrawFlat>,        state_routine<&Painting::EnterFlatTurned>,
    state_routine<&Painting::TickNone>,        state_routine<&Painting::DrawFlat>};
using PaintingStates = States<RowsOnly, StateMemberFn, 4 * kPaintingRecordCells, kPaintingStateTable,
                              HostCells<kPaintingStateCells>>;

// The wave height at distance r of a ripple record with `timer` frames left
// and the running phase; `front` (type 0) keeps the height 0 beyond the
// front. 0 for a still ripple and for a record with a zero divisor.
fx32 painting_wave_height(const RippleParams& ripple, u16 timer, s16 phase, fx32 r, bool front);
// The normals of a rows x columns grid from the neighbours' differences.
void painting_normals(PaintingVertex* vertices, u32 columns, u32 rows);

Model* model_member(Painting* self);
