// Copies of the real program (the synthetic set's program on the demo
// cartridge, each a child in a folder of its own) playing one session, and
// the readings the session tests take from their logs.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_vornax.h"

namespace session_copies {

using Env = std::map<std::string, std::string>;

// The session key every copy of a test session is given.
extern const char* const kKey;

// The state-hash detector's summary of one frame ("[dh] f.. n=.. w=.. o=..
// rounds=.. slot=.."); equal when the worlds are (the rounds are each end's).
struct FrameHash {
    int actors = 0;
    unsigned sum = 0, order = 0;
    unsigned long long rounds = 0;
    bool operator==(const FrameHash& o) const { return actors == o.actors && sum == o.sum && order == o.order; }
};
std::map<int, FrameHash> frame_hashes(const std::string& err);

// How many frames of `a` differ from `b` (a frame missing from `b` differs),
// and the first of them in `first` (-1 when none).
int differing_frames(const std::map<int, FrameHash>& a, const std::map<int, FrameHash>& b, int* first);

// Where the versus probe saw the Player of `slot`, by frame.
struct Place {
    int x = 0, y = 0, z = 0;
};
std::map<int, Place> slot_places(const std::string& err, int slot);
// Distance over the floor (x and z).
double distance(const Place& a, const Place& b);

// A counter of the transport's closing line ("[comms:loopback] closed after
// N rounds; indelay=.. sent=.. recvd=.. resends=.."), 0 when absent; "rounds"
// is N.
unsigned long long closing_count(const std::string& err, const std::string& name);

// The last part of a log, where the reason it stopped is.
std::string log_tail(const std::string& err);

// How often `part` stands in `text`.
int count_of(const std::string& text, const std::string& part);

// The environment of slot `slot` of a session of `players` copies over
// loopback from port `base`, playing level 1 for `frames` frames (0: no frame
// budget) with the state-hash detector and the versus probe on.
Env session_env(int base, int slot, int players, int frames);

// One copy, started and waited for by a thread of its own, so that a test can
// read what it has written so far and signal it while it runs.
class RunningCopy {
public:
    RunningCopy() = default;
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;
    ~RunningCopy();

    // Places the demo cartridge and starts the program with `env` (on the
    // road tests' own), without a display and without the leak check; the
    // names in `unset` are taken out.
    void start(const Env& env, const std::vector<std::string>& unset = {}, int timeout_seconds = 150);
    // Waits until the copy has written `text` to its standard error; false
    // when it ended first or the time ran out.
    bool wait_for(const std::string& text, int seconds);
    // Sends `sig` to the running copy and notes when.
    void signal(int sig);
    // Seconds from the signal to the end, once it ended within `seconds`
    // (a very large number when it did not).
    double ended_after(int seconds);
    // Waits for the copy to end; what it did.
    const VornaxRun& finish();

    const VornaxRun& result() const { return run_; }
    const TempDir& folder() const { return dir_; }

private:
    TempDir dir_;
    VornaxRun run_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
    pid_t pid_ = -1;
    std::chrono::steady_clock::time_point signalled_, finished_;
};

}  // namespace session_copies
