// The owl module's once block: the cell check, the host rows of a build
// without the cells, and the module's file references; the row is in
// owl_unit.h.
#include "src/actors/courses/owl_unit.h"

#include "hosting/image_band.h"
#include "src/actors/courses/module_file_refs.h"

namespace {

struct OwlModule {
    u8 cells;   // the check has run
    u8 seated;  // the image's cells hold the host entries
    u8 files;   // the file references are built
    u8 pad;
    ActorState host[kTuwitStateCells];  // the rows of a build without the cells
    ModuleFileRefs<kOv094FileCount> refs;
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
    if (!m.files) {
        m.files = 1;
        module_file_refs_make(m.refs, kOv094Files, 0, kOv094FileCount);
    }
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

SharedFilePtr* ov094_file(u16 file) {
    OwlModule& m = vornax_band_owl_module;
    return m.files ? module_file_ref(m.refs, kOv094Files, file) : nullptr;
}
