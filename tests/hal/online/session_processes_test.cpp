// The transport and the game's multiplayer step between processes of their
// own over loopback: each end reads the session variables, installs the UDP
// transport, holds its world until the players are in and then runs frames the
// way the frame loop does (the conductor's key write, the game's multiplayer
// step, the fan-out's two steps). Every end writes the records and fanned-out
// keys of every slot per frame to a file; the files must agree line by line (the
// sessions run in lockstep). A session of more than four runs the sixteen-slot
// step, one of four never does. What the players see of a session (one world,
// a copy that dies, a player who never comes) is tested on the real program
// (session_road_test.cpp, online_road_test.cpp).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hal/online/comms_conductor.h"
#include "hal/online/comms_config.h"
#include "hal/online/comms_seam.h"
#include "hal/online/fanout.h"
#include "hal/online/mp_frame_step.h"
#include "src/system/pxi.h"
#include "src/wireless/wl_session.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/boot_fixture.h"

namespace session_processes {

using ::testing::HasSubstr;
using ::testing::Not;
using udp_test::Vars;

struct EndPlan {
    Vars vars;
    int frames;
    std::string records;  // where the end writes its records
    std::string log;      // its standard error
};

// Keys of a slot for a frame: every slot's pattern differs.
u16 keys_of(int slot, int frame) { return static_cast<u16>(((frame * 7 + slot * 5) & 0x3f) | ((slot & 3) << 8)); }

// What an end reports.
struct EndResult {
    int up;
    int frames_run;
    int dropped_at;  // the first frame after which the role was 0, or -1
    u16 status;
    int slot;
};

EndResult run_end(const EndPlan& plan) {
    EndResult res{0, 0, -1, 0, -1};
    // A console of its own: nothing of the session words a test of the
    // parent process left behind.
    comms_reset_for_tests();
    conductor_reset_for_tests();
    mp_frame_step_reset_for_tests();
    fanout_reset_for_tests();
    PXI_Init();
    if (!loopback_configure()) return res;
    res.up = comms_startup_wait(150) ? 1 : 0;
    res.slot = mp_game_data().comms_slot;
    FILE* out = std::fopen(plan.records.c_str(), "w");
    if (!out) return res;
    const int players = loopback_transport() ? loopback_transport()->cfg.players : 1;
    const int own = res.slot;
    for (int f = 0; f < plan.frames; ++f) {
        comms_conductor_frame(keys_of(own, f));
        wide_frame_input();
        fanout_head_check();
        fanout_tail();
        ++res.frames_run;
        if (session_role_byte() == 0) {
            if (res.dropped_at < 0) res.dropped_at = f;
            break;
        }
        const MpGameData& d = mp_game_data();
        const FanoutWords& w = fanout_words();
        for (int s = 0; s < players; ++s)
            std::fprintf(out, "f%d s%d frame=%u flags=%04x keys=%04x held=%04x pressed=%04x\n", f, s,
                         unsigned(d.receive[s].frame), unsigned(d.receive[s].flags & ~kMpHandshakeA & ~kMpHandshakeB),
                         unsigned(d.receive[s].keys), unsigned(w.pad[s].held), unsigned(w.pad[s].pressed));
    }
    res.status = mp_game_data().status;
    std::fclose(out);
    return res;
}

struct Started {
    pid_t pid = -1;
    int result_fd = -1;
};

Started start_end(const EndPlan& plan) {
    int result[2];
    if (pipe(result) != 0) return {};
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(result[0]);
        const int fd = open(plan.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) dup2(fd, 2);
        for (const auto& [name, value] : plan.vars) setenv(name.c_str(), value.c_str(), 1);
        signal(SIGPIPE, SIG_IGN);
        EndResult r{0, 0, -1, 0, -1};
        if (child_registers_ready()) run_low([&] { r = run_end(plan); });
        (void)!write(result[1], &r, sizeof r);
        std::fflush(stderr);
        _exit(0);
    }
    close(result[1]);
    return {pid, result[0]};
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Ended {
    EndResult result{};
    bool reported = false;
    int exit_code = -1;
    int signal = 0;
    std::string records, log;
};

struct SessionPlan {
    int players;
    int frames;
    Vars extra = {};
};

std::vector<Ended> run_session(const SessionPlan& p, int salt) {
    const int base = udp_test::free_port_base(salt);
    const std::string dir = ::testing::TempDir() + "session-" + std::to_string(getpid()) + "-" + std::to_string(salt) + "-";
    std::vector<EndPlan> plans;
    for (int e = 0; e < p.players; ++e) {
        Vars v{{"VORNAX_COMMS_ROLE", e == 0 ? "parent" : "child"},
               {"VORNAX_COMMS_PORT", std::to_string(base)},
               {"VORNAX_VS_PLAYERS", std::to_string(p.players)},
               {"VORNAX_COMMS_DROP", "0"},
               {"VORNAX_NETMODE", "lockstep"}};
        if (e > 0) v["VORNAX_COMMS_SLOT"] = std::to_string(e);
        for (const auto& [name, value] : p.extra) v[name] = value;
        plans.push_back({v, p.frames, dir + std::to_string(e) + ".rec",
                         dir + std::to_string(e) + ".log"});
    }
    std::vector<Started> started;
    for (const EndPlan& plan : plans) started.push_back(start_end(plan));
    std::vector<Ended> ended;
    for (size_t e = 0; e < started.size(); ++e) {
        Ended x;
        x.reported = read(started[e].result_fd, &x.result, sizeof x.result) == static_cast<ssize_t>(sizeof x.result);
        close(started[e].result_fd);
        int status = 0;
        waitpid(started[e].pid, &status, 0);
        x.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        x.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        x.records = slurp(plans[e].records);
        x.log = slurp(plans[e].log);
        std::remove(plans[e].records.c_str());
        std::remove(plans[e].log.c_str());
        ended.push_back(std::move(x));
    }
    return ended;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class Sessions : public testing::TestWithParam<int> {};

TEST_P(Sessions, EveryEndLogsTheSameRecordsForEverySlotFor600Frames) {
    const int players = GetParam();
    const std::vector<Ended> ends = run_session({players, 600}, players);
    ASSERT_EQ(ends.size(), size_t(players));
    const std::vector<std::string> first = lines(ends[0].records);
    for (int e = 0; e < players; ++e) {
        const Ended& x = ends[e];
        ASSERT_TRUE(x.reported) << "end " << e << " did not report\n" << x.log;
        EXPECT_EQ(x.result.up, 1) << x.log;
        EXPECT_EQ(x.result.slot, e);
        EXPECT_EQ(x.result.frames_run, 600) << x.log;
        EXPECT_EQ(x.result.dropped_at, -1) << x.log;
        EXPECT_FALSE(x.result.status & kStatusFrameMismatch) << x.log;
        EXPECT_THAT(x.log, HasSubstr("[comms:conductor] pump installed"));
        EXPECT_THAT(x.log, HasSubstr("session up after"));
        EXPECT_THAT(x.log, Not(HasSubstr("WIDE CONDUCTOR")));
        EXPECT_THAT(x.log, Not(HasSubstr("SECOND WRITER")));
        const std::vector<std::string> mine = lines(x.records);
        ASSERT_EQ(mine.size(), size_t(600 * players)) << "end " << e;
        for (size_t i = 0; i < mine.size(); ++i) ASSERT_EQ(mine[i], first[i]) << "end " << e << " line " << i;
    }
    // The records are the consoles' own keys, one frame after another.
    for (int f = 100; f < 103; ++f)
        for (int s = 0; s < players; ++s) {
            char want[64];
            std::snprintf(want, sizeof want, "keys=%04x", unsigned(keys_of(s, f)));
            EXPECT_THAT(first[f * players + s], HasSubstr(want)) << first[f * players + s];
        }
}

INSTANTIATE_TEST_SUITE_P(Ends, Sessions, testing::Values(2, 3), [](const auto& info) {
    return std::to_string(info.param) + "Ends";
});

TEST(SessionEnds, FivePlayersRunTheSixteenSlotStepAndSayItOnce) {
    const std::vector<Ended> ends = run_session({5, 120}, 11);
    ASSERT_EQ(ends.size(), 5u);
    const std::vector<std::string> first = lines(ends[0].records);
    for (const Ended& x : ends) {
        ASSERT_TRUE(x.reported) << x.log;
        EXPECT_EQ(x.result.frames_run, 120) << x.log;
        EXPECT_EQ(count_of(x.log, "[comms:conductor] WIDE CONDUCTOR: src/func_0203ea5c is hosted for this 5-player "
                                  "session; sessions of four or fewer run the ROM TU itself\n"),
                  1)
            << x.log;
        EXPECT_EQ(lines(x.records), first);
    }
    ASSERT_EQ(first.size(), size_t(5 * 120));
    EXPECT_THAT(first[5 * 50 + 4], HasSubstr("keys=" + [] {
                    char b[8];
                    std::snprintf(b, sizeof b, "%04x", unsigned(keys_of(4, 50)));
                    return std::string(b);
                }()));
}

TEST(SessionEnds, FourPlayersNeverRunTheWideStep) {
    const std::vector<Ended> ends = run_session({4, 60}, 13);
    for (const Ended& x : ends) {
        ASSERT_TRUE(x.reported) << x.log;
        EXPECT_EQ(x.result.frames_run, 60) << x.log;
        EXPECT_THAT(x.log, Not(HasSubstr("WIDE CONDUCTOR")));
    }
}

}  // namespace session_processes
