// The actor base: dActor_c, the record of every object that lives in the
// world, with its position, rotations, simple motion, clip ranges and the flag
// word by which the clip test decides each frame whether the actor behaves and
// whether it is drawn; the actor list in construction order with its lookups,
// and the closest-player cache.
//
// Start: an actor joins the actor list in its constructor (through
// CreateProcessById) and leaves it in its destructor. Stop: never. State: the
// list, the cache and the process-wide words the clip test reads (wide-range
// byte, actor-freeze bytes, actor-flag mask, run-all word) are host statics;
// the records live in the game heap. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/seats/slots.h"
#include "hosting/types.h"
#include "src/framework/fbase.h"
#include "src/framework/fx_math.h"

struct dActor_c;
struct Player;
struct Matrix4x3;
struct Heap;

struct ActorListNode {
    P32<ActorListNode> prev;
    P32<ActorListNode> next;
    P32<dActor_c> owner;
};
static_assert(sizeof(ActorListNode) == 12);

// Actor flag bits the framework reads and writes.
inline constexpr u32 kActorNoBehaveFar = 0x1, kActorNoDrawFar = 0x2, kActorBeyondFar = 0x8,
                     kActorBeyondNear = 0x10, kActorAreaHidden = 0x20, kActorNoBehaveOutside = 0x10000,
                     kActorSpawnWhenDead = 0x8000000, kActorInScript = 0x20000000, kActorStageMode = 0x40000000;
inline constexpr fx32 kActorPositionLimit = 0x7D00000;  // 32000.0
// A level part's death table: 64 bytes, one bit per spawn slot.
inline constexpr s32 kSpawnSlotBits = 512;

struct dActor_c : dBase_c {
    using seat_interface = ActorInterface;

    ActorListNode actorNode;
    Vec3 position;
    Vec3 prevPosition;
    Vec3 cameraPosition;
    Vec3 classVector;
    u16 rotation[3];
    u16 motionAngle[3];
    fx32 horzSpeed;
    fx32 gravity;
    fx32 terminalVelocity;
    Vec3 velocity;
    u32 actorFlags;
    fx32 clipHeightOffset;
    fx32 clipRadius;   // divided by 8
    fx32 clipFarDist;  // divided by 8
    fx32 clipNearDist; // divided by 8
    u8 lastClipPlane;
    u8 classBytes[7];
    s8 area;
    // The extra flag byte (in what the console's layout leaves between the
    // area and the spawn slot): bit 1 a cap enemy's copy may end its special
    // state, bit 2 it keeps its cap icon; the cap-wearing enemies' own
    // classes set it.
    u8 extraFlags;
    s16 spawnSlot;

    dActor_c();
    ~dActor_c();

    // Slot bodies.
    bool BeforeInitResources();
    void AfterInitResources(s32 outcome);
    bool BeforeCleanupResources() { return fBase_c::BeforeCleanupResources(); }
    void AfterCleanupResources(s32 outcome) { fBase_c::AfterCleanupResources(outcome); }
    bool BeforeBehavior();
    bool BeforeRender();
    s32 OnDinnetTryEat(Player*) { return 0; }
    s32 OnTurnIntoEgg(Player*) { ReleaseAfterEat(); return 0; }
    s32 Virtual50() { return 1; }
    fx32 OnAimedAtWithEgg() { return 81920; }
    Vec3* OnAimedAtWithEggReturnVec(Vec3* out);
    void ReleaseAfterEat();

    // Lookups over the actor list.
    static dActor_c* FindWithUniqueId(u32 serial_id);
    static dActor_c* FindWithActorId(u16 profile_id, dActor_c* after);
    static dActor_c* NextInList(dActor_c* actor);

    Player* ClosestPlayer();
    bool IsClosestPlayerNear(s32 distance);
    // The course actors' two closest-player helpers
    // (src/actors/enemy/course_actor_helpers.cpp): whether the closest player
    // is nearer than n whole units, and the yaw to the farthest player the
    // search recorded.
    bool IsClosestPlayerWithin(s32 n);
    u16 YawToFarthestPlayer();
    u16 HorzAngleToCPlayer();
    static u16 ReflectAngle(fx32 x, fx32 z, u16 heading);
    static void SetClipRanges(dActor_c* actor, fx32 height_offset, fx32 radius, fx32 far_dist, fx32 near_dist);
    bool IsSpawnSlotDead() const;
    void UpdateVelocity();
    void ApplyVelocity(const void* displacement);
    void ClampPosition();
    void Move(const void* displacement);
    // Sets the actor's own level flag bit (so that it does not come back in
    // this level part), then marks it for destruction.
    static void DestroyForLevelPart(dActor_c* actor);
    // Count x value[kind] coins and health for the player, and the kind's
    // reward actor above it; nothing for no player, a count of 0 or a kind of 3
    // or more (src/actors/enemy).
    static void SpawnRewardAbove(dActor_c* actor, Player* player, s32 count, u32 kind);
    // The shared spawn helpers (src/actors/common/spawn_helpers.h): coins or
    // blue coins scattered from a point, a NUMBER linked to a player (null when
    // refused), a star marker's link to a star (the star's spawn slot or -1),
    // an egg broken once, a collected actor's number pop-up and star hand-over,
    // and a number's link to the actor it counts.
    static void SpawnScatteredCoins(dActor_c* actor, const Vec3* at, s32 count, fx32 speed, u16 base_angle);
    static void SpawnScatteredBlueCoins(dActor_c* actor, const Vec3* at, s32 count, fx32 speed, u16 base_angle);
    // Effect 27 above the actor, optionally dropped onto the floor first.
    static void SpawnEffect27AtActor(dActor_c* actor, bool drop);
    static dActor_c* SpawnNumber(dActor_c* actor, const Vec3* at, u32 number, bool small, u32 value, Player* link);
    static s16 LinkTarget(dActor_c* marker, dActor_c* star);
    static void BreakAndDropContents(dActor_c* egg);
    static void CollectWithNumber(dActor_c* actor, dActor_c* player, bool quiet);
    static void LinkNumber(dActor_c* number, dActor_c* actor);
    // The own heap (src/actors/common/own_heap.h): measured, or of a fixed
    // size; 1 with the heap, 0 after marking the actor for destruction.
    s32 Virtual34(u32 size, Heap* parent);
    s32 Virtual38(u32 size, Heap* parent);
    static void UpdateShadow(dActor_c* actor, void* shadow, const Matrix4x3* matrix, fx32 size_a, fx32 size_b,
                             u8 opacity);
};
// The record is not standard-layout (a base with fields of its own), so offsetof
// is only conditionally supported; g++ and clang both give the plain layout.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(dActor_c, actorNode) == 0x50);
static_assert(offsetof(dActor_c, position) == 0x5C);
static_assert(offsetof(dActor_c, rotation) == 0x8C);
static_assert(offsetof(dActor_c, actorFlags) == 0xB0);
static_assert(offsetof(dActor_c, area) == 0xCC);
#pragma GCC diagnostic pop
static_assert(sizeof(dActor_c) == 0xD0);

// Writes dActor_c's bodies into every slot of an actor seat (over dBase_c's
// defaults); a class seats its own words over them. Slots 16 and 17 run
// dActor_c's destructor.
template <class I, int N> void dactor_seat_defaults(Seat<I, N>& seat);
const ActorSeat& dactor_seat();

// The actor list's ends.
ActorListNode*& actor_list_head();
ActorListNode*& actor_list_tail();

// The closest-player cache.
struct ClosestPlayerCache {
    P32<Player> closest;
    fx32 closestDist;
    P32<Player> farthest;
    fx32 farthestDist;
};
ClosestPlayerCache& closest_player_cache();

// The process-wide words of the clip test.
u8& actor_wide_range();
u8* actor_freeze_bytes();  // three
u32& actor_flag_mask();
u32& actor_run_all();


// ---- Template bodies ----

namespace dactor_detail {
void destroy(dActor_c* actor);
}

template <class I, int N> void dactor_seat_defaults(Seat<I, N>& seat) {
    using namespace slot;
    dbase_seat_defaults(seat);
    seat.template put<BeforeInitResources>(entry<BeforeInitResources, &dActor_c::BeforeInitResources>);
    seat.template put<AfterInitResources>(entry<AfterInitResources, &dActor_c::AfterInitResources>);
    seat.template put<BeforeCleanupResources>(entry<BeforeCleanupResources, &dActor_c::BeforeCleanupResources>);
    seat.template put<AfterCleanupResources>(entry<AfterCleanupResources, &dActor_c::AfterCleanupResources>);
    seat.template put<BeforeBehavior>(entry<BeforeBehavior, &dActor_c::BeforeBehavior>);
    seat.template put<BeforeRender>(entry<BeforeRender, &dActor_c::BeforeRender>);
    seat.template put<CompleteDestructor>(census_wrapper<&dactor_detail::destroy>);
    seat.template put<DeletingDestructor>(deleting_destructor<&dactor_detail::destroy>);
    seat.template put<OnDinnetTryEat>(entry<OnDinnetTryEat, &dActor_c::OnDinnetTryEat>);
    seat.template put<OnTurnIntoEgg>(entry<OnTurnIntoEgg, &dActor_c::OnTurnIntoEgg>);
    seat.template put<Virtual50>(entry<Virtual50, &dActor_c::Virtual50>);
    seat.template put<OnGroundPounded>(empty<OnGroundPounded>);
    seat.template put<OnAttacked1>(empty<OnAttacked1>);
    seat.template put<OnAttacked2>(empty<OnAttacked2>);
    seat.template put<OnKicked>(empty<OnKicked>);
    seat.template put<OnPushed>(empty<OnPushed>);
    seat.template put<OnHitByCannonBlastedChar>(empty<OnHitByCannonBlastedChar>);
    seat.template put<OnHitByMegaChar>(empty<OnHitByMegaChar>);
    seat.template put<OnHitFromUnderneath>(empty<OnHitFromUnderneath>);
    seat.template put<OnAimedAtWithEgg>(entry<OnAimedAtWithEgg, &dActor_c::OnAimedAtWithEgg>);
    seat.template put<OnAimedAtWithEggReturnVec>(
        entry<OnAimedAtWithEggReturnVec, &dActor_c::OnAimedAtWithEggReturnVec>);
}
