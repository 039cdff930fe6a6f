/*
 * Drives the emulated square-root unit through its registers and checks that it computes afresh
 * for each question, beside small fill, matrix and trap routines. Distances and the self-test
 * share one path: write the control, write the parameter, read the result. The self-test runs once
 * per process, restores the registers it used, then leaves an exit report that compares later unit
 * runs with its own count.
 */
#include "hal/level/harness_probes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosting/seats/hosted_scene_seats.h"
#include "qvo/io/io.h"

namespace {

constexpr u32 kSqrtCnt = 0x040002B0, kSqrtResult = 0x040002B4, kSqrtParam = 0x040002B8;

bool g_done = false;
u32 g_unmatched = 0;
unsigned long g_entries_after = 0;

// Asks the unit for the root of a 64-bit value; the answer as the unit left it.
u32 unit_root(u64 value) {
    // The control goes first because bit 0 selects 64-bit input, which the parameter write that
    // follows relies on.
    io_write(kSqrtCnt, 1, 2);
    io_write(kSqrtParam, value, 8);
    return u32(io_read(kSqrtResult, 4));
}

// The low bit of a doubled root is worth one half, so adding 1 rounds it up: 1001 gives 501, 1000
// gives 500.
s32 halved(u32 root) { return s32((root + 1) >> 1); }

void exit_report() { sqrt_selftest_exit_report(static_cast<unsigned long>(io_sqrt_run_count()), g_entries_after); }

}  // namespace

s32 sqrt_unit_distance(s32 x, s32 y, s32 z) {
    // Widening before each product keeps large coordinates from overflowing 32 bits.
    u64 squared = u64(s64(x) * x) + u64(s64(y) * y) + u64(s64(z) * z);
    // For (3, 4, 0) the sum is 25, the unit gets 100 and answers 10, and halving gives 5.
    return halved(unit_root(squared * 4));
}

void sqrt_selftest() {
    if (g_done) return;
    g_done = true;
    u8 saved[16];
    for (int i = 0; i < 16; ++i) saved[i] = u8(io_read(kSqrtCnt + u32(i), 1));

    // Primes the unit with a small root, which halves to 1, so a leftover result cannot pass for
    // 500.
    s32 stale_a = halved(unit_root(1));
    s32 a1 = sqrt_unit_distance(300, 400, 0);
    s32 stale_b = halved(unit_root(4));
    s32 a2 = sqrt_unit_distance(3, 4, 0);
    unit_root(1);
    s32 b1 = sqrt_unit_distance(300, 400, 0);
    s32 b2 = sqrt_unit_distance(3, 4, 0);
    std::fprintf(stderr, "[sqrt-selftest] A: d(300,400,0)=%d want=500 stale=%d | d(3,4,0)=%d want=5 stale=%d\n", a1,
                 stale_a, a2, stale_b);
    std::fprintf(stderr,
                 "[sqrt-selftest] B: back-to-back d(300,400,0)=%d want=500 then d(3,4,0)=%d want=5 -- second==first means the unit never ran\n",
                 b1, b2);
    const char* verdict = "BROKEN: at least one root is wrong";
    // Tested first, since the right answers are 500 and 5 and equal ones mean the result did not
    // change.
    if (b1 == b2)
        verdict = "BROKEN: the second question came back with the first's answer";
    else if (a1 == 500 && a2 == 5 && b1 == 500 && b2 == 5)
        verdict = "FIXED: both roots correct, and the second question got its own answer";
    std::fprintf(stderr, "[sqrt-selftest] VERDICT %s\n", verdict);

    // Put the registers back: writing the parameter and the control byte runs
    // the unit again, so the result bytes are written last.
    for (int i = 8; i < 16; ++i) io_write(kSqrtCnt + u32(i), saved[i], 1);
    for (int i = 0; i < 8; ++i) io_write(kSqrtCnt + u32(i), saved[i], 1);
    // Counted after the restore, whose writes run the unit too.
    g_entries_after = io_sqrt_run_count();
    std::fprintf(stderr, "[sqrt-selftest] run_sqrt entries after selftest: %lu\n", g_entries_after);
    std::atexit(exit_report);
}

void* fill_words32(u32 value, void* buffer, std::size_t length) {
    u8* at = static_cast<u8*>(buffer);
    // A tail of 1 to 3 bytes stays untouched: length 10 writes 8 bytes and returns buffer + 8.
    for (; length >= 4; length -= 4, at += 4) std::memcpy(at, &value, 4);
    return at;
}

s32* identity33_init(s32* m) {
    std::memset(m, 0, 9 * sizeof(s32));
    // 4096 is 1.0 in 4.12 fixed point.
    m[0] = m[4] = m[8] = 4096;
    return m;
}

s32* identity44_init(s32* m) {
    std::memset(m, 0, 64);
    m[0] = m[5] = m[10] = m[15] = 4096;
    return m;
}

s32* rotation_z_init(s32* m, s32 s, s32 c) {
    const s32 rows[9] = {c, s, 0, -s, c, 0, 0, 0, 4096};
    std::memcpy(m, rows, sizeof rows);
    return m;
}

s32* rotation_y_init(s32* m, s32 s, s32 c) {
    const s32 rows[9] = {c, 0, -s, 0, 4096, 0, s, 0, c};
    std::memcpy(m, rows, sizeof rows);
    return m;
}

u32 display_setup_constant() { return 0x10000; }

s32 unmatched_title_body(const char* what) {
    ++g_unmatched;
    std::fprintf(stderr, "  [scene] UNMATCHED ov007 body entered: %s (returns 0; port/ov007_seat.txt section 5)\n", what);
    std::fprintf(stdout, "  [scene] UNMATCHED ov007 body entered: %s (returns 0; port/ov007_seat.txt section 5)\n", what);
    std::fflush(stdout);
    return 0;
}

s32 func_01ffaa34() { return unmatched_title_body("func_01ffaa34"); }
s32 func_02140d80() { return unmatched_title_body("func_02140d80"); }

u32 unmatched_body_entries() { return g_unmatched; }
