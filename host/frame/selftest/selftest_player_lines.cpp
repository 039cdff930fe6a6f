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

// The standard 32-bit FNV-1a start value and prime.
constexpr u32 kFnvBasis = 0x811C9DC5u;
constexpr u32 kFnvPrime = 0x01000193u;
// bones_hash reads this many bytes from any non-null pointer, so the buffer must be at least this
// long.
constexpr int kBoneBytes = 768;

// Fixed point with 12 fraction bits: 6144 becomes 1.5.
double units(s32 fx) { return fx / 4096.0; }

// Null bones skip the loop and give the bare basis, which prints as 811c9dc5.
u32 bones_hash(const u8* bones) {
    u32 h = kFnvBasis;
    for (int i = 0; bones && i < kBoneBytes; ++i) h = (h ^ bones[i]) * kFnvPrime;
    return h;
}

// False until the first reading, which has nothing to be compared with.
bool g_head_seen = false;
u32 g_head[4] = {};

// The tracked ambient sounds: the smallest listener value from frame 1 on and
// its frame.
constexpr int kTrackedSounds = 16;
// One entry per actor pointer; entries are not removed during a run.
struct TrackedSound {
    const void* actor;
    u32 id;
    s32 range;
    s32 min_listener;
    int min_frame;
};
TrackedSound g_sounds[kTrackedSounds];
int g_sound_count = 0;

// Relies on the returned count staying within the capacity passed, since it bounds the walk over
// `views`.
void ambient_track(int f) {
    AmbientSoundView views[kTrackedSounds];
    const int n = ambient_sound_views(views, kTrackedSounds);
    for (int i = 0; i < n; ++i) {
        const AmbientSoundView& v = views[i];
        if (f == 1 || f == 2)
            std::fprintf(stderr, "[amb] id=%u fl=%08x area=%d pos=(%d,%d,%d) vp=(%d,%d,%d) b4=%d b8=%d bc=%d c0=%d r=%d\n",
                         v.id, v.flags, v.area, v.pos[0], v.pos[1], v.pos[2], v.vp[0], v.vp[1], v.vp[2], v.b4, v.b8,
                         v.bc, v.c0, v.range);
        if (f < 1) continue;
        TrackedSound* t = nullptr;
        for (int k = 0; k < g_sound_count; ++k)
            if (g_sounds[k].actor == v.actor) t = &g_sounds[k];
        if (!t) {
            // With the table full, new actors are passed over while those already in it keep
            // updating.
            if (g_sound_count >= kTrackedSounds) continue;
            t = &g_sounds[g_sound_count++];
            *t = TrackedSound{v.actor, v.id, v.range, v.listener, f};
        } else if (v.listener < t->min_listener) {
            // The strict comparison keeps the earliest frame on which the minimum was reached.
            t->min_listener = v.listener;
            t->min_frame = f;
        }
        // Refreshed on every sighting, so ambient_min_report compares the minimum with the latest
        // range, not the one in force at that frame.
        t->range = v.range;
    }
}

}  // namespace

u32 selftest_bones_hash(const u8* bones) { return bones_hash(bones); }

// Call once per pass: the ambient minimum and the head comparison both build on what earlier
// passes stored.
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
    ambient_track(f);
    u32 head[4];
    if (head_watch_words(head)) {
        const bool changed = !g_head_seen || head[0] != g_head[0] || head[1] != g_head[1] || head[2] != g_head[2] ||
                             head[3] != g_head[3];
        // The first successful reading only fills g_head; lines start with the first difference
        // after it.
        if (changed && g_head_seen)
            std::fprintf(stderr, "[head] f%03d %08x %08x %08x %08x\n", f, head[0], head[1], head[2], head[3]);
        g_head_seen = true;
        for (int i = 0; i < 4; ++i) g_head[i] = head[i];
    }
}

// Prints what ambient_track has gathered so far, so it belongs after the last pass. A minimum
// equal to the range counts as in range.
void ambient_min_report() {
    for (int k = 0; k < g_sound_count; ++k) {
        const TrackedSound& t = g_sounds[k];
        std::fprintf(stderr, "[amb-min] id=%u min listener %d at f%d, range %d: %s\n", t.id, t.min_listener, t.min_frame,
                     t.range, t.min_listener <= t.range ? "IN-RANGE" : "never-in-range");
    }
}
