// What the run-time spawns' rows (the fireball, the bubble, the dinosaur egg)
// start from: each table is the game's own, reached by its profile id, over
// the level-common set with slot 12 empty; the enemy death states checked
// before each fill; slots 34 and 38 the spawns' trap, which names them.
#pragma once

#include "hosting/seats/course_cast_entries.h"
#include "hosting/states/actor_state_ex.h"
#include "src/framework/hosting_row.h"

// The spawns' trap: "UNHOSTED: runtime_spawns vtable slot %d is not hosted
// (actor id %u %s)", then the actor to the quarantine.
[[noreturn]] void runtime_spawn_trap_report(void* object, int slot);
template <class S>
inline constexpr typename S::entry_type* runtime_spawn_trap = &trap_detail::Trap<S, &runtime_spawn_trap_report>::run;
using RuntimeSpawnTraps = OwnSlots<OwnWord<slot::Virtual34, runtime_spawn_trap<slot::Virtual34>>,
                                   OwnWord<slot::Virtual38, runtime_spawn_trap<slot::Virtual38>>>;

template <int Id> struct RuntimeSpawnRow : UnitRow {
    static constexpr TableHome home = TableHome::LevelCommon;
    static u32* image_table() {
        ActorSeat* t = image_actor_table(Id);
        return t ? t->word : nullptr;
    }
    using prelude = Calls<&CheckEnemyDeathStates>;
};

// With VORNAX_RS_PROBE: "[rsprobe] <label> <object> pos (x,y,z) word <param>"
// on standard output before the Behavior runs.
void runtime_spawn_probe(const char* label, const void* self);
template <const char* Label, auto Behavior_> s32 spawn_probed_behavior(void* self) {
    runtime_spawn_probe(Label, self);
    return seat_detail::call<Behavior_>(self);
}
