// The enemy base's shared death-state tables: the host routine of each
// state's enter and tick, and the table the machine runs from (the image's
// once proven, else the host's own). The lists the start-up seat walks are
// in enemy_death_lists.cpp.
#include "hosting/states/actor_state_ex.h"
#include "hosting/states/state_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_services.h"

namespace {

template <u32 S> s32 enter_state(void* self, dActor_c* attacker) {
    return static_cast<dEnemyBase_c*>(self)->EnterState(S, attacker);
}
template <u32 S> s32 tick_state(void* self, dBgCh_Actr* checker) {
    return static_cast<dEnemyBase_c*>(self)->TickState(S, checker);
}
template <class F> StateEntry* entry_of(F* f) { return reinterpret_cast<StateEntry*>(f); }

// Death state s at index s - 1.
StateEntry* const kEnter[kEnemyDeathStates] = {
    entry_of(&enter_state<1>), entry_of(&enter_state<2>), entry_of(&enter_state<3>), entry_of(&enter_state<4>),
    entry_of(&enter_state<5>), entry_of(&enter_state<6>), entry_of(&enter_state<7>), entry_of(&enter_state<8>),
};
StateEntry* const kTick[kEnemyDeathStates] = {
    entry_of(&tick_state<1>), entry_of(&tick_state<2>), entry_of(&tick_state<3>), entry_of(&tick_state<4>),
    entry_of(&tick_state<5>), entry_of(&tick_state<6>), entry_of(&tick_state<7>), entry_of(&tick_state<8>),
};

u32 word_of(StateEntry* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

bool complete(const EnemyDeathStateSources* s) {
    return s && s->enter_table && s->tick_table && s->enter_static && s->tick_static && s->enter_rom && s->tick_rom;
}

// The host's own tables, for a build that gives none.
struct HostTables {
    StateMemberFn enter[kEnemyDeathStates];
    StateMemberFn tick[kEnemyDeathStates];
    HostTables() {
        for (u32 i = 0; i < kEnemyDeathStates; ++i) {
            enter[i] = {word_of(kEnter[i]), 0};
            tick[i] = {word_of(kTick[i]), 0};
        }
    }
};
const HostTables& host_tables() {
    static const HostTables t;
    return t;
}

// The table a state runs from: the seat has run (once per process) before
// the first dispatch.
const StateMemberFn* run_table(bool tick) {
    CheckEnemyDeathStates();
    const EnemyDeathStateSources* s = enemy_death_state_sources();
    if (complete(s)) return tick ? s->tick_table : s->enter_table;
    return tick ? host_tables().tick : host_tables().enter;
}

}  // namespace

StateEntry* enemy_death_host_entry(bool tick, u32 state) { return (tick ? kTick : kEnter)[state - 1]; }

bool enemy_death_sources_complete(const EnemyDeathStateSources* s) { return complete(s); }

const StateMemberFn& enemy_death_enter_pair(u32 state) { return run_table(false)[state - 1]; }
const StateMemberFn& enemy_death_tick_pair(u32 state) { return run_table(true)[state - 1]; }
