// The lineup's tables, gathered from their keys at every call (a mounted set
// may change them between calls); each key's least size holds the rows the
// readers index. The profile record is the game data's g_profile_ENTRY_OBJECT,
// whose id the seat checks.
#include "src/versus/vs_lineup_data.h"

#include <cstring>

#include "hosting/romdata/game_data.h"
#include "hosting/actors/actor_registry.h"

const VsLineupData* vs_lineup_data() {
    static VsLineupData d;
    d = {};
    d.startXFew = data_binding<const s32>("versus.lineup.start_x_few");
    d.startX = data_binding<const s32>("versus.lineup.start_x");
    d.jumpXFew = data_binding<const s32>("versus.lineup.jump_x_few");
    d.jumpX = data_binding<const s32>("versus.lineup.jump_x");
    d.takeOffZ = data_binding<const s32>("versus.lineup.take_off_z");
    d.topSpeed = data_binding<const s32>("versus.lineup.top_speed");
    d.turnRate = data_binding<const u16>("versus.lineup.turn_rate");
    d.colour = data_binding<const u32>("versus.lineup.colour");
    d.poseBytes = data_binding<const u8>("versus.lineup.pose_bytes");
    d.surfacePosition = data_binding<const s32>("versus.lineup.surface_position");
    d.fov = data_binding<const s32>("versus.lineup.fov");
    d.up = data_binding<const s32>("versus.lineup.up");
    d.footstepSound = data_binding<const u32>("versus.lineup.footstep_sound");
    d.vtable = data_binding<u32>("versus.lineup.vtable");
    d.vtableRom = data_binding<const u32>("versus.lineup.vtable_rom");
    if (const GameDataObject* o = game_data_object("g_profile_ENTRY_OBJECT"); o && o->size >= sizeof(SpawnInfo))
        d.spawn = reinterpret_cast<SpawnInfo*>(o->home);
    d.runnerStates = data_binding<StateMemberFn>("versus.lineup.runner_states");
    d.runnerStatesRom = data_binding<const u32>("versus.lineup.runner_states_rom");
    d.watchers = data_binding<StateMemberFn>("versus.lineup.watchers");
    d.watchersRom = data_binding<const u32>("versus.lineup.watchers_rom");
    d.surfaceMethods = data_binding<StateMemberFn>("versus.lineup.surface_methods");
    d.surfaceMethodsRom = data_binding<const u32>("versus.lineup.surface_methods_rom");
    static constexpr VsLineupData kNone{};
    return std::memcmp(&d, &kNone, sizeof d) == 0 ? nullptr : &d;
}
