#include "platform/file_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/clock.h"

namespace {

int open_lock_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A lock file that exists in a folder we can no longer write still locks.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

}  // namespace

FileLock::~FileLock() { unlock(); }

FileLockResult FileLock::lock(const std::string& path, unsigned timeout_ms, std::string* error) {
    if (fd_ >= 0) return FileLockResult::Held;
    int fd = open_lock_file(path);
    if (fd < 0) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return FileLockResult::Failed;
    }
    // flock has no timed form: try, then sleep a little longer each round
    // (1 ms doubling up to 16 ms) until the deadline.
    const std::uint64_t deadline = monotonic_ns() + std::uint64_t{timeout_ms} * 1000000u;
    std::uint64_t pause = 1000000u;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return FileLockResult::Held;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            if (error) *error = "cannot lock " + path + ": " + std::strerror(errno);
            close(fd);
            return FileLockResult::Failed;
        }
        std::uint64_t now = monotonic_ns();
        if (now >= deadline) break;
        sleep_ns(deadline - now < pause ? deadline - now : pause);
        if (pause < 16000000u) pause *= 2;
    }
    close(fd);
    if (error) *error = path + " stayed locked for " + std::to_string(timeout_ms) + " ms";
    return FileLockResult::TimedOut;
}

void FileLock::unlock() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}
