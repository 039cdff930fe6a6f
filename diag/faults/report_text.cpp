/*
 * Formats report text into fixed buffers, names the code that addresses belong to, and reads
 * memory that may not be mapped. `report_memory_prepare` has to run first, outside a handler: it
 * opens the probe pipes and records the program's range, its code segments and its path. Until
 * then the checked reads fail and no address counts as the program's. ReportText methods return
 * the object for chaining and drop what no longer fits, while the lookups and reads rest on the
 * globals that the preparation filled.
 */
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
// `end` is exclusive: it is the first address after the segment.
struct Segment {
    std::uintptr_t start, end;
};
Segment g_code[kMostSegments];
int g_code_count = 0;
// Zero also means that the program's range has not been taken yet.
std::uintptr_t g_base = 0;
std::uintptr_t g_size = 0;
// The program file that runs, taken once outside any handler.
char g_program[1024];

int take_code_segments(dl_phdr_info* info, std::size_t, void*) {
    // The first object listed is the program itself.
    for (int i = 0; i < info->dlpi_phnum && g_code_count < kMostSegments; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        // Only loaded, executable segments count, so addresses of constants and variables are not
        // mistaken for code.
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        // `dlpi_addr` is what the loader added to the addresses in the file; the sum is where the
        // segment really lies.
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        g_code[g_code_count++] = {start, start + ph.p_memsz};
    }
    // A nonzero result stops `dl_iterate_phdr`, so the shared libraries after the program are not
    // visited.
    return 1;
}

}  // namespace

// The largest `size_t` as the count leaves the terminator as the only end of the label.
ReportText& ReportText::put(const char* label) { return put_n(label, static_cast<std::size_t>(-1)); }

ReportText& ReportText::put_n(const char* text, std::size_t n) {
    // Stops at a terminator even when `n` is larger, and cuts the text at the limit.
    for (std::size_t i = 0; i < n && text[i] && used_ < limit_; ++i) buf_[used_++] = text[i];
    // False once the limit is reached. The hex writers look at it and leave a number out whole
    // rather than print part of one.
    fitted_ = used_ < limit_;
    return *this;
}

ReportText& ReportText::hex8(std::uint32_t value) {
    if (!fitted_) return *this;
    // The eight digits are written without a check for each. Following text that just fitted, they
    // can end up to 7 characters past the limit, so the buffer must be longer than the limit.
    hex8_write(buf_ + used_, value);
    used_ += 8;
    return *this;
}

ReportText& ReportText::hexw(std::uint64_t value) {
    if (!fitted_) return *this;
    // The width follows the value: 0x1234 prints as 00001234 and 0x7f0000001234 as
    // 00007f0000001234. The longer form can end up to 15 characters past the limit.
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
    // Negating as unsigned also works for the smallest 64-bit value, whose positive counterpart
    // does not fit the signed type.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Digits come out lowest first and are reversed below. Testing at the end of the loop gives 0
    // its one digit.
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

// Writes no leading zeros: 0xab gives "ab" and 0 gives "0". Sixteen digits and the terminator fill
// the 17 characters exactly.
ReportText& ReportText::hexmin(std::uint64_t value) {
    char digits[17];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value);
    char text[17];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = 0;
    return put(text);
}

ReportText& ReportText::code_address(std::uint64_t address) {
    // The first comparison keeps the subtraction from wrapping for an address below the base. With
    // a base of 0x400000, 0x401234 prints as +00001234.
    if (address >= g_base && address - g_base < g_size)
        return put("+").hex8(static_cast<std::uint32_t>(address - g_base));
    char name[96];
    std::uint64_t offset = 0;
    // Outside the program, the mapped file's name and the offset in it are tried first. An address
    // in no mapped file is printed as it is.
    if (mapped_file_of(address, name, sizeof name, &offset)) return put(name).put("+0x").hexmin(offset);
    return hexw(address).put(" (no module)");
}

ReportText& ReportText::code_address_0x(std::uint64_t address) {
    if (address >= g_base && address - g_base < g_size)
        return put("+0x").hex8(static_cast<std::uint32_t>(address - g_base));
    // Only the prefix inside the program differs between the two methods; other addresses print
    // alike.
    return code_address(address);
}

// Walks the format once, taking values in order. It knows x, p, d, u and s with an optional zero,
// a width and any number of 'l', which are skipped because the values are 64 bits wide anyway.
ReportText& ReportText::format_values(const char* fmt, const ReportArg* values, std::size_t count) {
    std::size_t next = 0;
    const char* p = fmt;
    while (*p) {
        // A code address takes "+0x%08x" whole, so that one outside the
        // program is written as its file and offset instead.
        if (next < count && values[next].kind == ReportArg::code && std::strncmp(p, "+0x%08x", 7) == 0) {
            code_address_0x(values[next++].value);
            p += 7;
            continue;
        }
        if (*p != '%') {
            const char* end = p;
            while (*end && *end != '%' && *end != '+') ++end;
            // Plain text is copied up to the next '%' or '+', so that each '+' gets tested as the
            // start of a code address. One that is not must still be stepped over, or the loop
            // would stay on it.
            if (end == p) ++end;  // a '+' that starts no code address
            put_n(p, static_cast<std::size_t>(end - p));
            p = end;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            put("%");
            ++p;
            continue;
        }
        bool zero = false;
        if (*p == '0') zero = true, ++p;
        int width = 0;
        while (*p >= '0' && *p <= '9' && width < 32) width = width * 10 + (*p++ - '0');
        while (*p == 'l') ++p;
        const char conversion = *p;
        const bool known = conversion == 'x' || conversion == 'p' || conversion == 'd' || conversion == 'u' ||
                           conversion == 's';
        if (!known || next >= count) {
            // Copied as it stands: the writer's own caller gave it too few values.
            if (*p) ++p;
            put_n(start, static_cast<std::size_t>(p - start));
            continue;
        }
        ++p;
        const ReportArg& v = values[next++];
        // A code address under any other known conversion is still written as an address, whatever
        // width was asked for.
        if (v.kind == ReportArg::code) {
            code_address(v.value);
            continue;
        }
        if (conversion == 's') {
            put(v.kind == ReportArg::text && v.chars ? v.chars : "?");
            continue;
        }
        // A value whose kind does not match the conversion prints "?" instead of being read as
        // something it is not.
        if (v.kind != ReportArg::integer) {
            put("?");
            continue;
        }
        // An eight-digit hex field is a minimum here: a 64-bit address prints with 16 digits
        // instead of losing its upper half.
        if (conversion == 'p' || (conversion == 'x' && width == 8)) {
            hexw(v.value);
            continue;
        }
        char digits[24];
        int n = 0;
        bool negative = false;
        std::uint64_t magnitude = v.value;
        if (conversion == 'd' && static_cast<std::int64_t>(v.value) < 0) {
            negative = true;
            magnitude = 0 - v.value;
        }
        const unsigned radix = conversion == 'x' ? 16 : 10;
        do {
            digits[n++] = "0123456789abcdef"[magnitude % radix];
            magnitude /= radix;
        } while (magnitude);
        char text[64];
        int used = 0;
        // The sign takes one place of the width. Spaces go before it and zeros after it: -5 under
        // %04d becomes "-005", and 5 under %02d becomes "05".
        const int pad = width - n - (negative ? 1 : 0);
        if (!zero)
            for (int i = 0; i < pad; ++i) text[used++] = ' ';
        if (negative) text[used++] = '-';
        if (zero)
            for (int i = 0; i < pad; ++i) text[used++] = '0';
        while (n > 0) text[used++] = digits[--n];
        text[used] = 0;
        put(text);
    }
    return *this;
}

void ResolveAddresses::add(std::uint64_t address) {
    // Addresses beyond the list's room or outside the program are dropped silently, so callers can
    // add whatever they print.
    if (count >= kMost || address < g_base || address - g_base >= g_size) return;
    for (int i = 0; i < count; ++i)
        if (at[i] == address) return;
    at[count++] = address;
}

void resolve_line(ReportText& t, const ResolveAddresses& a) {
    if (a.count == 0 || !g_program[0]) {
        t.put("resolve: this report holds no address of the program to look up").crlf();
        return;
    }
    t.put("resolve: addr2line -f -C -i -e '");
    for (const char* p = g_program; *p; ++p) {
        // The path stands in single quotes for the shell. A quote inside it has to close the
        // string, add an escaped quote and open the string again.
        if (*p == '\'') t.put("'\\''");
        else t.put_n(p, 1);
    }
    t.put("'");
    for (int i = 0; i < a.count; ++i) t.put(" 0x").hexmin(a.at[i]);
    t.crlf();
}

bool mapped_file_of(std::uint64_t address, char* name, std::size_t cap, std::uint64_t* offset) {
    if (cap == 0) return false;
    const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/proc/self/maps", O_RDONLY | O_CLOEXEC));
    if (fd < 0) return false;
    // One line at a time through a fixed buffer: "start-end perms offset dev inode path".
    static char chunk[4096];
    // Static, which keeps 4.5 KB off a small signal stack but means that two calls must not run at
    // the same time.
    static char line[512];
    std::size_t used = 0;
    bool found = false, overlong = false;
    // Leaves `p` on the first character that is not a lowercase hex digit; the callers rely on
    // that to find the next field.
    auto parse_hex = [](const char*& p) {
        std::uint64_t v = 0;
        for (;; ++p) {
            const char c = *p;
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return v;
            v = v << 4 | static_cast<std::uint64_t>(d);
        }
    };
    auto take = [&](const char* l) {
        const char* p = l;
        const std::uint64_t start = parse_hex(p);
        if (*p++ != '-') return false;
        const std::uint64_t end = parse_hex(p);
        // The end of a mapping is exclusive, so an address equal to it belongs to a later line, if
        // to any.
        if (address < start || address >= end) return false;
        while (*p == ' ') ++p;
        while (*p && *p != ' ') ++p;  // perms
        while (*p == ' ') ++p;
        // The mapping may start in the middle of the file. An address 0x234 past its start with a
        // file offset of 0x1000 gives 0x1234.
        const std::uint64_t file_offset = parse_hex(p);
        for (int field = 0; field < 2; ++field) {  // device, inode
            while (*p == ' ') ++p;
            while (*p && *p != ' ') ++p;
        }
        while (*p == ' ') ++p;
        if (*p != '/') return false;  // anonymous or a pseudo mapping: no file
        // Only the part after the last slash is kept, cut to `cap` - 1 characters.
        const char* base = p;
        for (const char* q = p; *q; ++q)
            if (*q == '/') base = q + 1;
        std::size_t n = 0;
        while (base[n] && n + 1 < cap) {
            name[n] = base[n];
            ++n;
        }
        name[n] = 0;
        *offset = address - start + file_offset;
        return true;
    };
    for (;;) {
        // A read may end in the middle of a line, so `line` and `used` carry the unfinished part
        // over to the next chunk.
        const ssize_t got = syscall(SYS_read, fd, chunk, sizeof chunk);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got && !found; ++i) {
            if (chunk[i] != '\n') {
                // A line over 511 characters is skipped whole, because its path would be cut and
                // name the wrong file.
                if (used + 1 < sizeof line) line[used++] = chunk[i];
                else overlong = true;
                continue;
            }
            line[used] = 0;
            if (!overlong) found = take(line);
            used = 0;
            overlong = false;
        }
        if (found) break;
    }
    syscall(SYS_close, fd);
    return found;
}

// Writes exactly eight digits and no terminator, filling from the right.
void hex8_write(char* out, std::uint32_t value) {
    for (int i = 7; i >= 0; --i) {
        out[i] = "0123456789abcdef"[value & 15];
        value >>= 4;
    }
}

void report_memory_prepare() {
    // Only pipes not yet open are made, so a repeated call is harmless. Non-blocking ends keep a
    // probe from hanging on a full or an empty pipe.
    for (auto& probe : g_probe)
        if (probe[0] < 0 && pipe2(probe, O_CLOEXEC | O_NONBLOCK) != 0) probe[0] = probe[1] = -1;
    // Done once, because the callback appends to `g_code` and a second pass would list the
    // segments twice.
    if (g_base == 0) {
        g_base = program_image_base();
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(&_end);
        // If `_end` does not lie above the base, a size of 2 MiB is assumed.
        g_size = end > g_base ? end - g_base : 2u * 1024 * 1024;
        dl_iterate_phdr(take_code_segments, nullptr);
    }
    if (!g_program[0]) {
        const ssize_t n = readlink("/proc/self/exe", g_program, sizeof g_program - 1);
        // `readlink` adds no terminator, hence the byte held back above. On failure the path stays
        // empty, and `resolve_line` then prints its other line.
        g_program[n > 0 ? n : 0] = 0;
    }
}

// Copies `n` bytes through a pipe, so that the kernel touches the source and reports a bad address
// as an error. Each channel is a pipe of its own; two copies on one channel at the same time could
// read each other's bytes. On failure `to` may already be partly written.
bool memory_copy_checked(void* to, const void* from, std::size_t n, int channel) {
    if (n == 0) return true;
    if (channel < 0 || channel > 1) return false;
    const int* probe = g_probe[channel];
    // 4096 is PIPE_BUF on Linux, the most that a pipe takes in one piece.
    if (n > 4096 || probe[1] < 0 || from == nullptr) return false;
    // Saved because a failed probe is an ordinary outcome here, and the code that asked, or was
    // interrupted, should not see its `errno` change.
    const int saved = errno;
    // Raw system calls: a sanitizer's write and read wrappers would themselves
    // read the bytes this probe is meant to test.
    const ssize_t wrote = syscall(SYS_write, probe[1], from, n);
    // A short write means that only the first part of the range could be read, which counts as a
    // failure.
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

// Stricter than the range test in `code_address`: the value must lie in an executable segment, so
// pointers to the program's data do not pass.
bool is_code_word(std::uint64_t value) {
    if (value < g_base || value - g_base >= g_size) return false;
    for (int i = 0; i < g_code_count; ++i)
        if (value >= g_code[i].start && value < g_code[i].end) return true;
    return false;
}

void module_code_range(std::uintptr_t& start, std::uintptr_t& end) {
    // Gives the span from the lowest to the highest code address, gaps included, or 0 and 0 when
    // no segment is known.
    start = end = 0;
    for (int i = 0; i < g_code_count; ++i) {
        if (start == 0 || g_code[i].start < start) start = g_code[i].start;
        if (g_code[i].end > end) end = g_code[i].end;
    }
}

void fd_write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        // A write interrupted by a signal is tried again, and a partial one goes on from where it
        // stopped. Any other failure ends the loop without telling the caller, so a report may be
        // left short.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}
