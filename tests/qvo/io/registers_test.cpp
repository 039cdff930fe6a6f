// The register layer with every range held: divider, square root, interrupt
// acknowledge, GXSTAT, hooks and span checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "qvo/io/gx_status.h"
#include "qvo/io/io.h"
#include "tests/support/fresh_process.h"

namespace {

// Drives the register layer through io_read and io_write and compares the results with worked
// values or with the bytes in memory. at() goes straight to those bytes, past the register logic,
// so a test can plant a state or see what a write really stored. The Registers fixture runs
// io_init in the test process before each test. The tests that inspect the state right after init
// or add hook rows use a fresh process, so that other tests neither disturb them nor inherit their
// rows.
template <class T> T* at(u32 address) { return reinterpret_cast<T*>(std::uintptr_t{address}); }

// Places the position level from bit 8 and the projection level from bit 13, so levels 1 and 1
// give 0x2100. The levels are asked for at the time of the check, so no fixed depth is assumed.
u32 expected_levels() {
    int position = 0, projection = 0;
    gx_matrix_stack_levels(&position, &projection);
    return (static_cast<u32>(position) << 8) | (static_cast<u32>(projection) << 13);
}

class Registers : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, which matters because the bodies
    // dereference register addresses directly.
    void SetUp() override { ASSERT_TRUE(io_init()); }
};

struct DivCase {
    const char* name;
    u32 mode;
    // Full 64-bit register contents; the narrower modes use just the low word of an operand.
    u64 numer, denom;
    u64 quotient, remainder;
};

constexpr u64 k64Min = 0x8000000000000000ull;
// Two's complement negation in unsigned arithmetic, so it cannot overflow: neg(7) is
// 0xFFFFFFFFFFFFFFF9.
u64 neg(u64 v) { return ~v + 1; }

TEST_F(Registers, DividerModesAndEdgeCases) {
    // Division by zero gives all ones for a numerator that is not negative and 1 for a negative
    // one, with the numerator as remainder. In mode 0 the smallest value by -1 gives +2^31 in 64
    // bits, without sign extension, while in mode 2 the smallest value wraps to itself. In mode 1
    // the denominator 0x7FFFFFFFE counts as its low word, -2, so -2^40 / -2 = 2^39.
    const DivCase cases[] = {
        {"32/32 truncates toward zero", 0, neg(7), 2, neg(3), neg(1)},
        {"32/32 positive by zero", 0, 5, 0, ~0ull, 5},
        {"32/32 negative by zero", 0, neg(5), 0, 1, neg(5)},
        {"32/32 smallest by -1", 0, 0x80000000u, 0xFFFFFFFFu, 2147483648ull, 0},
        {"32/32 ignores the high words", 0, 0x123456700000007ull, 0xFFFFFFFF00000002ull, 3, 1},
        {"64/32 wide numerator", 1, 1ull << 40, 3, (1ull << 40) / 3, (1ull << 40) % 3},
        {"64/32 denominator sign-extended", 1, neg(1ull << 40), 0x00000007FFFFFFFEull, 1ull << 39, 0},
        {"64/32 by zero", 1, neg(1ull << 40), 0xFFFFFFFF00000000ull, 1, neg(1ull << 40)},
        {"64/64 smallest by -1", 2, k64Min, ~0ull, k64Min, 0},
        {"64/64 wide denominator", 2, 1ull << 40, 1ull << 33, 128, 0},
        {"64/64 remainder takes the numerator's sign", 3, neg(100), 7, neg(14), neg(2)},
        {"64/64 mode 3 like mode 2", 3, 100, neg(7), neg(14), 2},
        {"64/64 positive by zero", 2, 1ull << 50, 0, ~0ull, 1ull << 50},
    };
    for (const DivCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each of these writes runs the divider, the earlier ones partly with the last case's
        // operands. The denominator goes last, so the results read below come from the complete
        // set.
        io_write(0x04000280, c.mode, 2);
        io_write(0x04000290, c.numer, 8);
        io_write(0x04000298, c.denom, 8);
        EXPECT_EQ(io_read(0x040002A0, 8), c.quotient);
        EXPECT_EQ(io_read(0x040002A8, 8), c.remainder);
        EXPECT_EQ(io_read(0x04000280, 2), c.mode) << "DIVCNT reads back as written";
    }
}

TEST_F(Registers, DividerRunsOnTheControlAndOperandStartAddresses) {
    io_write(0x04000290, 40, 8);
    io_write(0x04000298, 8, 8);
    io_write(0x04000280, 0, 2);
    // Fatal on failure, because the check after the high-word write expects this same 5 to be left
    // in place.
    ASSERT_EQ(io_read(0x040002A0, 8), 5u);
    // A write that begins inside an operand's high word does not run the unit.
    io_write(0x04000280, 2, 2);
    // The numerator becomes 2^32 + 40 in the store, but the old quotient stays until something
    // runs the unit.
    io_write(0x04000294, 1, 4);
    EXPECT_EQ(io_read(0x040002A0, 8), 5u);
    io_write(0x04000280, 2, 2);  // writing DIVCNT runs it with the operands as stored
    // (4294967296 + 40) / 8 = 536870917, which proves that the high word had been stored.
    EXPECT_EQ(io_read(0x040002A0, 8), ((1ull << 32) | 40) / 8);
}

struct SqrtCase {
    u32 control;
    u64 param;
    u32 root;
};

TEST_F(Registers, SquareRootRoundsDownInBothWidths) {
    // Control 0 takes the root of the low 32 bits, control 1 of all 64. The case one below (2^32 -
    // 1)^2 catches a plain double-precision root, which would round up to 0xFFFFFFFF.
    const SqrtCase cases[] = {
        {0, 0, 0},
        {0, 24, 4},
        {0, 25, 5},
        {0, 0xFFFFFFFFull, 0xFFFF},
        {0, (1ull << 32) | 16, 4},  // only the low 32 bits count
        {1, ~0ull, 0xFFFFFFFFu},
        {1, 1ull << 62, 1u << 31},
        {1, 0xFFFFFFFE00000001ull, 0xFFFFFFFFu},  // (2^32 - 1)^2
        {1, 0xFFFFFFFE00000000ull, 0xFFFFFFFEu},  // one below it
        {1, (1ull << 32) | 16, 65536},
    };
    for (const SqrtCase& c : cases) {
        SCOPED_TRACE(c.param);
        const u32 runs = io_sqrt_run_count();
        io_write(0x040002B0, c.control, 2);
        io_write(0x040002B8, c.param, 8);
        EXPECT_EQ(io_read(0x040002B4, 4), c.root);
        // The control write and the parameter write each run the unit once; the read in between
        // adds nothing.
        EXPECT_EQ(io_sqrt_run_count(), runs + 2);
    }
}

struct IfCase {
    const char* name;
    u32 address;
    u64 value;
    unsigned size;
    u32 ie_after, if_after;
};

TEST_F(Registers, InterruptFlagsAreAcknowledgedByWritingOnes) {
    // A 1 bit clears its flag and a 0 bit leaves it. 0x00200005 has bits 0, 2 and 21 set: the byte
    // 0x20 at 04000216 is bit 16 + 5 = 21, so 5 remains. The halfword 0x0501 at 04000213 is split
    // by byte: 0x01 replaces the top byte of IE, and 0x05 acknowledges bits 0 and 2 of IF.
    const IfCase cases[] = {
        {"writing 0 leaves IF", 0x04000214, 0, 4, 0x11111111, 0x00200005},
        {"writing all ones clears IF", 0x04000214, 0xFFFFFFFF, 4, 0x11111111, 0},
        {"one bit", 0x04000214, 1, 4, 0x11111111, 0x00200004},
        {"one byte", 0x04000216, 0x20, 1, 0x11111111, 0x00000005},
        {"IE and IF together", 0x04000210, (1ull << 32) | 0xABCD, 8, 0xABCD, 0x00200004},
        {"a halfword across IE and IF", 0x04000213, 0x0501, 2, 0x01111111, 0x00200000},
    };
    for (const IfCase& c : cases) {
        SCOPED_TRACE(c.name);
        *at<u32>(0x04000210) = 0x11111111;
        *at<u32>(0x04000214) = 0x00200005;
        // Both registers were planted through at(), because a write to IF through io_write
        // acknowledges flags instead of setting them.
        io_write(c.address, c.value, c.size);
        EXPECT_EQ(*at<u32>(0x04000210), c.ie_after);
        EXPECT_EQ(*at<u32>(0x04000214), c.if_after);
    }
}

TEST(RegistersFresh, GxstatAfterInitShowsAnIdleEngineAndTheStackLevels) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "io_init");
        // Bits 25 and 26 set, plus the matrix stack levels.
        c.eq_hex(io_read(0x04000600, 4), 0x06000000u | expected_levels(), "GXSTAT");
        c.eq_hex(io_read(0x04000304, 2), 0x820Fu, "POWCNT1");
    });
}

TEST_F(Registers, GxstatKeepsItsStoredBitsAndClearsTheBusyOnes) {
    *at<u32>(0x04000600) = 0xFFFFFFFF;
    // The mask 0xF00080FF names the stored bits 0 to 7, 15 and 28 to 31. The others are worked out
    // anew at each access, so planted ones there vanish.
    EXPECT_EQ(io_read(0x04000600, 4), 0xF00080FFu | 0x06000000u | expected_levels());
    io_write(0x04000600, 0x12345678, 4);
    // 0x12345678 & 0xF00080FF = 0x10000078; with the idle bits this makes 0x16000078, plus the
    // levels.
    EXPECT_EQ(*at<u32>(0x04000600), (0x12345678u & 0xF00080FFu) | 0x06000000u | expected_levels());
    *at<u32>(0x04000600) = 0x00FF0000;  // a byte read of GXSTAT recomputes it too
    // The byte at offset 3 holds bits 24 to 31. None of the planted bits is in the stored mask, so
    // just 0x06 is left.
    EXPECT_EQ(io_read(0x04000603, 1), 0x06u);
    io_gxstat_sync();
    EXPECT_EQ(*at<u32>(0x04000600), 0x06000000u | expected_levels());
}

TEST_F(Registers, AccessesOutsideTheHeldRangesReadZeroAndAreDropped) {
    io_write(0x08000000, 0xFFFF, 2);
    EXPECT_EQ(io_read(0x08000000, 2), 0u);
    // Main memory ends at 02400000, so two of the four bytes lie outside. The whole read gives 0
    // rather than the half that exists.
    EXPECT_EQ(io_read(0x023FFFFE, 4), 0u) << "a read running past main memory";
    *at<u32>(0x06000010) = 0xCAFEF00D;
    EXPECT_EQ(io_read(0x06000010, 4), 0xCAFEF00Du) << "plain ranges read their bytes";
    io_write(0x06000010, 0x1122334455667788ull, 8);
    EXPECT_EQ(*at<u64>(0x06000010), 0x1122334455667788ull);
}

struct SpanCase {
    u32 address, length;
    bool backed;
};

TEST_F(Registers, SpanChecksFollowTheHeldRanges) {
    // A span must lie wholly in held memory. Length 0 fails even at a held base, and 0xFFFFFFF0 +
    // 0x20 would wrap around to 0x10 in 32 bits, so the end must not be computed carelessly.
    const SpanCase cases[] = {
        {0x02000000, 0x400000, true},  {0x023FFFFF, 2, false},     {0x05000000, 0x800, true},
        {0x050007FF, 2, false},        {0x04000000, 0, false},     {0xFFFFFFF0, 0x20, false},
        {0x027FF000, 0x1000, true},    {0x027FEFFF, 2, false},     {0x08000000, 4, false},
        {0x06000000, 0x900000, true},  {0x07000000, 0x801, false}, {0x04001FFC, 4, true},
    };
    for (const SpanCase& c : cases) EXPECT_EQ(io_span_is_backed(c.address, c.length), c.backed) << std::hex << c.address;
}

// Returning false hands the read back to the register layer, which then picks the fallback itself.
bool hook_read(u32 address, unsigned, u64* value) {
    if (address & 1) return false;  // odd addresses decline
    *value = 0x1234;
    return true;
}
u32 g_written_address = 0;
u64 g_written_value = 0;
unsigned g_written_size = 0;
// Keeps the last call in globals, since a plain function pointer carries no state of its own.
void hook_write(u32 address, u64 value, unsigned size) {
    g_written_address = address;
    g_written_value = value;
    g_written_size = size;
}
bool decline(u32, unsigned, u64*) { return false; }

TEST(Hooks, HandlersAnswerDeclineAndRefuse) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "io_init");
        c.expect(io_hook_register(0x04000100, 0x04000104, hook_read, hook_write), "first row");
        c.expect(io_hook_register(0x04100100, 0x04100104, decline, nullptr), "a row outside the block (not one the card unit holds)");
        c.eq_hex(io_read(0x04000100, 4), 0x1234, "answered read");
        *at<u8>(0x04000101) = 0x77;
        c.eq_hex(io_read(0x04000101, 1), 0x77, "declined read in the register block reads the store");
        c.eq_hex(io_read(0x04100100, 4), 0, "declined read outside the register block");
        io_write(0x04000100, 0xA5A5, 2);
        // The handler does not replace the store: the value must be both in memory and in the
        // recorded call.
        c.eq_hex(*at<u16>(0x04000100), 0xA5A5, "a hooked write inside the block is stored");
        c.eq_hex(g_written_address, 0x04000100, "handler address");
        c.eq_hex(g_written_value, 0xA5A5, "handler value");
        c.eq(g_written_size, 2u, "handler size");
        io_write(0x04100100, 5, 4);  // no write handler, no store: nothing happens
        c.expect(io_hook_find(0x04000103) != nullptr, "find inside");
        c.expect(io_hook_find(0x04000104) == nullptr, "the end is exclusive");

        // Capturing starts before the refusals, as their messages are checked further down.
        StderrCapture err;
        c.expect(!io_hook_register(0x04000200, 0x04000200, hook_read, nullptr), "empty");
        c.expect(!io_hook_register(0x04000300, 0x04000200, hook_read, nullptr), "reversed");
        c.expect(!io_hook_register(0x04000103, 0x04000108, hook_read, nullptr), "one shared byte");
        // Fill the table (rows registered by other units may already be there).
        u32 filled = 0;
        // Eight rows fit in all and two are taken, so at most six succeed here. The bound of 8
        // ends the loop even if the table never refuses, and the rows, 16 bytes each, do not
        // overlap.
        while (filled < 8 && io_hook_register(0x04000800 + 16 * filled, 0x04000810 + 16 * filled, nullptr, nullptr))
            ++filled;
        c.expect(filled >= 1 && filled <= 6, "rows left after the first two");
        c.expect(!io_hook_register(0x04000A00, 0x04000A10, hook_read, nullptr), "ninth");
        // Neither refused row may be found afterwards.
        c.expect(io_hook_find(0x04000A00) == nullptr && io_hook_find(0x04000200) == nullptr,
                 "refusals leave the table as it was");
        const std::string text = err.text();
        c.contains(text,
                   "[io] hook [04000200,04000200) REFUSED: empty range\n"
                   "[io] hook [04000300,04000200) REFUSED: empty range\n"
                   "[io] hook [04000103,04000108) REFUSED: overlaps [04000100,04000104)\n",
                   "refusal lines");
        // Checked apart from the lines above, because the loop's own last try may already have
        // printed a refusal in between.
        c.contains(text, "[io] hook [04000a00,04000a10) REFUSED: the table is full\n", "full table line");
    });
}

}  // namespace
