// The owl module's once block: the cell check and the host rows of a build
// without the cells; the row (owl_unit.h) gives the module's files.
#include "src/actors/courses/owl_unit.h"

#include "hosting/image_band.h"

namespace {

struct OwlModule {
    u8 cells;   // the check has run
    u8 seated;  // the image's cells hold the host entries
    u8 pad[2];
    ActorState host[kTuwitStateCells];  // the rows of a build without the cells
};
VX_IMAGE_BAND_OBJECT(OwlModule, vornax_band_owl_module, 256);

constexpr auto kEntries = unit_cell_entries<&TuwitTheOwl::StateRoutine, 2 * kTuwitStateCells>;

u32 word_of(StateEntry* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

}  // namespace

extern const UnitCellCheck kTuwitCells = {"ov094",
                                          DataKeyFor<void>("tuwit.states").index,
                                          DataKeyFor<void>("tuwit.state_words").index,
                                          nullptr,
                                          2 * kTuwitStateCells,
                                          CellLine::Rows,
                                          "FATAL: TuwitTheOwl state cell %d: the sinit left %08x/%u %08x/%u, the ROM's own records say %08x/0 %08x/0 -- WRONG BYTES\n",
                                          nullptr};

void TuwitTheOwl_CheckStateCells() {
    OwlModule& m = vornax_band_owl_module;
    if (m.cells) return;
    m.cells = 1;
    m.seated = unit_cell_check(kTuwitCells, kEntries) ? 1 : 0;
    for (u32 c = 0; c < kTuwitStateCells; ++c)
        m.host[c] = {{word_of(kEntries[2 * c]), 0}, {word_of(kEntries[2 * c + 1]), 0}};
}

const ActorState* tuwit_state_row(u32 cell) {
    if (cell >= kTuwitStateCells) return nullptr;
    OwlModule& m = vornax_band_owl_module;
    if (m.seated) {
        const DataTable<ActorState> rows = data_table<ActorState>("tuwit.states");
        if (rows.rows && rows.count >= kTuwitStateCells) return &rows.rows[cell];
    }
    if (!m.cells) TuwitTheOwl_CheckStateCells();
    return &m.host[cell];
}
