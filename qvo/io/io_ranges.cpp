// The console's fixed ranges at their own addresses: the reservation with its
// retries, the diagnosis of what holds a range that could not be had, main memory
// recovered in pieces, and the reports.
//
// The reservation runs from a pre-initialiser of the program, before the dynamic
// initialisers of this unit would run, so all of its state is constant-initialised
// plain data.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/settings/env_switch.h"
#include "platform/clock.h"
#include "platform/fixed_memory.h"
#include "platform/write_watch.h"
#include "qvo/io/io.h"

namespace {

constexpr int kMaxPieces = 64;
constexpr int kMaxHolders = 24;
// The wait before each attempt: the first is made at once, and a call that fails throughout sleeps
// 95 ms in all.
constexpr unsigned kRetryWaitMs[4] = {0, 10, 25, 60};
constexpr u32 kPieceAlign = 0x10000;
constexpr u32 kMainBase = 0x02000000;
constexpr u32 kMainEnd = 0x02400000;
constexpr std::size_t kReportBytes = 2048;
constexpr std::size_t kUserTextBytes = 1024;

// held[0] means the whole of main memory. When only parts were recovered it stays false, and the
// parts are found through pieces and main_bytes.
struct Reservation {
    bool held[kIoRangeCount];
    unsigned attempts;
    // Bit n stands for row n of kIoRanges.
    unsigned lost_mask;
    // 0 until the first reservation; then 1 for the process start or 2 for io_init.
    int first_caller;
    // The caller whose pass first had rows 1 to 5 held, or 0 while that has not happened.
    int ready_stage;
    u32 main_bytes;
    bool main_in_pieces;
    IoMemoryPiece pieces[kMaxPieces];
    int piece_count;
    IoHolderRecord holders[kMaxHolders];
    int holder_count;
    char report[kReportBytes];
    bool report_made;
    char user_text[kUserTextBytes];
    bool user_text_made;
};

// constinit makes the build fail if this ever needs a dynamic initialiser, which would run after
// the reservation and wipe what it recorded.
constinit Reservation g_res{};

bool all_held() {
    for (bool h : g_res.held)
        if (!h) return false;
    return true;
}

// Asks for one row: reserved, committed, read-write, zero, and write-tracked for
// palette, video memory and OAM.
bool reserve_row(int row) {
    const IoRange& r = kIoRanges[row];
    // All or nothing: a row that is mapped but cannot be tracked is released again, so that the
    // next attempt can ask for the same addresses.
    if (!fixed_reserve(r.base, r.size, MemProt::ReadWrite)) return false;
    // A new mapping: zero throughout.
    if (r.write_tracked && !write_watch_track_zeroed(reinterpret_cast<void*>(std::uintptr_t{r.base}), r.size)) {
        fixed_release(r.base, r.size);
        return false;
    }
    return true;
}

// Goes by position in the text: "r-x" gives 1 + 4 = 5. A short or empty text leaves the remaining
// bits 0.
u32 protection_bits(const std::string& perms) {
    u32 bits = 0;
    if (perms.size() > 0 && perms[0] == 'r') bits |= 1;
    if (perms.size() > 1 && perms[1] == 'w') bits |= 2;
    if (perms.size() > 2 && perms[2] == 'x') bits |= 4;
    return bits;
}

// The main-memory piece that holds the address, or null.
const IoMemoryPiece* piece_at(u64 address) {
    for (int i = 0; i < g_res.piece_count; ++i) {
        const IoMemoryPiece& p = g_res.pieces[i];
        if (address >= p.start && address < u64{p.start} + p.size) return &p;
    }
    return nullptr;
}

// The lowest piece start above the address (or `limit`).
u64 next_piece_start(u64 address, u64 limit) {
    for (int i = 0; i < g_res.piece_count; ++i)
        if (g_res.pieces[i].start > address && g_res.pieces[i].start < limit) limit = g_res.pieces[i].start;
    return limit;
}

// Walks a lost row region by region and records what is not free. Pieces of main
// memory the reservation itself holds are not holders and are stepped over.
void walk_holders(int row) {
    const IoRange& r = kIoRanges[row];
    u64 cursor = r.base;
    const u64 end = u64{r.base} + r.size;
    // A full record table ends the walk early, so holders further up may go unrecorded.
    while (cursor < end && g_res.holder_count < kMaxHolders) {
        if (const IoMemoryPiece* own = piece_at(cursor)) {
            cursor = u64{own->start} + own->size;
            continue;
        }
        MemQuery q;
        if (!memory_query(cursor, &q)) break;
        u64 next = u64{q.region_base} + q.region_size;
        // A region that does not end beyond the cursor would keep the loop from advancing.
        if (next <= cursor) break;
        // A reported region may run on into a piece held here. Cutting it at the piece's start
        // keeps that memory out of the record.
        next = next_piece_start(cursor, next);
        if (q.state != MemState::Free) {
            IoHolderRecord* last = g_res.holder_count ? &g_res.holders[g_res.holder_count - 1] : nullptr;
            // Adjoining regions of one allocation become one record, so a module with several
            // sections takes one entry: 0x1000 bytes followed by 0x3000 gives a size of 0x4000.
            // State, type and protection stay those of the first region.
            if (last && last->range_base == r.base && last->allocation_base == q.allocation_base &&
                u64{last->region_base} + last->region_size == q.region_base) {
                last->region_size += static_cast<u32>(next - q.region_base);
            } else {
                // The extent is the region's own, not clipped to the row, so it may begin below
                // the row or end above it.
                IoHolderRecord& h = g_res.holders[g_res.holder_count++];
                h.range_base = r.base;
                h.allocation_base = static_cast<u32>(q.allocation_base);
                h.region_base = static_cast<u32>(q.region_base);
                h.region_size = static_cast<u32>(next - q.region_base);
                h.state = static_cast<u32>(q.state);
                h.type = static_cast<u32>(q.kind);
                h.protection = protection_bits(q.perms);
            }
        }
        cursor = next;
    }
}

// Takes the free 64 KiB-aligned parts of main memory that are left.
void recover_main_memory() {
    u64 cursor = kMainBase;
    while (cursor < kMainEnd) {
        MemQuery q;
        if (!memory_query(cursor, &q)) break;
        const u64 next = u64{q.region_base} + q.region_size;
        if (next <= cursor) break;
        if (q.state == MemState::Free) {
            // The start is rounded up and the length down to 64 KiB. A free stretch from
            // 0x02012000 to 0x02058000 gives start 0x02020000 and length 0x30000; a stretch with
            // no whole aligned unit gives 0.
            const u64 start = (cursor + kPieceAlign - 1) & ~u64{kPieceAlign - 1};
            const u64 stop = next < kMainEnd ? next : kMainEnd;
            const u64 length = stop > start ? (stop - start) & ~u64{kPieceAlign - 1} : 0;
            // The reservation can still fail although the query said free; the stretch is then
            // passed over.
            if (length != 0 && fixed_reserve(start, length, MemProt::ReadWrite)) {
                // Memory that the table cannot list would be invisible to io_span_is_backed, so it
                // is given back.
                if (g_res.piece_count < kMaxPieces)
                    g_res.pieces[g_res.piece_count++] = {static_cast<u32>(start), static_cast<u32>(length)};
                else
                    fixed_release(start, length);
            }
        }
        cursor = next;
    }
    // Summed over the whole list, because pieces from an earlier call are kept and new ones are
    // added after them.
    u32 total = 0;
    for (int i = 0; i < g_res.piece_count; ++i) total += g_res.pieces[i].size;
    g_res.main_bytes = total;
    if (total != 0) g_res.main_in_pieces = true;
}

// Appends to a fixed text buffer while it is shorter than its capacity.
struct TextBuilder {
    char* text;
    std::size_t capacity;
    std::size_t length;
    // True while at least one character fits beside the terminator.
    bool room() const { return length + 1 < capacity; }
    // The format string is argument 2 for the attribute because the object itself counts as
    // argument 1.
    __attribute__((format(printf, 2, 3))) void line(const char* format, ...) {
        if (!room()) return;
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(text + length, capacity - length, format, args);
        va_end(args);
        if (n < 0) return;
        // vsnprintf returns the length it wanted, not what it wrote. At length 2000 of 2048, a
        // result of 100 means the text was cut, so the length becomes 2047 and room() refuses
        // further lines.
        length = length + static_cast<std::size_t>(n) < capacity ? length + n : capacity - 1;
    }
};

void compose_report() {
    TextBuilder b{g_res.report, kReportBytes, 0};
    g_res.report[0] = '\0';
    if (g_res.lost_mask == 0) return;
    b.line("[io] could not reserve the fixed QV ranges (first tried at %s, %u attempt(s))\n",
           g_res.first_caller == 1 ? "process start, before the CRT" : "io_init, from main", g_res.attempts);
    for (int row = 0; row < kIoRangeCount; ++row) {
        if (g_res.held[row]) continue;
        const IoRange& r = kIoRanges[row];
        b.line("[io]   LOST %08x..%08x  %s%s\n", r.base, r.base + r.size, r.name, r.required ? " (required)" : "");
    }
    for (int i = 0; i < g_res.holder_count; ++i) {
        const IoHolderRecord& h = g_res.holders[i];
        char name[512];
        b.line("[io]   in %08x: %08x..%08x %s -> %s\n", h.range_base, h.region_base, h.region_base + h.region_size,
               h.state == static_cast<u32>(MemState::Committed) ? "committed" : "reserved",
               io_region_holder_name(h, name, sizeof name));
    }
    if (g_res.main_in_pieces)
        b.line("[io]   main memory recovered in pieces: %u KB of %u KB\n", g_res.main_bytes / 1024, 4096u);
}

void compose_user_text() {
    g_res.user_text[0] = '\0';
    // Finds the first row that is both required and lost; only that row is named, even if several
    // are missing.
    int row = 0;
    while (row < kIoRangeCount && (g_res.held[row] || !kIoRanges[row].required)) ++row;
    if (row == kIoRangeCount) return;
    int n = std::snprintf(
        g_res.user_text, kUserTextBytes,
        "The game needs one fixed range of memory addresses and could not get it this time, so it closed instead of starting.\n\nThis is usually temporary. Press Play again. The same problem has been seen to clear on its own on the next attempt with nothing changed.\n\nIf it keeps happening, restart the computer and try once more. Software that loads itself into other programs, such as antivirus, game overlays and screen recorders, can take these addresses first.\n\nWhat went wrong: the range the game calls %s was already in use.",
        kIoRanges[row].name);
    // A result this large means the text was cut, and n could not serve as the offset for the line
    // added below.
    if (n < 0 || static_cast<std::size_t>(n) >= kUserTextBytes) return;
    for (int i = 0; i < g_res.holder_count; ++i) {
        if (g_res.holders[i].range_base != kIoRanges[row].base) continue;
        char name[512];
        std::snprintf(g_res.user_text + n, kUserTextBytes - n, "\nIt was held by: %s",
                      io_region_holder_name(g_res.holders[i], name, sizeof name));
        // One holder is enough for the message; the full list goes into the report.
        break;
    }
}

}  // namespace

void io_tls_attach() {
    // With the switch set, the first attempt is left to io_init.
    if (!switch_nonempty("VORNAX_IO_LATE")) io_reserve_fixed_ranges(1);
}

void io_reserve_fixed_ranges(int caller) {
    // Once everything is held, the call from io_init costs nothing. Otherwise it repeats all the
    // attempts and waits, but only for the rows still missing.
    if (all_held()) return;
    if (g_res.first_caller == 0) g_res.first_caller = caller;
    for (unsigned attempt = 0; attempt < 4; ++attempt) {
        if (kRetryWaitMs[attempt] != 0) sleep_ms(kRetryWaitMs[attempt]);
        // Counts across calls: two calls that both fail throughout make 8.
        ++g_res.attempts;
        bool failed = false;
        for (int row = 0; row < kIoRangeCount; ++row) {
            if (g_res.held[row]) continue;
            if (reserve_row(row)) {
                g_res.held[row] = true;
                if (row == 0) g_res.main_bytes = kIoRanges[0].size;
            } else {
                failed = true;
            }
        }
        if (!failed) break;
    }
    g_res.lost_mask = 0;
    for (int row = 0; row < kIoRangeCount; ++row)
        if (!g_res.held[row]) g_res.lost_mask |= 1u << row;
    // 0x3E covers rows 1 to 5 and leaves out row 0. A mask of 0x01 (main memory lost) still counts
    // as ready, while 0x09 leaves 0x08 and does not.
    if ((g_res.lost_mask & 0x3E) == 0 && g_res.ready_stage == 0) g_res.ready_stage = caller;
    if (g_res.lost_mask == 0) return;
    // Records are rebuilt on each pass, so they describe the latest one.
    g_res.holder_count = 0;
    for (int row = 0; row < kIoRangeCount; ++row)
        if (!g_res.held[row]) walk_holders(row);
    // Runs after the walk, so the holders are recorded before this pass adds pieces of its own.
    if (!g_res.held[0]) recover_main_memory();
}

unsigned io_attempt_count() { return g_res.attempts; }
unsigned io_lost_mask() { return g_res.lost_mask; }
int io_ready_stage() { return g_res.ready_stage; }

std::string io_failure_report() {
    // Composed on the first request and kept. A reservation made after that no longer shows in the
    // text, so ask only when the attempts are over.
    if (!g_res.report_made) {
        compose_report();
        g_res.report_made = true;
    }
    return g_res.report;
}

std::string io_failure_user_text() {
    if (!g_res.user_text_made) {
        compose_user_text();
        g_res.user_text_made = true;
    }
    return g_res.user_text;
}

const char* io_region_holder_name(const IoHolderRecord& record, char* buffer, std::size_t size) {
    // With no room even for a terminator, the buffer is left untouched.
    if (size == 0) return buffer;
    const auto kind = static_cast<MemKind>(record.type);
    if ((kind == MemKind::Module || kind == MemKind::Mapped) && record.allocation_base != 0) {
        MemQuery q;
        // The record carries no path, so the region is queried again now. If it has been freed
        // since or has no path, the general wording below is used.
        if (memory_query(record.region_base, &q) && q.state != MemState::Free && !q.path.empty()) {
            std::snprintf(buffer, size, "%s", q.path.c_str());
            return buffer;
        }
    }
    const char* text = "an unidentified allocation";
    if (kind == MemKind::Private) text = "private memory (a heap, a stack or a reservation)";
    if (kind == MemKind::Mapped) text = "a mapped file with no readable name";
    if (kind == MemKind::Module) text = "a loaded module with no readable name";
    std::snprintf(buffer, size, "%s", text);
    return buffer;
}

void* io_range_held(int row) {
    // Null for row 0 when main memory came in pieces, since the row as a whole is not held.
    if (row < 0 || row >= kIoRangeCount || !g_res.held[row]) return nullptr;
    return reinterpret_cast<void*>(std::uintptr_t{kIoRanges[row].base});
}

u32 io_main_memory_bytes() { return g_res.main_bytes; }
bool io_main_memory_in_pieces() { return g_res.main_in_pieces; }
int io_main_memory_piece_count() { return g_res.piece_count; }
IoMemoryPiece io_main_memory_piece(int index) {
    return index >= 0 && index < g_res.piece_count ? g_res.pieces[index] : IoMemoryPiece{0, 0};
}
int io_holder_count() { return g_res.holder_count; }
IoHolderRecord io_holder(int index) {
    return index >= 0 && index < g_res.holder_count ? g_res.holders[index] : IoHolderRecord{};
}

bool io_span_is_backed(u32 address, u32 length) {
    const u64 end = u64{address} + length;
    // An empty span counts as not backed. The end is computed in 64 bits and may equal
    // 0x100000000, so a span may include the last address but not wrap past it.
    if (length == 0 || end > 0x100000000ull) return false;
    u64 cursor = address;
    // A range that holds the cursor and reaches the end answers at once (the
    // usual span lies in one range).
    while (cursor < end) {
        // The furthest end among the ranges holding the cursor. A span may cross from one range
        // into an adjoining one: with pieces ending and starting at 0x02010000, 0x20 bytes at
        // 0x0200FFF0 take two passes.
        u64 reach = cursor;
        for (int row = 0; row < kIoRangeCount; ++row) {
            if (!g_res.held[row]) continue;
            const u64 b = kIoRanges[row].base, e = b + kIoRanges[row].size;
            if (cursor >= b && cursor < e) {
                if (e >= end) return true;
                if (e > reach) reach = e;
            }
        }
        for (int i = 0; i < g_res.piece_count; ++i) {
            const u64 b = g_res.pieces[i].start, e = b + g_res.pieces[i].size;
            if (cursor >= b && cursor < e) {
                if (e >= end) return true;
                if (e > reach) reach = e;
            }
        }
        // Nothing held covers the cursor: the span has a gap.
        if (reach <= cursor) return false;
        cursor = reach < end ? reach : end;
    }
    return true;
}
