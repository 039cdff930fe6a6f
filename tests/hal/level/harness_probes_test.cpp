// The square-root unit's self-test and the small host routines of the harness.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hal/level/harness_probes.h"
#include "qvo/io/io.h"
#include "tests/support/thread_child.h"

using testing::HasSubstr;

namespace {

TEST(SqrtSelftest, AWorkingUnitIsFixedAndItsRegistersAreLeftAsTheyWere) {
    struct Rec {
        bool ok;
        u8 before[16], after[16];
        int d;
    } r{};
    ChildRun run = run_in_child({}, r, [](Rec& out) {
        if (!child_registers_ready()) return;
        out.ok = true;
        io_write(0x040002B8, 0x1122334455667788ull, 8);
        io_write(0x040002B4, 0xCAFEF00D, 4);
        io_write(0x040002B0, 0x0000, 2);
        for (int i = 0; i < 16; ++i) out.before[i] = u8(io_read(0x040002B0 + i, 1));
        sqrt_selftest();
        sqrt_selftest();  // once per process
        for (int i = 0; i < 16; ++i) out.after[i] = u8(io_read(0x040002B0 + i, 1));
        out.d = sqrt_unit_distance(6, 8, 0);
    });
    ASSERT_TRUE(r.ok) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[sqrt-selftest] A: d(300,400,0)=500 want=500 stale=1 | d(3,4,0)=5 want=5 stale=1\n"));
    EXPECT_THAT(run.err, HasSubstr("[sqrt-selftest] B: back-to-back d(300,400,0)=500 want=500 then d(3,4,0)=5 want=5"));
    EXPECT_THAT(run.err, HasSubstr("[sqrt-selftest] VERDICT FIXED: both roots correct, and the second question got its own answer\n"));
    std::size_t first = run.err.find("VERDICT");
    EXPECT_EQ(run.err.find("VERDICT", first + 1), std::string::npos) << "ran twice";
    EXPECT_EQ(std::memcmp(r.before, r.after, 16), 0);
    EXPECT_EQ(r.d, 10);
    EXPECT_THAT(run.err, HasSubstr("[sqrt-selftest] run_sqrt entries after selftest: "));
}

TEST(HarnessRoutines, WordFillAndMatrices) {
    u32 words[4] = {1, 1, 1, 1};
    u8* end = static_cast<u8*>(fill_words32(0xAABBCCDD, words, 11));
    EXPECT_EQ(end, reinterpret_cast<u8*>(words) + 8);
    EXPECT_EQ(words[0], 0xAABBCCDDu);
    EXPECT_EQ(words[1], 0xAABBCCDDu);
    EXPECT_EQ(words[2], 1u);

    s32 m[16];
    std::memset(m, 0x55, sizeof m);
    identity44_init(m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 4096 : 0) << i;
    rotation_z_init(m, 100, 200);
    const s32 z[9] = {200, 100, 0, -100, 200, 0, 0, 0, 4096};
    EXPECT_EQ(std::memcmp(m, z, sizeof z), 0);
    rotation_y_init(m, 100, 200);
    const s32 y[9] = {200, 0, -100, 0, 4096, 0, 100, 0, 200};
    EXPECT_EQ(std::memcmp(m, y, sizeof y), 0);
    identity33_init(m);
    const s32 i3[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    EXPECT_EQ(std::memcmp(m, i3, sizeof i3), 0);
    EXPECT_EQ(display_setup_constant(), 0x10000u);
}

}  // namespace

namespace {

TEST(HarnessRoutines, TitleTrapsCountAndAnswerZero) {
    u32 before = unmatched_body_entries();
    testing::internal::CaptureStderr();
    EXPECT_EQ(func_01ffaa34(), 0);
    EXPECT_EQ(func_02140d80(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(unmatched_body_entries(), before + 2);
    EXPECT_THAT(err, HasSubstr("  [scene] UNMATCHED ov007 body entered: func_01ffaa34 (returns 0; port/ov007_seat.txt section 5)\n"));
    EXPECT_THAT(err, HasSubstr("  [scene] UNMATCHED ov007 body entered: func_02140d80 "));
}

}  // namespace
