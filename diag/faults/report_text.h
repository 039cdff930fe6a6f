// The pieces the crash, exit and watchdog reports are built from. They run in
// signal handlers of a possibly damaged process, so nothing here allocates,
// takes a lock or uses standard I/O: text goes into fixed buffers through
// hand-written appenders, memory is tested for readability through the kernel
// before it is read, and files are written with plain system calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory_probe.h"

// A text built in a caller's buffer. A label is copied character by character
// while fewer than `limit` bytes are used; a hex value is appended only when the
// label before it ended below the limit, and then always whole.
class ReportText {
public:
    ReportText(char* buffer, std::size_t limit) : buf_(buffer), limit_(limit) {}
    ReportText& put(const char* label);
    ReportText& put_n(const char* text, std::size_t n);  // up to n bytes of text
    ReportText& hex8(std::uint32_t value);   // eight lower-case digits
    ReportText& hexw(std::uint64_t value);   // eight digits, or sixteen when it needs them
    ReportText& dec(std::int64_t value);     // signed decimal
    ReportText& crlf() { return put("\r\n"); }
    const char* data() const { return buf_; }
    std::size_t size() const { return used_; }
    bool label_fitted() const { return fitted_; }

private:
    char* buf_;
    std::size_t limit_;
    std::size_t used_ = 0;
    bool fitted_ = true;  // the last label ended below the limit
};

// Writes the eight lower-case hexadecimal digits of `value` to out[0..7] (no
// terminator).
void hex8_write(char* out, std::uint32_t value);

// Prepares the readability probe and the module facts; called once at install,
// outside any handler.
void report_memory_prepare();
// Copies `n` bytes (at most 4,096) from `from` when all of them are readable;
// false, with nothing read through the address, when any is not. Each probe
// channel (0 the reports, 1 the sampler) has a pipe of its own, so a handler
// that interrupts another's probe does not mix their bytes.
bool memory_copy_checked(void* to, const void* from, std::size_t n, int channel = 0);
// A 32-bit or 64-bit word read only when readable.
bool read_u32(std::uintptr_t address, std::uint32_t& out);
bool read_u64(std::uintptr_t address, std::uint64_t& out);

// The program's load base and the size of its image (from the ELF header's end
// of the loaded image; 2 MiB when that cannot be told).
std::uintptr_t module_base();
std::uintptr_t module_size();
// A code word: lies inside the image, in one of its executable segments.
bool is_code_word(std::uint64_t value);
// The program's executable range from the first executable segment's start to
// the last one's end.
void module_code_range(std::uintptr_t& start, std::uintptr_t& end);

// Writes all of a buffer to a descriptor, retrying short writes.
void fd_write_all(int fd, const char* data, std::size_t n);
