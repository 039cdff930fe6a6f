#include "platform/memory_probe.h"

#include <cerrno>
#include <cstdint>
#include <sys/uio.h>
#include <unistd.h>

// The kernel copies the bytes into a scratch block and reports EFAULT for any it
// cannot read, so no fault is ever taken in this process.
bool memory_readable(const void* address, std::size_t size) {
    if (size == 0) return true;
    if (!address) return false;
    auto at = reinterpret_cast<std::uintptr_t>(address);
    if (at + size < at) return false;
    char scratch[4096];
    while (size > 0) {
        std::size_t n = size < sizeof scratch ? size : sizeof scratch;
        iovec local{scratch, n};
        iovec remote{reinterpret_cast<void*>(at), n};
        ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (got != static_cast<ssize_t>(n)) return false;
        at += n;
        size -= n;
    }
    return true;
}
