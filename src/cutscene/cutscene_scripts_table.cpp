// The cutscene scripts the game data holds by place: the table of cutscene
// scripts (the villain's six, by index, and their slots for the host-pointer
// check), the script at the fixed place and the opening.
#include <cstdint>

#include "hosting/init/init_services.h"
#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "src/cutscene/cutscene_seats.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/player/player_services.h"

namespace {

constexpr int kScriptSlots = 6;
HostPointerSlot g_slots[kScriptSlots];

// A script word of the table: the script, when it lies in the game data.
const void* script_at(u32 word) {
    const void* script = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(word));
    return word != 0 && game_data_span(script).begin ? script : nullptr;
}

}  // namespace

const void* cutscene_script_by_index(int index) {
    const DataTable<const u32> table = data_table<const u32>("cutscene.scripts");
    if (index < 0 || static_cast<u32>(index) >= table.count) return nullptr;
    return script_at(table[static_cast<u32>(index)]);
}

HostPointerSlots tarko_script_slots() {
    const DataTable<const u32> table = data_table<const u32>("cutscene.scripts");
    if (!table) return {};
    for (int i = 0; i < kScriptSlots; ++i) g_slots[i] = {p32_narrow(&table[i]), &table[i]};
    return {g_slots, kScriptSlots};
}

const void* fixed_tarko_script() { return data_binding<const u8>("cutscene.fixed_script"); }

const u8* cutscene_opening_script() {
    return static_cast<const u8*>(tarko_script_by_role(TarkoScriptRole::Opening));
}
