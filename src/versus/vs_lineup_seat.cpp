// The versus lineup stage's part of the versus entry's hosting: the class's
// host table checked slot by slot against the cartridge's words, the runner
// state, watcher and surface member tables seated, the runners' blend-animated
// model table seated, the file references built and the factory registered
// under profile 346 when its record says so.
#include <cstdio>

#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "hosting/framework/framework_tables.h"
#include "hosting/seats/census.h"
#include "hosting/seats/slots.h"
#include "platform/fatal.h"
#include "src/framework/fbase.h"
#include "src/versus/vs_entry_seat_rows.h"
#include "src/versus/vs_lineup.h"
#include "src/versus/vs_lineup_files.h"
#include "src/versus/vs_lineup_seat.h"
#include "src/versus/vs_lineup_data.h"
#include "src/versus/vs_lineup_services.h"

namespace {

using namespace slot;

UnknownVsEntry* as_lineup(void* self) { return static_cast<UnknownVsEntry*>(self); }
s32 init(void* self) { return UnknownVsEntry_InitResources(as_lineup(self)); }
s32 cleanup(void* self) { return UnknownVsEntry_CleanupResources(as_lineup(self)); }
s32 behavior(void* self) { return UnknownVsEntry_Behavior(as_lineup(self)); }
s32 render(void* self) { return UnknownVsEntry_Render(as_lineup(self)); }
void destroy(UnknownVsEntry* e) { UnknownVsEntry_Destroy(e); }

ProcessSeat build_host_table() {
    ProcessSeat t{};
    dbase_seat_defaults(t);
    t.put<InitResources>(&init);
    t.put<CleanupResources>(&cleanup);
    t.put<Behavior>(&behavior);
    t.put<Render>(&render);
    t.put<OnPendingDestroy>(empty<OnPendingDestroy>);
    t.word[13] = t.word[14] = t.word[15] = 0;
    t.put<CompleteDestructor>(census_wrapper<&destroy>);
    t.put<DeletingDestructor>(deleting_destructor<&destroy>);
    return t;
}

// The host's own table, used when the build carries no overlay data.
ProcessSeat g_table;
u32 g_table_address;
bool g_seated;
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

void seat_once(const VsLineupData* d) {
    // The runners' bodies are blend-animated models, whose table otherwise
    // only a course actor's filler seats on the way into a level: the lobby,
    // reached from the title, would call through its empty words. Seated as
    // the level bring-up does it, the model tables' destructor words after it.
    seat_model_anim_tables();
    seat_model_tables();
    vs_lineup_files_construct();
    g_table = build_host_table();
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
void seat_table(const VsLineupData* d) {
    if (!d || !d->vtable || !d->vtableRom) {
        g_table_address = g_table.address();
        return;
    }
    for (u32 i = 0; i < 18; ++i) {
        const u32 host = g_table.word[i];
        if (!host) continue;
        u32& word = d->vtable[i];
        if (word == d->vtableRom[i] || word == host) {
            word = host;
            continue;
        }
        std::fprintf(stderr, "  [vs] ENTRY VTABLE slot %u holds %08x, the ROM says %08x -- left standing, not replaced\n",
                     i, word, d->vtableRom[i]);
    }
    g_table_address = p32_narrow(d->vtable);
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

void seat_UnknownVsEntry() {
    const VsLineupData* d = vs_lineup_data();
    if (!g_seated) {
        seat_once(d);
        g_seated = true;
    }
    seat_table(d);
    register_profile(d);
}

u32 vs_lineup_table_address() { return g_table_address ? g_table_address : g_table.address(); }
const ProcessSeat& vs_lineup_host_table() { return g_table; }
bool vs_lineup_registered() { return g_registered; }

const StateMemberFn* vs_runner_state_rows() { return g_bound_states; }
const StateMemberFn* vs_runner_watcher_rows() { return g_bound_watchers; }
StateMemberFn* vs_surface_method_rows() { return g_bound_surface; }
