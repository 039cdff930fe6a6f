/*
 * Reserves a block at a chosen address in one of two start-up phases and can give it back later
 * from a detached thread. The environment picks the phase, the block and the hold time. The run
 * records them in one shared state, which also bars a second run and is handed out as a copy. The
 * timer thread works from its own copies and never writes that state, so reserved stays true after
 * the release.
 */
#include "diag/probes/io_pressure.h"

#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "platform/library_load.h"

namespace {

constexpr std::size_t kMostChars = 31;

// Constant-initialised: phase 1 runs from a process-start constructor.
constinit IoPressureState g_state{};

// The variable when it is set, not empty and at most 31 characters; else null.
const char* short_value(const char* name) {
    const char* v = env_get(name);
    if (!v || !v[0] || std::strlen(v) > kMostChars) return nullptr;
    return v;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

unsigned hold_ms() {
    const char* v = short_value("VORNAX_IO_PRESSURE_HOLD_MS");
    unsigned ms = 0;
    // A null value ends the loop at once, so an unset, empty or overlong variable gives 0, which
    // keeps the block. Reading stops at the first other character: 250ms gives 250.
    for (; v && *v >= '0' && *v <= '9'; ++v) ms = ms * 10 + static_cast<unsigned>(*v - '0');
    return ms;
}

}  // namespace

std::uint64_t env_hex(const char* name, std::uint64_t fallback) {
    const char* v = short_value(name);
    if (!v || hex_digit(v[0]) < 0) return fallback;
    std::uint64_t value = 0;
    // The terminator is no hex digit either, so it ends the loop. A 0x prefix is not skipped: 800
    // reads as 2048, but 0x800 reads as 0.
    for (; hex_digit(*v) >= 0; ++v) value = value * 16 + static_cast<unsigned>(hex_digit(*v));
    return value;
}

void io_pressure_tls() { io_pressure_run(1); }

void io_pressure_run(int phase) {
    // The phase is stored only once it matches the wanted one, so a call for the other phase does
    // not use up the single run.
    if (g_state.phase != 0) return;
    const char* at = env_get("VORNAX_IO_PRESSURE_AT");
    const int wanted = !at ? 0 : std::strcmp(at, "tls") == 0 ? 1 : std::strcmp(at, "static") == 0 ? 2 : 0;
    if (wanted == 0 || wanted != phase) return;
    g_state.base = env_hex("VORNAX_IO_PRESSURE_BASE", 0x02000000);
    g_state.size = env_hex("VORNAX_IO_PRESSURE_BYTES", 0x800000);
    g_state.phase = phase;
    if (g_state.size != 0) g_state.reserved = fixed_reserve(g_state.base, g_state.size, MemProt::ReadWrite);
    if (phase == 2) {
        const char* library = env_get("VORNAX_IO_PRESSURE_DLL");
        const std::size_t length = library ? std::strlen(library) : 0;
        if (length >= 1 && length <= 259) library_load(library);
    }
    g_state.hold_ms = hold_ms();
    if (g_state.reserved && g_state.hold_ms > 0) {
        const std::uint64_t base = g_state.base, size = g_state.size;
        const unsigned ms = g_state.hold_ms;
        std::thread([base, size, ms] {
            sleep_ms(ms);
            fixed_release(base, size);
        }).detach();
    }
}

IoPressureState io_pressure_state() { return g_state; }
