// What the online tests stand on: a fake transport whose link and rounds a
// test sets by hand, installed into the real comms seam, and a driver that
// runs the second processor's turns and logs every reply the game was handed.
#pragma once

#include <cstring>
#include <vector>

#include "hal/ipc/boot2_ipc.h"
#include "hal/online/comms_seam.h"
#include "hal/online/wm_arm7.h"
#include "src/system/pxi.h"
#include "src/wireless/wl_session.h"
#include "src/wireless/wm_library.h"
#include "tests/support/boot_fixture.h"

namespace online {

struct FakeLink {
    int state;  // what `state` answers; become_parent and become_child set 2
    int slot;   // answered while linked
    int players;
    unsigned mode;
    int opened, closed, polls, abandons;
    bool parent_asked, child_asked;
    bool live[16];
    u8 records[16][32];
    bool round_ready;  // the next exchange hands a complete round back
    u8 handed[32];     // the local record of the last exchange
};
inline FakeLink& link() {
    static FakeLink l;
    return l;
}

inline const CommsTransport& fake_table() {
    static const CommsTransport table = {
        "fake (tests)",
        [](unsigned mode) {
            ++link().opened;
            link().mode = mode;
        },
        [] {
            ++link().closed;
            link().state = 0;
        },
        [] {
            link().parent_asked = true;
            link().state = 2;
        },
        [] {
            link().child_asked = true;
            link().state = 2;
        },
        [] { return link().state; },
        [] { return link().state == 3 || link().state == 4 ? link().slot : 0; },
        [] { return link().players; },
        [](const u8* record, u16* out) {
            if (out) *out = 0;
            if (record) std::memcpy(link().handed, record, 32);
            if (!link().round_ready) return 0;
            link().round_ready = false;
            return 1;
        },
        [](int slot) -> const u8* { return slot >= 0 && slot < 16 && link().live[slot] ? link().records[slot] : nullptr; },
        [] { ++link().polls; },
        [] { ++link().abandons; },
        nullptr,
        nullptr,
        kCommsTransportVersion,
    };
    return table;
}

inline void install_fake(int players) {
    link() = FakeLink{};
    link().players = players;
    comms_install_transport(&fake_table());
}

// Links the fake as parent (slot 0) or child (the given slot) with `players`.
inline void link_up(int state, int slot, int players) {
    link().state = state;
    link().slot = slot;
    link().players = players;
}

// A complete round of the first `live` slots, each record stamped with its slot.
inline void complete_round(int live) {
    for (int slot = 0; slot < 16; ++slot) {
        link().live[slot] = slot < live;
        for (int i = 0; i < 32; ++i) link().records[slot][i] = static_cast<u8>(slot * 16 + i);
    }
    link().round_ready = true;
}

// The game's side brought up: the inter-processor layer and the session's
// records with the wireless library on them.
inline bool game_wireless_up(u32 mode = 2) {
    PXI_Init();
    return func_020408b0(mode) == kWmOk;
}

// One reply as the game's reply buffer shows it, with the status state after
// the turn.
struct Reply {
    u16 apiid, error, code, state;
    bool operator==(const Reply&) const = default;
};
inline u64 pack(const Reply& r) {
    return (u64{r.apiid} << 48) | (u64{r.error} << 32) | (u64{r.code} << 16) | r.state;
}
inline Reply unpack(u64 v) {
    return Reply{u16(v >> 48), u16(v >> 32), u16(v >> 16), u16(v)};
}

// Runs `turns` turns of the second processor, appending each reply handed to
// the game; `twice` counts turns that handed over more than one.
inline void run_turns(int turns, std::vector<Reply>& log, int& twice) {
    for (int i = 0; i < turns; ++i) {
        const u64 before = wm7_census_counters().replies_posted;
        arm7_turn();
        const u64 posted = wm7_census_counters().replies_posted - before;
        if (posted > 1) ++twice;
        if (posted == 0) continue;
        const WmReply& r = wm_work()->reply_buffer;
        u16 code = 0;
        if (r.apiid == kWmApiStartParent || r.apiid == kWmApiStartConnect)
            std::memcpy(&code, reinterpret_cast<const u8*>(&r) + 8, 2);
        else if (r.apiid == kWmApiStartMp)
            std::memcpy(&code, reinterpret_cast<const u8*>(&r) + 4, 2);
        log.push_back(Reply{r.apiid, r.error, code, wm_status()->state});
    }
}

}  // namespace online
