/*
 * Blows a jet of flame segments in alternating on and off phases and burns players who touch it.
 * InitResources chains the segment points out from the nozzle and gives each a cylinder; Behavior
 * then grows or shrinks count, which decides how many segments are checked for hits, fed with
 * flames and registered. Hits are read first, then cleared, and only then are the cylinders
 * registered again, so each call handles the touches of the previous registration.
 */
#include "src/actors/courses/flamethrower.h"

#include "hosting/romdata/game_data.h"
#include "src/framework/actor_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr u32 kWaveSegments = 9;
constexpr u8 kFullCount = 11, kWaveFullCount = 8;
constexpr u32 kCylinderFlags = 0x200002, kNoAttack = 0;
constexpr u32 kHiddenFlag = 0x8;
constexpr u32 kSecondLook = 255;
constexpr u16 kProfilePlayer = 191;
constexpr u32 kSoundKind = 3;
constexpr fx32 kEmitterAbove = 50 * 4096;
constexpr fx32 kWaveHeight = -170 * 4096;
constexpr u16 kWaveStep = 0x2000;
constexpr s32 kRadiusPerSize = 20, kHeightPerSize = 40;

// The module's tables by segment; a zero where the build gives none.
fx32 segment_length(u32 i) {
    const DataTable<const fx32> t = data_table<const fx32>("flamethrower.segment_lengths");
    return i < t.count ? t[i] : 0;
}
u16 segment_size(u32 i) {
    const DataTable<const u16> t = data_table<const u16>("flamethrower.segment_sizes");
    return i < t.count ? t[i] : 0;
}
u16 segment_scale(u32 i) {
    const DataTable<const u16> t = data_table<const u16>("flamethrower.segment_scales");
    return i < t.count ? t[i] : 0;
}

bool wave_level() { return game_current_level() == kFlamethrowerWaveLevel; }
bool second_look(const Flamethrower* f) { return (f->param & 0xFF) == kSecondLook; }

// The product needs 64 bits: 4096 times the wave's 170.0 is 2852126720, beyond a signed 32-bit
// value.
fx32 mul_fx(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

// The rotation of the nozzle and the first `n` points: each the one before
// (the nozzle for the first) plus the rotation of (0, 0, length).
void place_points(Flamethrower* f, u32 n) {
    MakeRotationMtxZYX(&f->rotationMatrix, f->rotation[0], f->rotation[1], f->rotation[2]);
    // With the translation cleared, the matrix only turns each step. Unrotated, lengths of 10.0
    // and 20.0 put the points 10.0 and 30.0 ahead of the nozzle.
    f->rotationMatrix.m[3][0] = f->rotationMatrix.m[3][1] = f->rotationMatrix.m[3][2] = 0;
    Vec3 from = f->position;
    for (u32 i = 0; i < n; ++i) {
        const Vec3 along{0, 0, segment_length(i)};
        Vec3 step;
        Vec3::MulMtx43(&along, &f->rotationMatrix, &step);
        Vec3::AddOut(&from, &step, &f->points[i]);
        from = f->points[i];
    }
}

void burn_toucher(const dCc_c& c) {
    if (!c.hitFlags) return;
    dActor_c* who = dActor_c::FindWithUniqueId(c.hitOwnerId);
    if (who && who->profileId == kProfilePlayer) static_cast<Player*>(who)->TryBurnState();
}

void feed_flames(const Flamethrower* f, u32 i) {
    const Vec3& p = f->points[i];
    const fx32 y = p.y + kEmitterAbove;
    const s16 size = s16(segment_size(i)), scale = s16(segment_scale(i));
    if (second_look(f)) {
        dPa_c::KeepScaledEmitter81(p.x, y, p.z, size, 0);
        dPa_c::KeepScaledEmitter82(p.x, y, p.z, size, scale);
    } else {
        dPa_c::KeepScaledEmitter79(p.x, y, p.z, size, 0);
        dPa_c::KeepScaledEmitter80(p.x, y, p.z, size, scale);
    }
}

}  // namespace

u32 flamethrower_segments() { return wave_level() ? kWaveSegments : kFlameSegments; }
u8 flamethrower_full_count() { return wave_level() ? kWaveFullCount : kFullCount; }

s32 Flamethrower::InitResources() {
    const u32 n = flamethrower_segments();
    place_points(this, n);
    for (u32 i = 0; i < n; ++i) {
        const fx32 size = segment_size(i);
        const Vec3 none{0, 0, 0};
        dCcAcPos_c::InitWithOwner(&segments[i], this, &none, size * kRadiusPerSize, size * kHeightPerSize,
                                  kCylinderFlags, kNoAttack);
        segments[i].position = points[i];
    }
    return 1;
}

s32 Flamethrower::Behavior() {
    if (phase == kFlamethrowerOff) {
        if (count) --count;
        if (--timer <= 0) {
            phase = kFlamethrowerOn;
            timer = kFlamethrowerPhaseFrames;
        }
    } else {
        // The limit is one below the segment count, so 12 segments light at most 11, and the wave
        // level's 9 at most 8.
        if (count < flamethrower_full_count()) ++count;
        if (--timer <= 0) {
            phase = kFlamethrowerOff;
            timer = kFlamethrowerPhaseFrames;
        }
    }
    // Tied to count and not to phase, so the sound lasts while the jet dies down.
    if (count) loopSound = Sound::PlayLoopingAt(loopSound, kSoundKind, kFlamethrowerSound, &cameraPosition.x, 0);
    // A hidden jet keeps its timing and sound but burns nobody and feeds no flames.
    if (actorFlags & kHiddenFlag) return 1;

    const bool wave = wave_level();
    // Outside the wave level, a second-look nozzle keeps the points InitResources gave it.
    if (wave || !second_look(this)) {
        place_points(this, count);
        for (u32 i = 0; i < count; ++i) {
            // The height replaces what the rotation gave: segment 2 is at 0x4000, a quarter turn,
            // so 170.0 below the nozzle, and segment 6 is 170.0 above.
            if (wave) points[i].y = position.y + mul_fx(sin_of(u16(i * kWaveStep)), kWaveHeight);
            segments[i].position = points[i];
        }
    }
    for (u32 i = 0; i < count; ++i) {
        burn_toucher(segments[i]);
        feed_flames(this, i);
    }
    // Every cylinder is cleared, not just the lit ones, so a segment that went out cannot bring an
    // old hit back when it relights.
    for (dCcAcPos_c& c : segments) dCc_c::ClearHits(&c);
    for (u32 i = 0; i < count; ++i) dCc_c::Register(&segments[i]);
    return 1;
}
