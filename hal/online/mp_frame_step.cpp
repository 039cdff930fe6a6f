// The game's multiplayer frame step: the per-frame entry, the info-exchange
// step over four slots (the cartridge's) or sixteen (the host's copy for wide
// sessions), the touch-sample reader and the file system's two callbacks.
#include "hal/online/mp_frame_step.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hal/boot/boot_services.h"
#include "hal/ipc/tsc_arm7.h"
#include "hal/memory/memory_helper_services.h"
#include "hal/online/comms_config.h"
#include "hal/online/comms_seam.h"
#include "hal/online/wm_arm7.h"
#include "hal/threads/boot2_thread.h"
#include "hosting/image_band.h"
#include "platform/clock.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/framework/heap.h"
#include "src/message/text_box_printer.h"
#include "src/system/touch_panel.h"
#include "src/wireless/wireless_services.h"
#include "src/wireless/wire_bytes.h"
#include "src/wireless/wl_session.h"
#include "src/scenes/scenes_services.h"

VX_IMAGE_BAND_OBJECT(MpGameData, vornax_band_mp_step, 1024);

namespace {

MpGameData& d = vornax_band_mp_step;

constexpr u32 kRegKeyInput = 0x04000130;
constexpr u32 kExtraKeys = 0x027FFFA8;
constexpr u16 kKeyMask = 0x2fff;
constexpr int kLongBound = 1200;
constexpr int kShortBound = 300;
constexpr int kInfoCountdownStart = 5;
constexpr u8 kFileSystemPort = 1;

struct Wide {
    MpWideCounters counters;
};
Wide g_wide = {};

using wire::get16;
using wire::get32;
using wire::put16;
using wire::put32;

bool fresh(const MpReceiveRecord& r) { return (r.flags & kMpFresh) != 0; }
u16& local_flags() { return session_flag_halfword(); }

void pack_normal_record() {
    u8* s = d.send;
    std::memset(s, 0, sizeof d.send);
    put16(s + kSendFlags, local_flags());
    put32(s + kSendFrame, d.local.frame);
    put16(s + kSendKeys, d.local.keys);
    s[kSendX] = static_cast<u8>(d.local.stylus_x);
    s[kSendY] = static_cast<u8>(d.local.stylus_y);
    s[kSendTouch] = static_cast<u8>(d.local.touch);
    put16(s + kSendHeading, d.local.heading);
    s[kSendSharedA] = d.shared_a;
    s[kSendSharedB] = d.shared_b;
    std::memcpy(s + kSendInfo, d.local.info, kMpInfoBytes);
}

// Step 1 of a turn: the information form while its countdown runs, else the
// normal record; true for the information form.
bool build_send_record() {
    if (d.info.countdown != 0) {
        if (d.status & kStatusRound) --d.info.countdown;
        if (d.info.countdown != 0) {
            const int index = d.info.countdown <= 4 ? d.info.countdown - 1 : 3;
            std::memset(d.send, 0, sizeof d.send);
            put16(d.send + kSendFlags, static_cast<u16>(local_flags() | kMpInfoMode));
            d.send[kSendBlockIndex] = static_cast<u8>(index);
            std::memcpy(d.send + kSendBlock, d.info.blocks[index], kMpInfoBlockBytes);
            return true;
        }
        local_flags() &= static_cast<u16>(~kMpInfoMode);
    }
    pack_normal_record();
    return false;
}

void start_session_for_role() {
    const u8 role = session_role_byte();
    if (role == 1)
        wl_go_parent();
    else
        wl_go_child();
    wfs_start(role == 1 ? 1 : 0, kFileSystemPort, &wfs_get_word, &wfs_alloc, nullptr);
}

// Step 2 of a turn: whether the turn counts as done so far.
bool exchange_by_status() {
    d.status &= static_cast<u16>(~kStatusRound);
    const u16 slot0 = d.receive[0].flags;
    auto exchange = [&] {
        const int answer = comms_exchange(d.send, nullptr);
        if (answer == 1) d.status |= kStatusRound | kStatusRoundSeen;
        return answer == 1;
    };
    switch (wl_session_status()) {
        case kWlIdle:
            start_session_for_role();
            return false;
        case kWlParentRunning: {
            const bool answered = exchange();
            return answered || (slot0 & kMpHandshakeA);
        }
        case kWlChildRunning: {
            if ((local_flags() & kMpHandshakeB) && (slot0 & kMpHandshakeA)) return true;
            const bool answered = exchange();
            return answered || (local_flags() & kMpHandshakeB);
        }
        default:
            return false;
    }
}

void note_info_path(bool wide) {
    if (!wide || g_wide.counters.info_line) return;
    g_wide.counters.info_line = true;
    std::fputs("[comms:conductor] WIDE SESSION ENTERED THE QV INFO-EXCHANGE PATH. Its buffers are the cartridge's four-slot bands, so only slots 0..3 exchange lobby info; gameplay lockstep is unaffected. This path was believed unreachable in the port's flow -- see hal/comms_conductor_wide and say how this happened in the vs16 status file.\n",
               stderr);
}

// Step 3 of a completed round: the records into the receive records; false
// when the turn is not done.
bool unpack_round(int slots, bool wide) {
    d.comms_slot = static_cast<u8>(wl_aid_global());
    d.fresh_peers = 0;
    const u8* first = wm_shared_data_address(0);
    if (!first) return false;
    const u16 flags0 = get16(first + kSendFlags);
    d.receive[0].flags = flags0;
    if (!(flags0 & kMpFresh)) return false;
    if (flags0 & kMpInfoMode) {
        note_info_path(wide);
        if (d.comms_slot != 0) {
            const u8 index = first[kSendBlockIndex];
            if (index == 0) local_flags() &= static_cast<u16>(~kMpInfoMode);
            if (index <= 3) std::memcpy(d.info.blocks[index], first + kSendBlock, kMpInfoBlockBytes);
        }
        return false;
    }
    for (int i = 0; i < slots; ++i) {
        MpReceiveRecord& r = d.receive[i];
        r = MpReceiveRecord{};
        const u8* shared = wm_shared_data_address(static_cast<u16>(i));
        if (!shared) continue;
        r.flags = get16(shared + kSendFlags);
        if (!(r.flags & kMpFresh)) continue;
        ++d.fresh_peers;
        r.frame = get32(shared + kSendFrame);
        r.keys = get16(shared + kSendKeys);
        r.stylus_x = shared[kSendX];
        r.stylus_y = shared[kSendY];
        r.touch = shared[kSendTouch];
        r.heading = get16(shared + kSendHeading);
        std::memcpy(r.info, shared + kSendInfo, kMpInfoBytes);
    }
    if (d.comms_slot != 0) {
        d.shared_a = first[kSendSharedA];
        d.shared_b = first[kSendSharedB];
    }
    return true;
}

void start_info_countdown(bool wide) {
    note_info_path(wide);
    d.info.countdown = kInfoCountdownStart;
    for (int j = 0; j < 3; ++j) {
        const u8* id = d.info.identifiers[0][j];
        if (info_block_empty(id)) continue;
        for (int k = 0; k < 3; ++k)
            if (info_block_equal(d.info.identifiers[1][k], id))
                std::memcpy(d.info.blocks[5 + k], d.info.blocks[1 + j], kMpInfoBlockBytes);
    }
}

// Step 4 of a completed round: the handshakes and the frame check.
bool after_round(int slots, bool wide, bool done) {
    const int own = d.comms_slot < slots ? d.comms_slot : 0;
    if (!fresh(d.receive[own])) return false;
    if (d.comms_slot == 0 && d.info.countdown == 0 && d.fresh_peers > 1) {
        bool others_quiet = true;
        for (int i = 0; i < slots; ++i)
            if (i != own && fresh(d.receive[i]) && !(d.receive[i].flags & kMpInfoMode)) others_quiet = false;
        if (others_quiet) start_info_countdown(wide);
    }
    if (d.fresh_peers > 1) {
        bool all_b = true, any_both = false;
        for (int i = 0; i < slots; ++i) {
            if (i == own) continue;
            const u16 f = d.receive[i].flags;
            if ((f & kMpFresh) && !(f & kMpHandshakeB)) all_b = false;
            if ((f & kMpFresh) && (f & kMpHandshakeB)) any_both = true;
        }
        if (all_b && !(d.receive[0].flags & kMpHandshakeA) && !(local_flags() & kMpHandshakeA)) {
            if (d.fresh_peers > 2) os_wake_waiting_thread();
            wm_power_request(0);
            local_flags() |= kMpHandshakeA;
        }
        if (!any_both && (d.receive[0].flags & kMpHandshakeA) && (local_flags() & kMpHandshakeA)) {
            wm_power_request(1);
            local_flags() &= static_cast<u16>(~kMpHandshakeA);
        }
    }
    // Every record of a round was sent on the same frame as the own one; with
    // an input delay that frame lies behind the local one, and slot 0's
    // frame is carried forward by as many frames.
    const u32 own_frame = d.receive[own].frame;
    for (int i = 0; i < slots; ++i) {
        if (!fresh(d.receive[i]) || d.receive[i].frame == own_frame) continue;
        d.status |= kStatusFrameMismatch;
        d.local.frame = d.receive[0].frame + (d.local.frame - own_frame);
        return done && d.info.ack_countdown != 0;
    }
    return done;
}

void report_wide_expiry(int bound, u64 turns, u64 rounds, u64 started_ms) {
    const u64 n = ++g_wide.counters.expiries;
    if (n > 3 && n % 1000 != 0) return;
    u64 exchanges = 0, seam_rounds = 0;
    comms_counters_get(&exchanges, &seam_rounds);
    const LoopbackStatus l = loopback_get_status();
    std::fprintf(stderr,
                 "[comms:conductor] WIDE BOUND EXPIRED (#%llu): the ROM's wait burned its whole %u-turn bound without a completed round and is about to store data_020a0f04 = 0. turns=%lu with_data=%lu wall=%u ms players=%d exchanges=%llu rounds=%llu | carrier: live=0x%x round=%lu sent=%llu recvd=%llu dropped=%llu resends=%llu stale=%llu delay_ms=%d resend_ms=%d delay_overflow=%llu starved=%llu\n",
                 static_cast<unsigned long long>(n), unsigned(bound), static_cast<unsigned long>(turns),
                 static_cast<unsigned long>(rounds), unsigned(monotonic_ns() / 1000000u - started_ms),
                 loopback_players_configured(), static_cast<unsigned long long>(exchanges),
                 static_cast<unsigned long long>(seam_rounds), unsigned(l.live_mask), static_cast<unsigned long>(l.round),
                 static_cast<unsigned long long>(l.sent), static_cast<unsigned long long>(l.received),
                 static_cast<unsigned long long>(l.dropped), static_cast<unsigned long long>(l.resends),
                 static_cast<unsigned long long>(l.stale), l.test_delay_ms, l.resend_ms,
                 static_cast<unsigned long long>(l.held_overflows), static_cast<unsigned long long>(l.starved_rounds));
    std::fflush(stderr);
}

void leave_step() {
    bool any_info_differs = false;
    for (const MpReceiveRecord& r : d.receive)
        if (fresh(r) && r.info[kMpInfoBytes - 1] != d.local.info[kMpInfoBytes - 1]) any_info_differs = true;
    if (any_info_differs) d.status |= kStatusInfoMismatch;
    if ((d.receive[0].flags & kMpHandshakeA) || (local_flags() & kMpHandshakeB)) d.info.ack_countdown = 3;
    if (d.info.ack_countdown != 0) {
        local_flags() &= static_cast<u16>(~kMpPendingRequest);
        d.input_byte = 0;
        d.status &= static_cast<u16>(~0x009Fu);
        session_sync_arrived() = 0;
        if (--d.info.ack_countdown != 0) return;
    }
    if (local_flags() & kMpPendingRequest) {
        for (const MpReceiveRecord& r : d.receive)
            if (fresh(r) && !(r.flags & kMpPendingRequest)) return;
        local_flags() &= static_cast<u16>(~kMpPendingRequest);
        session_sync_arrived() = 1;
    }
}

// The step, written once over the slot count: four is the cartridge's, sixteen
// the host's copy with its counters and lines.
void info_exchange(int slots, bool wide) {
    if (d.info.open_oneshot) {
        func_020408b0(2);
        d.info.open_oneshot = 0;
    }
    const int bound = d.info.short_bound ? kShortBound : kLongBound;
    int n = bound;
    d.status = static_cast<u16>((d.status & ~0x0F00u) | ((wl_mode_word() & 0xF) << 8) | kStatusRunning);
    const u64 started_ms = monotonic_ns() / 1000000u;
    u64 turns = 0, rounds = 0;
    bool done = false;
    while (n > 0) {
        ++turns;
        build_send_record();
        done = exchange_by_status();
        if (d.status & kStatusRound) {
            ++rounds;
            n = kShortBound;
            done = unpack_round(slots, wide) && after_round(slots, wide, done);
        }
        --n;
        if (done) break;
        func_0201a4d0();
        if (d.status & kStatusRound) func_0201a4d0();
    }
    d.status &= static_cast<u16>(~kStatusRunning);
    if (wide) {
        g_wide.counters.turns += turns;
        g_wide.counters.rounds += rounds;
    }
    if (!done) {
        if (wide) report_wide_expiry(bound, turns, rounds, started_ms);
        d.status |= kStatusBoundExpired;
        session_role_byte() = 0;
        return;
    }
    leave_step();
}

bool touched(const MpTouchSample& s) { return s.touch != 0 && s.invalid == 0; }
// The host's touch panel stores screen points already, so a sample's
// calibrated form is the sample.
MpTouchSample calibrated(const MpTouchSample& s) { return MpTouchSample{s.x, s.y, s.touch, 0}; }

}  // namespace

MpGameData& mp_game_data() { return d; }
u16& mp_local_flags() { return local_flags(); }

// Solo play reads its own input in every slot: the local block, its fresh
// bit cleared, goes into each receive record.
void mp_solo_step() {
    local_flags() = static_cast<u16>(local_flags() & ~kMpFresh);
    MpReceiveRecord& r = d.receive[0];
    r = MpReceiveRecord{};
    r.frame = d.local.frame;
    r.stylus_x = d.local.stylus_x;
    r.stylus_y = d.local.stylus_y;
    r.touch = d.local.touch;
    r.flags = local_flags();
    r.keys = d.local.keys;
    r.heading = d.local.heading;
    std::memcpy(r.info, d.local.info, kMpInfoBytes);
    for (int slot = 1; slot < kMpSlots; ++slot) d.receive[slot] = r;
}

void mp_info_exchange() { info_exchange(kMpCartridgeSlots, false); }
void mp_info_exchange_wide() { info_exchange(kMpSlots, true); }

void mp_info_exchange_dispatch() {
    const int players = loopback_players_configured();
    if (players <= 4) {
        mp_info_exchange();
        return;
    }
    if (!g_wide.counters.conductor_line) {
        g_wide.counters.conductor_line = true;
        std::fprintf(stderr,
                     "[comms:conductor] WIDE CONDUCTOR: src/func_0203ea5c is hosted for this %d-player session; sessions of four or fewer run the ROM TU itself\n",
                     players);
    }
    mp_info_exchange_wide();
}

void wide_frame_input() {
    const u32 raw = static_cast<u32>(io_read(kRegKeyInput, 2)) | *reinterpret_cast<volatile u16*>(std::uintptr_t{kExtraKeys});
    d.local.keys = static_cast<u16>(~raw & kKeyMask);
    MpTouchSample point;
    touch_read_filtered(&point);
    d.local.stylus_x = point.x;
    d.local.stylus_y = point.y;
    d.local.touch = point.touch;
    d.local.invalid = point.invalid;
    local_flags() |= kMpFresh;
    u8& role = session_role_byte();
    switch (role) {
        case 0: mp_solo_step(); break;
        case 1:
        case 2: mp_info_exchange_dispatch(); break;
        case 3: comms_refuse_download_play(); break;
        default:
            role = 0;
            mp_solo_step();
            break;
    }
    ++d.local.frame;
    if (role == 0 && (d.previous_role == 1 || d.previous_role == 2)) {
        d.status &= static_cast<u16>(~kStatusRoundSeen);
        wl_go_off();
        d.fresh_peers = 1;
        d.comms_slot = 0;
    }
    d.previous_role = role;
}

// The sample `back` entries before the next one to be written (1 the newest):
// from the ring the touch panel auto-samples into while its controller model
// runs and its ring is set up (the cursor is the newest entry), else from the
// nine-slot ring the stylus writes itself.
namespace {
MpTouchSample touch_ring_entry(u32 back) {
    if (tp_ring_enabled()) {
        const TpState& s = data_020a80cc();
        const TpSample* ring = s.ring.get();
        if (ring && s.ring_entries > 0 && s.ring_entries <= kTpRingEntries && s.cursor < s.ring_entries) {
            const TpSample& e = ring[(s.cursor + s.ring_entries + 1 - back) % s.ring_entries];
            return MpTouchSample{e.x, e.y, e.touch, e.validity};
        }
    }
    const u32 pos = touch_ring_position();
    return d.ring[(pos + kTouchRingEntries - back) % kTouchRingEntries];
}
}  // namespace

const MpTouchSample& touch_read_filtered(MpTouchSample* out) {
    const MpTouchSample newest = touch_ring_entry(1);
    const MpTouchSample second = touch_ring_entry(2);
    const MpTouchSample third = touch_ring_entry(3);
    const MpTouchSample oldest = touch_ring_entry(4);
    if (touched(newest) && touched(second) && touched(third))
        d.point = calibrated(second);
    else if (touched(second) && touched(third) && touched(oldest))
        d.point = calibrated(third);
    else if (!touched(newest) && !touched(second) && !touched(third) && !touched(oldest))
        d.point = MpTouchSample{255, 255, 0, 0};
    if (out) *out = d.point;
    return d.point;
}

u32 touch_ring_position() { return d.ring_position < kTouchRingEntries ? d.ring_position : 0; }
void touch_ring_advance() { d.ring_position = (touch_ring_position() + 1) % kTouchRingEntries; }
// The touch panel's reader writes its samples into the ring.
u16* game_touch_samples() { return &d.ring[0].x; }

bool info_block_empty(const u8* block) {
    for (int i = 0; i < 6; ++i)
        if (block[i]) return false;
    return true;
}
bool info_block_equal(const u8* a, const u8* b) { return std::memcmp(a, b, 6) == 0; }

int wm_power_request(int) { return 1; }

void* wfs_alloc(void*, u32 size, void* block) {
    if (!block) return Memory::AllocTail(size, 32);
    Memory::FreeDefault(block);
    return nullptr;
}

u32 wfs_get_word() { return wfs_ready_state(); }

MpWideCounters mp_wide_counters() { return g_wide.counters; }

void mp_frame_step_reset_for_tests() {
    d = MpGameData{};
    local_flags() = 0;
    session_sync_arrived() = 0;
    g_wide = {};
}

// Each player's input as the game's scenes read it: the 36-byte receive record that the multiplayer
// frame step fills every frame (in solo play from the local block, itself read from the pad's key
// register and the lower screen's filtered touch point) holds the player's four touch words from +4
// (stylus x, stylus y, touch down and the fourth word) and its key word at +14.
static_assert(offsetof(MpReceiveRecord, stylus_x) == 4 && offsetof(MpReceiveRecord, keys) == 14);

const u16* GetPlayerTouchRecord(int player) {
    if (player < 0 || player >= kMpSlots) return nullptr;
    return &mp_game_data().receive[player].stylus_x;
}

u16 GetPlayerKeyWord(int player) {
    if (player < 0 || player >= kMpSlots) return 0;
    return mp_game_data().receive[player].keys;
}
