// The geometry side's per-vertex, per-frame and exit reports: the star geometry
// statistics, the texel density and triangle logs, the mip-chain census, the
// material report and the matrix-stack balance, and the interrupt census.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx_engine.h"
#include "render/gx/gx_intake.h"
#include "render/gx/gx_polygon.h"
#include "render/gx/gx_probes.h"
#include "render/gx/gx_services.h"
#include "render/raster/raster_services.h"
#include "render/texture/texture_cache.h"

namespace {

// Unset, non-numeric and "0" all give 0, which leaves the probe off. Only decimal is read, so
// "0x10" also gives 0.
long number(const char* name) {
    const char* v = env_get(name);
    return v ? std::strtol(v, nullptr, 10) : 0;
}
// Tests that the variable has a value, not what the value says.
bool present(const char* name) { return env_get(name) != nullptr; }

void exit_reports();

GxProbeSwitches read_switches() {
    GxProbeSwitches s;
    s.star_trap = number("VORNAX_STAR_TRAP");
    s.mtx_log = number("VORNAX_MTX_LOG");
    s.mtx_log_all = present("VORNAX_MTX_LOG_ALL");
    s.gxstat_witness = present("VORNAX_GXSTAT_WITNESS");
    s.mtx_balance = present("VORNAX_MTX_BALANCE");
    s.mat_log = present("VORNAX_MAT_LOG");
    s.star_geo = present("VORNAX_STAR_GEO");
    s.texpx = number("VORNAX_TEXPX");
    s.tri_log = present("VORNAX_TRI_LOG");
    s.tex_mips = present("VORNAX_TEX_MIPS");
    s.irq_census = present("VORNAX_IRQ_CENSUS");
    if (s.mtx_balance || s.irq_census) {
        // A reload runs this function again; without the flag each pass would register the handler
        // once more and the exit reports would be printed repeatedly.
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(exit_reports);
        }
    }
    return s;
}

// All probe state except the star geometry sits in this one record, so gx_probes_reload can reset
// it by a single assignment.
struct Probes {
    GxProbeSwitches switches;
    bool read = false;
    GxMaterialLog material;
    GxStatWitness witness;
    u32 renders = 0;        // frame renders seen
    u32 balance_frames = 0;
};

Probes& probes() {
    static Probes p;
    return p;
}

// ---- The star geometry statistics (VORNAX_STAR_GEO) ----

struct MatrixBox {
    // Diagonal and translation of the position matrix, used to tell objects apart. Matrices that
    // differ only in other cells share a box, and matrix keeps the first one seen.
    float key[6];
    GxMatrix matrix;
    int vertices;
    float x0, y0, x1, y1;
};

// Collects one frame of vertices. Ranges are stored as min, max pairs; model holds x, y and z in
// that order.
struct StarGeo {
    u32 frame = 0;
    int vertices = 0;
    float model[6] = {}, clip_x[2] = {}, clip_y[2] = {}, clip_w[2] = {};
    GxMatrix first_position{}, projection{};
    // Describes the vertex with the largest signed clip x, not the largest magnitude, along with
    // the matrix that placed it.
    float extreme_cx = 0, extreme_w = 0, extreme_model[3] = {};
    GxMatrix extreme_position{};
    MatrixBox boxes[32];
    int box_count = 0;
};

StarGeo& star_geo() {
    static StarGeo g;
    return g;
}

// The first value sets both ends; otherwise the initial zeros would count as data. Values 5 then 3
// give [3, 5].
void widen(float* range, float v, bool first) {
    if (first) {
        range[0] = range[1] = v;
        return;
    }
    range[0] = std::min(range[0], v);
    range[1] = std::max(range[1], v);
}

// A frame without vertices prints nothing, since its ranges would hold only their initial zeros.
void star_geo_report(StarGeo& g) {
    if (g.vertices == 0) return;
    const GxMatrix& p = g.first_position;
    const GxMatrix& q = g.projection;
    // Flat view of the rows: with four columns, index 11 is m[2][3] and index 14 is m[3][2].
    const float* qf = &q.m[0][0];
    std::fprintf(stderr,
                 "[stargeo] f%u verts=%d model x[%.1f %.1f] y[%.1f %.1f] z[%.1f %.1f] | clip x[%.3f %.3f] y[%.3f %.3f] w[%.3f %.3f] | pos diag %.4f %.4f %.4f trans %.3f %.3f %.3f | proj %.4f %.4f %.4f m11=%.4f m14=%.4f\n",
                 g.frame, g.vertices, g.model[0], g.model[1], g.model[2], g.model[3], g.model[4], g.model[5], g.clip_x[0],
                 g.clip_x[1], g.clip_y[0], g.clip_y[1], g.clip_w[0], g.clip_w[1], p.m[0][0], p.m[1][1], p.m[2][2],
                 p.m[3][0], p.m[3][1], p.m[3][2], q.m[0][0], q.m[1][1], q.m[2][2], qf[11], qf[14]);
    const GxMatrix& e = g.extreme_position;
    std::fprintf(stderr,
                 "[stargeoE] f%u extreme cx=%.3f w=%.3f model(%.2f %.2f %.2f) posE diag %.4f %.4f %.4f trans %.3f %.3f %.3f\n",
                 g.frame, g.extreme_cx, g.extreme_w, g.extreme_model[0], g.extreme_model[1], g.extreme_model[2], e.m[0][0],
                 e.m[1][1], e.m[2][2], e.m[3][0], e.m[3][1], e.m[3][2]);
    for (int i = 0; i < g.box_count; ++i) {
        const MatrixBox& b = g.boxes[i];
        const GxMatrix& m = b.matrix;
        std::fprintf(stderr,
                     "[stargeoM] f%u obj%d verts=%d scale(%.4f %.4f %.4f) xy/z=%.3f trans(%.3f %.3f %.3f) qv x %.1f..%.1f y %.1f..%.1f (%.1f x %.1f)\n",
                     g.frame, i, b.vertices, m.m[0][0], m.m[1][1], m.m[2][2], m.m[2][2] != 0 ? m.m[0][0] / m.m[2][2] : 0.0f,
                     m.m[3][0], m.m[3][1], m.m[3][2], b.x0, b.x1, b.y0, b.y1, b.x1 - b.x0, b.y1 - b.y0);
    }
}

// ---- Per-frame reports ----

void tri_log(const FrameTriangle* t, int n) {
    struct Row {
        int tris = 0, textured = 0, w = 0, h = 0;
        bool sized = false;
        float s[2] = {}, tt[2] = {};
        bool any = false;
    };
    std::map<u32, Row> rows;
    for (int i = 0; i < n; ++i) {
        // Triangles are grouped by the whole texture parameter word, so one image used with two
        // different parameter words gives two rows.
        Row& r = rows[t[i].teximage_param];
        ++r.tris;
        if (t[i].pixels) {
            ++r.textured;
            // The size comes from the first textured triangle of the group, so a row made only of
            // untextured triangles shows 0x0.
            if (!r.sized) {
                r.sized = true;
                r.w = t[i].tex_width;
                r.h = t[i].tex_height;
            }
        }
        for (const FrameVertex& v : t[i].v) {
            widen(r.s, v.s, !r.any);
            widen(r.tt, v.t, !r.any);
            // Set only after both ranges were widened, because each of them needs to see the first
            // vertex as first.
            r.any = true;
        }
    }
    for (const auto& [word, r] : rows)
        std::fprintf(stdout, "[tri] tex=%08x tris=%5d textured=%5d %3dx%-3d u[%9.2f..%9.2f] v[%9.2f..%9.2f]\n", word, r.tris,
                     r.textured, r.w, r.h, r.s[0], r.s[1], r.tt[0], r.tt[1]);
}

// Measures every triangle edge twice, in texels and on screen, and groups the ratio by texture
// word. Edges made by clipping or by splitting quads count as well.
void texel_density(u32 frame, const FrameTriangle* t, int n) {
    struct Row {
        int w = 0, h = 0, edges = 0;
        double min = 0, max = 0, sum = 0, w0 = 0, w1 = 0;
    };
    std::map<u32, Row> rows;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            const FrameVertex& a = t[i].v[k];
            const FrameVertex& b = t[i].v[(k + 1) % 3];
            const double texel = std::hypot(static_cast<double>(b.s) - a.s, static_cast<double>(b.t) - a.t);
            // Edges shorter than half a texel are left out: their ratio would be huge, or a
            // division by zero when both ends share a texture coordinate.
            if (texel < 0.5) continue;
            const double screen = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
            // The 0.5 turns output pixels into console pixels, as the halving in gx_probe_vertex
            // does. An edge of 64 output pixels over 32 texels gives 64 * 0.5 / 32 = 1.00.
            const double ratio = screen * 0.5 / texel;
            const double mean_w = (static_cast<double>(a.w) + b.w) / 2;
            Row& r = rows[t[i].teximage_param];
            // The first edge seeds the minimum and maximum, which would otherwise start from 0 and
            // hold the minimum there.
            if (r.edges == 0) {
                r.w = t[i].tex_width;
                r.h = t[i].tex_height;
                r.min = r.max = ratio;
                r.w0 = r.w1 = mean_w;
            }
            ++r.edges;
            r.min = std::min(r.min, ratio);
            r.max = std::max(r.max, ratio);
            r.sum += ratio;
            r.w0 = std::min(r.w0, mean_w);
            r.w1 = std::max(r.w1, mean_w);
        }
    }
    std::fprintf(stdout, "[texpx] frame %u: QV PIXELS PER TEXEL per bound texture. 1.00 is one texel one pixel.\n", frame);
    // A row is created only for an edge that passed the length test, so the mean always divides by
    // at least 1.
    for (const auto& [word, r] : rows)
        std::fprintf(stdout, "[texpx]   tex=%08x %3dx%-3d edges=%5d  px/texel min %6.3f  max %6.3f  mean %6.3f   w[%8.3f..%8.3f]\n",
                     word, r.w, r.h, r.edges, r.min, r.max, r.sum / r.edges, r.w0, r.w1);
}

struct MipCensus {
    std::size_t entries = 0, chains = 0, base = 0, chain_bytes = 0;
};

void mip_census(u32 frame) {
    MipCensus c;
    // The totals travel through the context pointer because the callback captures nothing.
    texcache_visit(
        [](const TexCacheEntry& e, void* context) {
            MipCensus& m = *static_cast<MipCensus*>(context);
            ++m.entries;
            // Four bytes per texel, so a 64x32 texture adds 8192. The factors are widened first so
            // that the product is not formed in int.
            m.base += static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.height) * 4;
            if (!e.levels.empty()) ++m.chains;
            for (const TexLevel& l : e.levels) m.chain_bytes += l.words.size() * 4;
        },
        &c);
    // The percentage sets chain bytes against base bytes: 5460 over 16384 prints 33.3. An empty
    // cache prints 0.0 instead of dividing by zero.
    std::fprintf(stderr, "[mips] frame %u: %zu cached texture(s), %zu with a chain; base %zu bytes, chains %zu bytes (%.1f%% on top)\n",
                 frame, c.entries, c.chains, c.base, c.chain_bytes,
                 c.base ? static_cast<double>(c.chain_bytes) * 100.0 / static_cast<double>(c.base) : 0.0);
    std::fflush(stderr);
}

// The word latched in the I/O register image at `address` (0 when not held).
u32 latch(u32 address) {
    // The register address is used directly as a host pointer, so the backing has to be checked
    // before the read.
    if (!io_span_is_backed(address, 4)) return 0;
    u32 v;
    std::memcpy(&v, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), 4);
    return v;
}

// Sets the words that commands delivered beside the engine's present lighting state and the raw
// register image, so a value lost on the way shows up as a difference between them.
void material_report() {
    const GxMaterialLog& m = gx_material_log();
    std::FILE* out = stdout;
    std::fprintf(out, "[mat] POLYGON_ATTR words seen (%u distinct):\n", m.attr_count);
    for (u32 i = 0; i < m.attr_count; ++i) {
        const u32 w = m.attr[i];
        // The light bits print lowest first: 0x3F1F00C1 gives lights=1000 mode=0 cull=3 alpha=31
        // id=63.
        std::fprintf(out, "[mat]   %08x  lights=%u%u%u%u mode=%u cull=%u alpha=%u id=%u NORMALs=%u\n", w, w & 1, (w >> 1) & 1,
                     (w >> 2) & 1, (w >> 3) & 1, (w >> 4) & 3, (w >> 6) & 3, (w >> 16) & 0x1F, (w >> 24) & 0x3F,
                     m.attr_normals[i]);
    }
    std::fprintf(out, "[mat]   NORMALs under an untabled attr: %u\n", m.untabled_normals);
    std::fprintf(out, "[mat] DIF_AMB words seen (%u distinct):", m.dif_amb_count);
    for (u32 i = 0; i < m.dif_amb_count; ++i) std::fprintf(out, " %08x", m.dif_amb[i]);
    std::fprintf(out, "\n[mat] SPE_EMI words seen (%u distinct):", m.spe_emi_count);
    for (u32 i = 0; i < m.spe_emi_count; ++i) std::fprintf(out, " %08x", m.spe_emi[i]);
    std::fprintf(out, "\n[mat] LIGHT_VECTOR commands executed: %u   LIGHT_COLOR: %u\n", m.light_vectors, m.light_colors);
    const GxEngineState& s = gx_state();
    std::fprintf(out, "[mat] engine light_mask=%x diffuse=%.3f,%.3f,%.3f ambient=%.3f,%.3f,%.3f emission=%.3f,%.3f,%.3f\n",
                 s.light_mask, s.diffuse[0], s.diffuse[1], s.diffuse[2], s.ambient[0], s.ambient[1], s.ambient[2],
                 s.emission[0], s.emission[1], s.emission[2]);
    for (int i = 0; i < 4; ++i) {
        const GxLight& l = s.lights[i];
        std::fprintf(out, "[mat]   light %d dir=%.3f,%.3f,%.3f col=%.3f,%.3f,%.3f\n", i, l.direction[0], l.direction[1],
                     l.direction[2], l.colour[0], l.colour[1], l.colour[2]);
    }
    std::fprintf(out, "[mat] I/O LATCH  DIF_AMB(4c0)=%08x SPE_EMI(4c4)=%08x LIGHT_VECTOR(4c8)=%08x LIGHT_COLOR(4cc)=%08x\n",
                 latch(0x040004C0), latch(0x040004C4), latch(0x040004C8), latch(0x040004CC));
    std::fprintf(out, "[mat] A NONZERO LATCH WITH A ZERO COMMAND COUNT IS A STORE THAT NEVER REACHED THE ENGINE.\n");
}

// The opcode counters are printed as they stand, with no subtraction of the previous line; compare
// two lines to get the commands between them.
void balance_frame() {
    Probes& p = probes();
    int pos = 0, proj = 0;
    gx_stack_levels(&pos, &proj);
    const u32* c = gx_side().op_count;
    std::fprintf(stdout,
                 "[mtxbal] f%-4u pos_sp=%u proj_sp=%u  push=%u pop=%u mult4x3=%u mult4x4=%u scale=%u trans=%u  begin=%u\n",
                 p.balance_frames++, static_cast<unsigned>(pos), static_cast<unsigned>(proj), c[0x11], c[0x12], c[0x19],
                 c[0x18], c[0x1B], c[0x1C], c[0x40]);
}

void exit_reports() {
    // The switches are looked up again at exit, so a probe that a reload turned off prints nothing
    // although the handler is still registered.
    const GxProbeSwitches& sw = gx_probe_switches();
    if (sw.mtx_balance) gx_probe_balance_report(stdout);
    if (sw.irq_census) {
        const GxIntakeCounters& c = gx_intake_counters();
        std::fprintf(stderr, "[irqtab] census: gxfifo=%llu dmadone=%llu\n", static_cast<unsigned long long>(c.gxfifo_calls),
                     static_cast<unsigned long long>(c.dma_done_calls));
        std::fflush(stderr);
    }
    std::fflush(stdout);
}

}  // namespace

GxProbeSwitches& gx_probe_switches() {
    Probes& p = probes();
    // The environment is read on first use and then kept; later changes to it count only after
    // gx_probes_reload.
    if (!p.read) {
        p.read = true;
        p.switches = read_switches();
    }
    return p.switches;
}

void gx_probes_reload() {
    Probes& p = probes();
    // Assigns into the existing object, so references handed out earlier, such as the static one
    // in gx_probe_command, stay valid. The render number returns to 0 and the material tables open
    // again, so the one-time reports can run once more.
    p = Probes{};
    star_geo() = StarGeo{};
    gx_probe_switches();
}

GxMaterialLog& gx_material_log() { return probes().material; }
GxStatWitness& gx_stat_witness() { return probes().witness; }

// Takes the vertex both in clip space (v) and as raw model coordinates. The frame totals are
// updated first, then the box of the matrix in use.
void gx_probe_vertex(const GxVertex& v, s16 x, s16 y, s16 z) {
    if (!gx_probe_switches().star_geo || smoothmotion_replaying()) return;
    StarGeo& g = star_geo();
    const GxEngineState& s = gx_state();
    const bool first = g.vertices == 0;
    // Model coordinates have 12 fraction bits: 6144 becomes 1.5 and -2048 becomes -0.5.
    const float mx = x / 4096.0f, my = y / 4096.0f, mz = z / 4096.0f;
    widen(&g.model[0], mx, first);
    widen(&g.model[2], my, first);
    widen(&g.model[4], mz, first);
    widen(g.clip_x, v.x, first);
    widen(g.clip_y, v.y, first);
    widen(g.clip_w, v.w, first);
    // These two matrices are those of the frame's first vertex; later changes show up only in the
    // extreme record and the boxes.
    if (first) {
        g.first_position = s.position;
        g.projection = s.projection;
    }
    if (first || v.x > g.extreme_cx) {
        g.extreme_cx = v.x;
        g.extreme_w = v.w;
        g.extreme_model[0] = mx;
        g.extreme_model[1] = my;
        g.extreme_model[2] = mz;
        g.extreme_position = s.position;
    }
    ++g.vertices;

    const GxMatrix& m = s.position;
    const float key[6] = {m.m[0][0], m.m[1][1], m.m[2][2], m.m[3][0], m.m[3][1], m.m[3][2]};
    // The vertex is mapped without clipping, so points behind the near plane also widen the box
    // and can stretch it far beyond the viewport.
    const FrameVertex screen = gx_screen_map(v);
    const float sx = screen.x / 2, sy = screen.y / 2;  // console pixels
    for (int i = 0; i < g.box_count; ++i) {
        MatrixBox& b = g.boxes[i];
        // The comparison is bitwise: 0.0 and -0.0 count as different keys, and the slightest
        // change in scale or position starts a new box.
        if (std::memcmp(b.key, key, sizeof key) != 0) continue;
        ++b.vertices;
        b.x0 = std::min(b.x0, sx);
        b.y0 = std::min(b.y0, sy);
        b.x1 = std::max(b.x1, sx);
        b.y1 = std::max(b.y1, sy);
        return;
    }
    // When all 32 boxes are taken, vertices under a further matrix are missing from the boxes but
    // are already in the frame totals.
    if (g.box_count >= 32) return;
    MatrixBox& b = g.boxes[g.box_count++];
    std::memcpy(b.key, key, sizeof key);
    b.matrix = m;
    b.vertices = 1;
    b.x0 = b.x1 = sx;
    b.y0 = b.y1 = sy;
}

void gx_probe_frame_reset() {
    if (!gx_probe_switches().star_geo) return;
    StarGeo& g = star_geo();
    star_geo_report(g);
    // Saved before the assignment below wipes it. The number advances even for a frame that
    // printed nothing.
    const u32 frame = g.frame + 1;
    g = StarGeo{};
    g.frame = frame;
}

void gx_probe_frame_render() {
    const GxProbeSwitches& sw = gx_probe_switches();
    Probes& p = probes();
    // Counted before the early return, so the render number stays true whichever switches are on.
    // The first render is number 0.
    const u32 render = p.renders++;
    if (!sw.tri_log && sw.texpx <= 0 && !sw.tex_mips && !sw.mat_log && !sw.mtx_balance) return;
    int n = 0;
    // The list pointer is null for an empty frame, but n is then 0 and the loops over it do not
    // run.
    const FrameTriangle* t = raster_frame_triangles(&n);
    if (sw.tri_log && render == 0) tri_log(t, n);
    // The switch value is the render number to measure: 120 reports the 121st render. Number 0
    // cannot be chosen because 0 means off.
    if (sw.texpx > 0 && render == static_cast<u32>(sw.texpx)) texel_density(render, t, n);
    // Runs on renders 0, 300, 600 and so on.
    if (sw.tex_mips && render % 300 == 0) mip_census(render);
    // Printed on the first render that finds the switch on; setting the flag then stops further
    // collection in the command probe.
    if (sw.mat_log && !p.material.reported) {
        material_report();
        p.material.reported = true;
    }
    if (sw.mtx_balance) balance_frame();
    std::fflush(stdout);
}

void gx_probe_balance_report(std::FILE* out) {
    struct Named {
        const char* name;
        u32 opcode;
    };
    static const Named kNamed[25] = {
        {"MTX_MODE", 0x10},       {"MTX_PUSH", 0x11},     {"MTX_POP", 0x12},      {"MTX_STORE", 0x13},
        {"MTX_RESTORE", 0x14},    {"MTX_IDENTITY", 0x15}, {"MTX_LOAD_4x4", 0x16}, {"MTX_LOAD_4x3", 0x17},
        {"MTX_MULT_4x4", 0x18},   {"MTX_MULT_4x3", 0x19}, {"MTX_MULT_3x3", 0x1A}, {"MTX_SCALE", 0x1B},
        {"MTX_TRANS", 0x1C},      {"COLOR", 0x20},        {"NORMAL", 0x21},       {"TEXCOORD", 0x22},
        {"VTX_16", 0x23},         {"VTX_10", 0x24},       {"POLYGON_ATTR", 0x29}, {"TEXIMAGE_PARAM", 0x2A},
        {"PLTT_BASE", 0x2B},      {"BEGIN_VTXS", 0x40},   {"END_VTXS", 0x41},     {"SWAP_BUFFERS", 0x50},
        {"VIEWPORT", 0x60},
    };
    u32 port_writes = 0, fifo_words = 0, resets = 0;
    gx_command_census(nullptr, &port_writes, &fifo_words, nullptr, &resets, 0);
    const GxEngineSide& side = gx_side();
    std::fprintf(out, "[mtxbal] EXEC vs LATCH, whole run (%u port writes, %u fifo words, %u gx_reset)\n", port_writes, fifo_words,
                 resets);
    for (const Named& c : kNamed) {
        // Each opcode has its own port, four bytes apart: 0x19 gives 0x04000464.
        const u32 port = 0x04000400u + 4 * c.opcode;
        const u32 exec = side.op_count[c.opcode];
        const u32 value = latch(port);
        // The mark needs a nonzero latch, so a port that was only ever stored with 0 is not
        // flagged.
        std::fprintf(out, "[mtxbal]   %-15s %08x  exec %8u  latch %08x%s\n", c.name, port, exec, value,
                     exec == 0 && value != 0 ? "   <-- STORED, NEVER EXECUTED" : "");
    }
    std::fprintf(out, "[mtxbal] A NONZERO LATCH UNDER A ZERO EXEC IS A PLAIN STORE THAT NEVER REACHED THE ENGINE.\n");
    static const char* const kModes[4] = {"proj(0)", "pos(1)", "posvec(2)", "tex(3)"};
    for (int m = 0; m < 4; ++m)
        std::fprintf(out, "[mtxbal]   mode %-10s push %7u  pop %7u  store %7u  restore %7u\n", kModes[m], side.pushes[m],
                     side.pops[m], side.stores[m], side.restores[m]);
    std::fprintf(out, "[mtxbal] stack refusals (end of stack, Wyndlo sets GXSTAT bit 15): %u\n", side.stack_refusals);
    // Without the switch no comparison was made, and a line of zeros would look like a result.
    if (gx_probe_switches().gxstat_witness) {
        const GxStatWitness& w = gx_stat_witness();
        std::fprintf(out, "[mtxbal] GXSTAT witness at MTX_MULT: agree %u  DISAGREE %u  (worst: engine level %u, register said %u)\n",
                     w.agree, w.disagree, w.worst_level, w.worst_register);
    }
    int pos = 0, proj = 0;
    gx_stack_levels(&pos, &proj);
    const GxEngineState& s = gx_state();
    // A negative level is raised to 0 because it is printed as unsigned, where -1 would appear as
    // 4294967295.
    const int tex = s.texture_level < 0 ? 0 : s.texture_level;
    std::fprintf(out, "[mtxbal] GXSTAT now %08x  (bits 8..12 pos level, 13 proj level, 14 busy)\n",
                 static_cast<u32>(io_read(0x04000600, 4)));
    std::fprintf(out, "[mtxbal] final pos_sp=%u proj_sp=%u tex_sp=%u\n", static_cast<unsigned>(pos), static_cast<unsigned>(proj),
                 static_cast<unsigned>(tex));
}
