/*
 * Counts hidden triggers as a player touches them or as their block opens, and brings out a star
 * once the fifth is credited. On its first frame a secret of order 0 or 15 may claim the manager
 * role and hand its serial id to the others, and a secret looks once for a block to sit in.
 * Credits from both routes meet in Credit, which reads and raises the count on the manager alone.
 * The secret credited last runs the countdown and spawns the star.
 */
#include "src/actors/common/invisible_secret.h"

#include "hal/cartridge/load_file.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/held_files.h"
#include "src/actors/common/number.h"
#include "src/actors/common/question_block.h"
#include "src/actors/common/spawn_helpers.h"
#include "src/framework/process_create.h"
#include "src/player/player_event_services.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kRadius = 0x64000, kHeight = 0x40000, kSearchRange = 0xC8000, kStarAbove = 0x12C000;
constexpr u32 kCylinderFlags = 0x800002, kStarParamFlag = 0x40, kFoundSound = 37;
constexpr u16 kNoSlot = 0xFFFF;
// A walk of the actor list ends after this many (a damaged list: a cycle).
constexpr int kListSteps = 4096;

daSCoin_c* manager_of(const daSCoin_c* s) {
    dActor_c* m = dActor_c::FindWithUniqueId(s->managerId);
    // A serial id alone may lead to an actor of another class, so the profile is checked before
    // the cast.
    return m && m->profileId == kProfileInvisibleSecret ? static_cast<daSCoin_c*>(m) : nullptr;
}

// The first STAR_MARKER of the secret's star gets the star above it.
void spawn_star(daSCoin_c* s) {
    for (dActor_c* m = dActor_c::FindWithActorId(kProfileStarMarker, nullptr); m;
         m = dActor_c::FindWithActorId(kProfileStarMarker, m)) {
        if (star_marker_star_number(m) != s->starNumber) continue;
        const Vec3 at = {m->position.x, m->position.y + kStarAbove, m->position.z};
        Actor::Spawn(kProfilePowerStar, s->starNumber | kStarParamFlag, &at, s->rotation, s->area, kNoSlot);
        return;
    }
}

void become_manager(daSCoin_c* s) {
    s->role = kSecretManager;
    s->managerId = s->serialId;
    for (dActor_c* o = dActor_c::FindWithActorId(kProfileInvisibleSecret, nullptr); o;
         o = dActor_c::FindWithActorId(kProfileInvisibleSecret, o)) {
        if (o == s) continue;
        auto* other = static_cast<daSCoin_c*>(o);
        other->role = kSecretMember;
        other->managerId = s->serialId;
    }
}

// The first block within reach that can hold the secret takes it.
void find_holder(daSCoin_c* s) {
    int steps = 0;
    for (ActorListNode* n = actor_list_head(); n && steps < kListSteps; n = n->next.get(), ++steps) {
        dActor_c* a = n->owner.get();
        if (!a || a == s) continue;
        const u16 id = a->profileId;
        if (id != kProfileQuestionBlock && id != kProfileExclamationBlock && id != kProfilePushableBlock) continue;
        // List order decides, not distance: the first fitting block closer than 200.0 (0xC8000)
        // wins even if another is nearer.
        if (Vec3::Dist(&a->position, &s->position) >= kSearchRange) continue;
        if (id == kProfilePushableBlock) pushable_block_link_secret(a, s);
        else static_cast<QuestionBlock*>(a)->secretLink = s;
        s->insideObject = 1;
        return;
    }
}

}  // namespace

s32 daSCoin_c::InitResources() {
    dCcAc_c::Init(&cylinder, this, kRadius, kHeight, kCylinderFlags, 0);
    starNumber = u8(param & 0xF);
    order = u8((param >> 8) & 0xF);
    role = kSecretUndecided;
    count = 0;
    starCountdown = 0;
    take_held_file<HeldWhen::ItLoaded>(number_display_file(), 1, &fileHeld, FileLoad::Model);
    return 1;
}

s32 daSCoin_c::CleanupResources() {
    give_back_held_file(number_display_file(), 1, &fileHeld);
    return 1;
}

s32 daSCoin_c::Behavior() {
    if (starCountdown) {
        // The countdown comes before the manager test below, so a manager that was itself found
        // last lives long enough to spawn the star.
        if (--starCountdown) return 1;
        spawn_star(this);
        MarkForDestruction();
        return 1;
    }
    if (role == kSecretUndecided && (order == 0 || order == kSecretAnyOrder)) become_manager(this);
    if (role == kSecretManager && count >= kSecretsToFind) MarkForDestruction();
    if (!searchDone) {
        searchDone = 1;
        find_holder(this);
    }
    if (cylinder.hitFlags) Credit();
    dCc_c::ClearHits(&cylinder);
    if (!insideObject) dCc_c::Register(&cylinder);
    return 1;
}

void daSCoin_c::CreditFromBlock() { Credit(); }

void daSCoin_c::Credit() {
    daSCoin_c* m = manager_of(this);
    if (!m || m->count >= kSecretsToFind) return;
    // An ordered secret counts only when its order equals the number already found: order 2 needs
    // a count of 2, so it is the third. Out of turn nothing changes and it can be tried again.
    if (order != kSecretAnyOrder && order != m->count) return;
    interface_sound(kFoundSound);
    ++m->count;
    dActor_c::SpawnNumber(this, &position, m->count, false, m->count, nullptr);
    // Found: the cylinder no longer answers a touch.
    cylinder.kind = 0;
    cylinder.mask = 0;
    // The manager stays after its own credit because it holds the count. With 30 set here, the
    // thirtieth later Behavior call spawns the star.
    if (m->count >= kSecretsToFind) starCountdown = kSecretStarDelay;
    else if (role == kSecretMember) MarkForDestruction();
}

