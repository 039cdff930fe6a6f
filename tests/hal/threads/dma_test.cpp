// The DMA channels: what a request copies or fills for each form of its control
// word, the channel's registers after it, and the end interrupt that runs the
// channel's row once its gate is open.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>

#include "fixtures.h"
#include "hal/threads/dma.h"
#include "hal/threads/irq.h"
#include "hosting/p32.h"
#include "platform/fixed_memory.h"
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

// A transfer either side of which is not held memory all along (address 0, a
// page unmapped or reserved without access, a span that runs past its mapping
// or wraps past the top of the address space) is told in one line and
// dropped: nothing is copied and the channel starts nothing. A span that ends
// exactly where its mapping ends is carried out.
struct DropCase {
    const char* name;
    int source, destination;  // a kPlace below
    u32 control;              // enable added
    bool dropped;
};
enum Place { kHeld, kNull, kUnmapped, kNoAccess, kLastUnitsOfPage, kTop };
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DmaDrop : public ::testing::TestWithParam<DropCase> {};

TEST_P(DmaDrop, OnlyHeldSpansAreCarriedOut) {
    static DropCase c;
    c = GetParam();
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_DMA_REGISTERS(out);
        // Two pages, the second unmapped again; two more reserved with no access.
        const std::size_t page = page_size();
        u8* pages = static_cast<u8*>(low_map(2 * page));
        if (!pages || !fixed_release(reinterpret_cast<std::uintptr_t>(pages) + page, page)) return;
        u8* locked = static_cast<u8*>(low_map(page));
        if (!locked || !mem_protect(locked, page, MemProt::None)) return;
        for (u16 i = 0; i < 8; ++i) {
            g_dma_source[i] = static_cast<u16>(0x2200 + i);
            g_dma_destination[i] = 0xEEEE;
        }
        std::memset(pages, 0x77, page);
        const auto at = [&](int place, u16* held) -> u32 {
            switch (place) {
            case kNull: return 0;
            case kUnmapped: return p32_narrow(pages + page);
            case kNoAccess: return p32_narrow(locked);
            case kLastUnitsOfPage: return p32_narrow(pages + page - 8);
            case kTop: return 0xFFFFFFF8u;
            default: return p32_narrow(held);
            }
        };
        dma_set_reg(dma_control_register(3), 0);
        DmaRequest(3, at(c.source, g_dma_source), at(c.destination, g_dma_destination), c.control | 0x80000000u);
        out.values[0] = dma_reg(dma_control_register(3));
        out.values[1] = g_dma_destination[0];
        out.values[2] = pages[page - 8];
        out.ok[0] = true;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(o.ok[kNoRegisters]);
    ASSERT_TRUE(o.ok[0]) << "the pages were not made\n" << run.err;
    const bool told = run.err.find("[dma] channel 3: ") != std::string::npos &&
                      run.err.find("lies outside held memory; dropped\n") != std::string::npos;
    EXPECT_EQ(told, c.dropped) << run.err;
    if (c.dropped) {
        EXPECT_EQ(o.values[0], 0u) << "a dropped request starts nothing";
        EXPECT_EQ(o.values[1], 0xEEEEu) << "nothing reached the destination";
        EXPECT_EQ(o.values[2], 0x77u);
    } else {
        EXPECT_EQ(o.values[0], c.control) << "carried out, the enable bit clear";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spans, DmaDrop,
    ::testing::Values(DropCase{"null_source", kNull, kHeld, 1, true},
                      DropCase{"null_destination", kHeld, kNull, 1, true},
                      DropCase{"unmapped_source", kUnmapped, kHeld, 4, true},
                      DropCase{"no_access_destination", kHeld, kNoAccess, 4, true},
                      // Eight bytes are left in the page: four halfwords fit, five do not.
                      DropCase{"source_ends_with_its_page", kLastUnitsOfPage, kHeld, 4, false},
                      DropCase{"source_runs_past_its_page", kLastUnitsOfPage, kHeld, 5, true},
                      DropCase{"destination_runs_past_its_page", kHeld, kLastUnitsOfPage, (1u << 26) | 3, true},
                      // A fixed destination touches one unit however many are sent.
                      DropCase{"fixed_destination_at_the_page_end", kHeld, kLastUnitsOfPage, (2u << 21) | 8, false},
                      DropCase{"wraps_past_the_top", kTop, kHeld, (1u << 26) | 4, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Memory the platform did not reserve can be unmapped by others (the C
// library, another library) without the platform's count of changes moving:
// a page a transfer was carried out into, unmapped so, takes no second one,
// however the map was last read.
TEST(DmaHeldMemory, APageUnmappedOutsideThePlatformsCallsTakesNoTransfer) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_DMA_REGISTERS(out);
        const std::size_t page = page_size();
        void* mapped = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (mapped == MAP_FAILED) return;
        u16* held = static_cast<u16*>(mapped);
        for (u16 i = 0; i < 8; ++i) g_dma_source[i] = static_cast<u16>(0x3300 + i);
        const u64 changes = memory_map_changes();
        DmaRequest(3, p32_narrow(g_dma_source), p32_narrow(held), 4u | 0x80000000u);
        out.values[0] = held[3];
        munmap(mapped, page);  // not through the platform's calls
        out.values[1] = memory_map_changes() == changes;
        DmaRequest(3, p32_narrow(g_dma_source), p32_narrow(held), 4u | 0x80000000u);
        out.ok[0] = true;
    });
    ASSERT_FALSE(o.ok[kNoRegisters]);
    ASSERT_EQ(run.exit_code, 0) << "the second transfer reached the unmapped page\n" << run.err;
    ASSERT_TRUE(o.ok[0]) << run.err;
    EXPECT_EQ(o.values[0], 0x3303u) << "the first transfer was carried out";
    EXPECT_EQ(o.values[1], 1u) << "the count did not move";
    EXPECT_NE(run.err.find("lies outside held memory; dropped\n"), std::string::npos) << run.err;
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
