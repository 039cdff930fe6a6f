// The wireless file system's two accessors: the game's answer, a console
// address, lands on the same byte of the context object's host copy when it
// lies inside the object; any other answer is reported once per accessor and
// the copy's base is used.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hal/online/wm_arm7.h"
#include "tests/support/thread_child.h"

namespace {

// What the game's accessors answer in these tests.
u32 g_context_answer = 0;
u32 g_slot_answer = 0;

alignas(4) u8 g_context_copy[kWm8ContextSize];

const void* copy_by_name(const char* name) {
    return std::strcmp(name, "data_020a94d4") == 0 ? g_context_copy : nullptr;
}
const void* no_copy(const char*) { return nullptr; }

struct AccessorCase {
    const char* name;
    u32* answer;          // the game accessor's answer
    void* (*accessor)();  // the host version
};
const AccessorCase kAccessors[] = {
    {"func_02065b94", &g_context_answer, func_02065b94},
    {"func_02065b88", &g_slot_answer, func_02065b88},
};

std::string outside_line(const char* accessor, u32 answer) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "  [wm8] %s answered %08x, which is outside the 0x854-byte object at 020a94d4 that "
                  "config/arm9/relocs.txt says it names; using the object's base\n",
                  accessor, unsigned(answer));
    return line;
}

size_t times_in(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct AccessorRecord {
    long offsets[8];  // of each result from the copy's base
    bool ran;
};

class Accessor : public testing::TestWithParam<AccessorCase> {
protected:
    void SetUp() override {
        wm8_symbols_for_tests(copy_by_name);
        wm8_reset_for_tests();
    }
    void TearDown() override { wm8_symbols_for_tests(nullptr); }
};

long offset_of(void* p) { return p ? static_cast<u8*>(p) - g_context_copy : -1; }

TEST_P(Accessor, AnswerInsideTheObjectIsTheSameByteOfTheHostCopy) {
    const AccessorCase c = GetParam();
    const u32 answers[] = {kWm8ContextAddress, kWm8ContextAddress + 0x9C, kWm8ContextAddress + kWm8ContextSize - 1};
    AccessorRecord r{};
    ChildRun run = run_in_child({}, r, [&](AccessorRecord& out) {
        for (int i = 0; i < 3; ++i) {
            *c.answer = answers[i];
            out.offsets[i] = offset_of(c.accessor());
        }
        out.ran = true;
    });
    ASSERT_TRUE(r.ran) << run.err;
    EXPECT_EQ(r.offsets[0], 0);
    EXPECT_EQ(r.offsets[1], 0x9C);
    EXPECT_EQ(r.offsets[2], long(kWm8ContextSize) - 1);
    EXPECT_THAT(run.err, testing::Not(testing::HasSubstr("[wm8]")));
}

TEST_P(Accessor, AnswerOutsideTheObjectIsReportedOnceAndGivesTheBase) {
    const AccessorCase c = GetParam();
    // Just before, just past, nothing, and far away.
    const u32 answers[] = {kWm8ContextAddress - 1, kWm8ContextAddress + kWm8ContextSize, 0, 0x02300000};
    AccessorRecord r{};
    ChildRun run = run_in_child({}, r, [&](AccessorRecord& out) {
        for (int i = 0; i < 4; ++i) {
            *c.answer = answers[i];
            out.offsets[i] = offset_of(c.accessor());
        }
        out.ran = true;
    });
    ASSERT_TRUE(r.ran) << run.err;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.offsets[i], 0) << i;
    EXPECT_THAT(run.err, testing::HasSubstr(outside_line(c.name, answers[0])));
    EXPECT_EQ(times_in(run.err, "[wm8]"), 1u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(FileSystem, Accessor, testing::ValuesIn(kAccessors),
                         [](const testing::TestParamInfo<AccessorCase>& info) { return std::string(info.param.name); });

// Each accessor reports its own first stray answer.
TEST(AccessorReport, EachAccessorSaysSoForItself) {
    AccessorRecord r{};
    ChildRun run = run_in_child({}, r, [&](AccessorRecord& out) {
        wm8_symbols_for_tests(copy_by_name);
        wm8_reset_for_tests();
        g_context_answer = 0x01FFFFFC;
        g_slot_answer = 0x027FFC00;
        out.offsets[0] = offset_of(func_02065b94());
        out.offsets[1] = offset_of(func_02065b88());
        out.offsets[2] = offset_of(func_02065b94());
        out.offsets[3] = offset_of(func_02065b88());
        out.ran = true;
    });
    ASSERT_TRUE(r.ran) << run.err;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.offsets[i], 0) << i;
    EXPECT_EQ(times_in(run.err, outside_line("func_02065b94", 0x01FFFFFC)), 1u) << run.err;
    EXPECT_EQ(times_in(run.err, outside_line("func_02065b88", 0x027FFC00)), 1u) << run.err;
    EXPECT_EQ(times_in(run.err, "[wm8]"), 2u) << run.err;
}

// A build that places no copy of the object has nothing to hand out, inside or
// outside; the stray answer is still reported.
TEST(AccessorReport, NoHostCopyGivesNull) {
    AccessorRecord r{};
    ChildRun run = run_in_child({}, r, [&](AccessorRecord& out) {
        wm8_symbols_for_tests(no_copy);
        wm8_reset_for_tests();
        g_context_answer = kWm8ContextAddress + 4;
        out.offsets[0] = func_02065b94() == nullptr;
        g_context_answer = 0;
        out.offsets[1] = func_02065b94() == nullptr;
        out.ran = true;
    });
    ASSERT_TRUE(r.ran) << run.err;
    EXPECT_EQ(r.offsets[0], 1);
    EXPECT_EQ(r.offsets[1], 1);
    EXPECT_THAT(run.err, testing::HasSubstr(outside_line("func_02065b94", 0)));
}

}  // namespace

// The game's answers, as the test sets them.
u32 cartridge_code::func_02065b94() { return g_context_answer; }
u32 cartridge_code::func_02065b88() { return g_slot_answer; }
