// The null-safe countdown, the debug break, the byte fill alias and
// the forwarders to a checker's or process's fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hosting/entries/special_entries.h"
#include "src/collision/bg_check.h"
#include "src/framework/bg_actor.h"
#include "src/framework/fbase.h"

namespace {

// Runs small entry functions on hand-made objects and compares the return value with the bytes
// left behind. Objects whose constructors aren't needed are raw aligned storage viewed as the
// class, so a test may rely only on the fields it sets itself. Inputs sit at the edges: null,
// zero, a full byte and values wider than the field.
TEST(CountdownEntry, CountsTheTumbleByteDownToZeroAndToleratesNull) {
    EXPECT_EQ(count_down_tumble(nullptr), 0u);
    struct Case {
        u8 before, after;
    };
    for (const Case c : {Case{3, 2}, Case{1, 0}, Case{0, 0}, Case{255, 254}}) {
        alignas(dBgActor_c) static u8 storage[sizeof(dBgActor_c)];
        // A known fill makes a stray write show: tumble must still read 0x5A after the call. Zero
        // must stay zero rather than wrap to 255.
        std::memset(storage, 0x5A, sizeof storage);
        auto* actor = reinterpret_cast<dBgActor_c*>(storage);
        actor->tumbleCountdown = c.before;
        EXPECT_EQ(count_down_tumble(actor), c.after) << int(c.before);
        EXPECT_EQ(actor->tumbleCountdown, c.after);
        EXPECT_EQ(actor->tumble, 0x5A) << "only the countdown byte changes";
    }
}

TEST(DebugBreak, SaysOnceThatItWasReachedAndReturns) {
    testing::internal::CaptureStderr();
    // Two calls must give a single line, so this holds only if nothing earlier in the process has
    // reached the break.
    debug_break();
    debug_break();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "  [sys] debug break reached (L+R+Start+Select): no debugger, the game goes on\n");
}

TEST(ByteAliases, FillReturnsItsDestination) {
    u8 buffer[8];
    std::memset(buffer, 0, sizeof buffer);
    // The value is cut to its low byte, 0x1AB to 0xAB, and indexes 1 to 5 are filled; the zeros at
    // 0, 6 and 7 catch a write outside the range.
    EXPECT_EQ(abi_memset(buffer + 1, 0x1AB, 5), buffer + 1);
    const u8 want[8] = {0, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0, 0};
    EXPECT_EQ(std::memcmp(buffer, want, 8), 0);
}

TEST(CheckerForwarders, PolygonInfoWallContactAndFlag10) {
    dBgCh_Gnd ground;
    dBgCh_Lin line;
    dBgCh_SphCrr sphere;
    EXPECT_EQ(ground.PolyInfo(), &ground.info);
    EXPECT_EQ(line.PolyInfo(), &line.info);
    EXPECT_EQ(sphere.PolyInfo(), &sphere.info);

    ground.flags = 0x2F;
    ground.SetFlag10();
    EXPECT_EQ(ground.flags, 0x3F);
    ground.ClearFlag10();
    EXPECT_EQ(ground.flags, 0x2F);
    // With all bits set, clearing must take away 0x10 alone: 0xFF becomes 0xEF.
    ground.flags = 0xFF;
    ground.ClearFlag10();
    EXPECT_EQ(ground.flags, 0xEF);

    dBgCh_Actr actor;
    // Floor and ceiling contacts together must not count as a wall.
    actor.sphere.query = kSphFloor | kSphCeiling;
    EXPECT_FALSE(actor.HasContactFlag8());
    actor.sphere.query |= kSphWall;
    EXPECT_TRUE(actor.HasContactFlag8());
}

TEST(ProcessForwarders, TopNibbleOfTheParameterWord) {
    alignas(fBase_c) static u8 storage[sizeof(fBase_c)];
    auto* process = reinterpret_cast<fBase_c*>(storage);
    // The shift is unsigned, so 0xA1234567 gives 0xA with no sign bits, and 0x0FFFFFFF gives 0.
    for (const u32 param : {0xA1234567u, 0x0FFFFFFFu, 0xF0000000u, 0u}) {
        process->param = param;
        EXPECT_EQ(ParamWord_TopNibble(process), param >> 28) << std::hex << param;
    }
}

}  // namespace
