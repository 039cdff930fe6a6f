/*
 * Gathers raw words into complete geometry commands and hands them to gx_geometry_command. FIFO
 * words, sent singly, by block copy or by DMA, are unpacked from packed command words, while port
 * writes carry their opcode in the address. The two paths share one parameter-count table but keep
 * separate half-gathered state between calls, so one can wait mid-command while the other runs.
 * The FIFO stream has no markers: a missing or extra word changes how later words are read, until
 * gx_intake_clear drops the partial state.
 */
#include "render/gx/gx_intake.h"

#include <cstdint>
#include <cstring>

#include "qvo/io/io.h"
#include "render/gx/gx.h"
#include "render/gx/gx_engine.h"

namespace {

constexpr int kMaxParams = 32;
constexpr u32 kIeAddress = 0x04000210;
constexpr u32 kIeGeometryFifo = 1u << 21;

struct FifoUnpacker {
    u8 commands[4] = {};
    int pending = 0;   // 4 while a packed word is worked off, else 0
    int index = 0;     // current command 0..3
    u32 params[kMaxParams] = {};
    int gathered = 0;
};

struct PortGatherer {
    u32 opcode = 0;    // 0 = none
    u32 params[kMaxParams] = {};
    int gathered = 0;
};

struct DmaDoneRow {
    GxDmaDoneHandler handler = nullptr;
    u32 argument = 0;
};

FifoUnpacker g_fifo;
PortGatherer g_port;
GxIntakeCounters g_counters;
const void* g_source_tag = nullptr;
DmaDoneRow g_dma_done[4];
GxFifoIrqHandler g_gxfifo_handler = nullptr;

// Opcodes not listed count as taking one parameter, so an unknown byte in a packed word consumes
// the next FIFO word. The largest count, 32 for 0x34, must not exceed kMaxParams, which sizes the
// gathering buffers.
constexpr int param_count_of(u32 opcode) {
    switch (opcode) {
    case 0x00: case 0x11: case 0x15: case 0x41: return 0;
    case 0x16: case 0x18: return 16;
    case 0x17: case 0x19: return 12;
    case 0x1A: return 9;
    case 0x1B: case 0x1C: return 3;
    case 0x23: return 2;
    case 0x34: return 32;
    case 0x70: return 3;
    case 0x71: return 2;
    default: return 1;
    }
}

struct ParamTable {
    u8 count[256];
    constexpr ParamTable() : count() {
        for (u32 op = 0; op < 256; ++op) count[op] = static_cast<u8>(param_count_of(op));
    }
};
constexpr ParamTable kParams;

bool is_fifo(const void* destination) {
    return reinterpret_cast<std::uintptr_t>(destination) == kGxFifoAddress;
}

// Runs the parameterless commands from the current index on; a packed word is
// done when the index reaches 4.
void fifo_advance() {
    // Stops at the first command that needs parameters, so a word left pending has its index on
    // such a command. Zero bytes used as padding are executed too, as opcode 0x00.
    while (g_fifo.index < 4 && kParams.count[g_fifo.commands[g_fifo.index]] == 0) {
        gx_geometry_command(g_fifo.commands[g_fifo.index], nullptr, 0);
        ++g_fifo.index;
    }
    if (g_fifo.index >= 4) g_fifo.pending = 0;
}

}  // namespace

int gx_param_count(u32 opcode) { return kParams.count[opcode & 0xFF]; }

void gx_write_fifo(u32 word) {
    ++g_counters.fifo_words;
    if (g_fifo.pending == 0) {
        // The lowest byte is the first command. For 0x00002111, 0x11 runs at once and 0x21 waits;
        // the next word is its parameter, after which the two 0x00 bytes run and the packed word
        // is done.
        for (int i = 0; i < 4; ++i) g_fifo.commands[i] = static_cast<u8>(word >> (8 * i));
        g_fifo.pending = 4;
        g_fifo.index = 0;
        g_fifo.gathered = 0;
        fifo_advance();
        return;
    }
    const u32 opcode = g_fifo.commands[g_fifo.index];
    g_fifo.params[g_fifo.gathered++] = word;
    if (g_fifo.gathered < kParams.count[opcode]) return;
    // Reset before executing: the command may itself feed the FIFO.
    const int count = g_fifo.gathered;
    u32 params[kMaxParams];
    std::memcpy(params, g_fifo.params, sizeof(u32) * count);
    g_fifo.gathered = 0;
    ++g_fifo.index;
    gx_geometry_command(opcode, params, count);
    fifo_advance();
}

void gx_write_port(u32 address, u32 value) {
    ++g_counters.port_writes;
    // Ports lie four bytes apart, so the word index gives the opcode: offset 0x440 >> 2 is 0x110,
    // and its low byte is 0x10.
    const u32 opcode = (address >> 2) & 0xFF;
    const int needed = kParams.count[opcode];
    // A parameterless command still passes the written value with count 1 here, whereas the FIFO
    // path passes null and 0.
    if (needed <= 1) {
        gx_geometry_command(opcode, &value, 1);
        return;
    }
    if (opcode != g_port.opcode) {
        // A partial gathering for another port is abandoned.
        g_port.opcode = opcode;
        g_port.gathered = 0;
    }
    if (g_port.gathered < kMaxParams) g_port.params[g_port.gathered++] = value;
    if (g_port.gathered < needed) return;
    u32 params[kMaxParams];
    const int count = g_port.gathered;
    std::memcpy(params, g_port.params, sizeof(u32) * count);
    // Cleared before the command runs, so a port write made from inside it starts a new gathering.
    g_port.opcode = 0;
    g_port.gathered = 0;
    gx_geometry_command(opcode, params, count);
}

void gx_fifo_write(u32 word) { gx_write_fifo(word); }
void gx_port_write(u32 port_address, u32 value) { gx_write_port(port_address, value); }

void gx_set_source_tag(const void* source) { g_source_tag = source; }
const void* gx_source_tag() { return g_source_tag; }

void gx_copy_words(const u32* source, void* destination, u32 count) {
    if (is_fifo(destination)) {
        // The tag is readable through gx_source_tag while the commands fed by this copy execute,
        // and ends as null rather than as its previous value.
        gx_set_source_tag(source);
        for (u32 i = 0; i < count; ++i) gx_write_fifo(source[i]);
        gx_set_source_tag(nullptr);
        return;
    }
    if (count) std::memmove(destination, source, sizeof(u32) * static_cast<std::size_t>(count));
}

void gx_send_mtx33(const u32* source, void* destination) { gx_copy_words(source, destination, 9); }

// Unlike gx_send_mtx33, this sends its FIFO words without setting the source tag.
void gx_send_mtx43(const u32* source, void* destination) {
    if (is_fifo(destination)) {
        for (u32 i = 0; i < 12; ++i) gx_write_fifo(source[i]);
        return;
    }
    std::memmove(destination, source, sizeof(u32) * 12);
}

void gx_dma_copy(u32 channel, const void* source, void* destination, u32 control) {
    // The low 21 bits count words, not bytes. With bit 24 set the source is read once and
    // repeated: 0x01000004 writes four copies of one word.
    const u32 count = control & 0x1FFFFF;
    const bool to_fifo = is_fifo(destination);
    if (control & (1u << 24)) {
        u32 fill;
        std::memcpy(&fill, source, sizeof fill);
        if (!to_fifo) {
            u32* out = static_cast<u32*>(destination);
            for (u32 i = 0; i < count; ++i) out[i] = fill;
            return;
        }
        for (u32 i = 0; i < count; ++i) gx_write_fifo(fill);
    } else {
        gx_copy_words(static_cast<const u32*>(source), destination, count);
        if (!to_fifo) return;
    }
    // Only FIFO transfers get this far. Bit 30 selects the channel's done handler, and the call is
    // counted even if none is registered; otherwise the FIFO handler runs only when its interrupt
    // enable bit is set.
    if (control & (1u << 30)) {
        const DmaDoneRow& row = g_dma_done[channel & 3];
        if (row.handler) row.handler(row.argument);
        ++g_counters.dma_done_calls;
    } else if ((io_read(kIeAddress, 4) & kIeGeometryFifo) && g_gxfifo_handler) {
        ++g_counters.gxfifo_calls;
        g_gxfifo_handler(channel, source, destination, control);
    }
}

void gx_fifo_flush(void* destination) {
    if (!is_fifo(destination)) return;
    // Zeros first fill the parameters of a command still waiting; after that each zero word
    // unpacks as four 0x00 commands.
    for (int i = 0; i < 128; ++i) gx_write_fifo(0);
}

void gx_register_dma_done_handler(u32 channel, GxDmaDoneHandler handler, u32 argument) {
    g_dma_done[channel & 3] = DmaDoneRow{handler, argument};
}

void gx_register_gxfifo_handler(GxFifoIrqHandler handler) { g_gxfifo_handler = handler; }

GxIntakeCounters& gx_intake_counters() { return g_counters; }

bool gx_fifo_pending() { return g_fifo.pending != 0; }

// Counters, registered handlers and the source tag are kept.
void gx_intake_clear() {
    g_fifo.pending = 0;
    g_fifo.index = 0;
    g_fifo.gathered = 0;
    g_port.opcode = 0;
    g_port.gathered = 0;
}
