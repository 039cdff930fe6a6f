/*
 * Brings the stage's particle engine up, steps it once a frame, and prints traces that grow with
 * fx_trace_level. The check runs the manager's Init first; until that has left an engine, the step
 * returns without updating. Around the update, the step copies live emitters into plain views and
 * prints them, so the traces read the engine without changing it. Drawing is traced by a pair of
 * calls: the gate, before the particles are drawn, notes how long the frame's triangle list is,
 * and the report afterwards prints what was added past that point. File-level latches and counters
 * limit the repeated output.
 */
#include "hosting/seats/particle_tracker.h"

#include <cstdio>

#include "host/settings/env_switch.h"
#include "hosting/seats/particle_tracker_services.h"
#include "hosting/seats/traps.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx_engine.h"

namespace {

// Effect ids count from 0, so 0xDA (218) exists only when at least 219 effects were parsed; the
// check below tests for that.
constexpr u32 kPlayerDust = 0xDA;
constexpr int kMaxSystems = 64;

// Positions are fixed point with 12 fraction bits, so 4096 is 1.0 and 6144 prints as 1.5. The
// divisor is a double, which keeps the fraction.
double whole(s32 v) { return v / 4096.0; }

ParticleEngineView current_engine() {
    void* stage = stage_current();
    if (!stage) return {};
    return particle_engine_view(stage_particle_tracker(stage));
}

void print_bytes(const char* head, const u8* bytes, int count) {
    std::fputs(head, stdout);
    for (int i = 0; i < count; ++i) std::fprintf(stdout, " %02X", bytes[i]);
    std::fputc('\n', stdout);
}

// Level 1 prints only the totals; level 2 adds the textures and raw dumps of three effects.
// Effects without a record are left out of the totals, so both zero counts are out of with_record,
// not out of all effects.
void trace_definitions(const ParticleEngineView& e, int level) {
    u32 with_record = 0, zero_interval = 0, zero_rate = 0;
    for (u32 id = 0; id < e.effects; ++id) {
        const ParticleDefinitionView d = particle_definition(e.engine, id);
        if (!d.record) continue;
        ++with_record;
        if (d.interval == 0) ++zero_interval;
        if (d.rate == 0) ++zero_rate;
    }
    // An id past the end of the table gives an empty view, so this lookup needs no range check and
    // a missing record prints as interval 0.
    const ParticleDefinitionView dust = particle_definition(e.engine, kPlayerDust);
    std::fprintf(stdout,
                 "  [fx] definitions: %u with a record, %u of them with a ZERO emission interval; id 0xda (the Player's dust) interval=%u\n",
                 with_record, zero_interval, dust.record ? dust.interval : 0u);
    std::fprintf(stdout, "  [fx] rates: %u of %u definitions have rate 0\n", zero_rate, with_record);
    if (level < 2) return;
    std::fprintf(stdout, "  [fx] %u particle textures\n", e.textures);
    for (u32 i = 0; i < e.textures; ++i) {
        const ParticleTextureView t = particle_texture(e.engine, i);
        std::fprintf(stdout, "  [fx]   tex %u: texAddr=%05x palAddr=%05x fmt=%u %ux%u pltt=%04x  pal:", i, t.tex_addr,
                     t.pal_addr, t.format, t.width, t.height, t.pltt);
        for (u16 c : t.palette) std::fprintf(stdout, " %04X", c);
        std::fputc('\n', stdout);
    }
    for (u32 id : {0xDAu, 0x24u, 0xB3u}) {
        const ParticleDefinitionView d = particle_definition(e.engine, id);
        // The rate prints as -1 when there is no record, which tells a missing record from one
        // whose rate is 0.
        std::fprintf(stdout, "  [fx] def %02X: rec=%p rate=%d interval=%u\n", id, static_cast<const void*>(d.record),
                     d.record ? d.rate : -1, d.record ? d.interval : 0u);
        // An entry can exist while its record is null, so the two dumps are tested separately.
        if (d.entry) print_bytes("  [fx]   entry:", d.entry, 32);
        if (d.record) print_bytes("  [fx]   rec  :", d.record, 56);
    }
}

int g_frame;
// No count is negative, so starting at -1 makes the first traced frame print even with no
// particles alive.
int g_last_particles = -1;
int g_peak;
bool g_view_matrix_reported;
bool g_no_manager_reported;

// The level-3 render report: the list length the gate noted, whether it did,
// and its once latches.
u32 g_render_first;
// Set by the gate and cleared by the report, so one noted length serves one report at most.
bool g_render_noted;
bool g_matrix_state_reported;
bool g_after_draw_reported;
int g_added_renders;

u32 frame_list_length() {
    int n = 0;
    raster_frame_triangles(&n);
    return u32(n);
}

void report_triangle(const FrameTriangle& t) {
    const FrameVertex& a = t.v[0];
    const FrameVertex& b = t.v[1];
    const FrameVertex& c = t.v[2];
    const bool textured = t.pixels.get() != nullptr;
    std::fprintf(stdout,
                 "[fx]   tri a(%.1f,%.1f,%.3f w%.2f) b(%.1f,%.1f,%.3f) c(%.1f,%.1f,%.3f) col %08X alpha %u cull %u tex %s %dx%d\n",
                 a.x, a.y, a.depth, a.w, b.x, b.y, b.depth, c.x, c.y, c.depth, a.colour, t.alpha, t.face,
                 textured ? "yes" : "no", t.tex_width, t.tex_height);
    // Half the cross product of edges ab and ac; the sign gives the winding. Corners (0,0),
    // (10,0), (0,10) give 50, and swapping the last two gives -50. Exactly 0 means the corners lie
    // on one line.
    const double area = 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
    std::fprintf(stdout, "[fx]     signed area %.3f%s\n", area, area == 0.0 ? "  <-- DEGENERATE" : "");
    if (!textured) return;
    std::fprintf(stdout, "[fx]     texels(%08X):", t.teximage_param);
    const u32* texels = t.pixels.get();
    // A width or height of zero or less gives a count of 0, so the loop reads no texel.
    const long count = t.tex_width > 0 && t.tex_height > 0 ? long(t.tex_width) * t.tex_height : 0;
    int shown = 0;
    // Only texels with a non-zero top byte count as visible: 00FFFFFF is passed over, 01000000 is
    // printed. The scan stops after six, or runs through the whole texture when nothing is
    // visible.
    for (long i = 0; i < count && shown < 6; ++i)
        if (texels[i] >> 24) {
            std::fprintf(stdout, " %08X", texels[i]);
            ++shown;
        }
    if (shown == 0) std::fputs(" (all transparent)", stdout);
    std::fputc('\n', stdout);
}

}  // namespace

void particle_tracker_check() {
    void* stage = stage_current();
    if (!stage) {
        std::fputs("  [fx] NO STAGE: the particle tracker has no home, subsystem left down\n", stderr);
        return;
    }
    particle_seat_check();
    void* tracker = stage_particle_tracker(stage);
    void* global = game_particle_tracker_global();
    // A mismatch is only reported; the Init below still works on the stage's own tracker.
    if (global != tracker)
        std::fprintf(stderr, "  [fx] TRACKER GLOBAL MISMATCH: data_0209ee74 is %p, Stage+0x50 is %p\n", global, tracker);
    dPa_level_c_Init(tracker);
    particle_cached_words_refresh();
    // The view is taken after Init, because Init is what builds the engine it describes.
    const ParticleEngineView e = particle_engine_view(tracker);
    if (!e.up) {
        std::fputs("  [fx] Initialise left no engine at +4; the particle subsystem is down\n", stderr);
        return;
    }
    std::fprintf(stdout, "  [fx] particle subsystem up: engine %p, %d systems, %d particles, defs %p (%u effects, %u secondary)\n",
                 e.engine, e.systems, e.particles, e.definitions, e.effects, e.secondary);
    if (e.effects <= 218)
        std::fprintf(stderr, "  [fx] ONLY %u EFFECTS PARSED: the Player's dust is id 0xda, so the blob did not parse\n",
                     e.effects);
    const int level = fx_trace_level();
    if (level >= 1) trace_definitions(e, level);
}

// Either pointer may be null when the caller wants one count only. Without a stage or a running
// engine the counts are 0.
void particle_counts(int* systems, int* particles) {
    const ParticleEngineView e = current_engine();
    if (systems) *systems = e.up ? e.systems : 0;
    if (particles) *particles = e.up ? e.particles : 0;
}

void particle_step() {
    void* stage = stage_current();
    if (!stage) return;
    void* tracker = stage_particle_tracker(stage);
    ParticleEngineView e = particle_engine_view(tracker);
    if (!e.up) return;
    const int level = fx_trace_level();
    // Counts only frames in which the engine was up, whatever the trace level, so frame numbers
    // stay comparable when tracing is raised later.
    ++g_frame;
    if (level >= 2 && !g_view_matrix_reported) {
        g_view_matrix_reported = true;
        std::fputs("[fx] view matrix data_0209b3ec:", stdout);
        const s32* m = game_view_matrix();
        for (int i = 0; i < 12; ++i) std::fprintf(stdout, " %d", m ? m[i] : 0);
        std::fputc('\n', stdout);
    }
    // One buffer serves the dump before the update and the census after it; the second fill
    // overwrites the first. Emitters past the 64th are not copied.
    static ParticleSystemView systems[kMaxSystems];
    // This dump comes before the update, so it shows the state the update starts from, while the
    // census below shows its result.
    if (level >= 9) {
        const int n = particle_systems(e.engine, systems, kMaxSystems);
        for (int i = 0; i < n; ++i) {
            const ParticleSystemView& s = systems[i];
            std::fprintf(stdout, "[fx]   sys pos +0x20 %.1f %.1f %.1f (scene)\n", whole(s.pos[0]), whole(s.pos[1]),
                         whole(s.pos[2]));
            for (int p = 0; p < s.particle_count && p < 2; ++p)
                std::fprintf(stdout,
                             "[fx]     particle v8 %.1f %.1f %.1f  v14 %.1f %.1f %.1f  sum %.1f %.1f %.1f\n",
                             whole(s.base[p][0]), whole(s.base[p][1]), whole(s.base[p][2]), whole(s.offset[p][0]),
                             whole(s.offset[p][1]), whole(s.offset[p][2]), whole(s.base[p][0] + s.offset[p][0]),
                             whole(s.base[p][1] + s.offset[p][1]), whole(s.base[p][2] + s.offset[p][2]));
            std::fprintf(stdout, "[fx]   system %p interval=%u counter=%u pentry=%p (id %d) def=%p\n", s.system,
                         s.interval, s.counter, static_cast<const void*>(particle_definition(e.engine, s.id).entry),
                         s.id, static_cast<const void*>(particle_definition(e.engine, s.id).record));
        }
    }
    dPa_level_c_Update(tracker);
    // The view holds copied counts, so it is read again to pick up what the update changed.
    e = particle_engine_view(tracker);
    if (level >= 2) {
        const int n = particle_systems(e.engine, systems, kMaxSystems);
        // This total comes from the engine, while the lines below stop at 64, so it can exceed the
        // number of emitters listed.
        std::fprintf(stdout, "[fx] census f%d: %d systems\n", g_frame, e.systems);
        const s32* v = game_view_matrix();
        for (int i = 0; i < n; ++i) {
            const ParticleSystemView& s = systems[i];
            std::fprintf(stdout,
                         "[fx]   sys %p id=%d pos=(%.1f,%.1f,%.1f) prim=%d sec=%d | ctr=%u ival=%u thresh=%u f1c=%08X rate=%d acc=%d\n",
                         s.system, s.id, whole(s.pos[0]), whole(s.pos[1]), whole(s.pos[2]), s.primary, s.secondary,
                         s.counter, s.interval, s.threshold, s.flags1c, s.rate, s.accumulator);
            for (int p = 0; p < s.particle_count && p < 3; ++p) {
                s32 sum[3], view[3] = {0, 0, 0};
                for (int k = 0; k < 3; ++k) sum[k] = s.base[p][k] + s.offset[p][k];
                if (v)
                    for (int c = 0; c < 3; ++c) {
                        // Products of two 12-bit fractions carry 24 fraction bits, so the
                        // translation row is shifted up by 12 to match before adding. With x =
                        // 8192 (2.0), a scale of 4096 and a translation of 4096, the sum is
                        // 16777216 + 33554432, and the shift back gives 12288 (3.0). The 64-bit
                        // sum keeps large coordinates from overflowing.
                        s64 acc = static_cast<s64>(v[9 + c]) << 12;
                        for (int k = 0; k < 3; ++k) acc += static_cast<s64>(sum[k]) * v[k * 3 + c];
                        view[c] = static_cast<s32>(acc >> 12);
                    }
                std::fprintf(stdout,
                             "[fx]     p base=(%.1f,%.1f,%.1f) off=(%.1f,%.1f,%.1f) sum=(%.1f,%.1f,%.1f) view=(%.1f,%.1f,%.1f)\n",
                             whole(s.base[p][0]), whole(s.base[p][1]), whole(s.base[p][2]), whole(s.offset[p][0]),
                             whole(s.offset[p][1]), whole(s.offset[p][2]), whole(sum[0]), whole(sum[1]), whole(sum[2]),
                             whole(view[0]), whole(view[1]), whole(view[2]));
            }
        }
    }
    if (level >= 1) {
        if (e.particles > g_peak) g_peak = e.particles;
        // Prints when the particle count changed, and on every 30th frame so that a steady count
        // still shows up. The peak was raised just before, so it includes this frame.
        if (e.particles != g_last_particles || g_frame % 30 == 0)
            std::fprintf(stdout, "[fx] frame %d: %d systems live, %d particles live (peak %d)\n", g_frame, e.systems,
                         e.particles, g_peak);
        g_last_particles = e.particles;
    }
}

// Returns whether the particles should be drawn. The switch is looked up once and kept, so
// changing it during a run has no effect; when it is set, no list length is noted and the report
// stays silent.
bool particle_render_gate() {
    static const bool off = switch_present("VORNAX_NO_FX_RENDER");
    if (off) return false;
    void* stage = stage_current();
    // A missing engine is reported once but does not close the gate.
    if (stage && !g_no_manager_reported && !particle_engine_view(stage_particle_tracker(stage)).up) {
        g_no_manager_reported = true;
        std::fputs("[k2render] phase 5 reached with the Stage's particle tracker up and no manager (the old host copy skipped this frame)\n",
                   stderr);
    }
    if (fx_trace_level() >= 3) {
        // Must be taken before the particles are drawn: triangles from this index on are what the
        // report treats as theirs.
        g_render_first = frame_list_length();
        g_render_noted = true;
        if (!g_matrix_state_reported) {
            g_matrix_state_reported = true;
            const GxEngineState& gx = gx_state();
            const GxMatrix& pos = gx.position;
            const GxMatrix& proj = gx.projection;
            std::fprintf(stdout, "[fx] at particle time MTX_MODE = %d (0 proj, 1 pos, 2 pos+vec, 3 tex)\n",
                         gx.matrix_mode);
            std::fprintf(stdout, "[fx]   pos  row3 %.1f %.1f %.1f\n", pos.m[3][0], pos.m[3][1], pos.m[3][2]);
            // Row 0's scale terms and row 3's depth terms: what tells a
            // perspective projection (row 3 about 0 0 c 0) from an orthographic
            // one (row 3 ending in 1).
            std::fprintf(stdout, "[fx]   proj row0 %.3f %.3f  row3 %.1f %.1f\n", proj.m[0][0], proj.m[0][1],
                         proj.m[3][2], proj.m[3][3]);
        }
    }
    return true;
}

void particle_render_report() {
    if (fx_trace_level() < 3 || !g_render_noted) return;
    // Cleared before the early returns below, so a frame that added nothing cannot leave an old
    // length for a later report.
    g_render_noted = false;
    int n = 0;
    const FrameTriangle* list = raster_frame_triangles(&n);
    const u32 first = g_render_first;
    // Also protects the unsigned subtraction below, which would wrap if the list were shorter than
    // noted. Leaving here uses up none of the six reports.
    if (!list || u32(n) <= first) return;
    const u32 added = u32(n) - first;
    if (!g_after_draw_reported) {
        g_after_draw_reported = true;
        const GxEngineState& gx = gx_state();
        std::fprintf(stdout,
                     "[fx] AFTER a real particle draw: mode %d, pos row3 %.1f %.1f %.1f  (billboard should be about 0 -15 -108)\n",
                     gx.matrix_mode, gx.position.m[3][0], gx.position.m[3][1], gx.position.m[3][2]);
    }
    if (g_added_renders >= 6) return;
    ++g_added_renders;
    std::fprintf(stdout, "[fx] RenderAll added %u triangles:\n", added);
    // Starts at the noted index: with 100 triangles before and 105 after, added is 5 and entries
    // 100 to 102 are printed.
    for (u32 i = 0; i < added && i < 3; ++i) report_triangle(list[first + i]);
    std::fflush(stdout);
}

// Lets the matrix prints and the six triangle reports happen again. The frame count and the peak
// run on.
void particle_render_report_reset() {
    g_render_noted = false;
    g_matrix_state_reported = false;
    g_after_draw_reported = false;
    g_added_renders = 0;
}
