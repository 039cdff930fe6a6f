// The comms transport seam: installation, the game-facing exchange and its
// counters, the status snapshot and lines, the sleep-pump seat and the
// vertical-blank pump counters. Main thread only.
#include "hal/online/comms_seam.h"

#include <cstdio>
#include <cstdlib>

#include "hal/ipc/boot2_ipc.h"
#include "hal/online/wm_arm7.h"
#include "src/wireless/wl_session.h"
#include "src/wireless/wm_library.h"

namespace {

// The seam's whole state in one object, which lets the test reset clear it with a single
// assignment. The table is borrowed, not copied.
struct Seam {
    const CommsTransport* table;
    u64 exchanges;
    u64 rounds;
    u64 rx_events;
    u16 boot;
    int solo_link;
    int solo_slot;
    bool download_play_refused;
    CommsSleepPump sleep_pump;
    VblankPumpHooks vblank;
    u64 vblank_dispatches;
    u64 vblank_raised;
    bool vblank_report_registered;
};
Seam g = {};

// Covers the entries the seam calls without a null test of their own, such as exchange_round,
// own_slot and state. The name may be null, since the messages substitute a placeholder.
bool complete(const CommsTransport& t) {
    return t.open && t.close && t.become_parent && t.become_child && t.state && t.own_slot && t.player_count &&
           t.exchange_round && t.peer_record && t.poll && t.abandon_round;
}

}  // namespace

// Null uninstalls and counts as success. A refused table leaves the one installed before it in
// place. The pointer itself is kept, so the table must live as long as it stays installed.
bool comms_install_transport(const CommsTransport* table) {
    if (!table) {
        g.table = nullptr;
        return true;
    }
    if (!complete(*table)) {
        std::fprintf(stderr,
                     "[comms] transport '%s' REFUSED: an entry is null. Every entry of CommsTransport is required.\n",
                     table->name ? table->name : "(unnamed)");
        return false;
    }
    g.table = table;
    return true;
}

// The cast only drops const for the callers' benefit. The table may be a constant object, as the
// loopback one is, so nothing may be written through the result.
CommsTransport* comms_get_transport() { return const_cast<CommsTransport*>(g.table); }

void comms_transport_open(CommsTransport* transport, u32 mode_word) {
    if (transport && transport->open) transport->open(mode_word);
}

void comms_transport_poll(CommsTransport* transport) {
    if (transport && transport->poll) transport->poll();
}

void comms_pump_firmware() { arm7_turn(); }

// The firmware gets its turn first, with or without a transport. Each call counts as an exchange,
// but only a non-zero answer counts as a round: three calls answered 0, 1, 1 add 3 exchanges and 2
// rounds. Without a transport the output word is zeroed and the answer is 0.
int comms_exchange(const u8* record, u16* out) {
    comms_pump_firmware();
    ++g.exchanges;
    if (!g.table) {
        if (out) *out = 0;
        return 0;
    }
    const int answer = g.table->exchange_round(record, out);
    if (answer) {
        ++g.rounds;
        // Must follow exchange_round, as it depends on that call's answer: a zero answer publishes
        // nothing.
        port_wm_publish_mp_recv();
    }
    // Runs whatever the answer was, so a changed slot reaches the game even when no round
    // completed.
    comms_publish_slot();
    return answer;
}

void comms_publish_slot() {
    if (!g.table) return;
    // Narrowed to 16 bits: an own_slot of -1 would be stored as 0xffff.
    wl_aid_global() = static_cast<u16>(g.table->own_slot());
}

void comms_counters_get(u64* exchanges, u64* rounds) {
    if (exchanges) *exchanges = g.exchanges;
    if (rounds) *rounds = g.rounds;
}

// Overwrites both counters together, so a pair read by comms_counters_get can be put back later.
void comms_counters_set(u64 exchanges, u64 rounds) {
    g.exchanges = exchanges;
    g.rounds = rounds;
}

u64 comms_rx_events() { return g.rx_events; }
void comms_count_rx_event() { ++g.rx_events; }

// The message appears once until the seam is reset, while the role byte is cleared on every call.
void comms_refuse_download_play() {
    if (!g.download_play_refused) {
        g.download_play_refused = true;
        std::fprintf(stderr,
                     "[comms] role 3 (QV single-card play) refused: there is no cartridge to distribute. Falling back to solo.\n");
    }
    session_role_byte() = 0;
}

// With a transport, link, slot and player count are asked of it afresh on each call; without one
// they come from the solo fields, with one player. The connected flag is derived from the link
// value in both cases, so it is 1 for the parent and child states and 0 for the rest.
void comms_status_get(CommsStatus* out) {
    if (!out) return;
    CommsStatus status{};
    if (!g.table) {
        status.transport = "solo (no transport)";
        status.link = g.solo_link;
        status.slot = g.solo_slot;
        status.players = 1;
    } else {
        status.transport = g.table->name ? g.table->name : "(unnamed transport)";
        status.link = g.table->state();
        status.slot = g.table->own_slot();
        status.players = g.table->player_count();
    }
    status.role = session_role_byte();
    status.connected = (status.link == kLinkParent || status.link == kLinkChild) ? 1 : 0;
    status.boot = g.boot;
    status.exchanges = g.exchanges;
    status.rounds = g.rounds;
    *out = status;
}

void comms_status_print(const char* tag) {
    const char* t = tag ? tag : "-";
    CommsStatus s;
    comms_status_get(&s);
    std::fprintf(stderr,
                 "[comms:%s] transport=%s link=%d connected=%s slot=%d players=%d role=%d boot=0x%04x exchanges=%llu rounds=%llu\n",
                 t, s.transport, s.link, s.connected ? "yes" : "no", s.slot, s.players, s.role, unsigned(s.boot),
                 static_cast<unsigned long long>(s.exchanges), static_cast<unsigned long long>(s.rounds));
    CommsInputWords local{};
    comms_local_input_words(&local);
    std::fprintf(stderr, "[comms:%s]   local  frame=%d stylus={%u,%u,%u} flag=%04x key=%04x head=%04x\n", t,
                 local.frame, local.stylus_x, local.stylus_y, local.stylus_touch, unsigned(local.flag),
                 unsigned(local.key), unsigned(local.head));
    // Prints every slot, whether or not a player sits in it, so a report has the same number of
    // lines with or without a session.
    for (int slot = 0; slot < kCommsSlots; ++slot) {
        CommsSlotWords w{};
        comms_slot_words(slot, &w);
        std::fprintf(stderr,
                     "[comms:%s]   slot%d frame=%d stylus={%u,%u,%u} flag=%04x key=%04x head=%04x | touch{now=%u chg=%u x=%u y=%u} pad{held=%04x pressed=%04x}\n",
                     t, slot, w.record.frame, w.record.stylus_x, w.record.stylus_y, w.record.stylus_touch,
                     unsigned(w.record.flag), unsigned(w.record.key), unsigned(w.record.head), w.touch_now,
                     w.touch_changed, w.touch_x, w.touch_y, unsigned(w.pad_held), unsigned(w.pad_pressed));
    }
}

// Checks that port_notice starts exactly 20 bytes after the start of queue. Padding counts too:
// four more bytes between them would make the distance 24 and the answer false.
bool comms_work_layout_ok() {
    return offsetof(WmLibraryData, port_notice) - offsetof(WmLibraryData, queue) == 20;
}

// ---- Thread-sleep pump seat ----

void comms_sleep_pump_set(CommsSleepPump hook) { g.sleep_pump = hook; }
CommsSleepPump comms_sleep_pump_get() { return g.sleep_pump; }
u32 comms_sleep_turn_bound() { return 600; }

// ---- Vertical-blank pump counters ----

void vblank_pump_hooks_set(void (*before)(), void (*dispatch)(), int (*pending_flag)()) {
    // Replaces all three hooks at once. A null dispatch turns vblank_pump_dispatch into a no-op,
    // while the other two are optional.
    g.vblank = VblankPumpHooks{before, dispatch, pending_flag};
}

void vblank_pump_dispatch() {
    if (!g.vblank.dispatch) return;
    if (g.vblank.before) g.vblank.before();
    // Sampled after the before hook has run, so a flag raised there is not credited to the
    // dispatch.
    const int pending_before = g.vblank.pending_flag ? g.vblank.pending_flag() : 0;
    g.vblank.dispatch();
    const int pending_after = g.vblank.pending_flag ? g.vblank.pending_flag() : 0;
    ++g.vblank_dispatches;
    // Counts only an exact change from 0 to 1 across the dispatch; a flag already at 1 adds
    // nothing. Without a pending_flag hook both samples are 0, so only the dispatch count moves.
    if (pending_before == 0 && pending_after == 1) ++g.vblank_raised;
}

void vblank_pump_counters_get(u64* dispatches, u64* raised) {
    if (dispatches) *dispatches = g.vblank_dispatches;
    if (raised) *raised = g.vblank_raised;
}

void vblank_pump_report() {
    std::fprintf(stderr,
                 "[det4] pump_vblank: %llu dispatch(es), %llu of them saw the manager's pending flag (m0) go 0->1 during the call -- func_02057f54's own deferral, i.e. a ROM body asked ARMProcessorMode() from inside THIS handler and got 0x12 (run link100, lane DET4; VORNAX_DET3 gates the depth this counts against, same as hal/boot2_thread's own site). Printed unconditionally, including when both are zero: comms_conductor installs conductor_pump on every session this port makes today, so nothing calls thread_set_pump(pump_vblank) and this dispatch count is the direct proof, not an inference.\n",
                 static_cast<unsigned long long>(g.vblank_dispatches),
                 static_cast<unsigned long long>(g.vblank_raised));
    std::fflush(stderr);
}

// Called on every loopback_configure, so the flag keeps the report from being registered, and
// printed, more than once.
void vblank_pump_report_register() {
    if (g.vblank_report_registered) return;
    g.vblank_report_registered = true;
    std::atexit(vblank_pump_report);
}

void comms_reset_for_tests() {
    // Carried across the reset because an atexit registration cannot be withdrawn. Were it
    // cleared, the next registration would print the report twice at exit.
    const bool registered = g.vblank_report_registered;
    // Drops the table and the hooks without calling the transport's close; closing or freeing it
    // is left to its owner.
    g = Seam{};
    g.vblank_report_registered = registered;
}
