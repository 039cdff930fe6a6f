// The entries that start an actor in its first state, the null-safe
// countdown, the debug break, the aliases of the C library's byte routines and
// the forwarders to a checker's or process's fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosting/entries/entries_services.h"
#include "hosting/entries/special_entries.h"
#include "src/collision/bg_check.h"
#include "src/framework/bg_actor.h"
#include "src/framework/fbase.h"

namespace {

struct StateCall {
    const char* routine;
    void* actor;
    u32 n;
};
std::vector<StateCall> g_state_calls;

}  // namespace

u32 Actor_SetStateAndEnter(void* actor, u32 n) {
    g_state_calls.push_back({"entry", actor, n});
    return 11;
}
u32 RippletFamily_SetStateAndEnter(void* actor, u32 n) {
    g_state_calls.push_back({"water", actor, n});
    return 12;
}

namespace {

TEST(StateEntries, BothStartTheActorInItsFirstState) {
    g_state_calls.clear();
    int crate = 0, ripplet = 0;
    EXPECT_EQ(cshim_Actor_EnterState0(&crate), 11u);
    EXPECT_EQ(cshim_Ripplet_EnterState0(&ripplet), 12u);
    ASSERT_EQ(g_state_calls.size(), 2u);
    EXPECT_STREQ(g_state_calls[0].routine, "entry");
    EXPECT_EQ(g_state_calls[0].actor, &crate);
    EXPECT_EQ(g_state_calls[0].n, 0u);
    EXPECT_STREQ(g_state_calls[1].routine, "water");
    EXPECT_EQ(g_state_calls[1].actor, &ripplet);
    EXPECT_EQ(g_state_calls[1].n, 0u);
}

TEST(CountdownEntry, CountsTheTumbleByteDownToZeroAndToleratesNull) {
    EXPECT_EQ(cshim_CountDownTumble(nullptr), 0u);
    struct Case {
        u8 before, after;
    };
    for (const Case c : {Case{3, 2}, Case{1, 0}, Case{0, 0}, Case{255, 254}}) {
        alignas(dBgActor_c) static u8 storage[sizeof(dBgActor_c)];
        std::memset(storage, 0x5A, sizeof storage);
        auto* actor = reinterpret_cast<dBgActor_c*>(storage);
        actor->tumbleCountdown = c.before;
        EXPECT_EQ(cshim_CountDownTumble(actor), c.after) << int(c.before);
        EXPECT_EQ(actor->tumbleCountdown, c.after);
        EXPECT_EQ(actor->tumble, 0x5A) << "only the countdown byte changes";
    }
}

TEST(DebugBreak, SaysOnceThatItWasReachedAndReturns) {
    testing::internal::CaptureStderr();
    cshim_DebugBreak();
    cshim_DebugBreak();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "  [sys] debug break reached (L+R+Start+Select): no debugger, the game goes on\n");
}

TEST(ByteAliases, FillReturnsItsDestinationAndComparesAreUnsigned) {
    u8 buffer[8];
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(abi_memset(buffer + 1, 0x1AB, 5), buffer + 1);
    const u8 want[8] = {0, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0, 0};
    EXPECT_EQ(std::memcmp(buffer, want, 8), 0);

    struct Case {
        const char *a, *b;
        int sign;
    };
    for (const Case c : {Case{"abc", "abc", 0}, Case{"abc", "abd", -1}, Case{"abd", "abc", 1}, Case{"ab", "abc", -1},
                         Case{"", "", 0}, Case{"\x80", "a", 1}}) {
        const s32 r = cshim_CompareStrings(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST(CheckerForwarders, PolygonInfoWallContactAndFlag10) {
    dBgCh_Gnd ground;
    dBgCh_Lin line;
    dBgCh_SphCrr sphere;
    EXPECT_EQ(cshim_dBgCh_GetPolyInfo(&ground), &ground.info);
    EXPECT_EQ(cshim_dBgCh_GetPolyInfo(&line), &line.info);
    EXPECT_EQ(cshim_dBgCh_GetPolyInfo(&sphere), &sphere.info);

    ground.flags = 0x2F;
    cshim_BgCh_SetFlag10(&ground);
    EXPECT_EQ(ground.flags, 0x3F);
    cshim_BgCh_ClearFlag10(&ground);
    EXPECT_EQ(ground.flags, 0x2F);
    ground.flags = 0xFF;
    cshim_BgCh_ClearFlag10(&ground);
    EXPECT_EQ(ground.flags, 0xEF);

    dBgCh_Actr actor;
    actor.sphere.query = kSphFloor | kSphCeiling;
    EXPECT_EQ(cshim_BgCh_WallContact(&actor), 0u);
    actor.sphere.query |= kSphWall;
    EXPECT_EQ(cshim_BgCh_WallContact(&actor), 1u);
}

TEST(ProcessForwarders, TopNibbleOfTheParameterWord) {
    alignas(fBase_c) static u8 storage[sizeof(fBase_c)];
    auto* process = reinterpret_cast<fBase_c*>(storage);
    for (const u32 param : {0xA1234567u, 0x0FFFFFFFu, 0xF0000000u, 0u}) {
        process->param = param;
        EXPECT_EQ(ParamWord_TopNibble(process), param >> 28) << std::hex << param;
    }
}

}  // namespace
