// The OAM census: disabled entries are not counted, modes and mosaic are,
// distinct triples are kept up to their limit, the first call's snapshot.
#include "render/twod/oam_census.h"
#include "tests/render/twod/compose_fixture.h"

namespace {

using namespace twodtest;

class OamCensusTest : public ComposeTest {
protected:
    void SetUp() override {
        TwodTest::SetUp();
        oam_census_reset(0);
        oam_census_reset(1);
    }
};

TEST_F(OamCensusTest, EveryEntryDisabledCountsNothing) {
    oam_census(0);
    const OamCensus& c = oam_census_of(0);
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(c.by_mode[m], 0u);
        EXPECT_EQ(c.frames_with_mode[m], 0u);
    }
    EXPECT_EQ(c.triple_count, 0);
    EXPECT_EQ(c.snapshot_count, 0);
}

TEST_F(OamCensusTest, ModesTriplesAndSnapshot) {
    oam(1, 0, 0x0400 | 10, 1, 2);           // semi-transparent
    oam(1, 1, 0x0400 | 10, 1, 2);           // the same triple
    oam(1, 2, 0x1000 | 0x300 | 5, 0, 0);    // affine double size, mosaic: visible
    for (int s = 3; s < 30; ++s) oam(1, s, static_cast<u16>(0x0800 | s), 0, 0);  // 27 OBJ-window triples
    oam_census(1);
    oam(1, 3, 0x0200, 0, 0);  // disabled for the second call
    oam_census(1);
    const OamCensus& c = oam_census_of(1);
    EXPECT_EQ(c.by_mode[1], 4u);
    EXPECT_EQ(c.by_mode[0], 2u);
    EXPECT_EQ(c.by_mode[2], 27u + 26u);
    EXPECT_EQ(c.mosaic, 2u);
    EXPECT_EQ(c.frames_with_mode[1], 2u);
    EXPECT_EQ(c.frames_with_mode[3], 0u);
    EXPECT_EQ(c.triple_count, OamCensus::kTriples);
    EXPECT_EQ(c.triples[0].count, 4u);
    // The first call knows 2 + 18 triples and sends 9 to the overflow; the
    // second call finds 17 of its 26 window triples and sends 9 more.
    EXPECT_EQ(c.overflow, 9u + 9u);
    EXPECT_EQ(c.snapshot_count, 30);
    EXPECT_EQ(c.snapshot[2].slot, 2);
    EXPECT_EQ(oam_census_of(0).called, false);
}

}  // namespace
