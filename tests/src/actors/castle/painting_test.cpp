// The course painting: the wave heights of a synthetic ripple record against
// a floating-point reference, records with a zero divisor flat; through the
// registry's row and the frame, the entry through the plane and the front
// touch, the grid's border, widths without a grid, and a refused vertex
// buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "hosting/seats/course_cast_entries.h"
#include "hosting/seats/course_cast_seats.h"
#include "src/g3d/model_draw.h"
#include "src/actors/castle/painting.h"
#include "src/player/player.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

using castle_world::kWhole;
using castle_world::player;

constexpr RippleParams kRecord{16 * kWhole, 0x400, 100 * kWhole, 400 * kWhole, 60};

// The world's ripple records, bound under their key.
RippleParams* records() { return castle_world::ripple_records(); }
void reset_records() {
    for (u32 i = 0; i < kRippleRecords; ++i) records()[i] = kRecord;
}

// The reference: the same wave in doubles (angles in turns, the decay
// linear in r, the amplitude's step truncated as the record's integers are).
// The sine is the game's table of 16-unit steps: the heights agree to within
// 64 units plus what 16 angle units move the wave.
double reference(const RippleParams& rp, int timer, int phase, double r, bool front) {
    const double elapsed = double(rp.duration) - timer;
    if (front && elapsed * std::floor(rp.wavelength / std::floor(65535.0 / rp.phaseSpeed)) < r) return 0;
    // The two divides are Fix12 divides (truncated to 1/4096).
    const double per_unit = std::floor(65535.0 * 4096 / rp.wavelength) / 4096;
    const double angle = r * per_unit - phase;
    const double now = rp.amplitude - elapsed * std::floor(double(rp.amplitude) / rp.duration);
    const double decay = std::floor(now * 4096 / rp.decay) / 4096;
    const double at_r = std::max(0.0, now - decay * r);
    return std::sin(angle / 65536.0 * 2 * M_PI) * at_r;
}

TEST(PaintingWaves, HeightsOfASyntheticRecordFollowTheWave) {
    struct Case {
        int timer, phase;
        fx32 r;
        bool front;
    };
    const Case cases[] = {
        {60, 0, 0, false},           {60, 0, 25 * kWhole, false}, {60, 0, 50 * kWhole, false},
        {60, 0, 75 * kWhole, false}, {30, 0, 25 * kWhole, true},  {30, 0, 75 * kWhole, true},
        {30, 0x2000, 40 * kWhole, false}, {1, 0x4000, 390 * kWhole, false}, {20, 0, 500 * kWhole, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "timer " << c.timer << " r " << c.r / kWhole);
        const double want = reference(kRecord, c.timer, c.phase, c.r, c.front);
        const fx32 got = painting_wave_height(kRecord, u16(c.timer), s16(c.phase), c.r, c.front);
        EXPECT_NEAR(double(got), want, 64.0 + kRecord.amplitude * 2 * M_PI * 16 / 65536);
    }
    EXPECT_EQ(painting_wave_height(kRecord, 30, 0, 75 * kWhole, true), 0) << "the front is short of 75.0";
    EXPECT_GT(painting_wave_height(kRecord, 60, 0, 25 * kWhole, false), 14 * kWhole);
    EXPECT_EQ(painting_wave_height(kRecord, 0, 0, 25 * kWhole, false), 0) << "a still ripple";
}

TEST(PaintingWaves, ARecordWithAZeroDivisorIsFlat) {
    RippleParams zero_l = kRecord, zero_d = kRecord, zero_t = kRecord, zero_speed = kRecord, fast = kRecord;
    zero_l.wavelength = 0;
    zero_d.decay = 0;
    zero_t.duration = 0x10000;  // its low 16 bits are 0
    zero_speed.phaseSpeed = 0;
    fast.phaseSpeed = 0x10000;  // 0xffff / speed is 0
    for (const RippleParams* rp : {&zero_l, &zero_d, &zero_t, &zero_speed})
        for (fx32 r : {0, 25 * kWhole, 300 * kWhole})
            for (bool front : {false, true}) EXPECT_EQ(painting_wave_height(*rp, 30, 0, r, front), 0);
    EXPECT_EQ(painting_wave_height(fast, 30, 0, 25 * kWhole, true), 0);
}

// A mod's ripple record may hold any words: the wave wraps as the console's
// words do and never overflows (the sanitizer stops the test if it does).
TEST(PaintingWaves, ARecordOfExtremeValuesRunsClean) {
    const fx32 kMin = std::numeric_limits<fx32>::min(), kMax = std::numeric_limits<fx32>::max();
    const RippleParams kRecords[] = {
        {kMax, 1, kMax, 1, 0xFFFF},       {kMin, -1, kMin, -1, 0xFFFF}, {kMin, 1, kMin, kMin, 1},
        {kMax, kMax, -1, kMax, 0x8000},   {kMin, -0xFFFF, kMin, 1, 2},  {kMax, 0xFFFF, kMin, -1, 0xFFFF},
    };
    for (const RippleParams& rp : kRecords)
        for (u16 timer : {u16(1), u16(0x8000), u16(0xFFFF)})
            for (fx32 r : {kMin, -1, 0, 1, kMax})
                for (bool front : {false, true}) {
                    volatile fx32 h = painting_wave_height(rp, timer, s16(-0x8000), r, front);
                    (void)h;
                }
}

struct Paintings : castle_world::World {
    void SetUp() override {
        World::SetUp();
        reset_records();
        player()->position = player()->prevPosition = {0, 100 * kWhole, 2000 * kWhole};
    }
    static Painting* painting(u32 w, u32 h, u32 type, u32 picture = 0) {
        return static_cast<Painting*>(castle_world::spawn(kProfilePainting, w | h << 4 | picture << 8 | type << 13));
    }
    // The player's step from z0 to z1 (whole units) at x, y.
    static void step(fx32 x, fx32 y, fx32 z0, fx32 z1) {
        player()->prevPosition = {x * kWhole, y * kWhole, z0 * kWhole};
        player()->position = {x * kWhole, y * kWhole, z1 * kWhole};
    }
};

TEST_F(Paintings, AnEntryThroughThePlaneRipplesTheGridButNotItsBorder) {
    castle_world::on_low_stack([&] {
        Painting* p = painting(2, 2, 0);  // 300.0 wide, from x -150.0
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->columns, 5);
        ASSERT_EQ(p->vertexCount, 25);
        EXPECT_EQ(p->At(4, 4)->x, 300 * kWhole);
        EXPECT_EQ(p->At(4, 4)->y, 300 * kWhole);
        records()[6].amplitude = 20 * kWhole;
        step(0, 150, 5, -5);  // through the middle
        castle_world::frames(1);
        EXPECT_EQ(p->ripple.get(), &records()[6]) << "width 2's record, plus 6 for an entry";
        EXPECT_EQ(p->rippleCentre.x, 150 * kWhole);
        step(0, 150, -5, -5);
        castle_world::frames(5);
        bool moved = false;
        for (u32 i = 0; i < 5; ++i)
            for (u32 j = 0; j < 5; ++j) {
                const PaintingVertex& v = *p->At(i, j);
                const bool border = i == 0 || j == 0 || i == 4 || j == 4;
                if (border) {
                    EXPECT_EQ(v.z, 0);
                    EXPECT_EQ(v.normal, kPaintingNormalOut);
                }
                moved |= !border && v.z != 0;
            }
        EXPECT_TRUE(moved);
        // The ripple runs out with its timer and the painting is still again.
        castle_world::frames(60);
        EXPECT_EQ(p->rippleTimer, 0);
    });
}

TEST_F(Paintings, ATouchStartsNoRippleWhileOneRunsButAnEntryDoes) {
    castle_world::on_low_stack([&] {
        Painting* p = painting(3, 2, 0);
        ASSERT_NE(p, nullptr);
        step(-200, 100, 20, 8);  // the front touch, 0.0 local (the painting spans -200.0 to 200.0)
        castle_world::frames(1);
        ASSERT_NE(p->rippleTimer, 0) << "touched from the front";
        EXPECT_EQ(p->ripple.get(), &records()[1]);
        const Vec3 centre = p->rippleCentre;
        step(0, 100, 20, 8);
        castle_world::frames(1);
        EXPECT_EQ(p->rippleCentre.x, centre.x) << "no new touch while it runs";
        step(0, 100, 8, -8);
        castle_world::frames(1);
        EXPECT_EQ(p->ripple.get(), &records()[7]) << "an entry starts over";
    });
}

TEST_F(Paintings, WidthsWithoutAGridAndARefusedBufferStayFlat) {
    castle_world::on_low_stack([&] {
        Painting* wide = painting(9, 2, 0);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(wide->vertexCount, 0);
        EXPECT_EQ(wide->vertices.get(), nullptr);
        const u32 skipped = painting_refusals();
        step(0, 100, 5, -5);
        castle_world::frames(2);
        EXPECT_EQ(painting_refusals(), skipped + 2) << "no buffer: the frame's Behavior is skipped";
        EXPECT_EQ(wide->ripple.get(), &records()[kDefaultRipple]);
        // Two of the largest grids do not both fit the world's heap.
        Painting* a = painting(15, 2, 0);
        Painting* b = painting(15, 2, 0);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        Painting* refused = b->vertices.get() ? a : b;
        EXPECT_EQ(refused->vertices.get(), nullptr);
        EXPECT_EQ(refused->vertexCount, 0);
        step(0, 100, 5, -5);
        castle_world::frames(3);  // no heights to write, no trap
    });
}

TEST_F(Paintings, TheSlidingPictureStartsAsideOnceItHasSlid) {
    castle_world::on_low_stack([&] {
        castle_world::save_word(2) = 0x40000;
        Painting* p = painting(2, 2, 1, 7);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->position.x, p->baseX + 2050 * kWhole);
        EXPECT_EQ(p->ripple.get(), &records()[13]);
        castle_world::frames(3);
        EXPECT_EQ(p->position.x, p->baseX + 2050 * kWhole);
    });
}

}  // namespace


namespace {

// The switch is read once per process: the draw runs in a child of its own
// (started afresh) with the switch set.
TEST_F(Paintings, TheGridStateTraceFramesTheAlwaysRipplingDraw) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("VORNAX_PAINT_STATE5", "1", 1);
            castle_world::on_low_stack([&] {
                Painting* p = painting(2, 2, 1, 3);
                if (!p) std::_Exit(3);
                p->Render();
            });
            std::fflush(stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "\\[paint5\\] enter 021261f4: obj=.* n=25 strips=4 pairs=20\n\\[paint5\\] leave 021261f4");
}

}  // namespace

namespace {

// The draw through the geometry engine: the flat quad is two triangles, the
// rippling 5 x 5 grid four quad strips of four quads (32 triangles).
TEST_F(Paintings, TheDrawSendsTheFlatQuadOrTheGridsStrips) {
    castle_world::on_low_stack([&] {
        Painting* p = painting(2, 2, 0);
        ASSERT_NE(p, nullptr);
        u32 first = frame_triangle_count();
        p->Render();
        EXPECT_EQ(frame_triangles_since(first).count, 2u) << "still: the flat quad";
        step(0, 150, 5, -5);
        castle_world::frames(3);
        ASSERT_NE(p->rippleTimer, 0);
        first = frame_triangle_count();
        p->Render();
        EXPECT_EQ(frame_triangles_since(first).count, 32u) << "rippling: the grid";
    });
}

}  // namespace
