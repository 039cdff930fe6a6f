// The process factories: the one pattern every profile record's factory
// follows, its four shapes that sit with the framework, and the Player's.
//
// A factory allocates the class's record with operator new (the game heap,
// zero-filled), runs the base constructor on it (dActor_c, dEnemyBase_c or
// dBgActor_c, each starting with fBase_c's, which reads the creation
// globals), stores the class's own table in the first word, then constructs
// the member objects; a null allocation gives null and constructs nothing.
//
// The four framework shapes are generators: a class that uses one names its
// table (a seat accessor) and gets its own factory, so that no class writes
// the pattern out again. Their members follow the base in the order the
// factory constructs them; the class's own fields come after the members (the
// bytes at the end of each record, which stay the heap's zeroes).
//
// Start and stop: none. State: none of its own (the records are the game
// heap's). Game thread only, inside CreateProcessById.
#pragma once

#include <new>
#include <type_traits>

#include "hosting/entries/special_entries.h"
#include "hosting/seats/slots.h"
#include "hosting/types.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/heap.h"
#include "src/framework/process_create.h"
#include "src/models/animation.h"
#include "src/models/model.h"

// ---- The four shapes ----

// dBgActor_c, 816 bytes: no members.
struct BgActorRecord816 : dBgActor_c {
    u8 own[24];
};
static_assert(sizeof(BgActorRecord816) == 816);

// dBgActor_c, 1444 bytes: a hit cylinder, a shadow and an actor checker.
struct BgActorRecord1444 : dBgActor_c {
    dCcAc_c cylinder;
    ShadowModel shadow;
    dBgCh_Actr checker;
    u8 own[128];
};
static_assert(sizeof(BgActorRecord1444) == 1444);

// dActor_c, 388 bytes: an animated model and a shadow.
struct ActorRecord388 : dActor_c {
    ModelAnim model;
    ShadowModel shadow;
    u8 own[40];
};
static_assert(sizeof(ActorRecord388) == 388);

// dEnemyBase_c, 744 bytes: two animated models, a texture sequence, two shadows.
struct EnemyRecord744 : dEnemyBase_c {
    ModelAnim models[2];
    TextureSequence sequence;
    ShadowModel shadows[2];
    u8 own[176];
};
static_assert(sizeof(EnemyRecord744) == 744);

namespace factory_detail {
// The base constructors on a fresh block.
inline dActor_c* construct_base(dActor_c* block) { return ::new (static_cast<void*>(block)) dActor_c(); }
inline dEnemyBase_c* construct_base(dEnemyBase_c* block) {
    return ::new (static_cast<void*>(block)) dEnemyBase_c();
}
// dBgActor_c's: the actor base, its model and moving mesh, the shared table.
inline dBgActor_c* construct_base(dBgActor_c* block) { return dBgActor_c::Construct(block); }

// The members of each shape, in record order.
inline void construct_members(BgActorRecord816*) {}
inline void construct_members(BgActorRecord1444* r) {
    ::new (&r->cylinder) dCcAc_c();
    r->shadow.Construct();
    ::new (&r->checker) dBgCh_Actr();
}
inline void construct_members(ActorRecord388* r) {
    r->model.ModelAnim::Construct();
    r->shadow.Construct();
}
inline void construct_members(EnemyRecord744* r) {
    r->models[0].ModelAnim::Construct();
    r->models[1].ModelAnim::Construct();
    TextureSequence_Construct(&r->sequence);
    r->shadows[0].Construct();
    r->shadows[1].Construct();
}

template <class Record, class Base, class Table> fBase_c* create(const Table& table) {
    void* block = Memory::operator_new(sizeof(Record));
    if (!block) return nullptr;
    Base* base = construct_base(static_cast<Base*>(block));
    seat_bind(base, table);  // the class's own table over the base's
    construct_members(static_cast<Record*>(base));
    return base;
}
}  // namespace factory_detail

// The factory of a class of one of the four shapes, with the seat its
// accessor gives.
template <class Record, auto SeatOf> fBase_c* FrameworkFactory() {
    if constexpr (std::is_base_of_v<dBgActor_c, Record>)
        return factory_detail::create<Record, dBgActor_c>(SeatOf());
    else if constexpr (std::is_base_of_v<dEnemyBase_c, Record>)
        return factory_detail::create<Record, dEnemyBase_c>(SeatOf());
    else
        return factory_detail::create<Record, dActor_c>(SeatOf());
}

// ---- The Player's ----

// The Player's record (its class is the Player's own).
inline constexpr u32 kPlayerRecordBytes = 1896;
// The factory of profile id 191 (PLAYER): operator new (1896), then the
// Player's constructor on the block; null when the heap is full.
fBase_c* Player_Create();
