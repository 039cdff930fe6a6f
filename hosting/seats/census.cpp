/*
 * Counts slot-16 dispatches and, when switched on, logs each before destruction begins.
 */
#include "hosting/seats/census.h"

#include <cstdio>

#include "host/settings/env_switch.h"

namespace {

enum class Census : u8 { NotRead, Off, On };

u32 g_dispatches = 0;
Census g_census = Census::NotRead;

}  // namespace

void dtor_census_count(void* object) {
    // Counted before the switch test, so the total holds with printing off.
    const u32 n = ++g_dispatches;
    if (g_census == Census::NotRead)
        g_census = switch_nonzero_on("VORNAX_DTORCALL_CENSUS") ? Census::On : Census::Off;
    if (g_census == Census::Off) return;
    // The first word is a 32-bit table address, widened for printing.
    void* table = object ? p32_widen<void>(*static_cast<const u32*>(object)) : nullptr;
    std::printf("[dtorcall] slot-16 dispatch #%lu  actor %p  table %p\n", static_cast<unsigned long>(n), object, table);
    std::fflush(stdout);
}

u32 dtor_census_dispatches() { return g_dispatches; }
