// The DMA channels: what a request copies or fills for each form of its control
// word, the channel's registers after it, and the end interrupt that runs the
// channel's row once its gate is open.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "hal/threads/dma.h"
#include "hal/threads/irq.h"
#include "hosting/p32.h"
#include "qvo/io/io.h"
#include "tests/support/thread_child.h"

namespace dma_cases {

constexpr int kNoRegisters = 15;

u32 dma_reg(u32 address, unsigned size = 4) { return static_cast<u32>(io_read(address, size)); }
void dma_set_reg(u32 address, u32 value, unsigned size = 4) { io_write(address, value, size); }

#define REQUIRE_DMA_REGISTERS(out)                  \
    do {                                        \
        if (!child_registers_ready()) {         \
            (out).ok[kNoRegisters] = true; \
            return;                             \
        }                                       \
    } while (0)

// Static storage of the non-PIE test program lies below 4 GiB: DMA addresses.
u16 g_dma_source[8];
u16 g_dma_destination[8];

u32 dma_address_of(const void* p) { return p32_narrow(p); }

struct TransferCase {
    const char* name;
    u32 control;           // the unit, the count and the address modes; enable added
    u16 expected[8];       // the destination's halfwords after the request
};
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class DmaTransfer : public ::testing::TestWithParam<TransferCase> {};

TEST_P(DmaTransfer, CopiesAsTheControlWordAsks) {
    static u32 control;
    control = GetParam().control | 0x80000000u;
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_DMA_REGISTERS(out);
        for (u16 i = 0; i < 8; ++i) {
            g_dma_source[i] = static_cast<u16>(0x1100 + i);
            g_dma_destination[i] = 0xEEEE;
        }
        DmaRequest(1, dma_address_of(g_dma_source), dma_address_of(g_dma_destination), control);
        for (int i = 0; i < 8; ++i) out.values[i] = g_dma_destination[i];
        out.values[8] = dma_reg(dma_control_register(1));
        out.values[9] = dma_reg(dma_source_register(1));
        out.values[10] = dma_reg(dma_destination_register(1));
        out.values[11] = dma_address_of(g_dma_source);
        out.values[12] = dma_address_of(g_dma_destination);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(o.ok[kNoRegisters]);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(o.values[i], GetParam().expected[i]) << "halfword " << i;
    EXPECT_EQ(o.values[8], GetParam().control) << "the enable bit is clear once done";
    EXPECT_EQ(o.values[9], o.values[11]);
    EXPECT_EQ(o.values[10], o.values[12]);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DmaTransfer,
    ::testing::Values(
        TransferCase{"halfwords_incrementing", 3,
                     {0x1100, 0x1101, 0x1102, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE}},
        TransferCase{"words_incrementing", (1u << 26) | 2,
                     {0x1100, 0x1101, 0x1102, 0x1103, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE}},
        // A fixed source repeats its first unit.
        TransferCase{"halfwords_fixed_source", (2u << 23) | 4,
                     {0x1100, 0x1100, 0x1100, 0x1100, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE}},
        // A fixed destination keeps only the last unit.
        TransferCase{"halfwords_fixed_destination", (2u << 21) | 4,
                     {0x1103, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE}},
        TransferCase{"no_units", 0, {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dma, AFillTakesTheChannelsFillWord) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_DMA_REGISTERS(out);
        std::memset(g_dma_destination, 0, sizeof g_dma_destination);
        dma_set_reg(0x040000E0 + 4 * 2, 0xA5A55A5Au);
        DmaRequest(2, 0x040000E0 + 4 * 2, dma_address_of(g_dma_destination), 0x85000000u | 3);
        for (int i = 0; i < 8; ++i) out.values[i] = g_dma_destination[i];
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(o.ok[kNoRegisters]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(o.values[i], i % 2 ? 0xA5A5u : 0x5A5Au) << "halfword " << i;
    EXPECT_EQ(o.values[6], 0u);
    EXPECT_EQ(o.values[7], 0u);
}

TEST(Dma, ANullAddressIsToldAndDropped) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_DMA_REGISTERS(out);
        dma_set_reg(dma_control_register(0), 0);
        DmaRequest(0, 0, dma_address_of(g_dma_destination), 0x84000001u);
        out.values[0] = dma_reg(dma_control_register(0));
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(o.ok[kNoRegisters]);
    EXPECT_EQ(o.values[0], 0u) << "a dropped request starts nothing";
    EXPECT_NE(run.err.find("[dma] channel 0: 0x00000000 -> "), std::string::npos) << run.err;
}

// The end handler's row: the callback runs once with its user word.
u32 end_callback(void* user) {
    ++g_outcome->values[20];
    g_outcome->values[21] = static_cast<u32>(reinterpret_cast<std::uintptr_t>(user));
    return 0;
}

struct EndCase {
    const char* name;
    bool end_bit;     // the request asks for the end interrupt
    bool gates_open;  // IME and the interrupt-disable flag
    u32 calls;
    u32 if_after;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class DmaEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DmaEnd, TheEndInterruptRunsTheChannelsRow) {
    static EndCase c;
    c = GetParam();
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_DMA_REGISTERS(out);
        g_outcome = &out;
        irq_table_seat();
        dma_set_reg(kRegIe, 0);
        dma_set_reg(kRegIme, c.gates_open ? 1 : 0);
        if (c.gates_open) irq_flag_enable();
        dma_end_handler_set(3, end_callback, reinterpret_cast<void*>(std::uintptr_t{0x5151}));
        out.values[0] = dma_reg(kRegIe) & dma_irq_bit(3);
        const u32 control = 0x84000000u | (c.end_bit ? 0x40000000u : 0) | 2;
        DmaRequest(3, dma_address_of(g_dma_source), dma_address_of(g_dma_destination), control);
        out.values[1] = dma_reg(kRegIf) & dma_irq_bit(3);
        out.values[2] = irq_check_word() & dma_irq_bit(3);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(o.ok[kNoRegisters]);
    EXPECT_EQ(o.values[0], dma_irq_bit(3)) << "the handler enables its interrupt";
    EXPECT_EQ(o.values[20], c.calls);
    if (c.calls) EXPECT_EQ(o.values[21], 0x5151u);
    EXPECT_EQ(o.values[1], c.if_after);
    EXPECT_EQ(o.values[2], c.calls ? dma_irq_bit(3) : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Gates, DmaEnd,
    ::testing::Values(EndCase{"delivered", true, true, 1, 0},
                      // A shut gate leaves the request in IF for a later delivery.
                      EndCase{"gate_shut", true, false, 0, 1u << 11},
                      EndCase{"no_end_interrupt_asked", false, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace dma_cases
