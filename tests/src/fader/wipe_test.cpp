// The window wipe: the circle's window table against its arithmetic, the star's
// against the geometry of a five-pointed star, the advance counts of opening and
// closing with the registers they leave, and the H-blank handler's copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "hal/threads/irq.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/fader/fader_services.h"
#include "src/fader/wipe.h"
#include "src/system/irq_mask.h"
#include "tests/support/game_data_fixture.h"

// The window wipe's colours, bound under their key as a cartridge binds them.
namespace {
// Four different values, so the palette word read after a start shows which entry was taken. In
// the cases below, closing takes 0x0022 for kind 2 and 0x0044 for kinds 0 and 3; opening takes
// 0x0011 for kind 2 and 0x0033 for kinds 0 and 3.
const WipeColours kColours[1] = {{0x0011, 0x0022, 0x0033, 0x0044}};
struct WipeColourData {
    TestGameData data;
    WipeColourData() { data.bind("fader.wipe_colours", kColours); }
} g_wipe_colour_data;
}  // namespace

namespace {

u16 reg16(u32 a) { return static_cast<u16>(io_read(a, 2)); }
u32 reg32(u32 a) { return static_cast<u32>(io_read(a, 4)); }
// Reads palette memory straight at its fixed address instead of through io_read, so that address
// must be mapped in the process when this runs.
u16 palette0(u32 base) {
    u16 v;
    std::memcpy(&v, reinterpret_cast<const void*>(std::uintptr_t{base}), 2);
    return v;
}

// The bytes of one table word from lowest to highest. The low half is what the window 0 register
// takes and the high half the window 1 register, each with the right edge below the left, so the
// order of these fields must not change.
struct Line {
    u8 win0_right, win0_left, win1_right, win1_left;
};
Line line_of(const u32* table, int y) {
    Line l;
    std::memcpy(&l, &table[y], 4);
    return l;
}

class WipeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(io_init());
        w = global_wipe();
        // The wipe is one global object, so a run still going is stopped before its state is
        // reset.
        if (w->running) w->StopWindowEffect();
        w->Reset();
        // Blend control and brightness of both screens start at 0, so a value read there later was
        // written by the wipe.
        for (u32 a : {0x04000050u, 0x04001050u, 0x04000054u, 0x04001054u}) io_write(a, 0, 2);
        io_write(0x04000000, 0x00018000, 4);  // object window on
        // All three window enable bits are set here. A started wipe must leave 0x6000 of them,
        // windows 0 and 1 without the object window, so the start has to clear bit 15 and not only
        // set bits.
        io_write(0x04001000, 0x0000E000, 4);
    }
    // The H-blank test ends in the middle of a close, with the wipe still running; stopping it
    // here keeps it from carrying on into later tests.
    void TearDown() override {
        if (w->running) w->StopWindowEffect();
    }
    // The table the next frame shows.
    const u32* ready() const { return wipe_table(wipe_ready_buffer()); }
    dWipe_c* w = nullptr;
};

TEST_F(WipeTest, CircleTableAtRadiusOneHundred) {
    w->kind = 2;
    // The radius has 12 fraction bits, so this is 100 pixels.
    w->radius = 100 << 12;
    w->BuildWindowTable();
    const u32* t = ready();
    struct Expect {
        int y;
        u8 left, right;
    } cases[] = {{0, 100, 156}, {95, 28, 228}, {96, 28, 228}, {191, 100, 156}};
    for (const Expect& e : cases) {
        const Line l = line_of(t, e.y);
        EXPECT_EQ(l.win1_left, e.left) << e.y;
        EXPECT_EQ(l.win0_right, e.right) << e.y;
        // Window 1 draws the left half and window 0 the right. Their inner edges, 0x80 and 0x7F,
        // overlap by one column, so no gap opens in the middle.
        EXPECT_EQ(l.win0_left, 0x7F) << e.y;
        EXPECT_EQ(l.win1_right, 0x80) << e.y;
    }
    for (int y = 0; y < 96; ++y) {
        const Line a = line_of(t, 95 - y), b = line_of(t, 96 + y);
        EXPECT_EQ(a.win1_left, b.win1_left) << y;
        EXPECT_EQ(a.win0_right, b.win0_right) << y;
    }
    // A radius wider than the screen clamps: left edge 0, right edge 0 (256).
    w->radius = 300 << 12;
    w->BuildWindowTable();
    EXPECT_EQ(line_of(ready(), 95).win1_left, 0);
    EXPECT_EQ(line_of(ready(), 95).win0_right, 0);
    w->radius = 0;
    w->BuildWindowTable();
    for (int y = 0; y < kWipeLines; ++y) ASSERT_EQ(ready()[y], kWipeEmptyLine) << y;
}

// The exact star: the x intervals where the row's centre line crosses it.
std::vector<double> star_crossings(double R, double y) {
    const double kPi = 3.14159265358979323846;
    // The radius of the inner corners of a regular five-pointed star, about 0.382 of R: for R = 80
    // it is about 30.6.
    const double r = R * std::sin(18 * kPi / 180) / std::sin(54 * kPi / 180);
    double px[10], py[10];
    for (int k = 0; k < 10; ++k) {
        // Rows count downwards, so -90 degrees is the top point at (128, 96 - R). Even k are the
        // tips and odd k the inner corners between them.
        const double a = (-90 + 36 * k) * kPi / 180;
        const double rad = k % 2 == 0 ? R : r;
        px[k] = 128 + rad * std::cos(a);
        py[k] = 96 + rad * std::sin(a);
    }
    std::vector<double> xs;
    for (int k = 0; k < 10; ++k) {
        const int j = (k + 1) % 10;
        const double y0 = py[k], y1 = py[j];
        // Each edge owns its upper end but not its lower one, so a row through a corner between
        // two descending edges counts it once. An edge with both ends at one height meets neither
        // condition, which also keeps the divisor from being 0.
        if ((y0 <= y && y < y1) || (y1 <= y && y < y0)) xs.push_back(px[k] + (y - y0) * (px[j] - px[k]) / (y1 - y0));
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

TEST_F(WipeTest, StarTableFollowsTheFivePointedStar) {
    for (int R : {40, 80, 95}) {
        w->kind = 3;
        w->radius = R << 12;
        w->BuildWindowTable();
        const u32* t = ready();
        int checked = 0;
        for (int y = 0; y < kWipeLines; ++y) {
            // Line y lies y - (96 - R) pixels below the top point. Lines where
            // the shape changes (its top, a point's tip, the lower points
            // parting) are left out: there the table may take either side.
            const std::vector<double> xs = star_crossings(R, y);
            // A row is compared only when the rows above and below it have the same number of
            // crossings.
            if (star_crossings(R, y - 1).size() != xs.size() || star_crossings(R, y + 1).size() != xs.size()) continue;
            const Line l = line_of(t, y);
            if (xs.empty()) {
                // Above the top point or below the lower tips (a line either side
                // of the tips may still hold the start or end of the shape).
                if (y < 96 - R - 1 || y > 96 + R + 1) EXPECT_EQ(t[y], kWipeEmptyLine) << R << " " << y;
                continue;
            }
            const double left = std::max(0.0, xs.front());
            if (xs.size() == 2) {
                EXPECT_NEAR(l.win1_left, left, 2.5) << R << " " << y;
                // The shape is symmetric about column 128, so left and right add up to 256, which
                // is 0 in a byte: 48 and 208, for example.
                EXPECT_EQ((l.win1_left + l.win0_right) & 0xFF, 0) << R << " " << y;
            } else if (xs.size() == 4) {
                // With four crossings the row cuts two separate legs. Window 1 spans the left leg,
                // from the first crossing to the second, and window 0 mirrors it on the right.
                EXPECT_NEAR(l.win1_left, left, 2.5) << R << " " << y;
                EXPECT_NEAR(l.win1_right, xs[1], 2.5) << R << " " << y;
                EXPECT_EQ((l.win1_right + l.win0_left) & 0xFF, 0) << R << " " << y;
            }
            ++checked;
        }
        // The star is about 1.81 R lines high, some 72 lines for R = 40, where more than 60 must
        // be checked. This keeps the test from passing because rows were skipped.
        EXPECT_GT(checked, R * 3 / 2) << R;
    }
}

TEST_F(WipeTest, ClosingAndOpeningTakeTheirAdvanceCounts) {
    // The frames are the duration asked for, the advances the calls it really takes. They differ:
    // closing over 30 frames takes 39 calls for kind 0 and 53 for kinds 2 and 3, and a duration of
    // 0 still takes one.
    struct Case {
        int kind;
        bool close;
        u32 frames;
        int advances;
        u16 palette;
    } cases[] = {
        {0, true, 30, 39, 0x0044},  {3, true, 30, 53, 0x0044}, {2, true, 30, 53, 0x0022}, {0, true, 0, 1, 0x0044},
        {0, false, 30, 46, 0x0033}, {3, false, 30, 61, 0x0033}, {2, false, 0, 1, 0x0011},
    };
    for (const Case& c : cases) {
        // Without the reset a case could begin in the end state of the one before, where a start
        // in the same direction returns true and does nothing.
        w->Reset();
        w->kind = c.kind;
        if (c.close)
            EXPECT_FALSE(slot_call<fader_slot::SetForwardTime>(static_cast<Fader*>(w), c.frames));
        else
            EXPECT_FALSE(slot_call<fader_slot::SetBackwardTime>(static_cast<Fader*>(w), c.frames));
        EXPECT_EQ(palette0(0x05000000), c.palette);
        EXPECT_EQ(palette0(0x05000400), c.palette);
        EXPECT_EQ(w->running, 1);
        EXPECT_EQ(reg32(0x04000000) & 0xE000, 0x6000u);
        EXPECT_EQ(reg32(0x04001000) & 0xE000, 0x6000u);
        EXPECT_NE(IRQ::GetHandler(kIrqHBlank), 0u);
        EXPECT_EQ(reg16(0x04000004) & 0x10, 0x10);
        EXPECT_EQ(reg16(0x04000048) & 0x3F3F, 0x3F3F);
        int n = 0;
        const int target = c.close ? 4 : 2;
        // The limit of 200 ends the loop if the state is never reached; the count check below then
        // fails instead of the test hanging.
        while (w->state != target && n < 200) {
            slot_call<fader_slot::AdvanceFade>(static_cast<Fader*>(w));
            ++n;
        }
        EXPECT_EQ(n, c.advances) << c.kind << " " << c.close << " " << c.frames;
        EXPECT_EQ(w->running, 0);
        EXPECT_EQ(reg32(0x04000000) & 0xE000, 0u);
        EXPECT_EQ(reg32(0x04001000) & 0xE000, 0u);
        EXPECT_EQ(reg16(0x04000004) & 0x10, 0);
        if (c.close) {
            EXPECT_EQ(w->radius, 0);
            // Both values select all layers; the top two bits choose the effect, brighten for 0xBF
            // and darken for 0xFF. With brightness 16 the screen stays fully white or black after
            // the windows are switched off.
            const u16 bldcnt = c.kind == 0 ? 0xBF : 0xFF;
            EXPECT_EQ(reg16(0x04000050), bldcnt) << c.kind;
            EXPECT_EQ(reg16(0x04001050), bldcnt) << c.kind;
            EXPECT_EQ(reg16(0x04000054), 16);
            EXPECT_TRUE(slot_call<fader_slot::IsAtEnd>(static_cast<Fader*>(w)));
            EXPECT_TRUE(slot_call<fader_slot::SetForwardTime>(static_cast<Fader*>(w), 5u));  // closed already
        } else {
            EXPECT_EQ(w->radius, kWipeRadiusFull);
            EXPECT_TRUE(slot_call<fader_slot::IsAtStart>(static_cast<Fader*>(w)));
            EXPECT_TRUE(slot_call<fader_slot::SetBackwardTime>(static_cast<Fader*>(w), 5u));  // open already
        }
        io_write(0x04000050, 0, 2);
        io_write(0x04001050, 0, 2);
    }
}

TEST_F(WipeTest, KindOneIsAColourFaderAndAnIdleWipeIsAtBothEnds) {
    EXPECT_TRUE(slot_call<fader_slot::IsAtStart>(static_cast<Fader*>(w)));
    EXPECT_TRUE(slot_call<fader_slot::IsAtEnd>(static_cast<Fader*>(w)));
    EXPECT_FALSE(slot_call<fader_slot::IsBetweenStartAndEnd>(static_cast<Fader*>(w)));
    w->kind = 1;
    w->fadeKind = 1;
    w->value = 0;
    slot_call<fader_slot::SetForwardTime>(static_cast<Fader*>(w), 2u);
    slot_call<fader_slot::AdvanceFade>(static_cast<Fader*>(w));
    // One advance of two covers half the way: 2048 of 4096, and brightness 8 of 16. No window
    // effect runs for this kind.
    EXPECT_EQ(w->value, 2048);
    EXPECT_EQ(reg16(0x04000050), 0xBF);
    EXPECT_EQ(reg16(0x04000054), 8);
    EXPECT_EQ(w->running, 0);
    EXPECT_TRUE(slot_call<fader_slot::IsBetweenStartAndEnd>(static_cast<Fader*>(w)));
}

TEST_F(WipeTest, HBlankCopiesTheNextLineAndSwapsOnlyInVBlank) {
    w->kind = 2;
    slot_call<fader_slot::SetForwardTime>(static_cast<Fader*>(w), 30u);
    // Closing over 30 frames takes 53 advances for this kind, so after 20 the wipe is still
    // running with one buffer shown and the other ready.
    for (int i = 0; i < 20; ++i) slot_call<fader_slot::AdvanceFade>(static_cast<Fader*>(w));
    const int shown = wipe_displayed_buffer();
    const int next = wipe_ready_buffer();
    ASSERT_NE(shown, next);
    // Line 95 of the shown buffer before the line is drawn.
    io_write(0x04000006, 94, 2);
    io_write(0x04000004, reg16(0x04000004) | 0x2, 2);
    // Cleared first, so the H-blank bit found afterwards was set by the handler.
    irq_check_word() = 0;
    dWipe_c::OnHBlank();
    EXPECT_EQ(irq_check_word() & kIrqHBlank, kIrqHBlank);
    const u32 expected = wipe_table(shown)[95];
    EXPECT_EQ(reg16(0x04000040), expected & 0xFFFF);
    EXPECT_EQ(reg16(0x04000042), expected >> 16);
    EXPECT_EQ(reg16(0x04001040), expected & 0xFFFF);
    EXPECT_EQ(wipe_displayed_buffer(), shown);
    // Past the last visible line: the ready buffer is shown from its line 0.
    io_write(0x04000006, 200, 2);
    dWipe_c::OnHBlank();
    EXPECT_EQ(wipe_displayed_buffer(), next);
    EXPECT_EQ(reg16(0x04000040), wipe_table(next)[0] & 0xFFFF);
}

}  // namespace
