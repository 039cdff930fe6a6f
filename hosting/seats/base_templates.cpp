/*
 * Writes the entries that actor tables inherit. One generic writer, write, serves the three seat
 * types, and a Variant picks between alternatives in the few slots that differ; the public
 * overloads only fix the variant. Slots the writer skips keep their earlier content, so a caller
 * that wants traps there fills the table before calling, and puts the class's own words after.
 */
#include "hosting/seats/base_templates.h"

#include "hosting/seats/seat_services.h"
#include "hosting/seats/traps.h"

namespace {

// Only the low byte decides: a result of 0x100 counts as false, 0x101 as true.
bool before_init_low_byte(dActor_c* actor) { return static_cast<u8>(cshim_dActor_c_BeforeInitResources(actor)) != 0; }

s32 turn_into_egg(dActor_c* actor, Player* player) {
    cshim_dActor_c_OnTurnIntoEgg(actor, player);
    return 0;
}

// LevelCommon mixes the other two: it takes Default's side of the BeforeRender choice but Actor's
// side for OnPendingDestroy, Virtual34 and Virtual38, which is why the tests below name different
// variants.
enum class Variant { Actor, Default, LevelCommon };

template <class T> T& write(T& t, Variant v) {
    using namespace slot;
    t.template put<BeforeInitResources>(entry<BeforeInitResources, &before_init_low_byte>);
    t.template put<AfterInitResources>(entry<AfterInitResources, &cshim_dActor_c_AfterInitResources>);
    t.template put<BeforeCleanupResources>(entry<BeforeCleanupResources, &cshim_dActor_c_BeforeCleanupResources>);
    t.template put<AfterCleanupResources>(entry<AfterCleanupResources, &cshim_fBase_c_AfterCleanupResources>);
    t.template put<BeforeBehavior>(entry<BeforeBehavior, &cshim_dActor_c_BeforeBehavior>);
    t.template put<AfterBehavior>(empty<AfterBehavior>);
    if (v == Variant::Actor) {
        t.template put<BeforeRender>(entry<BeforeRender, &actor_before_render>);
    } else {
        t.template put<BeforeRender>(entry<BeforeRender, &object_distance_gate>);
    }
    t.template put<AfterRender>(empty<AfterRender>);
    // For the other variants the slot keeps what it held: in seat_default_actor_table that is the
    // trap, until the caller puts its own entry.
    if (v == Variant::Default) t.template put<OnPendingDestroy>(returns<OnPendingDestroy, false>);
    if (v == Variant::Default) {
        t.template put<Virtual34>(base_slot_trap<Virtual34>);
        t.template put<Virtual38>(base_slot_trap<Virtual38>);
    } else {
        t.template put<Virtual34>(unhosted_slot_trap<Virtual34>);
        t.template put<Virtual38>(unhosted_slot_trap<Virtual38>);
    }
    t.template put<OnHeapCreated>(returns<OnHeapCreated, true>);
    t.template put<OnDinnetTryEat>(returns<OnDinnetTryEat, 0>);
    t.template put<OnTurnIntoEgg>(entry<OnTurnIntoEgg, &turn_into_egg>);
    t.template put<Virtual50>(returns<Virtual50, 1>);
    t.template put<OnGroundPounded>(returns<OnGroundPounded, 0>);
    t.template put<OnAttacked1>(returns<OnAttacked1, 0>);
    t.template put<OnAttacked2>(returns<OnAttacked2, 0>);
    t.template put<OnKicked>(returns<OnKicked, 0>);
    t.template put<OnPushed>(returns<OnPushed, 0>);
    t.template put<OnHitByCannonBlastedChar>(returns<OnHitByCannonBlastedChar, 0>);
    t.template put<OnHitByMegaChar>(returns<OnHitByMegaChar, 0>);
    t.template put<OnHitFromUnderneath>(returns<OnHitFromUnderneath, 0>);
    t.template put<OnAimedAtWithEgg>(entry<OnAimedAtWithEgg, &cshim_dActor_c_OnAimedAtWithEgg>);
    t.template put<OnAimedAtWithEggReturnVec>(
        entry<OnAimedAtWithEggReturnVec, &cshim_dActor_c_OnAimedAtWithEggReturnVec>);
    return t;
}

}  // namespace

// A seat type needs its own overload here, since write is local to this file; PathLiftSeat has
// none for the level-common set.
ActorSeat& actor_base_template(ActorSeat& table) { return write(table, Variant::Actor); }
BgActorSeat& actor_base_template(BgActorSeat& table) { return write(table, Variant::Actor); }
PathLiftSeat& actor_base_template(PathLiftSeat& table) { return write(table, Variant::Actor); }
ActorSeat& default_base_template(ActorSeat& table) { return write(table, Variant::Default); }
BgActorSeat& default_base_template(BgActorSeat& table) { return write(table, Variant::Default); }
PathLiftSeat& default_base_template(PathLiftSeat& table) { return write(table, Variant::Default); }
ActorSeat& level_common_base_set(ActorSeat& table) { return write(table, Variant::LevelCommon); }
BgActorSeat& level_common_base_set(BgActorSeat& table) { return write(table, Variant::LevelCommon); }

// The templates stop at slot 30, so a table with a slot 31 gets this entry from its own filler.
// The actor must be a dBgActor_c, as the cast from void* checks nothing.
s32 dbgactor_slot31_entry(void* actor) {
    dbgactor_slot31_method(static_cast<dBgActor_c*>(actor));
    return 0;
}
