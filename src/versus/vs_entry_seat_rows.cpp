/*
 * Replaces code-address words in the module's data with the words of host functions, driven by a
 * table of labelled rows. The apply pass fetches that table into g_rows, compares each plain row's
 * word in place with its recorded ROM word, resolves the label to a host entry and stores it. The
 * copy pass has to follow, because it takes its words from the sites that apply has just
 * rewritten. vs_seated_word later reads the results back by operation name. When the build gives
 * no rows, g_rows stays null, nothing is written and callers get their own host word back.
 */
#include "src/versus/vs_entry_seat_rows.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "hosting/p32.h"
#include "hosting/states/state_mount_rows.h"
#include "hosting/states/state_tables.h"
#include "platform/fatal.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_lineup.h"

namespace {

const char* const kKind = kSeatRowKindNames[0];
constexpr std::string_view kCopy = "copy:";

// Null until the apply pass has found rows; the copy pass, row_named and vs_seated_word take null
// as "no rows" and not as an error.
const StateMountBuildKind* g_rows;

// Copied bytewise, so a row's home plus offset need not be aligned for a u32.
u32 word_at(const StateMountBuildRow& r) {
    u32 w;
    std::memcpy(&w, r.home + r.offset, sizeof w);
    return w;
}
void put_at(const StateMountBuildRow& r, u32 w) { std::memcpy(r.home + r.offset, &w, sizeof w); }

// "<prefix><n><rest>": n, and what follows it.
bool numbered(std::string_view name, std::string_view prefix, int& n, std::string_view& rest) {
    if (name.substr(0, prefix.size()) != prefix) return false;
    const char* from = name.data() + prefix.size();
    const char* end = name.data() + name.size();
    const auto r = std::from_chars(from, end, n);
    // from_chars accepts a minus sign, hence the test for n < 0. With the prefix "state.", the
    // name "state.7.enter" gives n = 7 and rest = ".enter".
    if (r.ec != std::errc{} || r.ptr == from || n < 0) return false;
    rest = std::string_view(r.ptr, static_cast<std::size_t>(end - r.ptr));
    return true;
}

// The host entry of an operation; 0 for a name the entry has no operation of.
u32 host_entry(std::string_view name) {
    int n = 0;
    std::string_view rest;
    if (numbered(name, "state.", n, rest) && n < kVsStateCount) {
        const VsStateDesc& d = vs_state_host(n);
        if (rest == ".enter") return d.enter.function;
        if (rest == ".step") return d.step.function;
        if (rest == ".draw") return d.draw.function;
        return 0;
    }
    // The rest must be empty here, so "runner.state.2" resolves while "runner.state.2.x" falls
    // through to 0, which the apply pass treats as fatal.
    if (numbered(name, "runner.state.", n, rest) && rest.empty() && n < kRunnerStates)
        return vs_state_entry_word(vs_runner_state_entry(static_cast<u32>(n)));
    if (numbered(name, "runner.watcher.", n, rest) && rest.empty() && n < kRunnerWatchers)
        return vs_state_entry_word(vs_runner_watcher_entry(static_cast<u32>(n)));
    for (u32 i = 0; i < 3; ++i)
        if (name == kVsSurfaceOps[i]) return vs_state_entry_word(vs_surface_method_entry(i));
    if (name == "icon.tick") return vs_icon_host_word(0);
    if (name == "graph.callback") return vs_graph_host_word(2);
    if (name == "graph.default") return vs_graph_host_word(0);
    return 0;
}

// Runs before a row's word is overwritten. A second apply pass would meet host words where the
// ROM's are expected and stop here.
void check_word(u32 i, const StateMountBuildRow& r) {
    const u32 held = word_at(r);
    if (held != r.rom_word)
        fatal("FATAL: VsEntry seat row %u (%s): the site holds %08x, the ROM's own table says %08x -- WRONG BYTES\n", i,
              r.label, held, r.rom_word);
}

// Linear search; the first row with the label wins, and rows without a label are passed over.
const StateMountBuildRow* row_named(std::string_view name) {
    if (!g_rows) return nullptr;
    for (u32 i = 0; i < g_rows->count; ++i)
        if (g_rows->rows[i].label && name == g_rows->rows[i].label) return &g_rows->rows[i];
    return nullptr;
}

}  // namespace

void vs_entry_seat_rows_apply() {
    g_rows = state_mount_build_kind(kKind);
    if (!g_rows) {
        if (state_mount_build_rows().count != 0)
            std::fprintf(stderr, "[mount] %s: this build's tables give no mount rows; not checked, not seated\n", kKind);
        else
            mount_rows_missing_note();
        return;
    }
    for (u32 i = 0; i < g_rows->count; ++i) {
        const StateMountBuildRow& r = g_rows->rows[i];
        const std::string_view name = r.label ? r.label : "";
        // Copy rows wait for the second pass, since the site they take their word from may stand
        // later in the table.
        if (name.substr(0, kCopy.size()) == kCopy) continue;
        check_word(i, r);
        const u32 host = host_entry(name);
        if (!host)
            fatal("FATAL: VsEntry seat row %u names \"%.*s\", which is no operation of the versus entry\n", i,
                  static_cast<int>(name.size()), name.data());
        put_at(r, host);
    }
}

void vs_entry_seat_rows_copy() {
    if (!g_rows) return;
    for (u32 i = 0; i < g_rows->count; ++i) {
        const StateMountBuildRow& r = g_rows->rows[i];
        const std::string_view name = r.label ? r.label : "";
        if (name.substr(0, kCopy.size()) != kCopy) continue;
        check_word(i, r);
        const StateMountBuildRow* site = row_named(name.substr(kCopy.size()));
        if (!site)
            fatal("FATAL: VsEntry seat row %u copies \"%.*s\", which no row seats\n", i,
                  static_cast<int>(name.size() - kCopy.size()), name.data() + kCopy.size());
        put_at(r, word_at(*site));
    }
}

// For "state.3.step" the row "copy:state.3.step" is tried first, then "state.3.step" itself, then
// host_word. The answer is whatever the data holds at the time of the call, so the seating passes
// must have run before.
u32 vs_seated_word(const char* operation, u32 host_word) {
    if (!g_rows) return host_word;
    char copy[80];
    std::snprintf(copy, sizeof copy, "copy:%s", operation);
    if (const StateMountBuildRow* r = row_named(copy)) return word_at(*r);
    if (const StateMountBuildRow* r = row_named(operation)) return word_at(*r);
    return host_word;
}
