// Two and three ends in processes of their own over loopback: directly on the
// loopback link, as a direct session and through the project's own relay
// (tools/relay), which the test starts. Each end's counters must account for
// every datagram the others sent, and the auxiliary datagrams each end took
// must be the ones the test had the others send. A session above two players
// against a relay that only pairs refuses at every end instead of linking two.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "tests/hal/online/udp/relay_process.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/build_paths.h"

namespace {

using udp_test::Vars;

// What an end reports when its time is up.
struct EndReport {
    int state;
    int slot;
    u32 live;
    u64 sent, received, dropped, forged, replayed, hellos, overwritten, ambiguous;
    int aux_taken;
    int aux_sent;  // aux_send calls that went out
    u8 paired;
    u8 opened;
};

// The parent's announce burst lasts 2 s after the last join (well inside the
// first second); the auxiliary datagrams go after it, and every end polls 2 s
// longer, so nothing is in flight when the ends stop. The parent starts first
// and so stops first, before any child stops listening to it.
constexpr u64 kRunMs = 5000;
constexpr u64 kAuxAtMs = 3000;

// The body of one end: open, ask for its role, poll for a fixed time, send one
// auxiliary datagram of each of three kinds once the announce burst is over,
// and take every auxiliary datagram that comes.
EndReport run_end(const Vars& vars, int ready_fd) {
    EndReport r{};
    UdpConfig c;
    if (!udp_test::read(vars, &c)) return r;
    auto owned = std::make_unique<UdpTransport>(c);
    UdpTransport& t = *owned;
    t.open(1);
    r.opened = t.is_open;
    if (ready_fd >= 0) {
        const char b = 1;
        (void)!write(ready_fd, &b, 1);
    }
    if (c.role == kUdpParent)
        t.become_parent();
    else
        t.become_child();
    const u64 start = monotonic_ns() / 1000000u;
    bool aux_done = false;
    u8 buffer[kAuxMaxBytes];
    for (;;) {
        const u64 ms = monotonic_ns() / 1000000u - start;
        if (ms >= kRunMs) break;
        t.poll();
        if (!aux_done && ms >= kAuxAtMs) {
            aux_done = true;
            const char* tags[] = {"SYN1", "SYNP", "SYNQ"};
            for (const char* tag : tags) {
                const auto body = udp_test::aux_body(tag, 48 + t.slot);
                if (t.aux_send(body.data(), static_cast<int>(body.size()))) ++r.aux_sent;
            }
        }
        while (t.aux_recv(buffer, sizeof buffer) > 0) ++r.aux_taken;
        usleep(500);
    }
    r.state = t.link_state;
    r.slot = t.slot;
    r.live = t.live;
    r.sent = t.counters.sent;
    r.received = t.counters.received;
    r.dropped = t.counters.dropped;
    r.forged = t.counters.forged;
    r.replayed = t.counters.replayed;
    r.hellos = t.counters.hellos;
    r.overwritten = t.counters.aux_overwritten;
    r.ambiguous = t.counters.aux_ambiguous;
    r.paired = t.relay_paired;
    return r;
}

struct Started {
    pid_t pid = -1;
    int result_fd = -1;
    std::string log;
};

// Starts one end in a process of its own; its standard error goes to `log`.
Started start_end(const Vars& vars, const std::string& log, bool wait_ready) {
    int result[2], ready[2];
    if (pipe(result) != 0 || pipe(ready) != 0) return {};
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(result[0]);
        close(ready[0]);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) dup2(fd, 2);
        signal(SIGPIPE, SIG_IGN);
        const EndReport r = run_end(vars, wait_ready ? ready[1] : -1);
        (void)!write(result[1], &r, sizeof r);
        std::fflush(stderr);
        _exit(0);
    }
    close(result[1]);
    close(ready[1]);
    if (wait_ready) {
        char b;
        (void)!read(ready[0], &b, 1);
    }
    close(ready[0]);
    return {pid, result[0], log};
}

EndReport finish(Started& s, std::string* log) {
    EndReport r{};
    const ssize_t n = read(s.result_fd, &r, sizeof r);
    close(s.result_fd);
    int status = 0;
    waitpid(s.pid, &status, 0);
    EXPECT_EQ(n, static_cast<ssize_t>(sizeof r))
        << "an end did not report: " << (WIFSIGNALED(status) ? "signal " : "exit ")
        << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    std::ifstream in(s.log);
    std::stringstream text;
    text << in.rdbuf();
    *log = text.str();
    return r;
}

// A count of the relay's closing line ("received" or "forwarded").
unsigned long long relay_count(const std::string& relay_out, const std::string& name) {
    const std::size_t at = relay_out.find(" " + name + "=");
    return at == std::string::npos ? ~0ull : std::stoull(relay_out.substr(at + name.size() + 2));
}

enum Kind { kOverLoopback, kOverDirect, kOverRelay };

struct Session {
    std::vector<EndReport> ends;  // the parent first
    std::vector<std::string> logs;
    std::string relay_out;
};

Session run_session(Kind kind, int players, bool pair_only_relay, int salt) {
    const int base = udp_test::free_port_base(salt);
    int relay_port = udp_test::free_port_base(salt + 50) + 3;
    for (int more = 1; relay_port >= base && relay_port < base + 16; ++more)
        relay_port = udp_test::free_port_base(salt + 50 + more) + 3;
    // Files of this process's own, so that copies of the program can run at once.
    const std::string dir = ::testing::TempDir() + "udp-" + std::to_string(getpid()) + "-";
    std::unique_ptr<udp_test::RelayProcess> relay;
    if (kind == kOverRelay)
        relay = std::make_unique<udp_test::RelayProcess>(relay_port, pair_only_relay,
                                               dir + "relay-" + std::to_string(salt) + ".out");
    std::vector<Started> started;
    for (int e = 0; e < players; ++e) {
        Vars v{{"VORNAX_COMMS_ROLE", e == 0 ? "parent" : "child"},
               {"VORNAX_COMMS_PORT", std::to_string(base)},
               {"VORNAX_VS_PLAYERS", std::to_string(players)}};
        if (kind == kOverDirect) {
            v["VORNAX_COMMS_HOST"] = "127.0.0.1:" + std::to_string(base);
            v["VORNAX_COMMS_KEY"] = udp_test::kKey;
        } else if (kind == kOverRelay) {
            v["VORNAX_COMMS_RELAY"] = "127.0.0.1:" + std::to_string(relay_port);
            v["VORNAX_COMMS_CODE"] = "ROOM" + std::to_string(salt);
            v["VORNAX_COMMS_KEY"] = udp_test::kKey;
        }
        if (e > 0) v["VORNAX_COMMS_SLOT"] = std::to_string(e);
        const std::string log = dir + "udp-end-" + std::to_string(salt) + "-" + std::to_string(e) + ".log";
        // The parent is bound before any child sends.
        started.push_back(start_end(v, log, e == 0));
    }
    Session s;
    for (Started& st : started) {
        std::string log;
        s.ends.push_back(finish(st, &log));
        s.logs.push_back(log);
    }
    if (relay) {
        s.relay_out = relay->stop();
        std::remove(relay->out.c_str());
    }
    for (const Started& st : started) std::remove(st.log.c_str());
    return s;
}

std::string all_logs(const Session& s) {
    std::string text;
    for (std::size_t i = 0; i < s.ends.size(); ++i) {
        const EndReport& r = s.ends[i];
        text += "end " + std::to_string(i) + ": state " + std::to_string(r.state) + " live " + std::to_string(r.live) +
                " sent " + std::to_string(r.sent) + " hellos " + std::to_string(r.hellos) + " received " +
                std::to_string(r.received) + " dropped " + std::to_string(r.dropped) + " aux taken " +
                std::to_string(r.aux_taken) + " overwritten " + std::to_string(r.overwritten) + "\n";
    }
    for (std::size_t i = 0; i < s.logs.size(); ++i) text += "--- end " + std::to_string(i) + "\n" + s.logs[i];
    return text + "--- relay\n" + s.relay_out;
}

// Every datagram an end sent to another end arrived at one and was counted
// there: as a record received, an auxiliary datagram taken or overwritten, or
// a drop. On a relay link the relay counted what it forwarded.
void expect_linked_and_counted(const Session& s, Kind kind) {
    const int n = static_cast<int>(s.ends.size());
    const u32 all = (1u << n) - 1;
    u64 sent = 0, arrived = 0;
    for (int e = 0; e < n; ++e) {
        const EndReport& r = s.ends[e];
        EXPECT_TRUE(r.opened) << "end " << e;
        EXPECT_EQ(r.state, e == 0 ? 3 : 4) << "end " << e;
        EXPECT_EQ(r.slot, e) << "end " << e;
        EXPECT_EQ(r.live, all) << "end " << e;
        EXPECT_EQ(r.forged + r.replayed, 0u) << "end " << e;
        EXPECT_EQ(r.aux_sent, 3) << "end " << e;
        sent += r.sent - r.hellos;
        arrived += r.received + static_cast<u64>(r.aux_taken) + r.overwritten + r.dropped;
    }
    if (kind != kOverRelay) EXPECT_EQ(arrived, sent);
    // The auxiliary datagrams each end took: the test had every end send one
    // of each of three kinds.
    for (int e = 0; e < n; ++e) {
        const EndReport& r = s.ends[e];
        int want = 3 * (n - 1);
        if (kind == kOverDirect && e > 0) want = 3;  // a direct child knows only its parent's address
        if (kind == kOverRelay && e > 0) want = 3;  // the relay hands a child only its parent's
        if (kind == kOverRelay && e == 0) {
            // Through the relay every child reads as the lowest live one, so
            // a later datagram of a kind may overwrite an earlier one.
            EXPECT_EQ(static_cast<u64>(r.aux_taken) + r.overwritten, static_cast<u64>(want)) << "end 0";
            EXPECT_EQ(r.ambiguous, static_cast<u64>(n > 2 ? want : 0));
        } else {
            EXPECT_EQ(r.aux_taken, want) << "end " << e;
        }
    }
    if (kind == kOverRelay) {
        EXPECT_EQ(relay_count(s.relay_out, "received"), sent) << s.relay_out;
        EXPECT_EQ(relay_count(s.relay_out, "forwarded"), arrived) << s.relay_out;
        for (const EndReport& r : s.ends) EXPECT_TRUE(r.paired);
    }
}

struct Case {
    const char* name;
    Kind kind;
    int players;
};

class UdpProcesses : public ::testing::TestWithParam<Case> {};

TEST_P(UdpProcesses, EndsJoinAndEveryDatagramIsCounted) {
    const Case c = GetParam();
    const Session s = run_session(c.kind, c.players, false, 20 + static_cast<int>(c.kind) * 4 + c.players);
    expect_linked_and_counted(s, c.kind);
    if (HasFailure()) ADD_FAILURE() << all_logs(s);
    for (int e = 1; e < c.players; ++e)
        EXPECT_NE(s.logs[0].find("slot " + std::to_string(e) + " joined at round 0"), std::string::npos)
            << all_logs(s);
}

INSTANTIATE_TEST_SUITE_P(Links, UdpProcesses,
                         ::testing::Values(Case{"loopback2", kOverLoopback, 2}, Case{"loopback3", kOverLoopback, 3},
                                           Case{"direct2", kOverDirect, 2}, Case{"direct3", kOverDirect, 3},
                                           Case{"relay2", kOverRelay, 2}, Case{"relay3", kOverRelay, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UdpRelay, ThreePlayersAgainstARelayThatOnlyPairsPlaySolo) {
    const Session s = run_session(kOverRelay, 3, true, 40);
    int refused = 0, full = 0;
    for (std::size_t e = 0; e < s.ends.size(); ++e) {
        EXPECT_EQ(s.ends[e].state == 3 || s.ends[e].state == 4, false) << "end " << e << " linked\n" << all_logs(s);
        EXPECT_FALSE(s.ends[e].paired) << "end " << e;
        EXPECT_EQ(s.ends[e].received, 0u) << "end " << e;
        const std::string& log = s.logs[e];
        if (log.find("[comms:relay] the relay seats only 2 ends per session code and this session has 3 players; "
                     "refusing it rather than playing with players cut off, so this game plays solo") !=
            std::string::npos)
            ++refused;
        if (log.find("is FULL; staying unpaired") != std::string::npos) ++full;
    }
    // The first two were seated and refused; the third found the code full.
    EXPECT_EQ(refused, 2) << all_logs(s);
    EXPECT_EQ(full, 1) << all_logs(s);
    EXPECT_EQ(relay_count(s.relay_out, "forwarded"), 0u) << s.relay_out;
}

TEST(UdpRelay, TwoPlayersPairOnARelayThatOnlyPairs) {
    const Session s = run_session(kOverRelay, 2, true, 41);
    expect_linked_and_counted(s, kOverRelay);
    if (HasFailure()) ADD_FAILURE() << all_logs(s);
}

}  // namespace
