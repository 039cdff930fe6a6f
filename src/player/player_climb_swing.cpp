// The Mains of ST_CLIMB (on a pole or a tree) and ST_SWINGPLAYER (swinging
// the carried actor round), with the carried actor's release and throw and
// the climbing cameras.
#include "src/camera/camera.h"
#include "src/collision/hit_cylinder.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_moves.h"
#include "src/player/player_services.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr u32 kNodeSpinning = 0x1000000, kNodeHasTop = 0x2000000;
// 16 units backwards along the player's facing; ClimbMain adds it to the node's point for this
// character alone.
constexpr fx32 kBrusksReach = -0x10000;
// Out of 4096, so about 0.70: on a node 1000 units long the low camera holds below roughly 700.
constexpr s32 kLowShare = 2867;  // of the node's length
constexpr u32 kLowCameraMode = 5;
constexpr fx32 kLeapAway = 0x64000;       // 100.0
constexpr fx32 kBelowPoint = 100 * 4096;  // 100.0
constexpr s32 kClimbUp = -1024, kSlideDown = 512, kToTop = -3072;
constexpr fx32 kClimbAccel = 2048;
constexpr fx32 kClimbFast = 0xC000, kClimbSlow = 26208;
constexpr fx32 kSlideFast = 0x1E000, kSlideSlow = 65520;
constexpr fx32 kClimbAnimTop = 0x4000;
constexpr s32 kClimbAnimGain = 1280;
constexpr u16 kStillTimer = 30;
constexpr s32 kFaceRecordStep = 512;

constexpr s16 kSpinTop = 6144;
constexpr s32 kSpinFastFrom = 2048;
constexpr s32 kSpinEffectAbove = 3992;
constexpr s32 kSpinWrapSound = 256;
constexpr u16 kSpinTimer = 10;
constexpr u32 kCarriedNoThrow = 0x200;
constexpr fx32 kThrowSpeed = 0x28000;
constexpr s32 kThrowTurn = 7281;
constexpr fx32 kThrowRise = 0x20000;
constexpr fx32 kLetGo = 0x10000;
constexpr u32 kHeld = 0x4000, kCarried = 0x100, kDropped = 0x2000, kCarriedAbove = 0x800, kSoftDropped = 0x1000;
constexpr u32 kSwingAttack = 128;

Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerProfileId ? static_cast<Player*>(a) : nullptr; }

s32 abs32(s32 v) { return v < 0 ? -v : v; }

void climb_speed_clamp(Player* p, fx32 limit) {
    if (p->velocity.y > limit) p->velocity.y = limit;
    if (p->velocity.y < -limit) p->velocity.y = -limit;
}

enum ClimbStep : u8 { kTakingHold = 0, kClimbing = 1 };

// Step 1 of the climb: 1 when the state changed.
s32 climb_by_stick(Player* p, ClimbNode* node) {
    // A result of 1 makes ClimbMain return at once, so the climb's placing on the node does not
    // run after another state has begun.
    const ControllerRecord& r = pad();
    if (pressed(kKeyCrouch)) {
        // Half a turn from the facing: the player is put 100 units behind its back, clear of the
        // node, before falling.
        const u16 away = u16(p->rotation[1] + 0x8000);
        p->position.x += mul(sin_of(away), kLeapAway);
        p->position.z += mul(cos_of(away), kLeapAway);
        p->ChangeState(ST_FALL);
        return 1;
    }
    // Negative is up. Below -1024 climbs, -1024 to 512 holds still, and above 512 slides down.
    const s32 s = r.stickY;
    const fx32 length = climb_node_length(node);
    const bool fast = analog() || held(kKeyRun);
    if (s < kClimbUp) {
        p->ClimbVoice();
        p->mTurnRate = 0;
        StepAngleToward(&p->rotation[1], GetPlayerRecordAngle(p->mPlayerNo), kFaceRecordStep);
        // mEventMessage is the height along the node, measured from the node's point.
        if (p->mEventMessage < length) {
            const fx32 v = mul(abs32(r.stickMagnitude), fast ? kClimbFast : kClimbSlow);
            p->velocity.y += kClimbAccel;
            climb_speed_clamp(p, v);
            // The animation runs with the climb: at 0xC000 the speed is 49152 * 1280 / 4096 =
            // 15360, just under the cap of 16384.
            const fx32 speed = mul(v, kClimbAnimGain);
            anim_loop(p, 36, speed < kClimbAnimTop ? speed : kClimbAnimTop);
            p->mTopLatch = 0;
        } else {
            // Standing on top takes a second push. Climbing clears mTopLatch, and ClimbMain sets
            // it when the stick is centred, so a stick held up from below stops at the top, and
            // just a new push past -3072 leads on.
            if ((climb_node_flags(node) & kNodeHasTop) && p->velocity.y == 0 && s < kToTop && p->mTopLatch) {
                p->ChangeState(ST_POLE_TOP);
                return 1;
            }
            p->mEventMessage = length;
            p->velocity.y = 0;
        }
    } else if (s <= kSlideDown) {
        p->velocity.y = 0;
        p->mTimer = kStillTimer;
        p->SpinOnNode();
        if (!p->IsPlayingAnim(38)) anim_loop(p, 38);
    } else {
        p->ClimbSlideSound();
        p->mTimer = kStillTimer;
        p->velocity.y -= kClimbAccel;
        climb_speed_clamp(p, mul(abs32(r.stickMagnitude), fast ? kSlideFast : kSlideSlow));
        // Takes the lower of the stick value and the old rate less 64. From 2000 with the stick at
        // 600 the rate becomes 600, then 536, and it goes on into negative values while the slide
        // lasts.
        const s32 slower = p->mTurnRate - 64;
        p->mTurnRate = s16(s < slower ? s : slower);
        if (!p->IsPlayingAnim(37)) anim_loop(p, 37);
        if (p->mEventMessage < -kBelowPoint) {
            p->ChangeState(ST_FALL);
            return 1;
        }
    }
    if (!p->mAirborne) {
        p->ChangeState(ST_WALK);
        return 1;
    }
    if (pressed(kKeyJump)) {
        p->motionAngle[1] = p->rotation[1];
        p->ChangeState(ST_CLIMB_JUMP);
        return 1;
    }
    return 0;
}

}  // namespace

void Player::SetClimbCamera() {
    if (void* c = game_current_camera()) camera_climb_view(c, this);
}

void Player::SetClimbCameraLow() {
    if (Camera* c = as_game_camera(game_current_camera())) c->SetModeParams(kLowCameraMode);
}

// Lets go and cuts the link in one call. ThrowCarried and DropCarriedSoft split that work, the
// throw first. All three return 0 when nothing is carried.
s32 Player::ReleaseCarried() {
    dActor_c* a = mCarriedPlayer;
    if (!a) return 0;
    if (Player* held = as_player(a)) held->LetGoWithVelocity(kLetGo, kLetGo, rotation[1]);
    a->actorFlags = (a->actorFlags & ~(kHeld | kCarried)) | kDropped;
    LinkCarried(nullptr);
    return 1;
}

s32 Player::ThrowCarried() {
    dActor_c* a = mCarriedPlayer;
    if (!a) return 0;
    // A faster spin throws farther and turns the throw more, to the side of the spin. At 4096 the
    // speed is 40.0 and the turn 7281, about 40 degrees; at the limit of 6144 they are 60.0 and
    // about 60 degrees.
    const s32 spin = abs32(mTurnRate);
    const fx32 speed = mul(spin, kThrowSpeed);
    const s32 turn = mul(spin, kThrowTurn);
    const u16 direction = u16(rotation[1] + (mTurnRate < 0 ? -turn : turn));
    if (Player* held = as_player(a)) {
        held->LetGoWithVelocity(speed, kThrowRise, direction);
    } else {
        a->motionAngle[1] = direction;
        a->rotation[0] = 0;
        a->rotation[1] = direction;
        a->rotation[2] = 0;
        a->horzSpeed = speed;
        a->velocity = {0, kThrowRise, 0};
    }
    // The link stays for the soft drop that follows the throw.
    return 1;
}

s32 Player::DropCarriedSoft() {
    dActor_c* a = mCarriedPlayer;
    if (!a) return 0;
    a->actorFlags = (a->actorFlags & ~(kCarriedAbove | kHeld | kCarried)) | kSoftDropped;
    LinkCarried(nullptr);
    return 1;
}

namespace player_states {

// Puts the player back on the node's x and z each update, so the climb itself is just a height and
// a facing. The stick step sets velocity.y and mTurnRate, and the lines after it apply them.
s32 ClimbMain(Player* p) {
    ClimbNode* node = p->mPoleNode;
    if (!node) return 1;  // no node to climb: the state waits for its end
    Vec3 point;
    climb_node_point(node, &point);
    if (p->CurrentCharacter() == kBrusk) {
        const Vec3 reach{0, 0, kBrusksReach};
        const Vec3 base = point;
        Vec3::RotateYAdd(&point, &base, p->rotation[1], &reach);
    }
    p->position.x = point.x;
    p->position.z = point.z;
    const fx32 length = climb_node_length(node);
    // Just the local player's climb moves the camera. The low mode is set after the general view
    // and is not used on spinning nodes.
    if (p->mPlayerNo == GetLocalPlayerIndex()) {
        p->SetClimbCamera();
        if (!(climb_node_flags(node) & kNodeSpinning) && p->mEventMessage < mul(length, kLowShare))
            p->SetClimbCameraLow();
    }
    if (p->mStep == kTakingHold) {
        u16 spin = u16(p->mTurnRate);
        // While taking hold, the turn the player arrived with dies down; the stick counts once the
        // animation has ended.
        ApproachAngle(&spin, 0, 8, 8192, 512);
        p->mTurnRate = s16(spin);
        if (anim_ended(p)) {
            anim_loop(p, 38);
            p->mStep = kClimbing;
        }
    } else if (p->mStep == kClimbing) {
        if (climb_by_stick(p, node)) return 1;
    }
    if (s64(p->position.y) < s64(point.y) - kBelowPoint) p->position.y = point.y - kBelowPoint;
    // The clamp runs before the speed is added, so a slide can end an update a little below the
    // limit. climb_by_stick sees that on the next update and lets the player fall.
    if (p->mEventMessage < -kBelowPoint) p->mEventMessage = -kBelowPoint;
    if (p->mEventMessage > length) p->mEventMessage = length;
    if (p->mWait || (p->mStep == kClimbing && p->velocity.y != 0)) p->ClimbParticles();
    p->rotation[1] = u16(p->rotation[1] + p->mTurnRate);
    p->mEventMessage += p->velocity.y;
    if (p->SeparatePlayersOnNode()) return 1;
    p->position.y = point.y + p->mEventMessage;
    if (pad().stickY == 0) p->mTopLatch = 1;
    p->AdvanceAnim();
    return 1;
}

// Goes from wind-up to swinging, then to the wind-down or the throw. The last branch serves both
// endings: it waits for their animation and walks.
s32 SwingMain(Player* p) {
    enum : u8 { kWindUp = 0, kSwinging = 1, kWindDown = 2, kThrown = 3 };
    if (p->mStep == kWindUp) {
        if (anim_ended(p)) {
            anim_once(p, 109);
            p->mStep = kSwinging;
        }
        p->rotation[1] = u16(p->rotation[1] + p->mTurnRate);
    } else if (p->mStep == kSwinging) {
        const ControllerRecord& r = pad();
        if (pressed(kKeyAttack)) {
            dActor_c* carried = p->mCarriedPlayer;
            if (!carried) return 1;
            if (carried->actorFlags & kCarriedNoThrow) {
                p->ReleaseCarried();
            } else {
                // The throw reads the carried actor through the link, and the soft drop cuts it,
                // so their order cannot be turned round.
                p->ThrowCarried();
                p->DropCarriedSoft();
                anim_once(p, 110);
                p->mStep = kThrown;
            }
        }
        s32 spin = p->mTurnRate;
        if (r.stickMagnitude != 0) {
            // The signed 16-bit difference takes the short way round: from 0xFF00 to 0x0100 is
            // 512, not -65024.
            const s32 delta = s16(u16(r.stickAngle - p->mSwingStickAngle));
            if (delta == 0) {
                s16 s = s16(spin);
                ApproachLinearShort(&s, 0, 32);
                spin = s;
            } else {
                spin += delta << (abs32(spin) >= kSpinFastFrom ? 9 : 10);
            }
        } else {
            // With the stick let go, the spin loses 128 per update, so 6144 is gone after 48. A
            // stick held at an unmoving angle costs 32, which takes 192.
            s16 s = s16(spin);
            ApproachLinearShort(&s, 0, 128);
            spin = s;
        }
        if (spin > kSpinTop) spin = kSpinTop;
        if (spin < -kSpinTop) spin = -kSpinTop;
        p->mTurnRate = s16(spin);
        p->mSwingStickAngle = r.stickAngle;
        if (abs32(spin) > kSpinEffectAbove) {
            p->mEffectHandle = dPa_c::SpawnOrMove(p->mEffectHandle, spin > 0 ? 0x133 : 0x132, p->position.x,
                                                  p->position.y + 0x3C000, p->position.z, nullptr, nullptr);
            p->mFootstepHandle = Sound::PlayLoopingAt(p->mFootstepHandle, 0, 28, &p->cameraPosition.x, 0);
        }
        if (spin != 0) p->mTimer = kSpinTimer;
        // The timer is renewed while there is any spin, so a brief stop does not end the swing.
        // The step is tested again because a throw earlier in this update has already chosen its
        // own ending.
        if (p->mTimer == 0 && p->mStep == kSwinging) {
            anim_once(p, 111);
            p->mStep = kWindDown;
        }
        // The signed sum leaves the 16-bit range once per full turn, which times the sound: 0x7F00
        // plus 512 is 0x8100, past 0x7FFF. Spins slower than 256 stay silent.
        const s32 turned = s32(s16(p->rotation[1])) + spin;
        p->rotation[1] = u16(p->rotation[1] + spin);
        if ((turned > 0x7FFF || turned < -0x8000) && abs32(spin) >= kSpinWrapSound) sound(p, 27);
        const Vec3 offset{0, 50 * kOne, 100 * kOne};
        set_attack_cylinder(p, offset, 50 * kOne, 50 * kOne, kSwingAttack);
        // Hits of the last update are cleared before the cylinder is registered again, so they do
        // not count twice.
        dCc_c::ClearHits(&p->mAttackCyl);
        dCc_c::Register(&p->mAttackCyl);
    } else if (anim_ended(p)) {
        p->ChangeState(ST_WALK);
        return 1;
    }
    p->AdvanceAnim();
    return 1;
}

}  // namespace player_states

// The climbing node the Player holds on a pole or a tree: the climbable hit
// cylinder of the actor that offers it. Its point is the cylinder's position
// (the cylinder's slot 2), its length the cylinder's height and its flags the
// cylinder's kind word (0x400000 no grab, 0x1000000 a spinning pole, 0x2000000
// a top to stand on).
struct ClimbNode : dCc_c {};

void climb_node_point(ClimbNode* node, Vec3* out) { *out = *node->GetPos(); }
fx32 climb_node_length(const ClimbNode* node) { return node->height; }
u32 climb_node_flags(const ClimbNode* node) { return node->kind; }
// The downcast relies on ClimbNode adding no members to dCc_c; a field added there would lie
// outside the cylinder.
ClimbNode* climb_node_of(dCc_c* cylinder) { return static_cast<ClimbNode*>(cylinder); }
