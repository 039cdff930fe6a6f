// The pieces the crash, exit and watchdog reports are built from. They run in
// signal handlers of a possibly damaged process, so nothing here allocates,
// takes a lock or uses standard I/O: text goes into fixed buffers through
// hand-written appenders, memory is tested for readability through the kernel
// before it is read, and files are written with plain system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/memory_probe.h"

// A code address given to ReportText::format: it fills "+0x%08x" whole (the
// offset in the program, or the file it is mapped from and its offset there),
// and any other conversion the way code_address writes it.
struct CodeAt {
    std::uint64_t address;
};

// One value of a format: an integer of any width, a text or a code address.
struct ReportArg {
    enum Kind : std::uint8_t { integer, text, code } kind;
    std::uint64_t value = 0;
    const char* chars = nullptr;
    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    ReportArg(T v) : kind(integer), value(static_cast<std::uint64_t>(v)) {}
    ReportArg(const char* s) : kind(text), chars(s) {}
    ReportArg(CodeAt c) : kind(code), value(c.address) {}
};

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
    ReportText& hexmin(std::uint64_t value); // lower-case digits, no leading zeros
    // A code address: "+" and the eight digits of its offset from the program's
    // load base when it lies in the program; otherwise the file it is mapped
    // from, "+0x" and its offset in that file ("libc.so.6+0x29d90"), or the
    // whole address and " (no module)". Never an address cut to 32 bits.
    ReportText& code_address(std::uint64_t address);
    // The same in the form of the FAULT block and the watchdog's lines: "+0x"
    // and the eight digits for an address in the program.
    ReportText& code_address_0x(std::uint64_t address);
    ReportText& crlf() { return put("\r\n"); }
    // A line written from a printf-like format, without printf (a handler may
    // not call it): %x and %lx write lower-case hex (with a width of 8 as
    // hexw does: eight digits, or sixteen when the value needs them; without
    // one, no leading zeros), %p as hexw, %d signed decimal (%02d at least two
    // digits), %s a text, %% a percent sign. A conversion without its value,
    // or one this writer does not know, is copied as it stands.
    template <class... Args>
    ReportText& format(const char* fmt, const Args&... args) {
        const ReportArg values[sizeof...(Args) + 1] = {ReportArg(args)..., ReportArg(0)};
        return format_values(fmt, values, sizeof...(Args));
    }
    ReportText& format_values(const char* fmt, const ReportArg* values, std::size_t count);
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

// The file mapped at `address` (its last path element, cut to fit `name`) and
// the address's offset in that file, read from /proc/self/maps with plain
// system calls; false when no file mapping holds it.
bool mapped_file_of(std::uint64_t address, char* name, std::size_t cap, std::uint64_t* offset);

// The addresses of the program a report printed, for its resolve line.
struct ResolveAddresses {
    static constexpr int kMost = 40;
    std::uint64_t at[kMost];
    int count = 0;
    // Keeps an address of the program's image (others cannot be looked up in it).
    void add(std::uint64_t address);
};
// The report's last line: the command that names the functions and lines of
// the program at those addresses, for the program file that ran ("resolve:
// addr2line -f -C -i -e '<program>' 0x... 0x..."), or a line saying that the
// report holds no address of the program.
void resolve_line(ReportText& t, const ResolveAddresses& addresses);

// Writes all of a buffer to a descriptor, retrying short writes.
void fd_write_all(int fd, const char* data, std::size_t n);
