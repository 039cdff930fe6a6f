#include "src/stage/fog_record.h"

void FogRecord_Set(FogRecord* record, u16 colour, u32 near, u32 far) {
    record->colour = colour;
    record->enabled = 1;
    record->shift = 6;
    // The depth runs in 16ths of a unit from 0x28000 before the near distance;
    // 32 steps reach the far one. The products are taken wide, so a far
    // distance of any size only makes the density fall faster.
    s64 d = 0x28000 - 16 * static_cast<s64>(near);
    if (d > 0x7FFFF) d = 0x7FFFF;
    const s64 step = (0x100000 - 16 * static_cast<s64>(far) - d) >> 5;
    for (u8& entry : record->table) {
        entry = d <= 0 ? 0 : d >= 0x80000 ? 127 : static_cast<u8>(d >> 12);
        d += step;
    }
}
