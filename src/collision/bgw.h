// Collision meshes: the polygon info every query fills (dBgPi), the surface
// attribute pair of a triangle (CLPS), the mesh base dBgW with its 13 virtual
// operations, the KCL mesh dBgW_Kc and its moving forms dBgW_KcMbg and
// dBgW_KcMbgSclY, the 24-slot collision-world list, and the host entries around
// the mesh queries (the cartridge-order table with its traps, the ground trace
// and sphere switch wrappers, the two host probes).
//
// Start: a mesh is built with its base fields reset and set up by SetFile; it
// takes part in queries from dBgW::Register to dBgW::Unregister. Stop: owners
// unregister before destroying; the destructors do not touch the list. State:
// the list is a host static of 24 words below 4 GiB; the switch words of the
// sphere wrapper are read once; meshes live inside their owners or the game
// heap. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/seats/seat.h"
#include "hosting/types.h"
#include "src/collision/kcl.h"
#include "src/framework/fx_math.h"

struct dActor_c;
struct dBgW;
struct dBgCh_Gnd;
struct dBgCh_Lin;
struct dBgCh_SphCrr;

// A triangle's surface attributes: the low and high words of its CLPS entry.
struct CLPS {
    u32 low;
    u32 high;

    u32 GetField0() const { return low & 0x1F; }
    u32 GetFlag20() const { return (low >> 5) & 1; }
    u32 GetField6() const { return (low >> 6) & 0x3F; }
    u32 GetField12() const { return (low >> 12) & 7; }
    u32 GetField15() const { return (low >> 15) & 0xF; }
    u32 GetField19() const { return (low >> 19) & 0x1F; }
    u32 GetBit24() const { return (low >> 24) & 1; }
    u32 GetBit25() const { return (low >> 25) & 1; }
    u32 GetBit26() const { return (low >> 26) & 1; }
    u32 GetHigh() const { return high; }
};
static_assert(sizeof(CLPS) == 8);
inline constexpr u32 kClpsDefaultLow = 0x0FC0, kClpsDefaultHigh = 0x00FF;

// The level's CLPS table: "CLPS", entry size, entry count, then the entries.
struct ClpsTable {
    char magic[4];
    u16 entrySize;
    u16 entryCount;
    CLPS entries[1];
};
static_assert(sizeof(ClpsTable) == 16);
// A table of the game data `size` bytes long: the table, or null when its
// header or its entries run past those bytes.
const ClpsTable* clps_table_within(const void* data, u32 size);

// An attribute table of the game's data (`size` bytes at `bytes`, as bound
// under its key): the table when its entries lie within those bytes; null,
// and a mesh given it keeps its default attributes, when there are no bytes
// or the head's count runs past them (said once per table).
const ClpsTable* clps_table_in(const u8* bytes, u32 size);

inline constexpr u16 kNoListSlot = 24;
inline constexpr int kCollisionWorldSize = 24;

// The polygon info.
struct dBgPi {
    u32 seat;
    CLPS clps;
    Vec3 normal;
    s16 triangle;
    u16 listSlot;
    u32 ownerId;
    P32<dActor_c> owner;
    P32<dBgW> mesh;

    dBgPi() { seat_bind_default(); Reset(); }
    void seat_bind_default();
    void Reset();
    const Vec3* GetNormal() const { return &normal; }
    u32 GetOwnerId() const { return ownerId; }
    static void Copy(dBgPi* dst, const dBgPi* src);
    bool IsValid() const { return listSlot != kNoListSlot && triangle != -1; }
};
static_assert(sizeof(dBgPi) == 40);

// The carry and touch callbacks a mesh may hold.
using BgCarryCallback = u32(dBgW* mesh, dActor_c* owner, dBgPi* info, Vec3* point, u32 a, u32 b);
using BgTouchCallback = void(dBgW* mesh, dActor_c* owner, dActor_c* toucher);

// ---- The 13 virtual operations ----

namespace bgw_slot {
using DeletingDestructor = Slot<CollisionMeshInterface, 0, void*()>;
using Slot1 = Slot<CollisionMeshInterface, 1, u32()>;
using Slot2 = Slot<CollisionMeshInterface, 2, u32()>;
using GetTriangleClsn = Slot<CollisionMeshInterface, 3, void(s32 n, dBgPi* out)>;
using GetTriangleNormal = Slot<CollisionMeshInterface, 4, void(s32 n, Vec3* out)>;
using GetTrianglePos = Slot<CollisionMeshInterface, 5, void(s32 n, Vec3* out)>;
using DetectGround = Slot<CollisionMeshInterface, 6, u32(dBgCh_Gnd* checker)>;
using DetectLine = Slot<CollisionMeshInterface, 7, u32(dBgCh_Lin* checker)>;
using DetectSphere = Slot<CollisionMeshInterface, 8, u32(dBgCh_SphCrr* checker)>;
using RunCallback = Slot<CollisionMeshInterface, 9, u32(void* a, void* b, void* c, u32 d, u32 e)>;
using CarryPoint = Slot<CollisionMeshInterface, 10, u32(const Vec3* in, Vec3* out)>;
using GetAngleChange = Slot<CollisionMeshInterface, 11, s16()>;
using GetMovement = Slot<CollisionMeshInterface, 12, void(Vec3* out)>;
}  // namespace bgw_slot

struct dBgW {
    using seat_interface = CollisionMeshInterface;

    u32 seat;
    P32<dActor_c> owner;
    u32 ownerId;
    fx32 cullRange;
    fx32 cullHeightOffset;
    u8 listSlot;
    u8 pad[3];
    Fn32<BgCarryCallback> carryCallback;
    Fn32<BgTouchCallback> touchCallback;

    dBgW();
    void ResetBase();
    // The complete destructor of every mesh kind: word 0 back to the mesh
    // base's table. The collision world's list is left alone (the owner
    // unregisters first), as the moving mesh's chain does.
    void Destruct();

    static u32 Register(dBgW* mesh, dActor_c* owner);
    static u32 Unregister(dBgW* mesh);
    static bool IsRegistered(const dBgW* mesh) { return mesh->listSlot != kNoListSlot; }
    dActor_c* GetOwner() const { return owner; }
    u32 GetOwnerId() const { return ownerId; }

    fx32 GetCullRange() const { return cullRange; }
    fx32 GetCullHeightOffset() const { return cullHeightOffset; }
    void SetCullRange(fx32 v) { cullRange = v; }
    void SetCullHeightOffset(fx32 v) { cullHeightOffset = v; }
    void SetCarryCallback(BgCarryCallback* f) { carryCallback = f; }
    void SetTouchCallback(BgTouchCallback* f) { touchCallback = f; }
    BgCarryCallback* GetCarryCallback() const { return carryCallback.raw ? carryCallback.get() : nullptr; }
    BgTouchCallback* GetTouchCallback() const { return touchCallback.raw ? touchCallback.get() : nullptr; }

    // Slot 9: the carry callback as (mesh, b, a, c, d, e); 0 without one.
    u32 RunCallback(void* a, void* b, void* c, u32 d, u32 e);
    // The collision world's slots 1 and 12: the world back to the default heap,
    // and its movement (none: a zero vector).
    void DestroyAndFree();
    void GetMovement(void* out);
};
static_assert(sizeof(dBgW) == 32);

struct dBgW_Kc : dBgW {
    P32<const KclFile> file;
    P32<const ClpsTable> clps;
    Vec3 up;
    u8 flatThickness;
    u8 directionalThickness;
    u8 edgeContacts;
    u8 lenientWallEdges;
    Vec3 moveDirection;
    fx32 directionalThreshold;
    s32 edgeShift;

    dBgW_Kc();
    static void SetFile(dBgW_Kc* mesh, const KclFile* data, const ClpsTable* clps);
    const KclFile* GetFileData() const { return file; }
    // The CLPS pair of an attribute index (the default pair without a usable table).
    CLPS AttributeOf(u32 index) const;

    void SetDirectionalThreshold(fx32 v) { directionalThreshold = v; }
    void SetMoveDirection(const Vec3* v) { moveDirection = *v; }
    void SetFlatThickness() { flatThickness = 1; }
    void ClearFlatThickness() { flatThickness = 0; }
    void SetDirectionalThickness() { directionalThickness = 1; }
    void ClearDirectionalThickness() { directionalThickness = 0; }

    // Slot bodies of the static mesh.
    void GetTriangleClsn(s32 n, dBgPi* out);
    void GetTriangleNormal(s32 n, Vec3* out);
    void GetTrianglePos(s32 n, Vec3* out);
    u32 DetectGround(dBgCh_Gnd* checker);
    u32 DetectLine(dBgCh_Lin* checker);
    u32 DetectSphere(dBgCh_SphCrr* checker);

    // Host probes: a line checker run on this mesh alone (no world list, no
    // owner); the hit height or the hit point into the out pointer when given.
    static bool QueryGroundBelow(dBgW_Kc* mesh, fx32 x, fx32 y, fx32 z, fx32 depth, fx32* height);
    static bool QueryLine(dBgW_Kc* mesh, const Vec3* from, const Vec3* to, Vec3* hit);
};
static_assert(sizeof(dBgW_Kc) == 76);

struct dBgW_KcMbg : dBgW_Kc {
    fx32 scale;
    Matrix4x3 transform;
    Matrix4x3 inverseRotation;
    Matrix4x3 prevScaledTransform;
    Matrix4x3 prevInverse;
    s16 angle;
    s16 angleChange;
    Vec3 translation;
    Vec3 translationChange;
    u8 horzMoveMode;
    u8 pad2[3];
    Matrix4x3 scaledTransform;
    fx32 inverseScale;
    Matrix4x3 inverseScaledTransform;
    Matrix4x3 prevInverseScaledTransform;

    dBgW_KcMbg();
    static void SetFile(dBgW_KcMbg* mesh, const KclFile* data, const Matrix4x3* matrix, fx32 scale, s16 angle,
                        const ClpsTable* clps);
    static void SetTransform(dBgW_KcMbg* mesh, const Matrix4x3* matrix, s16 angle);

    void GetTriangleNormal(s32 n, Vec3* out);
    void GetTrianglePos(s32 n, Vec3* out);
    u32 DetectGround(dBgCh_Gnd* checker);
    u32 DetectLine(dBgCh_Lin* checker);
    u32 DetectSphere(dBgCh_SphCrr* checker);
    u32 CarryPoint(const Vec3* in, Vec3* out);
    s16 GetAngleChange() const { return angleChange; }
    void GetMovement(Vec3* out) const { *out = translationChange; }

    // Point mappings: world to local by the inverse scaled transform, local to
    // world by the scaled transform, directions local to world by the rotation;
    // the stretched form divides and multiplies y by its y scale around them.
    bool IsStretched() const;
    void ToLocal(const Vec3* world, Vec3* local) const;
    void ToWorld(const Vec3* local, Vec3* world) const;
};

struct dBgW_KcMbgSclY : dBgW_KcMbg {
    fx32 yScale;
    fx32 inverseYScale;

    dBgW_KcMbgSclY();
    void GetTriangleNormal(s32 n, Vec3* out);
};

// The seats of the four classes, in slot order.
const CollisionMeshSeat& dbgw_seat();
const CollisionMeshSeat& dbgw_kc_seat();
const CollisionMeshSeat& dbgw_kcmbg_seat();
const CollisionMeshSeat& dbgw_kcmbgscly_seat();
// The dBgW_Kc table in the cartridge's order, as the hosting layer seats it for
// the game's calls: 0 trap, 1 no-op, 2-4 the triangle accessors, 5 trap, 6 the
// ground trace wrapper, 7 the line query, 8 the sphere switch wrapper, 9
// RunCallback, 10-12 traps (each prints its FATAL line and aborts).
const CollisionMeshSeat& dbgw_kc_cartridge_table();

// The collision-world list: 24 mesh words, slot 0 the level's own mesh.
P32<dBgW>* collision_world();
// Tests only: every slot emptied, the sphere switches read again.
void collision_world_reset_for_tests();

// The ground trace wrapper (PORT_TRACE_CLSN) and the sphere switch wrapper
// (VORNAX_NO_SPHERE, VORNAX_SPHERE_RADIUS_PCT) around slots 6 and 8.
u32 clsn_ground_traced(dBgW* mesh, dBgCh_Gnd* checker);
u32 clsn_sphere_switched(dBgW* mesh, dBgCh_SphCrr* checker);

// The slope class of a unit normal's y: 0 floor, 1 wall, 2 ceiling.
inline int ClassifySlope(fx32 y) { return y > 1536 ? 0 : y < -3275 ? 2 : 1; }
