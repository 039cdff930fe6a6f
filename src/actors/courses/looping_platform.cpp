// The looping platform (RotatingUpDownPlatformUtm): the platform that runs its
// loop of ten points and tips over on part of each lap, its knock-away by the
// giant player and its burst, and the invisible sound copy that plays the
// machinery's sound and brings its two platforms back.
#include <cstdio>
#include <cstdlib>

#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/mesh_rider.h"
#include "src/actors/courses/course1_unit_b.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"

namespace {

// Lengths in fx32 carry 12 fraction bits, so 4096 is 1.0 and `20 * kWhole` is 81920, or 20.0.
constexpr fx32 kWhole = 4096;
constexpr fx32 kMeshScale = 409;  // 0.1
constexpr fx32 kProbeBelow = 20 * kWhole;
constexpr fx32 kPartnerRange = 160 * kWhole, kRespawnRange = 2000 * kWhole;
constexpr fx32 kMeshRange = 336 * kWhole, kMeshHeight = kWhole;
constexpr fx32 kPaddle = 160 * kWhole, kClipPad = 256 * kWhole, kLeastDepth = kWhole;
constexpr s16 kTiltStep = 0x2000;
constexpr u16 kFlightSpin = 0x2000;
constexpr u8 kShadowOpacity = 15;
constexpr u32 kMachinerySound = 141, kHitSound = 30, kBurstSound = 15, kBurstEffect = 187;
constexpr s8 kSecondVariantLevel = 7;
constexpr u16 kNoSpawnSlot = 0xFFFF;

using Platform = RotatingUpDownPlatformUtm;

// The variant's row of the module data; null when the build's tables give none.
const Vec3* loop_points(u32 variant) {
    // The table is flat, ten points to a variant: variant 2 starts at entry 20 and needs at least
    // 30 entries. The callers must test for null.
    const DataTable<const Vec3> t = data_table<const Vec3>("looping_platform.loop_points");
    return t.count >= (variant + 1) * kLoopingPlatformPoints ? &t[variant * kLoopingPlatformPoints] : nullptr;
}
fx32 speed_of(u32 variant) {
    // A variant with no entry gets speed 0, which leaves a platform standing where it is between
    // two points.
    const DataTable<const fx32> t = data_table<const fx32>("looping_platform.speeds");
    return variant < t.count ? t[variant] : 0;
}
struct ShadowSizes {
    fx32 leastClip, tiltSink, length, width;
};
ShadowSizes shadow_sizes(u32 variant) {
    const DataTable<const fx32> t = data_table<const fx32>("looping_platform.shadow_sizes");
    // Four values belong to each variant, so variant 1 reads entries 4 to 7. A table too short for
    // the whole row gives zeros.
    if (t.count < 4 * (variant + 1)) return {};
    const fx32* r = &t[4 * variant];
    return {r[0], r[1], r[2], r[3]};
}

fx32 mul_fx(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }
fx32 abs_fx(fx32 v) { return v < 0 ? -v : v; }

Vec3 rotated(const Vec3& point, const Matrix4x3& yaw) {
    Vec3 out;
    Vec3::MulMtx43(&point, &yaw, &out);
    return out;
}

Vec3 plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The ground 20.0 below the platform, or that height when there is none.
fx32 floor_below(Platform* p) {
    const Vec3 from{p->position.x, p->position.y - kProbeBelow, p->position.z};
    dBgCh_Gnd ground;
    dBgCh_Gnd::SetPos(&ground, &from, p);
    return dBgCh_Gnd::Check(&ground) ? ground.height : from.y;
}

// The model matrix from the three rotations and the position, and the
// collision matrix beside it.
void place(Platform* p) {
    // The two matrices share their rotation but not their scale: the model's translation is an
    // eighth of the world position, the collision's is the full value. The copy therefore comes
    // before the collision translation is written.
    Matrix4x3& m = p->ModelMatrix();
    MakeRotationMtxZYX(&m, p->rotation[0], p->rotation[1], p->rotation[2]);
    m.m[3][0] = p->position.x >> 3;
    m.m[3][1] = p->position.y >> 3;
    m.m[3][2] = p->position.z >> 3;
    p->clsnMatrix = m;
    p->clsnMatrix.m[3][0] = p->position.x;
    p->clsnMatrix.m[3][1] = p->position.y;
    p->clsnMatrix.m[3][2] = p->position.z;
}

void unregister(Platform* p) {
    // Both Burst and CleanupResources come through here, so the mesh may already be out when the
    // actor is cleaned up.
    if (dBgW::IsRegistered(&p->mesh)) dBgW::Unregister(&p->mesh);
}

// Whether `p` is still an actor of the copy's id (a partner taken out of the
// world, by a level part's unload, is no partner any more).
bool still_listed(const Platform* p, u16 id) {
    // The stored pointer is only compared with the listed actors and not read through, so it may
    // belong to an actor that is gone.
    for (dActor_c* a = dActor_c::FindWithActorId(id, nullptr); a; a = dActor_c::FindWithActorId(id, a))
        if (a == p) return true;
    return false;
}

void find_partners(Platform* copy) {
    const u16 id = kProfileRotatingUpDownPlatform;
    for (dActor_c* a = dActor_c::FindWithActorId(id, nullptr); a && !(copy->partner1 && copy->partner2);
         a = dActor_c::FindWithActorId(id, a)) {
        auto* p = static_cast<Platform*>(a);
        // The copy carries the same profile id as its platforms and lies at distance 0 from
        // itself, so without this test it would become its own partner. A partner already held
        // must not fill both places either.
        if (p == copy || p == copy->partner1.get() || p == copy->partner2.get()) continue;
        if (Vec3::HorzDist(&copy->position, &p->position) >= kPartnerRange) continue;
        if (!copy->partner1) copy->partner1 = p;
        else copy->partner2 = p;
    }
}

// Partners that left the world are dropped before the search, so a freed place can be filled in
// the same call. With fewer than two partners the sound still plays; it is held back only when
// both are found and hidden.
s32 sound_copy_behavior(Platform* copy) {
    if (copy->profileId == kProfileRotatingUpDownPlatform) {
        for (P32<Platform>* partner : {&copy->partner1, &copy->partner2})
            if (*partner && !still_listed(partner->get(), kProfileRotatingUpDownPlatform)) *partner = nullptr;
        if (!copy->partner1 || !copy->partner2) find_partners(copy);
        if (copy->partner1 && copy->partner2) {
            Platform* a = copy->partner1.get();
            Platform* b = copy->partner2.get();
            // Read before the respawns below, so the call that brings both platforms back still
            // returns without sound.
            const bool both_hidden = a->hidden && b->hidden;
            if (copy->actorFlags & kActorBeyondFar) {
                const auto* player = reinterpret_cast<const dActor_c*>(copy->ClosestPlayer());
                if (player && Vec3::Dist(&copy->position, &player->position) > kRespawnRange)
                    for (Platform* p : {a, b})
                        if (p->hidden) p->Respawn();
            }
            if (both_hidden) return 1;
        }
    }
    copy->soundHandle = Sound::PlayLoopingAt(copy->soundHandle, 3, kMachinerySound, &copy->cameraPosition.x, 0);
    return 1;
}

void update_shadow(Platform* p, const ShadowSizes& s) {
    const s16 tilt = s16(p->rotation[0]);
    const fx32 sine = abs_fx(sin_of(u16(tilt))), cosine = abs_fx(cos_of(u16(tilt)));
    Mtx43::LoadRotationY(&p->shadowMatrix, p->rotation[1]);
    // The shadow starts below the lowered edge of the tilted platform: at 45 degrees the sine is
    // about 0.707, which puts it some 113.1 under the centre, plus the variant's sink.
    const fx32 y = p->position.y - mul_fx(sine, kPaddle) - s.tiltSink;
    p->shadowMatrix.m[3][0] = p->position.x >> 3;
    p->shadowMatrix.m[3][1] = y >> 3;
    p->shadowMatrix.m[3][2] = p->position.z >> 3;
    fx32 depth = y - p->floorHeight;
    // The floor can lie at or above the lowered edge, so the depth is held to at least 1.0.
    if (depth < kLeastDepth) depth = kLeastDepth;
    p->clipHeightOffset = -depth / 2;
    // The clip sphere covers the shadow's depth as well as the platform. A depth of 100.0 gives
    // 356.0 if the variant's least is smaller; half of that, in the model's eighth scale, is
    // 22.25.
    const fx32 clip = depth + kClipPad > s.leastClip ? depth + kClipPad : s.leastClip;
    p->clipRadius = (clip / 2) >> 3;
    // The shadow narrows as the floor falls away: a depth of 128.0 takes 1.0 off the length and
    // off the half-extent that the cosine scales.
    const fx32 e = depth / 128;
    dBgActor_c::UpdateShadow(p, &p->shadow, &p->shadowMatrix, s.length - e, depth,
                             mul_fx(kPaddle - e, cosine) + s.width, kShadowOpacity);
}

}  // namespace

const BgActorFiles* looping_platform_files(u32 variant) {
    return bg_actor_variant_files<RotatingUpDownPlatformUtm_row>(variant);
}

s32 RotatingUpDownPlatformUtm::InitResources() {
    if (IsSoundCopy()) {
        actorFlags &= ~kActorNoDrawFar;
        dActor_c::SetClipRanges(this, 0, kWhole, 0, 0);
        return 1;
    }
    // The loop's points are offsets from the placed position, so it must be kept before `position`
    // moves to the start point.
    home = position;
    shadow.ShadowModel::InitCylinder();
    variant = profileId == kProfileRotatingUpDownPlatformScv ? 2
                 : game_level_words().current_level == kSecondVariantLevel ? 1
                                                                           : 0;
    // The low four bits can hold 0 to 15, so 10 to 15 have to be refused before they index the ten
    // points.
    step = u8(param & 0xF);
    if (step >= kLoopingPlatformPoints) {
        std::fprintf(stderr, "[looping platform] start point %u is past the loop's ten points: not built\n", step);
        return 0;
    }
    const Vec3* points = loop_points(variant);
    const BgActorFiles* files = looping_platform_files(variant);
    if (!points || !files) {
        static bool told = false;
        if (!told) std::fprintf(stderr, "[looping platform] this build's tables give no loop or files: not built\n");
        told = true;
        return 0;
    }
    // Only a platform starting at point 2 makes the sound copy; other start points make none.
    if (step == 2) {
        // The copy is made at once: its constructor reads the place now.
        Vec3 at = plus(home, points[0]);
        at.y += points[5].y;
        Actor::Spawn(kProfileRotatingUpDownPlatform, kLoopingPlatformSoundCopy, &at, nullptr, area, kNoSpawnSlot);
    }
    Matrix4x3 yaw;
    Mtx43::LoadRotationY(&yaw, rotation[1]);
    position = plus(home, rotated(points[step], yaw));

    void* data = SharedFilePtr::LoadBMD(files->model.get());
    if (!data) return 0;
    filesHeld |= 1;
    reinterpret_cast<Model*>(model)->Model::DoSetFile(data, 1, -1);
    // Fills the collision matrix that SetTransform reads below.
    place(this);
    if (!dBgActor_c_TakeMesh(this, files, kMeshScale, &filesHeld)) return 0;
    dBgW_KcMbg::SetTransform(&mesh, &clsnMatrix, s16(rotation[1]));
    mesh.SetCarryCallback(&MeshRider_CarryPointAndTurn);
    floorHeight = floor_below(this);
    // Flight and tilt overwrite the rotation, so Respawn needs these angles to return to the
    // placed ones.
    for (int i = 0; i < 3; ++i) spawnAngles[i] = s16(rotation[i]);
    return 1;
}

s32 RotatingUpDownPlatformUtm::CleanupResources() {
    if (IsSoundCopy()) return 1;
    // The mesh leaves the collision world before the files behind it are given back.
    unregister(this);
    dBgActor_c_ReleaseFiles(looping_platform_files(variant), &filesHeld);
    return 1;
}

s32 RotatingUpDownPlatformUtm::Behavior() {
    // A burst platform does nothing by itself; it waits for the sound copy to call Respawn.
    if (hidden) return 1;
    if (IsSoundCopy()) return sound_copy_behavior(this);
    // The spin is an angle passed through a pointer parameter, not an address. A nonzero answer
    // ends the call, so the loop is not followed meanwhile.
    if (megachar_probe(this, reinterpret_cast<void*>(uintptr_t(kFlightSpin)), nullptr, nullptr, nullptr)) return 1;
    const Vec3* points = loop_points(variant);
    if (!points) return 1;
    floorHeight = floor_below(this);

    Matrix4x3 yaw;
    Mtx43::LoadRotationY(&yaw, rotation[1]);
    const Vec3 point = rotated(points[step], yaw);
    const Vec3 previous = rotated(points[step == 0 ? kLoopingPlatformPoints - 1 : step - 1u], yaw);
    const Vec3 target = plus(home, point);
    // This points from the target to the platform, which is why the move below subtracts it.
    const Vec3 to_target{position.x - target.x, position.y - target.y, position.z - target.z};
    const Vec3 segment{point.x - previous.x, point.y - previous.y, point.z - previous.z};
    const fx32 remaining = Vec3::Len(&to_target);
    const fx32 length = Vec3::Len(&segment);

    // The tilt by the part of the segment covered (the whole step on a
    // segment of no length).
    const s64 covered = length > 0 ? (s64(length - remaining) << 12) / length : kWhole;
    // With 25.0 left of a 100.0 segment, 3072 is covered, and a step of 0x2000 adds 0x1800; the
    // 0x800 rounds to nearest. The distance was measured before this call's move.
    rotation[0] = u16(baseTilt + s16((covered * tiltStep + 0x800) >> 12));

    const fx32 speed = speed_of(variant);
    // A last stretch no longer than the speed snaps to the point, so the platform can't overshoot:
    // 10.0 at speed 4.0 goes 4.0, 4.0, then the final 2.0. After InitResources the platform
    // already stands on its target, so the first pass here just selects the next point.
    if (remaining > 0 && remaining > speed) {
        position.x -= fx32(s64(to_target.x) * speed / remaining);
        position.y -= fx32(s64(to_target.y) * speed / remaining);
        position.z -= fx32(s64(to_target.z) * speed / remaining);
    } else {
        const u8 reached = step;
        position = target;
        baseTilt = s16(baseTilt + tiltStep);
        if (++step >= kLoopingPlatformPoints) {
            step = 0;
            tiltStep = 0;
        } else {
            // The four segments from point 3 to point 7 each add 0x2000, an eighth of a turn. That
            // is half a turn a lap, kept in `baseTilt`, which wraps as s16.
            tiltStep = reached >= 3 && reached <= 6 ? kTiltStep : 0;
        }
    }
    place(this);

    u32 registered;
    if (profileId == kProfileRotatingUpDownPlatform) {
        update_shadow(this, shadow_sizes(variant));
        mesh.SetCullRange(kMeshRange);
        mesh.SetCullHeightOffset(kMeshHeight);
        registered = dBgActor_c::UpdateClsnByRange(this, kMeshRange, kMeshHeight);
    } else {
        registered = dBgActor_c::UpdateClsnByRange(this, 0, 0);
    }
    if (registered) dBgW_KcMbg::SetTransform(&mesh, &clsnMatrix, s16(rotation[1]));
    return 1;
}

s32 RotatingUpDownPlatformUtm::OnHitByMegaChar(Player* giant) {
    if (profileId == kProfileRotatingUpDownPlatformScv || IsSoundCopy() || hidden || tumble) return 0;
    if (giant) giant->AwardChainBonus();
    Sound::PlayBank3(kHitSound, &cameraPosition.x);
    dBgActor_c::KnockAwayByGiant(this, giant);
    // The yaw follows the flight direction. The loop's points are turned by this same angle, so
    // Respawn must restore it before the loop resumes.
    rotation[1] = motionAngle[1];
    return 0;
}

s32 RotatingUpDownPlatformUtm::Burst() {
    dPa_c::Spawn(kBurstEffect, position.x, position.y, position.z);
    SpawnSmokePuff(&position);
    Sound::PlayBank3(kBurstSound, &cameraPosition.x);
    // The files stay held, so Respawn has nothing to load. Clearing `tumble` lets a returned
    // platform be hit again.
    hidden = 1;
    tumble = 0;
    unregister(this);
    return 0;
}

void RotatingUpDownPlatformUtm::Respawn() {
    const Vec3* points = loop_points(variant);
    // The angles come first because the start point is turned by the restored yaw. The matrices
    // are not rebuilt here; the next Behavior call that reaches `place` does that.
    for (int i = 0; i < 3; ++i) rotation[i] = u16(spawnAngles[i]);
    hidden = 0;
    step = u8(param & 0xF);
    if (!points || step >= kLoopingPlatformPoints) return;
    Matrix4x3 yaw;
    Mtx43::LoadRotationY(&yaw, rotation[1]);
    position = plus(home, rotated(points[step], yaw));
}
