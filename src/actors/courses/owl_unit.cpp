// The owl's state seat: the cell check and the host rows of a build without
// the cells; the row (owl_unit.h) gives the module's files.
#include "src/actors/courses/owl_unit.h"

#include "hosting/image_band.h"

namespace {

struct OwlModule {
    ActorState host[kTuwitStateCells];  // the rows of a build without the cells
};
VX_IMAGE_BAND_OBJECT(OwlModule, vornax_band_owl_module, 256);

constexpr auto kEntries = unit_cell_entries<&TuwitTheOwl::StateRoutine, 2 * kTuwitStateCells>;

u32 word_of(StateEntry* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

}  // namespace

constinit const UnitCellCheck kTuwitCells = unit_cells_by_rows(
    "ov094", "tuwit.states", "tuwit.state_words", 2 * kTuwitStateCells,
    "FATAL: TuwitTheOwl state cell %d: the sinit left %08x/%u %08x/%u, the ROM's own records say %08x/0 %08x/0 -- WRONG BYTES\n");

void tuwit_state_seat(StateTable<ActorState>& table) {
    if (table.rows) return;
    OwlModule& m = vornax_band_owl_module;
    const bool seated = unit_cell_check(kTuwitCells, kEntries);
    for (u32 c = 0; c < kTuwitStateCells; ++c)
        m.host[c] = {{word_of(kEntries[2 * c]), 0}, {word_of(kEntries[2 * c + 1]), 0}};
    const DataTable<ActorState> rows = data_table<ActorState>("tuwit.states");
    state_table_bind(table, seated && rows.rows && rows.count >= kTuwitStateCells ? rows.rows : m.host);
}

void TuwitTheOwl_CheckStateCells() { unit_state_seat<TuwitTheOwl_row::states>(); }
