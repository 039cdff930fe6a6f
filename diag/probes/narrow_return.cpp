// The narrow-return census: per call site, how often the raw value and the
// value the caller received differ from the correctly narrowed one, in an
// 8,192-slot table with linear probing; the table is written at exit.
#include "diag/probes/narrow_return.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/atomic_file.h"
#include "platform/env.h"
#include "src/framework/fx_math.h"

namespace {

constexpr int kSlots = 8192;
constexpr int kSamples = 3;

// A slot is claimed by its first report and never freed or moved, so a free slot ends a search.
// The name pointer is kept, not copied, and is read again when the table is written at exit, so
// the text must live that long.
struct Site {
    const char* name;  // null: the slot is free
    const void* return_address;
    int kind;
    u32 calls, raw_bad, ret_bad;
    int samples;
    u32 raw[kSamples];
    s32 narrowed[kSamples];
};

// One-shot: the first report clears it before running the width self-test.
bool g_selftest_armed = false;
Site* g_sites = nullptr;
NarrowretTotals g_totals{};

// Set and not beginning with the digit 0.
bool armed_by(const char* name) {
    // An empty value counts as set, so it arms the switch too.
    const char* v = env_get(name);
    return v && v[0] != '0';
}

__attribute__((format(printf, 2, 3))) void add(std::string& out, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, not what it stored. A text of 600
    // characters is therefore appended as its first 511, and a negative result appends nothing.
    if (n > 0) out.append(text, static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1);
}

}  // namespace

const char* narrowret_kind_name(int kind) {
    static const char* const kNames[kNarrowKinds] = {"s8", "u8", "s16", "u16", "bool"};
    return kind >= 0 && kind < kNarrowKinds ? kNames[kind] : "?";
}

// Narrows by cast and widens back to 32 bits, so signed kinds fill the upper bits with the sign:
// raw 0x80 gives -128 as s8 but 128 as u8. Kind 4 (bool) falls to the default and keeps its low
// byte, so 2 stays 2.
s32 narrowret_narrow(u32 raw, int kind) {
    switch (kind) {
    case 0: return static_cast<s8>(raw);
    case 2: return static_cast<s16>(raw);
    case 3: return static_cast<u16>(raw);
    default: return static_cast<u8>(raw);
    }
}

void narrow_return_probe_arm() {
    if (armed_by("VORNAX_NARROWRET_WIDTH")) {
        g_selftest_armed = true;
        narrowret_hook_install(narrowret_record);
    }
    // The test of g_sites keeps a second call from replacing the table and registering the exit
    // handler twice. calloc matters because a null name marks a free slot.
    if (armed_by("VORNAX_NARROWRET") && !g_sites) {
        g_sites = static_cast<Site*>(std::calloc(kSlots, sizeof(Site)));
        if (g_sites) {
            narrowret_hook_install(narrowret_record);
            std::atexit(narrowret_write);
        }
    }
}

void narrowret_record(u32 raw, u32 received, int kind, const char* name, const void* return_address) {
    if (g_selftest_armed) {
        // Cleared before the self-test runs, so that a report made by one of its queries cannot
        // start it again.
        g_selftest_armed = false;
        nrwidth_selftest();
        std::fflush(stderr);
        // exit still runs the atexit handlers, so the census table is written when both switches
        // are set.
        std::exit(0);
    }
    if (!g_sites) return;
    // The comparison is on all 32 bits after extension: for s8, a raw 0x000000FF counts as bad
    // because the right value is 0xFFFFFFFF.
    const u32 e = static_cast<u32>(narrowret_narrow(raw, kind));

    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(name) ^
                               (reinterpret_cast<std::uintptr_t>(return_address) * 31153u);
    // Only the low 13 bits of the key choose the first slot: a key ending in 0x2345 (9029) starts
    // at slot 837.
    int slot = static_cast<int>((key & 0xFFFF) % kSlots);
    Site* site = nullptr;
    for (int probes = 0; probes < kSlots; ++probes, slot = (slot + 1) % kSlots) {
        Site& s = g_sites[slot];
        if (s.name == nullptr) {
            s.name = name ? name : "?";
            s.return_address = return_address;
            s.kind = kind;
            ++g_totals.sites;
            site = &s;
            break;
        }
        // Names are compared by pointer, not by text. The kind is no part of the match, so a site
        // keeps the kind of its first report.
        if (s.name == name && s.return_address == return_address) {
            site = &s;
            break;
        }
    }

    // The totals count reports that found no slot as well, so with a full table they can exceed
    // the sum of the rows.
    ++g_totals.calls;
    if (raw != e) ++g_totals.raw_bad;
    if (received != e) ++g_totals.ret_bad;
    if (!site) {
        ++g_totals.dropped;
        return;
    }
    ++site->calls;
    if (raw != e) {
        ++site->raw_bad;
        // Only the first three bad raw values of a site are kept, whether or not the caller
        // received the right value.
        if (site->samples < kSamples) {
            site->raw[site->samples] = raw;
            site->narrowed[site->samples++] = static_cast<s32>(e);
        }
    }
    if (received != e) ++site->ret_bad;
}

NarrowretTotals narrowret_totals() { return g_totals; }

void narrowret_write() {
    if (!g_sites) return;
    const char* dir = env_get("VORNAX_NARROWRET_DIR");
    char path[4096];
    if (dir && dir[0])
        std::snprintf(path, sizeof path, "%s/narrowret_%d.tsv", dir, static_cast<int>(getpid()));
    else
        std::snprintf(path, sizeof path, "narrowret_%d.tsv", static_cast<int>(getpid()));

    std::string out = "# narrowret";
    for (const char* name : {"VORNAX_LEVEL", "VORNAX_SCENE", "VORNAX_WARP_SEQ", "VORNAX_WINDOW_SELFTEST",
                             "VORNAX_SCENE_FRAMES", "VORNAX_SELFTEST_IDLE", "VORNAX_NARROWRET_TAG"})
        if (const char* v = env_get(name)) add(out, " %s=%s", name, v);
    add(out, "\n# calls=%u raw_bad=%u ret_bad=%u sites=%d dropped=%u\n", g_totals.calls, g_totals.raw_bad,
        g_totals.ret_bad, g_totals.sites, g_totals.dropped);
    out += "function\tkind\treturn_address\tcalls\traw_bad\tret_bad\tsamples\n";
    for (int i = 0; i < kSlots; ++i) {
        const Site& s = g_sites[i];
        if (!s.name) continue;
        // The program is linked below 4 GiB (-no-pie): a return address fits the word.
        add(out, "%s\t%s\t%08x\t%u\t%u\t%u\t", s.name, narrowret_kind_name(s.kind),
            static_cast<u32>(reinterpret_cast<std::uintptr_t>(s.return_address)), s.calls, s.raw_bad, s.ret_bad);
        for (int k = 0; k < s.samples; ++k) add(out, "%s%08x->%d", k ? " " : "", s.raw[k], s.narrowed[k]);
        out += "\n";
    }
    // The whole table is built in memory first, so the file is replaced in one step.
    const bool written = atomic_replace(path, out.data(), out.size());
    std::fprintf(stderr, "[narrowret] calls=%u raw_bad=%u ret_bad=%u sites=%d -> %s\n", g_totals.calls,
                 g_totals.raw_bad, g_totals.ret_bad, g_totals.sites, written ? path : "(could not write)");
}

// The narrow-return hook the wrappers report to: null until the census or the width self-test
// installs narrowret_record.
namespace {
NarrowretHook g_hook = nullptr;
}  // namespace

void narrowret_hook_install(NarrowretHook hook) { g_hook = hook; }

bool narrowret_armed() { return g_hook != nullptr; }

void narrowret_audit(u32 value, u32 result, int kind, const char* function, const void* return_address) {
    // The hook is read once, so the pointer tested is the pointer called.
    if (NarrowretHook hook = g_hook) hook(value, result, kind, function, return_address);
}
