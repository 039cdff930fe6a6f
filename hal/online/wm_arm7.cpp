// The wireless firmware replacement's command execution, reply queue, turn and
// census.
#include "hal/online/wm_arm7.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/ipc/boot2_ipc.h"
#include "hal/memory/host_arena.h"
#include "hal/online/comms_seam.h"
#include "hosting/image_band.h"
#include "platform/clock.h"
#include "qvo/io/io.h"
#include "src/wireless/wireless_services.h"
#include "src/wireless/wl_session.h"
#include "src/wireless/wm_library.h"

namespace {

// Main memory is the half-open range 0x02000000 to 0x02400000, 4 MB. kPayloadLimit is 1 << 26: the
// word pushed to the ARM9 has 26 bits for an address, so a staged reply must lie below it.
inline constexpr u32 kMainMemory = 0x02000000;
inline constexpr u32 kMainMemoryEnd = 0x02400000;
inline constexpr u32 kPayloadLimit = 0x04000000;

// One reply owed to the game, filled by enqueue and consumed by deliver_head. A non-zero wait is
// the transport state that wm7_turn wants to see before it delivers. The two stamps serve
// different ends: turn feeds the census's worst-wait figures, tick_ms the timeout.
struct Entry {
    u16 apiid;
    int wait;  // 0 none, 3 linked as parent, 4 linked as child
    u16 code;
    u16 error;
    u32 args[3];
    u64 turn;
    u64 tick_ms;
};

// The replacement's state: the replies the game is owed, in order, and the
// words its answers read (the turn, the association, the session's sizes),
// kept in the image so that a savestate carries them. The census counters ride
// along. Each reply's wait start is a reading of this process's clock: a
// restore stamps the waiting replies afresh (wm7_after_restore).
struct Firmware {
    // Not merely statistics: queue_depth is the live length of the queue, and association,
    // max_children, parent_send and child_send are working state that the answers read. Clearing
    // the census alone would drop owed replies.
    Wm7Census census;
    Entry queue[kWm7QueueDepth];
    // Index of the oldest reply. No tail is stored; it is worked out as (head + queue_depth) %
    // kWm7QueueDepth.
    unsigned head;
    bool fault_printed;
    bool lobby_checked;
};

// The three sizes hold until a set-parent-parameter command replaces them. With them a parent's
// receive size comes to 0x20 * 3 = 0x60 bytes.
constexpr Firmware fresh() {
    Firmware f{};
    f.census.max_children = 3;
    f.census.parent_send = 0x200;
    f.census.child_send = 0x20;
    return f;
}
VX_IMAGE_BAND_OBJECT(Firmware, vornax_band_wm7_firmware, 2944);
VX_IMAGE_BAND_START(wm7_firmware_band_start) { vornax_band_wm7_firmware = fresh(); }
Firmware& fw() { return vornax_band_wm7_firmware; }

// Kept outside Firmware, so wm7_reset_for_tests leaves an installed test clock in place.
u64 (*g_clock_for_tests)() = nullptr;
u64 now_ms() { return g_clock_for_tests ? g_clock_for_tests() : monotonic_ns() / 1000000u; }

struct ApiName {
    u32 apiid;
    const char* name;
};
// Names for log lines only. Whether a command is answered is decided by the switch in wm7_command,
// so a row here does not make one supported.
constexpr ApiName kApiNames[] = {
    {0x01, "reset        (src/func_02062200.c)"}, {0x02, "end          (src/func_020621b8.c)"},
    {0x03, "enable       (src/func_02062380.c)"}, {0x04, "disable      (src/func_02062338.c)"},
    {0x05, "power on     (src/func_020622f0.c)"}, {0x06, "power off    (src/func_020622a8.c)"},
    {0x07, "set p param  (src/func_020620b0.c)"}, {0x08, "start parent (src/func_02061fdc.c)"},
    {0x0c, "start connect(src/func_02061e38.c)"}, {0x0d, "disconnect   (src/func_02061d30.c)"},
    {0x0e, "start mp     (src/func_020625fc.c)"}, {0x0f, "set mp data  (src/func_02062428.c)"},
};

// How many argument words each answered command carries.
int argument_words(u32 apiid) {
    // The count leaves out the leading apiid word. The largest value, 7, must not exceed the args
    // array in wm7_command, which is filled from this count.
    switch (apiid) {
    case kWmApiSetParentParam:
    case kWmApiDisconnect:
        return 1;
    case kWmApiSetMpData:
        return 7;
    default:
        return 0;
    }
}

// Returns null while the game has no work area or has not set its status pointer, so callers must
// test the result. A pointer that is set but out of range ends the process instead. The apiid
// serves only to name the command in that fault line.
WmStatus* status_block(u32 apiid) {
    WmWork* work = wm_work();
    if (!work) return nullptr;
    // Called for its check alone: the work area has to pass before its status field is read on the
    // next line.
    wm7_game_record(p32_narrow(work), sizeof(WmWork), "wireless work area", apiid);
    if (!work->status) return nullptr;
    return reinterpret_cast<WmStatus*>(wm7_game_record(work->status.raw, sizeof(WmStatus), "status block", apiid));
}

u16 state_of(const WmStatus* status) { return status ? status->state : 0; }

// The two sides mirror each other: what one sends, the other receives. With the defaults a parent
// gets send 0x200, peer send 0x20 and receive 0x60, room for one block from each of 3 children,
// while a child gets send 0x20 and receive 0x200 from its single parent.
void set_mp_sizes(WmStatus* status, bool parent) {
    if (!status) return;
    const Wm7Census& c = fw().census;
    status->max_children = static_cast<u16>(c.max_children);
    if (parent) {
        status->mp_send_size = static_cast<u16>(c.parent_send);
        status->mp_peer_send_size = static_cast<u16>(c.child_send);
        status->mp_recv_size = static_cast<u16>(c.child_send * c.max_children);
    } else {
        status->mp_send_size = static_cast<u16>(c.child_send);
        status->mp_peer_send_size = static_cast<u16>(c.parent_send);
        status->mp_recv_size = static_cast<u16>(c.parent_send);
    }
}

// Appends at the tail and stamps the entry with the current turn and clock. With head 14 and depth
// 3 the slot is 17 % 16 = 1. A full queue ends the process, because overwriting a slot would lose
// a reply the game is waiting for.
void enqueue(u16 apiid, int wait, u16 code, u16 error, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0) {
    if (fw().census.queue_depth >= kWm7QueueDepth) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "[wm7] HARD FAULT: the reply queue is full (%u) with apiid 0x%02x arriving. The ARM9 is sending faster than it is being given turns.\n",
                      unsigned(kWm7QueueDepth), unsigned(apiid));
        wm7_hard_fault_line(line);
    }
    // The slot is computed from the old depth, so the increment has to come after the write.
    Entry& e = fw().queue[(fw().head + fw().census.queue_depth) % kWm7QueueDepth];
    e = Entry{apiid, wait, code, error, {a0, a1, a2}, fw().census.turns, now_ms()};
    ++fw().census.queue_depth;
}

// Mirrors the transport's player count into the parent's child masks. Bit n stands for aid n and
// bit 0, the parent itself, stays clear: 3 players give bits 1 and 2, mask 0x0006. If the
// transport is missing or not linked as parent the mask becomes 0, which drops all the children.
void association_step() {
    WmStatus* status = status_block(0);
    if (!status) return;
    // Only a parent with aid 0 owns these masks. In any other state both the status block and the
    // stored association are left as they are.
    if (!((status->state == kWmStateParent || status->state == kWmStateMpParent) && status->aid == 0)) return;
    u16 mask = 0;
    if (CommsTransport* t = comms_get_transport(); t && t->state() == kLinkParent) {
        int n = t->player_count();
        // The mask has 16 bits, so a larger count is cut to aids 1 to 15.
        if (n > 16) n = 16;
        for (int i = 1; i < n; ++i) mask = static_cast<u16>(mask | (1u << i));
    }
    Wm7Census& c = fw().census;
    // The status fields are written only on a change, measured against the stored association and
    // not against the status block itself.
    if (mask == c.association) return;
    ++c.association_changes;
    // The peak is the union of all masks seen, so it can show more children than were linked at
    // one time.
    c.association_peak = static_cast<u16>(c.association_peak | mask);
    if (ipc_log_enabled())
        std::fprintf(stderr,
                     "[wm7] association 0x%04x -> 0x%04x (the radio is holding %u child link(s)); status +0x86 and +0x17e follow it\n",
                     unsigned(c.association), unsigned(mask), unsigned(__builtin_popcount(mask)));
    c.association = mask;
    status->children = mask;
    status->mp_ready = mask;
}

// Pops the oldest reply, applies the state change it announces, builds the record in the staging
// area, copies it to the game's reply buffer and pushes its address to the ARM9. The queue must
// not be empty, which wm7_turn checks first.
void deliver_head() {
    // A copy, since the entry is popped before its fields are written out and args[0] may be
    // replaced on the way.
    Entry e = fw().queue[fw().head];
    Wm7Census& c = fw().census;
    WmStatus* status = status_block(e.apiid);
    // Start parent and start connect change the status block here and not when the command
    // arrives, so the game sees the new state together with the reply. A failed reply leaves the
    // old state standing.
    if (e.error == 0) {
        if (e.apiid == kWmApiStartParent) {
            if (status) {
                status->state = kWmStateParent;
                status->aid = 0;
            }
            set_mp_sizes(status, true);
        } else if (e.apiid == kWmApiStartConnect) {
            CommsTransport* t = comms_get_transport();
            // The slot is asked for now because the wait for the link is over. It goes both into
            // the status block and, through args[0], into the reply at offset 10.
            const u16 aid = static_cast<u16>(t ? t->own_slot() : 0);
            if (status) {
                status->state = kWmStateChild;
                status->aid = aid;
            }
            set_mp_sizes(status, false);
            e.args[0] = aid;
        }
    }
    // Counted in turns: a command queued when the counter stood at 10 and answered at 12 waited 2.
    const u64 waited = c.turns - e.turn;
    if (waited > c.worst_wait) c.worst_wait = waited;
    if (e.apiid < kWm7CensusApis && waited > c.per_api_worst[e.apiid]) c.per_api_worst[e.apiid] = waited;
    // Popped before the push below, so a command that arrives while arm7_push runs finds this slot
    // free and the depth correct.
    fw().head = (fw().head + 1) % kWm7QueueDepth;
    --c.queue_depth;

    u8* staging = static_cast<u8*>(ipc_record_place(IpcRecord::WirelessReplyStaging));
    const std::uintptr_t staged = reinterpret_cast<std::uintptr_t>(staging);
    // An address of 0x04000000 or more would lose its upper bits in the 26-bit payload and point
    // the ARM9 at the wrong place.
    if (staged >= kPayloadLimit) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "[wm7] HARD FAULT: the staged reply is at 0x%p and src/IPCSend.c's payload is 26 bits, so the ARM9 cannot be told where it is.\n",
                      static_cast<void*>(staging));
        wm7_hard_fault_line(line);
    }
    // The staging area is reused for each reply. Clearing it keeps fields of the previous one out
    // of the offsets this command does not set.
    std::memset(staging, 0, sizeof(WmReply));
    auto put16 = [&](int offset, u16 v) { std::memcpy(staging + offset, &v, 2); };
    auto put32 = [&](int offset, u32 v) { std::memcpy(staging + offset, &v, 4); };
    put16(0, e.apiid);
    put16(2, e.error);
    switch (e.apiid) {
    case kWmApiStartParent:
        put16(8, e.code);
        staging[10] = 2;
        put16(16, 0);
        break;
    case kWmApiStartConnect:
        put16(8, e.code);
        put16(10, static_cast<u16>(e.args[0]));
        break;
    case kWmApiStartMp:
        put16(4, e.code);
        break;
    case kWmApiSetMpData:
        // This reply goes out under the port-send number in place of the command's own,
        // overwriting offset 0, while the census still counts it under e.apiid. The queued words
        // land as port at 10, the command's argument word 5 at 20 and the length at 28.
        put16(0, kWmApiPortSend);
        put16(10, static_cast<u16>(e.args[2]));
        put32(20, e.args[0]);
        put32(28, e.args[1]);
        break;
    default:
        break;
    }
    // The game's own buffer gets the same bytes as the staging area, and has to have them before
    // the push announces the reply. With no buffer set, only the staged copy exists.
    if (WmWork* work = wm_work(); work && work->reply) {
        u8* reply = wm7_game_record(work->reply.raw, sizeof(WmReply), "reply buffer", e.apiid);
        std::memcpy(reply, staging, sizeof(WmReply));
    }
    ++c.replies_posted;
    if (e.apiid < kWm7CensusApis) ++c.per_api_replies[e.apiid];
    if (ipc_log_enabled())
        std::fprintf(stderr, "[wm7] reply apiid 0x%02x code %u -> the ARM9\n", unsigned(e.apiid), unsigned(e.code));
    // A receive counter that moves during the push shows that the word was taken at once.
    // Otherwise the reply counts as posted but not as dispatched.
    const u64 before = ipc_counters().receives;
    arm7_push(pxi_word(kWmTag, static_cast<u32>(staged), false));
    if (ipc_counters().receives > before) ++c.replies_dispatched;
}

}  // namespace

const char* wm7_api_name(u32 apiid) {
    for (const ApiName& row : kApiNames)
        if (row.apiid == apiid) return row.name;
    return "UNKNOWN";
}

// The address is placed in range first, so the subtraction cannot wrap, and the length is compared
// with the room left instead of adding it to the address. At 0x023FFFF0 there are 0x10 bytes left,
// so a record of 0x20 is refused.
bool wm7_in_main_memory(u32 address, u32 bytes) {
    if (address < kMainMemory || address >= kMainMemoryEnd) return false;
    if (bytes > kMainMemoryEnd - address) return false;
    // Held whole by the host's own reservation of main memory.
    return io_span_is_backed(address, bytes ? bytes : 1);
}

bool wm7_in_game_memory(u32 address, u32 bytes) {
    if (wm7_in_main_memory(address, bytes)) return true;
    // The game's heaps lie in the host arena: a buffer from them is held
    // whole when its first and last bytes are both the arena's.
    const std::uintptr_t first = address;
    // A zero length is tested as the single byte at the address.
    const std::uintptr_t last = first + (bytes ? bytes - 1 : 0);
    return host_arena_owns(reinterpret_cast<const void*>(first)) && host_arena_owns(reinterpret_cast<const void*>(last));
}

// Console addresses are used as host addresses unchanged, so the result is the same number as a
// pointer. Zero gets no special treatment here: where a null pointer is acceptable, the caller
// tests for it first.
u8* wm7_game_record(u32 address, u32 bytes, const char* what, u32 apiid) {
    if (!wm7_in_game_memory(address, bytes)) {
        char reason[160];
        std::snprintf(reason, sizeof reason,
                      "the game's %s at 0x%08x (%u bytes) is not inside console main memory or the game's heaps",
                      what, address, bytes);
        wm7_hard_fault(reason, apiid);
    }
    return reinterpret_cast<u8*>(static_cast<std::uintptr_t>(address));
}

// The flag limits the explanation to one printing; the process ends whether or not it was printed.
void wm7_hard_fault(const char* reason, u32 apiid) {
    if (!fw().fault_printed) {
        fw().fault_printed = true;
        std::fprintf(stderr,
                     "[wm7] HARD FAULT: %s -- apiid 0x%02x (%s). The host ARM7 has no answer for it, and a swallowed WM command is a ROM state machine that waits for ever. Refusing loudly instead. Rung W4 answers apiids 01 03 04 05 06 07 08 0c 0d 0e 0f; anything else belongs to a rung that has not been taken (0x00/0x02/0x0a/0x18/0x19/0x1d/0x1e are single-card play's, W7).\n",
                     reason, unsigned(apiid & 0xFFFF), wm7_api_name(apiid & 0xFFFF));
    }
    std::fflush(stderr);
    std::exit(kWm7ExitCode);
}

// For faults that bring their own complete text. The line is written as given, so it must end with
// its own newline.
void wm7_hard_fault_line(const char* line) {
    std::fputs(line, stderr);
    std::fflush(stderr);
    std::exit(kWm7ExitCode);
}

// Reads the command record, updates the census and the status block, and queues exactly one reply
// for each command it accepts; the game gets it from a later deliver_head. A command without a
// case ends the process, since a missing reply would leave the game waiting.
void wm7_command(u32 word) {
    const u32 address = pxi_word_data(word);
    if (address == 0) wm7_hard_fault("the command word carries no buffer address", 0);
    // The record's length depends on its apiid, so four bytes are checked first to read that, then
    // the whole record. A set-mp-data record is 4 + 4 * 7 = 32 bytes.
    const u8* record = wm7_game_record(address, 4, "command record", 0);
    u32 apiid_word;
    std::memcpy(&apiid_word, record, 4);
    const u16 apiid = static_cast<u16>(apiid_word & 0xFFFF);
    record = wm7_game_record(address, 4 + 4 * argument_words(apiid), "command record", apiid);
    // Words the command does not carry stay zero.
    u32 args[7] = {};
    std::memcpy(args, record + 4, 4 * argument_words(apiid));

    Wm7Census& c = fw().census;
    ++c.commands;
    if (apiid < kWm7CensusApis) ++c.per_api_commands[apiid];
    WmStatus* status = status_block(apiid);
    if (ipc_log_enabled())
        std::fprintf(stderr, "[wm7] command apiid 0x%02x %s (buffer 0x%08x, state %u)\n", unsigned(apiid),
                     wm7_api_name(apiid), address, unsigned(state_of(status)));
    CommsTransport* transport = comms_get_transport();
    switch (apiid) {
    case kWmApiReset: {
        const u16 state = state_of(status);
        // The transport is closed only out of a session. The range test relies on the parent,
        // child and both MP states being numbered between these two constants.
        if (transport && state >= kWmStateParent && state <= kWmStateMpChild) {
            if (ipc_log_enabled())
                std::fprintf(stderr, "[wm7] reset from state %u: the session is over, closing the transport\n",
                             unsigned(state));
            transport->close();
        }
        if (status) {
            status->state = kWmStateIdle;
            status->mp_active = 0;
            status->aid = 0;
            status->children = 0;
            status->mp_ready = 0;
        }
        // Cleared along with the status masks, so that the next association_step compares against
        // the same empty set.
        c.association = 0;
        enqueue(apiid, 0, 0, kWmOk);
        break;
    }
    case kWmApiEnable:
    case kWmApiDisable:
    case kWmApiPowerOn:
    case kWmApiPowerOff: {
        const u16 next = apiid == kWmApiEnable ? kWmStateStop
                       : apiid == kWmApiDisable ? kWmStateReady
                       : apiid == kWmApiPowerOn ? kWmStateIdle
                                                : kWmStateStop;
        // The new state is visible at once, ahead of the reply, and the state before it is not
        // checked.
        if (status) status->state = next;
        enqueue(apiid, 0, 0, kWmOk);
        break;
    }
    case kWmApiSetParentParam: {
        // A null parameter record is accepted: the sizes in force stay and the command still
        // succeeds.
        if (args[0]) {
            const auto* param = reinterpret_cast<const WmParentParam*>(
                wm7_game_record(args[0], sizeof(WmParentParam), "parent-parameter record", apiid));
            // max_entry stands in when max_children is zero, and the result is held to 1 to 15,
            // the aids a 16-bit mask can name beside the parent. For example, 0 and 20 give 15,
            // and 0 and 0 give 1.
            u32 children = param->max_children ? param->max_children : param->max_entry;
            if (children < 1) children = 1;
            if (children > 15) children = 15;
            c.max_children = children;
            // A zero size keeps the earlier value. The status block takes the new sizes at the
            // next set_mp_sizes.
            if (param->parent_send) c.parent_send = param->parent_send;
            if (param->child_send) c.child_send = param->child_send;
            c.params_seen = true;
        }
        enqueue(apiid, 0, 0, kWmOk);
        break;
    }
    case kWmApiStartParent:
        if (!transport) {
            enqueue(apiid, 0, 0, kWmFailed);
        } else {
            // Linking takes time, so the reply is queued with the state to wait for, and the
            // status block stays unchanged until delivery. Without a transport there is nothing to
            // wait for and the failure goes out with wait 0.
            transport->become_parent();
            enqueue(apiid, kLinkParent, kWmCodeStarted, kWmOk);
        }
        break;
    case kWmApiStartConnect:
        if (!transport) {
            enqueue(apiid, 0, kWmCodeConnected, kWmFailed);
        } else {
            transport->become_child();
            enqueue(apiid, kLinkChild, kWmCodeConnected, kWmOk);
        }
        break;
    case kWmApiDisconnect: {
        // args[0] is the mask of aids to drop: 0x0006 gives keep 0xFFF9, which clears children 1
        // and 2 and leaves the others.
        const u16 keep = static_cast<u16>(~args[0]);
        if (status) {
            status->mp_ready &= keep;
            status->children &= keep;
        }
        c.association &= keep;
        enqueue(apiid, 0, 0, kWmOk);
        break;
    }
    case kWmApiStartMp: {
        const u16 state = state_of(status);
        // The plain parent or child state is set when the start reply is delivered, so this
        // command is valid only after that reply. A second start mp is refused too, because the
        // first has moved the state on.
        if (state != kWmStateParent && state != kWmStateChild)
            wm7_hard_fault("start mp from a state that is neither parent nor child", apiid);
        const bool parent = state == kWmStateParent;
        // Set again here to take in sizes that a parameter command changed after the link came up.
        set_mp_sizes(status, parent);
        status->mp_active = 1;
        status->state = parent ? kWmStateMpParent : kWmStateMpChild;
        enqueue(apiid, 0, kWmCodeMpStarted, kWmOk);
        break;
    }
    case kWmApiSetMpData: {
        const u32 data = args[0], length = args[1] & 0xFFFF, destination = args[2] & 0xFFFF, port = args[3];
        // The per-port arrays have 16 elements, so a higher port is only counted. It still gets
        // its reply below.
        if (port >= 16) {
            ++c.ports_out_of_range;
        } else {
            ++c.port_commands[port];
            c.ports_used = static_cast<u16>(c.ports_used | (1u << port));
            c.port_last_length[port] = static_cast<u16>(length);
            c.port_last_destination[port] = static_cast<u16>(destination);
            if (data) {
                // At least two bytes are checked, because the census copies a halfword even when
                // the length is 0 or 1.
                const u8* bytes = wm7_game_record(data, length > 2 ? length : 2, "set-mp-data buffer", apiid);
                std::memcpy(&c.port_first_halfword[port], bytes, 2);
            }
            if (length == 0)
                ++c.port_empty[port];
            else
                c.port_bytes[port] += length;
        }
        // The reply needs three words: args[5], which is handed back to the game unchanged, then
        // the length and the port. deliver_head puts them at their offsets.
        enqueue(apiid, 0, 0, kWmOk, args[5], length, port);
        break;
    }
    default:
        wm7_hard_fault("no answer for this apiid on rung W4", apiid);
    }
}

// The order matters: the child masks and the received data are brought up to date before a reply
// can reach the game. A start-parent reply sets the parent state at the end of its turn, so its
// children first appear in the masks on the next one.
void wm7_turn() {
    Wm7Census& c = fw().census;
    ++c.turns;
    wm5_thread_proof();
    if (!fw().lobby_checked) {
        fw().lobby_checked = true;
        if (wl_lobby_accepted_offset() != 3)
            std::fprintf(stderr,
                         "[wm7] lobby layout note: data_020a0fa0 sits at data_020a0f9d %+ld in this build, and +3 on the QV. Nothing reads past data_020a0f9d[2], so this is recorded, not refused.\n",
                         static_cast<long>(wl_lobby_accepted_offset()));
    }
    association_step();
    wm10_post_port_recv();
    if (c.queue_depth == 0) return;
    Entry& head = fw().queue[fw().head];
    // Only the head is looked at, so a reply waiting for the transport holds back all those behind
    // it and the game gets its answers in command order. Replies with an error or without a wait
    // go straight out.
    if (head.error == 0 && head.wait != 0) {
        CommsTransport* t = comms_get_transport();
        const int state = t ? t->state() : 0;
        if (state != head.wait) {
            ++c.held;
            // The time runs from the command's arrival, so turns spent behind other replies count
            // as well. At 29999 ms the reply is still held; at 30000 ms it fails.
            const u64 waited_ms = now_ms() - head.tick_ms;
            if (waited_ms < kWm7WaitMs) return;
            std::fprintf(stderr,
                         "[wm7] apiid 0x%02x waited %lu ms (%lu turns) for the transport to reach state %d and it never did. Answering with a failure, which is the ROM's own radio-failed path.\n",
                         unsigned(head.apiid), static_cast<unsigned long>(waited_ms),
                         static_cast<unsigned long>(c.turns - head.turn), head.wait);
            // head refers to the queue slot itself, so deliver_head picks up the error, skips the
            // state change and sends the failure to the game.
            head.error = kWmFailed;
            ++c.failed_waits;
        }
    }
    deliver_head();
}

void wm7_census_report() {
    const Wm7Census& c = fw().census;
    using ul = unsigned long;
    // Replies still in the queue at exit are added to the unanswered count.
    std::fprintf(stderr, "[wm7:census] commands %lu, replies posted %lu, replies dispatched %lu, unanswered %lu\n",
                 ul(c.commands), ul(c.replies_posted), ul(c.replies_dispatched), ul(c.unanswered + c.queue_depth));
    for (u32 apiid = 0; apiid < kWm7CensusApis; ++apiid) {
        if (!c.per_api_commands[apiid] && !c.per_api_replies[apiid]) continue;
        std::fprintf(stderr, "[wm7:census] apiid 0x%02x  %-30s %lu command(s), %lu reply(ies), worst wait %lu turn(s)\n",
                     unsigned(apiid), wm7_api_name(apiid), ul(c.per_api_commands[apiid]),
                     ul(c.per_api_replies[apiid]), ul(c.per_api_worst[apiid]));
    }
    WmWork* work = wm_work();
    const WmStatus* status = work ? work->status.get() : nullptr;
    // Tested here rather than through wm7_game_record, whose fault would end the process in the
    // middle of the report. A status block that does not pass is printed as zeros.
    if (status && !wm7_in_main_memory(p32_narrow(status), sizeof(WmStatus))) status = nullptr;
    std::fprintf(stderr,
                 "[wm7:census] turns %lu (%lu held for the radio, worst wait %lu, %lu answered as a failure), final state halfword %u, aid %u, queue depth %u\n",
                 ul(c.turns), ul(c.held), ul(c.worst_wait), ul(c.failed_waits), status ? unsigned(status->state) : 0u,
                 status ? unsigned(status->aid) : 0u, c.queue_depth);
    std::fprintf(stderr, "[wm7:census] association 0x%04x (peak 0x%04x, %lu change(s)), status +0x86 %u, +0x17e %u\n",
                 unsigned(c.association), unsigned(c.association_peak), ul(c.association_changes),
                 status ? unsigned(status->children) : 0u, status ? unsigned(status->mp_ready) : 0u);
    const Wm10Counters& r = wm10_counters();
    std::fprintf(stderr,
                 "[wm7:census] mp receive: %lu round(s) published, last mask 0x%04x, %u slot(s) at peak, stride %u, wide buffer %s\n",
                 ul(r.published), unsigned(r.last_mask), r.peak_live, r.stride_seen, r.wide ? "ARMED" : "not needed");
    std::fprintf(stderr, "[wm7:census] port datagrams: ports used 0x%04x, %lu out of range\n", unsigned(c.ports_used),
                 ul(c.ports_out_of_range));
    for (int port = 0; port < 16; ++port) {
        if (!c.port_commands[port]) continue;
        const char* label = port == 1    ? "the WFS      (src/func_020417d0.c)"
                          : port == 12   ? "the MP unit  (func_02062bdc/02062aa4)"
                                         : "no registered callback";
        std::fprintf(stderr,
                     "[wm7:census]   port 0x%02x %-38s %lu command(s), %llu byte(s), %lu empty, last len %u dest 0x%04x, first halfword 0x%04x\n",
                     unsigned(port), label, ul(c.port_commands[port]),
                     static_cast<unsigned long long>(c.port_bytes[port]), ul(c.port_empty[port]),
                     unsigned(c.port_last_length[port]), unsigned(c.port_last_destination[port]),
                     unsigned(c.port_first_halfword[port]));
    }
    // The file system's checks and the port-indication report.
    wfs_exit_report();
}

// A reference to the live counters, not a snapshot: the values move with later commands and turns.
const Wm7Census& wm7_census_counters() { return fw().census; }

void wm7_clock_for_tests(u64 (*now)()) { g_clock_for_tests = now; }

// Empties the queue and rearms the once-only messages along with the counters. The receive side
// and the file system's context have reset functions of their own.
void wm7_reset_for_tests() { fw() = fresh(); }

// The wait in wm7_turn is an unsigned difference. A stamp of 9000 from another run against a clock
// now at 500 would wrap to a huge wait and fail the reply at once.
void wm7_after_restore() {
    const u64 now = now_ms();
    // Walks the occupied slots from the head, wrapping at the end of the array. The turn stamps
    // stay, as the turn counter they are measured against was restored with them.
    for (unsigned i = 0; i < fw().census.queue_depth; ++i) fw().queue[(fw().head + i) % kWm7QueueDepth].tick_ms = now;
}
