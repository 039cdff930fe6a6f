// The star's state table: its 14 one-function rows in the game's data, the
// start-up check that proves each row still holds the cartridge's routine
// before it points the row at the host's, and the dispatch of the current
// row through the row's state table. A build whose data gives no rows runs the
// host's own.

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "hosting/states/state_member_fn.h"
#include "platform/fatal.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"

namespace {

// The cartridge's routine of each row, as the game's own copy of the table
// holds them.
constexpr u32 kRowAddress[kStarRows] = {
    0x020EA9D0, 0x020EA90C, 0x020EA824, 0x020EA7AC, 0x020EA420, 0x020EA100, 0x020EA06C,
    0x020E9D18, 0x020E99E8, 0x020E9840, 0x020EA410, 0x020E9AF4, 0x020E9804, 0x020E96A0,
};

template <s32 (PowerStar::*F)()> s32 body(void* self) { return (static_cast<PowerStar*>(self)->*F)(); }
constexpr StateEntry* kRowBody[kStarRows] = {
    &body<&PowerStar::StateAppear>,         &body<&PowerStar::StateRise>,
    &body<&PowerStar::StateFlyToMarker>,    &body<&PowerStar::StateSettle>,
    &body<&PowerStar::StateIdle>,           &body<&PowerStar::StatePickedUp>,
    &body<&PowerStar::StateRaise>,          &body<&PowerStar::StatePresent>,
    &body<&PowerStar::StateLoose>,          &body<&PowerStar::StateWaitMarker>,
    &body<&PowerStar::StateCollectPending>, &body<&PowerStar::StateAfterCollect>,
    &body<&PowerStar::StateVanishAnim>,     &body<&PowerStar::StateSilverPull>,
};
u32 word_of(StateEntry* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

// The rows a build without the game's rows runs from: the host bodies at once.
StateMemberFn g_host_rows[kStarRows];

}  // namespace

u32 power_star_state_row_address(u32 row) { return row < kStarRows ? kRowAddress[row] : 0; }

StateMemberFn* image_power_star_state_rows() {
    // All 14 rows (the key's least size).
    if (StateMemberFn* rows = data_binding<StateMemberFn>("power_star.state_rows")) return rows;
    if (!g_host_rows[0].function)
        for (u32 i = 0; i < kStarRows; ++i) g_host_rows[i] = {word_of(kRowBody[i]), 0};
    return g_host_rows;
}

void power_star_state_seat(StateTable<StateMemberFn>& table) {
    if (table.rows) return;
    StateMemberFn* rows = image_power_star_state_rows();
    for (u32 i = 0; i < kStarRows && rows != g_host_rows; ++i) {
        StateMemberFn& r = rows[i];
        if (r.function != kRowAddress[i] || r.adjustment != 0) {
            fatal("FATAL: PowerStar state %u: the runtime table holds %08x/%d, the ROM's own copy says %08x/0 -- WRONG BYTES\n",
                  i, r.function, r.adjustment, kRowAddress[i]);
        }
        r = {word_of(kRowBody[i]), 0};
    }
    state_table_bind(table, rows);
}

void port_powerstar_state_seat() { unit_state_seat<PowerStar_row::states>(); }

s32 PowerStar::RunRow() {
    using States = PowerStar_row::states;
    if (!States::table.rows) [[unlikely]]
        port_powerstar_state_seat();  // a star run before its seat builder ran
    return States::RunState(this);
}
