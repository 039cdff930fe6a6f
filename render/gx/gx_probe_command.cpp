// The command probes: after every executed command, the star trap, the matrix
// log, the GXSTAT witness, the material tables and the light counters.
#include <cstdio>

#include "platform/call_stack.h"
#include "qvo/io/io.h"
#include "render/gx/gx_engine.h"
#include "render/gx/gx_probes.h"
#include "render/gx/gx_services.h"

namespace {

// A missing word, or a null list, reads as 0, so callers may ask for more words than the command
// carried.
u32 word_at(const u32* w, int n, int i) { return w && i < n ? w[i] : 0; }

// max must not exceed the 24 slots of frames; the callers pass 24 and 16.
void print_stack(const char* prefix, std::size_t max) {
    void* frames[24];
    const std::size_t n = call_stack_capture(frames, max, 2);
    std::fputs(prefix, stderr);
    for (std::size_t i = 0; i < n; ++i) std::fprintf(stderr, " %p", frames[i]);
    std::fputc('\n', stderr);
}

// Looks at the position matrix as the command left it. Each hit uses up one unit of the switch's
// count, and at 0 the trap goes quiet.
void star_trap(GxProbeSwitches& sw, u32 opcode, const u32* w, int n) {
    const GxEngineState& s = gx_state();
    const float a = s.position.m[0][0], c = s.position.m[2][2];
    if (!(a > 10.0f && c > 1.4f && c < 1.55f)) return;
    --sw.star_trap;
    std::fprintf(stderr, "[startrap] cmd %02x mode %d -> pos diag %.4f %.4f %.4f | raw", opcode, s.matrix_mode, a,
                 s.position.m[1][1], c);
    for (int i = 0; i < n; ++i) std::fprintf(stderr, " %08x(%d)", w[i], static_cast<s32>(w[i]));
    std::fputc('\n', stderr);
    print_stack("[startrap]   from", 24);
    std::fflush(stderr);
}

// Only matrix mode 0 is logged unless mtx_log_all is set; commands skipped for their mode do not
// use up the count.
void matrix_log(GxProbeSwitches& sw, u32 opcode, const u32* w, int n) {
    const int mode = gx_state().matrix_mode;
    if (sw.mtx_log < 1 || (mode != 0 && !sw.mtx_log_all)) return;
    --sw.mtx_log;
    // Parameter words by opcode: 16 for the 4x4 forms, 9 for the 3x3 form, 12 for the remaining
    // 0x17 and 0x19.
    const int count = opcode == 0x16 || opcode == 0x18 ? 16 : opcode == 0x1A ? 9 : 12;
    std::fprintf(stderr, "[mtx] mode%d cmd %02x", mode, opcode);
    for (int i = 0; i < count; ++i) std::fprintf(stderr, " %d", static_cast<s32>(word_at(w, n, i)));
    std::fputc('\n', stderr);
    print_stack("[mtx]   from", 16);
    std::fflush(stderr);
}

// Compares the engine's own stack levels with the ones the status register reports.
void witness() {
    GxStatWitness& wt = gx_stat_witness();
    const u32 reg = static_cast<u32>(io_read(0x04000600, 4));
    const GxEngineState& s = gx_state();
    // The levels are clamped to what the register fields can hold, five bits and one bit, so an
    // engine level of 32 is compared as 31.
    const u32 pos = static_cast<u32>(s.position_level < 0 ? 0 : s.position_level > 31 ? 31 : s.position_level);
    const u32 proj = static_cast<u32>(s.projection_level < 0 ? 0 : s.projection_level > 1 ? 1 : s.projection_level);
    // A register value of 0x2300 reads as position level 3 and projection level 1.
    const u32 reg_pos = (reg >> 8) & 0x1F, reg_proj = (reg >> 13) & 1;
    if (reg_pos == pos && reg_proj == proj) {
        ++wt.agree;
        return;
    }
    ++wt.disagree;
    // Worst means the deepest engine level that disagreed, not the widest gap. The any flag lets a
    // first mismatch at level 0 be recorded.
    if (!wt.any || pos > wt.worst_level) {
        wt.any = true;
        wt.worst_level = pos;
        wt.worst_register = reg_pos;
    }
}

// Keeps distinct words in order of arrival. A seventeenth distinct word is dropped, so a count of
// 16 can mean 16 or more.
void add_word(u32* table, u32& count, u32 word) {
    for (u32 i = 0; i < count; ++i)
        if (table[i] == word) return;
    if (count < 16) table[count++] = word;
}

void material(u32 opcode, u32 w0) {
    GxMaterialLog& m = gx_material_log();
    // Once the report is printed the tables stay frozen.
    if (m.reported) return;
    switch (opcode) {
    case 0x29: add_word(m.attr, m.attr_count, w0); break;
    case 0x30: add_word(m.dif_amb, m.dif_amb_count, w0); break;
    case 0x31: add_word(m.spe_emi, m.spe_emi_count, w0); break;
    case 0x21: {
        // A normal is credited to the attribute word the engine holds now; if that word is not in
        // the table, it goes to the untabled count.
        const u32 attr = gx_state().polygon_attr;
        for (u32 i = 0; i < m.attr_count; ++i)
            if (m.attr[i] == attr) {
                ++m.attr_normals[i];
                return;
            }
        ++m.untabled_normals;
        break;
    }
    default: break;
    }
}

// The probes of one command that a switch or the light counts want.
[[gnu::noinline]] void probe_command(GxProbeSwitches& sw, u32 opcode, const u32* words, int count) {
    if (smoothmotion_replaying()) return;  // a replayed command was probed when it ran
    GxMaterialLog& m = gx_material_log();
    // Light commands are counted without any switch, which is why gx_probe_command lets them past
    // its early return.
    if (opcode == 0x32) ++m.light_vectors;
    if (opcode == 0x33) ++m.light_colors;
    if (sw.star_trap > 0 && opcode >= 0x10 && opcode <= 0x1C) star_trap(sw, opcode, words, count);
    if (sw.mtx_log >= 1 && opcode >= 0x16 && opcode <= 0x1A) matrix_log(sw, opcode, words, count);
    if (sw.gxstat_witness && opcode >= 0x18 && opcode <= 0x1A) witness();
    if (sw.mat_log) material(opcode, word_at(words, count, 0));
}

}  // namespace

void gx_probe_command(u32 opcode, const u32* words, int count) {
    // Every command of every model passes here: without a probe switched on
    // only the light commands are counted. The switches are read once; a
    // reload reads them again into the same record.
    static GxProbeSwitches& sw = gx_probe_switches();
    const bool light = opcode == 0x32 || opcode == 0x33;
    if (!light && sw.star_trap <= 0 && sw.mtx_log < 1 && !sw.gxstat_witness && !sw.mat_log) return;
    probe_command(sw, opcode, words, count);
}
