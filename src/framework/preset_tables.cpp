/*
 * Builds three dispatch tables, one for the arrow sign and two for abstract classes, each in a
 * function-local static that is filled on the first call and returned by reference afterwards. A
 * slot holds an entry for a method, a fixed answer or a trap. In the abstract tables a trap prints
 * the slot and the actor, then hands a reason to the quarantine. The replacement destructor binds
 * the object's table again through the same accessor functions. The constant at the end calls all
 * three accessors while the program loads.
 */
#include "hosting/seats/preset_tables.h"

#include <cstdio>

#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/seat_services.h"
#include "src/actors/castle/bird.h"
#include "src/actors/common/rolling_log.h"
#include "src/actors/courses/fall_block.h"
#include "src/framework/actor.h"
#include "src/framework/arrow_sign.h"
#include "src/framework/bg_actor.h"
#include "src/models/model.h"
#include "hosting/seats/traps.h"

namespace {

using namespace slot;

BgActorSeat make_arrow_sign() {
    BgActorSeat t;
    t.put<InitResources>(entry<InitResources, &ArrowSignRight::InitResources>);
    t.put<BeforeInitResources>(returns<BeforeInitResources, true>);
    t.put<AfterInitResources>(entry<AfterInitResources, &fBase_c::AfterInitResources>);
    t.put<CleanupResources>(entry<CleanupResources, &ArrowSignRight::CleanupResources>);
    t.put<BeforeCleanupResources>(entry<BeforeCleanupResources, &fBase_c::BeforeCleanupResources>);
    t.put<AfterCleanupResources>(entry<AfterCleanupResources, &fBase_c::AfterCleanupResources>);
    t.put<Behavior>(entry<Behavior, &ArrowSignRight::Behavior>);
    t.put<BeforeBehavior>(entry<BeforeBehavior, &fBase_c::BeforeBehavior>);
    t.put<AfterBehavior>(empty<AfterBehavior>);
    t.put<Render>(entry<Render, &ArrowSignRight::Render>);
    t.put<BeforeRender>(entry<BeforeRender, &fBase_c::BeforeRender>);
    t.put<AfterRender>(empty<AfterRender>);
    t.put<OnPendingDestroy>(returns<OnPendingDestroy, false>);
    t.put<OnHeapCreated>(returns<OnHeapCreated, true>);
    // K runs from 0 to 15, so this traps slots 16 to 31: K = 0 gives slot 16 and K = 15 gives slot
    // 31. With the fourteen slots put by name above and the two below, that makes 32 puts.
    [&]<int... K>(std::integer_sequence<int, K...>) {
        (t.put<slot_at<BgActorInterface, 16 + K>>(arrow_sign_slot_trap<slot_at<BgActorInterface, 16 + K>>), ...);
    }(std::make_integer_sequence<int, 16>{});
    t.put<Virtual34>(arrow_sign_slot_trap<Virtual34>);
    t.put<Virtual38>(arrow_sign_slot_trap<Virtual38>);
    return t;
}

// The trap of one abstract table: its line (slot, profile id, class name, what
// the cartridge's word is), then its reason (slot, profile id, class name) to
// the quarantine.
struct AbstractTable {
    // Both formats reach the printf calls as pointers, so the compiler does not match them against
    // the arguments. Keep %d, %u, %s, %s in the line and %d, %u, %s in the reason.
    const char* line;
    const char* reason_format;
    // The quarantine receives a pointer to this buffer, so it lies in static storage and outlives
    // the trap's stack frame. snprintf cuts the text at 127 characters, and the next trap of the
    // same table overwrites it.
    char reason[128];
};
AbstractTable g_maruta = {
    "UNHOSTED: _ZTV13daObjMaruta_c slot %d dispatched (actor id %u %s); the class is abstract and the ROM word is %s\n",
    "_ZTV13daObjMaruta_c slot %d on id %u %s", {}};
AbstractTable g_fall_block = {
    "UNHOSTED: _ZTV16daObjFallBlock_c slot %d dispatched (actor id %u %s); the class is abstract and the ROM word is %s\n",
    "_ZTV16daObjFallBlock_c slot %d on id %u %s", {}};

[[noreturn]] void abstract_trap(AbstractTable& table, void* object, int slot, const char* rom_word) {
    const u32 id = object ? process_profile_id(object) : 0;
    const char* name = actor_class_name(id);
    std::fprintf(stderr, table.line, slot, id, name, rom_word);
    std::snprintf(table.reason, sizeof table.reason, table.reason_format, slot, id, name);
    actor_quarantine(table.reason);
}
// These four fix the table and the ROM word in advance, since trap takes its report as a template
// argument and that must be a function known at compile time.
void maruta_null(void* object, int slot) { abstract_trap(g_maruta, object, slot, "null"); }
void maruta_unhosted(void* object, int slot) { abstract_trap(g_maruta, object, slot, "unhosted"); }
void fall_block_null(void* object, int slot) { abstract_trap(g_fall_block, object, slot, "null"); }
void fall_block_unhosted(void* object, int slot) { abstract_trap(g_fall_block, object, slot, "unhosted"); }

template <class S, auto Report> constexpr typename S::entry_type* trap = &trap_detail::Trap<S, Report>::run;

// The replacement complete destructor: the object's table becomes its own, then
// the shared dBgActor_c base table (as the destructor chain leaves it); the
// moving mesh and the model members, then the dActor_c base, are destroyed.
template <class C, BgActorSeat& (*Own)()> C* replacement_destroy(C* object) {
    seat_bind(object, Own());
    seat_bind(object, image_dbgactor_base_table());
    mesh_member(object)->Destruct();
    model_member(object)->Destroy();
    // The cast through void* applies no offset, so it relies on the dActor_c part lying at the
    // object's first byte. An explicit destructor call does not free the storage by itself.
    static_cast<dActor_c*>(static_cast<void*>(object))->~dActor_c();
    return object;
}

// The common set goes in first, so that for a slot written twice the puts after it, here and in
// the callers, have the last word.
template <class C, BgActorSeat& (*Own)()> void abstract_common(BgActorSeat& t) {
    level_common_base_set(t);
    t.put<OnPendingDestroy>(empty<OnPendingDestroy>);
    t.put<CompleteDestructor>(census_wrapper<&replacement_destroy<C, Own>>);
    t.put<DeletingDestructor>(deleting_destructor<&replacement_destroy<C, Own>>);
}

}  // namespace

BgActorSeat& arrow_sign_right_table() {
    static BgActorSeat table = make_arrow_sign();
    return table;
}

BgActorSeat& maruta_replacement_table() {
    static BgActorSeat table = [] {
        BgActorSeat t;
        // Passes only the accessor's address. Calling it here would enter the static's initialiser
        // again before it has finished, which C++ leaves undefined.
        abstract_common<daObjMaruta_c, &maruta_replacement_table>(t);
        t.put<InitResources>(trap<InitResources, &maruta_null>);
        t.put<CleanupResources>(trap<CleanupResources, &maruta_null>);
        t.put<Behavior>(trap<Behavior, &maruta_null>);
        // Unlike Behavior above, this slot is live: it uses Bird's method, so a change to
        // Bird::Render changes this table too.
        t.put<Render>(entry<Render, &Bird::Render>);
        t.put<Virtual34>(trap<Virtual34, &maruta_unhosted>);
        t.put<Virtual38>(trap<Virtual38, &maruta_unhosted>);
        // The log base's own: the rolling logs' giant reaction.
        t.put<OnHitByMegaChar>(entry<OnHitByMegaChar, &RollingLog::OnHitByMegaChar>);
        t.put<BgActorSlot31>(&dbgactor_slot31_entry);
        return t;
    }();
    return table;
}

BgActorSeat& fall_block_replacement_table() {
    static BgActorSeat table = [] {
        BgActorSeat t;
        abstract_common<daObjFallBlock_c, &fall_block_replacement_table>(t);
        t.put<InitResources>(trap<InitResources, &fall_block_null>);
        t.put<CleanupResources>(trap<CleanupResources, &fall_block_null>);
        // Behavior has a real method here, where the daObjMaruta_c table traps it; of the puts in
        // this function, InitResources, CleanupResources and the two Virtual slots stay trapped.
        t.put<Behavior>(entry<Behavior, &daObjFallBlock_c::Behavior>);
        t.put<Render>(entry<Render, &daObjFallBlock_c::Render>);
        t.put<Virtual34>(trap<Virtual34, &fall_block_unhosted>);
        t.put<Virtual38>(trap<Virtual38, &fall_block_unhosted>);
        t.put<OnHitByMegaChar>(entry<OnHitByMegaChar, &daObjFallBlock_c::OnHitByMegaChar>);
        t.put<BgActorSlot31>(entry<BgActorSlot31, &daObjFallBlock_c::Break>);
        return t;
    }();
    return table;
}

// The two abstract classes are background-collision actors: their model and
// moving mesh are the dBgActor_c members every subclass starts with.
namespace {
dBgActor_c* as_bg_actor(void* object) { return static_cast<dBgActor_c*>(object); }
}  // namespace
Model* model_member(daObjMaruta_c* self) { return reinterpret_cast<Model*>(as_bg_actor(self)->model); }
dBgW_KcMbg* mesh_member(daObjMaruta_c* self) { return &as_bg_actor(self)->mesh; }
Model* model_member(daObjFallBlock_c* self) { return reinterpret_cast<Model*>(as_bg_actor(self)->model); }
dBgW_KcMbg* mesh_member(daObjFallBlock_c* self) { return &as_bg_actor(self)->mesh; }

namespace {
// Filled while the program loads, before any game code can name them.
[[maybe_unused]] const bool g_preset_filled =
    (arrow_sign_right_table(), maruta_replacement_table(), fall_block_replacement_table(), true);
}  // namespace
