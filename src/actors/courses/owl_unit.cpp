// The owl module's cell check; the row is in owl_unit.h.
#include "src/actors/courses/owl_unit.h"

#include "hosting/image_band.h"

namespace {

struct OwlModule {
    u8 cells;  // the check has run
    u8 pad[3];
};
VX_IMAGE_BAND_OBJECT(OwlModule, vornax_band_owl_module, 16);

constexpr auto kEntries = unit_cell_entries<&TuwitTheOwl::StateRoutine, 2 * kTuwitStateCells>;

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
    unit_cell_check(kTuwitCells, kEntries);
}
