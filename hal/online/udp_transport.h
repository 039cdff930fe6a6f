// The UDP transport: the one network transport behind the comms seam. Its
// configuration comes from the session variables (udp_config_read), its link
// (sockets, states, timers, the held test queue) and its datagrams (the record
// datagram, the relay hello and acknowledgement, the auxiliary kinds) are one
// object; the process has one (comms_config.h), and tests run several ends in
// one process. Every datagram between ends carries a seal: the sender's nonce,
// a sequence number and a 16-byte HMAC-SHA-256 tag under the session key; one
// that fails or repeats is dropped, counted, and learns nothing.
//
// No threads: everything runs when an entry is called, on the caller's thread.
#pragma once

#include <functional>
#include <string>

#include "hosting/types.h"
#include "platform/udp_socket.h"
#include "hal/online/rollback_transport.h"
#include "render/twod/twod_services.h"

inline constexpr int kUdpSlots = 16;
inline constexpr int kUdpRecordBytes = 32;
inline constexpr int kMp2lNarrowBytes = 144;  // the four-player wire, version 2
inline constexpr int kMp2lWideBytes = 532;    // the wide wire, version 3
inline constexpr int kRelayControlBytes = 16;
inline constexpr int kAuxMaxBytes = 384;
inline constexpr int kSealBytes = 24;  // nonce 4, sequence 4, tag 16
inline constexpr int kSealTagBytes = 16;
inline constexpr int kSessionKeyBytes = 32;
inline constexpr int kUdpReceiveBytes = 1024;
inline constexpr int kHeldCells = 192;
// The most datagrams one poll reads; the rest wait in the socket for the next
// poll, so that a flood cannot hold one call (and the frame around it).
inline constexpr int kUdpPollDatagrams = 64;
inline constexpr int kRelayDefaultPort = 41234;
// How long a seated peer may stay silent before its first record: its world
// boots after the session is up, and may take longer than the stall grace.
inline constexpr u32 kStartBoundMs = 10000;
inline constexpr u32 kHeartenMs = 200;
// What an acknowledgement's two spare bytes say when the relay only pairs.
inline constexpr int kPairingRelayEnds = 2;

enum : int { kUdpNone = 0, kUdpParent = 1, kUdpChild = 2 };
enum : int { kLinkLoopback = 0, kLinkDirect = 1, kLinkRelay = 2 };
enum : int { kMp2lJoin = 1, kMp2lAccept = 2, kMp2lRecords = 3, kMp2lLeave = 4 };

// The configuration, settled once from the session variables.
struct UdpConfig {
    int role = kUdpNone;
    int players = 0;  // 0: the four-player wire
    int link = kLinkLoopback;
    int port_base = 51765;
    bool bind_any = false;
    int preferred_slot = -1;
    UdpAddress relay{};
    u8 code[8] = {};
    UdpAddress direct_parent{};
    bool direct_parent_known = false;
    int stall_grace_ms = 1000;
    int resend_ms = 4;
    bool resend_set = false;  // VORNAX_COMMS_RESEND_MS was given
    int join_ms = 50;
    int input_delay = 0;
    bool delay_explicit = false;
    int delay_safety = 125;
    int delay_margin = 1;
    int delay_floor = 5;
    bool adaptive = false;
    int mode_default_delay = -1;
    bool legacy_peer = false;
    bool rollback = false;  // NetMode
    bool owner_sync = false;
    int test_drop = 0;
    int test_delay_ms = 0;
    int test_jitter_ms = 0;
    int duplicates = 1;
    u8 key[kSessionKeyBytes] = {};
    bool key_set = false;
    // Tests: bind only 127.0.0.1 and resolve nothing else.
    bool loopback_only = false;
};

// Looks up a session variable (null when unset).
using UdpEnvLookup = std::function<const char*(const char* name)>;
// Reads every session variable in its order; false, with its line, when
// nothing is to be installed. `settings_rollback` is the settings file's
// NetMode, `owner_sync` the owner-sync switch.
bool udp_config_read(const UdpEnvLookup& env, bool settings_rollback, bool owner_sync, UdpConfig* out);
// "host[:port]" into an address; false, with its line, when it does not resolve.
bool udp_resolve_address(const char* text, int default_port, UdpAddress* out, bool loopback_only = false);
// "a.b.c.d:port" into the buffer.
void format_sockaddr(const UdpAddress& address, char* buffer, int size);
// The wire's version for a session size: 3 above four players, else 2.
inline int udp_wire_version(int players) { return players > 4 ? 3 : 2; }
inline int udp_wire_bytes(int players) { return players > 4 ? kMp2lWideBytes : kMp2lNarrowBytes; }
inline int udp_wire_slots(int players) { return players > 4 ? 16 : 4; }

// One cell of the held test queue.
// The seal is checked as a datagram arrives, before it is held, so that the
// hold's reordering never reads as a replay.
struct UdpHeldCell {
    u32 due;
    u32 length;  // the body's
    UdpAddress source;
    u32 sender;    // the seal's nonce
    bool control;  // a relay acknowledgement (unsealed)
    u8 data[kUdpReceiveBytes];
};

// One auxiliary cell: a slot's last message of one kind.
struct UdpAuxCell {
    int length;  // 0 = empty
    u8 data[kAuxMaxBytes];
};

// A sender the seal has seen: its nonce and the sequence numbers it used.
struct UdpSeenSender {
    u32 nonce;
    u32 top;     // the highest sequence seen
    u64 window;  // bit i: top - i was seen
    u32 last_use;
    bool used;
};

// The round ring of the exchange (its Parts own the fields past `round`).
struct UdpRingEntry {
    u32 round;
    u8 records[kUdpSlots][kUdpRecordBytes];
    u32 mask;
    u8 valid;
    u8 sent_complete;
    u32 expected_mask;
    u8 expected_known;
    u8 served;
    u32 served_mask;
    u32 predicted_mask;
    u32 last_sent_mask;
    u32 last_send_tick;
    u8 parent_stamped;
    u8 predicted[kUdpSlots][kUdpRecordBytes];
};

// One complete stop-and-wait round as the parent sent it, kept for a child
// that lost it.
struct UdpResendCell {
    bool valid;
    u32 round;
    u8 image[kMp2lWideBytes];
};

// A slot's newest confirmed block in rollback play, and how fast its heading
// turned per round between its last two.
struct UdpLastConfirmed {
    bool valid;
    u32 round;
    u8 record[kUdpRecordBytes];
    int slope;
};

// The rollback guessing's counters beyond RollbackStats.
struct UdpRollbackCounters {
    RollbackStats stats;
    u32 peak_live;
    u64 calls, zero, replay_calls, replay_zero;
    u64 mispredicted_blocks;
    u64 byte_mismatch[kUdpRecordBytes];
    u64 heading_only;
    u64 heading_error[6];  // 1, <=4, <=16, <=64, <=256, more
};

struct UdpCounters {
    u64 sent, received, dropped, resends, stale, test_dropped, held_overflows, starved;
    u64 forged;       // the tag did not check
    u64 replayed;     // a nonce and sequence already seen
    u64 aux_ambiguous;
    u64 aux_overwritten;
    u64 relay_acks;
    u64 hellos;       // relay hellos sent (also counted as sent)
    u64 refusals;     // wire-version refusals sent
    u64 abandoned;
    u64 rx_events;    // record datagrams accepted (also counted by the seam)
    u64 refused;      // record datagrams naming a round, slot or depth outside what is held (also dropped)
    u64 frames;       // game frames played while linked (replayed ones not counted)
};

class UdpTransport {
public:
    explicit UdpTransport(const UdpConfig& config);
    ~UdpTransport();
    UdpTransport(const UdpTransport&) = delete;
    UdpTransport& operator=(const UdpTransport&) = delete;

    // ---- The link (the comms table's entries) ----
    void open(unsigned mode);
    void close();
    void become_parent();
    void become_child();
    int state();
    int own_slot();
    int player_count();
    const u8* peer_record(int slot) const;
    void poll();
    void abandon_round();
    int exchange_round(const u8* record, u16* out);
    int aux_send(const void* buffer, int length);
    int aux_recv(void* buffer, int capacity);
    int voice_recv(void* buffer, int capacity, int* slot);

    // ---- Datagrams ----
    // Dispatches one received datagram (seal included).
    void receive(const u8* data, int length, const UdpAddress& source);
    // The seal's check of an arriving datagram: the body length, or -1 when it
    // is dropped (counted); a relay acknowledgement passes whole as control.
    int admit(const u8* data, int length, u32* sender, bool* control);
    // The dispatch of an admitted datagram by its tag.
    void dispatch(const u8* data, int body, const UdpAddress& source, u32 sender, bool control);
    void header_init(u8* image, int type) const;
    void send_slot(const u8* image, int slot);
    void send_all(const u8* image);
    // One sealed send of a body; true when it went out whole (then counted).
    bool send_raw(const void* body, int length, const UdpAddress& to);
    UdpAddress slot_address(int slot) const;
    int resolve_sender(const u8* image, int length, const UdpAddress& source);
    // Seals `body` into `out` (length + kSealBytes bytes) under the session key.
    int seal(const void* body, int length, u8* out);
    // The body length of a sealed datagram whose tag checks and which was not
    // seen before, else -1 (counted).
    int unseal(const u8* data, int length, u32* sender_nonce);

    // ---- The exchange rounds ----
    // The ring entry of round r, cleared and claimed when it holds another.
    UdpRingEntry& ring_get(u32 r);
    // The ring entry of round r when it holds r, else null.
    UdpRingEntry* ring_find(u32 r);
    const UdpRingEntry* ring_find(u32 r) const;
    void distribute();
    // Pipelined lockstep: a leave from slot k that keeps the rounds it
    // completed; true when the leave was taken that way.
    bool defer_departure(int k, const u8* image);
    // Ends the part of every departing slot that round s cannot have.
    void finish_departures(u32 s, const UdpRingEntry* served);
    void parent_left_now();
    void child_left_now(int k);
    // One type-3 datagram of the entry's records in `slots`, its byte 7 and
    // trailing word `live_word`, to every child.
    void send_records(const UdpRingEntry& entry, u32 slots, u32 live_word);
    // Pipelined lockstep, the parent: the live slots round r must hold.
    u32 needed(u32 r) const;
    void on_child_records(int slot, const u8* image);
    void on_parent_records(const u8* image);
    // Whether a record datagram from `from` names only rounds, slots and a
    // depth that this end holds; one that does not is dropped before it counts.
    bool admissible(int from, const u8* image);
    // The closing line's list of the slots that starved rounds ("" when none).
    std::string starved_suffix() const;
    // The round the rounds run up to: the replay's end while replaying.
    u32 round_reach() const { return replaying ? replay_end : round; }
    // At open: the rounds' state back to its start.
    void rounds_reset();

    // ---- The input-delay negotiation ----
    void handshake_reset();
    void send_report();
    void roster_announce();
    void size_delay(const char* reason);
    void adopt_delay(int delay, bool initial);
    // The parent's freeze at its first round: false while it still waits for
    // its children's round trips.
    bool freeze_delay();
    // The parent's hold until every seated child has said the depth back:
    // true while it holds.
    bool hold_delay();
    void on_join(int slot, const u8* image);

    // ---- Rollback guessing ----
    int serve_rollback_round(const u8* record);
    void note_confirmed(int slot, u32 round, const u8* record);
    // The earliest served round a block contradicted, or -1.
    long long find_mispredicted();
    bool rewind_to(u32 target);
    void retire_slot(int slot, const char* reason);
    // The parent: the slots a round waits on (lockstep), or waits on with
    // nothing to guess from (rollback); a slot waited on past the stall grace
    // with no record from it is retired.
    void retire_silent(u32 waiting_on, u32 t);
    void retire_silent_slot(int slot, u32 silent_ms);
    // The parent, while a round waits on a child: the others hear it at least
    // every kHeartenMs, so that they do not take it for gone.
    void hearten_children(u32 t);
    // A child whose round waits on the parent: a parent that has sent nothing
    // for the stall grace (the start bound before its first record) is gone,
    // and this end leaves the session with one line.
    void watch_parent();
    // How long a seated end's silence is borne: the stall grace once the
    // session has started, the start bound before (the worlds may still be
    // loading).
    u32 silence_bound() const;
    // A datagram from `source` whose seal did not check: said once while no
    // session is up, and a parent answers its sender so that the sender can
    // say it too.
    void on_unauthentic(const UdpAddress& source);
    // Records the session's failure to start (the conductor ends the process
    // with code 2 on it).
    void fail_start(const char* why);
    void leave_session(const char* reason);
    void suspend_guessing(const char* reason);
    void distribute_rollback();
    void print_rollback_summary();

    void status(LoopbackStatus* out) const;
    void print_status(const char* tag) const;
    int wire_bytes() const { return udp_wire_bytes(cfg.players); }
    int wire_slots() const { return udp_wire_slots(cfg.players); }
    // The millisecond tick the timers run on (0 never answered).
    u32 now() const;
    // Tests: the tick source.
    void set_clock(u32 (*clock)()) { clock_ = clock; }

    UdpConfig cfg;
    UdpCounters counters{};

    // The link record.
    int socket = -1;
    bool is_open = false;
    int bound_port = 0;
    int slot = 0;
    bool became_parent = false;
    int link_state = 0;
    u32 live = 0;
    u32 round = 0;
    u8 pending[kUdpSlots][kUdpRecordBytes] = {};
    u32 pending_mask = 0;
    u8 published[kUdpSlots][kUdpRecordBytes] = {};
    u32 published_mask = 0;
    bool round_ready = false;
    bool handed_round = false;
    UdpAddress peers[kUdpSlots] = {};
    bool peer_known[kUdpSlots] = {};
    u32 peer_nonce[kUdpSlots] = {};
    UdpRingEntry ring[64] = {};
    u32 confirm_floor = 0;
    UdpResendCell resend_history[4] = {};
    // The round this end's session began at (the parent's first round, the
    // child's from its ACCEPT): a pipelined round before N have passed
    // serves it.
    u32 first_round = 0;
    // Pipelined lockstep, the parent: a child seated after the first round is
    // needed from the round its ACCEPT named on (the latest, until its first
    // block arrives); rounds before it complete without that child.
    u32 seat_round[kUdpSlots] = {};
    u32 seated_late = 0, seat_open = 0;
    // Lockstep, the parent: since when a round has waited on each slot with
    // no record from it (0: not waiting).
    u32 silent_since[kUdpSlots] = {};
    u32 silent_checked = 0;  // the last time a round waited
    // Pipelined lockstep: peers that sent a leave, and the round each named.
    // The rounds their blocks completed are still served; the first round
    // they cannot complete ends their part (on a child: the session).
    u32 departing = 0;
    u32 depart_round[kUdpSlots] = {};
    u32 last_claim_refusal_line = 0;
    // Starvation.
    u64 slot_starved[kUdpSlots] = {};
    u32 last_starved_round = 0;
    bool starved_seen = false;
    u32 last_starve_line = 0;
    // Owner sync: per slot the last round taken.
    u32 owner_taken[kUdpSlots] = {};
    bool owner_have[kUdpSlots] = {};
    // The delay negotiation. N is cfg.input_delay; the configured mode
    // default and arming stay in cfg.
    int mode_default = -1;
    bool delay_armed = false;
    int slot_rtt[kUdpSlots] = {};
    int slot_told[kUdpSlots] = {};
    int slot_acked[kUdpSlots] = {};
    u32 slot_last_accept[kUdpSlots] = {};
    bool frozen = false;
    u32 frozen_mask = 0;
    u32 first_ask = 0;
    u64 waiting_turns = 0, held_turns = 0;
    u32 hold_start = 0, last_hold_line = 0, last_late_refusal_line = 0, last_adopt_refusal_line = 0;
    // Rollback guessing.
    UdpLastConfirmed last_confirmed[kUdpSlots] = {};
    bool replaying = false;
    u32 replay_end = 0;
    u32 mispredict_cursor = 0;
    u32 latest_seen = 0;
    bool latest_seen_any = false;
    bool guessing_suspended = false;
    bool determinism_replay = false;
    u32 stall_start = 0;
    u32 stall_mask = 0;
    u32 dropped_mask = 0, dropped_reported = 0;
    u8 last_served_own[kUdpRecordBytes] = {};
    u32 last_served_round = 0;
    bool last_served_any = false;
    UdpRollbackCounters rb{};
    // Which slots have sent this end a record (the child: bit 0, the
    // parent's); a session has started once a round held another's record.
    u32 got_record = 0;
    // The child: when the parent was last heard, and since when a round has
    // waited on it (0: not waiting).
    u32 parent_heard = 0, parent_wait_since = 0, parent_checked = 0;
    // The session could not start: the line that says why ("" while it can).
    char start_failure[192] = {};
    bool unauthentic_said = false;
    u32 last_unauthentic_answer = 0;
    // Timers (0 = not running).
    u32 last_own_send = 0, last_join = 0, first_join = 0, last_report = 0, last_announce = 0, announce_deadline = 0,
        last_hello = 0;
    int report_count = 0;
    int join_count = 0;
    int join_interval = 50;
    int handshake_rtt = -1;
    bool delay_acked = false;
    bool anything_received = false;
    bool relay_paired = false;
    bool relay_refused = false;  // the relay cannot seat this session whole
    bool join_silence_said = false;
    // The held test queue.
    UdpHeldCell held[kHeldCells];
    int held_head = 0, held_count = 0;
    u32 jitter_x = 0x13579bdf;
    u32 drop_x = 0x2468ace1;
    // Auxiliary queues: cell c is slot c / 4, kind c % 4.
    UdpAuxCell aux[kUdpSlots * 4] = {};
    int aux_cursor = 0, voice_cursor = 0;
    // The seal's own nonce and sequence, and the senders it has seen.
    u32 nonce = 0;
    u32 sequence = 0;
    UdpSeenSender seen[48] = {};

private:
    void deliver_due();
    void on_relay_ack(const u8* data, const UdpAddress& source);
    void on_aux(const u8* body, int length, const UdpAddress& source);
    void on_record(const u8* body, int length, const UdpAddress& source, u32 sender_nonce);
    void on_child_datagram(int slot, const u8* image);
    void on_parent_datagram(const u8* image);
    void send_hello();
    void send_join();
    u32 (*clock_)() = nullptr;
    bool version_refusal_said_ = false;
};

// Millisecond ticks as the timers keep them: 0 stands for "not running".
inline u32 udp_tick(u32 t) { return t ? t : 1; }
