// Collision checkers: the ground, line, sphere and actor checkers that game
// code fills and runs against the collision-world list, the visiting and
// culling rules of a run, the actor checker's step (lines against tunnelling,
// the sphere push, floor snap and platform carry), and the flag accessors.
//
// Start: none; checkers live inside their owners and are set up again before
// each run. Stop: none. State: nothing of a run survives but what it wrote
// into the checker; the line checker the moving meshes share lives in the image.
// Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/collision/bgw.h"
#include "src/framework/fx_math.h"

struct dActor_c;

// A sphere shape.
struct dM3dGSph {
    u32 seat;
    Vec3 centre;
    fx32 radius;
};
static_assert(sizeof(dM3dGSph) == 20);

// Pass-through flags.
inline constexpr u8 kBgChSolid = 0x01, kBgChHitFlag20 = 0x02, kBgChBit2 = 0x04, kBgChBit3 = 0x08, kBgChBit4 = 0x10,
                    kBgChPassKind17 = 0x20, kBgChPassKind20Walls = 0x40;
// Query flags of a sphere checker.
inline constexpr u8 kSphContact = 0x01, kSphStrictEdges = 0x02, kSphFloor = 0x04, kSphWall = 0x08,
                    kSphCeiling = 0x10, kSphNoSteepFloors = 0x20, kSphNoVertices = 0x40, kSphKept = 0x80;
// State flags of an actor checker.
inline constexpr u32 kActrOnGround = 0x10, kActrLanded = 0x20, kActrLeftGround = 0x40, kActrKeepVy = 0x80,
                     kActrSavedNormal = 0x100, kActrStrictEdges = 0x200, kActrCheckDown = 0x400,
                     kActrNoCarry = 0x800, kActrNoVerticalPush = 0x1000;

struct dBgCh {
    u32 seat;
    u8 flags;
    u8 pad[3];
    u32 ownerId;
    P32<dActor_c> owner;

    dBgCh();
    void SetOwner(dActor_c* actor);
    static bool IsOwnMesh(const dBgCh* checker, const dActor_c* actor);
    void SetFlag2() { flags |= kBgChHitFlag20; }
    void ClearFlag2() { flags &= ~kBgChHitFlag20; }
    // Pass-through bit 4 (0x10), set and cleared.
    void SetFlag10() { flags |= kBgChBit4; }
    void ClearFlag10() { flags &= static_cast<u8>(~kBgChBit4); }
    // The checker's own polygon info (every checker kind keeps it after the base).
    dBgPi* PolyInfo();
    // Whether the checker ignores a polygon with these attributes.
    static bool ShouldPassThroughImpl(const dBgW* mesh, const CLPS& clps, const dBgCh& checker, bool is_wall);
};
static_assert(sizeof(dBgCh) == 16);

struct dBgCh_Gnd : dBgCh {
    dBgPi info;
    Vec3 point;
    fx32 height;
    u8 hit;
    u8 pad2[3];
    fx32 searchRange;

    dBgCh_Gnd();
    static void SetPos(dBgCh_Gnd* checker, const Vec3* point, dActor_c* owner);
    void SetFlag8() { flags |= kBgChBit3; }
    void ClearFlag1() { flags &= ~kBgChSolid; }
    static u32 Check(dBgCh_Gnd* checker);
};
static_assert(sizeof(dBgCh_Gnd) == 80);
// The ground query against the stage's own mesh (the collision world's slot
// 0) alone: the hit record cleared; 1 with the hit recorded when that mesh is
// there, is not the checker owner's and its ground query hits, else 0.
u32 GroundCheck_StageOnly(dBgCh_Gnd* checker);

struct dBgCh_Lin : dBgCh {
    dBgPi info;
    Vec3 start;
    Vec3 end;
    u8 hit;
    u8 pad2[3];
    Vec3 hitPoint;
    fx32 distance;
    dM3dGSph bounds;

    dBgCh_Lin();
    static void SetLine(dBgCh_Lin* checker, const Vec3* from, const Vec3* to, dActor_c* owner);
    static void GetHitPos(const dBgCh_Lin* checker, Vec3* out) { *out = checker->hitPoint; }
    void SetFlag4() { flags |= kBgChBit2; }
    static u32 Check(dBgCh_Lin* checker);
    static u32 CheckLevelOnly(dBgCh_Lin* checker);
};
static_assert(sizeof(dBgCh_Lin) == 120);
// The global line checker the moving meshes share for their queries in their
// own space (src/collision/shared_line_checker.cpp).
dBgCh_Lin& shared_line_checker();

struct dBgCh_SphCrr : dBgCh {
    dBgPi info;
    dM3dGSph sphere;
    Vec3 push;
    Vec3 pushMin;
    Vec3 pushMax;
    u8 query;
    u8 pad2[3];
    dBgPi floor;
    dBgPi wall;
    dBgPi ceiling;
    fx32 stepHeight;
    Vec3 floorNormal;
    fx32 maxFloorNy;

    dBgCh_SphCrr();
    static u32 Check(dBgCh_SphCrr* checker);
    // The same run asking only the level mesh in slot 0 (unless it is the
    // owner's); 1 on an answer.
    static u32 CheckLevelOnly(dBgCh_SphCrr* checker);
};
static_assert(sizeof(dBgCh_SphCrr) == 16 + 40 + 20 + 36 + 4 + 120 + 4 + 12 + 4);

struct dBgCh_Actr : dBgCh {
    u32 state;
    P32<dActor_c> actor;
    fx32 radius;
    fx32 height;
    dBgCh_SphCrr sphere;
    u32 carryArgs[2];
    dBgCh_Lin line;
    Vec3 savedFloorNormal;
    fx32 maxFloorNy;

    dBgCh_Actr();
    static void Setup(dBgCh_Actr* checker, dActor_c* owner, fx32 radius, fx32 height, u32 carry1, u32 carry2);
    static void Check(dBgCh_Actr* checker);
    static void TeleportOwner(dBgCh_Actr* checker, const Vec3* point);
    static u32 NotifyTouchedOwner(dBgCh_Actr* checker, dActor_c* actor);
    // The pre-step and the floor snap around Check; `excluded` says whether the
    // owner is in the state its class excludes from both.
    static void PreStep(dBgCh_Actr* checker, bool excluded);
    static void FloorSnap(dBgCh_Actr* checker, bool excluded);

    bool IsOnGround() const { return state & kActrOnGround; }
    bool HasContact() const { return sphere.query & kSphContact; }
    bool HasContactFlag8() const { return sphere.query & kSphWall; }
    bool HitCeiling() const { return sphere.query & kSphCeiling; }
    bool HasFloorContact() const { return sphere.query & kSphFloor; }
    void SetFlag80() { state |= kActrKeepVy; }
    void ClearFlag80() { state &= ~kActrKeepVy; }
    void SetSubFlag2() { sphere.flags |= kBgChHitFlag20; line.flags |= kBgChHitFlag20; }
    void ClearSubFlag2() { sphere.flags &= ~kBgChHitFlag20; line.flags &= ~kBgChHitFlag20; }
    void SetSubFlag20() { sphere.flags |= kBgChPassKind17; line.flags |= kBgChPassKind17; }
    void ClearSubFlag20() { sphere.flags &= ~kBgChPassKind17; line.flags &= ~kBgChPassKind17; }
    void SetSubFlag40() { sphere.flags |= kBgChPassKind20Walls; line.flags |= kBgChPassKind20Walls; }
    void ClearSubFlag40() { sphere.flags &= ~kBgChPassKind20Walls; line.flags &= ~kBgChPassKind20Walls; }
    void SetState(u32 bits) { state |= bits; }
    void ClearState(u32 bits) { state &= ~bits; }
};

// The actor step's narrower forms: as Check with the sphere (and the lines
// that follow it) asking only the level mesh; without the head-clearance and
// sweep lines (the carry, then the sphere over every mesh); and the sphere
// against the level mesh alone, without the carry.
void dBgCh_Actr_CheckStageOnly(dBgCh_Actr* checker);
void dBgCh_Actr_CheckCarrySphere(dBgCh_Actr* checker);
void dBgCh_Actr_CheckStageSphere(dBgCh_Actr* checker);

void BgCheck_InitForActor(dBgCh_SphCrr* checker, const Vec3* centre, fx32 radius, dActor_c* owner);
void BgCheck_ClearHitKinds(dBgCh_Actr* checker);

void BgCheck_SetLeftGround(dBgCh_Actr* checker);
bool BgCheck_NoPlatformCarry(const dBgCh_Actr* checker);
bool BgCheck_NoVerticalPush(const dBgCh_Actr* checker);
void BgCheck_Update(dBgCh_Actr* checker, bool was_on_ground);
u32 BgCheck_ApplyPlatformCarry(dBgPi* info, Vec3* point, u32 a, u32 b);

// The polygon infos of an actor checker's sphere.
inline dBgPi* BgCheck_FloorInfo(dBgCh_Actr* c) { return &c->sphere.floor; }
inline dBgPi* BgCheck_WallInfo(dBgCh_Actr* c) { return &c->sphere.wall; }
inline dBgPi* BgCheck_CeilingInfo(dBgCh_Actr* c) { return &c->sphere.ceiling; }
