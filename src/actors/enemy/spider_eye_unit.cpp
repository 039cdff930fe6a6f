// The ov071 module's once block; the rows are in spider_eye_unit.h.
#include "src/actors/enemy/spider_eye_unit.h"

#include "hosting/image_band.h"
#include "src/framework/hosting_parts.h"

namespace {

struct SpiderEyeModule {
    u8 once;  // the once block has run
    u8 pad[3];
};
VX_IMAGE_BAND_OBJECT(SpiderEyeModule, vornax_band_spider_eye_module, 16);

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

extern const UnitCellCheck kCrawlixSources = {
    "ov071",
    DataKeyFor<void>("crawlix.state_sources").index,
    DataKeyFor<void>("crawlix.state_words").index,
    nullptr,
    2 * kCrawlixStateRows,
    CellLine::Addressed,
    "FATAL: Crawlix source %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n",
    nullptr};

extern const UnitCellCheck kOculonSources = {
    "ov071",
    DataKeyFor<void>("oculon.state_sources").index,
    DataKeyFor<void>("oculon.state_words").index,
    nullptr,
    2 * kOculonStateRows,
    CellLine::Addressed,
    "FATAL: Oculon source %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n",
    nullptr};

void ov071_unit_init() {
    SpiderEyeModule& m = vornax_band_spider_eye_module;
    if (m.once) return;
    m.once = 1;
    if (unit_cell_check(kCrawlixSources, kCrawlixEntries))
        unit_cells_copy(kCrawlixSources, "Crawlix", DataKeyFor<void>("crawlix.states").index, kCrawlixStateOrder);
    if (unit_cell_check(kOculonSources, kOculonEntries))
        unit_cells_copy(kOculonSources, "Oculon", DataKeyFor<void>("oculon.states").index, kOculonStateOrder);
    HostingUnit<Crawlix_row>::seat();
}
