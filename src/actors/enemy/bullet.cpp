// The bullet's cell check; the row is in bullet.h.
#include "src/actors/enemy/bullet.h"

#include "hosting/image_band.h"

namespace {

struct BulletUnit {
    u8 cells;  // the check has run
    u8 pad[3];
};
VX_IMAGE_BAND_OBJECT(BulletUnit, vornax_band_bullet_unit, 16);

constexpr auto kEntries = idle_cells<Bullet_row, kBulletStateCells>;

}  // namespace

constinit const UnitCellCheck kBulletCells = unit_cells_addressed(
    "BULLET", "bullet.states", "bullet.state_words", kBulletStateCells,
    "FATAL: BULLET state %u: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n");

void Bullet_CheckStates() {
    BulletUnit& m = vornax_band_bullet_unit;
    if (m.cells) return;
    m.cells = 1;
    unit_cell_check(kBulletCells, kEntries);
}
