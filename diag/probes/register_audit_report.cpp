// The 2D register audit's report: one text file at the path VORNAX_PPU_AUDIT
// names, rewritten whole after the first sample, every 32nd and at exit; with
// VORNAX_PPU_AUDIT_DUMP the first report also writes the decode-input regions.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "diag/probes/register_audit_state.h"
#include "platform/atomic_file.h"
#include "platform/env.h"
#include "qvo/io/register_audit.h"
#include "render/gx/gx_engine.h"
#include "render/picture/picture_geometry.h"

using namespace ppu_audit;

namespace {

// Appends one formatted piece of at most 511 characters. vsnprintf returns the length the full
// text would have had, so a 600-character result appends the 511 that fit in the buffer and not
// 600 bytes read past its end. A negative result, a format error, appends nothing.
__attribute__((format(printf, 2, 3))) void add(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0) out.append(line, static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1);
}

// The test is against -1 and not 0, because samples are numbered from 0 and a row that was nonzero
// in the very first sample has first == 0. Both branches fill the same seven columns, so what
// follows stays aligned.
void first_column(std::string& out, const Tracked& t) {
    if (t.first == -1)
        add(out, "%-6s ", "-");
    else
        add(out, "%-6d ", t.first);
}

// digits is a minimum width padded with zeros: with 4, the value 0x1F prints as 001f, while a
// value that needs more digits prints in full. The comma goes only between values, and a row with
// none held adds nothing. The "(+more)" mark is left to the caller, unlike in decimal_values.
void hex_values(std::string& out, const Tracked& t, int digits) {
    for (int i = 0; i < t.held; ++i) add(out, "%0*x x%u%s", digits, t.value[i], t.count[i], i + 1 < t.held ? ", " : "");
}

void decimal_values(std::string& out, const Tracked& t) {
    for (int i = 0; i < t.held; ++i) add(out, "%u x%u%s", t.value[i], t.count[i], i + 1 < t.held ? ", " : "");
    // A row keeps at most six distinct values, so a full one is marked: the list may not be
    // everything that was seen.
    if (t.held == Tracked::kMost) out += " (+more)";
}

// The shape is the top two bits of attr0 and picks the row, the size is the top two bits of attr1
// and picks the column. For example attr0 0x4000 with attr1 0x8000 gives shape 1, size 2, so
// "32x16". Shape 3 has no row in the table and must be caught before the lookup.
const char* object_size(u16 attr0, u16 attr1) {
    static const char* const kSizes[3][4] = {{"8x8", "16x16", "32x32", "64x64"},
                                             {"16x8", "32x8", "32x16", "64x32"},
                                             {"8x16", "8x32", "16x32", "32x64"}};
    const int shape = (attr0 >> 14) & 3;
    return shape == 3 ? "invalid" : kSizes[shape][(attr1 >> 14) & 3];
}

// X is a signed 9-bit number, so objects partly off the left edge have large raw values: 0x1F0 is
// 496 and comes out as -16, while 255 stays 255.
int object_x(u16 attr1) {
    const int x = attr1 & 0x1FF;
    return x >= 256 ? x - 512 : x;
}

// Bit 9 is looked at only when bit 8 is set: 0x100 gives "yes", 0x300 gives "dbl", and 0x200 alone
// gives "-".
const char* affine(u16 attr0) { return !(attr0 & 0x100) ? "-" : (attr0 & 0x200) ? "dbl" : "yes"; }

// y, x, size, col, pal, tile, prio, aff of one entry.
void decoded(std::string& out, u16 a0, u16 a1, u16 a2) {
    // The widths here must match the heading lines that engine_section prints above both of its
    // object tables. Attribute 2 splits into palette, priority and tile: 0x2C05 is palette 2,
    // priority 3, tile 5. Unlike x, y is printed as the raw 0 to 255.
    add(out, "%-4d %-4d %-7s %-4s %-3u %-4u %-4u %s\n", a0 & 0xFF, object_x(a1), object_size(a0, a1),
        (a0 & 0x2000) ? "256" : "16", static_cast<unsigned>(a2 >> 12), a2 & 0x3FFu, (a2 >> 10) & 3u, affine(a0));
}

// Writes one region's bytes to a file named from the prefix, the engine letter and the region
// name, so regions of the two engines that share a name do not overwrite each other. An unset or
// empty prefix turns the dump off.
void dump_region(const Region& r, char letter) {
    const char* prefix = env_get("VORNAX_PPU_AUDIT_DUMP");
    if (!prefix || !prefix[0]) return;
    std::string name = r.name;
    for (char& c : name)
        if (c == ' ') c = '_';
    if (name.size() > 31) name.resize(31);
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%s_%c_%s.bin", prefix, letter, name.c_str());
    // A cut-off path would still be a valid string but would name some other file, so it is
    // refused and not written.
    if (n < 0 || std::size_t(n) >= sizeof path) return;  // no such file here
    // A region outside the held ranges is written as zeros.
    std::string bytes(r.size, '\0');
    // The region must be held as a whole before any byte is read, because the loop uses the
    // console address directly as a host pointer. One that is only partly held is therefore dumped
    // as all zeros, although console_nonzero still counts the part that is held.
    if (console_held(r.start, r.size))
        for (u32 i = 0; i < r.size; ++i)
            bytes[i] = static_cast<char>(*reinterpret_cast<const volatile u8*>(std::uintptr_t{r.start + i}));
    atomic_replace(path, bytes.data(), bytes.size());
}

void engine_section(std::string& out, const Audit& a, int engine) {
    // The engine is needed in two forms: the index 0 or 1 selects the tables in Audit, while the
    // mask 1 or 2 tests the bit sets in a RegisterRow. Passing one where the other belongs would
    // pick the wrong engine.
    const int mask = engine == 0 ? kEngineA : kEngineB;
    const char letter = engine == 0 ? 'A' : 'B';
    add(out, "-- ENGINE %c (0x0400%04x) --\n", letter, engine == 0 ? 0x0000 : 0x1000);
    add(out, "%-16s %-4s %-2s %-8s %-6s %s\n", "reg", "off", "m", "nonzero", "first", "values seen (value xN)");
    for (int r = 0; r < kRegisterRows; ++r) {
        const RegisterRow& row = kRegisters[r];
        if (!(row.engines & mask)) continue;
        const Tracked& t = a.registers[engine][r];
        const bool live = (row.live & mask) != 0;
        // A register that the live path reads is left out while it has never been nonzero. One
        // that the path does not read keeps its row even then, marked with a dot, so its absence
        // from the picture path stays visible.
        if (live && t.nonzero == 0) continue;
        add(out, "%-16s %04x %-2s %-8u ", row.name, row.offset, live ? "M" : ".", t.nonzero);
        first_column(out, t);
        // Two hex digits per byte, so a 2-byte register prints four digits and a 4-byte one eight.
        hex_values(out, t, row.width * 2);
        if (t.held == Tracked::kMost) out += " (+more)";
        out += "\n";
    }

    const OamCensus& c = a.oam[engine];
    static const char* const kModes[4] = {"normal", "semi-transparent", "obj-window", "bitmap"};
    out += "OAM object modes (enabled entries, summed over samples):\n";
    for (int m = 0; m < 4; ++m)
        add(out, "  mode %d %-17s %8u  in %u/%d samples\n", m, kModes[m], c.mode_entries[m], c.mode_samples[m], a.samples);
    add(out, "  mosaic bit set             %8u\n", c.mosaic);

    out += "OAM enabled-entry attributes, distinct triples:\n";
    add(out, "  %-4s %-4s %-4s %-6s %-4s %-4s %-7s %-4s %-3s %-4s %-4s %s\n", "at0", "at1", "at2", "xN", "y", "x", "size",
        "col", "pal", "tile", "prio", "aff");
    for (int i = 0; i < c.triple_count; ++i) {
        const OamTriple& t = c.triples[i];
        add(out, "  %04x %04x %04x x%-5u ", t.attr0, t.attr1, t.attr2, t.count);
        decoded(out, t.attr0, t.attr1, t.attr2);
    }
    // The triple table holds 20 entries. The drop count tells a complete list from a cut one,
    // which the rows alone cannot do.
    if (c.triples_dropped > 0) add(out, "  (%u further distinct triples dropped, table full)\n", c.triples_dropped);

    add(out, "OAM FIRST SAMPLE, every enabled entry, nothing dropped (%u entr%s):\n", static_cast<unsigned>(c.first_count),
        c.first_count == 1 ? "y" : "ies");
    add(out, "  %-4s %-4s %-4s %-4s %-4s %-4s %-7s %-4s %-3s %-4s %-4s %s\n", "#", "at0", "at1", "at2", "y", "x", "size",
        "col", "pal", "tile", "prio", "aff");
    for (int i = 0; i < c.first_count; ++i) {
        const OamEntry& e = c.first[i];
        add(out, "  %-4u %04x %04x %04x ", static_cast<unsigned>(e.index), e.attr0, e.attr1, e.attr2);
        decoded(out, e.attr0, e.attr1, e.attr2);
    }

    out += "Decode inputs, nonzero bytes right now:\n";
    for (const Region& r : kDecodeInputs) {
        if (r.engine != engine) continue;
        // The count is taken from console memory while the report is being written, not from the
        // samples, so it can disagree with the rows above if memory changed since the last one.
        add(out, "  %-18s %08x +%06x  %u\n", r.name, r.start, r.size, console_nonzero(r.start, r.size));
        // The flag is still false for both engines during the first report, since ppu_audit_report
        // sets it only after the two engine sections are done. Setting it in here would lose
        // engine B's files.
        if (!a.regions_dumped) dump_region(r, letter);
    }
    if (engine == 0)
        out += "  (no OBJ ext palette row: this tree has no GX::LoadOBJExtPltt TU to derive a base from)\n";
    out += "\n";
}

// The columns after a row's label: first sample, values, " (+more)".
void tracked_rest(std::string& out, const Tracked& t) {
    first_column(out, t);
    decimal_values(out, t);
    out += "\n";
}

void layer_section(std::string& out, const Audit& a) {
    out += "-- ENGINE A 3D LAYER (the other half of the top screen) --\n"
           "Viewport is in HOST framebuffer pixels; the 2D table above\n"
           "is in QV panel pixels. DISPCNT bit 8 (BG0 enable) plus bit 3\n"
           "(BG0 in 3D mode) is what puts this layer in the picture at all.\n"
           "READ VIEWPORT_SETS FIRST: gx_reset restores a FULL-SCREEN\n"
           "default every frame, so at 0 sets the rectangle below is that\n"
           "default and says nothing about what the game asked for.\n";
    for (int i = 0; i < kLayerRows; ++i) {
        add(out, "%-16s      %-2s %-8u ", kLayerNames[i], ".", a.layer[i].nonzero);
        tracked_rest(out, a.layer[i]);
    }
    out += "\n";
}

void command_section(std::string& out, const Audit& a) {
    out += "-- ENGINE A 3D COMMAND CENSUS (per frame, taken not read) --\n"
           "Counts are commands EXECUTED in the frame each sample ends.\n"
           "PORT_WRITES is stores that reached qvo::gx_write_port and\n"
           "FIFO_WORDS is words through gx_write_fifo. A translation unit\n"
           "that writes a GX command register with a plain store to the QV\n"
           "address reaches NEITHER: qvo maps real memory there, the store\n"
           "latches, and the geometry engine never sees the command. So a\n"
           "zero row here is not 'the game did not ask' -- it is 'nothing\n"
           "the game asked for arrived', and the two need separating by\n"
           "reading the source of the caller, not this table.\n"
           "PROJ_IDENTITY 1 means the projection matrix at scan-out is the\n"
           "identity, which for a perspective scene means it was never\n"
           "loaded or was thrown away; GX_RESETS says how many times the\n"
           "engine state was cleared in the interval.\n";
    for (int i = 0; i < kCommandRows; ++i) {
        char label[32];
        // Rows with command -1 are counters with no command byte, so they show the name alone. The
        // others get the byte in front, as two hex digits and a space, and both kinds are padded
        // to the same 19 columns.
        if (kCommands[i].command >= 0)
            std::snprintf(label, sizeof label, "%02x %s", kCommands[i].command, kCommands[i].name);
        else
            std::snprintf(label, sizeof label, "%s", kCommands[i].name);
        add(out, "%-19s %-2s %-8u ", label, ".", a.commands[i].nonzero);
        tracked_rest(out, a.commands[i]);
    }
    out += "\n";
}

void triangle_section(std::string& out, const Audit& a) {
    const TriangleSummary& t = a.triangles;
    out += "-- 3D TRIANGLES IN SCREEN SPACE, LAST SAMPLE --\n";
    add(out, "Framebuffer is %dx%d. x and y are post-divide pixels, so a\n", picture_width, picture_height);
    out += "box outside it is geometry the raster cannot reach and a\n"
           "degenerate count equal to the triangle count is a collapsed\n"
           "transform. Both look identical from POLYGONS alone.\n";
    add(out, "  triangles   %u\n", t.triangles);
    add(out, "  drawable    %u   (on-screen and not degenerate)\n", t.drawable);
    add(out, "  offscreen   %u\n", t.offscreen);
    add(out, "  degenerate  %u\n", t.degenerate);
    add(out, "  nonfinite   %u\n", t.nonfinite);
    add(out, "  bbox        x %.3f .. %.3f   y %.3f .. %.3f   z %.5f .. %.5f\n", t.box[0], t.box[1], t.box[2], t.box[3],
        t.box[4], t.box[5]);
    int mode = 0;
    float position[16] = {}, projection[16] = {};
    // The matrices are fetched from the engine now, whereas the triangle counts above were stored
    // by the last sample. The two describe the same moment only if the engine state has not
    // changed in between.
    gx_get_matrices(&mode, position, projection);
    add(out, "  matrix mode %d (0 proj, 1 pos, 2 pos+vec, 3 tex)\n", mode);
    for (int r = 0; r < 4; ++r)
        add(out, "  proj  %12.6f %12.6f %12.6f %12.6f\n", projection[r * 4], projection[r * 4 + 1], projection[r * 4 + 2],
            projection[r * 4 + 3]);
    for (int r = 0; r < 4; ++r)
        add(out, "  pos   %12.6f %12.6f %12.6f %12.6f\n", position[r * 4], position[r * 4 + 1], position[r * 4 + 2],
            position[r * 4 + 3]);
    out += "\n";
}

void bases_section(std::string& out, const Audit& a) {
    out += "-- BG SCREEN AND CHARACTER BASES, LAST SAMPLE --\n"
           "Decoded the way the hardware decodes them: screen base is\n"
           "BGxCNT bits 8-12 x 2KB, character base is bits 2-3 x 16KB, plus\n"
           "DISPCNT bits 27-29 / 24-26 x 64KB on engine A. The whole-region\n"
           "'BG VRAM' row above sums both, so a layer with character data\n"
           "and an EMPTY TILEMAP reads healthy there and draws nothing.\n";
    // The eight entries are engine A's four backgrounds followed by engine B's four, so i = 6
    // prints as B BG2.
    for (int i = 0; i < 8; ++i) {
        const BgBase& b = a.bases[i];
        add(out, "  %c BG%d  CNT %04x  screen %08x %4u/2048 nonzero   char %08x %5u/16384 nonzero\n", i < 4 ? 'A' : 'B',
            i % 4, b.control, b.screen, b.screen_nonzero, b.character, b.character_nonzero);
    }
    out += "\n";
}

void touch_section(std::string& out, const Audit& a) {
    out += "-- TOUCH HARDWARE SURFACE --\n"
           "The stylus record TouchInfo[4] is NOT here: it is a hosted\n"
           "global, already driven from the mouse by poll_touch.\n";
    for (int i = 0; i < kTouchRows; ++i) {
        add(out, "%-16s %08x nonzero=%-6u ", kTouch[i].name, kTouch[i].address, a.touch[i].nonzero);
        hex_values(out, a.touch[i], 4);
        out += "\n";
    }
}

void copy_sections(std::string& out, const Audit& a) {
    out += "-- MultiCopyHalf DESTINATIONS (exact, whole run) --\n"
           "Where the game's halfword block copies landed. The BG tilemap\n"
           "upload path (func_ov007_020c076c -> func_020565xx ->\n"
           "G2::GetBGxScrPtr) ends in this primitive, so a zero row against\n"
           "engine A's BG VRAM means nothing ever TRIED to write the map.\n";
    for (int i = 0; i < kCopyRegions; ++i)
        if (a.copy_count[i] > 0)
            add(out, "  %-16s %u copies, %llu bytes\n", kCopyRegionTable[i].name, a.copy_count[i],
                static_cast<unsigned long long>(a.copy_bytes[i]));
    if (a.elsewhere_count > 0)
        add(out, "  %-16s %u copies, %llu bytes\n", "elsewhere", a.elsewhere_count,
            static_cast<unsigned long long>(a.elsewhere_bytes));
    // This line is about engine A's BG VRAM only. The region counts above may still show copies
    // that landed elsewhere.
    if (a.destination_count == 0) out += "  engine A BG VRAM: NO destination at all\n";
    for (int i = 0; i < a.destination_count; ++i) {
        const CopyDestination& d = a.destinations[i];
        add(out, "  A BG VRAM dst %08llx  %u bytes  from %08llx, %u of them nonzero AT COPY TIME\n",
            static_cast<unsigned long long>(d.destination), d.bytes, static_cast<unsigned long long>(d.source),
            d.source_nonzero);
    }
    out += "\n";

    out += "-- MultiCopy32Bytes MOVES (distinct src/dst, whole run) --\n"
           "One step before the VRAM upload. `srcnz` is the source's nonzero\n"
           "bytes AT THE FIRST MOVE, so a chain that reaches VRAM empty can\n"
           "be walked back to the step that was supposed to fill it.\n";
    // The section says "none" outright, so an empty table cannot be mistaken for a missing one.
    if (a.move_count == 0) out += "  none\n";
    for (int i = 0; i < a.move_count; ++i) {
        const WordMove& m = a.moves[i];
        add(out, "  %08llx -> %08llx  %u bytes  srcnz %u  x%u\n", static_cast<unsigned long long>(m.source),
            static_cast<unsigned long long>(m.destination), m.bytes, m.source_nonzero, m.moves);
    }
    if (a.moves_dropped > 0) add(out, "  (%u further distinct pairs dropped, table full)\n", a.moves_dropped);
    out += "\n";

    out += "\n-- io PROXY HITS on the 2D surface (exact, a strict subset) --\n";
    if (a.hit_count == 0)
        out += "none. Every 2D access in this run reached mapped memory\n"
               "directly, which is why the rest of this table is sampled.\n";
    for (int i = 0; i < a.hit_count; ++i) {
        const IoHit& h = a.hits[i];
        add(out, "%s %08x w%u = %08x  x%u\n", h.write ? "wr" : "rd", h.address, h.width, h.value, h.count);
    }
    if (a.hits_dropped > 0) add(out, "(%u further distinct hits dropped, table full)\n", a.hits_dropped);
}

}  // namespace

// Builds the whole text in memory and then replaces the file in one go, so each report stands for
// the run so far and nothing is appended to an older one. It does nothing when the audit is off or
// before the first sample, when the tables have nothing to show.
void ppu_audit_report() {
    if (!ppu_audit_enabled()) return;
    Audit& a = audit();
    if (a.samples == 0) return;
    std::string out;
    out.reserve(32 * 1024);
    add(out, "2D REGISTER AUDIT  seam=%s  samples=%d\n", a.seam, a.samples);
    out += "M = the live path for that engine reads it; . = it does not.\n"
           "A live path = hal/message_compositor, B = qvo/ppu_sub.\n\n";
    engine_section(out, a, 0);
    engine_section(out, a, 1);
    layer_section(out, a);
    command_section(out, a);
    triangle_section(out, a);
    bases_section(out, a);
    touch_section(out, a);
    copy_sections(out, a);
    // Set whether or not a dump prefix was given and before the report itself is written, so the
    // regions are dumped in one report at most, even if that report's own file could not be
    // replaced.
    a.regions_dumped = true;
    // A report that cannot be written is skipped; the next one tries again.
    atomic_replace(ppu_audit_path(), out.data(), out.size());
}
