// The ov071 module's state seat; the rows are in spider_eye_unit.h.
#include "src/actors/enemy/spider_eye_unit.h"

#include "src/framework/hosting_parts.h"

namespace {

constexpr auto kCrawlixEntries = idle_cells<Crawlix_row, 2 * kCrawlixStateRows>;
constexpr auto kOculonEntries = idle_cells<Oculon_row, 2 * kOculonStateRows>;

// The static initialisers' assembly: pair c of the rows (enter then tick by
// row) takes source cell order[c]. The spider's cells in check order are:
// 0 wander tick, 1 leap enter, 2 leap tick, 3 wander enter, 4 hidden tick,
// 5 hidden enter, 6 held tick, 7 knocked tick, 8 knocked enter, 9 thrown
// tick, 10 thrown enter, 11 held enter, 12 return tick, 13 return enter,
// 14 hop-back tick, 15 hop-back enter, 16 charge tick, 17 charge enter; its
// rows: 0 hidden, 1 leaping out, 2 wander, 3 charge, 4 hop back, 5 return,
// 6 held, 7 thrown, 8 knocked away.
constexpr u8 kCrawlixStateOrder[2 * kCrawlixStateRows] = {5, 4, 1, 2, 3, 0, 17, 16, 15, 14, 13, 12, 11, 6, 10, 9, 8, 7};
// The eye's cells: 0 stare enter, 1 die enter, 2 idle enter, 3 idle tick,
// 4 die tick, 5 stare tick; its rows: 0 idle, 1 stare, 2 die.
constexpr u8 kOculonStateOrder[2 * kOculonStateRows] = {2, 3, 0, 5, 1, 4};

}  // namespace

constinit const UnitCellCheck kCrawlixSources = unit_cells_addressed(
    "ov071", "crawlix.state_sources", "crawlix.state_words", 2 * kCrawlixStateRows,
    "FATAL: Crawlix source %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n");

constinit const UnitCellCheck kOculonSources = unit_cells_addressed(
    "ov071", "oculon.state_sources", "oculon.state_words", 2 * kOculonStateRows,
    "FATAL: Oculon source %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n");

void ov071_state_seat() {
    if (unit_cell_check(kCrawlixSources, kCrawlixEntries))
        unit_cells_copy(kCrawlixSources, "Crawlix", DataKeyFor<void>("crawlix.states").index, kCrawlixStateOrder);
    if (unit_cell_check(kOculonSources, kOculonEntries))
        unit_cells_copy(kOculonSources, "Oculon", DataKeyFor<void>("oculon.states").index, kOculonStateOrder);
    HostingUnit<Crawlix_row>::seat();
}
