// The 2D register audit: what the two 2D engines are given, sampled once a
// frame at the start of engine B's scan-out, and the census hooks of the
// halfword and word block copies and of the I/O proxy's 2D accesses. The
// report is register_audit_report.cpp.
//
// The console's ranges sit at their own addresses in this process; the audit
// reads them there. Every entry returns at once while VORNAX_PPU_AUDIT is unset
// or empty: the copy hooks sit on the frame's hot path.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "diag/probes/register_audit_state.h"
#include "hosting/io_ranges.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "qvo/io/register_audit.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx_engine.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/twod_services.h"

namespace ppu_audit {

// Offsets count from the engine's register base, 0x04000000 or 0x04001000. The sampler skips a row
// whose engine mask lacks the current engine, so DISP3DCNT, DISPCAPCNT and DISP_MMEM_FIFO are read
// for engine A alone. The row number is also the index into the audit's register statistics.
const RegisterRow kRegisters[kRegisterRows] = {
    {"DISPCNT", 0x00, 4, 3, 3},
    {"BG0CNT", 0x08, 2, 3, 3},        {"BG1CNT", 0x0A, 2, 3, 3},        {"BG2CNT", 0x0C, 2, 3, 3},
    {"BG3CNT", 0x0E, 2, 3, 3},        {"BG0HOFS", 0x10, 2, 3, 3},       {"BG0VOFS", 0x12, 2, 3, 3},
    {"BG1HOFS", 0x14, 2, 3, 3},       {"BG1VOFS", 0x16, 2, 3, 3},       {"BG2HOFS", 0x18, 2, 3, 3},
    {"BG2VOFS", 0x1A, 2, 3, 3},       {"BG3HOFS", 0x1C, 2, 3, 3},       {"BG3VOFS", 0x1E, 2, 3, 3},
    {"BG2PA", 0x20, 2, 3, kEngineB},  {"BG2PB", 0x22, 2, 3, kEngineB},  {"BG2PC", 0x24, 2, 3, kEngineB},
    {"BG2PD", 0x26, 2, 3, kEngineB},  {"BG2X", 0x28, 4, 3, kEngineB},   {"BG2Y", 0x2C, 4, 3, kEngineB},
    {"BG3PA", 0x30, 2, 3, kEngineB},  {"BG3PB", 0x32, 2, 3, kEngineB},  {"BG3PC", 0x34, 2, 3, kEngineB},
    {"BG3PD", 0x36, 2, 3, kEngineB},  {"BG3X", 0x38, 4, 3, kEngineB},   {"BG3Y", 0x3C, 4, 3, kEngineB},
    {"WIN0H", 0x40, 2, 3, 3},         {"WIN1H", 0x42, 2, 3, 3},         {"WIN0V", 0x44, 2, 3, 3},
    {"WIN1V", 0x46, 2, 3, 3},         {"WININ", 0x48, 2, 3, 3},         {"WINOUT", 0x4A, 2, 3, 3},
    {"MOSAIC", 0x4C, 2, 3, 0},        {"BLDCNT", 0x50, 2, 3, 0},        {"BLDALPHA", 0x52, 2, 3, 0},
    {"BLDY", 0x54, 2, 3, 0},          {"DISP3DCNT", 0x60, 4, kEngineA, 0},
    {"DISPCAPCNT", 0x64, 4, kEngineA, 0},                               {"DISP_MMEM_FIFO", 0x68, 4, kEngineA, 0},
    {"MASTER_BRIGHT", 0x6C, 2, 3, kEngineB},
};

// The palettes are four adjoining blocks of 0x200 bytes: background and object for engine A, then
// the same for engine B.
const Region kDecodeInputs[kDecodeRegions] = {
    {"BG VRAM", 0x06000000, 0x80000, 0},     {"BG palette", 0x05000000, 0x200, 0},
    {"OBJ VRAM", 0x06400000, 0x40000, 0},    {"OBJ palette", 0x05000200, 0x200, 0},
    {"BG VRAM", 0x06200000, 0x20000, 1},     {"BG palette", 0x05000400, 0x200, 1},
    {"OBJ VRAM", 0x06600000, 0x20000, 1},    {"OBJ palette", 0x05000600, 0x200, 1},
    {"OBJ ext palette", 0x068A0000, 0x2000, 1},
};

// Each address is sampled as one halfword, and the row number indexes the touch statistics.
const TouchRow kTouch[kTouchRows] = {
    {"KEYINPUT", 0x04000130}, {"EXTKEYIN", 0x04000136},     {"SHARED_PAD", 0x027FFFA8},
    {"SPICNT", 0x040001C0},   {"SPIDATA", 0x040001C2},      {"SHARED_TP_LO", 0x027FFFAA},
    {"SHARED_TP_HI", 0x027FFFAC},
};

const char* const kLayerNames[kLayerRows] = {"VIEWPORT_X", "VIEWPORT_Y", "VIEWPORT_W",
                                             "VIEWPORT_H", "VIEWPORT_SETS", "POLYGONS"};

// The rows with a command number come first and are filled from the command counts. The seven rows
// with -1 are filled by position from the `rest` array in ppu_audit_sample, so both lists must
// keep the same order.
const CommandRow kCommands[kCommandRows] = {
    {0x10, "MTX_MODE"},       {0x11, "MTX_PUSH"},       {0x12, "MTX_POP"},        {0x13, "MTX_STORE"},
    {0x14, "MTX_RESTORE"},    {0x15, "MTX_IDENTITY"},   {0x16, "MTX_LOAD_4x4"},   {0x17, "MTX_LOAD_4x3"},
    {0x18, "MTX_MULT_4x4"},   {0x19, "MTX_MULT_4x3"},   {0x1A, "MTX_MULT_3x3"},   {0x1B, "MTX_SCALE"},
    {0x1C, "MTX_TRANS"},      {0x20, "COLOR"},          {0x21, "NORMAL"},         {0x22, "TEXCOORD"},
    {0x23, "VTX_16"},         {0x24, "VTX_10"},         {0x25, "VTX_XY"},         {0x26, "VTX_XZ"},
    {0x27, "VTX_YZ"},         {0x28, "VTX_DIFF"},       {0x29, "POLYGON_ATTR"},   {0x2A, "TEXIMAGE_PARAM"},
    {0x2B, "PLTT_BASE"},      {0x30, "DIF_AMB"},        {0x31, "SPE_EMI"},        {0x32, "LIGHT_VECTOR"},
    {0x33, "LIGHT_COLOR"},    {0x40, "BEGIN_VTXS"},     {0x41, "END_VTXS"},       {0x50, "SWAP_BUFFERS"},
    {0x60, "VIEWPORT"},       {-1, "PORT_WRITES"},      {-1, "FIFO_WORDS"},       {-1, "GX_RESETS"},
    {-1, "SWAP_PARAM"},       {-1, "PROJ_IDENTITY"},    {-1, "POS_IDENTITY"},     {-1, "PROJ_FP"},
};

// The end address is exclusive and the first matching row takes the copy. Moving the "A BG VRAM"
// row also means changing kRegionABgVram.
const CopyRegion kCopyRegionTable[kCopyRegions] = {
    {"A palette", 0x05000000, 0x05000400},  {"B palette", 0x05000400, 0x05000800},
    {"A BG VRAM", 0x06000000, 0x06080000},  {"B BG VRAM", 0x06200000, 0x06220000},
    {"A OBJ VRAM", 0x06400000, 0x06440000}, {"B OBJ VRAM", 0x06600000, 0x06620000},
    {"LCDC / extpal", 0x06800000, 0x068A4000}, {"OAM", 0x07000000, 0x07000800},
    {"main RAM", 0x02000000, 0x02400000},
};
// Index of "A BG VRAM" in the table above, the one region whose single destinations are listed.
constexpr int kRegionABgVram = 2;

namespace {

Audit g_audit;

// 0 not read yet, 1 off, 2 on.
int g_switch = 0;

// The variable is read on the first call and the answer kept, so the hooks cost one comparison
// afterwards and a later change of the environment has no effect.
bool switch_on() {
    if (g_switch == 0) {
        const char* v = env_get("VORNAX_PPU_AUDIT");
        g_switch = v && v[0] ? 2 : 1;
    }
    return g_switch == 2;
}

u32 nonzero_bytes(const void* p, std::size_t n) {
    // Volatile makes the loop load each byte from memory, which may be a console range that other
    // code writes.
    const auto* b = static_cast<const volatile u8*>(p);
    u32 count = 0;
    for (std::size_t i = 0; i < n; ++i) count += b[i] != 0;
    return count;
}

}  // namespace

bool console_held(u32 address, u32 size) {
    for (int row = 0; row < kIoRangeCount; ++row) {
        const IoRange& r = kIoRanges[row];
        // The access must lie wholly inside one range; one that runs past its end is refused. The
        // sum is done in 64 bits because 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and pass the
        // test.
        if (address >= r.base && u64{address} + size <= u64{r.base} + r.size) return io_range_held(row) != nullptr;
    }
    return false;
}

namespace {

u32 read16(u32 address) {
    // An address that is not held reads as 0, so in the statistics it looks the same as a register
    // holding 0.
    return console_held(address, 2) ? *reinterpret_cast<const volatile u16*>(std::uintptr_t{address}) : 0;
}
u32 read32(u32 address) {
    return console_held(address, 4) ? *reinterpret_cast<const volatile u32*>(std::uintptr_t{address}) : 0;
}

// Adds one sample of an engine's 128 sprite entries to the running census. Entries are 8 bytes
// apart, and the fourth halfword is left out because it holds affine parameters, not sprite
// attributes.
void oam_census(OamCensus& c, u32 oam) {
    bool seen[4] = {};
    for (u16 index = 0; index < 128; ++index) {
        const u32 at = oam + index * 8u;
        const u16 a0 = static_cast<u16>(read16(at)), a1 = static_cast<u16>(read16(at + 2)),
                  a2 = static_cast<u16>(read16(at + 4));
        // Bits 8 and 9 with the value 2 mean no affine transform and display off, so the sprite is
        // hidden and not counted.
        if (((a0 >> 8) & 3) == 2) continue;
        const int mode = (a0 >> 10) & 3;
        seen[mode] = true;
        ++c.mode_entries[mode];
        if (a0 & 0x1000) ++c.mosaic;
        int found = -1;
        for (int i = 0; i < c.triple_count; ++i)
            if (c.triples[i].attr0 == a0 && c.triples[i].attr1 == a1 && c.triples[i].attr2 == a2) found = i;
        // Identical attribute triples share one row with a count. Once the table is full,
        // triples_dropped counts occurrences, so one unlisted sprite standing for 10 samples adds
        // 10.
        if (found >= 0)
            ++c.triples[found].count;
        else if (c.triple_count < OamCensus::kTriples)
            c.triples[c.triple_count++] = {a0, a1, a2, 1};
        else
            ++c.triples_dropped;
        // The list of first entries is filled during the first sample alone; if no sprite is shown
        // then, it stays empty.
        if (!c.first_taken && c.first_count < OamCensus::kFirstEntries) c.first[c.first_count++] = {a0, a1, a2, index};
    }
    c.first_taken = true;
    // mode_samples grows by at most one per sample and mode, while mode_entries counts sprites:
    // three sprites of mode 1 in one sample add 1 and 3.
    for (int m = 0; m < 4; ++m)
        if (seen[m]) ++c.mode_samples[m];
}

bool is_identity(const float* m) {
    // Elements 0, 5, 10 and 15 are the diagonal. The comparison is exact, so a matrix that is off
    // by rounding is not an identity.
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    return true;
}

// An FNV-1a style hash taken over whole 32-bit words, not bytes. It works on the bit patterns, so
// 0.0 and -0.0 give different values although is_identity treats them alike. It lets the tracker
// tell projections apart by one word.
u32 matrix_fingerprint(const float* m) {
    u32 hash = 0x811C9DC5u;
    for (int i = 0; i < 16; ++i) {
        u32 word;
        std::memcpy(&word, &m[i], sizeof word);
        hash = (hash ^ word) * 16777619u;
    }
    return hash;
}

// A NaN fails both comparisons and an infinity fails one, so both count as not finite, as does
// anything from 1e30 up in size.
bool finite_coordinate(float v) { return v > -1e30f && v < 1e30f; }

void triangle_summary(TriangleSummary& t) {
    // The summary is rebuilt for each sample and not summed up; without triangles it stays all
    // zero.
    t = {};
    int count = 0;
    const FrameTriangle* list = raster_frame_triangles(&count);
    if (!list || count <= 0) return;
    t.triangles = static_cast<u32>(count);
    // Minimum and maximum start reversed so that the first finite vertex replaces both. If no
    // triangle is finite, the box keeps these start values.
    float box[6] = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    const float width = static_cast<float>(picture_width), height = static_cast<float>(picture_height);
    for (int i = 0; i < count; ++i) {
        const FrameVertex* v = list[i].v;
        bool finite = true;
        for (int k = 0; k < 3; ++k)
            finite = finite && finite_coordinate(v[k].x) && finite_coordinate(v[k].y) && finite_coordinate(v[k].depth);
        // Skipped before the box is widened, since one such vertex would spoil the bounds of the
        // whole frame.
        if (!finite) {
            ++t.nonfinite;
            continue;
        }
        float lo_x = v[0].x, hi_x = v[0].x, lo_y = v[0].y, hi_y = v[0].y;
        for (int k = 0; k < 3; ++k) {
            box[0] = std::fmin(box[0], v[k].x);
            box[1] = std::fmax(box[1], v[k].x);
            box[2] = std::fmin(box[2], v[k].y);
            box[3] = std::fmax(box[3], v[k].y);
            box[4] = std::fmin(box[4], v[k].depth);
            box[5] = std::fmax(box[5], v[k].depth);
            lo_x = std::fmin(lo_x, v[k].x);
            hi_x = std::fmax(hi_x, v[k].x);
            lo_y = std::fmin(lo_y, v[k].y);
            hi_y = std::fmax(hi_y, v[k].y);
        }
        // The cross product of two edges gives twice the area: (0,0), (1,0), (0,1) gives 1. The
        // limit is 1/256, so triangles smaller than 1/512 of a square pixel count as degenerate.
        const float twice_area =
            std::fabs((v[2].y - v[0].y) * (v[1].x - v[0].x) - (v[1].y - v[0].y) * (v[2].x - v[0].x));
        // Tests the bounding box, not the triangle itself: one that passes a corner of the picture
        // without touching it can still count as on screen.
        const bool offscreen = hi_x < 0 || lo_x >= width || hi_y < 0 || lo_y >= height;
        const bool degenerate = twice_area < 0.00390625f;
        // The two counts overlap, since a triangle can be both offscreen and degenerate; their sum
        // with `drawable` may exceed the total.
        if (offscreen) ++t.offscreen;
        if (degenerate) ++t.degenerate;
        if (!offscreen && !degenerate) ++t.drawable;
    }
    std::memcpy(t.box, box, sizeof box);
}

void background_bases(Audit& a) {
    for (int engine = 0; engine < 2; ++engine) {
        const u32 vram = engine == 0 ? 0x06000000u : 0x06200000u;
        const u32 registers = engine == 0 ? 0x04000000u : 0x04001000u;
        const u32 dispcnt = read32(registers);
        // Engine A adds a 64 KB step from DISPCNT to its screen and character bases; engine B has
        // no such fields and adds 0.
        const u32 screen_offset = engine == 0 ? ((dispcnt >> 27) & 7) * 0x10000u : 0;
        const u32 character_offset = engine == 0 ? ((dispcnt >> 24) & 7) * 0x10000u : 0;
        for (int bg = 0; bg < 4; ++bg) {
            // Rows 0 to 3 are engine A's backgrounds and 4 to 7 engine B's, overwritten by each
            // sample. A control word of 0x0204 gives screen block 2 and character block 1, which
            // for engine A with no DISPCNT offset are 0x06001000 and 0x06004000.
            BgBase& b = a.bases[engine * 4 + bg];
            b.control = static_cast<u16>(read16(registers + 0x08 + 2u * bg));
            b.screen = vram + screen_offset + ((b.control >> 8) & 31u) * 2048u;
            b.character = vram + character_offset + ((b.control >> 2) & 3u) * 16384u;
            b.screen_nonzero = console_nonzero(b.screen, 2048);
            b.character_nonzero = console_nonzero(b.character, 16384);
        }
    }
}

}  // namespace

Audit& audit() { return g_audit; }

// Counts how often each distinct value was seen and notes the first sample with a value other than
// 0. `first` must be -1 beforehand. When the row already holds kMost values, a new one is left out
// of the list but still counts in `nonzero`.
void track(Tracked& row, u32 value, int sample) {
    if (value != 0) {
        ++row.nonzero;
        if (row.first == -1) row.first = sample;
    }
    for (int i = 0; i < row.held; ++i)
        if (row.value[i] == value) {
            ++row.count[i];
            return;
        }
    if (row.held < Tracked::kMost) {
        row.value[row.held] = value;
        row.count[row.held++] = 1;
    }
}

u32 console_nonzero(u32 address, u32 size) {
    u32 count = 0;
    for (int row = 0; row < kIoRangeCount; ++row) {
        const IoRange& r = kIoRanges[row];
        // Clips the span to each range, so a block that is only partly held still gets its held
        // part counted, unlike console_held, which wants the whole of it. Parts not held add
        // nothing.
        const u64 lo = std::max<u64>(address, r.base), hi = std::min<u64>(u64{address} + size, u64{r.base} + r.size);
        if (lo >= hi || !io_range_held(row)) continue;
        count += nonzero_bytes(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(lo)), hi - lo);
    }
    return count;
}

}  // namespace ppu_audit

using namespace ppu_audit;

bool ppu_audit_enabled() { return switch_on(); }

const char* ppu_audit_path() { return switch_on() ? env_get("VORNAX_PPU_AUDIT") : nullptr; }

void ppu_audit_sample(const char* seam) {
    if (!switch_on()) return;
    Audit& a = g_audit;
    if (!a.started) {
        a.started = true;
        // Registered on the first sample, so a run that takes no sample writes no report at exit.
        std::atexit(ppu_audit_report);
        // Sample 0 is a valid first sample, so "not seen yet" has to be -1 and the zeroed state
        // would not do.
        for (auto& engine : a.registers)
            for (Tracked& t : engine) t.first = -1;
        for (Tracked& t : a.touch) t.first = -1;
        for (Tracked& t : a.layer) t.first = -1;
        for (Tracked& t : a.commands) t.first = -1;
    }
    // The first seam name that is not empty is kept for the run. strncpy adds no terminator to a
    // name that fills the space, hence the explicit one.
    if (a.seam[0] == '\0' && seam && seam[0]) {
        std::strncpy(a.seam, seam, sizeof a.seam - 1);
        a.seam[sizeof a.seam - 1] = '\0';
    }
    // Index of this sample, from 0; the counter moves on only after all rows have been tracked.
    const int sample = a.samples;

    for (int engine = 0; engine < 2; ++engine) {
        const u32 base = engine == 0 ? 0x04000000u : 0x04001000u;
        const int mask = engine == 0 ? kEngineA : kEngineB;
        for (int r = 0; r < kRegisterRows; ++r) {
            const RegisterRow& row = kRegisters[r];
            if (!(row.engines & mask)) continue;
            const u32 v = row.width == 4 ? read32(base + row.offset) : read16(base + row.offset);
            track(a.registers[engine][r], v, sample);
        }
        // Engine B's sprites are the second half of OAM: 128 entries of 8 bytes make 0x400.
        oam_census(a.oam[engine], engine == 0 ? 0x07000000u : 0x07000400u);
    }

    for (int i = 0; i < kTouchRows; ++i) track(a.touch[i], read16(kTouch[i].address), sample);

    int vx = 0, vy = 0, vw = 0, vh = 0, changes = 0, polygons = 0;
    gx_get_viewport(&vx, &vy, &vw, &vh, &changes);
    // Called for the polygon count alone; the list itself is read later in triangle_summary.
    raster_frame_triangles(&polygons);
    const int layer[kLayerRows] = {vx, vy, vw, vh, changes, polygons};
    // Negative values are stored as their unsigned pattern, so a viewport origin of -1 is tracked
    // as 0xFFFFFFFF.
    for (int i = 0; i < kLayerRows; ++i) track(a.layer[i], static_cast<u32>(layer[i]), sample);

    u32 counts[256] = {};
    u32 port_writes = 0, fifo_words = 0, swap = 0, resets = 0;
    gx_command_census(counts, &port_writes, &fifo_words, &swap, &resets, 1);
    for (int i = 0; i < kGeometryCommands; ++i) track(a.commands[i], counts[kCommands[i].command & 0xFF], sample);
    float position[16] = {}, projection[16] = {};
    gx_get_matrices(nullptr, position, projection);
    // Must follow the order of the last seven rows of kCommands, from PORT_WRITES to PROJ_FP; a
    // swap here would file values under the wrong name.
    const u32 rest[kCommandRows - kGeometryCommands] = {port_writes,
                                                         fifo_words,
                                                         resets,
                                                         swap,
                                                         is_identity(projection) ? 1u : 0u,
                                                         is_identity(position) ? 1u : 0u,
                                                         matrix_fingerprint(projection)};
    for (int i = kGeometryCommands; i < kCommandRows; ++i) track(a.commands[i], rest[i - kGeometryCommands], sample);

    // These two describe the present sample only, so a report shows them as they were at the
    // latest one.
    triangle_summary(a.triangles);
    background_bases(a);

    ++a.samples;
    // Reports after samples 1, 32, 64 and so on besides the one at exit, so a run that is killed
    // after 100 samples has still reported at 96.
    if (a.samples == 1 || a.samples % 32 == 0) ppu_audit_report();
}

void ppu_audit_copy_half(const void* source, const void* destination, u32 bytes) {
    if (!switch_on()) return;
    Audit& a = g_audit;
    const auto to = reinterpret_cast<std::uintptr_t>(destination);
    int region = -1;
    // The start address alone decides the region; a copy that runs over the end is counted there
    // with all its bytes.
    for (int i = 0; i < kCopyRegions && region < 0; ++i)
        if (to >= kCopyRegionTable[i].start && to < kCopyRegionTable[i].end) region = i;
    if (region < 0) {
        ++a.elsewhere_count;
        a.elsewhere_bytes += bytes;
        return;
    }
    ++a.copy_count[region];
    a.copy_bytes[region] += bytes;
    if (region != kRegionABgVram) return;
    // Only the first copy to a destination is recorded, with its size, source and count of nonzero
    // bytes; later ones to the same address change nothing but the region totals. New destinations
    // are left out once the list is full.
    for (int i = 0; i < a.destination_count; ++i)
        if (a.destinations[i].destination == to) return;
    if (a.destination_count >= Audit::kDestinations) return;
    a.destinations[a.destination_count++] = {to, bytes, reinterpret_cast<std::uintptr_t>(source),
                                             source ? nonzero_bytes(source, bytes) : 0};
}

void ppu_audit_copy_words(const void* source, const void* destination, u32 bytes) {
    if (!switch_on()) return;
    Audit& a = g_audit;
    const u64 from = reinterpret_cast<std::uintptr_t>(source), to = reinterpret_cast<std::uintptr_t>(destination);
    // A move is known by its source and destination together. A repeat raises the count but keeps
    // the size and nonzero bytes of the first, even if the length differs.
    for (int i = 0; i < a.move_count; ++i)
        if (a.moves[i].source == from && a.moves[i].destination == to) {
            ++a.moves[i].moves;
            return;
        }
    if (a.move_count >= Audit::kMoves) {
        ++a.moves_dropped;
        return;
    }
    // The words the copy reads: a count that is not a whole number of words
    // leaves its tail unread, so it is not read here either.
    a.moves[a.move_count++] = {from, to, bytes, source ? nonzero_bytes(source, bytes & ~3u) : 0, 1};
}

void ppu_audit_io_hit(u32 address, u32 value, unsigned width, bool write) {
    if (!switch_on()) return;
    // Accepts both engines' registers up to offset 0x6F, the palettes and OAM, ends included. VRAM
    // and other I/O, such as KEYINPUT at 0x04000130, are left out.
    const bool counted = (address >= 0x04000000 && address <= 0x0400006F) ||
                         (address >= 0x04001000 && address <= 0x0400106F) ||
                         (address >= 0x05000000 && address <= 0x050007FF) ||
                         (address >= 0x07000000 && address <= 0x070007FF);
    if (!counted) return;
    Audit& a = g_audit;
    // Address, direction and value make the key, so a register written with two values takes two
    // rows. The width is not compared and stays that of the first access.
    for (int i = 0; i < a.hit_count; ++i)
        if (a.hits[i].address == address && a.hits[i].write == write && a.hits[i].value == value) {
            ++a.hits[i].count;
            return;
        }
    if (a.hit_count >= Audit::kHits) {
        // Counts accesses, not distinct ones: a hit that found no room is counted again each time
        // it recurs.
        ++a.hits_dropped;
        return;
    }
    a.hits[a.hit_count++] = {address, value, width, write, 1};
}
