// The I/O register layer: bring-up from main, the hook table, and io_read /
// io_write, through which the game's register accesses get their side effects.
#include <cstdio>
#include <cstring>

#include "host/settings/env_switch.h"
#include "qvo/io/gx_status.h"
#include "qvo/io/io.h"
#include "qvo/io/ipc_port.h"
#include "qvo/io/math_units.h"
#include "qvo/io/register_audit.h"
#include "render/gx/gx.h"

namespace {

// The block is 0x2000 bytes long and kRegEnd is exclusive: an access counts as inside only if its
// last byte is at 0x04001FFF or below.
constexpr u32 kRegBase = 0x04000000;
constexpr u32 kRegEnd = 0x04002000;
constexpr u32 kGxStat = 0x04000600;
constexpr u32 kIf = 0x04000214;
constexpr u32 kPowCnt1 = 0x04000304;
constexpr u32 kBootWord = 0x027FFC40;
constexpr u32 kGxFifo = 0x04000400;
constexpr u32 kGxPortsBegin = 0x04000440;
constexpr u32 kGxPortsEnd = 0x04000600;
constexpr int kMaxHooks = 8;

u8* g_registers = nullptr;  // the register block, once io_init found it
IoHook g_hooks[kMaxHooks] = {};
int g_hook_count = 0;
u32 g_sqrt_runs = 0;

// The sum is taken in 64 bits. In 32 bits, 0xFFFFFFFC plus 8 would wrap to 4, pass the end test
// and index far outside the block.
bool inside_registers(u32 address, unsigned size) {
    return address >= kRegBase && u64{address} + size <= kRegEnd;
}

// Overlap of two half-open ranges, so a wide access that starts below a register still counts.
// Four bytes at 0x04000212 end at 0x04000216 and therefore touch IF at 0x04000214.
bool touches(u32 address, unsigned size, u32 begin, u32 end) {
    return address < end && begin < u64{address} + size;
}

// The switch is read once, at the first call; a later change to it has no effect in this run.
bool divider_off() {
    static const bool off = switch_nonzero_on("VORNAX_DIV_UNIT_OFF");
    return off;
}

// The inter-processor model's registers, which it may answer before the hooks.
bool ipc_register(u32 address) {
    return (address >= 0x04000180 && address < 0x0400018C) || (address >= 0x04100000 && address < 0x04100004);
}

// A copy of an access's bytes; the usual widths are copied as one word.
void copy_access(void* to, const void* from, unsigned size) {
    switch (size) {
    case 1: std::memcpy(to, from, 1); break;
    case 2: std::memcpy(to, from, 2); break;
    case 4: std::memcpy(to, from, 4); break;
    default: std::memcpy(to, from, size); break;
    }
}

// The register block is held from io_init on; other addresses are looked up
// in the fixed ranges.
u64 load_backed(u32 address, unsigned size) {
    // An unbacked address reads as 0 rather than faulting. The value starts at zero so that a
    // narrow read leaves no stray upper bytes, and size must not exceed the 8 bytes of the value.
    if (!inside_registers(address, size) && !io_span_is_backed(address, size)) return 0;
    u64 value = 0;
    copy_access(&value, reinterpret_cast<const void*>(std::uintptr_t{address}), size);
    return value;
}

void store_backed(u32 address, u64 value, unsigned size) {
    if (!inside_registers(address, size) && !io_span_is_backed(address, size)) return;
    copy_access(reinterpret_cast<void*>(std::uintptr_t{address}), &value, size);
}

// No range check: the address must lie in the block and g_registers must already be set.
u32 reg32(u32 address) {
    u32 v;
    std::memcpy(&v, g_registers + (address - kRegBase), sizeof v);
    return v;
}

void set_reg32(u32 address, u32 value) { std::memcpy(g_registers + (address - kRegBase), &value, sizeof value); }

// GXSTAT keeps its stored bits 0-7, 15 and 28-31, shows the matrix stack levels
// in bits 8-13, reports the command FIFO as empty and the engine as idle.
void gxstat_refresh() {
    int position = 0, projection = 0;
    gx_matrix_stack_levels(&position, &projection);
    // With stored bits 0, position level 3 and projection level 1, the word becomes 0x300 + 0x2000
    // + 0x06000000 = 0x06002300.
    const u32 old = reg32(kGxStat);
    const u32 value = (old & 0xF00080FFu) | (static_cast<u32>(position & 0x1F) << 8) |
                      (static_cast<u32>(projection & 1) << 13) | (1u << 25) | (1u << 26);
    if (value != old) set_reg32(kGxStat, value);
}

// A write that overlaps IF: bytes on IF acknowledge (clear the bits written as
// 1), the others are stored as written.
void store_acknowledging(u32 address, u64 value, unsigned size) {
    // Byte i of the value belongs to address + i. A 4-byte write of 0x00050001 at 0x04000212
    // stores 01 00 below IF, then clears bits 0 and 2 of IF with the 05.
    for (unsigned i = 0; i < size; ++i) {
        const u32 at = address + i;
        const u8 byte = static_cast<u8>(value >> (8 * i));
        if (at >= kIf && at < kIf + 4)
            g_registers[at - kRegBase] &= static_cast<u8>(~byte);
        else
            store_backed(at, byte, 1);
    }
}

}  // namespace

// Safe to repeat: g_registers is set only after every required row is held, so a failed call
// leaves it null and the next io_read or io_write tries again.
bool io_init() {
    if (g_registers) return true;
    io_reserve_fixed_ranges(2);
    for (int row = 0; row < kIoRangeCount; ++row) {
        if (io_range_held(row)) continue;
        if (kIoRanges[row].required) return false;
        // Reached for row 0 only when the table does not mark it required; the layer then comes up
        // without the whole of main memory.
        if (row == 0) std::fprintf(stderr, "[io] main RAM %08x NOT mapped\n", kIoRanges[0].base);
    }
    // Must precede set_reg32, which writes through this pointer. From here on io_is_ready answers
    // true.
    g_registers = static_cast<u8*>(io_range_held(1));
    // Bits 25 and 26, the same two that gxstat_refresh sets each time.
    set_reg32(kGxStat, 0x06000000);
    const u16 powcnt1 = 0x820F;
    std::memcpy(g_registers + (kPowCnt1 - kRegBase), &powcnt1, sizeof powcnt1);
    const u16 zero = 0;
    std::memcpy(reinterpret_cast<void*>(std::uintptr_t{kBootWord}), &zero, sizeof zero);
    ipc_model_power_on();
    return true;
}

bool io_is_ready() { return g_registers != nullptr; }

bool io_hook_register(u32 begin, u32 end, IoReadHandler read, IoWriteHandler write) {
    const char* refusal = nullptr;
    if (begin >= end) refusal = "empty range";
    else if (g_hook_count == kMaxHooks) refusal = "the table is full";
    if (refusal) {
        std::fprintf(stderr, "[io] hook [%08x,%08x) REFUSED: %s\n", begin, end, refusal);
        return false;
    }
    // Refusing overlaps means that at most one row can match an address, so the order of
    // registration does not matter. Ranges that merely meet, such as [a,b) and [b,c), are
    // accepted.
    for (int i = 0; i < g_hook_count; ++i) {
        const IoHook& row = g_hooks[i];
        if (begin < row.end && row.begin < end) {
            std::fprintf(stderr, "[io] hook [%08x,%08x) REFUSED: overlaps [%08x,%08x)\n", begin, end, row.begin,
                         row.end);
            return false;
        }
    }
    g_hooks[g_hook_count++] = {begin, end, read, write};
    return true;
}

// The pointer leads into the table itself; rows are only appended, so it stays valid.
const IoHook* io_hook_find(u32 address) {
    for (int i = 0; i < g_hook_count; ++i)
        if (g_hooks[i].begin <= address && address < g_hooks[i].end) return &g_hooks[i];
    return nullptr;
}

u64 io_read(u32 address, unsigned size) {
    if (!g_registers && !io_init()) return 0;
    u64 value = 0;
    bool answered = false;
    // The model may decline an access; it then goes on to the hooks like any other.
    if (ipc_register(address)) {
        bool handled = false;
        const u32 v = ipc_read(address, size, &handled);
        if (handled) {
            value = v;
            answered = true;
        }
    }
    if (!answered) {
        const IoHook* hook = io_hook_find(address);
        // When the handler is null or returns false, an access inside the block falls through to
        // the stored bytes, while one outside it reads as 0 without a look at memory.
        if (hook && hook->read && hook->read(address, size, &value)) {
            answered = true;
        } else if (hook && !inside_registers(address, size)) {
            value = 0;
            answered = true;
        }
    }
    if (!answered) {
        // The stack levels change without a register write, so the word is recomputed just before
        // it is loaded.
        if (touches(address, size, kGxStat, kGxStat + 4)) gxstat_refresh();
        value = load_backed(address, size);
    }
    if (ppu_audit_enabled()) ppu_audit_io_hit(address, static_cast<u32>(value), size, false);
    return value;
}

void io_write(u32 address, u64 value, unsigned size) {
    if (!g_registers && !io_init()) return;
    if (ppu_audit_enabled()) ppu_audit_io_hit(address, static_cast<u32>(value), size, true);
    if (ipc_register(address) && ipc_write(address, static_cast<u32>(value), size)) return;
    if (const IoHook* hook = io_hook_find(address)) {
        // Stored before the handler runs, so the handler finds the new bytes in the block. Outside
        // the block the handler alone receives the value.
        if (inside_registers(address, size)) store_backed(address, value, size);
        if (hook->write) hook->write(address, value, size);
        return;
    }
    if (touches(address, size, kIf, kIf + 4)) {
        store_acknowledging(address, value, size);
        return;
    }
    // The store comes before the switch because the maths units take their operands from the
    // block, not from the value passed here.
    store_backed(address, value, size);
    switch (address) {
    case kRegBase + kDivCnt:
    case kRegBase + kDivNumer:
    case kRegBase + kDivDenom:
        // With the switch on, the operands are still stored but the result registers keep their
        // old contents.
        if (!divider_off()) run_divider(g_registers);
        break;
    case kRegBase + kSqrtCnt:
    case kRegBase + kSqrtParam:
    case kRegBase + kSqrtParam + 4:
        // A 64-bit operand written as two words runs the unit twice; the second result replaces
        // the first, and the count rises by two.
        run_sqrt(g_registers);
        ++g_sqrt_runs;
        break;
    case kGxFifo:
        gx_fifo_write(static_cast<u32>(value));
        break;
    default:
        if (address >= kGxPortsBegin && address < kGxPortsEnd) gx_port_write(address, static_cast<u32>(value));
        break;
    }
    // The plain store above also overwrote the computed bits; this puts them back. Writing 0 with
    // both levels at 0 leaves 0x06000000.
    if (touches(address, size, kGxStat, kGxStat + 4)) gxstat_refresh();
}

void io_gxstat_sync() {
    if (!g_registers && !io_init()) return;
    gxstat_refresh();
}

u32 io_sqrt_run_count() { return g_sqrt_runs; }
