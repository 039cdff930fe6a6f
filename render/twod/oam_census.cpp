// The OAM census of the 2D register audit: per engine, the visible entries by
// mode, the mosaic entries, the frames that had each mode, the distinct
// attribute triples, and a snapshot of the first call's visible entries.

#include "render/twod/oam_census.h"

#include <cstring>

#include "render/twod/twod_memory.h"

namespace {

OamCensus& census(int engine) {
    static OamCensus tables[2];
    return tables[engine ? 1 : 0];
}

}  // namespace

const OamCensus& oam_census_of(int engine) { return census(engine); }

void oam_census_reset(int engine) { census(engine) = OamCensus{}; }

void oam_census(int engine) {
    if (!twod::memory_ready()) return;
    OamCensus& c = census(engine);
    const u8* oam = twod::mem(engine ? 0x07000400 : 0x07000000);
    int this_call[4] = {};
    const bool first = !c.called;
    c.called = true;
    for (int slot = 0; slot < 128; ++slot) {
        u16 a[3];
        std::memcpy(a, oam + slot * 8, sizeof a);
        if ((a[0] & 0x300) == 0x200) continue;  // disabled (bit 9 without the affine bit)
        const int mode = (a[0] >> 10) & 3;
        ++c.by_mode[mode];
        ++this_call[mode];
        if (a[0] & 0x1000) ++c.mosaic;
        int found = -1;
        for (int i = 0; i < c.triple_count; ++i)
            if (c.triples[i].a0 == a[0] && c.triples[i].a1 == a[1] && c.triples[i].a2 == a[2]) found = i;
        if (found >= 0)
            ++c.triples[found].count;
        else if (c.triple_count < OamCensus::kTriples)
            c.triples[c.triple_count++] = {a[0], a[1], a[2], 1};
        else
            ++c.overflow;
        if (first && c.snapshot_count < 128) c.snapshot[c.snapshot_count++] = {a[0], a[1], a[2], static_cast<u16>(slot)};
    }
    for (int m = 0; m < 4; ++m)
        if (this_call[m]) ++c.frames_with_mode[m];
}
