// State sync on one console: what a body message does to a puppet (the
// correction's thresholds, dead reckoning, the looping animation's drift,
// attacks and their reach, the versus fields' bounds, a peer's numbers
// outside the game's tables), the send side's cadence, events and teleports,
// the receive side's test drop and delay, ping and pong, and the refusals.
// The transport here is a recorder; tests/hal/online/sync_ends_test.cpp runs
// two real ends.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hal/online/comms_seam.h"
#include "hal/online/state_sync.h"
#include "hal/online/wire_words.h"
#include "hal/threads/boot2_thread.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "src/framework/actor.h"
#include "src/player/player_services.h"
#include "tests/hal/online/sync_world.h"
#include "tests/support/fresh_process.h"

namespace {

using sync_test::g_rec;
using sync_test::Recorder;
using sync_test::recorder_table;
using sync_test::World;

// The clock handed to sync_end_configure(), moved by hand and not by sync_frame(). The delay and
// adventure tests push it forward and nothing sets it back, so expectations are written relative
// to it and not to 10000.
u32 g_now = 10000;
u32 now() { return g_now; }

// One console: a fresh end, the recorder installed, the world's records.
struct Console {
    CommsTransport table;
    SyncEnd* end;
    World world;
    // Read before the constructor's body sets the divider to 1, so the destructor puts back what
    // the previous test left.
    const u32 divider_before = game_frame_divider();  // put back at the end, for the tests after
    // The order matters: g_rec is filled before recorder_table() builds the table from it, and the
    // end is in use before it is configured, since the sync calls work on whichever end is in use.
    // The session check runs here, so a refusal is printed during construction: a test that reads
    // that line must start its StderrCapture before it makes the Console.
    explicit Console(SyncConfig cfg = {}, Recorder rec = {}) {
        g_rec = rec;
        table = recorder_table();
        comms_install_transport(&table);
        end = sync_end_create();
        sync_end_use(end);
        // Forced on whatever the caller's configuration says, so a configuration read without
        // VORNAX_SYNC still gives a running end.
        cfg.on = true;
        sync_end_configure(cfg, now);
        sync_test::g_world = &world;
        sync_session_check();
        game_frame_divider() = 1;
    }
    // g_world points into this object and the end in use is owned by it, so both are let go before
    // the end is destroyed.
    ~Console() {
        sync_test::g_world = nullptr;
        sync_end_use(nullptr);
        sync_end_destroy(end);
        comms_install_transport(nullptr);
        game_frame_divider() = divider_before;
    }
    SyncStats stats() const {
        SyncStats s;
        sync_get_stats(&s);
        return s;
    }
};


// A body message from `slot` as a peer builds it.
struct Body {
    // A 16-byte header followed by one player entry. The remaining bytes stay zero, so a field a
    // test doesn't set goes out as zero unless the constructor fills it.
    std::vector<u8> m = std::vector<u8>(kSyncBodyBytes, 0);
    // Builds a message that would be accepted as it stands: version 5, one entry, the level this
    // console is in. The state starts as kSyncNoState, which keeps the versus fields from being
    // copied until state() is called.
    explicit Body(int slot, u32 sequence) {
        std::memcpy(m.data(), "SYN1", 4);
        wire_put32(&m[4], 5);
        wire_put32(&m[8], sequence);
        m[12] = 1;
        entry()[0] = static_cast<u8>(slot);
        entry()[1] = 1;
        wire_put32(entry() + 18, kSyncNoState);
        wire_put32(entry() + 52, 4096);
        wire_put16(entry() + 38, static_cast<u16>(game_current_level()));
    }
    // Offsets in the setters count from here, so entry()[1], the flag byte, is byte 17 of the
    // message, which is how the send tests read it.
    u8* entry() { return &m[16]; }
    Body& pos(s32 x, s32 y, s32 z) {
        wire_put32(entry() + 4, static_cast<u32>(x));
        wire_put32(entry() + 8, static_cast<u32>(y));
        wire_put32(entry() + 12, static_cast<u32>(z));
        return *this;
    }
    // Velocity is three words at 26, 30 and 34. The middle one, y, is left at zero.
    Body& vel(s32 x, s32 z) {
        wire_put32(entry() + 26, static_cast<u32>(x));
        wire_put32(entry() + 34, static_cast<u32>(z));
        return *this;
    }
    // `frame` is fixed point with 4096 to a frame: 0x3000 is frame 3, 0x1D800 is frame 29.5.
    Body& anim(u16 a, s32 frame) {
        wire_put16(entry() + 16, a);
        wire_put32(entry() + 22, static_cast<u32>(frame));
        return *this;
    }
    Body& state(u32 s) {
        wire_put32(entry() + 18, s);
        return *this;
    }
    Body& health(u16 h) {
        wire_put16(entry() + 40, h);
        return *this;
    }
    Body& inv(u16 v) {
        wire_put16(entry() + 42, v);
        return *this;
    }
    // Added to the flag already set by the constructor, not put in its place.
    Body& teleport() {
        entry()[1] |= 4;
        return *this;
    }
    // The character travels in the header, in byte 15 behind two fixed bytes, not in the player's
    // entry.
    Body& character(u8 c) {
        m[13] = 0x43;
        m[14] = 0x48;
        m[15] = c;
        return *this;
    }
    // The entry has one 20-byte attack record per victim slot from offset 92: sequence, flags,
    // then the attacker's position. Victim 1 starts at 112 in the entry, which is byte 128 of the
    // message.
    Body& attack(int victim, u32 sequence, u32 flags, s32 x, s32 y, s32 z) {
        u8* r = entry() + 92 + 20 * victim;
        wire_put32(r, sequence);
        wire_put32(r + 4, flags);
        wire_put32(r + 8, static_cast<u32>(x));
        wire_put32(r + 12, static_cast<u32>(y));
        wire_put32(r + 16, static_cast<u32>(z));
        return *this;
    }
    // One word per attacker slot from offset 64. Seven fit before the attack records begin at 92,
    // so `attacker` must be 0 to 6.
    Body& ack(int attacker, u32 sequence) {
        wire_put32(entry() + 64 + 4 * attacker, sequence);
        return *this;
    }
    // Goes straight to the apply step, past the recorder's inbox, so no sync_frame() is needed and
    // the result can be checked at once.
    void apply() const { sync_apply_message(m.data(), static_cast<int>(m.size())); }
};

// A pong addressed to `to`, echoing a tick `ago` milliseconds back.
std::vector<u8> pong(int to, u32 ago) {
    // Byte 5 is the answering slot, here 0, byte 6 the slot the answer is meant for, and the last
    // four bytes the echoed tick.
    std::vector<u8> m = {'S', 'Y', 'N', 'Q', 1, 0, static_cast<u8>(to), 0, 0, 0, 0, 0};
    // Unsigned arithmetic: with `ago` larger than the clock the tick wraps, and the receiver's
    // subtraction wraps back to the same `ago`.
    wire_put32(&m[8], g_now - ago);
    return m;
}

// The body messages the recorder was handed.
std::vector<std::vector<u8>> sent_bodies() {
    std::vector<std::vector<u8>> out;
    // A body is told from the 12-byte pings and pongs by its length alone. The result is a copy,
    // so it doesn't follow later sends.
    for (const auto& m : g_rec.sent)
        if (m.size() == static_cast<std::size_t>(kSyncBodyBytes)) out.push_back(m);
    return out;
}

// One row of the correction table: the puppet's start, the message, where the puppet must end and
// which counter must move. Both counters stay at zero for an error that is left alone and for a
// teleport.
struct ApplyCase {
    const char* name;
    SyncConfig cfg;
    int rtt;                       // 0: no pong
    s32 puppet_x;                  // puppet at (puppet_x, 0, 0), local body at (0x100000, 0, 0)
    std::function<void(Body&)> message;
    s32 want_x;
    u64 lerps, snaps;
};

// Positions have 4096 to a unit. Errors below 0x2000 (two units) are left, larger ones are closed
// by the lerp percentage, and past 60 units the body is set outright. At the default 25 %, 0x2000
// moves by 0x800. The rows with lerp 100 land on the target itself, so the dead reckoning shows
// undiluted: a velocity of 0x1000 over three frames adds 0x3000, while 0x9000 adds just 0x9000 in
// all, being clamped to 0x3000 a frame.
TEST(SyncApply, TheCorrectionTableHolds) {
    SyncConfig lerp100;
    lerp100.lerp = 100;
    const ApplyCase cases[] = {
        {"an error of 0x2000 is corrected", {}, 0, 0, [](Body& b) { b.pos(0x2000, 0, 0); }, 0x800, 1, 0},
        {"an error of 0x1FFF is left", {}, 0, 0, [](Body& b) { b.pos(0x1FFF, 0, 0); }, 0, 0, 0},
        {"lerp 25 moves 0x4000 of 0x10000", {}, 0, 0, [](Body& b) { b.pos(0x10000, 0, 0); }, 0x4000, 1, 0},
        {"rtt 100 ms: three frames of dead reckoning", lerp100, 100, 0,
         [](Body& b) { b.pos(0x10000, 0, 0).vel(0x1000, 0); }, 0x13000, 1, 0},
        {"dead reckoning clamps the velocity", lerp100, 100, 0,
         [](Body& b) { b.pos(0x10000, 0, 0).vel(0x9000, 0); }, 0x19000, 1, 0},
        {"no dead reckoning on a teleport", {}, 100, 0,
         [](Body& b) { b.pos(0x10000, 0, 0).vel(0x1000, 0).teleport(); }, 0x10000, 0, 0},
        {"over the snap distance the body is set", {}, 0, 0, [](Body& b) { b.pos(61 * 4096, 0, 0); }, 61 * 4096, 0, 1},
        {"versus health 2177 still corrects the body", {}, 0, 0,
         [](Body& b) { b.pos(0x10000, 0, 0).health(2177).state(3).inv(9); }, 0x4000, 1, 0},
    };
    for (const ApplyCase& c : cases) {
        // A fresh end for each row, since sequence 1 would be skipped as old by an end that had
        // already applied it.
        Console con(c.cfg);
        // The recorder reports slot 1 as the local one unless a test changes it, so slot 0 is the
        // remote puppet throughout.
        con.world.add(1).x = 0x100000;  // local
        con.world.add(0).x = c.puppet_x;
        // The round trip has to be known before the body arrives, because the reckoning takes half
        // of it: 100 ms gives 50 ms, three frames at 60 a second.
        if (c.rtt) {
            const std::vector<u8> p = pong(1, static_cast<u32>(c.rtt));
            sync_receive_message(p.data(), static_cast<int>(p.size()));
            ASSERT_EQ(con.stats().rtt_avg, c.rtt) << c.name;
        }
        Body b(0, 1);
        c.message(b);
        b.apply();
        EXPECT_EQ(con.world.bodies[0].x, c.want_x) << c.name;
        EXPECT_EQ(con.stats().lerps, c.lerps) << c.name;
        EXPECT_EQ(con.stats().snaps, c.snaps) << c.name;
        EXPECT_EQ(con.stats().applied, 1u) << c.name;
        EXPECT_EQ(con.world.bodies[1].x, 0x100000) << c.name << ": the local body";
        EXPECT_EQ(con.stats().local_writes, 0u) << c.name;
    }
}

// Health, state and inv are taken together or not at all: 2176 is the highest health accepted, and
// a message without a state brings none of the three. Failing the bounds costs just these fields,
// not the position.
TEST(SyncApply, VersusFieldsAreCopiedOnlyWithinTheirBounds) {
    struct Case {
        const char* name;
        u16 health;
        u32 state;
        bool copied;
    } cases[] = {
        {"health 2176 and a state", 2176, 3, true},
        {"health 2177", 2177, 3, false},
        {"no state", 100, kSyncNoState, false},
    };
    for (const Case& c : cases) {
        Console con;
        con.world.add(1);
        con.world.add(0).state_id = 7;
        *game_player_health(0) = 50;
        Body(0, 1).pos(0, 0, 0).health(c.health).state(c.state).inv(9).apply();
        EXPECT_EQ(*game_player_health(0), c.copied ? c.health : 50) << c.name;
        EXPECT_EQ(con.world.bodies[0].inv, c.copied ? 9 : 0) << c.name;
        EXPECT_EQ(con.world.bodies[0].state_id, c.copied ? c.state : 7u) << c.name;
        EXPECT_EQ(con.stats().applied, 1u) << c.name << ": the body is still applied";
    }
}

// The three counters tell where a message stops. A wrong version or entry count ends it before it
// counts as received. A bad slot, animation, state or character is found afterwards, so it is
// received but not applied. A claim on the local slot has its own counter, and slot 16 moves
// neither that nor `refused`.
TEST(SyncApply, EntriesThatMustNotTouchAPuppet) {
    struct Case {
        const char* name;
        std::function<void(Body&)> edit;
        u64 own_claims, refused, recvd;
    } cases[] = {
        {"the local slot", [](Body& b) { b.entry()[0] = 1; }, 1, 0, 1},
        {"a slot of 16", [](Body& b) { b.entry()[0] = 16; }, 0, 0, 1},
        {"an animation past the table", [](Body& b) { b.anim(64, 0); }, 0, 1, 1},
        {"a state past the table", [](Body& b) { b.state(78); }, 0, 1, 1},
        {"a character past 3", [](Body& b) { b.character(4); }, 0, 1, 1},
        {"version 4", [](Body& b) { wire_put32(&b.m[4], 4); }, 0, 0, 0},
        {"two entries", [](Body& b) { b.m[12] = 2; }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Console con;
        con.world.add(1).x = 0x50000;
        con.world.add(0).x = 0x1000;
        Body b(0, 1);
        // 0x3F000, or 63 units, from the puppet: without the edit this message would set it there,
        // so an unmoved puppet proves the entry was stopped. The edit comes last so that it can
        // overwrite any field.
        b.pos(0x40000, 0, 0);
        c.edit(b);
        StderrCapture err;
        b.apply();
        EXPECT_EQ(con.world.bodies[0].x, 0x1000) << c.name;
        EXPECT_EQ(con.world.bodies[1].x, 0x50000) << c.name;
        EXPECT_EQ(con.stats().own_claims, c.own_claims) << c.name;
        EXPECT_EQ(con.stats().refused, c.refused) << c.name;
        EXPECT_EQ(con.stats().recvd, c.recvd) << c.name;
        EXPECT_EQ(con.stats().applied, 0u) << c.name;
    }
}

TEST(SyncApply, OlderSequencesAreSkippedAndTheVersionLineIsSaidOnce) {
    Console con;
    con.world.add(1);
    con.world.add(0);
    Body(0, 10).pos(0x10000, 0, 0).apply();
    // An equal sequence is as stale as a lower one. Neither this message nor the next adds to
    // `dropped`, which is why the count at the end is 2, from the version mismatch alone.
    Body(0, 10).pos(0x30000, 0, 0).apply();
    Body(0, 9).pos(0x30000, 0, 0).apply();
    EXPECT_EQ(con.stats().applied, 1u);
    StderrCapture err;
    // Sequence 11 is newer than the last one applied, so the version is the one thing wrong with
    // it.
    Body old(0, 11);
    wire_put32(&old.m[4], 4);
    old.apply();
    old.apply();
    const std::string line = "[sync] peer is sending message version 4 and this build speaks 5; dropping its state.";
    const std::string text = err.text();
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The first and the last match are at the same place, so the line occurs once although the
    // message was handed in twice.
    EXPECT_EQ(text.find(line), text.rfind(line)) << "said once";
    EXPECT_EQ(con.stats().dropped, 2u);
}

TEST(SyncApply, ALoopingAnimationDriftsTheShortWayRound) {
    SyncConfig cfg;
    Console con(cfg);
    con.world.add(1);
    SyncBody& puppet = con.world.add(0);
    puppet.anim = 5;
    const std::vector<u8> p = pong(1, 100);
    sync_receive_message(p.data(), static_cast<int>(p.size()));
    // How far an animation runs on in half of the 100 ms round trip: 50 ms at 246 fixed-point
    // steps a millisecond, about three frames. The messages below subtract it so that the
    // predicted frame is a round number.
    const s32 T = 50 * 246;
    // The animation's longest frame, 30 frames, is seen first, in phase.
    puppet.frame = (0x1E000 + T) % 0x1E000;
    // The highest frame seen for an animation serves as its loop length, so this message has to
    // come first. The prediction, 0x1E000 + T, wraps to T, which is where the puppet was put.
    Body(0, 1).anim(5, 0x1E000).apply();
    EXPECT_EQ(con.stats().phase_worst, 0);
    // Predicted frame 29.5 against a current frame of 0.5: one frame apart.
    con.world.bodies[0].frame = 0x800;
    Body(0, 2).anim(5, 0x1D800 - T).apply();
    // Taken straight, 29.5 and 0.5 are 29 frames apart. Round the 30-frame loop they are one frame
    // apart, 0x1000, and a drift that small does not restart the animation.
    EXPECT_EQ(con.stats().phase_worst, 0x1000);
    EXPECT_EQ(con.stats().reseeds, 0u);
    EXPECT_TRUE(con.world.anims.empty());
    // Thirteen frames apart is a re-seed at the predicted frame.
    con.world.bodies[0].frame = 0x800;
    // The prediction is frame 14 against 0.5: 13.5 frames one way and 16.5 the other, too far to
    // drift even by the shorter way.
    Body(0, 3).anim(5, 0xE000 - T).apply();
    EXPECT_EQ(con.stats().reseeds, 1u);
    ASSERT_EQ(con.world.anims.size(), 1u);
    // The animation is restarted on a whole frame number, 14, not on a fixed-point one.
    EXPECT_EQ(con.world.anims[0].frame, 0xEu);
}

// The victim's console decides whether an attack lands, by the straight distance between the
// attacker's position in the record and its own body. 0xDC000 is 220 units and still lands. The
// third row is 220 along x and again along z, about 311 straight, and misses.
TEST(SyncApply, AttacksApplyWithin220UnitsAndAreAcknowledgedEitherWay) {
    struct Case {
        const char* name;
        s32 dx;
        bool applied;
    } cases[] = {
        {"220 units", 0xDC000, true},
        {"221 units", 0xDD000, false},
        {"220 on two axes is beyond 220 straight", -0xDC000, false},
    };
    for (const Case& c : cases) {
        Console con;
        con.world.add(1).x = 0x200000;
        con.world.add(0);
        Body b(0, 1);
        // The z offset is given to the third row alone, picked out by its name, so renaming that
        // row means changing the string here too.
        b.attack(1, 77, 0x20, 0x200000 + c.dx, 0, std::strcmp(c.name, "220 on two axes is beyond 220 straight") ? 0 : 0xDC000);
        StderrCapture err;
        b.apply();
        const bool contacted = !con.world.calls.empty() && con.world.calls.back() == "contact 1";
        EXPECT_EQ(contacted, c.applied) << c.name;
        EXPECT_EQ(err.text().find("[combat] owner=1 attacker=0 seq=77") != std::string::npos, c.applied) << c.name;
        // The next own body message carries the acknowledgement.
        g_rec.sent.clear();
        // Two frames, because at the default rate and divider 1 a body goes out on every second
        // one. The missed attack must be acknowledged as well, or the attacker would go on sending
        // it.
        sync_frame();
        sync_frame();
        ASSERT_EQ(sent_bodies().size(), 1u) << c.name;
        const std::vector<u8> m = sent_bodies().front();
        EXPECT_EQ(wire_get32(&m[16 + 64]), 77u) << c.name << ": acknowledged";
        // The contact fields are filled in for the duration of the contact and put back
        // afterwards, so nothing of the attack stays on the local body.
        EXPECT_EQ(con.world.bodies[1].contact_flags, 0u) << c.name << ": contact fields restored";
    }
}

// The arguments are victim, attacker, flags. The local player, slot 1, hits slot 0: the record
// goes into every body until slot 0 echoes its sequence.
TEST(SyncApply, AHitOnARemotePlayerIsRecordedAndSentUntilAcknowledged) {
    Console con;
    con.world.add(1).x = 0x7000;
    con.world.add(0);
    EXPECT_EQ(sync_record_hit(0, 1, 0xFFFFFFFF), 1);
    // The answer is 1 again, but the first record stands: the checks below still find sequence 1
    // and the first call's flags, cut down to kSyncAttackFlagMask.
    EXPECT_EQ(sync_record_hit(0, 1, 0x20), 1) << "still outstanding: not recorded again";
    g_rec.sent.clear();
    sync_frame();
    sync_frame();
    ASSERT_EQ(sent_bodies().size(), 1u);
    const std::vector<u8> first = sent_bodies().front();
    const u8* r = &first[16 + 92];
    EXPECT_EQ(wire_get32(r), 1u);
    EXPECT_EQ(wire_get32(r + 4), kSyncAttackFlagMask);
    // The position sent is the attacker's, 0x7000, and not the victim's, which is 0. The victim's
    // console measures the reach from it.
    EXPECT_EQ(static_cast<s32>(wire_get32(r + 8)), 0x7000);
    // The victim acknowledges: the record is cleared.
    Body(0, 1).ack(1, 1).apply();
    g_rec.sent.clear();
    sync_frame();
    sync_frame();
    ASSERT_EQ(sent_bodies().size(), 1u);
    EXPECT_EQ(wire_get32(&sent_bodies().front()[16 + 92]), 0u);
    // Who resolves what.
    EXPECT_EQ(sync_record_hit(1, 0, 0x20), 1) << "a hit on the local player is the victim's console's";
    EXPECT_EQ(sync_record_hit(0, 0, 0x20), 0) << "the same slot";
    EXPECT_EQ(sync_record_hit(7, 1, 0x20), 0) << "slot 7";
}

TEST(SyncConfigRead, SwitchesClampAndThePartyListDecides) {
    using Env = std::map<std::string, std::string>;
    // Reads the configuration through a lookup in the map, with a null pointer for a name that is
    // absent. An empty value and an absent name are therefore different, which the party cases
    // depend on.
    auto read = [](const Env& env) {
        return sync_config_read(
            [&env](const char* n) -> const char* {
                auto i = env.find(n);
                return i == env.end() ? nullptr : i->second.c_str();
            },
            false);
    };
    EXPECT_EQ(read({{"VORNAX_SYNC_HZ", "0"}}).hz, 1);
    EXPECT_EQ(read({{"VORNAX_SYNC_HZ", "200"}}).hz, 60);
    EXPECT_EQ(read({{"VORNAX_SYNC_DROP", "150"}}).drop, 99);
    EXPECT_EQ(read({{"VORNAX_SYNC_DELAY_MS", "5000"}}).delay_ms, 2000);
    EXPECT_EQ(read({{"VORNAX_SYNC_PHASE", "0"}}).phase, 1);
    EXPECT_EQ(read({{"VORNAX_SYNC_PHASE", "121"}}).phase, 120);
    EXPECT_FALSE(read({}).on);
    EXPECT_TRUE(read({{"VORNAX_SYNC", "1"}}).on);

    // A member list, even an empty one, overrides VORNAX_PARTY. Reading stops at the first thing
    // that isn't a number, so "2,x,4" gives slot 2 alone. VORNAX_PARTY without a list means every
    // slot except the local one, and with neither there are no members.
    struct Party {
        Env env;
        std::vector<int> members;
    } parties[] = {
        {{{"VORNAX_PARTY_MEMBERS", "1,3"}, {"VORNAX_PARTY", "1"}}, {1, 3}},
        {{{"VORNAX_PARTY_MEMBERS", ""}, {"VORNAX_PARTY", "1"}}, {}},
        {{{"VORNAX_PARTY_MEMBERS", "2,x,4"}}, {2}},
        {{{"VORNAX_PARTY_MEMBERS", "1,5"}}, {1}},
        {{{"VORNAX_PARTY", "1"}}, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {{}, {}},
    };
    for (const Party& p : parties) {
        Recorder rec;
        rec.slot = 5;  // the local slot is never a member
        Console con(read(p.env), rec);
        std::vector<int> got;
        // Runs one past each end of the slots 0 to 15, so that out-of-range slots are shown to be
        // no members.
        for (int s = -1; s <= 16; ++s)
            if (sync_is_party_member(s)) got.push_back(s);
        EXPECT_EQ(got, p.members);
    }
}

// The gap between sends is 60 / divider / hz frames, and at least one. 30 Hz with divider 1 gives
// 2, so 30 bodies in 60 frames; 60 Hz with divider 2 gives a half, raised to 1; 1 Hz gives 60, so
// two in 120 frames.
TEST(SyncSend, TheCadenceFollowsTheRateAndTheTickDivider) {
    struct Case {
        const char* name;
        int hz, divider;
        int frames, sent;
    } cases[] = {
        {"30 Hz, divider 1: every second frame", 30, 1, 60, 30},
        {"30 Hz, divider 2: every frame", 30, 2, 60, 60},
        {"60 Hz, divider 2: raised to every frame", 60, 2, 60, 60},
        {"1 Hz", 1, 1, 120, 2},
        {"divider 7 counts as 1", 30, 7, 60, 30},
    };
    for (const Case& c : cases) {
        SyncConfig cfg;
        cfg.hz = c.hz;
        Console con(cfg);
        // Has to follow the Console, whose constructor sets the divider to 1.
        game_frame_divider() = static_cast<u32>(c.divider);
        con.world.add(1);
        con.world.add(0);
        for (int f = 0; f < c.frames; ++f) sync_frame();
        int bodies = 0;
        for (const auto& m : g_rec.sent) bodies += m.size() == static_cast<std::size_t>(kSyncBodyBytes);
        EXPECT_EQ(bodies, c.sent) << c.name;
        EXPECT_EQ(con.stats().sent, static_cast<u64>(c.sent)) << c.name;
    }
}

// At 1 Hz the first regular send is due on frame 60, beyond the end of this test, so each body
// seen here was sent because the animation changed.
TEST(SyncSend, FourAnimationChangesGoAtOnceTheFifthWaits) {
    SyncConfig cfg;
    cfg.hz = 1;
    Console con(cfg);
    con.world.add(1);
    sync_frame();  // frame 1: nothing before it to compare
    for (int i = 0; i < 5; ++i) {
        con.world.bodies[1].anim = static_cast<u16>(10 + i);
        g_rec.sent.clear();
        sync_frame();
        int bodies = 0;
        for (const auto& m : g_rec.sent) bodies += m.size() == static_cast<std::size_t>(kSyncBodyBytes);
        EXPECT_EQ(bodies, i < 4 ? 1 : 0) << "change " << i + 1;
    }
    EXPECT_EQ(con.stats().evsends, 4u);
    // The budget gets one back on the 30th send step, not before.
    for (int i = 7; i <= 28; ++i) sync_frame();
    con.world.bodies[1].anim = 29;
    sync_frame();  // step 29
    EXPECT_EQ(con.stats().evsends, 4u);
    con.world.bodies[1].anim = 30;
    sync_frame();  // step 30
    EXPECT_EQ(con.stats().evsends, 5u);
}

TEST(SyncSend, ATeleportIsFlaggedWithZeroVelocityUntilASendSucceeds) {
    SyncConfig cfg;
    cfg.hz = 30;
    Console con(cfg);
    con.world.add(1);
    // Three ordinary frames first. At 30 Hz bodies go out on even frames, so the jump falls into
    // frame 4, one that sends.
    sync_frame();
    sync_frame();
    sync_frame();
    con.world.bodies[1].x = 61 * 4096;  // one frame's move past the snap distance
    con.world.bodies[1].z = 7;
    g_rec.sent.clear();
    sync_frame();  // frame 4: sent at this cadence
    ASSERT_EQ(sent_bodies().size(), 1u);
    EXPECT_EQ(sent_bodies()[0][17], 1 | 2 | 4);
    // Velocity is otherwise the movement since the last frame, and a jump of 61 units sent as such
    // would be carried on by the receiver's dead reckoning.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(wire_get32(&sent_bodies()[0][16 + 26 + 4 * i]), 0u) << "velocity " << i;
    con.world.bodies[1].x += 4096;
    g_rec.sent.clear();
    sync_frame();
    sync_frame();
    ASSERT_EQ(sent_bodies().size(), 1u);
    EXPECT_EQ(sent_bodies()[0][17], 1 | 2) << "cleared by the successful send";
}

TEST(SyncReceive, TheTestDropAndDelayAndThePingAnswers) {
    {
        SyncConfig cfg;
        cfg.drop = 99;
        Console con(cfg);
        con.world.add(1);
        con.world.add(0);
        for (u32 i = 1; i <= 200; ++i) g_rec.inbox.push_back(Body(0, i).pos(0, 0, 0).m);
        sync_frame();
        EXPECT_GE(con.stats().dropped, 190u);
        // Which messages the test drop takes is left open, with room down to 190 of 200, but the
        // two counters must account for all of them. One sync_frame() empties the whole inbox.
        EXPECT_EQ(con.stats().dropped + con.stats().recvd, 200u);
    }
    {
        SyncConfig cfg;
        cfg.delay_ms = 2000;
        Console con(cfg);
        con.world.add(1);
        con.world.add(0);
        for (u32 i = 1; i <= 40; ++i) g_rec.inbox.push_back(Body(0, i).pos(0x10000, 0, 0).m);
        sync_frame();
        EXPECT_EQ(con.stats().recvd, 0u) << "held";
        EXPECT_EQ(con.stats().dropped, 8u) << "32 entries: the oldest eight go";
        // One millisecond short of the delay nothing is released; at exactly 2000 ms the 32 still
        // held are handled in a single frame.
        g_now += 1999;
        sync_frame();
        EXPECT_EQ(con.stats().recvd, 0u);
        g_now += 1;
        sync_frame();
        EXPECT_EQ(con.stats().recvd, 32u);
    }
    {
        Console con;
        con.world.add(1);
        std::vector<u8> ping = {'S', 'Y', 'N', 'P', 0, 3, 255, 0, 0x11, 0x22, 0x33, 0x44};
        sync_receive_message(ping.data(), 12);
        ASSERT_EQ(g_rec.sent.size(), 1u);
        // The answer goes back to the ping's sender, slot 3, with the local slot in byte 5 and the
        // tick echoed byte for byte, so the pinger can measure by its own clock.
        EXPECT_EQ(g_rec.sent[0], (std::vector<u8>{'S', 'Y', 'N', 'Q', 1, 1, 3, 0, 0x11, 0x22, 0x33, 0x44}));
        const std::vector<u8> other = pong(2, 40);
        sync_receive_message(other.data(), 12);
        EXPECT_EQ(con.stats().pongs, 0u) << "a pong addressed to another slot";
        const std::vector<u8> mine = pong(1, 40);
        sync_receive_message(mine.data(), 12);
        EXPECT_EQ(con.stats().rtt_avg, 40);
        const std::vector<u8> later = pong(1, 80);
        sync_receive_message(later.data(), 12);
        // The first measurement becomes the average as it is. Later ones count for an eighth: (7 *
        // 40 + 80) / 8 is 45.
        EXPECT_EQ(con.stats().rtt_avg, (7 * 40 + 80) / 8);
        EXPECT_EQ(con.stats().rtt_last, 80);
        sync_receive_message(ping.data(), 11);
        EXPECT_EQ(con.stats().dropped, 1u) << "a short ping";
        // A pong whose echoed tick lies ahead of the clock, or over a minute back.
        std::vector<u8> ahead = pong(1, 0);
        // Unsigned, a tick 5 ms ahead would read as a round trip of almost 2^32 ms. Such a pong
        // counts as dropped, unlike the one addressed to another slot.
        wire_put32(&ahead[8], g_now + 5);
        sync_receive_message(ahead.data(), 12);
        const std::vector<u8> ancient = pong(1, 60001);
        sync_receive_message(ancient.data(), 12);
        EXPECT_EQ(con.stats().dropped, 3u);
        EXPECT_EQ(con.stats().rtt_avg, (7 * 40 + 80) / 8) << "no measurement";
    }
}

TEST(SyncSession, RefusalsGatingAndTheStatisticsLine) {
    {
        Recorder rec;
        rec.version = 1;
        StderrCapture err;
        Console con({}, rec);
        // The constructor has already checked once and printed the refusal. This second check
        // shows that it isn't printed again.
        sync_session_check();
        EXPECT_FALSE(sync_active());
        const std::string line = "[sync] REFUSED: transport 'recorder' reports contract v1 which is below the v2 this "
                                 "layer needs, so it cannot carry state sync.";
        const std::string text = err.text();
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find(line), text.rfind(line)) << "said once";
    }
    {
        Recorder rec;
        rec.has_aux = false;
        StderrCapture err;
        Console con({}, rec);
        EXPECT_FALSE(sync_active());
        EXPECT_NE(err.text().find("reports contract v2 and is missing an aux entry"), std::string::npos);
    }
    {
        SyncConfig cfg;
        cfg.force_v1 = true;
        Console con(cfg);
        EXPECT_FALSE(sync_active());
    }
    {
        Recorder rec;
        // Too few players is no refusal: sync stays active and its frames are counted as gated
        // until a second player is there.
        rec.players = 1;
        StderrCapture err;
        Console con({}, rec);
        EXPECT_TRUE(sync_active());
        sync_frame();
        sync_frame();
        // Changed in g_rec, because the Console copied `rec` into it and the recorder answers from
        // that copy.
        g_rec.players = 2;
        sync_frame();
        EXPECT_EQ(con.stats().gated, 2u);
        EXPECT_NE(err.text().find("[sync] gated: the lockstep session is not live (link=4 players=1)"), std::string::npos);
        EXPECT_NE(err.text().find("[sync] resumed: the lockstep session is live again after 2 gated frames"),
                  std::string::npos);
        sync_print_stats(nullptr);
        EXPECT_NE(err.text().find("[sync:-] enabled=yes sent=0 recvd=0 dropped=0"), std::string::npos) << err.text();
    }
}

TEST(SyncApply, AnInjectedPoseSetsThePuppetWhereItIsSaid) {
    Console con;
    con.world.add(1);
    SyncBody& puppet = con.world.add(0);
    puppet.anim = 9;
    // The pose goes in as a teleport, so the puppet is set without a lerp, and the distance of 291
    // units isn't counted as a snap either.
    sync_inject_pose(0, 0x123000, -0x4000, 0x77000, 0x4000);
    EXPECT_EQ(con.world.bodies[0].x, 0x123000);
    EXPECT_EQ(con.world.bodies[0].y, -0x4000);
    EXPECT_EQ(con.world.bodies[0].z, 0x77000);
    EXPECT_EQ(con.world.bodies[0].facing, 0x4000);
    EXPECT_EQ(con.world.bodies[0].anim, 9) << "the puppet's own animation";
    EXPECT_EQ(con.stats().snaps, 0u) << "a teleport is not counted as a snap";
    sync_inject_pose(0, 0x200000, 0, 0, 0);
    EXPECT_EQ(con.world.bodies[0].x, 0x200000) << "its own sequence moves on";
    sync_inject_pose(1, 0, 0, 0, 0);
    EXPECT_EQ(con.stats().own_claims, 1u) << "never the local body";
}

TEST(SyncAdventure, BodiesAreStoredAndFollowedInTheLocalLevel) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Set inside the child process, so adventure mode does not reach the other tests.
        env_set("VORNAX_ADVENTURE", "1");
        SyncConfig cfg;
        cfg.party_listed = true;
        cfg.party_bits = 1u << 3;  // slot 3 is in the party: not followed
        Console con(cfg);
        con.world.add(1);
        con.world.add(0).x = 0;
        con.world.add(3).x = 0;
        // In adventure mode applying a body just stores it. The puppet moves when
        // adventure_follow_update() runs, so the order of the checks below matters.
        Body(0, 1).pos(0x10000, 0, 0).vel(0x1000, 0).anim(4, 0x3000).apply();
        Body(3, 1).pos(0x10000, 0, 0).apply();
        c.eq(con.world.bodies[0].x, 0, "stored, not applied");
        c.eq(con.stats().applied, 2u, "both counted");
        c.expect(adventure_peer_in_level(0), "heard, in the level");
        c.expect(!adventure_peer_in_level(1), "never the local slot");
        adventure_follow_update();
        // The target moves on by the velocity, then 40 % of the way.
        c.eq(con.world.bodies[0].x, (0x11000 * 40) / 100, "followed");
        c.eq(con.world.bodies[3].x, 0, "a party member is not moved");
        c.expect(!con.world.anims.empty() && con.world.anims.back().frame == 4, "the stored frame moves on one");
        // Silence is measured from the last body heard, and 2001 ms is the first value over the
        // limit.
        g_now += 2001;
        c.expect(!adventure_peer_in_level(0), "silent for over 2000 ms");
        // Health 7 with a state would pass the versus bounds, so it is the mode alone that keeps
        // it from being copied.
        Body(0, 2).pos(0, 0, 0).state(3).health(7).apply();
        c.eq(int{*game_player_health(0)}, 0, "no versus fields in adventure mode");
    });
}

TEST(StateHash, AFrameWithoutActorsAndTheCounterTheRingPutsBack) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_STATE_HASH", "2");
        env_set("VORNAX_VS_STATE_HASH_WIN", "0x40:100");
        state_hash_reset_for_tests();
        // The switches are set before the reset, so that the detector arms itself from them on the
        // next frame.
        StderrCapture err;
        state_hash_frame();
        state_hash_frame();
        const u32 saved = state_hash_frame_get();
        state_hash_frame();
        // Putting back 2 makes the next frame report as frame 2 again, as a rollback to a saved
        // frame would need; the two different positions found for "[dh] f2 " prove it.
        state_hash_frame_set(saved);
        state_hash_frame();
        const std::string t = err.text();
        c.contains(t, "[dh] detector armed: level=2 only_id=-1 from=0 win=0x40:64\n", "armed line, window capped");
        c.contains(t, "[dh] f0 n=0 w=00000000 o=811c9dc5 rounds=0 slot=0\n", "an empty frame");
        c.contains(t, "[dh=] f1\n", "the list line");
        c.eq(saved, 2u, "two frames counted");
        std::size_t first = t.find("[dh] f2 "), second = t.rfind("[dh] f2 ");
        c.expect(first != std::string::npos && first != second, "frame 2 printed again after the counter was put back");
    });
}

// The hash of one actor as the detector's rule gives it, worked out here
// from the record's fields.
u32 fnv_words(std::initializer_list<u32> words, u32 h = 0x811C9DC5u) {
    // FNV-1a taken a 32-bit word at a time rather than a byte. With no words it returns the seed,
    // which is the o=811c9dc5 of an empty frame.
    for (u32 w : words) h = (h ^ w) * 0x01000193u;
    return h;
}

TEST(StateHash, ActorsInListOrderAndASingledOutActorsWindow) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_STATE_HASH", "1");
        env_set("VORNAX_VS_STATE_HASH_ID", "50");
        env_set("VORNAX_VS_STATE_HASH_WIN", "0:4");
        env_set("VORNAX_VS_STATE_HASH_FROM", "1");
        state_hash_reset_for_tests();
        // Two actor records in low memory, linked as the actor list.
        auto* block = static_cast<u8*>(low_map(2 * sizeof(dActor_c)));
        // Fields not set below must be zero, since the expected hashes are worked out with zeros
        // for them.
        std::memset(block, 0, 2 * sizeof(dActor_c));
        dActor_c* a = reinterpret_cast<dActor_c*>(block);
        dActor_c* b = reinterpret_cast<dActor_c*>(block + sizeof(dActor_c));
        a->serialId = 7;
        a->profileId = 191;
        a->state = 2;
        a->position = {1, 2, 3};
        a->rotation[0] = 0x10;
        a->rotation[1] = 0x20;
        a->rotation[2] = 0x30;
        a->horzSpeed = 5;
        a->velocity.y = -6;
        a->actorFlags = 0x3F;
        b->serialId = 9;
        b->profileId = 50;
        b->seat = 0x04030201;  // the record's first four bytes
        a->actorNode.owner = a;
        b->actorNode.owner = b;
        a->actorNode.next = &b->actorNode;
        b->actorNode.prev = &a->actorNode;
        actor_list_head() = &a->actorNode;
        actor_list_tail() = &b->actorNode;
        StderrCapture err;
        state_hash_frame();  // frame 0: before the first reported
        state_hash_frame();
        // The list is emptied before the checks, so that nothing run later in this process walks
        // these two records.
        actor_list_head() = actor_list_tail() = nullptr;
        // Eleven words: both ids, state, position, two angles packed with the second in the upper
        // half, the third angle, the two speeds and the flags. Bits 3 to 5 of the flags are left
        // out of the hash, so 0x3F counts as 0x07.
        const u32 ha = fnv_words({7, 191, 2, 1, 2, 3, (0x20u << 16) | 0x10, 0x30, 5, static_cast<u32>(-6), 0x3Fu & ~0x38u});
        // The singled-out actor's hash goes on over its window, a word for each byte. Stored low
        // byte first, 0x04030201 gives 1, 2, 3, 4.
        const u32 hb = fnv_words({9, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4});
        char want[128];
        // `w` is the sum of the actors' hashes, wrapping at 32 bits, and so doesn't depend on
        // their order. `o` hashes the serial ids in list order and does: 7 then 9 differs from 9
        // then 7.
        std::snprintf(want, sizeof want, "[dh] f1 n=2 w=%08x o=%08x rounds=0 slot=0\n", ha + hb,
                      fnv_words({7, 9}));
        const std::string t = err.text();
        c.contains(t, want, "the summary line");
        c.expect(t.find("[dh] f0") == std::string::npos, "frame 0 is before the first reported");
        std::snprintf(want, sizeof want, "[dh+] f1 uid=9 id=50 al=0 pos=0,0,0 ang=0,0,0 spd=0,0 fl=00000000 h=%08x w=01020304\n",
                      hb);
        c.contains(t, want, "the singled-out actor's line with its window");
        c.expect(t.find("[dh+] f1 uid=7") == std::string::npos, "no line for the other at level 1");
        c.expect(t.find("[dh=]") == std::string::npos, "no list line at level 1");
    });
}

}  // namespace
