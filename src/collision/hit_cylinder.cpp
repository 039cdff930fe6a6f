/*
 * Sets up the three kinds of hit cylinder and keeps the doubly linked list they register in. Each
 * constructor binds its class's slot table, through which position and owner are later fetched,
 * and the set-up calls fill in size, kind bits and mask. Register pushes a cylinder in front of
 * the head, and the base destructor takes it out again. The address of the bound table also tells
 * the classes apart when a name is wanted.
 */
#include "src/collision/hit_cylinder.h"

#include <cstdio>
#include <cstdlib>

#include "src/framework/actor.h"
#include "hosting/image_band.h"
#include "src/framework/heap.h"

namespace {

// The head of the collider list, kept in the image so that a savestate
// carries it.
VX_IMAGE_BAND_OBJECT(P32<dCc_c>, vornax_band_collider_head, 16);

template <class C> void* cc_deleting(C* c) {
    // The destructor runs first because it unlinks the cylinder, which needs prev and next before
    // the memory is freed.
    c->~C();
    Memory::FreeToHeap(c, nullptr);
    return c;
}
void* cc_trap(void*) {
    std::fprintf(stderr, "FATAL: hit cylinder destructor slot 1 dispatched (cylinder tables)\n");
    std::fflush(stderr);
    std::abort();
}
Vec3* pos_own(dCcPos_c* c) { return &c->position; }
// Reads through the owner, so Init must have set one; the constructor leaves it null.
Vec3* pos_ac(dCcAc_c* c) { return &c->owner->position; }
Vec3* pos_acpos(dCcAcPos_c* c) { return &c->position; }
u32 owner_none(dCc_c*) { return 0; }
u32 owner_ac(dCcAc_c* c) { return c->owner ? c->owner->serialId : 0; }

template <class C, auto Pos, auto Owner> HitCylinderSeat make_seat() {
    HitCylinderSeat s{};
    s.put<cc_slot::DeletingDestructor>(entry<cc_slot::DeletingDestructor, &cc_deleting<C>>);
    s.put<cc_slot::DestructorTrap>(&cc_trap);
    s.put<cc_slot::GetPos>(entry<cc_slot::GetPos, Pos>);
    s.put<cc_slot::GetOwnerID>(entry<cc_slot::GetOwnerID, Owner>);
    return s;
}

}  // namespace

P32<dCc_c>& collider_list_head() { return vornax_band_collider_head; }

const HitCylinderSeat& dccpos_seat() {
    static const HitCylinderSeat s = make_seat<dCcPos_c, &pos_own, &owner_none>();
    return s;
}
const HitCylinderSeat& dccac_seat() {
    static const HitCylinderSeat s = make_seat<dCcAc_c, &pos_ac, &owner_ac>();
    return s;
}
const HitCylinderSeat& dccacpos_seat() {
    static const HitCylinderSeat s = make_seat<dCcAcPos_c, &pos_acpos, &owner_ac>();
    return s;
}

const char* hit_cylinder_class_name(const dCc_c* c) {
    if (c->seat == dccpos_seat().address()) return "CylinderClsnWithPos";
    if (c->seat == dccac_seat().address()) return "MovingCylinderClsn";
    if (c->seat == dccacpos_seat().address()) return "MovingCylinderClsnWithPos";
    return "?";
}

dCc_c::dCc_c()
    : seat(0), radius(0), height(0), push{0, 0, 0}, kind(0), mask(0), hitFlags(0), hitOwnerId(0), prev(nullptr),
      next(nullptr) {}

dCc_c::~dCc_c() { Unlink(); }

void dCc_c::Unlink() {
    // A null prev means either the head or a cylinder in no list; the head comparison separates
    // them, so unlinking twice changes nothing.
    if (prev) {
        prev->next = next;
    } else if (vornax_band_collider_head.raw == p32_narrow(this)) {
        vornax_band_collider_head = next;
    }
    if (next) next->prev = prev;
    prev = nullptr;
    next = nullptr;
}

dCc_c* dCc_c::Register(dCc_c* c) {
    // Kind bit 0 keeps a cylinder out of the list. Otherwise prev must be null on entry, since
    // Unlink would take a leftover prev for a neighbour.
    if (c->kind & 1) return nullptr;
    dCc_c* old = vornax_band_collider_head;
    c->next = old;
    if (old) old->prev = c;
    vornax_band_collider_head = c;
    return old;
}

void dCc_c::ClearHits(dCc_c* c) {
    c->push = {0, 0, 0};
    c->hitFlags = 0;
    c->hitOwnerId = 0;
}

void dCc_c::Init(dCc_c* c, fx32 radius, fx32 height, u32 kind_flags, u32 reaction_mask) {
    c->radius = radius;
    c->height = height;
    c->kind = kind_flags;
    c->mask = reaction_mask;
}

bool dCc_c::CanHit(const dActor_c* actor, const dCc_c* c, const dActor_c* player, u8 player_airborne) {
    const fx32 vy = player->velocity.y;
    if (vy >= 0) return false;
    // With either kind bit of 0x6 the height decides: 0xA000 is 10 units in 20.12, so the actor
    // must lie more than that below an airborne player.
    if (c->kind & 0x6) return player_airborne && actor->position.y < player->position.y - 0xA000;
    // Otherwise the player must fall faster than the downward push: with push.y -0x1000, a speed
    // of -0x2000 passes and -0x800 does not.
    return c->push.y < 0 && vy < c->push.y;
}

dCcPos_c::dCcPos_c() : position{0, 0, 0} { seat_bind(this, dccpos_seat()); }

dCcAc_c::dCcAc_c() : owner(nullptr) { seat_bind(this, dccac_seat()); }

void dCcAc_c::Init(dCcAc_c* c, dActor_c* owner, fx32 radius, fx32 height, u32 kind_flags, u32 reaction_mask) {
    c->owner = owner;
    dCc_c::Init(c, radius, height, kind_flags, reaction_mask);
}

// The dCcAc_c constructor has just bound its own table; this binding replaces it.
dCcAcPos_c::dCcAcPos_c() : position{0, 0, 0} { seat_bind(this, dccacpos_seat()); }

void dCcAcPos_c::InitWithOwner(dCcAcPos_c* c, dActor_c* owner, const Vec3* offset, fx32 radius, fx32 height,
                               u32 kind_flags, u32 reaction_mask) {
    dCcAc_c::Init(c, owner, radius, height, kind_flags, reaction_mask);
    UpdatePos(c, offset);
}

void dCcAcPos_c::UpdatePos(dCcAcPos_c* c, const Vec3* offset) {
    // The offset turns with the owner's y rotation and the result is stored, so a moved owner
    // needs a new call.
    Vec3::RotateYAdd(&c->position, &c->owner->position, c->owner->rotation[1], offset);
}

void dCcAc_c_InitAtPos(dCcPos_c* c, const Vec3* position, fx32 radius, fx32 height, u32 kind_flags,
                       u32 reaction_mask) {
    c->position = *position;
    dCc_c::Init(c, radius, height, kind_flags, reaction_mask);
}
