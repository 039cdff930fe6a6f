/*
 * Turns a non-zero exit code into a text report and a crash dump. The handler registered at
 * install passes the code to the hook, which drops zero and the one expected code, and the writer
 * then collects callers, saves the text and requests the dump. An expected code counts only if it
 * is stored before the handler runs.
 */
#include "diag/faults/silent_exit.h"

#include <atomic>
#include <cstdlib>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diag/faults/crash_report.h"
#include "diag/faults/fault_services.h"
#include "diag/faults/report_text.h"

namespace {
char g_text[1024];
std::atomic<int> g_written{0};
std::atomic<int> g_expected{0};
bool g_installed = false;

void on_exit_handler(int code, void*) { silent_exit_hook(code); }
}  // namespace

void silent_exit_install() {
    if (g_installed) return;
    g_installed = true;
    // Preparation comes before registration, so the handler cannot run without it.
    crash_reports_prepare();
    on_exit(on_exit_handler, nullptr);
}

void silent_exit_hook(int code) {
    if (code != 0 && code != g_expected.load()) exit_report_write(static_cast<std::uint32_t>(code));
}

// A later call replaces the earlier code: after 3 and then 4, an exit with 3 is reported again.
void silent_exit_expect(int code) { g_expected.store(code); }

void exit_report_write(std::uint32_t code) {
    // The first caller takes the flag; a later one returns with neither text nor dump.
    if (g_written.exchange(1) != 0) return;
    const std::uintptr_t base = module_base();
    ReportText t(g_text, 1012);
    t.put("ambrel silent exit").crlf();
    t.put("code      ").hex8(code).crlf();
    t.put("module    ").hexw(base).crlf();
    t.put("frame     ").hex8(static_cast<std::uint32_t>(host_frame_count())).crlf();
    const auto node = reinterpret_cast<std::uintptr_t>(process_walker_current_node());
    // Twelve bytes cover the 32-bit word at offset 8.
    if (node != 0 && memory_readable(reinterpret_cast<void*>(node), 12)) {
        std::uint32_t owner = 0;
        read_u32(node + 8, owner);
        std::uint32_t id = 0xffff;
        if (owner != 0 && memory_readable(reinterpret_cast<void*>(std::uintptr_t{owner}), 16))
            id = process_profile_id(reinterpret_cast<void*>(std::uintptr_t{owner}));
        t.put("walker    node ").hexw(node).put(" actor ").hex8(owner).put(" id ").hex8(id).crlf();
    }
    t.put("callers (+module)").crlf();
    void* frames[24];
    const int n = backtrace(frames, 24);
    static ResolveAddresses resolve;
    resolve.count = 0;
    for (int i = 0; i < n; ++i) {
        const auto frame = reinterpret_cast<std::uintptr_t>(frames[i]);
        // The first test keeps the unsigned subtraction from wrapping. With base 0x400000, frame
        // 0x401234 prints as +00001234.
        if (frame >= base && frame - base < module_size()) {
            t.put("  +").hex8(static_cast<std::uint32_t>(frame - base)).crlf();
            resolve.add(frame);
        } else {
            t.put("  ").hexw(frame).put(" (outside module)").crlf();
        }
    }
    resolve_line(t, resolve);
    char path[4200];
    ReportText p(path, sizeof path - 1);
    p.put(crash_program_folder()).put("/exit.txt");
    path[p.size()] = 0;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        // The mode given to open applies only to a newly created file, so an existing one is
        // narrowed here.
        fchmod(fd, 0600);
        fd_write_all(fd, t.data(), t.size());
        fsync(fd);
        close(fd);
    }
    crash_dump_write(nullptr, code, "exit");
}
