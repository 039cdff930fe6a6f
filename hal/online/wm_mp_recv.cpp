// The firmware replacement's receive side: every completed transport round's
// records into the game's receive buffer, and the same round posted to the
// game's data-sharing unit on port 12 as port-receive records.
#include <bit>
#include <cstdio>
#include <cstring>

#include "hal/ipc/boot2_ipc.h"
#include "hal/online/comms_seam.h"
#include "hal/online/wm_arm7.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "src/wireless/wl_session.h"
#include "src/wireless/wm_library.h"

namespace {

inline constexpr u32 kCarrierStride = kCommsRecordBytes;
inline constexpr u32 kWideBytes = 516;
// One past the highest address that 26 bits can hold: 1 << 26.
inline constexpr u32 kPayloadLimit = 0x04000000;
inline constexpr u32 kChildSetLimit = 512;

struct Packed {
    u8 records[kCommsSlots][kCommsRecordBytes];  // the live records in slot order
    // slots[i] is the transport slot that records[i] came from, and only the first count entries
    // belong to the current round. With slots 0 and 3 live, slots begins 0, 3 and count is 2.
    u8 slots[kCommsSlots];
    int count;
    u16 mask;
    u16 stride;
    int own_slot;
    bool parent;
    // Raised once the other fields are filled and dropped by the post, so one packed round is
    // posted at most once.
    bool pending;
};

struct Receive {
    Wm10Counters counters;
    Packed packed;
    // Four bytes for the two mask halfwords, then room for the largest set accepted from a unit's
    // set_length.
    u8 child_set[kChildSetLimit + 4];
    bool stride_zero_noted;
    bool wide_noted;
    bool lookup_traced;
    bool nounit_noted;
};
// Kept in the image so that a savestate carries the packed records with the
// counters beside them.
VX_IMAGE_BAND_OBJECT(Receive, vornax_band_wm_receive, 1280);

bool indication_on() {
    static const bool on = switch_default_on("VORNAX_WM_PORT_IND");
    return on;
}

WmMpUnit* checked_unit(u32 address) {
    return reinterpret_cast<WmMpUnit*>(wm7_game_record(address, sizeof(WmMpUnit), "MP unit", kWmApiPortRecv));
}

// Gives the rank of a slot among the set bits, which is its index in a packed buffer. For bits
// 0x000B and slot 3 the mask is 0x0007, two bits survive, and the slot's record is the third.
u16 popcount_below(u16 bits, unsigned slot) { return static_cast<u16>(std::popcount(u32(bits) & ((1u << slot) - 1u))); }

}  // namespace

void port_wm_publish_mp_recv() {
    CommsTransport* t = comms_get_transport();
    WlSessionData& session = wl_session();
    if (!t || !session.receive) return;
    u8* buffer = wm7_game_record(session.receive.raw, 4, "receive buffer", kWmApiPortRecv);
    // Clears both mask halfwords before the checks, so each early return below leaves a buffer
    // that names no slot, and wm_shared_data_address answers null for it.
    std::memset(buffer, 0, 4);
    if (!session.mp_unit) return;
    WmMpUnit* unit = checked_unit(session.mp_unit.raw);
    if (unit->stride == 0) {
        if (!vornax_band_wm_receive.stride_zero_noted && ipc_log_enabled())
            std::fprintf(stderr,
                         "[wm7] mp receive: the ROM's stride at data_020a0f74+0x410 is still 0, so src/func_020631dc.c has not laid the MP unit out yet\n");
        vornax_band_wm_receive.stride_zero_noted = true;
        return;
    }
    // The records are written at the carrier's stride but walked by the unit's, so any difference
    // would shift every record after the first.
    if (unit->stride != kCarrierStride) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "[wm7] HARD FAULT: the ROM's MP stride at data_020a0f74+0x410 is %u and the carrier moves %d bytes a slot, so src/func_02062734.c would walk the receive buffer with a stride nothing wrote with.\n",
                      unsigned(unit->stride), int(kCarrierStride));
        wm7_hard_fault_line(line);
    }
    u16 mask = 0;
    unsigned live = 0;
    for (int slot = 0; slot < kCommsSlots; ++slot) {
        if (t->peer_record(slot)) {
            mask = static_cast<u16>(mask | (1u << slot));
            ++live;
        }
    }
    if (mask == 0) return;
    const u32 needed = live * kCarrierStride + 4;
    if (needed > kWlReceiveBytes) {
        if (!vornax_band_wm_receive.wide_noted) {
            vornax_band_wm_receive.wide_noted = true;
            std::fprintf(stderr,
                         "[wm7] mp receive: %u live slot(s) need %u bytes and the cartridge's own allocation is 0x100 (src/func_020408b0.c:41). Publishing into the port's own %u-byte buffer instead, per hal/vs_width.h's ruling; the ROM's allocation is left where it is.\n",
                         live, needed, kWideBytes);
        }
        // The session itself is pointed at the wide buffer, so later readers such as
        // wm_shared_data_address follow, and the next rounds start from it too.
        session.receive = static_cast<u8*>(ipc_record_place(IpcRecord::WirelessWideReceive));
        vornax_band_wm_receive.counters.wide = true;
    }
    buffer = wm7_game_record(session.receive.raw, needed, "receive buffer", kWmApiPortRecv);
    std::memcpy(buffer, &mask, 2);
    std::memcpy(buffer + 2, &mask, 2);
    u8* place = buffer + 4;
    for (int slot = 0; slot < kCommsSlots; ++slot) {
        if (!(mask & (1u << slot))) continue;
        const u8* record = t->peer_record(slot);
        // A slot found live in the first pass still owns a place if its record has gone since;
        // zeroes fill it so that the records after it stay where the mask puts them.
        if (record)
            std::memcpy(place, record, kCarrierStride);
        else
            std::memset(place, 0, kCarrierStride);
        place += kCarrierStride;
    }
    Wm10Counters& c = vornax_band_wm_receive.counters;
    ++c.published;
    c.last_mask = mask;
    if (live > c.peak_live) c.peak_live = live;
    c.stride_seen = unit->stride;

    if (indication_on()) {
        Packed& p = vornax_band_wm_receive.packed;
        p.count = 0;
        // The round is posted only if every slot in the mask still has its record; a missing one
        // leaves the loop before pending is raised.
        bool whole = true;
        for (int slot = 0; slot < kCommsSlots && whole; ++slot) {
            if (!(mask & (1u << slot))) continue;
            const u8* record = t->peer_record(slot);
            if (!record) {
                whole = false;
                break;
            }
            std::memcpy(p.records[p.count], record, kCarrierStride);
            p.slots[p.count] = static_cast<u8>(slot);
            ++p.count;
        }
        if (whole) {
            const WmStatus* status = wm_status();
            p.mask = mask;
            p.stride = static_cast<u16>(kCarrierStride);
            p.own_slot = t->own_slot();
            p.parent = !status || status->aid == 0;
            p.pending = true;
            wm10_post_port_recv();
        }
    }

    if (!vornax_band_wm_receive.lookup_traced && ipc_log_enabled()) {
        vornax_band_wm_receive.lookup_traced = true;
        for (unsigned aid = 0; aid < 16; ++aid) {
            if (!(mask & (1u << aid))) continue;
            const u8* answer = wm_shared_data_address(static_cast<u16>(aid));
            const u8* expected = buffer + 4 + kCarrierStride * popcount_below(mask, aid);
            u16 first = 0;
            if (answer) std::memcpy(&first, answer, 2);
            std::fprintf(stderr,
                         "[wm7] mp receive: aid %2d -> src/func_02062778.c answers %p (expected %p), first word 0x%04x, mask 0x%04x, stride %u\n",
                         int(aid), static_cast<const void*>(answer), static_cast<const void*>(expected), unsigned(first),
                         unsigned(mask), unsigned(unit->stride));
        }
    }
}

// Turns the packed round into port records: a parent posts one for each accepted peer, a child
// posts one set holding them all. The counters afterwards show whether the unit took them.
void wm10_post_port_recv() {
    Packed& p = vornax_band_wm_receive.packed;
    if (!p.pending || !indication_on()) return;
    // Dropped before the checks, so a round that is turned away is not tried again.
    p.pending = false;
    Wm10Counters& c = vornax_band_wm_receive.counters;
    WmWork* work = wm_work();
    if (work) wm7_game_record(p32_narrow(work), sizeof(WmWork), "wireless work area", kWmApiPortRecv);
    const u32 argument = work ? work->port_arguments[kWlSharePort] : 0;
    WmMpUnit* unit = argument ? checked_unit(argument) : nullptr;
    // The port must have a callback, and its argument must be a unit for this same port with the
    // stride of the packed records; otherwise the round is counted in nounit and left unposted.
    if (!work || !work->port_callbacks[kWlSharePort] || !unit || unit->port != kWlSharePort ||
        unit->stride != p.stride) {
        ++c.nounit;
        if (!vornax_band_wm_receive.nounit_noted) {
            vornax_band_wm_receive.nounit_noted = true;
            std::fprintf(stderr,
                         "[wm10] the port-0x0c argument at work+0x%x is a unit with index %u and stride %u, and the carrier moves %u a slot on unit 0x%02x. Not posting into a layout nothing wrote.\n",
                         unsigned(offsetof(WmWork, port_arguments) + 4 * kWlSharePort), unit ? unsigned(unit->port) : 0u,
                         unit ? unsigned(unit->stride) : 0u, unsigned(p.stride), unsigned(kWlSharePort));
        }
        return;
    }
    ++c.rounds;
    u64 rounds = 0;
    comms_counters_get(nullptr, &rounds);
    // Two steps a round, cut to 16 bits: round 5 gives 10, and round 32768 gives 0 again.
    const u16 sequence = static_cast<u16>(2 * rounds);
    if (p.parent) {
        for (int i = 0; i < p.count; ++i) {
            const int slot = p.slots[i];
            if (slot == p.own_slot) continue;
            if (slot >= 4) {
                ++c.tailskip;
                continue;
            }
            const unsigned index = unit->current & 3;
            const u16 bit = static_cast<u16>(1u << slot);
            // Noted before the post, because afterwards a bit that was already set could not be
            // told from one this record set.
            const bool had = (set_done(unit->sets[index]) & bit) != 0;
            wm10_stage_port_recv(p.records[i], p.stride, static_cast<u16>(slot), sequence);
            // Counts as banked only when the unit stayed on the same set and the slot's bit went
            // from clear to set; a repeat or a change of set goes to refused.
            if ((unit->current & 3) == index && !had && (set_done(unit->sets[index]) & bit))
                ++c.banked;
            else
                ++c.refused;
        }
    } else {
        const u32 length = unit->set_length;
        // Accepts lengths from 4 to 516. The lower test comes first because length - 4 is unsigned
        // and would wrap.
        if (length < 4 || length - 4 > kChildSetLimit) {
            ++c.nounit;
            return;
        }
        u8* set = vornax_band_wm_receive.child_set;
        // Group members with no record this round are left as zeroes, and nothing of the previous
        // set remains.
        std::memset(set, 0, sizeof vornax_band_wm_receive.child_set);
        std::memcpy(set, &unit->group, 2);
        std::memcpy(set + 2, &p.mask, 2);
        for (int i = 0; i < p.count; ++i) {
            const int slot = p.slots[i];
            // Places are counted in the unit's group, not in the mask of live slots: with group
            // 0x000B and slot 3 live, the record goes to 4 + 2 * stride even if slot 1 is absent.
            const u32 offset = 4 + u32{p.stride} * popcount_below(unit->group, unsigned(slot));
            if (!(unit->group & (1u << slot)) || offset + p.stride > length) {
                ++c.tailskip;
                continue;
            }
            std::memcpy(set + offset, p.records[i], p.stride);
        }
        c.pack = unit->group;
        c.length = static_cast<u16>(length);
        const u16 before = unit->current;
        // The whole set goes out as one record from aid 0, and a moved current is the sign that it
        // was accepted.
        wm10_stage_port_recv(set, static_cast<u16>(length), 0, sequence);
        if (unit->current != before)
            ++c.advanced;
        else
            ++c.refused;
    }
    c.set_index = static_cast<u16>(unit->current & 3);
    c.pending = set_pending(unit->sets[c.set_index]);
    c.done = set_done(unit->sets[c.set_index]);
}

// The record carries the data pointer and not a copy, so the bytes have to stay in place while the
// record is in use. Every call fills the same staging record anew.
void wm10_stage_port_recv(const u8* data, u16 length, u16 aid, u16 sequence) {
    auto* record = static_cast<WmPortRecord*>(ipc_record_place(IpcRecord::WirelessPortStaging));
    if (reinterpret_cast<std::uintptr_t>(record) >= kPayloadLimit) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "[wm10] HARD FAULT: the staged 0x82 record is at 0x%p and src/IPCSend.c's payload is 26 bits, so the ARM9 cannot be told where it is.\n",
                      static_cast<void*>(record));
        wm7_hard_fault_line(line);
    }
    std::memset(record, 0, 64);
    record->apiid = kWmApiPortRecv;
    record->error = kWmOk;
    record->state = kWmCodeReceived;
    record->port = kWlSharePort;
    record->recv_buffer = const_cast<u8*>(data);
    record->data = const_cast<u8*>(data);
    record->length = length;
    record->aid = aid;
    record->sequence = sequence;
    ++vornax_band_wm_receive.counters.posts;
    // Pushed last, once every field is set, since the word carries just the record's address.
    arm7_push(pxi_word(kWmTag, p32_narrow(record), false));
}

u8* wm_shared_data_address(u16 aid) {
    WlSessionData& session = wl_session();
    if (!session.receive || aid > 15) return nullptr;
    u8* buffer = wm7_game_record(session.receive.raw, 4, "receive buffer", kWmApiPortRecv);
    u16 mask;
    // Reads the second of the two halfwords that port_wm_publish_mp_recv wrote; a clear bit means
    // that the aid has no record in this round.
    std::memcpy(&mask, buffer + 2, 2);
    if (!(mask & (1u << aid))) return nullptr;
    WmMpUnit* unit = session.mp_unit ? checked_unit(session.mp_unit.raw) : nullptr;
    return func_02062778(unit, buffer, aid);
}

void wm10_report() {
    if (!indication_on()) {
        std::fprintf(stderr,
                     "[wm10] port-0x0c indication: OFF (VORNAX_WM_PORT_IND=0). The ROM's own receive callbacks are linked and unentered, and port_wm_publish_mp_recv is the only writer of data_020a0f80.\n");
        return;
    }
    const Wm10Counters& c = vornax_band_wm_receive.counters;
    const Packed& p = vornax_band_wm_receive.packed;
    using ul = unsigned long;
    std::fprintf(stderr,
                 "[wm10] port-0x0c indication: rounds=%lu posts=%lu banked=%lu advanced=%lu refused=%lu tailskip=%lu nounit=%lu role=%s self=%u mask=0x%04x pack=0x%04x len=%u slot=%u pending=0x%04x done=0x%04x\n",
                 ul(c.rounds), ul(c.posts), ul(c.banked), ul(c.advanced), ul(c.refused), ul(c.tailskip), ul(c.nounit),
                 p.parent ? "parent" : "child", unsigned(p.own_slot), unsigned(p.mask), unsigned(c.pack),
                 unsigned(c.length), unsigned(c.set_index), unsigned(c.pending), unsigned(c.done));
    if (p.parent && c.posts > 0) {
        std::fprintf(stderr, "[wm10] the ring %s: slot %u's pending word is 0x%04x. %s\n",
                     c.pending ? "STANDS STILL" : "is clear to advance", unsigned(c.set_index), unsigned(c.pending),
                     (c.pending & 1)
                         ? "Bit 0 is the parent's own seat, cleared only by src/func_02062990.c(unit, 0, block) from src/func_02062df0.c:106, which this build does not link: seat src/func_020406b4.c over hal/comms_seam.cpp's face and the ROM's own engine re-sends from inside the receive."
                         : "Every seat is banked.");
    }
}

const Wm10Counters& wm10_counters() { return vornax_band_wm_receive.counters; }

// Zeroes the whole band object, so the once-only notes can be printed again; the switch that
// indication_on has read stays as it was.
void wm10_reset_for_tests() { vornax_band_wm_receive = Receive{}; }
