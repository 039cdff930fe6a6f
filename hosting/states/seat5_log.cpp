/*
 * Writes the census counters as one line of text when the process exits. Registration hands the
 * report to atexit; the report picks the file or standard error and passes the stream to the line
 * writer, which pairs each count with the name at the same index.
 */
#include "hosting/states/seat5_log.h"

#include <cstdlib>

#include "platform/env.h"

namespace {

// Indexes 0-4: the eel's five ticks; 5-12: the question block's eight
// content routines; 13: the mirror character's tick.
constexpr const char* kCounterNames[state_census_size] = {
    "slitheron_d8c_main_021119ec", "slitheron_d9c_main_02111758", "slitheron_dac_main_021118b4",
    "slitheron_dbc_main_021115c0", "slitheron_d7c_main_02111534", "qb_021494cc",
    "qb_02149478",                 "qb_02149428",                 "qb_02149384",
    "qb_021493dc",                 "qb_021492d4",                 "qb_02149288",
    "qb_02149220",                 "mirrorgarro_tick_02111288"};

// Set once the report is registered to run at exit.
bool g_registered;

const char* value_or_dash(const char* name) {
    const char* v = env_get(name);
    return v ? v : "-";
}

}  // namespace

const char* seat5_counter_name(u32 n) { return n < state_census_size ? kCounterNames[n] : nullptr; }

void seat5_log_line(std::FILE* out) {
    std::fprintf(out, "[seat5] scene=%s level=%s", value_or_dash("VORNAX_SCENE"), value_or_dash("VORNAX_LEVEL"));
    for (u32 n = 0; n < state_census_size; ++n) std::fprintf(out, " %s=%u", kCounterNames[n], state_census_count(n));
    std::fputc('\n', out);
    std::fflush(out);
}

void seat5_log_report() {
    const char* path = env_get("VORNAX_SEAT5_LOG");
    if (!path || !*path) return;
    // Append mode keeps the lines of earlier runs, so one file can collect several.
    std::FILE* f = std::fopen(path, "a");
    if (!f) {
        seat5_log_line(stderr);
        return;
    }
    seat5_log_line(f);
    std::fclose(f);
}

void seat5_log_register() {
    if (g_registered) return;
    // Without the latch, atexit would run the report once per registration and repeat the line.
    g_registered = true;
    std::atexit(&seat5_log_report);
}
