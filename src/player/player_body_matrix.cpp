// The body's model matrix of the frame (body, cap and Dinnet's tongue part)
// with the shadow under it, and the lifting floor.
#include "src/models/model.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 kBodyRaise = 0x70000, kBodyDrop = 0x61000;  // 112.0 up, 97.0 down
constexpr fx32 kShadowLift = 61440;                        // 15.0
constexpr fx32 kShadowRadius = 409600, kShadowRadiusLarge = 819200;
constexpr s32 kShadowShrink = 384;
constexpr fx32 kShadowSmallest = 40960, kShadowLowest = 4096;
constexpr fx32 kShadowDepth = 0x28000;
constexpr fx32 kOnPlatform = 0x3C000;
constexpr u16 kProfilePlatform = 161;
constexpr u8 kShadowOpacity = 15;
constexpr u32 kCaplessBodies[] = {8, 9};
constexpr fx32 kTongueJointY = 0x7000, kTongueJointZ = 0xC000;
constexpr s32 kTongueJointStep = 9216;

constexpr fx32 kLiftBase = 0x514000, kLiftLowest = -0x2134000, kLiftHighest = 0x898000, kLiftStep = 0x8000;
constexpr u32 kLiftSound = 144, kLiftSoundKind = 3;

bool capless_body(u32 index) {
    for (u32 i : kCaplessBodies)
        if (i == index) return true;
    return false;
}

}  // namespace

// Higher above the ground the shadow gets smaller, never below 10 units. Standing with no lift or
// sinking, h is 61440 (15.0), the radius 409600 - 5760 = 403840 and the height 61440 + 163840 =
// 225280 (55.0). The sums are 64-bit and capped before they are narrowed.
void Player::ShadowSize(fx32* height, fx32* radius) {
    s64 h = s64(position.y) + mBodyLift - mSinkDepth - mGroundY + kShadowLift;
    if (mAltForm) h -= kBodyRaise;
    if (h < kShadowLowest) h = kShadowLowest;
    const s64 base = mGiantForm ? s64(classVector.x) * 100 : mAltForm ? kShadowRadiusLarge : kShadowRadius;
    s64 r = base - ((h * kShadowShrink + 2048) >> 12);
    if (r < kShadowSmallest) r = kShadowSmallest;
    h += kShadowDepth;
    *height = fx32(h > 0x7FFFFFFF ? 0x7FFFFFFF : h);
    *radius = fx32(r > 0x7FFFFFFF ? 0x7FFFFFFF : r);
}

s32 Player::UpdateBodyMatrix() {
    // The target may be null. The cap and the tongue are still placed then, but no shadow is
    // drawn.
    Model* target = mAltForm ? static_cast<Model*>(&mAltBody) : body(this);
    Matrix4x3 m;
    if (!FollowHolder()) {
        // The ordinary body ends up 112 - 97 = 15 units above the position, the alternate one 97
        // below it, before lift and sinking.
        const s32 raise = (mAltForm ? 0 : kBodyRaise) + mBodyLift - mSinkDepth - kBodyDrop;
        // Models work at an eighth of the world scale, hence the shift by 3 here and for the
        // forward shift below.
        Mtx43::LoadTranslation(&m, position.x >> 3, s32(s64(position.y) + raise) >> 3, position.z >> 3);
        // The forward shift along the facing.
        const Vec3 shift{0, 0, mBodyShift};
        Vec3 turned;
        const Vec3 zero{0, 0, 0};
        Vec3::RotateYAdd(&turned, &zero, rotation[1], &shift);
        m.m[3][0] += turned.x >> 3;
        m.m[3][2] += turned.z >> 3;
        Mtx43::RotateY(&m, rotation[1]);
        Mtx43::RotateX(&m, rotation[0]);
        Mtx43::RotateZ(&m, rotation[2]);
        if (target) target->transform = m;
        const u32 index = GetBodyModelIndex(CurrentCharacter(), false);
        if (!capless_body(index))
            if (Model* cap = mHeadModels[CharacterColumn(CurrentCharacter())]) cap->transform = m;
        if (IsTongueForm())
            if (Model* tongue = mExtraModels[kDinnet]) {
                Matrix4x3 joint = m;
                // The joint slides forward by 2.25 times the tongue's length (9216 / 4096) from
                // its fixed place on the body.
                Mtx43::Translate(&joint, 0, kTongueJointY,
                                 kTongueJointZ + fx32((s64(mTongueLength) * kTongueJointStep) >> 12));
                tongue->transform = joint;
            }
    } else if (target) {
        // FollowHolder has taken over the placing, so the shadow goes under the transform the
        // model already has.
        m = target->transform;
    }
    fx32 h, r;
    ShadowSize(&h, &r);
    // A fully transparent player casts no shadow, except in the texture form. The flag is only
    // raised here, never lowered.
    if (!mTextureForm && !mAlpha) mSkipFloorProbe = 1;
    const dBgPi* floor = &mWallCheck.sphere.floor;
    if (const dActor_c* under = floor->owner; under && under->profileId == kProfilePlatform) h += kOnPlatform;
    if (mSkipFloorProbe || !target) return 0;
    dActor_c::UpdateShadow(this, &mShadow, &target->transform, r, h, kShadowOpacity);
    return 1;
}

void Player::PlaceModels() { UpdateBodyMatrix(); }

// Returns 1 only when it has changed the state. The loop sound starts before the state checks, so
// it also plays for players the floor does not lift.
s32 Player::HandleLiftFloor() {
    const s64 a = s64(position.y) + kLiftBase;
    // With the base of 1300 units added, the floor has no effect below a height of -9800.
    if (a < kLiftLowest) return 0;
    mFootstepHandle = Sound::PlayLoopingAt(mFootstepHandle, kLiftSoundKind, kLiftSound, &cameraPosition.x, 0);
    if (IsInState(ST_WIND_LIFT) || IsInState(ST_CANNON) || IsInState(ST_HANG_ON) || mExtraBodyForm ||
        mGiantForm || mTarget || !mAirborne)
        return 0;
    if (!IsInBlockingState() && !mAltForm) {
        ChangeState(ST_WIND_LIFT);
        return 1;
    }
    // A player who cannot enter ST_WIND_LIFT is raised directly, 8 units a frame, until he reaches
    // a height of 900.
    if (a < kLiftHighest) position.y += kLiftStep;
    return 0;
}
