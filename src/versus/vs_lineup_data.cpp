// The lineup's tables, gathered from their keys at every call (a mounted set
// may change them between calls); each key's least size holds the rows the
// readers index. The profile record is the game data's g_profile_ENTRY_OBJECT,
// whose id the seat checks.
#include "src/versus/vs_lineup_data.h"

#include <cstdio>
#include <cstring>

#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "hosting/framework/framework_tables.h"
#include "hosting/romdata/game_data.h"
#include "platform/fatal.h"
#include "src/versus/vs_entry_seat_rows.h"
#include "src/versus/vs_lineup.h"
#include "src/versus/vs_lineup_files.h"
#include "src/versus/vs_lineup_services.h"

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

// ---- The lineup's seat: the runner rows, the overlay's table, its profile ----

namespace {

u32 g_table_address;
bool g_registered;

// The tables the runners and the surface dispatch through: the overlay's
// rows once proved, else host rows of the same shape.
StateMemberFn g_state_rows[kRunnerStates];
StateMemberFn g_watcher_rows[kRunnerWatchers];
StateMemberFn g_surface_rows[3];
StateMemberFn* g_bound_states;
StateMemberFn* g_bound_watchers;
StateMemberFn* g_bound_surface;

// The operation of row i as the entry's seat rows name it.
u32 seated_entry(const char* op_prefix, u32 i, u32 host) {
    if (!host) return 0;
    if (!op_prefix) return vs_seated_word(kVsSurfaceOps[i], host);
    char name[32];
    std::snprintf(name, sizeof name, "%s%u", op_prefix, static_cast<unsigned>(i));
    return vs_seated_word(name, host);
}

// Each cell of the overlay's rows must hold the cartridge's word with
// adjustment 0, and then takes the lineup's host entry (0 for a row with no
// function), copied from its seated site when the entry's seat rows gave one;
// a cell the entry's seating already gave a host entry is left as it is.
// Anything else is a broken image.
StateMemberFn* seat_rows(const char* name, const char* op_prefix, StateMemberFn* image, const u32* rom,
                         StateMemberFn* host, u32 count, StateEntry* (*entry_of)(u32)) {
    StateMemberFn* rows = image && rom ? image : host;
    for (u32 i = 0; i < count; ++i) {
        StateMemberFn& cell = rows[i];
        const u32 want = seated_entry(op_prefix, i, vs_state_entry_word(entry_of(i)));
        if (rows == image && cell.adjustment == 0 && cell.function != rom[i] &&
            state_word_is_host_entry(cell.function))
            continue;
        if (rows == image && (cell.function != rom[i] || cell.adjustment != 0))
            fatal("FATAL: UnknownVsEntry %s %u: the sinit left %08x/%d, the ROM's own table says %08x/0 -- "
                  "WRONG BYTES\n",
                  name, i, cell.function, cell.adjustment, rom[i]);
        cell.function = want;
        cell.adjustment = 0;
    }
    return rows;
}

void register_profile(const VsLineupData* d) {
    SpawnInfo* spawn = d ? d->spawn : nullptr;
    if (!spawn) return;
    if (spawn_info_record_id(spawn) != kProfileUnknownVsEntry) {
        static constexpr char kWrongRecord[] =
            "  [vs] UnknownVsEntry SpawnInfo at %p says id %u, the derivation says 0x15a -- WRONG RECORD, not registered\n";
        std::fprintf(stderr, kWrongRecord, static_cast<void*>(spawn), static_cast<unsigned>(spawn_info_record_id(spawn)));
        return;
    }
    spawn->factory = &UnknownVsEntry_Factory;
    profile_table().get()[kProfileUnknownVsEntry] = spawn;
    g_registered = true;
}

}  // namespace

void vs_lineup_seat_once() {
    const VsLineupData* d = vs_lineup_data();
    // The runners' bodies are blend-animated models, whose table otherwise
    // only a course actor's filler seats on the way into a level: the lobby,
    // reached from the title, would call through its empty words. Seated as
    // the level bring-up does it, the model tables' destructor words after it.
    seat_model_anim_tables();
    seat_model_tables();
    vs_lineup_files_construct();
    g_bound_states = seat_rows("state", "runner.state.", d ? d->runnerStates : nullptr, d ? d->runnerStatesRom : nullptr,
                               g_state_rows, kRunnerStates, &vs_runner_state_entry);
    g_bound_watchers = seat_rows("watcher", "runner.watcher.", d ? d->watchers : nullptr, d ? d->watchersRom : nullptr,
                                 g_watcher_rows, kRunnerWatchers, &vs_runner_watcher_entry);
    g_bound_surface = seat_rows("surface member", nullptr, d ? d->surfaceMethods : nullptr, d ? d->surfaceMethodsRom : nullptr,
                                g_surface_rows, 3, &vs_surface_method_entry);
}

// The overlay's table: a slot with a host method takes it when it holds the
// cartridge's word or the host method already; anything else is reported and
// left standing.
void vs_lineup_overlay_seat() {
    const VsLineupData* d = vs_lineup_data();
    const ProcessSeat& host = ProcessUnit<UnknownVsEntry_row>::table();
    g_table_address = host.address();
    if (d && d->vtable && d->vtableRom) {
        for (u32 i = 0; i < 18; ++i) {
            const u32 want = host.word[i];
            if (!want) continue;
            u32& word = d->vtable[i];
            if (word == d->vtableRom[i] || word == want) {
                word = want;
                continue;
            }
            std::fprintf(stderr, "  [vs] ENTRY VTABLE slot %u holds %08x, the ROM says %08x -- left standing, not replaced\n",
                         i, word, d->vtableRom[i]);
        }
        g_table_address = p32_narrow(d->vtable);
    }
    register_profile(d);
}

u32 vs_lineup_table_address() {
    return g_table_address ? g_table_address : ProcessUnit<UnknownVsEntry_row>::table().address();
}
bool vs_lineup_registered() { return g_registered; }

const StateMemberFn* vs_runner_state_rows() { return g_bound_states; }
const StateMemberFn* vs_runner_watcher_rows() { return g_bound_watchers; }
StateMemberFn* vs_surface_method_rows() { return g_bound_surface; }
