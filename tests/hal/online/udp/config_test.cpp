// The UDP transport's configuration: every session variable's clamp and line,
// the session key, and host-and-port addresses.
#include <gtest/gtest.h>

#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using udp_test::Vars;

// Feeds sets of session variables through udp_test::read and checks whether a config is accepted,
// what values it settles on and what goes to stderr. The first test walks a table of single
// settings and combinations, and the second looks only at the warning for a loopback session
// without a key. The last test leaves the variables aside and calls the address parser and
// formatter directly. Stderr is captured anew for each table row, so a message found there was
// printed by that row.
TEST(UdpConfig, TheVariablesSettleAsTheirTableSays) {
    const Vars parent{{"VORNAX_COMMS_ROLE", "parent"}};
    const Vars child{{"VORNAX_COMMS_ROLE", "child"}};
    // Works on its own copy of the map, so parent and child stay as they are for the other rows.
    // Calls nest to set several variables, and setting a name again replaces its earlier value.
    auto with = [](Vars v, const char* name, const char* value) {
        v[name] = value;
        return v;
    };
    // Supplies the relay address and a key but no room code. Each row that uses it adds the code
    // itself: an empty one is refused, and ABCDEFGHIJKL is cut to ABCDEFGH.
    auto relay = [](Vars v) {
        v["VORNAX_COMMS_RELAY"] = "127.0.0.1:41000";
        v["VORNAX_COMMS_KEY"] = udp_test::kKey;
        return v;
    };
    // One row per rule. installs is the result expected from the read, and holds is a check on the
    // settled config, left null where the read is refused. Bad values do not all end the same way:
    // a drop of 150 is clamped to 99 and a dup of 9 to 4, but port 65520 goes back to 51765 and a
    // safety of 50 to 125, while a role of Parent or a malformed key refuses the whole session.
    // When a variable's range changes, its row and the wording of its message must change
    // together.
    const struct Case {
        const char* name;
        Vars vars;
        bool installs;
        std::function<bool(const UdpConfig&)> holds;
        const char* line;  // a part of what is printed, or null for nothing
    } cases[] = {
        {"role 1 is a child", with({}, "VORNAX_COMMS_ROLE", "1"), true, [](auto& c) { return c.role == kUdpChild; },
         nullptr},
        {"role 0 is a parent", with({}, "VORNAX_COMMS_ROLE", "0"), true, [](auto& c) { return c.role == kUdpParent; },
         nullptr},
        {"Parent is refused", with({}, "VORNAX_COMMS_ROLE", "Parent"), false, nullptr,
         "VORNAX_COMMS_ROLE='Parent' is not 'parent'/'child'"},
        {"no role installs nothing", {}, false, nullptr, nullptr},
        {"17 players keep the four-player wire", with(parent, "VORNAX_VS_PLAYERS", "17"), true,
         [](auto& c) { return c.players == 0; }, "VORNAX_VS_PLAYERS=17 out of range 1..16"},
        {"5 players are the wide wire", with(parent, "VORNAX_VS_PLAYERS", "5"), true,
         [](auto& c) { return c.players == 5 && udp_wire_bytes(c.players) == 532; },
         "WIDE SESSION: 5 players, wire version 3, 532-byte datagram."},
        {"port 65520 keeps 51765", with(parent, "VORNAX_COMMS_PORT", "65520"), true,
         [](auto& c) { return c.port_base == 51765; }, "VORNAX_COMMS_PORT=65520 out of range; using 51765"},
        {"drop 150 drops 99", with(parent, "VORNAX_COMMS_DROP", "150"), true, [](auto& c) { return c.test_drop == 99; },
         "dropping 99% of received lockstep packets"},
        {"dup 9 sends 4", with(parent, "VORNAX_COMMS_DUP", "9"), true, [](auto& c) { return c.duplicates == 4; },
         "sending each lockstep datagram 4 times"},
        {"a relay without a code", with(relay(parent), "VORNAX_COMMS_CODE", ""), false, nullptr,
         "VORNAX_COMMS_RELAY needs VORNAX_COMMS_CODE too"},
        {"a 12-character code keeps 8", with(relay(parent), "VORNAX_COMMS_CODE", "ABCDEFGHIJKL"), true,
         [](auto& c) { return !std::memcmp(c.code, "ABCDEFGH", 8) && c.link == kLinkRelay && c.input_delay == 5; },
         "VORNAX_COMMS_CODE 'ABCDEFGHIJKL' is longer than 8 bytes; using the first 8"},
        {"a relay session without a key stays solo",
         with(with(with(parent, "VORNAX_COMMS_RELAY", "127.0.0.1:41000"), "VORNAX_COMMS_CODE", "ROOM"),
              "VORNAX_COMMS_KEY", ""),
         false, nullptr, "a relay session needs its session key"},
        {"a direct session without a key stays solo", with(child, "VORNAX_COMMS_HOST", "127.0.0.1:5000"), false,
         nullptr, "a direct session needs its session key"},
        {"a key that is not 64 hex digits", with(child, "VORNAX_COMMS_KEY", "abc"), false, nullptr,
         "VORNAX_COMMS_KEY is not 64 hexadecimal digits"},
        {"a loopback session needs no key, and says who can join it", child, true, [](auto& c) { return !c.key_set; },
         "no VORNAX_COMMS_KEY: this loopback session is sealed under the all-zero key, so ANY process on this machine can join it"},
        {"bare loopback delay 3 runs at 0", with(child, "VORNAX_COMMS_INPUT_DELAY", "3"), true,
         [](auto& c) { return c.input_delay == 0 && c.delay_explicit; },
         "a bare loopback has none and no delay is being induced. Ignored."},
        {"loopback delay 3 with a 40 ms test delay keeps 3",
         with(with(child, "VORNAX_COMMS_INPUT_DELAY", "3"), "VORNAX_COMMS_DELAY_MS", "40"), true,
         [](auto& c) { return c.input_delay == 3 && c.test_delay_ms == 40; }, "holding every received datagram 40 ms"},
        {"NetMode Rollback in any case", with(child, "VORNAX_NETMODE", "RoLLbacK"), true,
         [](auto& c) { return c.rollback; }, "NetMode ROLLBACK: rounds are served the frame they open"},
        {"rollback with 9 players runs lockstep",
         with(with(parent, "VORNAX_NETMODE", "rollback"), "VORNAX_VS_PLAYERS", "9"), true,
         [](auto& c) { return !c.rollback; }, "asked for a 9-player session"},
        {"NetMode nonsense keeps the settings'", with(child, "VORNAX_NETMODE", "fast"), true,
         [](auto& c) { return !c.rollback; }, "VORNAX_NETMODE=fast is neither lockstep nor rollback; ignored"},
        {"timeout 500 keeps the grace silently", with(child, "VORNAX_COMMS_TIMEOUT_MS", "500"), true,
         [](auto& c) { return c.stall_grace_ms == 1000; }, nullptr},
        {"direct child: the host is slot 0", with(with(child, "VORNAX_COMMS_HOST", "127.0.0.1:6000"), "VORNAX_COMMS_KEY", udp_test::kKey), true,
         [](auto& c) {
             // Naming a host makes the link direct, which brings an input delay of 2, where the
             // relay row gets 5 and the bare loopback row 0. The key's 64 hex digits become 32
             // bytes, two digits each, so checking bytes 0, 1 and 31 covers both ends of the
             // decoding.
             return c.link == kLinkDirect && c.direct_parent_known && c.direct_parent.port == 6000 &&
                    c.resend_ms == 50 && c.join_ms == 200 && c.input_delay == 2 && c.key_set && c.key[0] == 0x00 &&
                    c.key[1] == 0x11 && c.key[31] == 0xff;
         },
         nullptr},
        {"bind-any parent is direct", with(with(parent, "VORNAX_COMMS_BIND_ANY", "1"), "VORNAX_COMMS_KEY", udp_test::kKey),
         true, [](auto& c) { return c.link == kLinkDirect && c.bind_any && c.adaptive && c.mode_default_delay == 2; },
         "VORNAX_COMMS_BIND_ANY on a parent means DIRECT mode"},
        {"a parent's slot is ignored", with(parent, "VORNAX_COMMS_SLOT", "2"), true,
         [](auto& c) { return c.preferred_slot == -1; }, "VORNAX_COMMS_SLOT is a child knob"},
        {"a child's slot 4 on the four-player wire", with(child, "VORNAX_COMMS_SLOT", "4"), true,
         [](auto& c) { return c.preferred_slot == -1; }, "VORNAX_COMMS_SLOT=4 out of range 1..3"},
        {"safety 50 keeps 125", with(child, "VORNAX_COMMS_DELAY_SAFETY", "50"), true,
         [](auto& c) { return c.delay_safety == 125; }, "VORNAX_COMMS_DELAY_SAFETY=50 is outside 100..400 percent; keeping 125"},
    };
    // The checks in this loop are EXPECTs, so a failing row is reported by name and the rows after
    // it still run.
    for (const Case& c : cases) {
        // Must exist before the read, since the messages are printed while the variables are being
        // settled.
        StderrCapture err;
        UdpConfig config;
        const bool ok = udp_test::read(c.vars, &config);
        const std::string text = err.text();
        EXPECT_EQ(ok, c.installs) << c.name << "\n" << text;
        // The config is looked at only after a successful read; an empty holds is skipped, because
        // calling an empty std::function throws.
        if (ok && c.holds) EXPECT_TRUE(c.holds(config)) << c.name;
        // The expected text need only appear somewhere in the output, so other messages may
        // surround it. A refused row with no expected text, such as the one without a role, must
        // print nothing at all.
        if (c.line)
            EXPECT_NE(text.find(c.line), std::string::npos) << c.name << ": no [" << c.line << "] in\n" << text;
        else if (!ok)
            EXPECT_EQ(text, "") << c.name;
    }
}

// Only a keyless loopback session is open to every local process, and only it
// says so; a loopback session with its key keeps that key.
TEST(UdpConfig, OnlyAKeylessLoopbackSaysAnyLocalProcessCanJoin) {
    // Only the part of the warning that both roles should share is searched for, so the rest of
    // its wording can change without touching this test.
    const char* line = "ANY process on this machine can join it";
    // The last row also names a host, which makes its link direct rather than loopback, so the
    // warning must stay away there too.
    const struct {
        udp_test::Vars vars;
        bool said;
    } cases[] = {
        {{{"VORNAX_COMMS_ROLE", "parent"}}, true},
        {{{"VORNAX_COMMS_ROLE", "child"}}, true},
        {{{"VORNAX_COMMS_ROLE", "parent"}, {"VORNAX_COMMS_KEY", udp_test::kKey}}, false},
        {{{"VORNAX_COMMS_ROLE", "child"}, {"VORNAX_COMMS_HOST", "127.0.0.1:6000"}, {"VORNAX_COMMS_KEY", udp_test::kKey}},
         false},
    };
    for (const auto& c : cases) {
        StderrCapture err;
        UdpConfig config;
        // An ASSERT, unlike the checks in the table above: a refused read ends the test here,
        // since the config would then say nothing about the key.
        ASSERT_TRUE(udp_test::read(c.vars, &config));
        const std::string text = err.text();
        EXPECT_EQ(text.find(line) != std::string::npos, c.said) << text;
        // In these rows the warning and the key exclude each other, so one flag gives both
        // expectations: said is true exactly where no key was given.
        EXPECT_EQ(config.key_set, !c.said);
    }
}

TEST(UdpConfig, AddressTextsResolveWithTheirDefaults) {
    // Port 7000 is the fallback passed to each call. It serves when the text has no port and also
    // when the port is unusable, as with 0 or with 70000, which is above the 16-bit limit of
    // 65535. A bad port therefore still resolves with a message, while a missing or unresolvable
    // host fails the call.
    const struct {
        const char* text;
        bool ok;
        int port;
        const char* line;
    } cases[] = {
        {"127.0.0.1:0", true, 7000, "port in '127.0.0.1:0' is out of range; using 7000"},
        {"127.0.0.1:70000", true, 7000, "port in '127.0.0.1:70000' is out of range; using 7000"},
        {"127.0.0.2:4000", true, 4000, nullptr},
        {"127.0.0.1", true, 7000, nullptr},
        {":4000", false, 0, "':4000' is not a usable address"},
        {"10.1.2.3:4000", false, 0, "could not resolve '10.1.2.3:4000'"},  // tests resolve loopback only
    };
    for (const auto& c : cases) {
        StderrCapture err;
        UdpAddress a{};
        EXPECT_EQ(udp_resolve_address(c.text, 7000, &a, true), c.ok) << c.text;
        // The port is compared only after success; the 0 in the failing rows is a filler and is
        // not checked.
        if (c.ok) EXPECT_EQ(a.port, c.port) << c.text;
        const std::string text = err.text();
        if (c.line) EXPECT_NE(text.find(c.line), std::string::npos) << c.text << "\n" << text;
    }
    char buffer[32];
    format_sockaddr(UdpAddress{{127, 0, 0, 9}, 51765}, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "127.0.0.9:51765");
}

}  // namespace
