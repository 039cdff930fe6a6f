// The narrow-return census and the width self-test. The game's narrow queries
// report through small wrappers (narrowret_audit and the probe hooks of the
// flag records and the actor base) the raw 32-bit value, the value the caller
// received, the declared kind, the query's name and the return address.
//   VORNAX_NARROWRET        counts per call site; narrowret_<pid>.tsv at exit
//   VORNAX_NARROWRET_DIR    the folder of that table (else the current one)
//   VORNAX_NARROWRET_TAG    a tag shown in the table's first line
//   VORNAX_NARROWRET_WIDTH  the first report runs the width self-test instead,
//                           which ends the process with code 0
#pragma once

#include "hosting/types.h"

// Kinds: 0 s8, 1 u8, 2 s16, 3 u16, 4 bool.
inline constexpr int kNarrowKinds = 5;
const char* narrowret_kind_name(int kind);
// The raw value narrowed by the kind, as a signed 32-bit value.
s32 narrowret_narrow(u32 raw, int kind);

// The installed hook (narrow_return.cpp): the wrappers' narrowret_armed
// answers whether one is installed and narrowret_audit hands it each report.
using NarrowretHook = void (*)(u32 raw, u32 received, int kind, const char* name, const void* return_address);
void narrowret_hook_install(NarrowretHook hook);

// Arms the self-test and the census as the switches say (a static initialiser).
void narrow_return_probe_arm();
// The hook: one report of a call site.
void narrowret_record(u32 raw, u32 received, int kind, const char* name, const void* return_address);
// The exit handler: writes the table and its line on standard error.
void narrowret_write();

struct NarrowretTotals {
    u32 calls, raw_bad, ret_bad;
    int sites;
    u32 dropped;
};
NarrowretTotals narrowret_totals();

// The width self-test: 22 queries read through a wide declaration against
// their narrow references, one line each, then the tally.
void nrwidth_selftest();
// One check's line; true when it passed.
bool nrwidth_check(const char* label, const char* kind, u32 wide, s32 ext, const char* want, bool exercised);
