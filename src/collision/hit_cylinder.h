// Hit cylinders: dCc_c and its three classes (a cylinder at its own position,
// one standing on its owner actor, one at an offset turned with its owner), the
// per-frame collider list they register in, the set-up operations game code
// calls, and the frame's pass over the list (dCc_c::CheckAll).
//
// Start: a cylinder is built inside its actor; it is in the list from
// dCc_c::Register until the pass removes it or it is destroyed. Stop: the
// destructor unlinks. State: the list head is a host static below 4 GiB; the
// cylinders live in their owners. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/seats/seat.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct dActor_c;
struct Player;

struct HitCylinderInterface {};
namespace cc_slot {
using DeletingDestructor = Slot<HitCylinderInterface, 0, void*()>;
using DestructorTrap = Slot<HitCylinderInterface, 1, void*()>;
using GetPos = Slot<HitCylinderInterface, 2, Vec3*()>;
using GetOwnerID = Slot<HitCylinderInterface, 3, u32()>;
}  // namespace cc_slot
using HitCylinderSeat = Seat<HitCylinderInterface, 4>;

struct dCc_c {
    using seat_interface = HitCylinderInterface;

    u32 seat;
    fx32 radius;
    fx32 height;
    Vec3 push;
    u32 kind;
    u32 mask;
    u32 hitFlags;
    u32 hitOwnerId;
    P32<dCc_c> prev;
    P32<dCc_c> next;

    dCc_c();
    ~dCc_c();
    void Unlink();

    static dCc_c* Register(dCc_c* cylinder);
    static void ClearHits(dCc_c* cylinder);
    static void SetFlags(dCc_c* cylinder, u32 kind_flags) { cylinder->kind = kind_flags; }
    static void SetAttackParams(dCc_c* cylinder, u32 reaction_mask) { cylinder->mask = reaction_mask; }
    static void Init(dCc_c* cylinder, fx32 radius, fx32 height, u32 kind_flags, u32 reaction_mask);
    // Whether the pair reacts to each other by their kind bits and masks.
    static bool Interacts(const dCc_c* a, const dCc_c* b) { return ((a->kind & b->mask) | (a->mask & b->kind)) != 0; }
    // The stomp test.
    static bool CanHit(const dActor_c* actor, const dCc_c* cylinder, const dActor_c* player, u8 player_airborne);
    // The frame's hit-cylinder pass: consumes the collider list pair by pair,
    // recording hits and the pushes that separate the pairs (the Stage's render
    // runs it: src/stage/hit_check_all.cpp).
    static void CheckAll();

    Vec3* GetPos() { return slot_call<cc_slot::GetPos>(this); }
    u32 GetOwnerID() { return slot_call<cc_slot::GetOwnerID>(this); }
};
static_assert(sizeof(dCc_c) == 48);

struct dCcPos_c : dCc_c {
    Vec3 position;
    dCcPos_c();
};
static_assert(sizeof(dCcPos_c) == 60);

struct dCcAc_c : dCc_c {
    P32<dActor_c> owner;
    dCcAc_c();
    static void Init(dCcAc_c* cylinder, dActor_c* owner, fx32 radius, fx32 height, u32 kind_flags,
                     u32 reaction_mask);
};
static_assert(sizeof(dCcAc_c) == 52);

struct dCcAcPos_c : dCcAc_c {
    Vec3 position;
    // Bit 0x2 of the flags while the actor's closest player has the
    // protective power; that player, or null (src/actors/enemy).
    static Player* TrackPlayerContact(dActor_c* actor, dCcAcPos_c* cylinder);
    dCcAcPos_c();
    static void InitWithOwner(dCcAcPos_c* cylinder, dActor_c* owner, const Vec3* offset, fx32 radius, fx32 height,
                              u32 kind_flags, u32 reaction_mask);
    static void UpdatePos(dCcAcPos_c* cylinder, const Vec3* offset);
};
static_assert(sizeof(dCcAcPos_c) == 64);

void dCcAc_c_InitAtPos(dCcPos_c* cylinder, const Vec3* position, fx32 radius, fx32 height, u32 kind_flags,
                       u32 reaction_mask);

namespace ClsnResult {
inline dActor_c* GetObjRef(const dCcAc_c* cylinder) { return cylinder->owner; }
}

// The collider list's head (null when empty).
P32<dCc_c>& collider_list_head();

// The names the cylinder pass prints for the three classes.
const char* hit_cylinder_class_name(const dCc_c* cylinder);

const HitCylinderSeat& dccpos_seat();
const HitCylinderSeat& dccac_seat();
const HitCylinderSeat& dccacpos_seat();

