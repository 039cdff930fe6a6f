// The shared-model table of the common module: twelve pointer words, one to
// each shared model record, which the relink leaves holding host pointers.
// Its slots are what the level bring-up's host-pointer check proves; game
// data without the table gives the check no slot to prove.
#include "hosting/init/init_services.h"
#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"

namespace {

constexpr int kSharedModelSlots = 12;
HostPointerSlot g_slots[kSharedModelSlots];

}  // namespace

HostPointerSlots shared_model_slots() {
    const DataTable<const u32> table = data_table<const u32>("level.shared_model_table");
    if (!table || table.count < kSharedModelSlots) return {};
    for (int i = 0; i < kSharedModelSlots; ++i) g_slots[i] = {p32_narrow(&table[i]), &table[i]};
    return {g_slots, kSharedModelSlots};
}
