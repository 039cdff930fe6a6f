// The per-pass player lines of self-test runs: the player's place, speed,
// state, body and animation with a hash of its body model's bones, the clip
// line of the first three frames, and the watched head words whenever they
// changed.
#include <cstdio>

#include "hal/boot/cartridge_main.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/selftest/selftest.h"
#include "host/frame/selftest/selftest_services.h"

namespace {

constexpr u32 kFnvBasis = 0x811C9DC5u;
constexpr u32 kFnvPrime = 0x01000193u;
constexpr int kBoneBytes = 768;

double units(s32 fx) { return fx / 4096.0; }

u32 bones_hash(const u8* bones) {
    u32 h = kFnvBasis;
    for (int i = 0; bones && i < kBoneBytes; ++i) h = (h ^ bones[i]) * kFnvPrime;
    return h;
}

bool g_head_seen = false;
u32 g_head[4] = {};

}  // namespace

u32 selftest_bones_hash(const u8* bones) { return bones_hash(bones); }

void selftest_player_lines(FramePass& pass) {
    StartupState& s = pass.state;
    const int f = int(frame_crosscheck_read(s32(s.frame), "opening-gate"));
    SelftestPlayerView v{};
    if (s.player && selftest_player_view(s.player, &v))
        std::fprintf(stderr, "[f%03d] pos=(%.1f,%.1f,%.1f) spd=%d st=%08x mag=%d body=%u anim(len=%u fl=%u cur=%.1f) bones=%08x path=%x\n",
                     f, units(v.x), units(v.y), units(v.z), v.speed, v.state_word, v.mag, v.body, v.anim_length,
                     v.anim_flags, units(v.anim_frame), bones_hash(v.bones), v.path);
    SelftestClipView c{};
    if (f >= 0 && f <= 2 && selftest_clip_view(&c))
        std::fprintf(stderr, "[clip] minZ=%d maxZ=%d p0=(%d,%d,%d) cam nf=(%d,%d,%d)\n", c.min_z, c.max_z, c.p0[0],
                     c.p0[1], c.p0[2], c.camera[0], c.camera[1], c.camera[2]);
    u32 head[4];
    if (head_watch_words(head)) {
        const bool changed = !g_head_seen || head[0] != g_head[0] || head[1] != g_head[1] || head[2] != g_head[2] ||
                             head[3] != g_head[3];
        if (changed && g_head_seen)
            std::fprintf(stderr, "[head] f%03d %08x %08x %08x %08x\n", f, head[0], head[1], head[2], head[3]);
        g_head_seen = true;
        for (int i = 0; i < 4; ++i) g_head[i] = head[i];
    }
}
