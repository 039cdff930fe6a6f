// The lists the start-up seat walks over the build's death-state tables: for
// each state, its enter and tick cell's static source, the cartridge's word
// and the host routine that takes its place. (A unit of its own: a program
// that gives the seat lists of its own keeps them.)
#include "hosting/states/actor_state_ex.h"
#include "hosting/states/state_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_services.h"

const EnemyDeathStateLists* enemy_death_state_lists() {
    const EnemyDeathStateSources* s = enemy_death_state_sources();
    if (!enemy_death_sources_complete(s)) return nullptr;
    static StateSeatAddressRecord tick[kEnemyDeathStates], enter[kEnemyDeathStates];
    static EnemyDeathStateLists lists;
    for (u32 i = 0; i < kEnemyDeathStates; ++i) {
        tick[i] = {s->tick_static[i], s->tick_rom[i], enemy_death_host_entry(true, i + 1)};
        enter[i] = {s->enter_static[i], s->enter_rom[i], enemy_death_host_entry(false, i + 1)};
    }
    lists = {tick, enter, s->tick_table, s->enter_table};
    return &lists;
}
