// The ov071 module's once block; the rows are in spider_eye_unit.h.
#include "src/actors/enemy/spider_eye_unit.h"

#include <cstdio>

#include "hosting/image_band.h"
#include "src/framework/hosting_parts.h"

namespace {

struct SpiderEyeModule {
    u8 once;  // the once block has run
    u8 pad[3];
};
VX_IMAGE_BAND_OBJECT(SpiderEyeModule, vornax_band_spider_eye_module, 16);

constexpr auto kCrawlixEntries = unit_cell_entries<&Crawlix::StateRoutine, 2 * kCrawlixStateRows>;
constexpr auto kOculonEntries = unit_cell_entries<&Oculon::StateRoutine, 2 * kOculonStateRows>;

// The static initialiser's assembly: cell c of the rows (enter then tick by
// row) copied from the source cell the order names. A build whose tables
// give no rows or order, or an order past the sources, assembles nothing
// (one line).
void assemble(const char* name, const UnitCellCheck& sources, u32 rows_key, u32 order_key, u32 rows) {
    const DataBound& r = data_bound(rows_key);
    const DataBound& o = data_bound(order_key);
    const DataBound& s = data_bound(sources.cells);
    const u32 cells = 2 * rows;
    if (!r.home || r.size < rows * sizeof(ActorState) || !o.home || o.size < cells || !s.home ||
        s.size < sources.count * sizeof(StateMemberFn)) {
        std::fprintf(stderr, "[ov071] this build's tables give no %s state rows: the module assembled none\n", name);
        return;
    }
    auto* table = reinterpret_cast<ActorState*>(r.home);
    const auto* source = reinterpret_cast<const StateMemberFn*>(s.home);
    for (u32 c = 0; c < cells; ++c)
        if (o.home[c] >= sources.count) {
            std::fprintf(stderr, "[ov071] the %s state order's cell %u names source %u of %u: the module assembled none\n",
                         name, c, o.home[c], sources.count);
            return;
        }
    for (u32 c = 0; c < cells; ++c) (c % 2 ? table[c / 2].main : table[c / 2].init) = source[o.home[c]];
}

}  // namespace

extern const UnitCellCheck kCrawlixSources = {
    "ov071",
    DataKeyFor<void>("crawlix.state_sources").index,
    DataKeyFor<void>("crawlix.state_words").index,
    kNoCellKey,
    2 * kCrawlixStateRows,
    CellLine::Addressed,
    "FATAL: Crawlix source %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n",
    nullptr};

extern const UnitCellCheck kOculonSources = {
    "ov071",
    DataKeyFor<void>("oculon.state_sources").index,
    DataKeyFor<void>("oculon.state_words").index,
    kNoCellKey,
    2 * kOculonStateRows,
    CellLine::Addressed,
    "FATAL: Oculon source %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n",
    nullptr};

void ov071_unit_init() {
    SpiderEyeModule& m = vornax_band_spider_eye_module;
    if (m.once) return;
    m.once = 1;
    if (unit_cell_check(kCrawlixSources, kCrawlixEntries))
        assemble("Crawlix", kCrawlixSources, DataKeyFor<void>("crawlix.states").index,
                 DataKeyFor<void>("crawlix.state_order").index, kCrawlixStateRows);
    if (unit_cell_check(kOculonSources, kOculonEntries))
        assemble("Oculon", kOculonSources, DataKeyFor<void>("oculon.states").index,
                 DataKeyFor<void>("oculon.state_order").index, kOculonStateRows);
    HostingUnit<Crawlix_row>::seat();
}
