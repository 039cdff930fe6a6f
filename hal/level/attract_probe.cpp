// The attract probe (VORNAX_TITLE_ATTRACT_PROBE, a level; set but 0 counts as
// 1): one line per call with the title's state words, the timer arithmetic the
// attract mode relies on, the title's animation, model and pointer words, the
// save-record test, the touch tracker and the keys.
#include <cstdio>
#include <cstdlib>

#include "hal/level/title_probes.h"
#include "platform/env.h"
#include "src/framework/fx_math.h"

namespace {

int level() {
    static const int on = [] {
        const char* v = env_get("VORNAX_TITLE_ATTRACT_PROBE");
        if (!v) return 0;
        const long n = std::strtol(v, nullptr, 10);
        return n <= 0 ? 1 : int(n > 1000 ? 1000 : n);
    }();
    return on;
}

}  // namespace

void attract_probe(int frame, const char* label) {
    const int lv = level();
    if (lv == 0) return;
    if (!label) label = "";
    AttractProbeView v{};
    if (!attract_probe_view(&v)) {
        std::fprintf(stderr, "[attract] %s f%-4d NO SCENE GLOBAL\n", label, frame);
        return;
    }
    std::fprintf(stderr, "[attract] %s f%-4d s4=%d st=%d next=%d st4=%d mode=%d r4=%d", label, frame, v.s4, v.st, v.next,
                 v.st4, v.mode, v.r4);
    if (v.mode >= 0) {
        // The attract timer through the game's own division routines: the
        // mode's place in a 40-frame period and its 12-bit ratio to the period.
        const s32 m1 = Mod32(v.mode, 40);
        const s32 vr4 = m1 == 0 ? 0 : (m1 >= 1 && m1 <= 39) ? FxDiv(m1 << 12, 40 << 12) : 4096;
        std::fprintf(stderr, " m1=%d vr4=%d div1000_7=%d mod419_40=%d(want19)", m1, vr4, Div32(1000, 7), Mod32(419, 40));
    }
    if (v.anim)
        std::fprintf(stderr, " anim{f0=%d f4=%d f8=%d fc=%d f10=%u f12=%u f14=%d f18=%d}", v.anim_f0, v.anim_f4, v.anim_f8,
                     v.anim_fc, v.anim_f10, v.anim_f12, v.anim_f14, v.anim_f18);
    else
        std::fprintf(stderr, "  anim{NONE}");
    std::fprintf(stderr, "  e94=%d e98=%d e9c=%d", v.e94, v.e98, v.e9c);
    std::fprintf(stderr, "  fp=%d b0=%u b1=%u", v.fp, v.b0, v.b1);
    std::fprintf(stderr, "  p104fp=%d", v.p104fp);
    std::fprintf(stderr, "  mdl{fc=%d f0=%d f10=%u f12=%u}", v.mdl_fc, v.mdl_f0, v.mdl_f10, v.mdl_f12);
    if (v.save_reachable)
        std::fprintf(stderr, "  aebac=%d save{%u,%u,%u q4=%d}", v.aebac, v.save[0], v.save[1], v.save[2], v.q4);
    else
        std::fprintf(stderr, "  aebac=UNREACHABLE");
    std::fprintf(stderr, "  a130=%d c1da0=%d", v.a130, v.c1da0);
    if (lv >= 2) {
        std::fprintf(stderr, "  p130=%p o=%p w{%08x %08x %08x %08x %08x %08x}", v.p130, v.o, v.w[0], v.w[1], v.w[2], v.w[3],
                     v.w[4], v.w[5]);
        std::fprintf(stderr, " same_as{f4=%d 100=%d 104=%d 134=%d 40=%d}", v.same_f4, v.same_100, v.same_104, v.same_134,
                     v.same_40);
    }
    std::fprintf(stderr, "  trk{now=%u prev=%u rel=%d}", v.trk_now, v.trk_prev, v.trk_rel);
    std::fprintf(stderr, "  keys{%u,%u}", v.keys[0], v.keys[1]);
    std::fprintf(stderr, "\n");
}
