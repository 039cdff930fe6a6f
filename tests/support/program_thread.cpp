/*
 * Calls run_vornax on a second thread and stores its record before raising the flag, so ended()
 * implies a complete record.
 */
#include "tests/support/program_thread.h"

ProgramThread::ProgramThread(const VornaxRunOptions& options)
    : thread_([this, options] {
          run_ = run_vornax(options);
          ended_ = true;
      }) {}

ProgramThread::~ProgramThread() {
    if (thread_.joinable()) thread_.join();
}

const VornaxRun& ProgramThread::join() {
    if (thread_.joinable()) thread_.join();
    return run_;
}
