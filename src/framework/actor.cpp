/*
 * Keeps the world's actors in one doubly linked list from constructor to destructor, and decides
 * for each behaviour pass whether an actor runs and may be drawn. BeforeBehavior works out the
 * camera-space position and updates the beyond-far, beyond-near and area-hidden bits; BeforeRender
 * and UpdateShadow only read them, so they depend on the last pass. The list ends, the clip test's
 * words and the closest-player cache are shared by all actors through one record. Around that sit
 * list lookups, simple 20.12 motion and the death-table query.
 */
#include "hosting/framework/framework_services.h"
#include "src/framework/actor.h"

#include <new>

#include "hosting/image_band.h"
#include "hosting/seats/seat_services.h"
#include "src/actors/common/spawn_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/models/model.h"

namespace {
// The actor list's ends (nodes in the host arena) and the process-wide words
// of the clip test and the closest-player query: the world's, so in the image.
struct ActorWords {
    ActorListNode* head;
    ActorListNode* tail;
    // Valid only while its closest pointer is set; a null there makes ClosestPlayer search again.
    ClosestPlayerCache cache;
    // Zero means no filter. Otherwise an actor with none of these bits skips its behaviour, unless
    // run_all is set.
    u32 flag_mask;
    // Overrides the far stop and the flag mask, but not the freeze bytes.
    u32 run_all;
    u8 wide_range;
    u8 freeze[3];
};
VX_IMAGE_BAND_OBJECT(ActorWords, vx_actor_words, 48);

dActor_c* player_actor(int seat) { return static_cast<dActor_c*>(game_player_actor(seat)); }
}  // namespace

ActorListNode*& actor_list_head() { return vx_actor_words.head; }
ActorListNode*& actor_list_tail() { return vx_actor_words.tail; }
ClosestPlayerCache& closest_player_cache() { return vx_actor_words.cache; }
u8& actor_wide_range() { return vx_actor_words.wide_range; }
u8* actor_freeze_bytes() { return vx_actor_words.freeze; }
u32& actor_flag_mask() { return vx_actor_words.flag_mask; }
u32& actor_run_all() { return vx_actor_words.run_all; }

// Clearing this one pointer is enough, since ClosestPlayer resets the farthest player and both
// distances before it searches.
void actor_closest_player_cache_clear() { vx_actor_words.cache.closest = nullptr; }

namespace dactor_detail {
void destroy(dActor_c* actor) { actor->~dActor_c(); }
}  // namespace dactor_detail

const ActorSeat& dactor_seat() {
    static const ActorSeat seat = [] {
        ActorSeat s{};
        dactor_seat_defaults(s);
        return s;
    }();
    return seat;
}

// ---- Construction ----

dActor_c::dActor_c() {
    seat_bind(this, dactor_seat());
    actorNode = {};
    actorNode.owner = this;
    // Appending at the tail keeps construction order. The old tail must be read here, before it is
    // replaced below.
    actorNode.prev = vx_actor_words.tail;
    if (vx_actor_words.tail) {
        vx_actor_words.tail->next = &actorNode;
    } else {
        vx_actor_words.head = &actorNode;
    }
    vx_actor_words.tail = &actorNode;
    const ActorSpawnGlobals& g = actor_spawn_globals();
    if (g.position) position = *g.position.get();
    if (g.rotation) {
        const u16* r = g.rotation;
        // Facing and direction of motion start out equal; UpdateVelocity reads only motionAngle.
        for (int i = 0; i < 3; ++i) rotation[i] = motionAngle[i] = r[i];
    }
    area = g.area;
    spawnSlot = s16(g.spawnSlot);
    if (const SpawnInfo* info = profile_record(profileId)) {
        actorFlags = info->actorFlags;
        // Play mode 2 sees 2000.0 units farther (0x7D0000 in 20.12), added at world scale because
        // SetClipRanges divides by 8 afterwards.
        const fx32 far_dist = info->clipFarDist + (game_play_mode() == 2 ? 0x7D0000 : 0);
        SetClipRanges(this, info->clipHeightOffset, info->clipRadius, far_dist, info->clipNearDist);
    }
}

// An end of the list moves only if this node is that end, so a node that was already unlinked
// changes nothing here.
dActor_c::~dActor_c() {
    ActorListNode* prev = actorNode.prev;
    ActorListNode* next = actorNode.next;
    if (prev) prev->next = next;
    else if (vx_actor_words.head == &actorNode) vx_actor_words.head = next;
    if (next) next->prev = prev;
    else if (vx_actor_words.tail == &actorNode) vx_actor_words.tail = prev;
    actorNode.prev = actorNode.next = nullptr;
    ProcessList::ForgetCurrentNode(&nodeA);
    ProcessList::ForgetCurrentNode(&nodeB);
}

// ---- Slots ----

bool dActor_c::BeforeInitResources() {
    // A dead slot does not fail the step: the actor is only marked, and true is still returned.
    if (!(actorFlags & kActorSpawnWhenDead) && IsSpawnSlotDead()) MarkForDestruction();
    return true;
}

void dActor_c::AfterInitResources(s32 outcome) {
    dBase_c::AfterInitResources(outcome);
    // A new actor counts as hidden, so BeforeRender refuses it until a behaviour pass finds it in
    // range.
    actorFlags |= kActorBeyondFar | kActorBeyondNear | kActorAreaHidden;
}

bool dActor_c::BeforeBehavior() {
    if (!fBase_c::BeforeBehavior()) return false;
    // The cache is shared, so it is emptied before each actor's turn; otherwise ClosestPlayer
    // would answer with distances measured from another actor.
    actor_closest_player_cache_clear();
    bool skip_to_freeze = false;
    // A negative area belongs to no area and skips this test.
    if (area >= 0 && !IsAreaShowing(area)) {
        actorFlags |= kActorBeyondFar | kActorBeyondNear | kActorAreaHidden;
        cameraPosition = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
        // With run_all set, an actor without kActorNoBehaveOutside still behaves in a hidden area.
        // It skips the clip test, so the bits set above stay and it is not drawn.
        if (!(vx_actor_words.run_all != 0 && !(actorFlags & kActorNoBehaveOutside))) return false;
        skip_to_freeze = true;
    }
    if (!skip_to_freeze) {
        if (clipRadius != 0) {
            // Brought to an eighth of world scale to match the stored clip distances. With a zero
            // radius or no matrix, cameraPosition keeps its former value.
            const Vec3 centre{position.x >> 3, (position.y + clipHeightOffset) >> 3, position.z >> 3};
            if (const s32* m = game_camera_matrix()) {
                Vec3::MulMtx43(&centre, reinterpret_cast<const Matrix4x3*>(m), &cameraPosition);
            }
        }
        // Actors with none of these flags skip the sphere test and count as near.
        if (actorFlags & (kActorNoBehaveFar | kActorNoDrawFar | kActorNoBehaveOutside)) {
            const s32 d = Clipper_TestSphere(&global_frustum(), &cameraPosition, clipRadius, &lastClipPlane);
            const s32 far_dist = vx_actor_words.wide_range ? clipFarDist * 2 : clipFarDist;
            if (d > far_dist) {
                actorFlags |= kActorBeyondFar | kActorBeyondNear;
                // This stop comes before the run_all check below, so run_all does not lift it.
                if (actorFlags & kActorNoBehaveOutside) return false;
            } else {
                // All three bits are cleared first, then the near one is set again if needed: with
                // far 0x200000 and near 0x100000, a distance of 0x180000 leaves only
                // kActorBeyondNear.
                actorFlags &= ~(kActorBeyondFar | kActorBeyondNear | kActorAreaHidden);
                if (d > clipNearDist) actorFlags |= kActorBeyondNear;
            }
        } else {
            actorFlags &= ~(kActorBeyondFar | kActorBeyondNear | kActorAreaHidden);
        }
    }
    // Tested after the clip bits are updated, so drawing still follows the camera while behaviour
    // is frozen.
    if (vx_actor_words.freeze[0] || vx_actor_words.freeze[1] || vx_actor_words.freeze[2]) return false;
    const bool far_stop = (actorFlags & kActorNoBehaveFar) && (actorFlags & kActorBeyondFar);
    const bool masked = vx_actor_words.flag_mask != 0 && !(vx_actor_words.flag_mask & actorFlags);
    if ((far_stop || masked) && vx_actor_words.run_all == 0) return false;
    // Reached only when the behaviour goes ahead, so it holds the position from before this pass's
    // movement.
    prevPosition = position;
    return true;
}

bool dActor_c::BeforeRender() {
    if (!fBase_c::BeforeRender()) return false;
    // Hides the actor whatever its other flags; being beyond far counts only together with
    // kActorNoDrawFar.
    if (actorFlags & kActorAreaHidden) return false;
    if ((actorFlags & kActorNoDrawFar) && (actorFlags & kActorBeyondFar)) return false;
    return true;
}

Vec3* dActor_c::OnAimedAtWithEggReturnVec(Vec3* out) {
    // Goes through the slot, so a class with its own aim height is respected; the base gives
    // 81920, which is 20.0.
    const fx32 h = slot_call<slot::OnAimedAtWithEgg>(this);
    *out = {position.x, position.y + h, position.z};
    return out;
}

// ---- Lookups ----

dActor_c* dActor_c::FindWithUniqueId(u32 serial_id) {
    for (ActorListNode* n = vx_actor_words.head; n; n = n->next) {
        if (n->owner->serialId == serial_id) return n->owner;
    }
    return nullptr;
}

dActor_c* dActor_c::FindWithActorId(u16 profile_id, dActor_c* after) {
    // Null starts at the head. Passing the last result back in steps through all actors of one
    // profile, but that actor must still be linked, as an unlinked one has no next and ends the
    // search.
    for (ActorListNode* n = after ? after->actorNode.next.get() : vx_actor_words.head; n; n = n->next) {
        if (n->owner->profileId == profile_id) return n->owner;
    }
    return nullptr;
}

dActor_c* dActor_c::NextInList(dActor_c* actor) {
    ActorListNode* n = actor ? actor->actorNode.next.get() : vx_actor_words.head;
    return n ? n->owner.get() : nullptr;
}

Player* dActor_c::ClosestPlayer() {
    if (vx_actor_words.cache.closest) return vx_actor_words.cache.closest;
    vx_actor_words.cache.closestDist = 0x7FFFFFFF;
    vx_actor_words.cache.farthestDist = s32(0x80000000u);
    vx_actor_words.cache.farthest = nullptr;
    const int count = game_player_count();
    for (int seat = 0; seat < count; ++seat) {
        dActor_c* p = player_actor(seat);
        if (!p) continue;
        const fx32 d = Vec3::Dist(&position, &p->position);
        // Strict comparisons let the lower seat win a tie. With one player, closest and farthest
        // are the same; with none, closest stays null and the next call searches again.
        if (d < vx_actor_words.cache.closestDist) {
            vx_actor_words.cache.closestDist = d;
            vx_actor_words.cache.closest = reinterpret_cast<Player*>(p);
        }
        if (d > vx_actor_words.cache.farthestDist) {
            vx_actor_words.cache.farthestDist = d;
            vx_actor_words.cache.farthest = reinterpret_cast<Player*>(p);
        }
    }
    return vx_actor_words.cache.closest;
}

bool dActor_c::IsClosestPlayerNear(s32 distance) {
    auto* p = reinterpret_cast<dActor_c*>(ClosestPlayer());
    if (!p) return false;
    // Whole units become 20.12: 100 turns into 0x64000. A distance of 0x80000 or more no longer
    // fits the signed result.
    return Vec3::Dist(&position, &p->position) < s32(u32(distance) << 12);
}


u16 dActor_c::HorzAngleToCPlayer() {
    auto* p = reinterpret_cast<dActor_c*>(ClosestPlayer());
    // With no player the actor's own position is the target.
    const Vec3 to = p ? p->position : position;
    const s32 a = Vec3_HorzAngle(&position, &to);
    const u16 r = u16(a);
    if (ResultProbe* probe = result_probe()) {
        probe(u32(a), r, 2, "dActor_c::HorzAngleToCPlayer", __builtin_return_address(0));
    }
    return r;
}

u16 dActor_c::ReflectAngle(fx32 x, fx32 z, u16 heading) {
    const s32 a = cstd::atan2(x, z);
    // Mirrors the heading about the surface whose normal has angle a, wrapping at 16 bits: a = 0
    // and heading 0x1000 give -0x9000, kept as 0x7000.
    const u16 r = u16(2 * (a - 0x4000) - heading);
    if (ResultProbe* probe = result_probe()) {
        probe(u32(2 * (a - 0x4000) - heading), r, 2, "dActor_c::ReflectAngle", __builtin_return_address(0));
    }
    return r;
}

void dActor_c::SetClipRanges(dActor_c* a, fx32 height_offset, fx32 radius, fx32 far_dist, fx32 near_dist) {
    // The height offset stays at world scale because BeforeBehavior adds it to position.y before
    // dividing by 8.
    a->clipHeightOffset = height_offset;
    a->clipRadius = radius >> 3;
    a->clipFarDist = far_dist >> 3;
    a->clipNearDist = near_dist >> 3;
}

// An actor eaten (turned into an egg) or removed in place of a defeat is gone
// for the level part: its level flag bit is set and it is marked.
void dActor_c::ReleaseAfterEat() { DestroyForLevelPart(this); }

bool dActor_c::IsSpawnSlotDead() const {
    // The death table holds 512 slots: a slot past it (the object numbering of
    // a level with more objects runs on) has no bit and is never dead.
    if (spawnSlot < 0 || spawnSlot >= kSpawnSlotBits) return false;
    const u32* table = level_part_death_table(GetLevelPart(game_current_level()));
    if (!table) return false;
    // Slot 70 is bit 6 of word 2.
    return (table[spawnSlot / 32] >> (spawnSlot % 32)) & 1;
}

void dActor_c::UpdateVelocity() {
    if (horzSpeed == 0) {
        velocity.x = velocity.z = 0;
    } else {
        const u16 yaw = motionAngle[1];
        // The 64-bit product avoids overflow and 0x800 rounds to nearest: sine 0x800 (0.5) times
        // speed 0x3000 (3.0) gives 0x1800 (1.5).
        velocity.x = s32((s64(sin_of(yaw)) * horzSpeed + 0x800) >> 12);
        velocity.z = s32((s64(cos_of(yaw)) * horzSpeed + 0x800) >> 12);
    }
    const s32 vy = velocity.y + gravity;
    // A lower bound only, so it limits falling and not rising: -0x1E000 with gravity -0x4000 and a
    // terminal velocity of -0x20000 stops at -0x20000.
    velocity.y = vy < terminalVelocity ? terminalVelocity : vy;
}

void dActor_c::ApplyVelocity(const void* displacement) {
    position.x += velocity.x;
    position.y += velocity.y;
    position.z += velocity.z;
    if (displacement) {
        // Must point to at least six words; words 3 and 5 move x and z, and word 4 is passed over,
        // so height is unaffected.
        const s32* w = static_cast<const s32*>(displacement);
        position.x += w[3];
        position.z += w[5];
    }
    ClampPosition();
}

void dActor_c::ClampPosition() {
    for (fx32* c : {&position.x, &position.y, &position.z}) {
        if (*c > kActorPositionLimit) *c = kActorPositionLimit;
        if (*c < -kActorPositionLimit) *c = -kActorPositionLimit;
    }
}

void dActor_c::Move(const void* displacement) {
    // Velocity comes first, so this step already includes the new gravity and heading.
    UpdateVelocity();
    ApplyVelocity(displacement);
}

void dActor_c::UpdateShadow(dActor_c* actor, void* shadow, const Matrix4x3* matrix, fx32 size_a, fx32 size_b,
                            u8 opacity) {
    // One bit is enough, since BeforeBehavior sets beyond-near whenever it sets beyond-far.
    if (u8(actor->actorFlags) & kActorBeyondNear) return;
    ShadowList_Add(static_cast<ShadowModel*>(shadow), matrix, u32(size_a), u32(size_b), u32(size_a), opacity);
}

// The actor's level flag-bit number as the C entries read it: its spawn slot,
// the bit of the level part's flag set that keeps it from coming back. The
// entries hold the number in a signed byte, so a slot outside 0..127 (and the
// -1 of an actor spawned outside the level's list) gives no bit. A block saves
// its death in the level part when the level placed it (it has a spawn slot).
s8 dactor_level_flag_bit(const dActor_c* actor) {
    if (!actor || actor->spawnSlot < 0 || actor->spawnSlot > 127) return -1;
    return static_cast<s8>(actor->spawnSlot);
}

// Wider than the bit number above: slot 200 saves its death although it gives no bit.
bool actor_saves_death(const dActor_c* actor) { return actor && actor->spawnSlot >= 0; }

// What the render gate reads of an actor: the flag word, the position, the
// probe's fields and the base BeforeRender.
u32& dactor_flag_word(dActor_c* actor) { return actor->actorFlags; }
const fx32* dactor_position(const dActor_c* actor) { return &actor->position.x; }
// The clip radius, the far distance and the camera-space position are kept at
// an eighth of the world's scale (20.12): nine bits off make whole units.
ActorRenderInfo dactor_render_info(const dActor_c* actor) {
    // World 100.0 is 0x64000, kept as 0xC800, and 0xC800 >> 9 is 100 again.
    constexpr int kEighthToWhole = 9;
    return {actor->area,
            actor->clipRadius >> kEighthToWhole,
            actor->clipFarDist >> kEighthToWhole,
            {actor->cameraPosition.x >> kEighthToWhole, actor->cameraPosition.y >> kEighthToWhole,
             actor->cameraPosition.z >> kEighthToWhole}};
}
// Runs the base body directly, not the slot, so a class's own BeforeRender is not consulted.
bool dactor_before_render(dActor_c* actor) { return actor->BeforeRender(); }
