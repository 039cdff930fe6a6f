// diag/probes: environment-switched probes and self-tests of the host: the
// address-space pressure test (this unit, which calls only the platform layer,
// since it runs before anything else), the 2D register audit, the narrow-return
// census and its width self-test, the frame-foot reports and the orbit view's
// upload, the scripted input and the per-frame probes, the message bank load
// and the sprite checks. They read the console's registers and memory (qvo/io,
// render/gx, render/picture), and read and drive the game through its own
// headers and through probe_services.h.
//
// The address-space pressure test: occupies part of the console's fixed ranges
// before (phase 1) or after (phase 2) the program reserves them, so that the
// reservation's retries and its failure report can be exercised.
//   VORNAX_IO_PRESSURE_AT     "tls" (phase 1) or "static" (phase 2)
//   VORNAX_IO_PRESSURE_BASE   hexadecimal, default 02000000
//   VORNAX_IO_PRESSURE_BYTES  hexadecimal, default 800000 (0 reserves nothing)
//   VORNAX_IO_PRESSURE_HOLD_MS  release the block after this many milliseconds
//   VORNAX_IO_PRESSURE_DLL    phase 2: a library to load
#pragma once

#include <cstdint>

// The process-start entry: runs phase 1, before the fixed-range reservation.
void io_pressure_tls();
// Runs the test for `phase` when the switch selects that phase; once per process.
void io_pressure_run(int phase);

// A variable read as hexadecimal: the leading hex digits of at most 31
// characters; `fallback` when unset, empty, too long or without a digit.
std::uint64_t env_hex(const char* name, std::uint64_t fallback);

// What the test did, for reports and tests: the phase that ran (0 none), the
// block and whether it was obtained.
struct IoPressureState {
    int phase;
    std::uint64_t base;
    std::uint64_t size;
    bool reserved;
    unsigned hold_ms;
};
IoPressureState io_pressure_state();
