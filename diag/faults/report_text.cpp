#include "diag/faults/report_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/call_stack.h"

extern "C" char _end;  // provided by the linker after the image's last byte

namespace {

// A pipe of its own: a write from an unreadable address fails with EFAULT
// instead of faulting, and what was written is read straight back.
int g_probe[2][2] = {{-1, -1}, {-1, -1}};

constexpr int kMostSegments = 8;
struct Segment {
    std::uintptr_t start, end;
};
Segment g_code[kMostSegments];
int g_code_count = 0;
std::uintptr_t g_base = 0;
std::uintptr_t g_size = 0;

int take_code_segments(dl_phdr_info* info, std::size_t, void*) {
    // The first object listed is the program itself.
    for (int i = 0; i < info->dlpi_phnum && g_code_count < kMostSegments; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        g_code[g_code_count++] = {start, start + ph.p_memsz};
    }
    return 1;
}

}  // namespace

ReportText& ReportText::put(const char* label) { return put_n(label, static_cast<std::size_t>(-1)); }

ReportText& ReportText::put_n(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n && text[i] && used_ < limit_; ++i) buf_[used_++] = text[i];
    fitted_ = used_ < limit_;
    return *this;
}

ReportText& ReportText::hex8(std::uint32_t value) {
    if (!fitted_) return *this;
    hex8_write(buf_ + used_, value);
    used_ += 8;
    return *this;
}

ReportText& ReportText::hexw(std::uint64_t value) {
    if (!fitted_) return *this;
    if (value >> 32) {
        hex8_write(buf_ + used_, static_cast<std::uint32_t>(value >> 32));
        used_ += 8;
    }
    hex8_write(buf_ + used_, static_cast<std::uint32_t>(value));
    used_ += 8;
    return *this;
}

ReportText& ReportText::dec(std::int64_t value) {
    char digits[24];
    int n = 0;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits[n++] = '-';
    char text[24];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = 0;
    return put(text);
}

void hex8_write(char* out, std::uint32_t value) {
    for (int i = 7; i >= 0; --i) {
        out[i] = "0123456789abcdef"[value & 15];
        value >>= 4;
    }
}

void report_memory_prepare() {
    for (auto& probe : g_probe)
        if (probe[0] < 0 && pipe2(probe, O_CLOEXEC | O_NONBLOCK) != 0) probe[0] = probe[1] = -1;
    if (g_base == 0) {
        g_base = program_image_base();
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(&_end);
        g_size = end > g_base ? end - g_base : 2u * 1024 * 1024;
        dl_iterate_phdr(take_code_segments, nullptr);
    }
}

bool memory_copy_checked(void* to, const void* from, std::size_t n, int channel) {
    if (n == 0) return true;
    if (channel < 0 || channel > 1) return false;
    const int* probe = g_probe[channel];
    if (n > 4096 || probe[1] < 0 || from == nullptr) return false;
    const int saved = errno;
    // Raw system calls: a sanitizer's write and read wrappers would themselves
    // read the bytes this probe is meant to test.
    const ssize_t wrote = syscall(SYS_write, probe[1], from, n);
    bool ok = wrote == static_cast<ssize_t>(n);
    std::size_t got = 0;
    // Whatever reached the pipe is drained, so the next probe starts empty.
    while (wrote > 0 && got < static_cast<std::size_t>(wrote)) {
        const ssize_t r = syscall(SYS_read, probe[0], static_cast<char*>(to) + got, static_cast<std::size_t>(wrote) - got);
        if (r <= 0) {
            ok = false;
            break;
        }
        got += static_cast<std::size_t>(r);
    }
    errno = saved;
    return ok;
}

bool read_u32(std::uintptr_t address, std::uint32_t& out) {
    return memory_copy_checked(&out, reinterpret_cast<const void*>(address), 4);
}

bool read_u64(std::uintptr_t address, std::uint64_t& out) {
    return memory_copy_checked(&out, reinterpret_cast<const void*>(address), 8);
}

std::uintptr_t module_base() { return g_base; }
std::uintptr_t module_size() { return g_size; }

bool is_code_word(std::uint64_t value) {
    if (value < g_base || value - g_base >= g_size) return false;
    for (int i = 0; i < g_code_count; ++i)
        if (value >= g_code[i].start && value < g_code[i].end) return true;
    return false;
}

void module_code_range(std::uintptr_t& start, std::uintptr_t& end) {
    start = end = 0;
    for (int i = 0; i < g_code_count; ++i) {
        if (start == 0 || g_code[i].start < start) start = g_code[i].start;
        if (g_code[i].end > end) end = g_code[i].end;
    }
}

void fd_write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}
