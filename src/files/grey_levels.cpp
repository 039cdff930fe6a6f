// The grey-level table one unit's static initialiser fills, and its switch of
// the 3D display to toon shading.
#include "hosting/image_band.h"
#include "qvo/io/io.h"
#include "src/files/shared_file.h"

namespace {
// A game variable: its home is the console image.
struct GreyLevels {
    u16 table[64];
};
}  // namespace

VX_IMAGE_BAND_OBJECT(GreyLevels, vx_grey_levels, 128);

u16* grey_level_table() { return vx_grey_levels.table; }

void grey_level_table_fill(u16* table) {
    for (u16 level = 0; level < 32; ++level) {
        const u16 grey = u16(level | level << 5 | level << 10);
        table[level] = grey;
        table[level + 32] = grey;
    }
    // Highlight shading off; the two acknowledge bits are not written back.
    io_write(0x04000060, u32(io_read(0x04000060, 2)) & ~0x3002u, 2);
}
