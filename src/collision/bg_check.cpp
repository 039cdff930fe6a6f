/*
 * Runs ground, line and sphere queries against the registered collision meshes and combines them
 * into one movement step per actor. The full queries go through visit_world, which leaves out the
 * owner's own mesh and far meshes and notes in the checker which mesh answered. check_actor
 * carries the actor along with its platform, uses lines to catch surfaces crossed since
 * prevPosition, then lets the sphere push the actor out. Setup has to name the actor first. The
 * ground bit and floor info of one step feed the next; PreStep belongs before Check and FloorSnap
 * after it.
 */
#include "src/collision/bg_check.h"

#include "src/framework/actor.h"
#include "src/framework/heap.h"

namespace {

const SmallSeat<2>& checker_seat() {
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

void record_mesh(dBgPi* info, dBgW* mesh, int slot) {
    info->listSlot = u16(slot);
    info->ownerId = mesh->ownerId;
    info->owner = mesh->owner;
    info->mesh = mesh;
}

// Whether the mesh a polygon info names is still the one in the list.
dBgW* recorded_mesh(const dBgPi* info) {
    if (info->listSlot >= kCollisionWorldSize) return nullptr;
    dBgW* mesh = collision_world()[info->listSlot];
    // A slot can be freed and taken by another mesh between steps, so id, owner and address must
    // all agree. The address in the info is compared but not followed, as it may be stale.
    if (!mesh || mesh->ownerId != info->ownerId || mesh->owner.raw != info->owner.raw ||
        info->mesh.raw != p32_narrow(mesh)) {
        return nullptr;
    }
    return mesh;
}

// The culling reference of a mesh whose owner has actor flag 0x2: false when
// the mesh is not culled.
bool cull_reference(const dBgW* mesh, Vec3* ref, fx32* range) {
    const dActor_c* o = mesh->owner;
    if (!o || !(o->actorFlags & kActorNoDrawFar)) return false;
    fx32 h;
    // -4096 is what ResetBase leaves and selects the owner's own clip values. The clip radius is
    // multiplied by 8, so 4096 gives a range of 32768; a range set on the mesh is used unscaled.
    if (mesh->cullRange == -4096) {
        *range = s32(u32(o->clipRadius) * 8u);
        h = o->clipHeightOffset;
    } else {
        *range = mesh->cullRange;
        h = mesh->cullHeightOffset;
    }
    *ref = {o->position.x, s32(u32(o->position.y) + u32(h)), o->position.z};
    return true;
}

// The walk over the list: slot 0 first and never culled, then 1-23 with the
// owner's mesh skipped and far meshes culled.
template <class Checker, class Skip, class Query, class Answer>
u32 visit_world(Checker* c, Skip&& skip, Query&& query, Answer&& answer) {
    u32 any = 0;
    P32<dBgW>* world = collision_world();
    for (int slot = 0; slot < kCollisionWorldSize; ++slot) {
        dBgW* mesh = world[slot];
        if (!mesh || dBgCh::IsOwnMesh(c, mesh->owner)) continue;
        if (slot > 0) {
            Vec3 ref;
            fx32 range;
            if (cull_reference(mesh, &ref, &range) && skip(ref, range)) continue;
        }
        const u32 r = query(mesh);
        if (r) {
            // Each answer overwrites the record of the one before: if slots 0 and 5 both answer,
            // info ends up naming the mesh in slot 5.
            answer(mesh, slot, r);
            any = 1;
        }
    }
    return any;
}

Vec3 raised(const Vec3& v, fx32 h) { return {v.x, v.y + h, v.z}; }
// Unit length is 4096, so a quarter of a normal is 1024, or 0.25 units. Moving a hit point out by
// that much keeps the next line from starting on the surface just hit.
Vec3 plus_quarter(const Vec3& v, const Vec3& n) { return {v.x + (n.x >> 2), v.y + (n.y >> 2), v.z + (n.z >> 2)}; }

}  // namespace

// ---- Set-up ----

dBgCh::dBgCh() : seat(checker_seat().address()), flags(kBgChSolid), pad{}, ownerId(0xFFFFFFFFu), owner(nullptr) {}

void dBgCh::SetOwner(dActor_c* actor) {
    owner = actor;
    ownerId = actor ? actor->serialId : 0xFFFFFFFFu;
}

// Every checker kind (ground, line, sphere) keeps its own polygon info right
// after the checker base: that is the info the base's accessor hands out.
static_assert(offsetof(dBgCh_Gnd, info) == sizeof(dBgCh) && offsetof(dBgCh_Lin, info) == sizeof(dBgCh) &&
              offsetof(dBgCh_SphCrr, info) == sizeof(dBgCh));
dBgPi* dBgCh::PolyInfo() { return reinterpret_cast<dBgPi*>(reinterpret_cast<u8*>(this) + sizeof(dBgCh)); }

bool dBgCh::IsOwnMesh(const dBgCh* checker, const dActor_c* actor) {
    return actor && checker->owner && checker->owner.raw == p32_narrow(actor) && checker->ownerId == actor->serialId;
}

// The lowest 32-bit value stands for no ground found. The search range is 500 units of 4096.
dBgCh_Gnd::dBgCh_Gnd() : point{0, 0, 0}, height(s32(0x80000000u)), hit(0), pad2{}, searchRange(2048000) {}

void dBgCh_Gnd::SetPos(dBgCh_Gnd* c, const Vec3* p, dActor_c* owner) {
    c->point = *p;
    c->SetOwner(owner);
}

dBgCh_Lin::dBgCh_Lin()
    : start{0, 0, 0}, end{0, 0, 0}, hit(0), pad2{}, hitPoint{0, 0, 0}, distance(0), bounds{0, {0, 0, 0}, 0} {
    bounds.seat = checker_seat().address();
}

// Has to precede each run, because unlike the ground check the line check clears nothing. Before
// any hit, hitPoint is the far end and distance the whole length.
void dBgCh_Lin::SetLine(dBgCh_Lin* c, const Vec3* from, const Vec3* to, dActor_c* owner) {
    c->start = *from;
    c->end = *to;
    c->SetOwner(owner);
    c->hit = 0;
    c->hitPoint = *to;
    c->distance = Vec3::Dist(to, from);
    c->info.Reset();
    // The sums wrap as the console's 32-bit adds do.
    auto mid = [](s32 a, s32 b) { return s32(u32(a) + u32(b)) >> 1; };
    c->bounds.centre = {mid(from->x, to->x), mid(from->y, to->y), mid(from->z, to->z)};
    // Half the length plus one unit of margin, so that the sphere covers the whole line: a length
    // of 8192 gives a radius of 8192.
    c->bounds.radius = (c->distance >> 1) + 4096;
}

dBgCh_SphCrr::dBgCh_SphCrr()
    : sphere{checker_seat().address(), {0, 0, 0}, 0},
      push{0, 0, 0},
      pushMin{0, 0, 0},
      pushMax{0, 0, 0},
      query(0),
      pad2{},
      stepHeight(0),
      floorNormal{0, -4096, 0},
      maxFloorNy(4096) {}

void BgCheck_InitForActor(dBgCh_SphCrr* c, const Vec3* centre, fx32 radius, dActor_c* owner) {
    c->sphere.centre = *centre;
    c->sphere.radius = radius;
    c->SetOwner(owner);
    c->push = c->pushMin = c->pushMax = {0, 0, 0};
    // Of the query bits only kSphKept survives, so options such as kSphStrictEdges have to be set
    // after this call, as check_actor does on each step.
    c->query &= kSphKept;
    c->info.Reset();
    c->floor.Reset();
    c->wall.Reset();
    c->ceiling.Reset();
    c->floorNormal = {0, -4096, 0};
    c->maxFloorNy = 4096;
}

dBgCh_Actr::dBgCh_Actr()
    : state(0), actor(nullptr), radius(0), height(0), carryArgs{0, 0}, savedFloorNormal{0, 0, 0}, maxFloorNy(4096) {}

void dBgCh_Actr::Setup(dBgCh_Actr* c, dActor_c* owner, fx32 radius, fx32 height, u32 carry1, u32 carry2) {
    c->actor = owner;
    c->SetOwner(owner);
    c->radius = radius;
    c->height = height;
    c->carryArgs[0] = carry1;
    c->carryArgs[1] = carry2;
    // Clears the option bits too, so kActrNoCarry, kActrCheckDown and the like must be set after
    // Setup.
    c->state = 0;
    c->maxFloorNy = 4096;
}

// Both positions change together so that the next step sees no movement; otherwise its sweep would
// run from the old place and could stop at a wall in between.
void dBgCh_Actr::TeleportOwner(dBgCh_Actr* c, const Vec3* point) {
    dActor_c* o = c->actor;
    o->position = *point;
    o->prevPosition = *point;
}

void BgCheck_ClearHitKinds(dBgCh_Actr* c) { c->state &= ~(kActrOnGround | kActrLanded | kActrLeftGround); }
void BgCheck_SetLeftGround(dBgCh_Actr* c) { c->state |= kActrLeftGround; }
bool BgCheck_NoPlatformCarry(const dBgCh_Actr* c) { return !(c->state & kActrNoCarry); }
bool BgCheck_NoVerticalPush(const dBgCh_Actr* c) { return !(c->state & kActrNoVerticalPush); }

// ---- Runs ----

u32 dBgCh_Gnd::Check(dBgCh_Gnd* c) {
    c->info.Reset();
    c->height = s32(0x80000000u);
    c->hit = 0;
    return visit_world(
        c,
        [&](const Vec3& ref, fx32 range) {
            // Height culls only points too far below: with ref.y 0 and range 32768 a point at
            // -40000 is skipped, while one high above and horizontally near is still asked,
            // because the ground it looks for lies beneath it.
            return s64(c->point.y) < s64(ref.y) - range || Vec3::HorzDist(&c->point, &ref) > range;
        },
        [&](dBgW* mesh) { return slot_call<bgw_slot::DetectGround>(mesh, c); },
        [&](dBgW* mesh, int slot, u32) { record_mesh(&c->info, mesh, slot); });
}

u32 GroundCheck_StageOnly(dBgCh_Gnd* c) {
    c->info.Reset();
    c->height = s32(0x80000000u);
    c->hit = 0;
    dBgW* mesh = collision_world()[0];
    if (!mesh || dBgCh::IsOwnMesh(c, mesh->owner)) return 0;
    if (!slot_call<bgw_slot::DetectGround>(mesh, c)) return 0;
    record_mesh(&c->info, mesh, 0);
    return 1;
}

u32 dBgCh_Lin::Check(dBgCh_Lin* c) {
    return visit_world(
        c,
        [&](const Vec3& ref, fx32 range) {
            // The bounds come from SetLine, so writing start and end alone would cull against an
            // old line.
            return s64(Vec3::Dist(&c->bounds.centre, &ref)) > s64(c->bounds.radius) + range;
        },
        [&](dBgW* mesh) { return slot_call<bgw_slot::DetectLine>(mesh, c); },
        [&](dBgW* mesh, int slot, u32) { record_mesh(&c->info, mesh, slot); });
}

u32 dBgCh_Lin::CheckLevelOnly(dBgCh_Lin* c) {
    dBgW* mesh = collision_world()[0];
    if (!mesh || dBgCh::IsOwnMesh(c, mesh->owner)) return 0;
    if (!slot_call<bgw_slot::DetectLine>(mesh, c)) return 0;
    record_mesh(&c->info, mesh, 0);
    return 1;
}

u32 dBgCh_SphCrr::CheckLevelOnly(dBgCh_SphCrr* c) {
    dBgW* mesh = collision_world()[0];
    u32 r = 0;
    if (mesh && !dBgCh::IsOwnMesh(c, mesh->owner)) r = slot_call<bgw_slot::DetectSphere>(mesh, c);
    if (r) {
        record_mesh(&c->info, mesh, 0);
        if (r & 1) record_mesh(&c->floor, mesh, 0);
        if (r & 2) record_mesh(&c->wall, mesh, 0);
        if (r & 4) record_mesh(&c->ceiling, mesh, 0);
    }
    // Adds pushMin and pushMax on each axis, so opposite pushes cancel: -300 and 500 give 200.
    // BgCheck_InitForActor has to zero both beforehand.
    c->push = {c->pushMax.x + c->pushMin.x, c->pushMax.y + c->pushMin.y, c->pushMax.z + c->pushMin.z};
    return r ? 1 : 0;
}

u32 dBgCh_SphCrr::Check(dBgCh_SphCrr* c) {
    const u32 any = visit_world(
        c,
        [&](const Vec3& ref, fx32 range) {
            return s64(Vec3::Dist(&c->sphere.centre, &ref)) > s64(range) + c->sphere.radius + 4096;
        },
        [&](dBgW* mesh) { return slot_call<bgw_slot::DetectSphere>(mesh, c); },
        [&](dBgW* mesh, int slot, u32 r) {
            record_mesh(&c->info, mesh, slot);
            if (r & 1) record_mesh(&c->floor, mesh, slot);
            if (r & 2) record_mesh(&c->wall, mesh, slot);
            if (r & 4) record_mesh(&c->ceiling, mesh, slot);
        });
    c->push = {c->pushMax.x + c->pushMin.x, c->pushMax.y + c->pushMin.y, c->pushMax.z + c->pushMin.z};
    return any;
}

// ---- Landing, touch and carry ----

void BgCheck_Update(dBgCh_Actr* c, bool was_on_ground) {
    if (!was_on_ground) c->state |= kActrLanded;
    const dBgPi* floor = &c->sphere.floor;
    if (floor->IsValid()) {
        if (dBgW* mesh = recorded_mesh(floor)) {
            if (BgTouchCallback* touch = mesh->GetTouchCallback()) touch(mesh, mesh->owner, c->actor);
        }
    }
    c->state |= kActrOnGround;
    // Comes after the touch callback, which therefore still sees the falling speed at landing.
    // kActrKeepVy leaves the speed alone.
    if (!(c->state & kActrKeepVy) && c->actor) c->actor->velocity.y = 0;
}

u32 BgCheck_ApplyPlatformCarry(dBgPi* info, Vec3* point, u32 a, u32 b) {
    if (info->listSlot == kNoListSlot) return 0;
    dBgW* mesh = recorded_mesh(info);
    if (!mesh || !mesh->GetCarryCallback()) return 0;
    return slot_call<bgw_slot::RunCallback>(mesh, static_cast<void*>(info), static_cast<void*>(mesh->owner.get()),
                                            static_cast<void*>(point), a, b);
}

u32 dBgCh_Actr::NotifyTouchedOwner(dBgCh_Actr* c, dActor_c* actor) {
    if (!(c->HasContactFlag8() || c->IsOnGround() || c->HitCeiling())) return 0;
    // info holds the last mesh recorded. Its owner is looked up by serial id, since the stored
    // pointer may be stale.
    const u32 id = c->sphere.info.ownerId;
    if (id == 0xFFFFFFFFu) return 0;
    dActor_c* touched = dActor_c::FindWithUniqueId(id);
    if (!touched) return 0;
    slot_call<slot::OnHitByMegaChar>(touched, reinterpret_cast<Player*>(actor));
    return 1;
}

// ---- The actor step ----

namespace {

// The forms of the actor step: the full check (lines, carry, every mesh) and
// the narrower ones the enemies choose by kind.
struct ActorCheckForm {
    bool lines;       // the head-clearance and sweep lines before the sphere
    bool carry;       // the carry by the platform stood on
    bool stage_only;  // the sphere and its follow-up lines ask the level mesh alone
};

void check_actor(dBgCh_Actr* c, ActorCheckForm form);

}  // namespace

void dBgCh_Actr::Check(dBgCh_Actr* c) { check_actor(c, {true, true, false}); }
void dBgCh_Actr_CheckStageOnly(dBgCh_Actr* c) { check_actor(c, {true, true, true}); }
void dBgCh_Actr_CheckCarrySphere(dBgCh_Actr* c) { check_actor(c, {false, true, false}); }
void dBgCh_Actr_CheckStageSphere(dBgCh_Actr* c) { check_actor(c, {false, false, true}); }

namespace {

void check_actor(dBgCh_Actr* c, ActorCheckForm form) {
    dActor_c* O = c->actor;
    Vec3& P = O->position;
    // Q is a copy while P refers to the live position, so writing P moves the actor. The carry
    // changes P only, so the sweep covers the platform's movement too.
    const Vec3 Q = O->prevPosition;
    const fx32 h = c->height, r = c->radius;
    dBgCh_Lin& line = c->line;
    // All lines of the step share c->line, so a hit point or normal needed after the next run has
    // to be copied first, as H1 and nA are.
    auto run_line = [&](const Vec3& a, const Vec3& b, bool level_only) {
        dBgCh_Lin::SetLine(&line, &a, &b, O);
        return level_only ? dBgCh_Lin::CheckLevelOnly(&line) : dBgCh_Lin::Check(&line);
    };
    // The sphere's follow-up lines ask the meshes the sphere asks.
    auto sphere_line = [&](const Vec3& a, const Vec3& b) { return run_line(a, b, form.stage_only); };

    // 1. Carry by the platform stood on.
    if (form.carry && (c->state & kActrOnGround) && !(c->state & kActrNoCarry)) {
        BgCheck_ApplyPlatformCarry(&c->sphere.floor, &P, c->carryArgs[0], c->carryArgs[1]);
    }

    // 2-4. Candidates from the lines against tunnelling.
    dBgPi floor_c, wall_c, ceiling_c;
    bool has_floor = false, has_wall = false, has_ceiling = false;
    auto take = [&](const dBgPi& info) {
        // Slope class 0 is a floor, 1 a wall and anything else a ceiling. The info is copied
        // because the next line resets it.
        switch (ClassifySlope(info.normal.y)) {
            case 0:
                dBgPi::Copy(&floor_c, &info);
                has_floor = true;
                break;
            case 1:
                dBgPi::Copy(&wall_c, &info);
                has_wall = true;
                break;
            default:
                dBgPi::Copy(&ceiling_c, &info);
                has_ceiling = true;
                break;
        }
    };
    Vec3 U = raised(Q, h);
    // When the stage lies between the old position and head height, the sweep starts just off that
    // surface rather than beyond it.
    if (form.lines && run_line(Q, raised(Q, h), true)) U = plus_quarter(line.hitPoint, line.info.normal);
    if (form.lines && run_line(U, raised(P, h), false)) {
        const Vec3 H1 = line.hitPoint, nA = line.info.normal;
        take(line.info);
        const Vec3 from = plus_quarter(H1, nA);
        if (run_line(from, raised(from, -h), false)) {
            const Vec3 H2 = line.hitPoint, nB = line.info.normal;
            if (ClassifySlope(nB.y) == 0) {
                dBgPi::Copy(&floor_c, &line.info);
                has_floor = true;
            }
            const Vec3 G{H2.x + 4 * nB.x, H2.y + 4 * nB.y, H2.z + 4 * nB.z};
            // Looks for a ceiling from four units off the lower hit. If one is found, the sphere's
            // centre goes halfway between: G.y 0, a hit at 40960 and h 8192 give P.y 12288, which
            // puts the centre at 20480.
            if (run_line(G, raised(G, 2 * h), false)) {
                P.x = line.hitPoint.x;
                P.z = line.hitPoint.z;
                P.y = ((G.y + line.hitPoint.y) >> 1) - h;
            } else {
                P.x = G.x - (nB.x >> 2);
                P.z = G.z - (nB.z >> 2);
                P.y = G.y - (nB.y >> 2) - (h >> 1);
            }
        } else {
            // Nothing lies below within h, so the sphere's centre is placed a quarter unit off the
            // surface hit.
            P.x = H1.x + (nA.x >> 2);
            P.z = H1.z + (nA.z >> 2);
            P.y = H1.y + (nA.y >> 2) - h;
        }
        // Sweeps once more to the corrected place, as the correction itself may cross a surface.
        // Hits on downward-facing polygons are ignored.
        if (run_line(raised(Q, h), raised(P, h), false) && line.info.normal.y >= 0) P = line.hitPoint;
    }

    // 5. The sphere.
    const bool was_on_ground = c->state & kActrOnGround;
    // was_on_ground has to be read before this, which drops the ground bit until a floor is found
    // again.
    BgCheck_ClearHitKinds(c);
    dBgCh_SphCrr& sph = c->sphere;
    const Vec3 centre = raised(P, h);
    BgCheck_InitForActor(&sph, &centre, r, O);
    sph.maxFloorNy = c->maxFloorNy;
    if (c->state & kActrStrictEdges) sph.query |= kSphStrictEdges;
    if (P.y - Q.y > 0) sph.query |= kSphNoSteepFloors;

    // 6. The line candidates first.
    bool updated = false;
    // A floor caught by a line counts as landing even if the sphere then touches nothing. updated
    // limits BgCheck_Update, and with it the touch callback, to one run per step.
    if (has_floor) {
        sph.query |= kSphFloor | kSphContact;
        dBgPi::Copy(&sph.floor, &floor_c);
        dBgPi::Copy(&sph.info, &floor_c);
        BgCheck_Update(c, was_on_ground);
        updated = true;
    }
    if (has_wall) {
        sph.query |= kSphWall | kSphContact;
        dBgPi::Copy(&sph.wall, &wall_c);
        dBgPi::Copy(&sph.info, &wall_c);
    }
    if (has_ceiling) {
        sph.query |= kSphCeiling | kSphContact;
        dBgPi::Copy(&sph.ceiling, &ceiling_c);
        dBgPi::Copy(&sph.info, &ceiling_c);
    }

    // 7. The push.
    if (form.stage_only ? dBgCh_SphCrr::CheckLevelOnly(&sph) : dBgCh_SphCrr::Check(&sph)) {
        if ((sph.query & kSphFloor) && !updated) {
            BgCheck_Update(c, was_on_ground);
            updated = true;
        }
        P.x += sph.push.x;
        if (!(c->state & kActrNoVerticalPush)) P.y += sph.push.y;
        P.z += sph.push.z;
        if ((c->state & kActrCheckDown) && sphere_line(raised(P, 2 * h), P)) {
            P = plus_quarter(line.hitPoint, line.info.normal);
        }
        const bool floor_now = sph.query & kSphFloor, wall_now = sph.query & kSphWall;
        if (wall_now && !floor_now) {
            if (sph.wall.normal.y < 0) {
                // The wall leans over the actor, so the line goes up from the feet and its hit
                // marks the head, 2 * h above the new position.
                if (sphere_line(P, raised(P, 2 * h))) {
                    P = plus_quarter(line.hitPoint, line.info.normal);
                    P.y -= 2 * h;
                }
            } else if (sphere_line(raised(P, 2 * h), P)) {
                // The line ran downwards, so its hit is where the feet go. The switch files the
                // surface under its slope unless that kind is already recorded.
                P = plus_quarter(line.hitPoint, line.info.normal);
                switch (ClassifySlope(line.info.normal.y)) {
                    case 0:
                        if (!(sph.query & kSphFloor)) {
                            dBgPi::Copy(&sph.floor, &line.info);
                            sph.query |= kSphFloor;
                            if (!updated) {
                                BgCheck_Update(c, was_on_ground);
                                updated = true;
                            }
                        }
                        break;
                    case 1:
                        if (!(sph.query & kSphWall)) {
                            dBgPi::Copy(&sph.wall, &line.info);
                            sph.query |= kSphWall;
                        }
                        break;
                    default:
                        if (!(sph.query & kSphCeiling)) {
                            dBgPi::Copy(&sph.ceiling, &line.info);
                            sph.query |= kSphCeiling;
                        }
                        break;
                }
            }
        } else if (sph.pushMin.y <= -h && run_line(raised(Q, h), raised(P, h), true)) {
            // Reached when the sphere pushed down by h or more and the stage lies between the old
            // and new centres; the actor is put just off that surface.
            P = plus_quarter(line.hitPoint, line.info.normal);
        }
    }

    // 8. Left the ground.
    if (was_on_ground && !(c->state & kActrOnGround)) c->state |= kActrLeftGround;
}

}  // namespace

void dBgCh_Actr::PreStep(dBgCh_Actr* c, bool excluded) {
    // Cleared first so that a normal from an earlier step cannot be used. The saving has to come
    // before Check, which resets floorNormal.
    c->state &= ~kActrSavedNormal;
    if (c->IsOnGround() && !excluded) {
        c->state |= kActrSavedNormal;
        c->savedFloorNormal = c->sphere.floorNormal;
    }
}

void dBgCh_Actr::FloorSnap(dBgCh_Actr* c, bool excluded) {
    if ((c->sphere.query & (kSphContact | kSphWall)) != (kSphContact | kSphWall)) return;
    // Only a floor steeper than about 19 degrees gets the snap: 3872 of 4096 is the cosine of that
    // angle.
    if (!(c->state & kActrSavedNormal) || c->savedFloorNormal.y >= 3872 || excluded) return;
    dActor_c* O = c->actor;
    dBgCh_Gnd gnd;
    const Vec3 from{O->position.x, O->position.y + c->radius, O->position.z};
    dBgCh_Gnd::SetPos(&gnd, &from, O);
    if (!dBgCh_Gnd::Check(&gnd)) return;
    const fx32 F = gnd.height;
    const s64 above = s64(O->position.y) - F;
    // Moves down only, and by less than twice the radius: with radius 4096 a gap of 3000 is closed
    // and one of 8192 is left.
    if (above > 0 && above < 2 * s64(c->radius)) {
        O->position.y = F;
        c->sphere.query |= kSphFloor;
        dBgPi::Copy(&c->sphere.floor, &gnd.info);
        // Sets the bit directly, so a snap causes no landing bit, touch callback or change of
        // velocity.
        c->state |= kActrOnGround;
    }
}
