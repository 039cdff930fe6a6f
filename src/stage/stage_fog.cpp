// The Stage's two fog records of a boot: the defaults, then what the level's
// fog list asks for.
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"

void Stage::InitFog() {
    for (int i = 0; i < 32; ++i) {
        mFog[0].table[i] = static_cast<u8>(4 * i);
        mFog[1].table[i] = static_cast<u8>(40 + 2 * i);
    }
    mFog[0].enabled = 0;
    mFog[1].enabled = 1;
    mFog[1].shift = 6;
    mFog[1].offset = 0;
    mFog[1].colour = 0x6000;
    // The list is the level's set-up objects' writing: it sets at most the two
    // records, whatever count it claims.
    const FogList& list = stage_words().fogList;
    const int n = list.count < kFogListEntries ? list.count : kFogListEntries;
    for (int k = 0; k < n; ++k) {
        const FogListEntry& e = list.entries[k];
        if (e.kind == 1) {
            const u16 colour = static_cast<u16>((e.blue >> 3) << 10 | (e.green >> 3) << 5 | (e.red >> 3));
            FogRecord_Set(&mFog[k], colour, e.start, e.end);
        } else {
            mFog[k].enabled = 0;
        }
    }
}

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
