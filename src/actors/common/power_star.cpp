/*
 * Moves a collectable star through its states, from its appearance to rest or to bouncing loose. A
 * star that appears rises, flies to its marker, settles and idles; one that waits at a marker is
 * shown, released and then bounces about in StateLoose. The marker is found by star number and
 * remembered by id, and losing it destroys the star in several paths. Gravity, terminal velocity
 * and the water bits are set by whichever step last took over the motion, so each change of motion
 * has to set them again. The functions at the end hand the star's fields to other modules.
 */
#include "src/actors/common/power_star.h"

#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/common/star_services.h"
#include "src/actors/enemy/enemy_services.h"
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
// The lowest value an fx32 can hold, so until a probe writes a real surface, CheckWater finds it
// below a floating star and ends the floating.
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

void cylinder_on(PowerStar* s, bool on) { s->SetCylinderOn(on); }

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
    // Both profiles accepted above are PowerStar objects, which is what makes this cast valid.
    const dActor_c* holder = static_cast<PowerStar*>(actor)->holder.get();
    if (!holder || holder->profileId != kPlayerProfile) return 0xFF;
    return static_cast<const Player*>(holder)->mPlayerNo;
}

// Puts ordinary falling back after JumpTo, StopMotion or floating has replaced it. The vertical
// speed is left alone, so callers set that themselves.
void PowerStar::SetFallParams() {
    gravity = kFallAccel;
    terminalVelocity = kFallTerminal;
}

// The zero gravity left here is also a signal: StateSettle reads it on its next tick to tell that
// the star has stopped.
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
void PowerStar::JumpTo(const Vec3* target, fx32 h) {
    const s64 dy = target->y >= position.y ? s64(target->y) - position.y : s64(position.y) - target->y;
    // The two legs of the hop are h and h + dy, and fall time goes with the square root of height,
    // so the 50 frames are shared in that ratio. With a level target and h = 400.0, both roots are
    // 1280 and n = 50 * 1280 / 2560 = 25.
    const s64 root_h = Sqrt64(u64(h < 0 ? 0 : h));
    const s64 root_all = Sqrt64(u64((h < 0 ? 0 : h) + dy));
    s64 n = root_all + root_h ? kHopFrames * root_h / (root_all + root_h) : 0;
    if (n < 1) n = 1;
    const s64 accel = -2 * s64(h) / (n * n);
    const s64 magnitude = accel < 0 ? -accel : accel;
    gravity = fx32(accel);
    // n belongs to the shorter leg, h. For a target below, that leg is the climb; for one level or
    // above it is the fall, and the climb takes the other 50 - n frames. In the level example the
    // acceleration is -5242 and the launch speed 5242 * 25 = 131050.
    velocity.y = fx32(target->y < position.y ? magnitude * (n + 1) : magnitude * (kHopFrames - n));
    terminalVelocity = kHopTerminal;
    horzSpeed = Vec3::HorzDist(&position, target) / kHopFrames;
    motionAngle[1] = u16(cstd::atan2(target->x - position.x, target->z - position.z));
}

// Id 0 means no marker, and one about to be destroyed counts as gone. Looking it up by id each
// time avoids keeping a pointer to an actor that may have been removed.
dActor_c* PowerStar::LiveMarker() {
    if (!markerId) return nullptr;
    dActor_c* m = dActor_c::FindWithUniqueId(markerId);
    return m && !m->shouldBeKilled ? m : nullptr;
}

// Prefers the remembered marker, else scans for one with this star's number. A star whose home is
// the waiting state matches only markers with a non-zero mode, and other stars only those with
// mode 0. A match is stored in markerId, so later calls skip the scan while it lives.
dActor_c* PowerStar::FindMarker() {
    if (dActor_c* linked = LiveMarker()) return linked;
    const bool waits = homeState == kStarWaitMarker;
    for (dActor_c* m = dActor_c::FindWithActorId(kProfileStarMarker, nullptr); m;
         m = dActor_c::FindWithActorId(kProfileStarMarker, m)) {
        StarMarkerFields f{};
        if (m->shouldBeKilled || !star_marker_fields(m, &f)) continue;
        if (*f.starNumber != starId || (*f.mode != 0) != waits) continue;
        markerId = m->serialId;
        dActor_c::LinkTarget(m, this);
        return m;
    }
    return nullptr;
}

bool PowerStar::InBounds() const {
    const Vec3& p = position;
    return p.x >= -kBoundsXZ && p.x <= kBoundsXZ && p.z >= -kBoundsXZ && p.z <= kBoundsXZ && p.y >= killY &&
           p.y <= kBoundsTop;
}

// StateLoose carries on with the rest of its frame after this, whether or not the star was sent
// home.
void PowerStar::CheckOutOfBounds() {
    if (!InBounds()) ReturnHome();
}

void PowerStar::ReturnHome() {
    dActor_c* marker = LiveMarker();
    if (!marker) {
        MarkForDestruction();
        return;
    }
    // A star that waits goes back unseen and untouchable, and StateWaitMarker decides when to show
    // it again.
    if (homeState == kStarWaitMarker) {
        dBgCh_Actr::TeleportOwner(&checker, &spawnPos);
        state = homeState;
        StopMotion(this);
        cylinder_on(this, false);
        starFlags = u16((starFlags & ~(kStarVisible | kStarWaterMask)) | kStarNotYet);
        StarMarkerFields f{};
        // The release flag has to be cleared along with the collector, else StateWaitMarker would
        // let the star loose again as soon as it is visible.
        if (!(marker->param & kMarkerKeepsStar) && star_marker_fields(marker, &f)) {
            *f.collector = nullptr;
            *f.flags = u8((*f.flags | kMarkerShown) & ~kMarkerRelease);
        }
    } else if (starFlags & kStarBackToMarker) {
        ReturnToMarker(marker);
    } else {
        // The remaining case launches the star upward again from its spawn point, with 15 frames
        // in which StateLoose doesn't test for a touch.
        dBgCh_Actr::TeleportOwner(&checker, &spawnPos);
        state = homeState;
        velocity.y = kLooseSpeed;
        SetFallParams();
        delayCounter = kLooseDelay;
    }
}

void PowerStar::ReturnToMarker(dActor_c* marker) {
    starFlags &= u16(~kStarWaterMask);
    dBgCh_Actr::TeleportOwner(&checker, &marker->position);
    StarMarkerFields f{};
    const bool fields = star_marker_fields(marker, &f);
    if (fields && *f.mode == kMarkerModeStartState) {
        // In this mode the marker names the state to resume, and it becomes the star's home as
        // well, so the next ReturnHome follows the new value.
        state = homeState = *f.startState;
        if (state == kStarIdle) StopMotion(this);
        return;
    }
    if (fields) *f.flags = u8((*f.flags | kMarkerShown) & ~kMarkerRelease);
    cylinder_on(this, false);
    state = kStarWaitMarker;
    starFlags = u16((starFlags & ~kStarVisible) | kStarNotYet);
}

void PowerStar::SetCylinderOn(bool on) {
    if (on) cylinder.kind &= ~u32(kCylinderOff);
    else cylinder.kind |= kCylinderOff;
}

// Sets the bit in the star's own flags and in the shared mask. ClearFreeze clears only the mask
// and Frozen reads only the mask, so the star's own bit stays set after a release.
void PowerStar::SetFreeze() {
    actorFlags |= kStarFreeze;
    actor_flag_mask() |= kStarFreeze;
}
void PowerStar::ClearFreeze() { actor_flag_mask() &= ~kStarFreeze; }
bool PowerStar::Frozen() { return (actor_flag_mask() & kStarFreeze) != 0; }

void PowerStar::ProbeGround() {
    dBgCh_Gnd ground;
    Vec3 from = position;
    from.y += kProbeAbove;
    dBgCh_Gnd::SetPos(&ground, &from, this);
    ground.searchRange = kProbeDepth;
    // The probe starts 50.0 above the star and searches 1000.0. When it finds nothing, the largest
    // fx32 marks that there is no ground.
    groundY = dBgCh_Gnd::Check(&ground) ? ground.height : kNoGround;
}

void PowerStar::SpawnFlightSound() {
    // The latch changes only when the spawn succeeds, so a failed spawn is tried again on the next
    // call, and a successful one isn't repeated while the latch stays spawned.
    if (flightSoundLatch != kFlightSoundArmed) return;
    if (Actor::Spawn(kProfileSoundObject, kFlightSoundParam, &position, rotation, area, kNoSlot))
        flightSoundLatch = kFlightSoundSpawned;
}

void PowerStar::TakeTrackSlot() {
    const s8 level = game_current_level();
    if (level == 5 && starId == 5) return;
    if (level == 22 && starId == 4 && game_level_words().current_entrance != 4) return;
    // Star 4 of level 22, once past the entrance test above, takes a slot regardless. Other stars
    // need a non-zero lookMode or kind 2 or 4.
    if (!(level == 22 && starId == 4) && lookMode == 0 && kind != 2 && kind != 4) return;
    SlotTable12::TakeForStar(this);
}

void PowerStar::UpdateGlow() {
    glowFx = dPa_c::SpawnOrMove(glowFx, kGlowEffect, position.x, position.y + kGlowAbove, position.z,
                                   nullptr, nullptr);
}

void PowerStar::UpdateTrail() {
    if (!trailTimer) return;
    // The frame that reaches 0 only forgets the handle, so a timer of 3 gives two frames of trail.
    if (--trailTimer == 0) {
        trailFx = 0;
        return;
    }
    trailFx = dPa_c::SpawnOrMove(trailFx, kTrailEffect, position.x, position.y + kGlowAbove, position.z,
                                    nullptr, nullptr);
}

namespace {
// The attribute is bits 19 to 23 of the word: a low word of 0x200000 gives 4, which Land answers
// with ReturnHome.
u32 floor_attribute(const PowerStar* s) { return (s->checker.sphere.floor.clps.low >> 19) & 0x1F; }
u16 yaw_from_to(const Vec3& from, const Vec3& to) { return u16(cstd::atan2(to.x - from.x, to.z - from.z)); }
bool floating(const PowerStar* s) { return (s->starFlags & kStarWaterMask) == kWaterFloating; }
}  // namespace

// Runs on the frame the star touches down, as StateLoose calls it. It gives the default bounce
// first, which the special floors below may replace, then picks a heading from where the players
// are.
void PowerStar::Land() {
    // The first landing ends the untouchable time at once: StateLoose tests for a touch later in
    // this same frame.
    if (starFlags & kStarNotYet) {
        starFlags &= u16(~kStarNotYet);
        delayCounter = 0;
    }
    Sound::PlayBank3(kLandSound, &cameraPosition.x);
    horzSpeed = kBounceSpeed;
    velocity.y = floating(this) ? kBounceUpFloating : kBounceUp;
    const u32 attribute = floor_attribute(this);
    if (attribute == 1 || attribute == 9) {
        // safePos is stored only further down, so it holds the last landing on an ordinary floor,
        // and the star hops back there with a 200.0 arc.
        JumpTo(&safePos, kSafeHop);
        return;
    }
    if (attribute == 4 || attribute == 5) {
        ReturnHome();
        return;
    }
    SetFallParams();
    safePos = position;
    Player* closest = ClosestPlayer();
    if (!closest) return;
    const ClosestPlayerCache& cache = closest_player_cache();
    const dActor_c* near = reinterpret_cast<const dActor_c*>(closest);
    // With even the closest player about 1200.0 or more away, the star heads for the farthest one,
    // or for the closest if no farthest is recorded. Nearer than that, it bounces away from the
    // closest player.
    if (cache.closestDist > kFarPlayer) {
        const dActor_c* far = cache.farthest ? reinterpret_cast<const dActor_c*>(cache.farthest.get()) : near;
        motionAngle[1] = yaw_from_to(position, far->position);
        return;
    }
    u16 yaw = yaw_from_to(near->position, position);
    // On a steep floor the heading is turned by half a circle, toward the player. Without the
    // threshold table the limit is 0, so only a normal pointing downward counts as steep.
    const bool steep = groundNormal.y < steep_floor_threshold() ||
                       (game_current_level() == 29 && checker.sphere.floor.clps.GetField12() == 5);
    if (steep) yaw = u16(yaw + 0x8000);
    motionAngle[1] = yaw;
}

// The water bits have three values: 0 before contact, kWaterDry once a flagged floor has been
// touched, and kWaterFloating when deep enough to float. StateLoose calls this before it looks at
// the ground bits, so contact with water can cancel a landing.
void PowerStar::CheckWater() {
    const u16 water = starFlags & kStarWaterMask;
    if (water == kWaterFloating) {
        // The test uses the surface shared by all stars, not this star's own waterY. Floating ends
        // once the surface is less than 60.0 above the star's position.
        if (shared_water_surface() < position.y + kFloatDepth) {
            starFlags &= u16(~kStarWaterMask);
            SetFallParams();
            checker.SetFlag2();
        }
        return;
    }
    if (water != kWaterDry && !checker.sphere.floor.clps.GetFlag20()) return;
    // First contact undoes this frame's vertical step and clears the ground bits, so StateLoose
    // neither lands nor bounces the star on the water's surface.
    if (water == 0) {
        starFlags = u16((starFlags & ~kStarWaterMask) | kWaterDry);
        position.y = prevPosition.y;
        checker.state &= ~(kActrOnGround | kActrLanded);
        checker.ClearFlag2();
    }
    dBgCh_Gnd ground;
    Vec3 from = position;
    from.y += kWaterProbeAbove;
    dBgCh_Gnd::SetPos(&ground, &from, this);
    if (!dBgCh_Gnd::Check(&ground) || !ground.info.clps.GetFlag20()) return;
    waterY = ground.height;
    shared_water_surface() = ground.height;
    // Not deep enough yet, so the state stays as it is and the probe repeats next frame. With the
    // surface at 100.0, a star at 50.0 goes on sinking, while one at 40.0 starts to float.
    if (ground.height < position.y + kFloatDepth) return;
    gravity = kFloatAccel;
    terminalVelocity = kFloatTerminal;
    starFlags = u16((starFlags & ~kStarWaterMask) | kWaterFloating);
    horzSpeed = kBounceSpeed;
    velocity.y = 0;
}

// ---- The rows that bring a star out and to its place ----

s32 PowerStar::StateAppear() {
    dActor_c* marker = nullptr;
    // Star 0 may appear without a marker; for other numbers a missing marker destroys the star
    // before any freeze, sound or motion begins.
    if (starId != 0) {
        marker = FindMarker();
        if (!marker) {
            MarkForDestruction();
            return 1;
        }
    }
    SetFreeze();
    cameraStep = 0;
    Sound::PlayBank3(kAppearSound, &cameraPosition.x);
    velocity.y = kAppearSpeed;
    SetFallParams();
    if (kind != 4) {
        // Only kind 4 skips the rise and goes straight to its marker or to settling.
        state = kStarRise;
    } else if (marker && Vec3::HorzDist(&position, &marker->position) != 0) {
        state = kStarFlyToMarker;
        const fx32 apex = game_current_level() == 17 ? kApexLevel17 : level11_star3(this) ? kApexLevel11Star3 : kApexHigh;
        const Vec3 target = above_marker(marker);
        JumpTo(&target, apex);
    } else {
        velocity.y = kSettleSpeed;
        state = kStarSettle;
    }
    TakeTrackSlot();
    SpawnFlightSound();
    ProbeGround();
    return 1;
}

namespace {
void flight_tail(PowerStar* s) {
    s->UpdateGlow();
    s->SpawnFlightSound();
    s->ProbeGround();
}
}  // namespace

s32 PowerStar::StateRise() {
    // The limit is one unit above the terminal fall speed of -32.0, so the star leaves this state
    // when it is falling at full speed, having been launched upward at 32.0.
    if (velocity.y < kRiseTurn) {
        dActor_c* marker = FindMarker();
        // Zero distance has to go to settling: JumpTo would give a horizontal speed of 0, and the
        // strict comparison in StateFlyToMarker would then never succeed.
        if (marker && Vec3::HorzDist(&position, &marker->position) != 0) {
            const Vec3 target = above_marker(marker);
            JumpTo(&target, kApexHigh);
            state = kStarFlyToMarker;
        } else {
            velocity.y = kSettleSpeed;
            state = kStarSettle;
        }
    }
    flight_tail(this);
    return 1;
}

s32 PowerStar::StateFlyToMarker() {
    dActor_c* marker = FindMarker();
    if (!marker) {
        MarkForDestruction();
        return 1;
    }
    // When less than one frame's travel is left, the star is put exactly above the marker, so it
    // can't overshoot and the rounding of the hop is dropped.
    if (Vec3::HorzDist(&position, &marker->position) < horzSpeed) {
        position = above_marker(marker);
        horzSpeed = 0;
        velocity.y = level11_star3(this) ? kSettleSpeedLevel11Star3 : kSettleSpeed;
        SetFallParams();
        state = kStarSettle;
    }
    flight_tail(this);
    return 1;
}

s32 PowerStar::StateSettle() {
    // Settling ends over two ticks. The first stops the star and turns its cylinder on; the second
    // finds the speed at 0 and gravity at 0 and moves on to idle.
    if (velocity.y < kSettleTurn) {
        StopMotion(this);
        cylinder_on(this, true);
    } else if (gravity != 0) {
        SpawnFlightSound();
    } else {
        state = kStarIdle;
        cameraStep = kSettleCameraStep;
    }
    UpdateGlow();
    ProbeGround();
    return 1;
}

s32 PowerStar::StateIdle() {
    if (kind == 6) {
        StepVersusStar();
        return 1;
    }
    if (profileId == kProfileSilverStarActor) {
        // A silver star bobs above its spawn height: on reaching it from above, it is set exactly
        // there and sent up again at 16.0, so no drift builds up.
        if (position.y <= spawnPos.y) {
            position.y = spawnPos.y;
            velocity.y = kBobSpeed;
        }
    } else {
        ArmFlightSound();
    }
    CheckTouched();
    return 1;
}

s32 PowerStar::StateLoose() {
    CheckOutOfBounds();
    // Has to be stored after a possible return home and before the collision step, as CheckWater
    // uses it to put the star back to its height before that step.
    prevPosition.y = position.y;
    const bool wall = UpdateBgCheck(&checker, 2) != 0;
    if (wall) motionAngle[1] = dActor_c::ReflectAngle(wallNormal.x, wallNormal.z, motionAngle[1]);
    CheckWater();
    // The landed bit is tested first, so a fresh touchdown gets the full treatment in Land. A star
    // merely on the ground is turned by the floor's normal and hops again.
    if (checker.state & kActrLanded) {
        Land();
    } else if (checker.state & kActrOnGround) {
        motionAngle[1] = dActor_c::ReflectAngle(groundNormal.x, groundNormal.z, motionAngle[1]);
        velocity.y = floating(this) ? kBounceUpFloating : kBounceUp;
    }
    // Two separate guards hold off a touch: the frame delay, and kStarNotYet, which Land clears. A
    // touch needs both to be over.
    if (delayCounter != 0) {
        --delayCounter;
    } else if (!(starFlags & kStarNotYet)) {
        CheckTouched();
    }
    ProbeGround();
    UpdateTrail();
    return 1;
}

s32 PowerStar::StateWaitMarker() {
    dActor_c* marker = LiveMarker();
    if (!marker) {
        // A marker found here is used from the next frame on, through the id that FindMarker
        // stores.
        FindMarker();
        return 1;
    }
    StarMarkerFields f{};
    if (!star_marker_fields(marker, &f)) return 1;
    if (!(starFlags & kStarVisible)) {
        // The star shows itself only when its number is the current one in the versus order and
        // the marker's delay has run out.
        if (starId == vs_star_order_current() && *f.delayTimer == 0) {
            starFlags |= kStarVisible;
            TakeTrackSlot();
            Sound::PlayBank3(kShowSound, &cameraPosition.x);
        }
        return 1;
    }
    if (!(*f.flags & kMarkerRelease)) return 1;
    state = kStarLoose;
    delayCounter = kLooseDelay;
    starFlags &= u16(~kStarNotYet);
    velocity.y = kLooseSpeed;
    SetFallParams();
    cylinder_on(this, true);
    if (versus() && f.collector->get()) {
        // Sets the bit again that was cleared just above, so a star thrown from a collector can't
        // be touched before its first landing, even when the 15 frames are over. It flies off
        // opposite to that player's recorded angle.
        starFlags |= kStarNotYet;
        horzSpeed = kVsThrowSpeed;
        const Player* holder = f.collector->get();
        motionAngle[1] = u16(GetPlayerRecordAngle(holder->mPlayerNo) - 0x8000);
    }
    return 1;
}

// The star's fields as the star switch and the red coins read them.
bool power_star_record(dActor_c* star, PowerStarRecord* out) {
    if (!star || (star->profileId != kProfileStar && star->profileId != kProfileSilverStarActor)) return false;
    // The record points into the star itself, so it is valid only while the actor lives, and
    // writes through it change the star.
    PowerStar* s = static_cast<PowerStar*>(star);
    *out = {&s->starFlags, &s->scaleTimer, &s->starId, &s->state, &s->trackSlot};
    return true;
}

// The star's fields that filing it in the tracked-object table reads and
// writes.
bool power_star_track_fields(dActor_c* star, StarTrackFields* out) {
    if (!star || (star->profileId != kProfileStar && star->profileId != kProfileSilverStarActor)) return false;
    // Only the slot and the look mode are passed by address; the other values are copies made at
    // this moment, with the flags cut to their low 8 bits.
    PowerStar* s = static_cast<PowerStar*>(star);
    *out = {&s->trackSlot, &s->lookMode, u8(s->starFlags), u8(s->kind), s->starId, u8(s->state)};
    return true;
}

// The star's link fields as the shared spawn helpers and the versus rules read
// them.
bool star_record(dActor_c* star, StarRecord* out) {
    if (!star || (star->profileId != kProfileStar && star->profileId != kProfileSilverStarActor)) return false;
    PowerStar* s = static_cast<PowerStar*>(star);
    *out = {&s->markerId, &s->state};
    return true;
}

// A star released by a block learns its marker.
void silver_star_link_marker(dActor_c* star, u32 marker_id) {
    // Other actors are ignored without a word, as only these two profiles have the field. The id
    // written here is what LiveMarker looks up.
    if (!star || (star->profileId != kProfileStar && star->profileId != kProfileSilverStarActor)) return;
    static_cast<PowerStar*>(star)->markerId = marker_id;
}
