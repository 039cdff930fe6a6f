/*
 * Keeps the list of registered collision meshes and implements the mesh objects: a plain base, one
 * over a fixed triangle file, one that moves and one that is also stretched in height. Each object
 * carries the address of a function table, its seat, and callers dispatch through it, so the bound
 * seat decides how a mesh answers. SetFile has to come before Register, because it resets the
 * registration fields. SetTransform advances a moving mesh and keeps the previous matrices so that
 * riders can be carried. Two helpers check attribute tables against the size of their data.
 */
#include "src/collision/bgw.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/env.h"
#include "src/collision/bg_check.h"
#include "src/framework/actor.h"
#include "src/framework/heap.h"
#include "hal/memory/memory_helper_services.h"
#include "hosting/image_band.h"
#include "src/collision/collision_services.h"

namespace {

// The registered collision meshes, kept in the image so that a savestate
// carries them.
struct CollisionWorldWords {
    P32<dBgW> meshes[kCollisionWorldSize];
};
VX_IMAGE_BAND_OBJECT(CollisionWorldWords, vornax_band_collision_world, 96);

// Adds half a unit before the shift, so 3 times 2048 is 1.5 and gives 2, where a bare shift would
// give 1.
s32 round_mul(s32 a, s32 b) { return s32((s64(a) * b + 0x800) >> 12); }

void* bgw_deleting_destructor(dBgW* mesh) {
    Memory::FreeToHeap(mesh, nullptr);
    return mesh;
}

const SmallSeat<2>& dbgpi_seat() {
    static const SmallSeat<2> seat = [] {
        SmallSeat<2> s{};
        using D0 = Slot<SmallTableInterface, 0, void*()>;
        using D1 = Slot<SmallTableInterface, 1, void*()>;
        s.put<D0>(+[](void* self) -> void* { return self; });
        s.put<D1>(+[](void* self) -> void* {
            Memory::FreeToHeap(self, nullptr);
            return self;
        });
        return s;
    }();
    return seat;
}

void rotation_of(const Matrix4x3* m, Matrix4x3* r) {
    *r = *m;
    r->m[3][0] = r->m[3][1] = r->m[3][2] = 0;
}
void inverse_rotation_of(const Matrix4x3* m, Matrix4x3* out) {
    Matrix4x3 r;
    rotation_of(m, &r);
    Mtx43::Inverse(&r, out);
}

}  // namespace

// ---- dBgPi ----

void dBgPi::seat_bind_default() { seat = dbgpi_seat().address(); }

void dBgPi::Reset() {
    clps = {kClpsDefaultLow, kClpsDefaultHigh};
    normal = {0, 0, 0};
    triangle = -1;
    listSlot = kNoListSlot;
    ownerId = 0xFFFFFFFFu;
    owner = nullptr;
    mesh = nullptr;
}

void dBgPi::Copy(dBgPi* dst, const dBgPi* src) {
    dst->clps = src->clps;
    dst->normal = src->normal;
    dst->triangle = src->triangle;
    dst->listSlot = src->listSlot;
    dst->ownerId = src->ownerId;
    dst->owner = src->owner;
    dst->mesh = src->mesh;
}

// ---- dBgW ----

dBgW::dBgW() {
    seat_bind(this, dbgw_seat());
    ResetBase();
}

// Does not touch the list, so the mesh has to be unregistered before its memory goes; visit_world
// would otherwise call through a dangling entry.
void dBgW::Destruct() { seat_bind(this, dbgw_seat()); }

void dBgW::ResetBase() {
    owner = nullptr;
    ownerId = 0xFFFFFFFFu;
    cullRange = -4096;
    cullHeightOffset = 0;
    // The list itself is not updated, so resetting a registered mesh would leave an entry that
    // Unregister can no longer find.
    listSlot = kNoListSlot;
    pad[0] = pad[1] = pad[2] = 0;
    carryCallback = nullptr;
    touchCallback = nullptr;
}

// Takes the lowest free slot. The level-only checks ask slot 0 and it is exempt from culling, so
// the stage's mesh has to be the first one registered. A full list returns 0 and leaves the mesh
// unchanged; a mesh already listed is not detected and would get a second slot.
u32 dBgW::Register(dBgW* mesh, dActor_c* owner) {
    for (int i = 0; i < kCollisionWorldSize; ++i) {
        if (vornax_band_collision_world.meshes[i]) continue;
        mesh->owner = owner;
        mesh->ownerId = owner ? owner->serialId : 0xFFFFFFFFu;
        mesh->listSlot = u8(i);
        vornax_band_collision_world.meshes[i] = mesh;
        return 1;
    }
    return 0;
}

u32 dBgW::Unregister(dBgW* mesh) {
    if (mesh->listSlot != kNoListSlot) {
        const u8 slot = mesh->listSlot;
        mesh->listSlot = kNoListSlot;
        // Emptying the entry also makes recorded_mesh reject infos that still name this mesh. A
        // second call finds no slot and changes nothing.
        if (slot < kCollisionWorldSize) vornax_band_collision_world.meshes[slot] = nullptr;
    }
    return 1;
}

u32 dBgW::RunCallback(void* a, void* b, void* c, u32 d, u32 e) {
    BgCarryCallback* f = GetCarryCallback();
    if (!f) return 0;
    return f(this, static_cast<dActor_c*>(b), static_cast<dBgPi*>(a), static_cast<Vec3*>(c), d, e);
}

P32<dBgW>* collision_world() { return vornax_band_collision_world.meshes; }

// ---- dBgW_Kc ----

dBgW_Kc::dBgW_Kc() {
    seat_bind(this, dbgw_kc_seat());
    file = nullptr;
    clps = nullptr;
    up = {0, 4096, 0};
    flatThickness = directionalThickness = 0;
    edgeContacts = 1;
    lenientWallEdges = 0;
    moveDirection = {4096, 0, 0};
    directionalThreshold = -4096;
    edgeShift = 2;
}

// Also drops the callbacks and cull values through ResetBase, so these are to be set afterwards.
void dBgW_Kc::SetFile(dBgW_Kc* mesh, const KclFile* data, const ClpsTable* table) {
    mesh->ResetBase();
    mesh->file = data;
    mesh->clps = table;
    mesh->up = {0, 4096, 0};
    mesh->flatThickness = mesh->directionalThickness = 0;
    mesh->edgeContacts = 1;
    mesh->lenientWallEdges = 0;
    mesh->moveDirection = {4096, 0, 0};
    mesh->directionalThreshold = -4096;
    mesh->edgeShift = 2;
}

const ClpsTable* clps_table_within(const void* data, u32 size) {
    const auto* t = static_cast<const ClpsTable*>(data);
    // The size is worked out in 64 bits so that large counts cannot wrap: 3 entries of 8 bytes
    // need 32 with the head.
    if (!t || size < 8 || 8 + u64(t->entrySize) * t->entryCount > size) return nullptr;
    return t;
}

CLPS dBgW_Kc::AttributeOf(u32 index) const {
    const ClpsTable* t = clps;
    // An index past the table's count reads the default pair: the table is the
    // level's data and may be damaged.
    if (!t || t->entrySize != 8 || index >= t->entryCount) return {kClpsDefaultLow, kClpsDefaultHigh};
    CLPS c;
    std::memcpy(&c, reinterpret_cast<const u8*>(t) + 8 + 8 * index, sizeof c);
    return c;
}

void dBgW_Kc::GetTriangleClsn(s32 n, dBgPi* out) {
    out->clps = AttributeOf(kcl::prism(file, u32(n))->attribute);
    // Goes through the seat so that a moving mesh supplies its own turned normal instead of the
    // one in the file.
    slot_call<bgw_slot::GetTriangleNormal>(this, n, &out->normal);
}

void dBgW_Kc::GetTriangleNormal(s32 n, Vec3* out) {
    // Stored normals have 1024 as unit length; the shift by 2 brings that to 4096.
    const KclNormal* v = kcl::normal(file, kcl::prism(file, u32(n))->faceNormal);
    *out = {v->x << 2, v->y << 2, v->z << 2};
}

void dBgW_Kc::GetTrianglePos(s32 n, Vec3* out) {
    // A stored 64 becomes 4096. The shift is done unsigned so that negative and overflowing values
    // wrap instead of being undefined.
    const KclPosition* p = kcl::position(file, kcl::prism(file, u32(n))->position);
    *out = {s32(u32(p->x) << 6), s32(u32(p->y) << 6), s32(u32(p->z) << 6)};
}

// Casts a vertical line downwards by depth. The fields are filled by hand without SetLine, since
// asking one mesh directly involves no culling by visit_world. height may be null and keeps its
// value on a miss.
bool dBgW_Kc::QueryGroundBelow(dBgW_Kc* mesh, fx32 x, fx32 y, fx32 z, fx32 depth, fx32* height) {
    dBgCh_Lin line;
    const Vec3 from{x, y, z}, to{x, y - depth, z};
    line.start = from;
    line.end = to;
    line.hitPoint = to;
    line.distance = 0x7FFFFFF;
    if (!slot_call<bgw_slot::DetectLine>(static_cast<dBgW*>(mesh), &line)) return false;
    if (height) *height = line.hitPoint.y;
    return true;
}

bool dBgW_Kc::QueryLine(dBgW_Kc* mesh, const Vec3* from, const Vec3* to, Vec3* hit) {
    dBgCh_Lin line;
    line.start = *from;
    line.end = *to;
    line.hitPoint = *to;
    line.distance = 0x7FFFFFF;
    if (!slot_call<bgw_slot::DetectLine>(static_cast<dBgW*>(mesh), &line)) return false;
    if (hit) *hit = line.hitPoint;
    return true;
}

// ---- dBgW_KcMbg ----

dBgW_KcMbg::dBgW_KcMbg() {
    seat_bind(this, dbgw_kcmbg_seat());
    scale = 4096;
    Mtx43::LoadScale(&transform, 4096, 4096, 4096);
    inverseRotation = prevScaledTransform = prevInverse = scaledTransform = inverseScaledTransform =
        prevInverseScaledTransform = transform;
    angle = angleChange = 0;
    translation = translationChange = {0, 0, 0};
    horzMoveMode = 0;
    pad2[0] = pad2[1] = pad2[2] = 0;
    inverseScale = 4096;
}

void dBgW_KcMbg::SetFile(dBgW_KcMbg* mesh, const KclFile* data, const Matrix4x3* matrix, fx32 scale, s16 angle,
                         const ClpsTable* table) {
    dBgW_Kc::SetFile(mesh, data, table);
    mesh->scale = scale;
    mesh->transform = *matrix;
    // With the previous inverse taken from the same matrix, CarryPoint moves nothing until
    // SetTransform is first called.
    Mtx43::Inverse(matrix, &mesh->prevInverse);
    mesh->angle = angle;
    mesh->angleChange = 0;
    mesh->translation = {matrix->m[3][0], matrix->m[3][1], matrix->m[3][2]};
    mesh->translationChange = {0, 0, 0};
    inverse_rotation_of(matrix, &mesh->inverseRotation);
    mesh->inverseScale = Fix12::Reciprocal(scale);
    mesh->scaledTransform = *matrix;
    Mtx43::Scale(&mesh->scaledTransform, scale, scale, scale);
    mesh->prevScaledTransform = mesh->scaledTransform;
    Mtx43::Inverse(&mesh->scaledTransform, &mesh->inverseScaledTransform);
    mesh->prevInverseScaledTransform = mesh->inverseScaledTransform;
    const Vec3 up{0, 4096, 0};
    // Turns the world's up direction into mesh space, where a tilted mesh has it pointing
    // elsewhere than along y.
    Vec3::MulMtx43(&up, &mesh->inverseRotation, &mesh->up);
    mesh->horzMoveMode = 0;
}

// Meant to be called once per movement step: the change fields and CarryPoint describe the
// difference between the last two matrices, so a mesh at rest needs the same matrix again to bring
// them to zero.
void dBgW_KcMbg::SetTransform(dBgW_KcMbg* mesh, const Matrix4x3* matrix, s16 angle) {
    // Has to come before transform is overwritten, as it needs the old matrix; the scaled pair
    // further down is shifted in the same order.
    Mtx43::Inverse(&mesh->transform, &mesh->prevInverse);
    mesh->transform = *matrix;
    // The 16-bit difference takes the short way round: from 0x7FFF to 0x8001 is 2, not -65534.
    mesh->angleChange = s16(u16(angle) - u16(mesh->angle));
    mesh->angle = angle;
    const Vec3 t{matrix->m[3][0], matrix->m[3][1], matrix->m[3][2]};
    mesh->translationChange = {s32(u32(t.x) - u32(mesh->translation.x)), s32(u32(t.y) - u32(mesh->translation.y)),
                               s32(u32(t.z) - u32(mesh->translation.z))};
    mesh->translation = t;
    inverse_rotation_of(matrix, &mesh->inverseRotation);
    mesh->prevScaledTransform = mesh->scaledTransform;
    mesh->scaledTransform = *matrix;
    Mtx43::Scale(&mesh->scaledTransform, mesh->scale, mesh->scale, mesh->scale);
    mesh->prevInverseScaledTransform = mesh->inverseScaledTransform;
    Mtx43::Inverse(&mesh->scaledTransform, &mesh->inverseScaledTransform);
    const Vec3 up{0, 4096, 0};
    Vec3::MulMtx43(&up, &mesh->inverseRotation, &mesh->up);
    if (mesh->horzMoveMode) {
        Vec3 change = mesh->translationChange;
        change.y = 0;
        // With no horizontal movement there is no direction to normalise, so the function leaves
        // early and moveDirection keeps its last value.
        if (Vec3::Len(&change) == 0) {
            mesh->flatThickness = 1;
            return;
        }
        mesh->directionalThickness = 1;
        Vec3 unit;
        Vec3::Normalize(&change, &unit);
        Vec3::MulMtx43(&unit, &mesh->inverseRotation, &mesh->moveDirection);
        mesh->directionalThreshold = 3686;
        mesh->flatThickness = 0;
    }
}

// The bound table is the type mark here, and the casts in ToLocal and ToWorld depend on it. It
// turns false once Destruct has bound the base table.
bool dBgW_KcMbg::IsStretched() const { return seat == dbgw_kcmbgscly_seat().address(); }

void dBgW_KcMbg::ToLocal(const Vec3* world, Vec3* local) const {
    Vec3::MulMtx43(world, &inverseScaledTransform, local);
    if (IsStretched()) {
        const auto* s = static_cast<const dBgW_KcMbgSclY*>(this);
        // The stretch lies between file space and the scaled matrix, so it is undone last here and
        // applied first in ToWorld. With yScale 8192 and its inverse 2048, a local y of 4096
        // becomes 2048.
        if (s->yScale != 4096) local->y = round_mul(local->y, s->inverseYScale);
    }
}

void dBgW_KcMbg::ToWorld(const Vec3* local, Vec3* world) const {
    Vec3 v = *local;
    if (IsStretched()) {
        const auto* s = static_cast<const dBgW_KcMbgSclY*>(this);
        if (s->yScale != 4096) v.y = round_mul(v.y, s->yScale);
    }
    Vec3::MulMtx43(&v, &scaledTransform, world);
}

void dBgW_KcMbg::GetTriangleNormal(s32 n, Vec3* out) {
    Vec3 local;
    dBgW_Kc::GetTriangleNormal(n, &local);
    Matrix4x3 r;
    rotation_of(&transform, &r);
    Vec3::MulMtx43(&local, &r, out);
}

void dBgW_KcMbg::GetTrianglePos(s32 n, Vec3* out) {
    Vec3 local;
    dBgW_Kc::GetTrianglePos(n, &local);
    Vec3::MulMtx43(&local, &scaledTransform, out);
}

// Takes the point into the platform's space as it was and out again as it is now: a platform that
// moved from x 0 to 4096 takes a point at 1000 to 5096, and a turning one swings it around.
u32 dBgW_KcMbg::CarryPoint(const Vec3* in, Vec3* out) {
    Vec3 before;
    Vec3::MulMtx43(in, &prevInverse, &before);
    Vec3::MulMtx43(&before, &transform, out);
    return 1;
}

dBgW_KcMbgSclY::dBgW_KcMbgSclY() {
    seat_bind(this, dbgw_kcmbgscly_seat());
    yScale = 4096;
    inverseYScale = 4096;
}

void dBgW_KcMbgSclY::GetTriangleNormal(s32 n, Vec3* out) {
    Vec3 local;
    dBgW_Kc::GetTriangleNormal(n, &local);
    if (yScale != 4096) {
        // Normals scale inversely to the surface, and enlarging x and z by yScale gives the same
        // direction as dividing y. With yScale 8192, (2896, 2896, 0) becomes (5792, 2896, 0),
        // which Normalize brings back to unit length.
        Vec3 stretched{round_mul(yScale, local.x), local.y, round_mul(yScale, local.z)};
        Vec3::Normalize(&stretched, &local);
    }
    Matrix4x3 r;
    rotation_of(&transform, &r);
    Vec3::MulMtx43(&local, &r, out);
}

// ---- Seats ----

namespace {

// Apart from the destructor and the callback runner these entries do nothing or answer zero, so a
// plain dBgW in the list is never hit. The derived tables start from them and replace what they
// need.
template <class M> void seat_base(CollisionMeshSeat& s) {
    using namespace bgw_slot;
    s.put<DeletingDestructor>(entry<DeletingDestructor, &bgw_deleting_destructor>);
    s.put<Slot1>(returns<Slot1, 0u>);
    s.put<Slot2>(returns<Slot2, 0u>);
    s.put<GetTriangleClsn>(empty<GetTriangleClsn>);
    s.put<GetTriangleNormal>(empty<GetTriangleNormal>);
    s.put<GetTrianglePos>(empty<GetTrianglePos>);
    s.put<DetectGround>(returns<DetectGround, 0u>);
    s.put<DetectLine>(returns<DetectLine, 0u>);
    s.put<DetectSphere>(returns<DetectSphere, 0u>);
    s.put<RunCallback>(entry<RunCallback, &dBgW::RunCallback>);
    s.put<CarryPoint>(returns<CarryPoint, 0u>);
    s.put<GetAngleChange>(returns<GetAngleChange, s16(0)>);
    s.put<GetMovement>(+[](void*, Vec3* out) { *out = {0, 0, 0}; });
}

void seat_kc(CollisionMeshSeat& s) {
    using namespace bgw_slot;
    seat_base<dBgW>(s);
    s.put<GetTriangleClsn>(entry<GetTriangleClsn, &dBgW_Kc::GetTriangleClsn>);
    s.put<GetTriangleNormal>(entry<GetTriangleNormal, &dBgW_Kc::GetTriangleNormal>);
    s.put<GetTrianglePos>(entry<GetTrianglePos, &dBgW_Kc::GetTrianglePos>);
    s.put<DetectGround>(entry<DetectGround, &dBgW_Kc::DetectGround>);
    s.put<DetectLine>(entry<DetectLine, &dBgW_Kc::DetectLine>);
    s.put<DetectSphere>(entry<DetectSphere, &dBgW_Kc::DetectSphere>);
}

void seat_mbg(CollisionMeshSeat& s) {
    using namespace bgw_slot;
    seat_kc(s);
    s.put<GetTriangleNormal>(entry<GetTriangleNormal, &dBgW_KcMbg::GetTriangleNormal>);
    s.put<GetTrianglePos>(entry<GetTrianglePos, &dBgW_KcMbg::GetTrianglePos>);
    s.put<DetectGround>(entry<DetectGround, &dBgW_KcMbg::DetectGround>);
    s.put<DetectLine>(entry<DetectLine, &dBgW_KcMbg::DetectLine>);
    s.put<DetectSphere>(entry<DetectSphere, &dBgW_KcMbg::DetectSphere>);
    s.put<CarryPoint>(entry<CarryPoint, &dBgW_KcMbg::CarryPoint>);
    s.put<GetAngleChange>(entry<GetAngleChange, &dBgW_KcMbg::GetAngleChange>);
    s.put<GetMovement>(entry<GetMovement, &dBgW_KcMbg::GetMovement>);
}

// Stops the program at a table word that has no handler, so that a wrong dispatch shows at once.
template <int N> void clsn_trap(void*) {
    std::fprintf(stderr, "FATAL: dBgW_Kc vtable slot %d dispatched with no filler (clsn_vtable)\n", N);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

const CollisionMeshSeat& dbgw_seat() {
    static const CollisionMeshSeat seat = [] {
        CollisionMeshSeat s{};
        seat_base<dBgW>(s);
        return s;
    }();
    return seat;
}

const CollisionMeshSeat& dbgw_kc_seat() {
    static const CollisionMeshSeat seat = [] {
        CollisionMeshSeat s{};
        seat_kc(s);
        return s;
    }();
    return seat;
}

const CollisionMeshSeat& dbgw_kcmbg_seat() {
    static const CollisionMeshSeat seat = [] {
        CollisionMeshSeat s{};
        seat_mbg(s);
        return s;
    }();
    return seat;
}

// Differs from the moving mesh's table only in its normal. It must stay a separate object, as
// IsStretched tells the class by its address.
const CollisionMeshSeat& dbgw_kcmbgscly_seat() {
    static const CollisionMeshSeat seat = [] {
        CollisionMeshSeat s{};
        seat_mbg(s);
        s.put<bgw_slot::GetTriangleNormal>(
            entry<bgw_slot::GetTriangleNormal, &dBgW_KcMbgSclY::GetTriangleNormal>);
        return s;
    }();
    return seat;
}

const CollisionMeshSeat& dbgw_kc_cartridge_table() {
    static const CollisionMeshSeat table = [] {
        const CollisionMeshSeat& kc = dbgw_kc_seat();
        CollisionMeshSeat t{};
        auto word = [](auto* f) { return p32_narrow(reinterpret_cast<const void*>(f)); };
        t.word[0] = word(&clsn_trap<0>);
        t.word[1] = word(+[](void*) {});
        t.word[2] = kc.word[bgw_slot::GetTriangleClsn::index];
        t.word[3] = kc.word[bgw_slot::GetTriangleNormal::index];
        t.word[4] = kc.word[bgw_slot::GetTrianglePos::index];
        t.word[5] = word(&clsn_trap<1>);
        // Words 6 and 8 go through the wrappers below, which dispatch on the mesh's own seat and
        // add tracing and switches from the environment.
        t.word[6] = word(&clsn_ground_traced);
        t.word[7] = kc.word[bgw_slot::DetectLine::index];
        t.word[8] = word(&clsn_sphere_switched);
        t.word[9] = kc.word[bgw_slot::RunCallback::index];
        t.word[10] = word(&clsn_trap<10>);
        t.word[11] = word(&clsn_trap<11>);
        t.word[12] = word(&clsn_trap<12>);
        return t;
    }();
    return table;
}

// ---- The wrappers ----

namespace {
struct SphereSwitches {
    bool read = false;
    bool off = false;
    s32 percent = 0;
    bool told = false;
};
SphereSwitches g_sphere;
int g_trace_clsn = -1;
bool trace_clsn() {
    if (g_trace_clsn < 0) g_trace_clsn = env_present("PORT_TRACE_CLSN") ? 1 : 0;
    return g_trace_clsn == 1;
}
}  // namespace

u32 clsn_ground_traced(dBgW* mesh, dBgCh_Gnd* checker) {
    const u32 hit = slot_call<bgw_slot::DetectGround>(mesh, checker);
    if (trace_clsn()) std::fprintf(stderr, "  [ground] real DetectClsn(RaycastGround) -> hit=%d\n", int(hit));
    return hit;
}

u32 clsn_sphere_switched(dBgW* mesh, dBgCh_SphCrr* checker) {
    // The switches are read at the first sphere query, and later changes go unnoticed until
    // collision_world_reset_for_tests clears them.
    if (!g_sphere.read) {
        g_sphere.read = true;
        g_sphere.off = env_present("VORNAX_NO_SPHERE");
        if (const char* pct = env_get("VORNAX_SPHERE_RADIUS_PCT")) g_sphere.percent = s32(std::strtol(pct, nullptr, 10));
    }
    // A missing or unreadable number gives 0 and leaves the radius alone. A value of 50 turns
    // 40960 into 20480, and the checker keeps the new radius after the call.
    if (g_sphere.percent != 0) checker->sphere.radius = fx32(s64(checker->sphere.radius) * g_sphere.percent / 100);
    if (g_sphere.off) {
        if (!g_sphere.told) {
            g_sphere.told = true;
            std::fprintf(stderr,
                         "  [clsn] sphere DetectClsn forced OFF (VORNAX_NO_SPHERE) -- no ground or wall contact from the game's own tracking\n");
        }
        return 0;
    }
    const u32 mask = slot_call<bgw_slot::DetectSphere>(mesh, checker);
    if (mask && trace_clsn()) {
        std::fprintf(stderr, "  [sphere] mask=%d flags=%02x r=%d cy=%d push=(%d,%d,%d)\n", int(mask), checker->query,
                     checker->sphere.radius, checker->sphere.centre.y, checker->pushMax.x + checker->pushMin.x,
                     checker->pushMax.y + checker->pushMin.y, checker->pushMax.z + checker->pushMin.z);
    }
    return mask;
}

void collision_world_reset_for_tests() {
    // Meshes keep their listSlot, so one registered before the reset must not be unregistered
    // later: it would empty a slot that may belong to another.
    for (auto& w : vornax_band_collision_world.meshes) w = nullptr;
    g_sphere = {};
    g_trace_clsn = -1;
}

// ---- The collision world's own slots (its table: src/collision/image_table_bodies.cpp) ----

void dBgW::DestroyAndFree() { Memory::FreeToHeap(this, nullptr); }
void dBgW::GetMovement(void* out) { *static_cast<Vec3*>(out) = {0, 0, 0}; }

// The attribute tables of the game's data, checked against the bytes their
// key binds before a mesh reads an entry of them.
namespace {
constexpr u32 kClpsHeadBytes = 8, kClpsEntryBytes = 8;
}  // namespace

// Accepts only 8-byte entries, the one size AttributeOf reads, where clps_table_within takes any
// size that fits.
const ClpsTable* clps_table_in(const u8* bytes, u32 size) {
    if (!bytes || size < kClpsHeadBytes) return nullptr;
    const auto* t = reinterpret_cast<const ClpsTable*>(bytes);
    const u64 need = kClpsHeadBytes + u64(t->entryCount) * kClpsEntryBytes;
    if (t->entrySize == kClpsEntryBytes && need <= size) return t;
    static std::set<const void*> said;
    if (said.insert(bytes).second)
        std::fprintf(stderr, "[clps] attribute table %p: %u entries of %u bytes do not fit its %u bytes; not used\n",
                     static_cast<const void*>(bytes), unsigned(t->entryCount), unsigned(t->entrySize), unsigned(size));
    return nullptr;
}

// The host's collision probes over one mesh (the player safety net and the
// world render's picks), in whole 20.12 words.
bool kcl_query_ground_below(void* mesh, s32 x, s32 y, s32 z, s32 depth, s32* height) {
    // The pointer is cast without a check, so it has to be a dBgW_Kc or a class derived from it.
    // Null counts as a miss.
    return mesh && dBgW_Kc::QueryGroundBelow(static_cast<dBgW_Kc*>(mesh), x, y, z, depth, height);
}

bool kcl_query_line(void* mesh, const s32 from[3], const s32 to[3], s32 hit[3]) {
    if (!mesh) return false;
    const Vec3 a{from[0], from[1], from[2]}, b{to[0], to[1], to[2]};
    Vec3 h;
    if (!dBgW_Kc::QueryLine(static_cast<dBgW_Kc*>(mesh), &a, &b, &h)) return false;
    if (hit) {
        hit[0] = h.x;
        hit[1] = h.y;
        hit[2] = h.z;
    }
    return true;
}
