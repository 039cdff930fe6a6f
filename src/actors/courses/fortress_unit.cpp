// The ov091 unit: its once block, the seat of its nine state cells and its
// traps. The rows (fortress_objects.h) give the factories and seat builders.
#include <cstdio>

#include "hosting/romdata/game_data.h"
#include "hosting/seats/seat_services.h"
#include "hosting/units/unit_cells.h"
#include "src/actors/courses/fortress_objects.h"

namespace {

constexpr const char* kLabels[kOv091StateRecords] = {
    "lift/state0",     "lift/state1",    "lift/state2",     "gustel/d0-enter", "gustel/d0-tick",
    "gustel/b0-enter", "gustel/b0-tick", "gustel/c0-enter", "gustel/c0-tick"};

// The lift's cells, then the cloud's (enter, then tick, of each row).
constexpr StateSeatSplitText kLines = {
    "FATAL: ov091 state seat %s: mounted fn word reads 0x%08x, the ROM says 0x%08x\n",
    "FATAL: ov091 state seat %s: delta word is 0x%08x, every ov091 PMF record's delta is 0 in the ROM\n"};
constexpr UnitCellCheck kLiftCells = unit_cells_labelled("ov091", "arrow_path_lift.states", "ov091.state_seat_words",
                                                         kLabels, kArrowPathLiftStates, kLines);
constexpr UnitCellCheck kGustelCells = unit_cells_labelled("ov091", "gustel.states", "ov091.state_seat_words",
                                                           kLabels + kArrowPathLiftStates, 2 * kGustelStates, kLines);

// The lift's three ticks; enter, then tick, of the cloud's idle, blow and gust
// (neither class is built yet: each runs its class's idle routine).
constexpr auto kLiftEntries = idle_cells<ArrowPathLift_row, kArrowPathLiftStates>;
constexpr auto kGustelEntries = idle_cells<Gustel_row, 2 * kGustelStates>;

// The text the unit's traps hand to the quarantine.
char g_reason[128];

}  // namespace

const char* ov091_state_label(u32 i) { return i < kOv091StateRecords ? kLabels[i] : nullptr; }

void ov091_state_seat_cells(StateMemberFn* lift, ActorState* gustel, const u32* rom_words) {
    unit_cell_walk(kLiftCells, lift, rom_words, kLiftEntries);
    unit_cell_walk(kGustelCells, reinterpret_cast<StateMemberFn*>(gustel), rom_words + kArrowPathLiftStates,
                   kGustelEntries);
}

void ov091_state_seat() {
    StateMemberFn* lift = unit_cells_of(kLiftCells);
    StateMemberFn* gustel = unit_cells_of(kGustelCells);
    const u32* words = unit_cell_words_of(kLiftCells, kOv091StateRecords);
    if (!lift || !gustel || !words) return unit_cells_missing("ov091");
    ov091_state_seat_cells(lift, reinterpret_cast<ActorState*>(gustel), words);
}

void ov091_unhosted_slot(void* object, int slot) {
    const u32 id = object ? process_profile_id(object) : 0;
    const char* name = actor_class_name(id);
    std::fprintf(stderr, "UNHOSTED: ov091 vtable slot %d is not hosted (actor id %u %s, phase %d, spawn step %d)\n",
                 slot, id, name, static_cast<int>(process_phase()), static_cast<int>(spawn_step()));
    std::snprintf(g_reason, sizeof g_reason, "unhosted ov091 vtable slot %d on id %u %s", slot, id, name);
    actor_quarantine_msg(object, g_reason);
}
