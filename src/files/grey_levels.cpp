// The grey-level table one unit's static initialiser fills, and its switch of
// the 3D display to toon shading.
#include "qvo/io/io.h"
#include "src/files/shared_file.h"

void grey_level_table_fill(u16* table) {
    for (u16 level = 0; level < 32; ++level) {
        const u16 grey = u16(level | level << 5 | level << 10);
        table[level] = grey;
        table[level + 32] = grey;
    }
    // Highlight shading off; the two acknowledge bits are not written back.
    io_write(0x04000060, u32(io_read(0x04000060, 2)) & ~0x3002u, 2);
}
