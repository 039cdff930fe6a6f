// A lock shared between processes: an exclusive lock on a lock file, taken with
// a bounded wait. The lock file is created when missing and never removed
// (removing it would let two processes hold locks on two different files of one
// name). A process that ends, however it ends, lets go of its lock.
#pragma once

#include <string>

enum class FileLockResult { Held, TimedOut, Failed };

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits at most `timeout_ms` (0: a single try) for the lock on the file at
    // `path`. Failed means the lock file could not be opened or locked at all;
    // *error says why for TimedOut and Failed. Taking a lock that is already
    // held by this object returns Held at once.
    FileLockResult lock(const std::string& path, unsigned timeout_ms, std::string* error = nullptr);
    void unlock();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
