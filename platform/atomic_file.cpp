/*
 * Puts new contents in place by writing a temporary file, flushing it and renaming it over the
 * target. The public replace functions wrap their data as AtomicPart spans and share replace_with,
 * which differs between them only in the temporary name, the hook before the rename and the file
 * mode. The order of steps carries the guarantee: were the rename to reach the disk before the
 * data, a crash could leave the target's name on incomplete contents. The armed fail point is
 * shared by the whole process, under a mutex.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex g_fail_lock;
std::string g_fail_point;

// A match also clears the point, so an armed failure fires once; a point with another name stays
// armed until a replace reaches it.
bool should_fail(const char* point) {
    std::lock_guard<std::mutex> guard(g_fail_lock);
    if (g_fail_point == point) {
        g_fail_point.clear();
        return true;
    }
    return false;
}

// write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the other
// 6. On failure errno is left for the caller to read.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The rename changes the folder's entry, which needs its own flush to survive a power cut. The new
// contents are already in place by then, so a folder that cannot be opened or flushed is not
// reported.
void sync_folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // "data.bin" gives ".", "/data.bin" gives "/" and "a/b/data.bin" gives "a/b".
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}
}  // namespace

void atomic_replace_fail_next(const std::string& point) {
    std::lock_guard<std::mutex> guard(g_fail_lock);
    g_fail_point = point;
}

namespace {
bool replace_with(const std::string& path, std::span<const AtomicPart> parts, std::string* error,
                  const std::string& temp_path, const std::function<bool(std::string* error)>& before_commit,
                  bool owner_only = false) {
    const std::string temp = temp_path.empty() ? path + ".tmp" : temp_path;
    // The error number is an argument because close and unlink can change errno, so the callers
    // that close first save it.
    auto fail = [&](const char* what, int code) {
        if (error) *error = std::string(what) + " " + temp + ": " + std::strerror(code);
        unlink(temp.c_str());
        return false;
    };
    if (should_fail("open")) return fail("cannot create", EIO);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, owner_only ? 0600 : 0666);
    if (fd < 0) return fail("cannot create", errno);
    // A temporary file left by an earlier run keeps its mode through O_TRUNC.
    if (owner_only && fchmod(fd, 0600) != 0) {
        int code = errno;
        close(fd);
        return fail("cannot protect", code);
    }
    std::size_t total = 0;
    for (const AtomicPart& part : parts) total += part.size;
    if (should_fail("write")) {
        // Half of the total is spread over the parts in order: for parts of 6 and 10 bytes it is
        // 8, so 6 come from the first and 2 from the second.
        std::size_t half = total / 2;
        for (const AtomicPart& part : parts) {
            const std::size_t n = std::min(half, part.size);
            write_all(fd, static_cast<const char*>(part.data), n);
            half -= n;
        }
        close(fd);
        return fail("cannot write", ENOSPC);
    }
    for (const AtomicPart& part : parts) {
        if (!write_all(fd, static_cast<const char*>(part.data), part.size)) {
            int code = errno;
            close(fd);
            return fail("cannot write", code);
        }
    }
    if (should_fail("fsync") || fsync(fd) != 0) {
        int code = errno ? errno : EIO;
        close(fd);
        return fail("cannot flush", code);
    }
    if (close(fd) != 0) return fail("cannot close", errno);
    // The hook reports through the same error text, so its own words are kept here instead of
    // going through fail.
    if (before_commit && !before_commit(error)) {
        unlink(temp.c_str());
        return false;
    }
    if (should_fail("rename")) return fail("cannot rename", EIO);
    if (rename(temp.c_str(), path.c_str()) != 0) return fail("cannot rename", errno);
    sync_folder_of(path);
    return true;
}
}  // namespace

bool atomic_replace(const std::string& path, const void* data, std::size_t size, std::string* error,
                    const std::string& temp_path, const std::function<bool(std::string* error)>& before_commit) {
    const AtomicPart part{data, size};
    return replace_with(path, std::span<const AtomicPart>(&part, 1), error, temp_path, before_commit);
}

bool atomic_replace_parts(const std::string& path, std::span<const AtomicPart> parts, std::string* error,
                          const std::string& temp_path) {
    return replace_with(path, parts, error, temp_path, {});
}

bool atomic_replace_private(const std::string& path, const void* data, std::size_t size, std::string* error) {
    const AtomicPart part{data, size};
    return replace_with(path, std::span<const AtomicPart>(&part, 1), error, {}, {}, true);
}
