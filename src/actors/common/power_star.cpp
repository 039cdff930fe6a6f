#include "src/actors/common/power_star.h"

#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/common/star_services.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"

struct SharedWaterSurface {
    fx32 height;
};
VX_IMAGE_BAND_OBJECT(SharedWaterSurface, vornax_band_shared_water_surface, 16);
VX_IMAGE_BAND_START(shared_water_surface_start) { vornax_band_shared_water_surface.height = fx32(0x80000000u); }

fx32& shared_water_surface() { return vornax_band_shared_water_surface.height; }

namespace {

constexpr u32 kSteepFloorEntry = 11;

constexpr fx32 kFallAccel = -5632, kFallTerminal = -0x20000;
constexpr fx32 kHopTerminal = -0x32000;
constexpr s32 kHopFrames = 50;
constexpr fx32 kAboveMarker = 0xC8000;  // 200.0
constexpr fx32 kApexHigh = 0x190000, kApexLevel17 = 0x64000, kApexLevel11Star3 = 0x46000;
constexpr fx32 kAppearSpeed = 0x20000, kSettleSpeed = 0x18000, kSettleSpeedLevel11Star3 = 0x10000;
constexpr fx32 kRiseTurn = -0x1FFFF, kSettleTurn = -0x17FFF;
constexpr fx32 kBoundsXZ = 0x13880000, kBoundsTop = kWorldTop;  // 80000.0
constexpr fx32 kProbeAbove = 0x32000, kProbeDepth = 0x3E8000;
constexpr fx32 kGlowAbove = 0xD000;
constexpr fx32 kLooseSpeed = 0x20000, kVsThrowSpeed = 0xC000;
constexpr fx32 kBounceSpeed = 0xC000, kBounceUp = 0x17000, kBounceUpFloating = 0xE000, kSafeHop = 0xC8000;
constexpr fx32 kFarPlayer = 0x4AFFFF;
constexpr fx32 kWaterProbeAbove = 0xA0000, kFloatDepth = 0x3C000;
constexpr fx32 kFloatAccel = -0x700, kFloatTerminal = -0x10000;
constexpr fx32 kBobSpeed = 0x10000;
constexpr u32 kLandSound = 85, kTrailEffect = 276;
constexpr u16 kWaterDry = 0x10, kWaterFloating = 0x20;
constexpr s16 kLooseDelay = 15;
constexpr s32 kNoGround = 0x7FFFFFFF;
constexpr u16 kProfileSoundObject = 359;
constexpr u32 kFlightSoundParam = 6;
constexpr u32 kAppearSound = 87, kShowSound = 84;
constexpr u32 kGlowEffect = 275;
constexpr u16 kSettleCameraStep = 470;
constexpr u16 kNoSlot = 0xFFFF;
constexpr u8 kCylinderOff = 0x1;

bool versus() { return game_level_words().versus_mode != 0; }
bool level11_star3(const PowerStar* s) { return game_current_level() == 11 && s->starId == 3; }

void cylinder_on(PowerStar* s, bool on) { PowerStar::SetCylinderOn(s, on); }

Vec3 above_marker(const dActor_c* marker) {
    return {marker->position.x, marker->position.y + kAboveMarker, marker->position.z};
}

// The steep-floor threshold: a floor whose normal's y is below it is steep
// (entry 11 of the ground-normal thresholds); 0 without them.
fx32 steep_floor_threshold() {
    const u16* thresholds = data_binding<const u16>("ground.normal_thresholds");
    return thresholds ? fx32(thresholds[kSteepFloorEntry]) : 0;
}

}  // namespace

// The player number of the player holding a star (the fanfare of a held
// silver star is that player's); 0xFF when no player holds it.
u8 actor_held_player_no(dActor_c* actor) {
    if (!actor || (actor->profileId != kProfileStar && actor->profileId != kProfileSilverStarActor)) return 0xFF;
    const dActor_c* holder = static_cast<PowerStar*>(actor)->holder.get();
    if (!holder || holder->profileId != kPlayerProfile) return 0xFF;
    return static_cast<const Player*>(holder)->mPlayerNo;
}

void PowerStar::SetFallParams(PowerStar* s) {
    s->gravity = kFallAccel;
    s->terminalVelocity = kFallTerminal;
}

void PowerStar::StopMotion(dActor_c* a) {
    a->horzSpeed = 0;
    a->velocity.y = 0;
    a->gravity = 0;
    a->terminalVelocity = 0;
}

// n frames climb to the apex and the rest fall from it; the acceleration is
// the one that spends h over those n frames. A target very far above or below
// leaves n at 0 by the integer division: it is taken as 1, so the hop is a
// steep one and never a division by zero.
void PowerStar::JumpTo(PowerStar* s, const Vec3* target, fx32 h) {
    const s64 dy = target->y >= s->position.y ? s64(target->y) - s->position.y : s64(s->position.y) - target->y;
    const s64 root_h = Sqrt64(u64(h < 0 ? 0 : h));
    const s64 root_all = Sqrt64(u64((h < 0 ? 0 : h) + dy));
    s64 n = root_all + root_h ? kHopFrames * root_h / (root_all + root_h) : 0;
    if (n < 1) n = 1;
    const s64 accel = -2 * s64(h) / (n * n);
    const s64 magnitude = accel < 0 ? -accel : accel;
    s->gravity = fx32(accel);
    s->velocity.y = fx32(target->y < s->position.y ? magnitude * (n + 1) : magnitude * (kHopFrames - n));
    s->terminalVelocity = kHopTerminal;
    s->horzSpeed = Vec3::HorzDist(&s->position, target) / kHopFrames;
    s->motionAngle[1] = u16(cstd::atan2(target->x - s->position.x, target->z - s->position.z));
}

dActor_c* PowerStar::LiveMarker(PowerStar* s) {
    if (!s->markerId) return nullptr;
    dActor_c* m = dActor_c::FindWithUniqueId(s->markerId);
    return m && !m->shouldBeKilled ? m : nullptr;
}

dActor_c* PowerStar::FindMarker(PowerStar* s) {
    if (dActor_c* linked = LiveMarker(s)) return linked;
    const bool waits = s->homeState == kStarWaitMarker;
    for (dActor_c* m = dActor_c::FindWithActorId(kProfileStarMarker, nullptr); m;
         m = dActor_c::FindWithActorId(kProfileStarMarker, m)) {
        StarMarkerFields f{};
        if (m->shouldBeKilled || !star_marker_fields(m, &f)) continue;
        if (*f.starNumber != s->starId || (*f.mode != 0) != waits) continue;
        s->markerId = m->serialId;
        dActor_c::LinkTarget(m, s);
        return m;
    }
    return nullptr;
}

bool PowerStar::InBounds(const PowerStar* s) {
    const Vec3& p = s->position;
    return p.x >= -kBoundsXZ && p.x <= kBoundsXZ && p.z >= -kBoundsXZ && p.z <= kBoundsXZ && p.y >= s->killY &&
           p.y <= kBoundsTop;
}

void PowerStar::CheckOutOfBounds(PowerStar* s) {
    if (!InBounds(s)) ReturnHome(s);
}

void PowerStar::ReturnHome(PowerStar* s) {
    dActor_c* marker = LiveMarker(s);
    if (!marker) {
        s->MarkForDestruction();
        return;
    }
    if (s->homeState == kStarWaitMarker) {
        dBgCh_Actr::TeleportOwner(&s->checker, &s->spawnPos);
        s->state = s->homeState;
        StopMotion(s);
        cylinder_on(s, false);
        s->starFlags = u16((s->starFlags & ~(kStarVisible | kStarWaterMask)) | kStarNotYet);
        StarMarkerFields f{};
        if (!(marker->param & kMarkerKeepsStar) && star_marker_fields(marker, &f)) {
            *f.collector = nullptr;
            *f.flags = u8((*f.flags | kMarkerShown) & ~kMarkerRelease);
        }
    } else if (s->starFlags & kStarBackToMarker) {
        ReturnToMarker(s, marker);
    } else {
        dBgCh_Actr::TeleportOwner(&s->checker, &s->spawnPos);
        s->state = s->homeState;
        s->velocity.y = kLooseSpeed;
        SetFallParams(s);
        s->delayCounter = kLooseDelay;
    }
}

void PowerStar::ReturnToMarker(PowerStar* s, dActor_c* marker) {
    s->starFlags &= u16(~kStarWaterMask);
    dBgCh_Actr::TeleportOwner(&s->checker, &marker->position);
    StarMarkerFields f{};
    const bool fields = star_marker_fields(marker, &f);
    if (fields && *f.mode == kMarkerModeStartState) {
        s->state = s->homeState = *f.startState;
        if (s->state == kStarIdle) StopMotion(s);
        return;
    }
    if (fields) *f.flags = u8((*f.flags | kMarkerShown) & ~kMarkerRelease);
    cylinder_on(s, false);
    s->state = kStarWaitMarker;
    s->starFlags = u16((s->starFlags & ~kStarVisible) | kStarNotYet);
}

void PowerStar::SetCylinderOn(PowerStar* s, bool on) {
    if (on) s->cylinder.kind &= ~u32(kCylinderOff);
    else s->cylinder.kind |= kCylinderOff;
}

void PowerStar::SetFreeze(PowerStar* s) {
    s->actorFlags |= kStarFreeze;
    actor_flag_mask() |= kStarFreeze;
}
void PowerStar::ClearFreeze() { actor_flag_mask() &= ~kStarFreeze; }
bool PowerStar::Frozen() { return (actor_flag_mask() & kStarFreeze) != 0; }

void PowerStar::ProbeGround(PowerStar* s) {
    dBgCh_Gnd ground;
    Vec3 from = s->position;
    from.y += kProbeAbove;
    dBgCh_Gnd::SetPos(&ground, &from, s);
    ground.searchRange = kProbeDepth;
    s->groundY = dBgCh_Gnd::Check(&ground) ? ground.height : kNoGround;
}

void PowerStar::SpawnFlightSound(PowerStar* s) {
    if (s->flightSoundLatch != kFlightSoundArmed) return;
    if (Actor::Spawn(kProfileSoundObject, kFlightSoundParam, &s->position, s->rotation, s->area, kNoSlot))
        s->flightSoundLatch = kFlightSoundSpawned;
}

void PowerStar::TakeTrackSlot(PowerStar* s) {
    const s8 level = game_current_level();
    if (level == 5 && s->starId == 5) return;
    if (level == 22 && s->starId == 4 && game_level_words().current_entrance != 4) return;
    if (!(level == 22 && s->starId == 4) && s->lookMode == 0 && s->kind != 2 && s->kind != 4) return;
    SlotTable12::TakeForStar(s);
}

void PowerStar::UpdateGlow(PowerStar* s) {
    s->glowFx = dPa_c::SpawnOrMove(s->glowFx, kGlowEffect, s->position.x, s->position.y + kGlowAbove, s->position.z,
                                   nullptr, nullptr);
}

void PowerStar::UpdateTrail(PowerStar* s) {
    if (!s->trailTimer) return;
    if (--s->trailTimer == 0) {
        s->trailFx = 0;
        return;
    }
    s->trailFx = dPa_c::SpawnOrMove(s->trailFx, kTrailEffect, s->position.x, s->position.y + kGlowAbove, s->position.z,
                                    nullptr, nullptr);
}

namespace {
u32 floor_attribute(const PowerStar* s) { return (s->checker.sphere.floor.clps.low >> 19) & 0x1F; }
u16 yaw_from_to(const Vec3& from, const Vec3& to) { return u16(cstd::atan2(to.x - from.x, to.z - from.z)); }
bool floating(const PowerStar* s) { return (s->starFlags & kStarWaterMask) == kWaterFloating; }
}  // namespace

void PowerStar::Land(PowerStar* s) {
    if (s->starFlags & kStarNotYet) {
        s->starFlags &= u16(~kStarNotYet);
        s->delayCounter = 0;
    }
    Sound::PlayBank3(kLandSound, &s->cameraPosition.x);
    s->horzSpeed = kBounceSpeed;
    s->velocity.y = floating(s) ? kBounceUpFloating : kBounceUp;
    const u32 attribute = floor_attribute(s);
    if (attribute == 1 || attribute == 9) {
        JumpTo(s, &s->safePos, kSafeHop);
        return;
    }
    if (attribute == 4 || attribute == 5) {
        ReturnHome(s);
        return;
    }
    SetFallParams(s);
    s->safePos = s->position;
    Player* closest = s->ClosestPlayer();
    if (!closest) return;
    const ClosestPlayerCache& cache = closest_player_cache();
    const dActor_c* near = reinterpret_cast<const dActor_c*>(closest);
    if (cache.closestDist > kFarPlayer) {
        const dActor_c* far = cache.farthest ? reinterpret_cast<const dActor_c*>(cache.farthest.get()) : near;
        s->motionAngle[1] = yaw_from_to(s->position, far->position);
        return;
    }
    u16 yaw = yaw_from_to(near->position, s->position);
    const bool steep = s->groundNormal.y < steep_floor_threshold() ||
                       (game_current_level() == 29 && s->checker.sphere.floor.clps.GetField12() == 5);
    if (steep) yaw = u16(yaw + 0x8000);
    s->motionAngle[1] = yaw;
}

void PowerStar::CheckWater(PowerStar* s) {
    const u16 water = s->starFlags & kStarWaterMask;
    if (water == kWaterFloating) {
        if (shared_water_surface() < s->position.y + kFloatDepth) {
            s->starFlags &= u16(~kStarWaterMask);
            SetFallParams(s);
            s->checker.SetFlag2();
        }
        return;
    }
    if (water != kWaterDry && !s->checker.sphere.floor.clps.GetFlag20()) return;
    if (water == 0) {
        s->starFlags = u16((s->starFlags & ~kStarWaterMask) | kWaterDry);
        s->position.y = s->prevPosition.y;
        s->checker.state &= ~(kActrOnGround | kActrLanded);
        s->checker.ClearFlag2();
    }
    dBgCh_Gnd ground;
    Vec3 from = s->position;
    from.y += kWaterProbeAbove;
    dBgCh_Gnd::SetPos(&ground, &from, s);
    if (!dBgCh_Gnd::Check(&ground) || !ground.info.clps.GetFlag20()) return;
    s->waterY = ground.height;
    shared_water_surface() = ground.height;
    if (ground.height < s->position.y + kFloatDepth) return;
    s->gravity = kFloatAccel;
    s->terminalVelocity = kFloatTerminal;
    s->starFlags = u16((s->starFlags & ~kStarWaterMask) | kWaterFloating);
    s->horzSpeed = kBounceSpeed;
    s->velocity.y = 0;
}

// ---- The rows that bring a star out and to its place ----

s32 PowerStar::StateAppear(PowerStar* s) {
    dActor_c* marker = nullptr;
    if (s->starId != 0) {
        marker = FindMarker(s);
        if (!marker) {
            s->MarkForDestruction();
            return 1;
        }
    }
    SetFreeze(s);
    s->cameraStep = 0;
    Sound::PlayBank3(kAppearSound, &s->cameraPosition.x);
    s->velocity.y = kAppearSpeed;
    SetFallParams(s);
    if (s->kind != 4) {
        s->state = kStarRise;
    } else if (marker && Vec3::HorzDist(&s->position, &marker->position) != 0) {
        s->state = kStarFlyToMarker;
        const fx32 apex = game_current_level() == 17 ? kApexLevel17 : level11_star3(s) ? kApexLevel11Star3 : kApexHigh;
        const Vec3 target = above_marker(marker);
        JumpTo(s, &target, apex);
    } else {
        s->velocity.y = kSettleSpeed;
        s->state = kStarSettle;
    }
    TakeTrackSlot(s);
    SpawnFlightSound(s);
    ProbeGround(s);
    return 1;
}

namespace {
void flight_tail(PowerStar* s) {
    PowerStar::UpdateGlow(s);
    PowerStar::SpawnFlightSound(s);
    PowerStar::ProbeGround(s);
}
}  // namespace

s32 PowerStar::StateRise(PowerStar* s) {
    if (s->velocity.y < kRiseTurn) {
        dActor_c* marker = FindMarker(s);
        if (marker && Vec3::HorzDist(&s->position, &marker->position) != 0) {
            const Vec3 target = above_marker(marker);
            JumpTo(s, &target, kApexHigh);
            s->state = kStarFlyToMarker;
        } else {
            s->velocity.y = kSettleSpeed;
            s->state = kStarSettle;
        }
    }
    flight_tail(s);
    return 1;
}

s32 PowerStar::StateFlyToMarker(PowerStar* s) {
    dActor_c* marker = FindMarker(s);
    if (!marker) {
        s->MarkForDestruction();
        return 1;
    }
    if (Vec3::HorzDist(&s->position, &marker->position) < s->horzSpeed) {
        s->position = above_marker(marker);
        s->horzSpeed = 0;
        s->velocity.y = level11_star3(s) ? kSettleSpeedLevel11Star3 : kSettleSpeed;
        SetFallParams(s);
        s->state = kStarSettle;
    }
    flight_tail(s);
    return 1;
}

s32 PowerStar::StateSettle(PowerStar* s) {
    if (s->velocity.y < kSettleTurn) {
        StopMotion(s);
        cylinder_on(s, true);
    } else if (s->gravity != 0) {
        SpawnFlightSound(s);
    } else {
        s->state = kStarIdle;
        s->cameraStep = kSettleCameraStep;
    }
    UpdateGlow(s);
    ProbeGround(s);
    return 1;
}

s32 PowerStar::StateIdle(PowerStar* s) {
    if (s->kind == 6) {
        StepVersusStar(s);
        return 1;
    }
    if (s->profileId == kProfileSilverStarActor) {
        if (s->position.y <= s->spawnPos.y) {
            s->position.y = s->spawnPos.y;
            s->velocity.y = kBobSpeed;
        }
    } else {
        ArmFlightSound(s);
    }
    CheckTouched(s);
    return 1;
}

s32 PowerStar::StateLoose(PowerStar* s) {
    CheckOutOfBounds(s);
    s->prevPosition.y = s->position.y;
    const bool wall = s->UpdateBgCheck(&s->checker, 2) != 0;
    if (wall) s->motionAngle[1] = dActor_c::ReflectAngle(s->wallNormal.x, s->wallNormal.z, s->motionAngle[1]);
    CheckWater(s);
    if (s->checker.state & kActrLanded) {
        Land(s);
    } else if (s->checker.state & kActrOnGround) {
        s->motionAngle[1] = dActor_c::ReflectAngle(s->groundNormal.x, s->groundNormal.z, s->motionAngle[1]);
        s->velocity.y = floating(s) ? kBounceUpFloating : kBounceUp;
    }
    if (s->delayCounter != 0) {
        --s->delayCounter;
    } else if (!(s->starFlags & kStarNotYet)) {
        CheckTouched(s);
    }
    ProbeGround(s);
    UpdateTrail(s);
    return 1;
}

s32 PowerStar::StateWaitMarker(PowerStar* s) {
    dActor_c* marker = LiveMarker(s);
    if (!marker) {
        FindMarker(s);
        return 1;
    }
    StarMarkerFields f{};
    if (!star_marker_fields(marker, &f)) return 1;
    if (!(s->starFlags & kStarVisible)) {
        if (s->starId == vs_star_order_current() && *f.delayTimer == 0) {
            s->starFlags |= kStarVisible;
            TakeTrackSlot(s);
            Sound::PlayBank3(kShowSound, &s->cameraPosition.x);
        }
        return 1;
    }
    if (!(*f.flags & kMarkerRelease)) return 1;
    s->state = kStarLoose;
    s->delayCounter = kLooseDelay;
    s->starFlags &= u16(~kStarNotYet);
    s->velocity.y = kLooseSpeed;
    SetFallParams(s);
    cylinder_on(s, true);
    if (versus() && f.collector->get()) {
        s->starFlags |= kStarNotYet;
        s->horzSpeed = kVsThrowSpeed;
        const Player* holder = f.collector->get();
        s->motionAngle[1] = u16(GetPlayerRecordAngle(holder->mPlayerNo) - 0x8000);
    }
    return 1;
}
