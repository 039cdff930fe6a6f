// The game's current graphics block as the scene frames use it: the block the
// game made current, and calls of its four-slot table (0 the phase-2 entry, 1
// the render beat, 2 the display gate, 3 the vertical-blank entry).
#include <iterator>

#include "hal/boot/boot_services.h"
#include "hal/level/level_services.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"

void* game_graphics_block() { return game_current_graphics_block(); }

namespace {
template <class S> void call_seated(void* block) {
    if (auto* e = seated_entry<S>(block)) e(block);
}
// The four slots in their order (the display gate's answer is not read here).
constexpr void (*kSlotCalls[])(void*) = {&call_seated<graphics_slot::PhaseEntry>, &call_seated<graphics_slot::RenderBeat>,
                                         &call_seated<graphics_slot::DisplayGate>,
                                         &call_seated<graphics_slot::VBlankEntry>};
}  // namespace

void graphics_block_call(void* block, int slot) {
    if (!block || slot < 0 || slot >= static_cast<int>(std::size(kSlotCalls))) return;
    kSlotCalls[slot](block);
}

// Only the display gate answers. A block whose gate is not seated lets the
// display tail run, as a frame without a registered block does.
int graphics_block_call_int(void* block, int slot) {
    if (!block || slot != 2) return 1;
    auto* gate = seated_entry<graphics_slot::DisplayGate>(block);
    return gate ? static_cast<int>(gate(block)) : 1;
}
