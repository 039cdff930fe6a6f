// Where the build's shared death-state tables lie: the image's enter and tick
// tables, the static source pair each cell is copied from at start-up, and
// the cartridge's routine word of each state's enter and tick, all from the
// game data; none unless the data gives every part.
#include "hosting/romdata/game_data.h"
#include "hosting/states/actor_state_ex.h"
#include "hosting/states/state_member_fn.h"
#include "src/actors/enemy/enemy_services.h"

const EnemyDeathStateSources* enemy_death_state_sources() {
    StateMemberFn* enter = data_binding<StateMemberFn>("enemy.death.enter_table");
    StateMemberFn* tick = data_binding<StateMemberFn>("enemy.death.tick_table");
    StateMemberFn* enter_sources = data_binding<StateMemberFn>("enemy.death.enter_sources");
    StateMemberFn* tick_sources = data_binding<StateMemberFn>("enemy.death.tick_sources");
    const u32* enter_rom = data_binding<const u32>("enemy.death.enter_routines");
    const u32* tick_rom = data_binding<const u32>("enemy.death.tick_routines");
    if (!enter || !tick || !enter_sources || !tick_sources || !enter_rom || !tick_rom) return nullptr;
    // Assembled afresh at every call, so that it follows the game data a test
    // mounts.
    static StateMemberFn* enter_static[kEnemyDeathStates];
    static StateMemberFn* tick_static[kEnemyDeathStates];
    static EnemyDeathStateSources sources;
    for (u32 i = 0; i < kEnemyDeathStates; ++i) {
        enter_static[i] = &enter_sources[i];
        tick_static[i] = &tick_sources[i];
    }
    sources = {enter, tick, enter_static, tick_static, enter_rom, tick_rom};
    return &sources;
}
