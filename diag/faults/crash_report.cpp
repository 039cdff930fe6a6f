/*
 * Turns a fault, or a plain exit code, into three kinds of report: `crash.txt`, a full dump file,
 * and a FAULT block on standard error. `crash_reports_prepare` has to run first, outside any
 * handler, because it sets up the memory probes, the folders and the time offset that the writers
 * later only read. A handler fills a FaultRecord and passes it to `crash_txt_write`, which
 * finishes its own file and then calls `crash_dump_write`. The writers build their text in static
 * buffers and test foreign addresses before following them. `g_resolve` is shared by `crash.txt`
 * and the dump, so each clears it before adding addresses and prints it once the code addresses
 * are in.
 */
#include "diag/faults/crash_report.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

#include "diag/faults/build_revision.h"
#include "diag/faults/crash_folder.h"
#include "diag/faults/fault_services.h"
#include "diag/faults/report_text.h"
#include "host/frame/frame_loop_services.h"
#include "platform/paths.h"

extern char** environ;

namespace {

// Matches the longest path crash_folder.cpp keeps. The dump's path buffer adds 48 to it, enough
// for the 33 characters of the file name and its terminator.
constexpr std::size_t kPathChars = 260;
char g_program_folder[4096];
long g_utc_offset_seconds = 0;        // local time minus UTC, taken at start-up

char g_crash_txt[2048];
char g_dump[4096];
// Set by the first `crash_txt_write` and not cleared here, so a second call, from whichever
// thread, returns at once.
std::atomic<int> g_crash_txt_written{0};

// Variables whose values are secrets (the online session code, the shared
// save): the dump goes to a shared temporary folder, so their values stay out.
constexpr const char* kSecretVariables[] = {"VORNAX_COMMS_CODE", "VORNAX_SHARED_SAVE"};

bool starts_with(const char* text, const char* head) { return std::strncmp(text, head, std::strlen(head)) == 0; }

std::size_t text_length(const char* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Copies `text` after `to[at..]`, keeping within `cap` (with its terminator).
std::size_t path_append(char* to, std::size_t at, std::size_t cap, const char* text) {
    while (*text && at + 1 < cap) to[at++] = *text++;
    // Written even when nothing was copied, so an empty `text` at position 0 yields an empty
    // string. `at` must be below `cap` on entry. A text that does not fit is cut, and the returned
    // position still points at the terminator, ready for the next append.
    to[at] = 0;
    return at;
}

// Opens a report file for writing, replacing an old one, readable by this user
// only; a link in its place is not followed.
int report_create(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    // The mode given to `open` counts only when the file is created, and is narrowed by the umask.
    // A file that was already there keeps its old mode until this call.
    if (fd >= 0) fchmod(fd, 0600);
    return fd;
}

// The addresses of the program the report being built printed (one report is
// built at a time: the writers are once-guarded or run on the main thread).
ResolveAddresses g_resolve;

void record_lines_address(ReportText& t, const FaultRecord& f) {
    t.put("address   ").hexw(f.pc).crlf();
    t.put("module    ").hexw(module_base()).crlf();
    // The offset stays the same from run to run of one build, while the absolute address above it
    // moves with the load base.
    t.put("offset    ").code_address(f.pc).crlf();
    g_resolve.add(f.pc);
    if (f.has_access) t.put("access    ").hex8(f.access).put(" at ").hexw(f.accessed).crlf();
}

void register_lines(ReportText& t, const FaultRecord& f) {
    // The labels are the 32-bit register names, but the values are the full 64-bit registers:
    // `hexw` prints 8 digits, or 16 when the upper half is not zero.
    t.put("eip ").hexw(f.ip).put(" esp ").hexw(f.sp).put(" ebp ").hexw(f.bp).crlf();
    t.put("eax ").hexw(f.ax).put(" ebx ").hexw(f.bx).put(" ecx ").hexw(f.cx).put(" edx ").hexw(f.dx);
    t.put(" esi ").hexw(f.si).put(" edi ").hexw(f.di).crlf();
}

// Code words among up to `scan` stack words from `sp`; at most `most` printed.
void stack_code_words(ReportText& t, std::uint64_t sp, int scan, int most) {
    int printed = 0;
    // Both bounds matter: `scan` limits the probing and `most` the length of the report. With 256
    // and 16, at most 2048 bytes of stack are looked at and 16 lines printed.
    for (int i = 0; i < scan && printed < most; ++i) {
        std::uint64_t word;
        // The stack grows down, so reading upward from `sp` heads for its outer end. The first
        // unreadable word is taken as that end.
        if (!read_u64(sp + 8u * static_cast<unsigned>(i), word)) break;
        // A word passes because its value lies in the program's code, not because it is known to
        // be a return address. Leftovers of finished calls are therefore listed too, and the list
        // is a set of hints rather than an exact call chain.
        if (!is_code_word(word)) continue;
        t.put("  ").code_address(word).crlf();
        g_resolve.add(word);
        ++printed;
    }
}

// Treats a register's value as a possible object pointer and prints what lies around it, then the
// table its first 32-bit word points to. The register may hold anything, so each step is a checked
// read, and the line ends early at the first pointer that cannot be followed.
void object_line(ReportText& t, const char* name, std::uint64_t value) {
    t.put(name).put("-object ").hexw(value);
    std::uint32_t first;
    if (!read_u32(value, first)) {
        t.put(" (unreadable)").crlf();
        return;
    }
    t.put(" near");
    // Covers 96 bytes, from 48 before the address to 47 after it, so the object's own first word
    // is the 13th printed. An unreadable word gets a placeholder of the same width, which keeps
    // the later words in their places.
    for (int i = 0; i < 24; ++i) {
        std::uint32_t word;
        if (read_u32(value - 48 + 4u * static_cast<unsigned>(i), word))
            t.put(" ").hex8(word);
        else
            t.put(" ????????");
    }
    t.put(" vptr ").hex8(first);
    std::uint32_t entry;
    // This read only tests whether the table can be followed. The loop below reads the first entry
    // again in order to print it.
    if (!read_u32(first, entry)) {
        t.put(" table unreadable").crlf();
        return;
    }
    t.put(" table");
    for (int i = 0; i < 8; ++i) {
        if (!read_u32(first + 4u * static_cast<unsigned>(i), entry)) break;
        t.put(" ").hex8(entry);
    }
    t.crlf();
}

std::uint32_t particle_tracker() {
    // `word` is the place where the pointer is kept, not the pointer itself, so one more checked
    // read is needed. Without such a place the result is 0, which `crash_txt_write` takes as no
    // tracker.
    void* word = watch_record_tracker();
    std::uint32_t value = 0;
    if (word) read_u32(reinterpret_cast<std::uintptr_t>(word), value);
    return value;
}

// The walker's current node, its owner and the owner's class id (-1 unknown);
// false when no node is published or it cannot be read.
bool walker_facts(std::uintptr_t& node, std::uint32_t& owner, int& id) {
    node = reinterpret_cast<std::uintptr_t>(process_walker_current_node());
    // The owner is the 32-bit word at offset 8, so 8 + 4 = 12 bytes must be readable before it is
    // fetched.
    if (node == 0 || !memory_readable(reinterpret_cast<void*>(node), 12)) return false;
    read_u32(node + 8, owner);
    // Stays -1 when the owner is null or unreadable. The function still returns true then, since
    // the node and the owner's address are worth printing without a class id.
    id = -1;
    if (owner != 0 && memory_readable(reinterpret_cast<void*>(std::uintptr_t{owner}), 16))
        id = process_profile_id(reinterpret_cast<void*>(std::uintptr_t{owner}));
    return true;
}

// The local date and time of now, from the offset taken at start-up.
void local_now(int& ymd, int& hms) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // `localtime_r` is not async-signal-safe, so local time comes from adding the stored offset to
    // the UTC clock.
    long long seconds = now.tv_sec + g_utc_offset_seconds;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder. One
    // second before the epoch gives day 0 and rest -1, which becomes day -1 and 86399, that is
    // 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from a day count (days since 1970-01-01).
    days += 719468;
    // The shifted count starts at 1 March of year 0, and 400 years always have 146097 days.
    // Starting years in March puts the leap day last, so it does not disturb the month arithmetic.
    // For 1970-01-01 the count is 719468, which gives era 4, day 135080 of the era, year 369 of
    // the era and day 306 of that year.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and five of them in a row span 153 days. Day 306 gives month
    // 10, which is January, and day 306 - 306 + 1 = 1.
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, hence the extra one: 369 + 1600
    // + 1 = 1970.
    const long long y = yoe + era * 400 + (m <= 2);
    ymd = static_cast<int>(y * 10000 + m * 100 + d);
    // Packs the time as decimal HHMMSS: 45296 seconds become 123456. A leading zero is lost in the
    // number, and `digits` puts it back.
    hms = static_cast<int>(rest / 3600 * 10000 + rest % 3600 / 60 * 100 + rest % 60);
}

// Writes exactly `count` digits, padded with zeros and without a terminator, so it can fill a
// field inside a ready-made name: 90507 with a count of 6 becomes 090507. Digits beyond `count`
// are dropped from the left. `value` must not be negative.
void digits(char* out, long long value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// The value of a secret variable, or null when it is unset or too short to
// tell apart from ordinary text.
const char* secret_value(const char* name) {
    const std::size_t n = text_length(name);
    // Walks `environ` directly because `getenv` is not on the list of async-signal-safe functions.
    // The check for '=' keeps a longer name with the same beginning from matching.
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') return text_length(*e + n + 1) >= 4 ? *e + n + 1 : nullptr;
    return nullptr;
}

// Overwrites with '*' every copy of a secret variable's value in `text` (a line
// of the play log may quote one).
void secrets_mask(char* text, std::size_t n) {
    for (const char* name : kSecretVariables) {
        const char* value = secret_value(name);
        if (!value) continue;
        const std::size_t len = text_length(value);
        // `text` is raw file data without a terminator, so the bound comes from `n` alone. A value
        // longer than the text gives no pass at all. Masking keeps the length, so the rest of the
        // line stays where it was.
        for (std::size_t at = 0; at + len <= n; ++at)
            if (std::memcmp(text + at, value, len) == 0) std::memset(text + at, '*', len);
    }
}

void playlog_tail(int dump_fd) {
    const char* name = playlog_name();
    if (!name || !name[0] || starts_with(name, "off")) return;
    // Standard error is the play log while one is open.
    int log = open("/proc/self/fd/2", O_RDONLY | O_CLOEXEC);
    // Opening the log through /proc gives a new file description with its own position, so the
    // seek and the reads below do not move standard error.
    if (log < 0) return;
    struct stat st;
    // Only a regular file has an end to seek back from. A terminal or a pipe is left alone, as
    // reading one could block the handler.
    if (fstat(log, &st) == 0 && S_ISREG(st.st_mode)) {
        static const char head[] = "\r\n---- playlog tail ----\r\n";
        fd_write_all(dump_fd, head, sizeof head - 1);
        // Takes the last 8192 bytes, or the whole of a shorter log: a size of 10000 starts at
        // 1808. The cut ignores line ends, so the first line may be partial.
        const off_t from = st.st_size > 8192 ? st.st_size - 8192 : 0;
        if (lseek(log, from, SEEK_SET) == from) {
            // Static, so that these 8 KB do not come out of the 64 KB alternate stack the fault
            // handler may be running on.
            static char chunk[8192];
            ssize_t n;
            while ((n = read(log, chunk, sizeof chunk)) > 0) {
                secrets_mask(chunk, static_cast<std::size_t>(n));
                fd_write_all(dump_fd, chunk, static_cast<std::size_t>(n));
            }
        }
    }
    close(log);
}

}  // namespace

const char* fault_signal_name(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        default: return "signal";
    }
}

void crash_program_folder_set(const char* folder) {
    // Null clears the folder, and a path over 4095 characters is cut. While the folder is empty,
    // `crash_reports_prepare` fills in the program's own.
    path_append(g_program_folder, 0, sizeof g_program_folder, folder ? folder : "");
}

const char* crash_program_folder() { return g_program_folder; }

void crash_reports_prepare() {
    report_memory_prepare();
    // A folder set before this call is kept, which is why an override has to come before or
    // replace this one later.
    if (!g_program_folder[0]) crash_program_folder_set(program_dir().c_str());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) g_utc_offset_seconds = local.tm_gmtoff;
    crash_folder_prune();
}

// Starts from an empty record, so nothing of an earlier fault shows through in a reused static
// one. `code` is first the signal's number; `crash_dump_request` replaces it afterwards.
void fault_record_fill(FaultRecord* f, int sig, const void* siginfo, const void* context) {
    *f = FaultRecord{};
    f->signal = sig;
    f->code = static_cast<std::uint32_t>(sig);
    const auto* info = static_cast<const siginfo_t*>(siginfo);
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc) {
        const greg_t* r = uc->uc_mcontext.gregs;
        f->has_regs = true;
        f->ip = static_cast<std::uint64_t>(r[REG_RIP]);
        f->sp = static_cast<std::uint64_t>(r[REG_RSP]);
        f->bp = static_cast<std::uint64_t>(r[REG_RBP]);
        f->ax = static_cast<std::uint64_t>(r[REG_RAX]);
        f->bx = static_cast<std::uint64_t>(r[REG_RBX]);
        f->cx = static_cast<std::uint64_t>(r[REG_RCX]);
        f->dx = static_cast<std::uint64_t>(r[REG_RDX]);
        f->si = static_cast<std::uint64_t>(r[REG_RSI]);
        f->di = static_cast<std::uint64_t>(r[REG_RDI]);
        f->pc = f->ip;
        // A memory fault from an instruction (not one sent by raise or kill):
        // the page-fault error code says how, bit 1 a write, bit 4 a fetch.
        if (info && info->si_code > 0 && (sig == SIGSEGV || sig == SIGBUS)) {
            const auto err = static_cast<std::uint64_t>(r[REG_ERR]);
            f->has_access = true;
            // The fetch bit is tested before the write bit. An error code of 0x14 gives 8, 6 gives
            // 1, and 4 gives 0, a read.
            f->access = (err & 0x10) ? 8 : (err & 2) ? 1 : 0;
            f->accessed = reinterpret_cast<std::uintptr_t>(info->si_addr);
        }
    } else if (info) {
        // Without a context the signal's address is the only one at hand. `has_regs` stays false,
        // so the writers leave out the registers and the stack scan.
        f->pc = reinterpret_cast<std::uintptr_t>(info->si_addr);
    }
}

void crash_txt_write(const FaultRecord* fault) {
    // The exchange claims the file and tests for an earlier claim in one step. The dump below is
    // skipped too on a later call. A call with a null fault also uses up the claim, although it
    // writes no `crash.txt`.
    if (g_crash_txt_written.exchange(1) != 0) return;
    const std::uint32_t code = fault ? fault->code : 0;
    if (fault) {
        g_resolve.count = 0;
        ReportText t(g_crash_txt, 2036);
        t.put("ambrel crash").crlf();
        t.put("code      ").hex8(code).put(" ").put(fault_signal_name(fault->signal)).crlf();
        record_lines_address(t, *fault);
        if (fault->has_regs) {
            register_lines(t, *fault);
            t.put("stack (+module words)").crlf();
            stack_code_words(t, fault->sp, 256, 16);
            t.put("esp[0..15]").crlf();
            // These 16 words, 128 bytes, are printed whatever they hold, unlike the filtered list
            // above, so arguments and locals show as well.
            for (int i = 0; i < 16; ++i) {
                std::uint64_t word;
                if (!read_u64(fault->sp + 8u * static_cast<unsigned>(i), word)) break;
                t.put("  ").hexw(word).crlf();
            }
            object_line(t, "ecx", fault->cx);
            object_line(t, "esi", fault->si);
            object_line(t, "edi", fault->di);
        }
        const std::uint32_t tracker = particle_tracker();
        t.put("particle-owner ").hex8(tracker);
        std::uint32_t bank[16];
        // Copies the 16 words as one block, so they are printed together or not at all.
        if (tracker != 0 && memory_copy_checked(bank, reinterpret_cast<void*>(std::uintptr_t{tracker} + 0x740), 64)) {
            t.put(" bank+740");
            for (std::uint32_t w : bank) t.put(" ").hex8(w);
        }
        t.crlf();
        // Has to follow the lines that add addresses, and to come before `crash_dump_write`, which
        // clears the shared list.
        resolve_line(t, g_resolve);
        char path[4200];
        std::size_t at = path_append(path, 0, sizeof path, g_program_folder);
        path_append(path, at, sizeof path, "/crash.txt");
        int fd = report_create(path);
        // A folder that cannot be written only costs this file; the dump is still tried.
        if (fd >= 0) {
            fd_write_all(fd, t.data(), t.size());
            fsync(fd);
            close(fd);
        }
    }
    // By now `crash.txt` is synced and closed, so a further fault while the longer dump is being
    // built cannot lose it.
    crash_dump_write(fault, code, "exception");
}

void crash_dump_request(void* siginfo, void* ucontext, std::uint32_t code, const char* reason) {
    static FaultRecord record;
    const auto* info = static_cast<const siginfo_t*>(siginfo);
    // The signal's number comes from `info`; SIGSEGV stands in when there is none.
    fault_record_fill(&record, info ? info->si_signo : SIGSEGV, info, ucontext);
    // Has to come after the fill, which sets `code` to the signal's number.
    record.code = code;
    crash_dump_write(&record, code, reason);
}

void crash_dump_write(const FaultRecord* fault, std::uint32_t code, const char* reason) {
    const char* folder = crash_folder_ready();
    // An empty path means there is no usable folder, so nothing is written.
    if (!folder[0]) return;
    // crash-YYYYMMDD-HHMMSS-PPPPPP.txt
    int ymd, hms;
    local_now(ymd, hms);
    char name[40] = "/crash-YYYYMMDD-HHMMSS-PPPPPP.txt";
    digits(name + 7, ymd, 8);
    digits(name + 16, hms, 6);
    // Six digits at most, so that the name keeps its length: process 4321 gives 004321. Two dumps
    // of one process within the same second get the same name, and the later replaces the earlier.
    digits(name + 23, getpid() % 1000000, 6);
    char path[kPathChars + 48];
    std::size_t at = path_append(path, 0, sizeof path, folder);
    path_append(path, at, sizeof path, name);

    g_resolve.count = 0;
    ReportText t(g_dump, 4080);
    t.put("vornax-decomp port crash dump").crlf();
    t.put("reason    ").put(reason ? reason : "?").crlf();
    t.put("gittip    ").put(build_revision()).crlf();
    // The fault's own code wins; the parameter is printed only when there is no fault.
    t.put("code      ").hex8(fault ? fault->code : code).crlf();
    if (fault)
        record_lines_address(t, *fault);
    else
        t.put("module    ").hexw(module_base()).crlf();
    t.put("frame     ").dec(host_frame_count()).crlf();
    // The cast makes a byte of 255 print as -1.
    t.put("level     ").dec(static_cast<signed char>(level_current())).crlf();

    const int slot = GetLocalPlayerIndex();
    void* player = slot >= 0 && slot < 8 ? game_player_actor(slot) : nullptr;
    // The actor's 104 bytes are tested before the position is read, since the game's memory may be
    // damaged by the time a dump is written.
    if (player && memory_readable(player, 104)) {
        s32 x = 0, y = 0, z = 0;
        player_position_get(player, &x, &y, &z);
        t.put("player    actor ").hexw(reinterpret_cast<std::uintptr_t>(player)).put(" pos ");
        // Drops the low 12 bits of each coordinate: 8192 prints as 2.
        t.dec(x >> 12).put(",").dec(y >> 12).put(",").dec(z >> 12).crlf();
    } else {
        t.put("player    (none)").crlf();
    }

    std::uintptr_t node;
    std::uint32_t owner = 0;
    int id = -1;
    if (walker_facts(node, owner, id)) {
        t.put("walker    node ").hexw(node).put(" actor ").hex8(owner).put(" id ").dec(id);
        // Null, from a lookup not yet installed or one that finds no name, prints "class ?". An
        // empty name prints no class at all, and an id of -1 skips the lookup.
        if (id >= 0) {
            ActorClassNameHook* lookup = actor_class_name_hook();
            const char* cls = lookup ? lookup(static_cast<u32>(id)) : nullptr;
            if (!cls)
                t.put(" class ?");
            else if (cls[0])
                t.put(" class ").put(cls);
        }
        t.crlf();
    } else {
        t.put("walker    (idle)").crlf();
    }

    // With registers the scan starts at the faulting code's own stack pointer. Without them this
    // is an ordinary call, and `backtrace` lists who led to it.
    if (fault && fault->has_regs) {
        register_lines(t, *fault);
        t.put("stack (32 module return words)").crlf();
        stack_code_words(t, fault->sp, 512, 32);
    } else {
        t.put("callers (module return words)").crlf();
        void* frames[32];
        const int n = backtrace(frames, 32);
        for (int i = 0; i < n; ++i) {
            const auto word = reinterpret_cast<std::uintptr_t>(frames[i]);
            if (!is_code_word(word)) continue;
            t.put("  ").code_address(word).crlf();
            g_resolve.add(word);
        }
    }
    // Placed before the notes and the environment because text past the buffer's limit is dropped:
    // long entries there can then not push out the addresses.
    resolve_line(t, g_resolve);
    const char* notes = crash_notes();
    if (notes && notes[0]) t.put("---- install ----").crlf().put(notes).crlf();
    t.put("---- VORNAX_* env ----").crlf();
    for (char** e = environ; e && *e; ++e) {
        if (!starts_with(*e, "VORNAX_")) continue;
        bool secret = false;
        for (const char* name_of : kSecretVariables) {
            const std::size_t n = text_length(name_of);
            if (std::strncmp(*e, name_of, n) == 0 && (*e)[n] == '=') {
                // The name and its '=' stay in the dump, which shows that the variable was set
                // without giving its value.
                t.put_n(*e, n + 1).put("(left out)").crlf();
                secret = true;
            }
        }
        if (!secret) t.put(*e).crlf();
    }

    int fd = report_create(path);
    if (fd < 0) return;
    fd_write_all(fd, t.data(), t.size());
    // Goes straight to the file, because up to 8192 bytes of log would not fit the 4080 characters
    // of `g_dump`. It therefore follows the whole of the built text.
    playlog_tail(fd);
    // Asks for the data to reach the disk before the process ends.
    fsync(fd);
    close(fd);
}

void fault_report_print(const FaultRecord* fault) {
    if (!fault) return;
    static char block[4096];
    ReportText t(block, sizeof block - 64);
    const std::uintptr_t base = module_base();
    // An address outside the program is the file it is mapped from and its
    // offset there, never an offset cut to 32 bits.
    t.format("FAULT code %08lx at +0x%08x accessing %08x\n", fault->code, CodeAt{fault->pc},
             fault->has_access ? fault->accessed : 0);
    std::uintptr_t node;
    std::uint32_t owner = 0;
    int id = -1;
    // An unknown id, -1, prints as 0xffff here, where the dump prints -1.
    if (walker_facts(node, owner, id))
        t.format("  walker node %p actor %p id 0x%x\n", node, owner, id < 0 ? 0xffffu : static_cast<std::uint32_t>(id));
    void* frames[12];
    // This walks the stack of the caller, so inside a handler the first frames are the reporting
    // functions themselves.
    const int n = backtrace(frames, 12);
    for (int i = 0; i < n; ++i) {
        t.put("  frame ").dec(i).put(": ").code_address_0x(reinterpret_cast<std::uintptr_t>(frames[i])).put("\n");
    }
    if (fault->has_regs) {
        t.format("  regs eax=%08x ecx=%08x edx=%08x ebx=%08x esi=%08x edi=%08x ebp=%08x\n", fault->ax, fault->cx,
                 fault->dx, fault->bx, fault->si, fault->di, fault->bp);
        // The number printed is the word's slot, not a running count: `stack[05]` was found at sp
        // + 40. The scan covers 96 words, 768 bytes.
        for (int i = 0; i < 96; ++i) {
            std::uint64_t word;
            if (!read_u64(fault->sp + 8u * static_cast<unsigned>(i), word)) break;
            if (!is_code_word(word)) continue;
            t.format("  stack[%02d] +0x%08x\n", i, static_cast<std::uint32_t>(word - base));
        }
    }
    // The fault handler calls this after the dump is closed, so the play log's tail in that dump
    // does not contain this block.
    fd_write_all(2, t.data(), t.size());
}

// The report reads the cross-checked frame itself (host_frame_count), so the frame loops leave nothing to record.
void fault_context_frame(int) {}
