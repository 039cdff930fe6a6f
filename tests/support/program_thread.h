// The program run on a thread of the test while the test plays it (through
// another program's window, say): started at construction, and the run's
// record there once it has ended.
#pragma once

#include <atomic>
#include <thread>

#include "tests/support/run_vornax.h"

class ProgramThread {
public:
    explicit ProgramThread(const VornaxRunOptions& options);
    // Waits for the run to end.
    ~ProgramThread();
    ProgramThread(const ProgramThread&) = delete;
    ProgramThread& operator=(const ProgramThread&) = delete;
    // Whether the run has ended by now.
    bool ended() const { return ended_; }
    // Waits for the run to end and gives its record.
    const VornaxRun& join();

private:
    VornaxRun run_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};
