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
