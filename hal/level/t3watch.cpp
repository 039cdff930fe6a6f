/*
 * Turns stores to a few watched words into counts per writing instruction and printed lines. A
 * tick records frame and label and retries the switch's target until it is found; arming checks
 * the words, opens a write breakpoint on each and keeps their starting values. Each trap then
 * makes the handler compare the words with the kept values, file the hit under the instruction's
 * module offset, print it and keep the new values for the next comparison. Handler and ordinary
 * code share the statics below.
 */
#include "hal/level/t3watch.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ucontext.h>
#include <unistd.h>

#include "diag/faults/report_text.h"
#include "platform/write_breakpoint.h"
#include "hal/level/level_services.h"
#include "hosting/p32.h"
#include "platform/env.h"

namespace {

constexpr int kMostWords = 4;
constexpr int kMostRows = 48;
constexpr int kDefaultCap = 400;
constexpr int kStackWords = 96;
constexpr int kMostReturns = 6;
// This is 8 MiB: a stack word less than that above the module base counts as a possible return
// address.
constexpr std::uintptr_t kReturnSpan = 8u << 20;

struct Watched {
    std::uintptr_t address;
    // The value last seen, which the handler prints as "was"; fd is negative when the breakpoint
    // could not be opened.
    u32 value;
    int fd;
};

Watched g_words[kMostWords];
int g_count = 0;
// Tells a watch that was never armed (-1 rows) from one that had no hits (0 rows).
bool g_ever_armed = false;
std::uintptr_t g_module_base = 0;
WatchRow g_rows[kMostRows];
int g_row_count = 0;
int g_unchanged_printed = 0;
int g_cap = kDefaultCap;
// Volatile because the tick writes it and the signal handler, which can interrupt at a store,
// reads it.
volatile int g_frame = 0;
const char* volatile g_label = "boot";
bool g_installed = false;
struct sigaction g_previous;

void install_handler() {
    // A second installation would save t3watch_handler itself as the previous handler, and pass_on
    // would then call back into it without end.
    if (g_installed) return;
    g_installed = true;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = t3watch_handler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTRAP, &sa, &g_previous);
}

// SA_SIGINFO decides which of the two handler fields is valid. For the default action the signal
// is raised again; SIGTRAP is blocked while its handler runs, so it arrives on return and ends the
// process as it would have without the watch.
void pass_on(int sig, siginfo_t* info, void* context) {
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) g_previous.sa_sigaction(sig, info, context);
    } else if (g_previous.sa_handler != SIG_IGN) {
        if (g_previous.sa_handler == SIG_DFL) {
            signal(SIGTRAP, SIG_DFL);
            raise(SIGTRAP);
        } else {
            g_previous.sa_handler(sig);
        }
    }
}

bool readable(std::uintptr_t address) {
    static const bool prepared = (report_memory_prepare(), true);
    (void)prepared;
    u32 word = 0;
    return address && memory_copy_checked(&word, reinterpret_cast<const void*>(address), 4);
}

// Arms breakpoints on the given words; nothing when any is unreadable.
bool arm_words(const std::uintptr_t* addresses, int n, const char* label) {
    if (n < 1 || n > kMostWords) return false;
    install_handler();
    // Every word is tested before the old breakpoints are closed, so an unreadable address leaves
    // an earlier watch running.
    for (int i = 0; i < n; ++i)
        if (!readable(addresses[i])) return false;
    for (int i = 0; i < g_count; ++i)
        if (g_words[i].fd >= 0) close(g_words[i].fd);
    g_module_base = module_base();
    bool all_open = true;
    for (int i = 0; i < n; ++i) {
        g_words[i].address = addresses[i];
        g_words[i].value = *reinterpret_cast<const volatile u32*>(addresses[i]);
        g_words[i].fd = write_breakpoint_open(addresses[i]);
        // A failed open does not undo the arming: the word is still compared at hits on the
        // others, and the line below shows 0 instead of 1.
        all_open &= g_words[i].fd >= 0;
    }
    g_count = n;
    g_ever_armed = true;
    std::fprintf(stderr, "[t3watch] ARMED %d word(s) at %p (%s) f%d SetThreadContext=%d modbase=%p initial={", n,
                 reinterpret_cast<void*>(addresses[0]), label, g_frame, all_open ? 1 : 0,
                 reinterpret_cast<void*>(g_module_base));
    for (int i = 0; i < n; ++i) std::fprintf(stderr, "%s%08x", i ? " " : "", g_words[i].value);
    std::fprintf(stderr, "}\n");
    return true;
}

// The switch, read once.
struct WatchSwitch {
    std::string value;
    bool set = false;
    bool done = false;  // armed, or a value that can never arm
};
WatchSwitch& watch_switch() {
    static WatchSwitch s = [] {
        WatchSwitch out;
        if (const char* v = env_get("VORNAX_T3_WATCH")) {
            out.value = v;
            out.set = !out.value.empty();
        }
        if (const char* cap = env_get("VORNAX_T3_WATCH_CAP")) {
            char* end = nullptr;
            const long n = std::strtol(cap, &end, 10);
            // Text that is not a number keeps the default; zero or less prints only the hits that
            // changed a word.
            if (end != cap) g_cap = int(n);
        }
        return out;
    }();
    return s;
}

// Follows one 32-bit game pointer to a host address. An unreadable word gives 0, which callers
// treat like a null pointer: not there yet, try again at a later tick.
std::uintptr_t word_at(std::uintptr_t address) {
    return readable(address) ? std::uintptr_t(p32_widen<void>(*reinterpret_cast<const u32*>(address))) : 0;
}

// Tries to arm the watch the switch names; true once it is armed (or can never be).
bool try_arm(const std::string& v) {
    std::uintptr_t addresses[kMostWords];
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        int n = 0;
        const char* at = v.c_str() + 2;
        // For "0x1000,0x1004" the parse stops at the comma, which is skipped together with the
        // next 0x, giving two addresses. Entries past the fourth are ignored.
        while (*at && n < kMostWords) {
            char* end = nullptr;
            const unsigned long long a = std::strtoull(at, &end, 16);
            if (end == at) break;
            addresses[n++] = std::uintptr_t(a);
            at = end;
            while (*at == ',' || *at == ' ') ++at;
            if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) at += 2;
        }
        arm_words(addresses, n, v.c_str());
        // True even when arming failed, so a literal address list is tried once and not at each
        // tick.
        return true;
    }
    const auto title = reinterpret_cast<std::uintptr_t>(title_scene_object());
    if (v == "g130") {
        if (!title) return false;
        addresses[0] = title + 0x130;
        return arm_words(addresses, 1, "&scene[0x130] -- who FILLS the slot");
    }
    if (v == "s9") {
        const auto g = reinterpret_cast<std::uintptr_t>(title_state_blocks());
        if (!g) return false;
        const std::uintptr_t state = word_at(g + 8), elem = word_at(g + 4), third = word_at(g + 0xc);
        if (!state || !elem) return false;
        std::fprintf(stderr, "[t3watch] title blocks: g=%p  state(g+8)=%p  elem(g+4)=%p  third(g+0xc)=%p\n",
                     reinterpret_cast<void*>(g), reinterpret_cast<void*>(state), reinterpret_cast<void*>(elem),
                     reinterpret_cast<void*>(third));
        // Watches two consecutive words of the state block and the first of the element block; the
        // third pointer is printed but not needed for arming.
        addresses[0] = state;
        addresses[1] = state + 4;
        addresses[2] = elem;
        return arm_words(addresses, 3, "*(g+8)+0 -- top-level state/req");
    }
    if (v == "p130ptr" || v == "p130" || v == "p130all") {
        if (!title) return false;
        // Two pointers are followed, from the title's word to the outer object and from its first
        // word to the inner one; a zero at either step defers the arming.
        const std::uintptr_t outer = word_at(title + 0x130);
        if (!outer) return false;
        if (v == "p130ptr") {
            addresses[0] = outer;
            return arm_words(addresses, 1, "p130[0] -- who re-points the inner object");
        }
        const std::uintptr_t inner = word_at(outer);
        if (!inner) return false;
        const bool all = v == "p130all";
        const int n = all ? 4 : 2;
        // p130all covers offsets 0x08, 0x0c, 0x10 and 0x14 of the inner object, p130 just 0x10 and
        // 0x14.
        for (int i = 0; i < n; ++i) addresses[i] = inner + (all ? 0x08 : 0x10) + 4u * unsigned(i);
        return arm_words(addresses, n, all ? "p130obj+0x08..+0x14" : "p130obj+0x10/+0x14 -- the GATE WORD");
    }
    std::fprintf(stderr, "[t3watch] unknown VORNAX_T3_WATCH spec '%s'\n", v.c_str());
    // Counts as done so that the message is printed once.
    return true;
}

bool watched_address(std::uintptr_t address) {
    for (int i = 0; i < g_count; ++i)
        if (g_words[i].address == address) return true;
    return false;
}

WatchRow* row_of(u32 eip) {
    for (int i = 0; i < g_row_count; ++i)
        if (g_rows[i].eip == eip) return &g_rows[i];
    // With the table full, a new instruction gets no row; its hits are still printed but not
    // counted.
    if (g_row_count >= kMostRows) return nullptr;
    WatchRow& row = g_rows[g_row_count++];
    row = WatchRow{};
    row.eip = eip;
    row.first_frame = g_frame;
    return &row;
}

}  // namespace

bool t3watch_arm(void* address, int count, const char* label) {
    // Checked here as well as in arm_words because the loop below would otherwise overrun the
    // array.
    if (count < 1 || count > kMostWords) return false;
    std::uintptr_t addresses[kMostWords];
    for (int i = 0; i < count; ++i) addresses[i] = reinterpret_cast<std::uintptr_t>(address) + 4u * unsigned(i);
    return arm_words(addresses, count, label);
}

void t3watch_tick(int frame, const char* label) {
    g_frame = frame;
    // Only the pointer is kept, so the label must outlive later hits; string literals do.
    g_label = label;
    WatchSwitch& s = watch_switch();
    if (!s.set || s.done) return;
    s.done = try_arm(s.value);
}

int t3watch_armed_words() { return g_count; }

void t3watch_handler(int sig, siginfo_t* info, void* context) {
    // While words are watched this trap is dropped instead of going to the previous handler, whose
    // default action would end the process.
    if (info && info->si_code == kLostStatusTrap && g_count > 0) return;
    if (!info || info->si_code != kWriteBreakpointTrap || !watched_address(reinterpret_cast<std::uintptr_t>(info->si_addr))) {
        pass_on(sig, info, context);
        return;
    }
    u32 now[kMostWords], was[kMostWords];
    bool changed = false;
    for (int i = 0; i < g_count; ++i) {
        was[i] = g_words[i].value;
        // The trap comes after the store, so memory already holds the new value and the old one is
        // known only from the kept copy.
        now[i] = *reinterpret_cast<const volatile u32*>(g_words[i].address);
        changed |= now[i] != was[i];
    }
    const auto* uc = static_cast<const ucontext_t*>(context);
    const std::uintptr_t ip = uc ? std::uintptr_t(uc->uc_mcontext.gregs[REG_RIP]) : 0;
    // The saved instruction pointer is already past the store, so the offset names the following
    // instruction. With the module at 0x400000, 0x401234 becomes 0x1234.
    const u32 eip = u32(ip - g_module_base);
    if (WatchRow* row = row_of(eip)) {
        // First and last value follow word 0, even when the store hit another word.
        if (row->hits == 0) row->first_value = now[0];
        ++row->hits;
        row->last_frame = g_frame;
        row->last_value = now[0];
    }
    if (changed || g_unchanged_printed < g_cap) {
        // Hits that changed a word do not use up the cap.
        if (!changed) ++g_unchanged_printed;
        static char text[1024];
        int at = std::snprintf(text, sizeof text, "[t3watch] %s f%-4d eip=+0x%08x%s now={", g_label, g_frame, eip,
                               changed ? " CHANGED" : "");
        auto add = [&](const char* format, auto... values) {
            // snprintf returns the length it wanted, so the position can pass the buffer's end;
            // later pieces are then dropped and the final length is clamped to 1023.
            if (at < 0 || std::size_t(at) >= sizeof text) return;
            at += std::snprintf(text + at, sizeof text - std::size_t(at), format, values...);
        };
        for (int i = 0; i < g_count; ++i) add("%s%08x", i ? " " : "", now[i]);
        add("} was={");
        for (int i = 0; i < g_count; ++i) add("%s%08x", i ? " " : "", was[i]);
        add("}");
        if (uc) {
            const auto sp = std::uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
            int shown = 0;
            // Scans up to 96 stack words for values inside the module span. These may be leftovers
            // rather than real callers, hence the question mark in the output.
            for (int i = 0; i < kStackWords && shown < kMostReturns; ++i) {
                std::uint64_t word = 0;
                if (!read_u64(sp + 8u * unsigned(i), word)) break;
                if (word < g_module_base || word >= g_module_base + kReturnSpan) continue;
                add(" ret?+0x%08x", u32(word - g_module_base));
                ++shown;
            }
        }
        add("\n");
        const std::size_t n = at < 0 ? 0 : std::size_t(at) < sizeof text ? std::size_t(at) : sizeof text - 1;
        fd_write_all(2, text, n);
    }
    for (int i = 0; i < g_count; ++i) g_words[i].value = now[i];
}

// Relabels the hits to come under the frame of the last tick, and gives the switch another chance
// to arm.
void hardware_watch(const char* label) { t3watch_tick(g_frame, label); }

// Rows come out in the order their instructions were first seen, cut to the caller's capacity.
int hardware_watch_rows(WatchRow* rows, int capacity) {
    if (!g_ever_armed) return -1;
    const int n = g_row_count < capacity ? g_row_count : capacity;
    for (int i = 0; i < n; ++i) rows[i] = g_rows[i];
    return n;
}
