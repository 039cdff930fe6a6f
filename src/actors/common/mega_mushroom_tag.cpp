/*
 * Runs both tags of a pair through one Behavior, where only the trigger's profile goes on to
 * decide whether to fire. The first frame settles two things for good: whether a stump is linked
 * and whether the group has a create tag. Later frames read either the linked stump's flag or the
 * cylinder's touches, and Fire looks the create tag up again by group, since no pointer to it is
 * kept.
 */
#include "src/actors/common/mega_mushroom_tag.h"

#include "hal/cartridge/load_file.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/held_files.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/actors/common/one_up_mushroom_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/particle/particle_manager.h"

namespace {

constexpr fx32 kRadius = 0x12C000, kHeight = 0x32000;
constexpr u32 kCylinderFlags = 0x800002, kAttack = 32, kTouchFlag = 0x20;
constexpr fx32 kStumpRange = 0x96000;  // closer than 150.0
constexpr u32 kEffect = 177, kMushroomType = 13;
constexpr fx32 kMushroomJump = 0x28000;
constexpr fx32 kDropFrom = 0x32000;
constexpr u16 kNoSpawnSlot = 0xFFFF;

daObjKinokoTag_c* create_tag_of(u8 group) {
    for (dActor_c* a = dActor_c::FindWithActorId(kProfileMushroomCreateTag, nullptr); a;
         a = dActor_c::FindWithActorId(kProfileMushroomCreateTag, a)) {
        auto* t = static_cast<daObjKinokoTag_c*>(a);
        if (t->group == group) return t;
    }
    return nullptr;
}

// The first stump closer than 150.0 takes the trigger.
void link_stump(daObjKinokoTag_c* t) {
    for (dActor_c* s = dActor_c::FindWithActorId(kProfileStump, nullptr); s;
         s = dActor_c::FindWithActorId(kProfileStump, s)) {
        if (Vec3::Dist(&s->position, &t->position) < kStumpRange) {
            t->linked = 1;
            stump_link_trigger_tag(s, t);
            break;
        }
    }
    // Set even when no stump was near, so the actor list is walked once and the trigger stays a
    // touch trigger from then on.
    t->stumpSearched = 1;
}

// The probe starts 50.0 above the point, so ground slightly higher than the tag is still found;
// with no ground the point comes back unchanged.
Vec3 on_ground(Vec3 at) {
    dBgCh_Gnd checker;
    const Vec3 from{at.x, at.y + kDropFrom, at.z};
    dBgCh_Gnd::SetPos(&checker, &from, nullptr);
    if (dBgCh_Gnd::Check(&checker)) at.y = checker.height;
    return at;
}

}  // namespace

s32 daObjKinokoTag_c::InitResources() {
    dCcAc_c::Init(&cylinder, this, kRadius, kHeight, kCylinderFlags, kAttack);
    group = u8(param & 0xFF);
    // The mushroom spawned later finds its model loaded.
    take_held_file<HeldWhen::ItLoaded>(mushroom_model_file(kProfileMegaMushroom, false), 1, &fileHeld, FileLoad::Model);
    return 1;
}

s32 daObjKinokoTag_c::CleanupResources() {
    give_back_held_file(mushroom_model_file(kProfileMegaMushroom, false), 1, &fileHeld);
    return 1;
}

s32 daObjKinokoTag_c::Behavior() {
    const bool trigger = profileId == kProfileMushroomTriggerTag;
    if (trigger && !stumpSearched) link_stump(this);
    if (!partnerFound) {
        if (create_tag_of(group)) {
            partnerFound = 1;
        } else {
            // A trigger whose group has no create tag would have nowhere to put the mushroom, so
            // it goes at once.
            MarkForDestruction();
            return 1;
        }
    }
    if (trigger) {
        // A linked trigger ignores touches altogether. The hits must be read before ClearHits
        // below wipes them for the next round.
        const bool fire = linked ? fired != 0 : (cylinder.hitFlags & kTouchFlag) != 0;
        if (fire) Fire();
    }
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

void daObjKinokoTag_c::Fire() {
    daObjKinokoTag_c* target = create_tag_of(group);
    // With the create tag gone nothing is spent: the trigger stays and can try again on a later
    // frame.
    if (!target) return;
    const Vec3 effect_at = on_ground(target->position);
    dPa_c::Spawn(kEffect, effect_at.x, effect_at.y, effect_at.z);
    // Only the effect is put on the ground; the mushroom starts at the tag's own height.
    const Vec3 at = target->position;
    if (fBase_c* made = Actor::Spawn(kProfileMegaMushroom, kMushroomType, &at, nullptr, area, kNoSpawnSlot))
        static_cast<dActor_c*>(made)->velocity.y = kMushroomJump;
    dActor_c::DestroyForLevelPart(this);
    dActor_c::DestroyForLevelPart(target);
}

// Only stores the flag, which Behavior acts on; a null actor or one of another profile is ignored.
void daObjKinokoTag_c_SetFired(dActor_c* tag) {
    if (tag && tag->profileId == kProfileMushroomTriggerTag) static_cast<daObjKinokoTag_c*>(tag)->fired = 1;
}

