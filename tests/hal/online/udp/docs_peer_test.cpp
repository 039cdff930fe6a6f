// A peer written from docs/online-wire.md alone (peer_from_docs.py, which
// includes nothing of this program) joins a parent of the real transport over
// a direct link with a session key and over the loopback link without one, and
// plays 400 lockstep rounds in stop-and-wait and with an input delay; each end
// checks every record it is handed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "hal/online/udp_transport.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"
#include "tests/support/started_processes.h"

namespace {

// The peer's records and the parent's, as the peer's page of the docs says.
std::vector<u8> child_record(u32 r, int slot) {
    std::vector<u8> b(32);
    for (int i = 0; i < 32; ++i) b[i] = static_cast<u8>(13 * r + 3 * i + slot);
    return b;
}
std::vector<u8> parent_record(u32 r) {
    std::vector<u8> b(32);
    for (int i = 0; i < 32; ++i) b[i] = static_cast<u8>(7 * r + i);
    return b;
}

TEST(UdpDocsPeer, APeerWrittenFromTheDocsJoinsAndPlays) {
    struct Case {
        const char* name;
        bool direct;
        int delay;
    };
    // A bare loopback link runs no input delay (it has no round trip).
    const Case cases[] = {{"direct, stop-and-wait", true, 0}, {"direct, input delay 2", true, 2},
                          {"loopback link, stop-and-wait", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int delay = c.delay;
        const int base = udp_test::free_port_base(60 + delay + (c.direct ? 0 : 5));
        ASSERT_GT(base, 0);
        udp_test::Vars v{{"VORNAX_COMMS_ROLE", "parent"},
                         {"VORNAX_COMMS_PORT", std::to_string(base)},
                         {"VORNAX_COMMS_INPUT_DELAY", std::to_string(delay)}};
        if (c.direct) {
            v["VORNAX_COMMS_HOST"] = "127.0.0.1";
            v["VORNAX_COMMS_KEY"] = udp_test::kKey;
        }
        // Without a key the loopback link seals under 32 zero bytes.
        const std::string key = c.direct ? udp_test::kKey : std::string(64, '0');
        StderrCapture err;
        auto p = udp_test::end(v);
        ASSERT_TRUE(p);
        p->open(1);
        ASSERT_TRUE(p->is_open);
        p->become_parent();

        TempDir dir;
        const std::string out = dir.file("peer.out");
        const std::string script = build_paths::source("tests/hal/online/udp/peer_from_docs.py");
        // On the loopback link the peer's port names its slot.
        const std::string own_port = std::to_string(base + (c.direct ? 9 : 1)), parent_port = std::to_string(base);
        const std::string slot = c.direct ? "0" : "1";
        const pid_t parent_pid = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            if (!started_child_setup(parent_pid)) _exit(127);
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) dup2(fd, 1);
            execlp("python3", "python3", script.c_str(), "--parent-port", parent_port.c_str(), "--key", key.c_str(),
                   "--own-port", own_port.c_str(), "--slot", slot.c_str(), "--rounds", "400", "--seconds", "30",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        started_group_add(pid);

        // The parent plays until the peer has played its rounds.
        int status = -1, handed = 0, wrong = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (std::chrono::steady_clock::now() < until) {
            const u32 r = p->round;
            const std::vector<u8> own = parent_record(r);
            if (p->exchange_round(own.data(), nullptr)) {
                const u32 s = static_cast<s32>(r - p->first_round) < delay ? p->first_round : r - static_cast<u32>(delay);
                const bool peer_in = p->published_mask & 2u;
                if (std::memcmp(p->peer_record(0), parent_record(s).data(), 32) != 0 ||
                    (peer_in && std::memcmp(p->peer_record(1), child_record(s, 1).data(), 32) != 0))
                    ++wrong;
                handed += peer_in;
            } else {
                usleep(200);
            }
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
                status = started_group_reap(pid);
                break;
            }
        }
        if (status == -1) status = started_group_end(pid, false);
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str() << err.text();
        EXPECT_NE(text.str().find("peer: slot 1 delay " + std::to_string(delay) + " rounds 400 wrong 0 forged 0\n"),
                  std::string::npos)
            << text.str() << err.text();
        EXPECT_GE(handed, 400 - delay);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(p->counters.forged + p->counters.replayed, 0u);
        if (c.direct)
            EXPECT_NE(err.text().find("[comms:loopback] direct: learned slot 1 at 127.0.0.1:" + own_port), std::string::npos)
                << err.text();
        EXPECT_NE(err.text().find("[comms:loopback] slot 1 joined at round 0"), std::string::npos) << err.text();
        p->close();
    }
}

}  // namespace
