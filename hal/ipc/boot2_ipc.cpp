// The inter-processor FIFO model: IPCSYNC with the start-up handshake, IPCFIFOCNT
// derived from the two queues, the send and receive ports, delivery of due words
// into the game's receive handler, and the bounded-spin guard that ends a run
// whose IPCSYNC poll can never converge.
#include "hal/ipc/boot2_ipc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "hal/memory/console_words.h"
#include "hosting/image_band.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "src/system/pxi.h"

namespace {

// The reads of IPCSYNC allowed after a write when VORNAX_IPC_SPIN_CAP is unset, zero or not a
// number.
constexpr unsigned long kDefaultSpinCap = 100000;

// A ring of 16 words: head is the slot of the oldest word and count the number held, so a new word
// goes to (head + count) % 16; with head 14 and count 3 that is slot 1. Neither push nor pop
// checks its bounds, so callers make sure of room or of a word first: a push on a full ring would
// overwrite the oldest word and leave count at 17.
struct Queue {
    PxiWord words[kIpcQueueWords];
    unsigned head;
    unsigned count;

    bool empty() const { return count == 0; }
    bool full() const { return count >= kIpcQueueWords; }
    void push(PxiWord word) {
        words[(head + count) % kIpcQueueWords] = word;
        ++count;
    }
    PxiWord pop() {
        PxiWord word = words[head];
        head = (head + 1) % kIpcQueueWords;
        --count;
        return word;
    }
};

// What the registers and the two FIFOs hold, as the game sees them: kept in
// the image so that a savestate carries them.
struct IpcHardware {
    u32 arm9_output;
    u32 sync_written;   // & 0x6000
    // The far side's four bits, which start at 8 and count down during the handshake.
    u32 arm7_output;
    u32 fifocnt_written;  // & 0x8404
    // Stays set until the game acknowledges it by writing kFifoError to IPCFIFOCNT.
    bool error;
    bool sync_done;
    Queue receive;  // ARM7 -> ARM9
    // Handed out again when the game reads an empty receive FIFO.
    PxiWord last_received;
    Queue send;     // ARM9 -> ARM7
};
VX_IMAGE_BAND_OBJECT(IpcHardware, vornax_band_ipc_fifo, 176);
IpcHardware& hw() { return vornax_band_ipc_fifo; }

// The host's side of the model: its switches, the second processor's model and
// the delivery into the game's receive handler it wires at power-on (the same
// in every process of a build), the spin guard and the log's counters.
struct IpcModel {
    bool powered;
    bool enabled;
    unsigned long spin_cap;
    u64 sync_steps;
    u64 sync_reads;
    // Goes back to 0 on a write to IPCSYNC; passing spin_cap ends the run.
    unsigned long reads_since_write;
    void (*delivery)();
    // True while the game's handler runs, so that a push made from inside it queues its word
    // without entering the handler again.
    bool delivering;
    const ProcessorModel* model;
    u64 sends, receives, pushes, deliveries, nak_pushes, errors;
};
IpcModel g = {};

// Off when the value begins with '0', so "0" and "01" both disable the model; unset or anything
// else leaves it on. The variable is read once, and later changes to it have no effect.
bool model_switch() {
    static const bool on = [] {
        const char* v = env_get("VORNAX_IPC_MODEL");
        return !(v && v[0] == '0');
    }();
    return on;
}

// Base 0 accepts decimal, hexadecimal and octal: "0x100" gives 256 reads and "010" gives 8.
unsigned long spin_cap_from_env() {
    const char* v = env_get("VORNAX_IPC_SPIN_CAP");
    unsigned long cap = v ? std::strtoul(v, nullptr, 0) : 0;
    return cap == 0 ? kDefaultSpinCap : cap;
}

// The ARM9's output sits in bits 8-11, the ARM7's in bits 0-3, and bits 13-14 return what the game
// last wrote. With the ARM9 at 7 and the ARM7 at 6 the value is 0x0706.
u32 sync_value() { return ((hw().arm9_output & 0xF) << 8) | (hw().sync_written & 0x6000) | (hw().arm7_output & 0xF); }

// The enable and the two interrupt bits are stored; the empty, full and error bits are worked out
// at the call, so they cannot disagree with the queues. Enabled with the receive interrupt and
// with both FIFOs empty, the value is 0x8400 + 0x0001 + 0x0100 = 0x8501.
u32 fifocnt_value() {
    u32 value = hw().fifocnt_written & 0x8404;
    if (hw().send.empty()) value += kFifoSendEmpty;
    if (hw().send.count > 15) value += kFifoSendFull;
    if (hw().receive.empty()) value |= kFifoRecvEmpty;
    if (hw().receive.count > 15) value |= kFifoRecvFull;
    if (hw().error) value |= kFifoError;
    return value;
}

// The backing store of the two registers follows every change, so a plain read
// of the register block sees what the model would answer.
bool registers_held() { return io_range_held(1) != nullptr; }
bool shared_block_held() { return io_range_held(5) != nullptr; }

void refresh() {
    // Without the register block the two stores below would touch memory the host does not hold;
    // the model still answers through ipc_read.
    if (!registers_held()) return;
    *reinterpret_cast<volatile u16*>(std::uintptr_t{kRegIpcSync}) = static_cast<u16>(sync_value());
    *reinterpret_cast<volatile u16*>(std::uintptr_t{kRegIpcFifoCnt}) = static_cast<u16>(fifocnt_value());
}

// Calls the handler once however many words wait; the handler takes them by reading the receive
// port. A word still queued afterwards stays there until a later push or IPCFIFOCNT write comes
// through here.
void deliver() {
    if (g.delivering || !g.delivery) return;
    // Both bits are needed: with the enable bit alone (0x8000) words collect in the receive FIFO
    // and the handler is not called.
    if ((hw().fifocnt_written & (kFifoEnable | kFifoRecvIrq)) != (kFifoEnable | kFifoRecvIrq)) return;
    if (hw().receive.empty()) return;
    ++g.deliveries;
    g.delivering = true;
    g.delivery();
    g.delivering = false;
}

u32 flag_of(PxiWord word) { return (word & kPxiNoHandler) ? 1u : 0u; }

[[noreturn]] void spin_guard() {
    std::fprintf(stderr,
                 "[ipc] BOUNDED-SPIN GUARD: %lu reads of IPCSYNC with no handshake progress. The ARM7 model is %s. src/func_0205bad8 cannot converge without it and would spin here forever.\n",
                 g.spin_cap, g.enabled ? "attached but silent" : "DISABLED (VORNAX_IPC_MODEL=0)");
    // The census comes before the exit so that the counters reach the log, and std::exit also runs
    // registered exit functions such as arm7_census_at_exit.
    ipc_census("spin-guard");
    std::fflush(stderr);
    std::fflush(stdout);
    std::exit(23);
}

void sync_write(u32 value) {
    // A write counts as progress for the spin guard even when the handshake does not advance.
    g.reads_since_write = 0;
    hw().sync_written = value & 0x6000;
    hw().arm9_output = (value >> 8) & 0xF;
    if (!hw().sync_done) {
        ++g.sync_steps;
        // The ARM7 steps down by one when the game echoes its value, and goes to 7 when the value
        // differs. Echoing 8, 7 and so on down to 0 takes nine writes; the last, 0 against 0,
        // gives -1 and ends the handshake.
        int next = hw().arm9_output == hw().arm7_output ? int(hw().arm7_output) - 1 : 7;
        if (next < 0) {
            // The ARM7's output stays at 0 from here on, and later writes change just the game's
            // own half of the register.
            hw().sync_done = true;
            ipc_log("sync complete after %lu steps, %lu reads", static_cast<unsigned long>(g.sync_steps),
                    static_cast<unsigned long>(g.sync_reads));
        } else {
            hw().arm7_output = static_cast<u32>(next);
        }
    }
    refresh();
}

// Send-clear and the error acknowledgement are commands, not stored bits: the mask 0x8404 drops
// them, and they act on the send queue and the error flag instead.
void fifocnt_write(u32 value) {
    hw().fifocnt_written = value & 0x8404;
    if (value & kFifoSendClear) hw().send = Queue{};
    if (value & kFifoError) hw().error = false;
    ipc_log("IPCFIFOCNT <- 0x%04x  (enable %u, recv-irq %u, send-irq %u%s%s)", value & 0xFFFF,
            (value & kFifoEnable) ? 1u : 0u, (value & kFifoRecvIrq) ? 1u : 0u, (value & kFifoSendIrq) ? 1u : 0u,
            (value & kFifoSendClear) ? ", send-clear" : "", (value & kFifoError) ? ", error-ack" : "");
    refresh();
    // Words pushed before the game enabled the FIFO and its receive interrupt can become due
    // through this write.
    deliver();
}

// A word sent while the FIFO is disabled or full is lost, not held for later; the full case raises
// the error bit, the disabled case does not. With a model attached the queue drains within the
// call; with none, the 17th word is refused.
void fifo_send(PxiWord word) {
    ++g.sends;
    if (!(hw().fifocnt_written & kFifoEnable)) {
        ipc_log("send 0x%08x DROPPED: the FIFO is not enabled", word);
        return;
    }
    if (hw().send.full()) {
        hw().error = true;
        ++g.errors;
        ipc_log("send 0x%08x REFUSED: send FIFO full", word);
        refresh();
        return;
    }
    ipc_log("ARM9 -> ARM7  tag %2u flag %u data 0x%07x  (word 0x%08x)", pxi_word_tag(word), flag_of(word),
            pxi_word_data(word), word);
    hw().send.push(word);
    refresh();
    if (g.model && g.model->on_word) {
        // The word leaves the queue and the registers are refreshed before the model sees it,
        // because on_word may push an answer, which can run the game's handler and come back into
        // fifo_send before this call returns.
        PxiWord oldest = hw().send.pop();
        refresh();
        g.model->on_word(oldest);
    }
}

// Reading an empty FIFO sets the error bit and repeats the last word taken, or gives 0 when none
// has been taken since the reset.
PxiWord fifo_receive() {
    if (hw().receive.empty()) {
        hw().error = true;
        ++g.errors;
        refresh();
        return hw().last_received;
    }
    PxiWord word = hw().receive.pop();
    ++g.receives;
    hw().last_received = word;
    ipc_log("ARM9 <- ARM7  tag %2u flag %u data 0x%07x  (word 0x%08x)", pxi_word_tag(word), flag_of(word),
            pxi_word_data(word), word);
    refresh();
    return word;
}

// The model and the delivery survive because they are wiring, not state. The switches are cleared
// with the rest, so power_on has to set powered, enabled and spin_cap again.
void reset_state() {
    const ProcessorModel* model = g.model;
    void (*delivery)() = g.delivery;
    g = IpcModel{};
    g.model = model;
    g.delivery = delivery;
    hw() = IpcHardware{};
    // The value the countdown in sync_write starts from.
    hw().arm7_output = 8;
}

void power_on() {
    g.powered = true;
    g.spin_cap = spin_cap_from_env();
    g.enabled = model_switch();
    // With the model off neither reset_state nor the model's power_on runs; spin_cap is already
    // set, so the guard in ipc_read still works.
    if (!g.enabled) {
        std::fprintf(stderr,
                     "[ipc] model DISABLED (VORNAX_IPC_MODEL=0): IPCSYNC and the FIFOs fall through to the mapped window and no ARM7 answers. The bounded-spin guard is armed at %lu reads.\n",
                     g.spin_cap);
        if (g.model && g.model->started) g.model->started();
        return;
    }
    // reset_state zeroes spin_cap, so the value read above is carried across it.
    unsigned long cap = g.spin_cap;
    reset_state();
    g.powered = true;
    g.enabled = true;
    g.spin_cap = cap;
    // These are the values the model itself gives right after the reset: 8 for IPCSYNC and 0x0101,
    // both FIFOs empty, for IPCFIFOCNT.
    if (registers_held()) {
        *reinterpret_cast<volatile u16*>(std::uintptr_t{kRegIpcSync}) = 8;
        *reinterpret_cast<volatile u16*>(std::uintptr_t{kRegIpcFifoCnt}) = static_cast<u16>(fifocnt_value());
    }
    if (!g.model) {
        ipc_log("no ARM7 model attached: the registers are modelled but nothing answers them");
        return;
    }
    ipc_log("ARM7 model '%s' powering on", g.model->name);
    // Has to follow the reset, which would wipe any word the model pushes while powering on.
    g.model->power_on();
    refresh();
    if (g.model->started) g.model->started();
}

}  // namespace

bool ipc_log_enabled() {
    static const bool on = switch_nonzero_on("VORNAX_IPC_LOG");
    return on;
}

// A message longer than 511 characters is cut. With the log off nothing is formatted, though the
// caller's arguments have been evaluated by then.
void ipc_log(const char* format, ...) {
    if (!ipc_log_enabled()) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "[ipc] %s\n", line);
}

// A refused model leaves the one attached before in place. The started function may be null, so it
// is not asked for.
bool ipc_model_attach(const ProcessorModel* model) {
    if (!model || !model->power_on || !model->on_word) return false;
    g.model = model;
    return true;
}

// A second call does nothing, so the queues and the handshake of a running game survive it.
void ipc_model_power_on() {
    if (g.powered) return;
    power_on();
}

// A false *handled leaves the access to the caller. Reading the receive port takes a word out of
// the FIFO, so it must be done once per word; that port is claimed even with the model off, and
// then gives 0.
u32 ipc_read(u32 address, unsigned width, bool* handled) {
    *handled = false;
    if (address == kRegIpcFifoRecv && width == 4) {
        *handled = true;
        return g.enabled ? fifo_receive() : 0;
    }
    if (address == kRegIpcSync && width == 2) {
        ++g.sync_reads;
        // Counted before the test of enabled, so that polling without a model is stopped too. With
        // the default cap, the 100001st read since the last write ends the run.
        if (++g.reads_since_write > g.spin_cap) spin_guard();
        if (!g.enabled) return 0;
        *handled = true;
        return sync_value();
    }
    if (address == kRegIpcFifoCnt && width == 2 && g.enabled) {
        *handled = true;
        return fifocnt_value();
    }
    return 0;
}

// True means the write has been dealt with. Writes to the receive port are swallowed at any width,
// model on or off; the other ports need the model on and their exact width, 2 for the two
// registers and 4 for the send port.
bool ipc_write(u32 address, u32 value, unsigned width) {
    if (address == kRegIpcFifoRecv) return true;
    if (!g.enabled) return false;
    if (address == kRegIpcSync && width == 2) {
        sync_write(value);
        return true;
    }
    if (address == kRegIpcFifoCnt && width == 2) {
        fifocnt_write(value);
        return true;
    }
    if (address == kRegIpcFifoSend && width == 4) {
        fifo_send(value);
        return true;
    }
    return false;
}

// A word that finds 16 waiting is dropped and the error bit set. Otherwise it is queued before
// deliver runs, so the game's handler may read it and send words of its own before this returns.
void arm7_push(PxiWord word) {
    if (hw().receive.full()) {
        hw().error = true;
        ++g.errors;
        ipc_log("ARM7 push 0x%08x REFUSED: receive FIFO full", word);
        refresh();
        return;
    }
    hw().receive.push(word);
    ++g.pushes;
    if (word & kPxiNoHandler) ++g.nak_pushes;
    refresh();
    deliver();
}

void ipc_set_delivery(void (*callback)()) { g.delivery = callback; }

// The registers and queues live in the image and come back with it; the copy in the register block
// has to be derived from them again.
void ipc_after_restore() { refresh(); }

IpcCounters ipc_counters() {
    // Filled by position, so the order here must match the fields of IpcCounters.
    return IpcCounters{g.sends,      g.receives,   g.pushes,     g.deliveries, g.nak_pushes,
                       g.errors,     g.sync_steps, g.sync_reads, hw().sync_done};
}

void ipc_census(const char* label) {
    // The two claimed-tag words are read when the shared block is held; otherwise the line shows 0
    // for both.
    const bool shared = shared_block_held();
    std::fprintf(stderr,
                 "[ipc:%s] sync=%s steps=%lu reads=%lu send=%lu recv=%lu push=%lu rx=%lu nak=%lu err=%lu fifocnt=0x%04x arm7flags=0x%08x arm9flags=0x%08x\n",
                 label ? label : "-", hw().sync_done ? "done" : "PENDING", static_cast<unsigned long>(g.sync_steps),
                 static_cast<unsigned long>(g.sync_reads), static_cast<unsigned long>(g.sends),
                 static_cast<unsigned long>(g.receives), static_cast<unsigned long>(g.pushes),
                 static_cast<unsigned long>(g.deliveries), static_cast<unsigned long>(g.nak_pushes),
                 static_cast<unsigned long>(g.errors), fifocnt_value(), shared ? console_word(kArm7ClaimedTags) : 0u,
                 shared ? console_word(kArm9ClaimedTags) : 0u);
}

namespace {
// ipc_record_place indexes this table by the enum value, so the rows must keep the enum's order;
// the assertion below checks just their number. The wireless parts lie end to end from 0 to 0x2D24
// and the channel-8 buffer starts at 0x3000, so enlarging a part that has a neighbour right behind
// it means moving the parts after it.
constexpr IpcRecordOwner kIpcRecordOwners[] = {
    {IpcRecord::Channel8Buffer, "the channel-8 buffer (src/system/pxi)", 0x3000, kPxiCh8BufferBytes},
    {IpcRecord::WirelessWork, "the wireless work area (src/wireless)", 0x0000, 0x1300},
    {IpcRecord::WirelessParentParam, "the wireless parent parameters (src/wireless)", 0x1300, 0x40},
    {IpcRecord::WirelessScratch, "the wireless 32-byte block (src/wireless)", 0x1340, 0x20},
    {IpcRecord::WirelessConnectTarget, "the wireless connect target (src/wireless)", 0x1360, 0xC0},
    {IpcRecord::WirelessMpUnit, "the MP unit (src/wireless)", 0x1420, 0x420},
    {IpcRecord::WirelessReceive, "the MP receive buffer (src/wireless)", 0x1840, 0x100},
    {IpcRecord::WirelessMpSend, "the MP send buffer (src/wireless)", 0x1940, 0x220},
    {IpcRecord::WirelessMpReceive, "the MP radio receive buffer (src/wireless)", 0x1B60, 0x480},
    {IpcRecord::WirelessCommands, "the wireless command buffers (src/wireless)", 0x1FE0, 0xA00},
    {IpcRecord::WirelessReplyStaging, "the staged wireless reply (hal/online)", 0x29E0, 0x100},
    {IpcRecord::WirelessPortStaging, "the staged port-receive record (hal/online)", 0x2AE0, 0x40},
    {IpcRecord::WirelessWideReceive, "the wide MP receive buffer (hal/online)", 0x2B20, 0x204},
};
static_assert(std::size(kIpcRecordOwners) == static_cast<std::size_t>(IpcRecord::Count));
}  // namespace

const IpcRecordOwner* ipc_record_owners(int* count) {
    *count = static_cast<int>(std::size(kIpcRecordOwners));
    return kIpcRecordOwners;
}

bool ipc_record_table_check(const IpcRecordOwner* owners, int count) {
    bool sound = true;
    for (int i = 0; i < count; ++i) {
        const IpcRecordOwner& a = owners[i];
        // Testing the offset first keeps the subtraction from wrapping below zero. A part at
        // 0x3000 may hold at most 0x1000 bytes.
        if (a.offset > kIpcRecordPageBytes || a.bytes > kIpcRecordPageBytes - a.offset) {
            sound = false;
            std::fprintf(stderr, "[ipc] FIFO record page: %s (+0x%x, %u bytes) runs past the page's %u bytes\n", a.name,
                         a.offset, a.bytes, kIpcRecordPageBytes);
        }
        for (int j = 0; j < i; ++j) {
            const IpcRecordOwner& b = owners[j];
            // The ranges exclude their end, so a part that ends at 0x1340 does not overlap one
            // that starts there. The 64-bit sums keep a huge size from wrapping round to a small
            // end.
            if (u64{a.offset} < u64{b.offset} + b.bytes && u64{b.offset} < u64{a.offset} + a.bytes) {
                sound = false;
                std::fprintf(stderr, "[ipc] FIFO record page: %s (+0x%x, %u bytes) overlaps %s (+0x%x, %u bytes)\n",
                             a.name, a.offset, a.bytes, b.name, b.offset, b.bytes);
            }
        }
    }
    return sound;
}

void* ipc_record_place(IpcRecord record) {
    // IpcRecord::Count has no row, so it must not be passed.
    const IpcRecordOwner& owner = kIpcRecordOwners[static_cast<int>(record)];
    // Main memory is the host's own reservation: known without reading the
    // process's map of itself.
    if (!io_span_is_backed(kIpcRecordPage + owner.offset, owner.bytes ? owner.bytes : 1)) {
        std::fprintf(stderr,
                     "FATAL: [ipc] main memory does not hold %#x..%#x, where records whose addresses travel in FIFO words must live (their 26 data bits reach no higher)\n",
                     kIpcRecordPage + owner.offset, kIpcRecordPage + owner.offset + owner.bytes);
        std::fflush(stderr);
        std::abort();
    }
    // The console address serves unchanged as the host pointer, so the number sent in a FIFO word
    // and this pointer name the same bytes. The page ends at 0x02400000, below the 0x04000000 that
    // 26 bits can reach.
    return reinterpret_cast<void*>(std::uintptr_t{kIpcRecordPage + owner.offset});
}

// Unlike reset_state this drops the delivery too, so the model's power_on has to wire it again, as
// arm7_power_on does. The pointer skips the checks of ipc_model_attach: a model passed here must
// have a power_on.
void ipc_reset_for_tests(const ProcessorModel* model) {
    g = IpcModel{};
    hw() = IpcHardware{};
    g.model = model;
    power_on();
}

// The host ARM7 is what answers on the far side from process start.
// In the program the host's ordered static initialisers (hosting/init) have
// done this already, in their place; this object keeps every other program
// that links this unit the same.
namespace {
// Attaching twice stores the same pointer again. kHostArm7 is constant-initialised, so its
// function pointers are set before this constructor tests them, whatever order the units start in.
struct AttachHostArm7 {
    AttachHostArm7() { ipc_model_attach(&kHostArm7); }
} g_attach_host_arm7;
}  // namespace
