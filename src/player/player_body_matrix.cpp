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

void Player::ShadowSize(Player* p, fx32* height, fx32* radius) {
    s64 h = s64(p->position.y) + p->mBodyLift - p->mSinkDepth - p->mGroundY + kShadowLift;
    if (p->mAltForm) h -= kBodyRaise;
    if (h < kShadowLowest) h = kShadowLowest;
    const s64 base = p->mGiantForm ? s64(p->classVector.x) * 100 : p->mAltForm ? kShadowRadiusLarge : kShadowRadius;
    s64 r = base - ((h * kShadowShrink + 2048) >> 12);
    if (r < kShadowSmallest) r = kShadowSmallest;
    h += kShadowDepth;
    *height = fx32(h > 0x7FFFFFFF ? 0x7FFFFFFF : h);
    *radius = fx32(r > 0x7FFFFFFF ? 0x7FFFFFFF : r);
}

s32 Player::UpdateBodyMatrix(Player* p) {
    Model* target = p->mAltForm ? static_cast<Model*>(&p->mAltBody) : body(p);
    Matrix4x3 m;
    if (!FollowHolder(p)) {
        const s32 raise = (p->mAltForm ? 0 : kBodyRaise) + p->mBodyLift - p->mSinkDepth - kBodyDrop;
        Mtx43::LoadTranslation(&m, p->position.x >> 3, s32(s64(p->position.y) + raise) >> 3, p->position.z >> 3);
        // The forward shift along the facing.
        const Vec3 shift{0, 0, p->mBodyShift};
        Vec3 turned;
        const Vec3 zero{0, 0, 0};
        Vec3::RotateYAdd(&turned, &zero, p->rotation[1], &shift);
        m.m[3][0] += turned.x >> 3;
        m.m[3][2] += turned.z >> 3;
        Mtx43::RotateY(&m, p->rotation[1]);
        Mtx43::RotateX(&m, p->rotation[0]);
        Mtx43::RotateZ(&m, p->rotation[2]);
        if (target) target->transform = m;
        const u32 index = GetBodyModelIndex(p, CurrentCharacter(p), false);
        if (!capless_body(index))
            if (Model* cap = p->mHeadModels[CharacterColumn(CurrentCharacter(p))]) cap->transform = m;
        if (IsTongueForm(p))
            if (Model* tongue = p->mExtraModels[kDinnet]) {
                Matrix4x3 joint = m;
                Mtx43::Translate(&joint, 0, kTongueJointY,
                                 kTongueJointZ + fx32((s64(p->mTongueLength) * kTongueJointStep) >> 12));
                tongue->transform = joint;
            }
    } else if (target) {
        m = target->transform;
    }
    fx32 h, r;
    ShadowSize(p, &h, &r);
    if (!p->mTextureForm && !p->mAlpha) p->mSkipFloorProbe = 1;
    const dBgPi* floor = &p->mWallCheck.sphere.floor;
    if (const dActor_c* under = floor->owner; under && under->profileId == kProfilePlatform) h += kOnPlatform;
    if (p->mSkipFloorProbe || !target) return 0;
    dActor_c::UpdateShadow(p, &p->mShadow, &target->transform, r, h, kShadowOpacity);
    return 1;
}

void Player::PlaceModels(Player* p) { UpdateBodyMatrix(p); }

s32 Player::HandleLiftFloor(Player* p) {
    const s64 a = s64(p->position.y) + kLiftBase;
    if (a < kLiftLowest) return 0;
    p->mFootstepHandle = Sound::PlayLoopingAt(p->mFootstepHandle, kLiftSoundKind, kLiftSound, &p->cameraPosition.x, 0);
    if (IsInState(p, ST_WIND_LIFT) || IsInState(p, ST_CANNON) || IsInState(p, ST_HANG_ON) || p->mExtraBodyForm ||
        p->mGiantForm || p->mTarget || !p->mAirborne)
        return 0;
    if (!IsInBlockingState(p) && !p->mAltForm) {
        ChangeState(p, ST_WIND_LIFT);
        return 1;
    }
    if (a < kLiftHighest) p->position.y += kLiftStep;
    return 0;
}
