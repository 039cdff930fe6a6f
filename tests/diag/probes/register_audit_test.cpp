// The 2D register audit over a synthetic two-engine frame: registers, OAM and
// copies written by the test, sampled by engine B's scan-out itself, and the
// report's sections read back; full tables report what they dropped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hal/memory/memory_helpers.h"
#include "hosting/entries/special_entries.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "qvo/io/register_audit.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx_engine.h"
#include "render/twod/engb.h"
#include "render/twod/twod.h"
#include "tests/support/build_paths.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/demo_road.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"
#include "tests/support/synthetic_set.h"

namespace {

template <class T> void poke(u32 address, T value) { *reinterpret_cast<volatile T*>(std::uintptr_t{address}) = value; }
void* at(u32 address) { return reinterpret_cast<void*>(std::uintptr_t{address}); }

// Every OAM entry of both engines disabled (attr0 0x0200).
void disable_all_sprites() {
    for (u32 i = 0; i < 256; ++i) {
        poke<u16>(0x07000000 + i * 8, 0x0200);
        poke<u16>(0x07000002 + i * 8, 0);
        poke<u16>(0x07000004 + i * 8, 0);
    }
}

void sprite(u32 oam, int index, u16 a0, u16 a1, u16 a2) {
    poke<u16>(oam + index * 8, a0);
    poke<u16>(oam + index * 8 + 2, a1);
    poke<u16>(oam + index * 8 + 4, a2);
}

void scan_out() {
    static std::vector<u32> sub(kQvCells);
    ppu_scanout_sub(sub.data());
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(RegisterAudit, ATwoEngineFrameGivesExactlyItsValues) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_PPU_AUDIT", dir.file("audit.txt").c_str());
        env_set("VORNAX_PPU_AUDIT_DUMP", dir.file("dump").c_str());
        c.expect(io_init(), "io_init");
        disable_all_sprites();

        // Engine A: BG0 on, its map at screen block 1 and its tiles at
        // character block 1, with some map and tile bytes.
        poke<u32>(0x04000000, 0x00010100);
        poke<u16>(0x04000008, 0x0104);
        for (u32 i = 0; i < 10; ++i) poke<u8>(0x06000800 + i, 0x11);
        for (u32 i = 0; i < 3; ++i) poke<u8>(0x06004000 + i, 0x22);
        // Engine B: BG1 at screen block 2, master brightness.
        poke<u32>(0x04001000, 0x00010200);
        poke<u16>(0x0400100A, 0x0200);
        poke<u16>(0x0400106C, 0x4010);
        // Sprites of engine A: one plain, one disabled, one affine double-size.
        sprite(0x07000000, 0, 0x0010, 0x01F0, 0x5C03);
        sprite(0x07000000, 1, 0x0200, 0x0001, 0x0001);
        sprite(0x07000000, 2, 0xA720, 0x8040, 0x0010);

        // Copies: a tile map into engine A's BG VRAM, a palette, a word move
        // twice and one to host memory.
        std::vector<u16> map(32, 0);
        map[0] = 0x0102;
        map[5] = 0x0300;
        copy_halfwords_audited(map.data(), at(0x06001000), 64);
        copy_halfwords_audited(map.data(), at(0x05000000), 32);
        u16 host[16];
        copy_halfwords_audited(map.data(), host, 32);
        u32 words[8] = {1, 0, 0, 0x100, 0, 0, 0, 0};
        Memory::CopyWords(words, at(0x06400000), 32);
        Memory::CopyWords(words, at(0x06400000), 32);
        // The proxy: a write on the 2D surface, one just past it, a read.
        io_write(0x04000050, 0x1234, 2);
        io_write(0x04000070, 0x1, 2);
        io_read(0x0400006F, 1);

        scan_out();
        c.expect(dir.exists("audit.txt"), "the first sample writes the report");
        c.expect(dir.exists("dump_B_OBJ_ext_palette.bin"), "the first report dumps the decode inputs");
        c.eq(dir.exists("dump_B_OBJ_ext_palette.bin") ? dir.read("dump_B_OBJ_ext_palette.bin").size() : 0u,
             std::size_t{0x2000}, "dump size");

        // Second frame: engine A's DISPCNT changes; engine B shows a sprite.
        poke<u32>(0x04000000, 0x00010101);
        sprite(0x07000400, 7, 0x0408, 0x0010, 0x0000);
        scan_out();
        ppu_audit_report();
        const std::string r = dir.read("audit.txt");

        c.contains(r, "2D REGISTER AUDIT  seam=ppu_scanout_sub  samples=2\n", "header");
        c.contains(r, "DISPCNT" + spaces(9) + " 0000 M  2" + spaces(7) + " 0" + spaces(5) + " 00010100 x1, 00010101 x1\n",
                   "engine A DISPCNT");
        c.contains(r, "BG0CNT" + spaces(10) + " 0008 M  2" + spaces(7) + " 0" + spaces(5) + " 0104 x2\n", "A BG0CNT");
        // A live register that stayed 0 has no row; one no live path reads has.
        c.expect(r.find("BG1CNT           000a M  0") == std::string::npos, "no row for a live register at 0");
        c.contains(r, "MOSAIC" + spaces(10) + " 004c .  0" + spaces(7) + " -" + spaces(5) + " 0000 x2\n", "MOSAIC row");
        c.contains(r, "BLDCNT" + spaces(10) + " 0050 .  2" + spaces(7) + " 0" + spaces(5) + " 1234 x2\n",
                   "the proxied write reached the register the sample reads");
        c.contains(r, "-- ENGINE B (0x04001000) --\n", "engine B section");
        c.contains(r, "MASTER_BRIGHT" + spaces(3) + " 006c M  2" + spaces(7) + " 0" + spaces(5) + " 4010 x2\n",
                   "engine B brightness");
        c.contains(r, "BG1CNT" + spaces(10) + " 000a M  2" + spaces(7) + " 0" + spaces(5) + " 0200 x2\n", "B BG1CNT");

        // OAM of engine A: two enabled entries a sample.
        c.contains(r, "  mode 0 normal" + spaces(12) + "       2  in 2/2 samples\n", "A mode 0");
        c.contains(r, "  mode 1 semi-transparent" + spaces(2) + "       2  in 2/2 samples\n", "A mode 1");
        c.contains(r, "  0010 01f0 5c03 x2     16   -16  8x8     16   5   3    3    -\n", "plain triple");
        c.contains(r, "  a720 8040 0010 x2     32   64   16x32   256  0   16   0    dbl\n", "affine triple");
        c.contains(r, "OAM FIRST SAMPLE, every enabled entry, nothing dropped (2 entries):\n", "A first sample");
        c.contains(r, "  2    a720 8040 0010 32   64   16x32   256  0   16   0    dbl\n", "first-sample row of entry 2");
        // Engine B's OAM was empty at the first sample: its list stays empty.
        c.contains(r, "OAM FIRST SAMPLE, every enabled entry, nothing dropped (0 entries):\n", "B first sample");
        c.contains(r, "  mode 1 semi-transparent" + spaces(2) + "       1  in 1/2 samples\n", "B mode 1");

        c.contains(r, "  A BG0  CNT 0104  screen 06000800   10/2048 nonzero   char 06004000     3/16384 nonzero\n",
                   "A BG0 bases");
        c.contains(r, "  B BG1  CNT 0200  screen 06201000    0/2048 nonzero   char 06200000     0/16384 nonzero\n",
                   "B BG1 bases");

        c.contains(r, "  A palette        1 copies, 32 bytes\n", "palette copies");
        c.contains(r, "  A BG VRAM        1 copies, 64 bytes\n", "BG VRAM copies");
        c.contains(r, "  elsewhere        1 copies, 32 bytes\n", "host copy");
        char line[160];
        std::snprintf(line, sizeof line, "  A BG VRAM dst 06001000  64 bytes  from %08llx, 3 of them nonzero AT COPY TIME\n",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(map.data())));
        c.contains(r, line, "the map's destination");
        std::snprintf(line, sizeof line, "  %08llx -> 06400000  32 bytes  srcnz 2  x2\n",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(words)));
        c.contains(r, line, "the word move");
        c.contains(r, "wr 04000050 w2 = 00001234  x1\nrd 0400006f w1 = 00000000  x1\n", "proxy hits");
        c.expect(r.find("04000070") == std::string::npos, "0x04000070 is past the 2D surface");
        c.expect(r.find("table full") == std::string::npos, "nothing dropped");
        c.contains(r, "  triangles   0\n", "no triangles");
        c.contains(r, "  bbox        x 0.000 .. 0.000   y 0.000 .. 0.000   z 0.00000 .. 0.00000\n", "empty box");
    });
}

TEST(RegisterAudit, FullTablesCountWhatTheyDrop) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_PPU_AUDIT", dir.file("audit.txt").c_str());
        c.expect(io_init(), "io_init");
        disable_all_sprites();
        // 25 distinct enabled sprites; 20 triples are held.
        for (int i = 0; i < 25; ++i) sprite(0x07000000, i, static_cast<u16>(i), 0, 0);
        // 30 distinct word moves; 24 are held.
        u32 words[4] = {};
        for (u32 i = 0; i < 30; ++i) Memory::CopyWords(words, at(0x06400000 + 16 * i), 16);
        // Seven distinct values of one register: six are held. The scan-out's
        // own register reads are proxy hits too: they are counted first.
        for (u16 v = 1; v <= 7; ++v) {
            poke<u16>(0x04000050, v);
            scan_out();
        }
        ppu_audit_report();
        const std::string before = dir.read("audit.txt");
        const std::size_t section = before.find("-- io PROXY HITS");
        int own = 0;
        for (std::size_t at = before.find("\nrd ", section); at != std::string::npos; at = before.find("\nrd ", at + 1))
            ++own;
        for (std::size_t at = before.find("\nwr ", section); at != std::string::npos; at = before.find("\nwr ", at + 1))
            ++own;
        c.expect(own < 64, "room left after the samples");
        // 70 distinct proxied writes on top; 64 hits are held in all.
        for (u32 i = 0; i < 70; ++i) io_write(0x05000000 + 2 * i, i + 1, 2);
        ppu_audit_report();
        const std::string r = dir.read("audit.txt");
        c.contains(r, "(" + std::to_string(own + 70 - 64) + " further distinct hits dropped, table full)\n", "hits");
        // Five a sample, over seven samples.
        c.contains(r, "  (35 further distinct triples dropped, table full)\n", "triples");
        c.contains(r, "  (6 further distinct pairs dropped, table full)\n", "pairs");
        c.contains(r, "BLDCNT" + spaces(10) + " 0050 .  7" + spaces(7) + " 0" + spaces(5) +
                          " 0001 x1, 0002 x1, 0003 x1, 0004 x1, 0005 x1, 0006 x1 (+more)\n",
                   "seventh value");
        c.contains(r, "2D REGISTER AUDIT  seam=ppu_scanout_sub  samples=7\n", "samples");
    });
}

TEST(RegisterAudit, NothingIsWrittenBeforeTheFirstSampleOrWithTheAuditOff) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_PPU_AUDIT", dir.file("audit.txt").c_str());
        c.expect(io_init(), "io_init");
        u16 source[8] = {1};
        copy_halfwords_audited(source, at(0x06000000), 16);
        ppu_audit_report();
        c.expect(!dir.exists("audit.txt"), "no sample, no report");
    });
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_PPU_AUDIT", "");
        c.expect(io_init(), "io_init");
        c.expect(!ppu_audit_enabled(), "empty is off");
        scan_out();
        ppu_audit_report();
        c.eq(list_files(dir.path()).size(), std::size_t{0}, "nothing written");
    });
}

FrameTriangle triangle(float x0, float y0, float x1, float y1, float x2, float y2, float depth) {
    FrameTriangle t{};
    t.v[0].x = x0, t.v[0].y = y0, t.v[1].x = x1, t.v[1].y = y1, t.v[2].x = x2, t.v[2].y = y2;
    for (FrameVertex& v : t.v) v.depth = depth;
    return t;
}

// The frame's triangles as the geometry engine left them: one of each kind.
TEST(RegisterAudit, TheTriangleSummaryCountsEachKind) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_PPU_AUDIT", dir.file("audit.txt").c_str());
        c.expect(io_init(), "io_init");
        disable_all_sprites();
        std::vector<FrameTriangle>& list = gx_state().triangles;
        list.clear();
        list.push_back(triangle(10, 10, 20, 10, 10, 20, 0.25f));     // drawable
        list.push_back(triangle(-5, -5, -1, -5, -5, -1, 0.75f));     // left of the picture
        list.push_back(triangle(30, 30, 30, 30, 30.001f, 30, 0.5f)); // no area
        list.push_back(triangle(1e30f, 0, 0, 0, 0, 1, 0.5f));       // exactly 1e30 is not finite
        scan_out();
        const std::string r = dir.read("audit.txt");
        c.contains(r, "  triangles   4\n  drawable    1   (on-screen and not degenerate)\n  offscreen   1\n"
                      "  degenerate  1\n  nonfinite   1\n",
                   "counts");
        c.contains(r, "  bbox        x -5.000 .. 30.001   y -5.000 .. 30.000   z 0.25000 .. 0.75000\n", "box");
        c.contains(r, "POLYGONS" + spaces(14) + ".  1" + spaces(7) + " 0" + spaces(5) + " 4 x1\n", "POLYGONS row");
    });
}

// The program on the demo cartridge with the audit on: a run that ends before
// its first frame reaches engine B's scan-out (a level this build does not
// host) writes no report; a level run of three frames writes it, with a
// sample a frame, and its dumps.
TEST(RegisterAuditProgram, OnlyARunThatReachesTheScanOutWritesTheReport) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        int exit_code;
        bool report;
    };
    const Case cases[] = {
        {"ends before its first frame", {{"VORNAX_LEVEL", "99"}}, 2, false},
        {"three frames of the level", {{"VORNAX_SCENE_FRAMES", "3"}}, 0, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        place_demo_cartridge(dir);
        VornaxRunOptions o;
        o.program = build_paths::synthetic_program;
        o.folder = dir.path();
        o.env = {{"VORNAX_ASSET_ROOT", dir.path()}, {"VORNAX_NO_PLAYLOG", "1"}, {"VORNAX_LEVEL", "1"},
                 {"VORNAX_PPU_AUDIT", dir.file("audit.txt")}, {"VORNAX_PPU_AUDIT_DUMP", dir.file("dump")}};
        for (const auto& [name, value] : c.env) o.env[name] = value;
        o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
        const VornaxRun run = run_vornax(o);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what << "\n" << run.err;
        EXPECT_EQ(dir.exists("audit.txt"), c.report) << c.what;
        EXPECT_EQ(dir.exists("dump_A_BG_VRAM.bin"), c.report) << c.what;
        if (c.report)
            EXPECT_NE(dir.read("audit.txt").find("2D REGISTER AUDIT  seam=ppu_scanout_sub  samples=3\n"), std::string::npos)
                << c.what;
    }
}

}  // namespace
