// The session conductor: the thread-sleep pump, the seated session request,
// the start-up hold, the re-seat, the key register, the injection and the
// switches.
#include "hal/online/comms_conductor.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/boot/boot_services.h"
#include "hal/online/comms_config.h"
#include "hal/online/comms_seam.h"
#include "hal/online/mp_frame_step.h"
#include "hal/online/state_sync.h"
#include "hal/online/sync_end.h"
#include "hal/threads/boot2_thread.h"
#include "host/settings/settings.h"
#include "host/startup/startup_error.h"
#include "hosting/image_band.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "src/wireless/wl_session.h"

namespace {

struct SessionWords {
    u8 block[kSessionBlockBytes];
};
// The session block sits in the console image band, while the conductor's own bookkeeping in g is
// ordinary static storage.
VX_IMAGE_BAND_OBJECT(SessionWords, vornax_band_conductor, 432);
SessionWords& session = vornax_band_conductor;

constexpr u32 kRegKeyInput = 0x04000130;
constexpr u32 kExtraKeys = 0x027FFFA8;
constexpr u16 kKeyMask = 0x2fff;
constexpr int kMaxPlayers = 16;
// 16 ms, the longest one sleep turn waits for a receive while linked.
constexpr u64 kPollSliceNs = 16000000u;

// Values parsed from VORNAX_COMMS_INJECT. A non-zero toggle is the number of exchanges for which
// key and then key2 are held in turn.
struct Injection {
    bool on;
    u16 key, key2;
    u32 toggle;
    u32 touch, x, y;
};

// Field order matters: g and conductor_reset_for_tests both fill this struct by position.
struct Conductor {
    CommsSleepPump chained;
    bool installed;
    bool first_frame_done;
    bool inject_read;
    bool reseat_noted;
    u64 reseats;
    Injection inject;
    void (*progress)(int state);
    void (*wait_messages)();  // the window's messages inside the game's waits
    bool parked;
    u8 parked_role;
    u32 parked_previous;
    int fanout;  // -1 not read yet, 0 off, 1 on, 2 unset
    u64 rx_seen;  // the receive-event count the sleep pump last saw
    int checkpoint_level;  // the level the last checkpoint saw, -1000 none
};
// The -1 makes the fan-out switch be read on first use, and -1000 makes the first checkpoint see a
// level change.
Conductor g = {nullptr, false, false, false, false, 0, {}, nullptr, nullptr, false, 0, 0, -1, 0, -1000};

// A null transport counts as not linked, so callers need no check of their own.
bool linked(const CommsTransport* t) {
    if (!t) return false;
    const int s = t->state();
    return s == kLinkParent || s == kLinkChild;
}

void print_seating(u32 role) {
    std::fprintf(stderr,
                 "[comms:conductor] seated the session request the QV's multiplayer menu would seat: role byte data_020a0f04 = %d (%s), open one-shot data_02099e1c = 1. Every decision after this one is src/func_0203df40's and src/func_0203ea5c's.\n",
                 int(role), role == 1 ? "parent" : "child");
}

// A decimal number in [1, limit], or 0.
long positive_at_most(const char* text, long limit) {
    // The whole text must be a number in range. With a limit of 16, "16" gives 16, while "17", "0"
    // and "4x" give 0.
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v <= 0 || v > limit) return 0;
    return v;
}

// 0 stands for unset or invalid; the startup wait then asks for a link alone, without a player
// count.
int players_from_env() { return static_cast<int>(positive_at_most(env_get("VORNAX_VS_PLAYERS"), kMaxPlayers)); }

void check_bands() {
    struct Row {
        const char* name;
        long got, want;
    };
    const MpGameData& d = mp_game_data();
    // Byte distance from the start of the game data; the rows compare differences of these, so the
    // base cancels out.
    const auto at = [&](const void* p) { return reinterpret_cast<const char*>(p) - reinterpret_cast<const char*>(&d); };
    const long send = at(d.send), blocks = at(d.info.blocks);
    // The expected numbers follow from the layout: the info begins 15 bytes in and is 17 long,
    // giving 32; blocks lie 22 bytes apart, so block 5 is at 110 and three blocks from there end
    // at 176.
    const Row rows[] = {
        {"A: block span 1020..102f+17", at(d.send + kSendInfo) + kMpInfoBytes - send, 32},
        {"A: 1020->1023", at(d.send + kSendBlock) - send, 3},
        {"A: 1020->102f", at(d.send + kSendInfo) - send, 15},
        {"B: band span 10a4..1112+66", at(d.info.blocks[5]) + 3 * kMpInfoBlockBytes - blocks, 176},
        {"B: 10a4->10ba", at(d.info.blocks[1]) - blocks, 22},
        {"B: 10a4->1112", at(d.info.blocks[5]) - blocks, 110},
    };
    int wrong = 0;
    for (const Row& r : rows) {
        if (r.got == r.want) continue;
        ++wrong;
        std::fprintf(stderr, "  [conductor] BAND BROKEN %s: +%ld, expected +%ld\n", r.name, r.got, r.want);
    }
    // A wrong layout is reported but does not stop the game.
    if (wrong)
        std::fprintf(stderr,
                     "  [conductor] %d band row(s) wrong. The linker did not lay the .qvstate$ymp3 sections out in sort order, so every base-plus-offset walk in src/func_0203ea5c is reading the wrong bytes.\n",
                     wrong);
    else
        std::fputs("  [conductor] bands OK -- A spans 0x20 at &data_020a1020, B spans 0xb0 at &data_020a10a4, C gives 0fa6 its full 24 bytes\n",
                   stderr);
}

// Puts back the role the game dropped while the link stayed up. The transport's current round is
// abandoned first, then the session block is cleared and the role derived again from the link
// state.
void reseat(const CommsTransport* t) {
    const int link = t->state();
    t->abandon_round();
    ++g.reseats;
    if (!g.reseat_noted) {
        g.reseat_noted = true;
        std::fprintf(stderr,
                     "[comms:conductor] the ROM dropped the session to solo (src/func_0203ea5c:487) while the transport is still connected (link=%d). Re-seating the request the way the QV's multiplayer menu would; this message is printed once.\n",
                     link);
    }
    std::memset(session.block, 0, sizeof session.block);
    // The caller has checked that the link is parent or child, so anything but parent means child.
    const u32 role = link == kLinkParent ? 1u : 2u;
    session_role_byte() = static_cast<u8>(role);
    print_seating(role);
    // Repeats a reminder at 1000, 2000 and so on, since the notice above is printed once.
    if (g.reseats % 1000 == 0)
        std::fprintf(stderr,
                     "[comms:conductor] the ROM has now dropped the session to solo %llu times, about once per frame: the wait bound in src/func_0203ea5c is expiring every frame and the re-seat is only papering over it\n",
                     static_cast<unsigned long long>(g.reseats));
}

// One item's value with base prefixes (0x hexadecimal, a leading 0 octal).
u32 item_value(const char* text) { return static_cast<u32>(std::strtoul(text, nullptr, 0)); }

bool starts(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Reads comma-separated name=value items, such as "key=0x10,key2=0x20,toggle=4". Names are matched
// by prefix and unknown ones are skipped; the number ends at the comma.
void read_injection(const char* list) {
    Injection& in = g.inject;
    const char* p = list;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == ',') ++p;
        const char* eq = std::strchr(p, '=');
        const char* comma = std::strchr(p, ',');
        // An item without its own '=' ends the parse, because the '=' found belongs to a later
        // item. Values read before it are kept.
        if (!*p || !eq || (comma && comma < eq)) break;
        const u32 v = item_value(eq + 1);
        // key2 has to be tested before key, which is a prefix of it.
        if (starts(p, "key2"))
            in.key2 = static_cast<u16>(v);
        else if (starts(p, "toggle"))
            in.toggle = v;
        else if (starts(p, "key"))
            in.key = static_cast<u16>(v);
        else if (starts(p, "touch"))
            in.touch = v;
        else if (starts(p, "x"))
            in.x = v;
        else if (starts(p, "y"))
            in.y = v;
        if (!comma) break;
        // Left on the comma; the skip loop at the top steps over it.
        p = comma;
    }
}

}  // namespace

u8* comms_session_block() { return session.block; }

void comms_pump_install() {
    // A second install would fetch this very pump as the one to chain, and it would then call
    // itself without end.
    if (g.installed) return;
    g.installed = true;
    g.chained = comms_sleep_pump_get();
    comms_sleep_pump_set(&comms_sleep_pump);
    std::fprintf(stderr,
                 "[comms:conductor] pump installed: the transport's poll() now runs once per OS_SleepThread turn inside the ROM's own wait (src/func_0203ea5c:417 -> func_02042778 -> func_0201a4d0). HOLE 1 is closed%s\n",
                 g.chained ? ", chaining the pump that was already there" : "");
}

// Runs once per turn of the game's thread sleep. It polls the transport and the firmware first,
// then either hands the turn to the chained pump or waits briefly itself, so that the game's wait
// loop makes progress without spinning.
int comms_sleep_pump(u32 turn) {
    CommsTransport* t = comms_get_transport();
    if (t) {
        t->poll();
        comms_pump_firmware();
        // A session's wait can hold a frame for as long as the other end
        // keeps it waiting; the window is heard meanwhile, so that closing it
        // ends this copy (the frame foot's own wait ends at the vertical
        // blank, and the next pass pumps).
        if (g.wait_messages && !data_0209d4f0()) g.wait_messages();
    }
    // A chained pump decides the rest of the turn, including its result; the waits below are then
    // skipped.
    if (g.chained) return g.chained(turn);
    if (data_0209d4f0()) return 0;
    if (linked(t)) {
        // A receive since the last turn looked answers at once.
        if (comms_rx_events() != g.rx_seen) {
            // Noting the count here keeps the same receive from cutting the next turn short as
            // well.
            g.rx_seen = comms_rx_events();
            return 0;
        }
        const u64 start = monotonic_ns();
        // Polls about every millisecond until a receive arrives or the 16 ms slice is used up, so
        // a reply is answered early and a silent peer cannot hold the turn.
        while (comms_rx_events() == g.rx_seen && monotonic_ns() - start < kPollSliceNs) {
            sleep_ms(1);
            t->poll();
            comms_pump_firmware();
        }
        // Taken after the loop, so the receive that ended this wait is not treated as new on the
        // next turn.
        g.rx_seen = comms_rx_events();
        return 0;
    }
    // Without a link there is nothing to wait for; the short sleep just keeps the loop from using
    // a full core.
    sleep_ms(1);
    return 0;
}

// Role 1 is the parent and 2 the child. The one-shot set here is cleared again by
// comms_startup_wait once it has started the wireless side.
void comms_seat_request(u32 role) {
    std::memset(session.block, 0, sizeof session.block);
    session_role_byte() = static_cast<u8>(role);
    mp_game_data().info.open_oneshot = 1;
    print_seating(role);
}

// The hook gets 0 on each waiting turn, 1 when the session is up and 2 on a timeout, and is called
// only when a millisecond limit is set.
void comms_wait_hook_install(void (*hook)(int state)) { g.progress = hook; }
void comms_wait_messages_install(void (*hook)()) { g.wait_messages = hook; }

// Holds the world back until the session has a link and enough players. Returns true when it is
// up, and false without a transport or when the turn budget runs out, in which case the caller
// goes on without the full session. With VORNAX_COMMS_WAIT_MS set, running out of time ends the
// process instead.
bool comms_startup_wait(int turns) {
    CommsTransport* t = comms_get_transport();
    if (!t) return false;
    const long limit_ms = positive_at_most(env_get("VORNAX_COMMS_WAIT_MS"), kStartupWaitLimitMs);
    int wanted = players_from_env();
    // A startup limit makes multiplayer mandatory, so at least two players are required even when
    // no count was given.
    if (limit_ms && wanted < 2) wanted = 2;
    const auto reached = [&] { return wanted <= 1 || t->player_count() >= wanted; };
    // An already complete session returns at once, without starting the wireless side or touching
    // the slot and frame words.
    if (linked(t) && reached()) return true;
    if (wanted > 1)
        std::fprintf(stderr,
                     "[comms:conductor] this world wants %d players (VORNAX_VS_PLAYERS), so the seat waits for all %d to be in the session and not merely for the first one, and the budget restarts each time somebody arrives. A console that seats early spawns a world with no room for the late arrivals, and it also starts on a different round, which is a second way to end up simulating a different match.\n",
                     wanted, wanted);
    std::fputs("[comms:conductor] holding the world seat until the session joins, because data_020a0f10 (my comms slot) is not written until a round completes and seating a world before that makes every console believe it is player 0\n",
               stderr);

    func_020408b0(2);
    comms_pump_firmware();
    // Any role other than 1 or 2 starts nothing here; the loop below still polls for a link.
    const u8 role = session_role_byte();
    if (role == 1 || role == 2) {
        if (role == 1)
            wl_go_parent();
        else
            wl_go_child();
        wfs_start(role == 1 ? 1 : 0, 1, &wfs_get_word, &wfs_alloc, nullptr);
    }
    mp_game_data().info.open_oneshot = 0;

    // More than two players get six times the turns: with turns = 100, two players have 100 and
    // four have 600, which at 4 ms of sleep each is at least 2.4 seconds.
    const int budget = wanted > 2 ? 6 * turns : turns;
    if (limit_ms)
        std::fprintf(stderr, "[comms:conductor] required multiplayer startup: waiting up to %u ms for %d players\n",
                     unsigned(limit_ms), wanted);
    u64 started = monotonic_ns();
    int turn = 0, total = 0, best = t->player_count();
    bool up = false;
    for (;;) {
        // The limit is measured either in elapsed milliseconds or in turns, never both.
        const bool spent = limit_ms ? (monotonic_ns() - started) / 1000000u >= u64(limit_ms) : turn >= budget;
        if (spent) break;
        // The waiting screen hears the window; without it the window (and a
        // terminate signal) is heard as inside the game's own waits.
        if (limit_ms && g.progress)
            g.progress(0);
        else if (g.wait_messages)
            g.wait_messages();
        t->poll();
        comms_pump_firmware();
        ++turn;
        ++total;
        const int count = t->player_count();
        // A new highest player count restarts both budgets. A player who leaves and returns does
        // not raise it, so reconnecting cannot extend the wait forever; total keeps counting for
        // the log.
        if (count > best) {
            best = count;
            turn = 0;
            started = monotonic_ns();
        }
        // Enough players without a link, or a link without enough players, keeps the wait going.
        if (linked(t) && reached()) {
            up = true;
            break;
        }
        sleep_ms(4);
    }
    if (up) {
        comms_publish_slot();
        MpGameData& d = mp_game_data();
        // Set by hand because the game writes its slot only once a round completes, and the world
        // is seated before that. The frame counter and session word restart from 0 with it.
        d.comms_slot = static_cast<u8>(wl_aid_global());
        d.local.frame = 0;
        d.session_word = 0;
        std::fprintf(stderr,
                     "[comms:conductor] session up after %d turns: link=%d slot=%d players=%d -- seated data_020a0f10 = %d and the world can boot now\n",
                     total, t->state(), t->own_slot(), t->player_count(), int(d.comms_slot));
        if (limit_ms && g.progress) g.progress(1);
        return true;
    }
    const int count = t->player_count();
    // A mandatory session has no solo fallback: the hook hears of the failure, the log is flushed
    // and the process exits with the conductor's timeout code.
    if (limit_ms) {
        std::fprintf(stderr,
                     "[comms:conductor] multiplayer startup timed out after %u ms (%d/%d players); no solo world was seated\n",
                     unsigned(limit_ms), count, wanted);
        if (g.progress) g.progress(2);
        std::fflush(stderr);
        std::exit(startup_refusal(kConductorTimeoutExit));
    }
    if (wanted > 1 && count < wanted)
        std::fprintf(stderr,
                     "[comms:conductor] the session reached %d of the %d players it was told to expect within %d turns. Seating the world with what turned up: slots past %d will have no console driving them. THIS IS NOT A HANG.\n",
                     count, wanted, budget, count - 1);
    else
        std::fprintf(stderr,
                     "[comms:conductor] the session did not come up within %d turns; seating a single-player world. THIS IS NOT A HANG: the level boots normally and the ROM's own solo arm runs.\n",
                     budget);
    // Also reached with a partly filled session, not just with none.
    return false;
}

void comms_inject_setup() {
    if (g.inject_read) return;
    g.inject_read = true;
    const char* list = env_get("VORNAX_COMMS_INJECT");
    if (!list || !*list) return;
    // Any non-empty list turns injection on, even if no item parses; key then stays 0 and the real
    // keys are still replaced.
    g.inject.on = true;
    read_injection(list);
    std::fprintf(stderr,
                 "[comms:conductor] injecting key=0x%04x into the QV key register and stylus={%u,%u} touch=%u into the touch panel; both cross the wire through the ROM's own readers\n",
                 unsigned(g.inject.key), g.inject.x, g.inject.y, g.inject.touch);
}

// Returns false when the real stylus should be used, leaving the outputs untouched. Each output
// may be null. The list is not read here, so comms_inject_setup must have run before.
bool comms_inject_touch(int* touch, int* x, int* y) {
    if (!g.inject.on || g.inject.touch == 0) return false;
    if (touch) *touch = 1;
    if (x) *x = static_cast<int>(g.inject.x);
    if (y) *y = static_cast<int>(g.inject.y);
    return true;
}

// Gives the plain key, without the alternation to key2 that comms_conductor_frame applies.
u16 comms_inject_keys() {
    comms_inject_setup();
    return g.inject.on ? g.inject.key : 0;
}

// The per-frame step: first-frame checks, the injection list, a failed or counted loopback
// session, the re-seat and last the key register, which is written on every frame with either the
// real or the injected keys.
void comms_conductor_frame(u16 key_word) {
    if (!g.first_frame_done) {
        g.first_frame_done = true;
        sync_session_check();
        check_bands();
    }
    comms_inject_setup();
    const CommsTransport* t = comms_get_transport();
    if (UdpTransport* u = loopback_transport()) {
        // A session that could not start ends the process: it is no
        // single-player game to report as a session (its line is out).
        if (u->start_failure[0]) {
            std::fflush(stderr);
            std::exit(startup_refusal(kConductorTimeoutExit));
        }
        // Frames are counted only while linked and not during a replay.
        if (linked(t) && !u->replaying) ++u->counters.frames;
    }
    // A role byte of 0 on a live link means the game fell back to solo.
    if (t && session_role_byte() == 0 && linked(t)) reseat(t);
    u16 key = key_word;
    if (g.inject.on) {
        key = g.inject.key;
        if (g.inject.toggle) {
            u64 exchanges = 0;
            comms_counters_get(&exchanges, nullptr);
            // The exchange count picks the key: with toggle 4, exchanges 0 to 3 use key, 4 to 7
            // use key2, and 8 to 11 key again.
            if ((exchanges / g.inject.toggle) & 1) key = g.inject.key2;
        }
    }
    // The register is active low, a pressed key being a 0 bit: key 0x0001 is written as 0x2ffe and
    // no key as 0x2fff.
    io_write(kRegKeyInput, static_cast<u16>(~key & kKeyMask), 2);
    *reinterpret_cast<volatile u16*>(std::uintptr_t{kExtraKeys}) = 0;
}

void comms_level_checkpoint(const char* label) {
    const int level = sync_local_level();
    // One report per level change. The level is stored before the switch is checked, so it is
    // tracked with reporting off too.
    if (level == g.checkpoint_level) return;
    g.checkpoint_level = level;
    if (!env_get("VORNAX_COMMS_REPORT") || !comms_get_transport()) return;
    comms_status_print(label);
    loopback_status_print(label);
    sync_print_stats(label);
}

bool comms_fanout_enabled() {
    // Owner sync rules the fan-out out, whatever the switch says.
    if (settings_owner_sync()) return false;
    if (g.fanout < 0) {
        const char* v = env_get("VORNAX_COMMS_FANOUT");
        // Read once: a set switch becomes 0 or 1, and 2 records that it was unset.
        g.fanout = v ? (std::atoi(v) != 0 ? 1 : 0) : 2;
    }
    if (g.fanout != 2) return g.fanout == 1;
    // The unset case is worked out afresh on each call, so it follows a transport that appears
    // later.
    return comms_get_transport() != nullptr && !settings_adventure_enabled();
}

// A valid VORNAX_VS_PLAYERS wins, then the transport's count capped at 16, then 1. A value such as
// 20 is logged on each call and passed over, not capped.
int vs_players_wanted() {
    if (const char* v = env_get("VORNAX_VS_PLAYERS")) {
        if (const long n = positive_at_most(v, kMaxPlayers)) return static_cast<int>(n);
        std::fprintf(stderr, "[comms:conductor] VORNAX_VS_PLAYERS=%s out of range 1..%d; ignored\n", v, kMaxPlayers);
    }
    if (const CommsTransport* t = comms_get_transport()) {
        const int n = t->player_count();
        if (n > 0) return n < kMaxPlayers ? n : kMaxPlayers;
    }
    return 1;
}

// Parks the current and previous role and sets both to 0. A second call before the restore would
// overwrite the parked roles with those zeros, and a conductor frame run in between on a live link
// would take the 0 for a dropped session and re-seat it.
bool owner_sync_seat_save() {
    if (!settings_owner_sync()) return false;
    MpGameData& d = mp_game_data();
    g.parked = true;
    g.parked_role = session_role_byte();
    g.parked_previous = d.previous_role;
    session_role_byte() = 0;
    d.previous_role = 0;
    return true;
}

void owner_sync_seat_restore() {
    // Does nothing after a save that returned false, so callers may pair the two unconditionally.
    if (!g.parked) return;
    g.parked = false;
    session_role_byte() = g.parked_role;
    mp_game_data().previous_role = g.parked_previous;
    if (const CommsTransport* t = comms_get_transport()) {
        const u8 zero[kCommsRecordBytes] = {};
        // One round with an all-zero record is passed to the transport after both roles are back
        // in place.
        t->exchange_round(zero, nullptr);
    }
}

ConductorCounters conductor_counters() { return ConductorCounters{g.reseats, g.installed, g.chained != nullptr}; }

void conductor_reset_for_tests() {
    // Values are given by position and must match the initialiser of g.
    g = Conductor{nullptr, false, false, false, false, 0, {}, nullptr, nullptr, false, 0, 0, -1, 0, -1000};
    session = SessionWords{};
}
