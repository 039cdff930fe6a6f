// The dispatch of received datagrams: a table of datagrams and what each does
// at a parent or child of each link kind, the forged and replayed ones from a
// third socket, and the auxiliary queues.
#include <gtest/gtest.h>

#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using udp_test::aux_body;
using udp_test::mp2l;
using udp_test::relay_ack;
using udp_test::Vars;

// What one row expects of a freshly opened end. The defaults describe a parent that took in
// nothing, so a row names only the fields that differ; a child row has to set `live` to 0 itself.
struct Outcome {
    // A forged or replayed datagram counts as dropped too, so such rows set both fields. An
    // auxiliary that is taken in moves neither `received` nor `dropped` and shows only in its
    // cell.
    u64 dropped = 0, received = 0, forged = 0, replayed = 0;
    u32 live = 1;        // the parent's own bit
    // Cells are numbered slot * 4 + kind, with SYN1 as kind 0, SYNP as 1 and SYNV as 3. A SYNP
    // from slot 3 therefore fills cell 13. With -1 no index matches, so the whole table must be
    // empty.
    int cell = -1;       // the auxiliary cell that fills, -1 none
    int cell_length = 0;
    u64 overwritten = 0;
    u64 refusals = 0;
    bool paired = false;
};

struct Datagram {
    std::vector<u8> bytes;
    UdpAddress from;
};

// One case of the table: the settings and role of the end, the datagrams it is handed in order,
// and the state it must be in afterwards.
struct Row {
    const char* name;
    Vars extra;        // beside the role and port
    const char* role;  // "parent" or "child"
    // A function rather than a list, because the sender addresses depend on the port base found at
    // run time and the bytes on the sealer made for the row. The sealer comes by reference, so all
    // the datagrams a row seals with it share its state.
    std::function<std::vector<Datagram>(int base, udp_test::Sealer& seal)> datagrams;
    Outcome want;
};

UdpAddress at(int port) { return udp_loopback(static_cast<u16>(port)); }

// The relay's port and the code here must agree with the `relay` address and the ROOM7
// acknowledgements in the table, or the pairing rows would fail for the wrong reason.
const Vars kRelay{{"VORNAX_COMMS_RELAY", "127.0.0.1:40001"}, {"VORNAX_COMMS_CODE", "ROOM7"},
                  {"VORNAX_COMMS_KEY", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"}};
const Vars kDirect{{"VORNAX_COMMS_HOST", "127.0.0.1"},
                   {"VORNAX_COMMS_KEY", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"}};
// Five players is more than the four-player wire seats, which moves the session to the 532-byte
// records of version 3. The map is taken by value, so the shared constants stay as they are.
Vars wide(Vars v) {
    v["VORNAX_VS_PLAYERS"] = "5";
    return v;
}
Vars players(Vars v, const char* n) {
    v["VORNAX_VS_PLAYERS"] = n;
    return v;
}

TEST(UdpDispatch, EachDatagramHasItsOutcome) {
    const int base = udp_test::free_port_base(11);
    const UdpAddress relay = at(40001);
    // On loopback links a sender's port is the base plus its slot, so `b + 1` speaks for slot 1.
    // Direct links learn slots from addresses, so those rows use unrelated ports from 30001 up.
    // `live` has one bit per slot: the wide JOIN from slot 9 adds 0x200 to the parent's 0x1 and
    // gives 0x201.
    const Row rows[] = {
        {"a JOIN from slot 1", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(mp2l(144, 2, 1, 1)), at(b + 1)}}; },
         {.received = 1, .live = 0x3}},
        {"a 144-byte datagram of version 3", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(mp2l(144, 3, 1, 1)), at(b + 1)}}; }, {.dropped = 1}},
        {"a 532-byte datagram of version 3 on the four-player wire", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(mp2l(532, 3, 1, 1)), at(b + 1)}}; }, {.dropped = 1}},
        {"a 532-byte datagram of version 2 in a wide session", wide({}), "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(mp2l(532, 2, 1, 1)), at(b + 1)}}; }, {.dropped = 1}},
        {"a four-player JOIN into a wide session is refused", wide({}), "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(mp2l(144, 2, 1, 1)), at(b + 1)}}; },
         {.dropped = 1, .refusals = 1}},
        {"a wide JOIN in a wide session", wide({}), "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(mp2l(532, 3, 1, 9, 0x200)), at(b + 9)}}; },
         {.received = 1, .live = 0x201}},
        {"a record claiming slot 2 from slot 1's port", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(mp2l(144, 2, 1, 2)), at(b + 1)}}; }, {.dropped = 1}},
        {"a record claiming slot 4 on the four-player wire", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(mp2l(144, 2, 1, 4)), at(b + 4)}}; }, {.dropped = 1}},
        {"a record from slot 0 reaching the parent", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(mp2l(144, 2, 1, 0)), at(b)}}; }, {.dropped = 1}},
        {"a 145-byte record", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(mp2l(145, 2, 1, 1)), at(b + 1)}}; }, {.dropped = 1}},
        {"an unknown tag", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(aux_body("XYZW", 40)), at(b + 1)}}; }, {.dropped = 1}},
        {"too short for a seal", {}, "parent",
         [](int b, auto&) { return std::vector<Datagram>{{std::vector<u8>(20, 'M'), at(b + 1)}}; }, {.dropped = 1}},
        {"a JOIN under another key", {}, "parent",
         [](int b, auto&) {
             // The record itself is well formed and comes from the right port; only the key
             // differs, so the drop can be put down to the seal alone.
             udp_test::Sealer other(udp_test::kOtherKey);
             return std::vector<Datagram>{{other(mp2l(144, 2, 1, 1)), at(b + 1)}};
         },
         {.dropped = 1, .forged = 1}},
        {"one changed byte", {}, "parent",
         [](int b, auto& s) {
             auto d = s(mp2l(144, 2, 1, 1));
             // The change is made after sealing, so the seal no longer fits the bytes. An
             // exclusive or with 1 is sure to alter the byte, which storing a constant would not
             // be.
             d[20] ^= 1;
             return std::vector<Datagram>{{d, at(b + 1)}};
         },
         {.dropped = 1, .forged = 1}},
        {"the same JOIN twice", {}, "parent",
         [](int b, auto& s) {
             // Sealed once and handed over twice, so the copies are identical byte for byte. The
             // first joins slot 1 and the second counts as replayed.
             const auto d = s(mp2l(144, 2, 1, 1));
             return std::vector<Datagram>{{d, at(b + 1)}, {d, at(b + 1)}};
         },
         {.dropped = 1, .received = 1, .replayed = 1, .live = 0x3}},
        {"a 16-byte SYN1 is kind 0", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(aux_body("SYN1", 16)), at(b + 1)}}; },
         {.cell = 4, .cell_length = 16}},
        {"two SYNV from one slot leave the second", {}, "parent",
         [](int b, auto& s) {
             // The two lengths differ so that the survivor can be told apart: cell 2 * 4 + 3 = 11
             // must hold 31 bytes, not 30, with one overwrite counted.
             return std::vector<Datagram>{{s(aux_body("SYNV", 30)), at(b + 2)}, {s(aux_body("SYNV", 31)), at(b + 2)}};
         },
         {.cell = 2 * 4 + 3, .cell_length = 31, .overwritten = 1}},
        {"a 600-byte auxiliary keeps 384", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(aux_body("SYNP", 600)), at(b + 3)}}; },
         {.cell = 3 * 4 + 1, .cell_length = 384}},
        {"an auxiliary from the own slot", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(aux_body("SYNQ", 10)), at(b)}}; }, {.dropped = 1}},
        {"an auxiliary from past slot 15", {}, "parent",
         [](int b, auto& s) { return std::vector<Datagram>{{s(aux_body("SYNQ", 10)), at(b + 16)}}; }, {.dropped = 1}},
        {"a relay acknowledgement on a loopback link", {}, "parent",
         [](int b, auto&) { return std::vector<Datagram>{{relay_ack(1, 0, "ROOM7"), at(b + 1)}}; }, {.dropped = 1}},
        {"direct: a JOIN claiming slot 0 learns slot 1", kDirect, "parent",
         [](int, auto& s) { return std::vector<Datagram>{{s(mp2l(144, 2, 1, 0)), at(30001)}}; },
         {.received = 1, .live = 0x3}},
        {"direct: a fourth new child is unresolved", kDirect, "parent",
         [](int, auto& s) {
             std::vector<Datagram> d;
             // Four addresses make the same claim, and each copy is sealed anew, so none is a
             // replay. The first three take slots 1 to 3, which with the parent's bit gives 0xF;
             // the fourth finds no slot left and is dropped.
             for (int i = 0; i < 4; ++i) d.push_back({s(mp2l(144, 2, 1, 0)), at(30001 + i)});
             return d;
         },
         {.dropped = 1, .received = 3, .live = 0xF}},
        {"direct: a JOIN claiming a slot another address holds is refused", kDirect, "parent",
         [](int, auto& s) {
             // The second JOIN claims the slot the first just took. The third shows that the
             // refusal does not hinder later children: slots 0, 1 and 2 are live, 0x7. This
             // refusal is printed, but the `refusals` counter is expected to stay 0.
             return std::vector<Datagram>{{s(mp2l(144, 2, 1, 1)), at(30001)}, {s(mp2l(144, 2, 1, 1)), at(30002)},
                                          {s(mp2l(144, 2, 1, 2)), at(30003)}};
         },
         {.dropped = 1, .received = 2, .live = 0x7}},
        {"direct: a record that is not a JOIN from a new address", kDirect, "parent",
         [](int, auto& s) { return std::vector<Datagram>{{s(mp2l(144, 2, 3, 1)), at(30001)}}; }, {.dropped = 1}},
        {"direct: an auxiliary from an unknown address", kDirect, "parent",
         [](int, auto& s) { return std::vector<Datagram>{{s(aux_body("SYN1", 20)), at(30001)}}; }, {.dropped = 1}},
        {"relay: an acknowledgement from elsewhere", kRelay, "child",
         [](int b, auto&) { return std::vector<Datagram>{{relay_ack(1, 0, "ROOM7"), at(b)}}; },
         {.dropped = 1, .live = 0}},
        {"relay: the relay's acknowledgement pairs", kRelay, "child",
         [relay](int, auto&) { return std::vector<Datagram>{{relay_ack(1, 0, "ROOM7"), relay}}; },
         {.live = 0, .paired = true}},
        {"relay: another version stays unpaired", kRelay, "child",
         [relay](int, auto&) { return std::vector<Datagram>{{relay_ack(2, 0, "ROOM7"), relay}}; }, {.live = 0}},
        {"relay: another code stays unpaired", kRelay, "child",
         [relay](int, auto&) { return std::vector<Datagram>{{relay_ack(1, 0, "ROOM8"), relay}}; }, {.live = 0}},
        {"relay: three players and a relay that only pairs", players(kRelay, "3"), "child",
         [relay](int, auto&) { return std::vector<Datagram>{{relay_ack(1, 0, "ROOM7", 0), relay}}; }, {.live = 0}},
        {"relay: two players and a relay that only pairs", players(kRelay, "2"), "child",
         [relay](int, auto&) { return std::vector<Datagram>{{relay_ack(1, 0, "ROOM7", 0), relay}}; },
         {.live = 0, .paired = true}},
        {"relay: the parent's auxiliary, seen by a child as slot 0", kRelay, "child",
         [relay](int, auto& s) { return std::vector<Datagram>{{s(aux_body("SYNP", 40)), relay}}; },
         {.live = 0, .cell = 1, .cell_length = 40}},
        {"relay: an auxiliary from elsewhere", kRelay, "child",
         [](int b, auto& s) { return std::vector<Datagram>{{s(aux_body("SYNP", 40)), at(b)}}; },
         {.dropped = 1, .live = 0}},
    };
    for (const Row& row : rows) {
        Vars v = row.extra;
        v["VORNAX_COMMS_ROLE"] = row.role;
        v["VORNAX_COMMS_PORT"] = std::to_string(base);
        // Begins before the end is made, so messages from its construction and opening are caught
        // too. Each row has its own capture and cannot match text from an earlier one.
        StderrCapture err;
        auto t = udp_test::end(v);
        ASSERT_TRUE(t) << row.name << "\n" << err.text();
        t->open(1);
        ASSERT_TRUE(t->is_open) << row.name << "\n" << err.text();
        if (std::string(row.role) == "parent") t->become_parent();
        const bool keyed = v.count("VORNAX_COMMS_KEY") != 0;
        // The sealer must follow the row's settings: a key on one side only would turn every
        // sealed datagram of the row into a forged one.
        udp_test::Sealer seal(keyed ? udp_test::kKey : nullptr);
        // Datagrams go straight to `receive`, not through a socket. A row can thus claim any
        // sender address without binding it, and the result is there at once with no polling or
        // waiting.
        for (const Datagram& d : row.datagrams(base, seal))
            t->receive(d.bytes.data(), static_cast<int>(d.bytes.size()), d.from);
        const Outcome& w = row.want;
        EXPECT_EQ(t->counters.dropped, w.dropped) << row.name;
        EXPECT_EQ(t->counters.received, w.received) << row.name;
        EXPECT_EQ(t->counters.forged, w.forged) << row.name;
        EXPECT_EQ(t->counters.replayed, w.replayed) << row.name;
        EXPECT_EQ(t->live, w.live) << row.name;
        EXPECT_EQ(t->counters.aux_overwritten, w.overwritten) << row.name;
        EXPECT_EQ(t->counters.refusals, w.refusals) << row.name;
        // For a relay child the sender's address decides whether an acknowledgement is dropped.
        // One from the relay with the wrong version or code is not counted as dropped; it just
        // leaves the end unpaired.
        EXPECT_EQ(t->relay_paired, w.paired) << row.name;
        // Checks every cell, not just the expected one, so a datagram filed under the wrong slot
        // or kind fails as well.
        for (int c = 0; c < kUdpSlots * 4; ++c)
            EXPECT_EQ(t->aux[c].length, c == w.cell ? w.cell_length : 0) << row.name << ", cell " << c;
        const std::string text = err.text();
        if (w.forged || w.replayed)
            for (int s = 1; s < kUdpSlots; ++s) EXPECT_FALSE(v.count("VORNAX_COMMS_HOST") && t->peer_known[s]) << row.name;
        // The expected text is fixed to a sender at `base + 1` and a five-player session. A new
        // row with refusals must keep to both, or this check has to change.
        if (w.refusals)
            EXPECT_NE(text.find("refused a four-player peer on port " + std::to_string(base + 1) +
                                ": it spoke wire version 2 into a 5-player session"),
                      std::string::npos)
                << text;
        // Chosen by the words in the row's name, so renaming the row would silently skip the
        // check. Two rows match; only the three-player one stays unpaired and must explain why.
        if (std::string(row.name).find("only pairs") != std::string::npos && !w.paired)
            EXPECT_NE(text.find("[comms:relay] the relay seats only 2 ends per session code and this session has 3 "
                                "players; refusing it"),
                      std::string::npos)
                << text;
        if (w.paired) EXPECT_NE(text.find("[comms:relay] paired as child on code 'ROOM7'"), std::string::npos) << text;
        // Also tied to the row's name. Slot 1 must still belong to the first address after the
        // refused claim, and slot 2 to the third sender.
        if (std::string(row.name).find("another address holds") != std::string::npos) {
            EXPECT_NE(text.find("[comms:loopback] direct: refused a JOIN from 127.0.0.1:30002 claiming slot 1, which "
                                "127.0.0.1:30001 holds\n"),
                      std::string::npos)
                << text;
            EXPECT_EQ(t->peers[1].port, 30001);
            EXPECT_EQ(t->peers[2].port, 30003);
        }
    }
}

// A third socket without the key cannot join a direct parent or speak for a
// slot, neither with a datagram of its own nor with one it saw go by.
TEST(UdpDispatch, AThirdSocketWithoutTheKeyLearnsNoSlot) {
    const int base = udp_test::free_port_base(12);
    Vars v = kDirect;
    v["VORNAX_COMMS_ROLE"] = "parent";
    v["VORNAX_COMMS_PORT"] = std::to_string(base);
    StderrCapture err;
    auto p = udp_test::end(v);
    p->open(1);
    p->become_parent();
    // Real sockets this time, so the sender addresses are those the system reports. `member` sits
    // on slot 1's port, `third` on one that has no slot yet.
    udp_test::Socket member(base + 1), third(base + 7);
    ASSERT_GE(member.fd, 0);
    ASSERT_GE(third.fd, 0);
    udp_test::Sealer seal(udp_test::kKey);
    // Kept in a variable because the third socket has to send these very bytes again; sealing the
    // record a second time would not make a replay.
    const auto join = seal(mp2l(144, 2, 1, 1));
    udp_test::Sealer other(udp_test::kOtherKey);
    // The member must send first: the replay count rests on the parent having already accepted
    // these bytes when the copy arrives.
    ASSERT_TRUE(member.send(join, base));
    ASSERT_TRUE(third.send(join, base));                                 // replayed
    ASSERT_TRUE(third.send(other(mp2l(144, 2, 1, 2)), base));            // forged
    ASSERT_TRUE(third.send(other(aux_body("SYN1", 40)), base));          // forged auxiliary
    // Arrival over sockets is not immediate, so poll until all four datagrams are accounted for,
    // one received and three dropped. The limit of 200 turns, about a millisecond each, makes a
    // lost datagram fail the checks below instead of hanging the test.
    for (int i = 0; i < 200 && p->counters.received + p->counters.dropped < 4; ++i) {
        p->poll();
        usleep(1000);
    }
    EXPECT_EQ(p->counters.received, 1u);
    EXPECT_EQ(p->counters.replayed, 1u);
    EXPECT_EQ(p->counters.forged, 2u);
    EXPECT_EQ(p->counters.dropped, 3u);
    EXPECT_EQ(p->live, 0x3u);
    EXPECT_EQ(p->link_state, 3);
    EXPECT_TRUE(p->peer_known[1]);
    EXPECT_EQ(p->peers[1].port, base + 1);
    // Covers slot 2, which the forged JOIN claimed, and slot 7, which the third socket's port
    // would suggest.
    for (int s = 2; s < kUdpSlots; ++s) EXPECT_FALSE(p->peer_known[s]) << "slot " << s;
    for (const UdpAuxCell& c : p->aux) EXPECT_EQ(c.length, 0);
    LoopbackStatus status{};
    p->status(&status);
    // The status adds the two kinds together: 2 forged + 1 replayed = 3, the same sum the printed
    // line breaks down.
    EXPECT_EQ(status.unauthentic, 3u);
    p->print_status("d");
    EXPECT_NE(err.text().find("[loopback:d] unauthentic=3 (forged 2, replayed 1)"), std::string::npos);
    const std::string text = err.text();
    EXPECT_NE(text.find("direct: learned slot 1 at 127.0.0.1:" + std::to_string(base + 1)), std::string::npos);
    EXPECT_EQ(text.find("direct: learned slot 2"), std::string::npos) << text;
}

TEST(UdpDispatch, TheAuxiliaryEntries) {
    const int base = udp_test::free_port_base(13);
    auto p = udp_test::end({{"VORNAX_COMMS_ROLE", "parent"}, {"VORNAX_COMMS_PORT", std::to_string(base)}});
    // Larger than the 384 bytes an auxiliary may have, so the 385-byte attempt below names memory
    // that really exists and is refused for its length alone.
    u8 buffer[400] = {};
    EXPECT_EQ(p->aux_send(buffer, 10), 0) << "not open";
    p->open(1);
    p->become_parent();
    EXPECT_EQ(p->aux_send(buffer, 10), 0) << "no live peer";
    // Marks slot 1 live by hand in place of a handshake. The refusals that follow are then due to
    // their arguments, not to the lack of a peer.
    p->live |= 0x2;
    EXPECT_EQ(p->aux_send(buffer, 385), 0);
    EXPECT_EQ(p->aux_send(nullptr, 10), 0);
    EXPECT_EQ(p->aux_send(buffer, 0), 0);
    // Refused calls must not count as sent, whatever the reason for the refusal.
    EXPECT_EQ(p->counters.sent, 0u);
    EXPECT_EQ(p->aux_send(buffer, 384), 384);
    EXPECT_EQ(p->counters.sent, 1u) << "never duplicated";

    udp_test::Sealer seal;
    // Delivers a sealed auxiliary as if from slot `from`, which on this loopback link is told by
    // the port `base + from`.
    auto give = [&](const char* tag, int bytes, int from) {
        const auto d = seal(aux_body(tag, bytes));
        p->receive(d.data(), static_cast<int>(d.size()), at(base + from));
    };
    // Given out of slot order and with three different lengths, so each length read below tells
    // which datagram it was. The 11 bytes from slot 1 come out first although they arrived last.
    give("SYNV", 20, 2);
    give("SYNQ", 12, 3);
    give("SYN1", 11, 1);
    // aux_recv walks the cells from its cursor and never hands out voice.
    EXPECT_EQ(p->aux_recv(buffer, 400), 11);
    // This is the 12-byte SYNQ from slot 3. The 7 bytes that do not fit are lost, since the next
    // call returns 0 and not the remainder.
    EXPECT_EQ(p->aux_recv(buffer, 5), 5) << "cut to the capacity";
    // The 20-byte SYNV is still waiting at this point, so the 0 also shows that voice is passed
    // over.
    EXPECT_EQ(p->aux_recv(buffer, 400), 0);
    EXPECT_EQ(p->aux_recv(buffer, 0), 0);
    int from = -1;
    EXPECT_EQ(p->voice_recv(buffer, 400, &from), 20);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(p->voice_recv(buffer, 400, &from), 0);
}

}  // namespace

namespace {

// A mask from a peer names only the wire's slots: bits past them are cut, and
// a slot the wire does not have is never taken from an ACCEPT.
TEST(UdpDispatch, MasksAndSlotsFromPeersAreBounded) {
    const int base = udp_test::free_port_base(14);
    udp_test::Sealer seal;
    {
        auto c = udp_test::end({{"VORNAX_COMMS_ROLE", "child"}, {"VORNAX_COMMS_PORT", std::to_string(base)},
                                {"VORNAX_VS_PLAYERS", "5"}});
        c->open(1);
        c->become_child();
        // The mask names slots 0 and 1 plus sixteen bits above the last slot. The final argument
        // carries slot 1 in its low bits under a set top bit.
        const auto accept = seal(mp2l(532, 3, 2, 0, 0xFFFF0003u, (1u << 31) | 1u));
        c->receive(accept.data(), static_cast<int>(accept.size()), at(base));
        // The same state `open_and_link` waits for in a child: the ACCEPT was taken despite its
        // stray mask bits.
        EXPECT_EQ(c->link_state, 4);
        EXPECT_EQ(c->live, 0x3u);
    }
    {
        // The four-player case on a direct link. The host setting names the parent's port, so the
        // ACCEPT handed over below comes from the address this child expects.
        Vars v = kDirect;
        v["VORNAX_COMMS_ROLE"] = "child";
        v["VORNAX_COMMS_HOST"] = "127.0.0.1:" + std::to_string(base);
        v["VORNAX_COMMS_PORT"] = std::to_string(base);
        auto c = udp_test::end(v);
        c->open(1);
        c->become_child();
        udp_test::Sealer keyed(udp_test::kKey);
        // Slot 9 on the four-player wire is refused; the bound slot stays.
        const auto accept = keyed(mp2l(144, 2, 2, 0, 0xFF, (1u << 31) | 9u));
        c->receive(accept.data(), static_cast<int>(accept.size()), at(base));
        // Only the slot is refused, not the whole ACCEPT: its mask is still used, cut from 0xFF to
        // the four slots of this wire, 0xF.
        EXPECT_EQ(c->slot, 1);
        EXPECT_EQ(c->live, 0xFu);
    }
}

}  // namespace
