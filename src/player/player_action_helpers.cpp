// The small per-frame routines the Player's states call from the game
// framework: the input check of the idle states, Dinnet's sleep bubble and
// breathing, the lean and tilt of the body, the pose of the body model after
// its animation (head look and root motion), stick-spin detection, the flight
// step, the launch speeds, the dizzy stars, the punch combo's air start, end
// frame and slowing, the cooldown sound, the tongue checks, the hazard contacts, the bumps between
// players, the star collection and the tongue's aim.
//
// Several words serve routines of states that never run together: the spin
// counter is the combo's flag byte (mSubStep), the spin reference yaw is the
// yaw rate (mTurnRate), the spin window is the dizzy stars' count-down
// (mTimer), and the flight speed is the speed the combo's slowing reads
// (mFlightSpeed).
#include "src/player/player.h"

#include "hal/sdat/sound_game_services.h"
#include "src/camera/camera.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/models/bmd.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr u16 kIdPlayer = 191, kIdTongueWall = 194, kIdCeilingHazard = 58, kIdWallHazard = 313, kIdStarHolder = 179;
constexpr u32 kCameraIdle = 0x2000;
constexpr u32 kInputKeys = 0xC03;
constexpr s16 kInputStick = 512;
constexpr int kBone8 = 8, kBone15 = 15;
constexpr s32 kQuarter = 0x4000;

const ControllerRecord& driving_pad() {
    static const ControllerRecord none{};
    const ControllerRecord* r = player_controller_record();
    return r ? *r : none;
}

u32 column(const Player* p) { return Player::CharacterColumn(Player::CurrentCharacter(p)); }
fx32* cam_pos(dActor_c* a) { return &a->cameraPosition.x; }
u16 yaw(const dActor_c* a) { return a->rotation[1]; }

ModelAnim* body_of(Player* p) {
    return p->mBodyModels[Player::BodyModelIndex(p, Player::CurrentCharacter(p), false)].get();
}
const BmdHeader* header_of(const Model* m) {
    return m && m->data.file ? reinterpret_cast<const BmdHeader*>(m->data.file.get()) : nullptr;
}
// The model's bone records and its file's, or null when the file has fewer
// than `need` bones.
ModelBone* bones_of(Model* m, u32 need) {
    const BmdHeader* h = header_of(m);
    return h && m->data.bones && h->bone_count >= need ? m->data.bones.get() : nullptr;
}
const BmdBone* file_bone(const Model* m, u32 i) { return bmd_ptr<const BmdBone>(header_of(m)->bones) + i; }

void clear_camera_idle() {
    if (Camera* c = static_cast<Camera*>(game_current_camera())) c->mFlags &= ~kCameraIdle;
}

s16 approach_s16(s16 value, s16 target, s16 step) {
    ApproachLinearShort(&value, target, step);
    return value;
}

// The flight's pitch and yaw rates: across zero a rate first turns back to its
// cap, else it eases toward the target, faster when it is ahead.
s16 flight_rate(s16 rate, s32 target, s16 cap, s16 fast, s16 slow) {
    if (target > 0) {
        if (rate < 0) return s16(rate + 64 < cap ? rate + 64 : cap);
        return approach_s16(rate, s16(target), rate >= target ? fast : slow);
    }
    if (target < 0) {
        if (rate > 0) return s16(rate - 64 > -cap ? rate - 64 : -cap);
        return approach_s16(rate, s16(target), rate >= target ? slow : fast);
    }
    return approach_s16(rate, 0, 64);
}

// The actor whose mesh holds a polygon (by the polygon's owner id).
dActor_c* polygon_owner(const dBgPi& info) {
    if (dActor_c* a = info.owner.get()) return a;
    return info.ownerId ? dActor_c::FindWithUniqueId(info.ownerId) : nullptr;
}

s32 clamp16(s64 v) { return s32(v < -0x8000 ? -0x8000 : v > 0x7FFF ? 0x7FFF : v); }

// A point of a tongue model's matrix i through the body model's transform, x 8.
Vec3 tongue_point(Player* p, Model* tongue, int i) {
    ModelAnim* body = body_of(p);
    Vec3 local = {tongue->data.matrices[i].m[3][0], tongue->data.matrices[i].m[3][1], tongue->data.matrices[i].m[3][2]};
    Vec3 out = local;
    if (body) Vec3::MulMtx43(&local, &body->transform, &out);
    Vec3::ShiftLeft(&out, 3);
    return out;
}
Model* tongue_model(Player* p) {
    Model* m = p->mDinnetVariant ? p->mExtraModels[kDinnet].get() : p->mHeadModels[kDinnet].get();
    const BmdHeader* h = header_of(m);
    return h && m->data.matrices && h->bone_count > 3 ? m : nullptr;
}

}  // namespace

s32 Player::WaitForInput(Player* p) {
    const ControllerRecord& r = driving_pad();
    if ((r.pressed & kInputKeys) || r.stickMagnitude >= kInputStick) {
        clear_camera_idle();
        Sound::PlayCharVoice(p->mCharacter, 46, cam_pos(p));
        return 1;
    }
    if (p->mAirborne) {
        clear_camera_idle();
        ChangeState(p, ST_FALL);
        return 2;
    }
    return 0;
}

void Player::Char3Burst(Player* p) {
    if (column(p) != kDinnet || p->mSunk) return;
    Sound::PlayBank0(188, cam_pos(p));
    Sound::PlayCharVoice(p->mCharacter, 47, cam_pos(p));
    const Vec3 ahead = {0, 0x1E000, 0x64000};
    Vec3 at;
    Vec3::RotateYAdd(&at, &p->position, yaw(p), &ahead);
    dPa_c::Spawn(254, at.x, at.y, at.z);
    dPa_c::Spawn(255, at.x, at.y, at.z);
}

void Player::Char3ScaleStep(Player* p) {
    if (column(p) != kDinnet) return;
    ModelAnim* body = p->mBodyModels[kDinnet].get();
    const s32 f = body ? body->anim.frame >> 12 : -1;
    s32 s = p->mSleepModelScale.x;
    if (f >= 6 && f <= 28) s -= 384;
    else if (f >= 36 && f <= 58) s += s >= 10240 ? 768 : 384;
    else if (f == 59 && p->mSoundCooldown) s += 16;
    s = s < 1024 ? 1024 : s > 0x4000 ? 0x4000 : s;
    p->mSleepModelScale = {s, s, s};
}

void Player::LeanFromSpeed(Player* p, u16 target_yaw) {
    if (p->mGiantForm) return;  // the giant does not lean
    const fx32 b = ScaleByCharacter(p, 0x1C000);
    if (p->horzSpeed < b) {
        p->mLean = 0;
        p->mLeanPitch = 0;
        return;
    }
    s32 d = s16((s64((p->horzSpeed - b) / 12) * 7281 + 2048) >> 12);
    if (d > 8192) d = 8192;
    u16 tilt_b = u16(p->mLeanPitch);
    ApproachAngle(&tilt_b, u16(d), 4, 8192, 256);
    p->mLeanPitch = s16(tilt_b);
    s32 e = s16((target_yaw - p->motionAngle[1]) * 6);
    e = e < -5461 ? -5461 : e > 5461 ? 5461 : e;
    u16 tilt_a = u16(p->mLean);
    ApproachAngle(&tilt_a, u16(e), 8, 256, 16);
    p->mLean = s16(tilt_a);
}

void Player::TiltFromStick(Player* p) {
    s16 a = 0, b = 0;
    if (p->horzSpeed != 0) {
        const ControllerRecord& r = driving_pad();
        a = s16((s64(r.stickX) * 2731 + 2048) >> 12);
        b = s16((s64(-r.stickY) * 5461 + 2048) >> 12);
    }
    if (AngleDiffAbs(yaw(p), p->motionAngle[1]) >= kQuarter) {
        a = s16(-a);
        b = s16(-b);
    }
    u16 tilt_a = u16(p->mLean), tilt_b = u16(p->mLeanPitch);
    ApproachAngle(&tilt_a, u16(a), 8, 512, 32);
    ApproachAngle(&tilt_b, u16(b), 8, 512, 32);
    p->mLean = s16(tilt_a);
    p->mLeanPitch = s16(tilt_b);
}

void Player::ApplyBodyPose(Player* p) {
    ModelAnim* body = body_of(p);
    ModelBone* bone = bones_of(body, kBone15 + 1);
    if (!bone) return;  // a body file without the look bones has nothing to pose
    ModelBone& b8 = bone[kBone8];
    ModelBone& b15 = bone[kBone15];
    b8.rotation[1] = u16(b8.rotation[1] + p->mLean);  // a
    b8.rotation[2] = u16(b8.rotation[2] + p->mLeanPitch);
    const s16* look = p->mHeadAngles;  // b
    switch (p->mHeadLookMode) {
    case 1:
        for (int i = 0; i < 3; ++i) b15.rotation[i] = u16(b15.rotation[i] + look[i]);
        break;
    case 2:
        for (int i = 0; i < 3; ++i) b15.rotation[i] = u16(look[i]);
        break;
    case 3:
        b8.rotation[2] = u16(p->mBodyAngle);
        b8.rotation[0] = u16(p->mLean);
        b8.rotation[1] = u16(p->mLeanPitch);
        [[fallthrough]];
    case 4:
        if (p->mHeadLookMode == 4) {
            ApproachLinearShort(&p->mHeadAngles[0], s16(b15.rotation[2] - kQuarter), 1024);
            ApproachLinearShort(&p->mHeadAngles[1], s16(b15.rotation[1]), 1024);
            ApproachLinearShort(&p->mHeadAngles[2], s16(b15.rotation[0]), 1024);
        }
        b15.rotation[2] = u16(look[0] + kQuarter);
        b15.rotation[1] = u16(look[1]);
        b15.rotation[0] = u16(look[2]);
        break;
    default:
        break;
    }
    for (int i = 0; i < 3; ++i) p->mSavedHeadAngles[i] = s16(b15.rotation[i]);  // c
    for (int i = 0; i < 3; ++i) bone[0].translation[i] = file_bone(body, 0)->translation[i];  // d
    if (u8 m = p->mPoseFlag) {  // e
        const bool height = m >= 3;
        const fx32* t = bone[1].translation;
        if (m & 1) {
            p->mEventPoint = {t[0], height ? t[1] : 0, t[2]};
            p->mRootPointCopy = p->mEventPoint;
            p->mPoseFlag = u8(m + 1);
        } else {
            const Vec3 delta = {s32(u32(t[0] - p->mEventPoint.x) << 3), height ? s32(u32(t[1] - p->mEventPoint.y) << 3) : 0,
                                s32(u32(t[2] - p->mEventPoint.z) << 3)};
            Vec3 moved;
            Vec3::RotateYAdd(&moved, &p->position, yaw(p), &delta);
            p->position = moved;
            p->mEventPoint.x = t[0];
            p->mEventPoint.z = t[2];
            if (height) p->mEventPoint.y = t[1];
        }
        bone[1].translation[0] = 0;
        bone[1].translation[2] = 0;
        if (height) bone[1].translation[1] = 0;
    }
    const u32 n = header_of(body)->bone_count;  // f
    for (u32 i = 2; i < n; ++i)
        for (int k = 0; k < 3; ++k) bone[i].translation[k] = file_bone(body, i)->translation[k];
}

void Player::AdjustBodyNodes(Player* p) { ApplyBodyPose(p); }

s32 Player::DetectStickSpin(Player* p) {
    if (column(p) != kBrusk) return 0;
    dActor_c* held = p->mHeldObj.get();
    if (!held || held->profileId != kIdPlayer) return 0;
    if (driving_pad().stickMagnitude == 0 || p->mAirborne) {
        p->mTimer = 0;
        return 0;
    }
    s8& counter = reinterpret_cast<s8&>(p->mSubStep);
    u16& reference = reinterpret_cast<u16&>(p->mTurnRate);
    if (p->mTimer == 0) {
        counter = 0;
        p->mTimer = 60;
        reference = yaw(p);
        return 0;
    }
    const s16 d = s16(yaw(p) - u16(p->mPrevFacingYaw));
    // The counter's sign is the direction; a zero counter takes it from the
    // side of the reference the facing lies on.
    const s32 dir = counter < 0 ? -1 : counter > 0 ? 1 : (s16(yaw(p)) < s16(reference) ? -1 : 1);
    if ((dir < 0 && d > 0) || (dir > 0 && d < 0)) {  // turning back ends the window
        p->mTimer = 0;
        return 0;
    }
    if (AngleDiffAbs(yaw(p), reference) >= kQuarter) {
        counter = s8(counter + dir);
        reference = u16(reference + dir * kQuarter);
    }
    if (counter <= -5 || counter >= 5) {
        ChangeState(p, ST_SWINGPLAYER);
        return 1;
    }
    return 0;
}

void Player::FlightStep(Player* p) {
    const s64 h = p->horzSpeed >> 8, v = p->velocity.y >> 8;
    fx32 F = fx32(Sqrt64(u64(u32(s32(h * h + v * v)))) << 8);  // a
    const s32 t = clamp16((s64(driving_pad().stickY >> 6) * (F / 5) + 2048) >> 12);  // b
    p->mPitchRate = flight_rate(p->mPitchRate, t, 32, 64, 32);
    const s32 u = clamp16(-((s64(driving_pad().stickX >> 6) * (F / 4) + 2048) >> 12));  // c
    p->mTurnRate = flight_rate(p->mTurnRate, u, 16, 32, 16);
    p->motionAngle[1] = u16(p->motionAngle[1] + p->mTurnRate);  // d
    const s16 roll = s16(-20 * p->mTurnRate);
    const s16 pitch = s16(p->motionAngle[0]);  // e
    F = F - (pitch >> 1) - 256;
    if (F < 0) F = -F;
    F -= (4096 - cos_of(u16(p->mTurnRate))) >> 1;
    s32 delta;  // f
    if (F < 0) {
        F = 0;
        delta = -1536;
    } else if (F > 0x10000) {
        delta = s32((s64(6) * (F - 0x20000)) >> 12);
    } else if (F > 0x4000) {
        delta = s32((s64(10) * (F - 0x20000)) >> 12);
    } else {
        delta = -1536;
    }
    s32 np = pitch + delta + p->mPitchRate;
    np = np < -10922 ? -10922 : np > 10922 ? 10922 : np;
    p->motionAngle[0] = u16(np);
    p->velocity.y = player_fx_mul(sin_of(u16(np)), F);  // g
    p->horzSpeed = player_fx_mul(cos_of(u16(np)), F);
    p->rotation[1] = p->motionAngle[1];  // h
    p->rotation[2] = u16(roll);
    const s32 e = s32((s64(F >> 5 < 4096 ? F >> 5 : 4096) * 10922 + 2048) >> 12);
    s32 rx = -np;
    rx = rx < -e ? -e : rx > e ? e : rx;
    p->rotation[0] = u16(rx);
    p->mFlightSpeed = F;
}

u32 Player::SetLaunchSpeeds(Player* p, u32 i) {
    const s32* vert = data_binding<const s32>("player.launch_vert_speeds");
    const s32* horz = data_binding<const s32>("player.launch_horz_speeds");
    if (!vert || !horz || i > 2) return 0;
    p->velocity.y = vert[i];
    p->horzSpeed = horz[i];
    if (i != 0) spawn_ground_effect(p, 1);
    Sound::PlayBank3(i == 2 ? 0x6D : 0x6C, cam_pos(p));
    return 1;
}

void Player::HandEffectStep(Player* p) {
    const s32 left = s32(p->mTimer) - s32(StruggleCount(p));
    p->mTimer = u16(left < 0 ? 0 : left);
    ModelAnim* body = body_of(p);
    if (bones_of(body, kBone15 + 1) && body->data.matrices) {
        const Matrix4x3& m = body->data.matrices[kBone15];
        const Vec3 local = {m.m[3][0], m.m[3][1], m.m[3][2]};
        Vec3 hand;
        Vec3::MulMtx43(&local, &body->transform, &hand);
        Vec3::ShiftLeft(&hand, 3);
        p->mEffectHandle = dPa_c::SpawnOrMove(p->mEffectHandle, 214, hand.x, hand.y + 0x50000, hand.z, nullptr, nullptr);
    }
    p->actorFlags |= 0x80;
}

void Player::ComboStart(Player* p) {
    const s32* anims = data_binding<const s32>("player.combo_anims");
    const u8* starts = data_binding<const u8>("player.combo_start_frames");
    if (!anims || !starts || !p->mAirborne || p->mComboStep > 1) return;
    const u32 k = p->mComboStep & 7;
    SetAnim(p, anims[k], kAnimHold, 4096, u32(starts[k]) + 1);
    p->mComboStep = u8(p->mComboStep + 2);
    p->mSubStep |= 1;
}

void Player::ComboCheckEnd(Player* p) {
    const u8* ends = data_binding<const u8>("player.combo_end_frames");
    ModelAnim* body = body_of(p);
    if (ends && body && Animation::WillPassFrame(&body->anim, ends[p->mComboStep & 7])) p->mSubStep |= 1;
}

bool Player::ComboSpeedStep(Player* p) {
    if ((p->mComboStep & 7) < 2) {
        if (p->horzSpeed > 0x12000) p->horzSpeed = 0x12000;
        return ApproachLinear(&p->horzSpeed, 0, 2048) != 0;
    }
    if (p->mFlightSpeed < 0) {
        s32 v = -(p->mFlightSpeed >> 2);
        if (v <= 0x1000) v = 0;
        if (v >= 0xA000) v = 0xA000;
        p->velocity.y = v;
        if (p->horzSpeed > 0xA000) p->horzSpeed = 0xA000;
    }
    return ApproachLinear(&p->horzSpeed, 0, 6144) != 0;
}

void Player::PlayCooldownSound(Player* p) {
    if (p->mSoundCooldown) return;
    Sound::PlayBank0(189, cam_pos(p));
    p->mSoundCooldown = 30;
}

s32 Player::TongueWallCheck(Player* p) {
    Model* tongue = tongue_model(p);
    if (!tongue) return 0;
    const Vec3 root = tongue_point(p, tongue, 0), tip = tongue_point(p, tongue, 3);
    static dBgCh_Lin line;
    dBgCh_Lin::SetLine(&line, &root, &tip, p);
    if (!dBgCh_Lin::Check(&line)) return 0;
    dActor_c* owner = polygon_owner(line.info);
    if (owner && owner->profileId == kIdTongueWall) return 0;
    Vec3 hit;
    dBgCh_Lin::GetHitPos(&line, &hit);
    p->mTongueLength = Vec3::DistHw(&root, &hit);
    const u16 wall_yaw = u16(cstd::atan2(line.info.normal.x, line.info.normal.z));
    const s16 axis[3] = {s16(sin_of(wall_yaw)), 0, s16(cos_of(wall_yaw))};
    dPa_c::SpawnOrMove(0, 318, hit.x, hit.y, hit.z, axis, nullptr);
    dPa_c::SpawnOrMove(0, 319, hit.x, hit.y, hit.z, axis, nullptr);
    return 1;
}

void Player::TongueTipAreaCheck(Player* p) {
    Model* tongue = tongue_model(p);
    if (!tongue) return;
    const Vec3 saved = p->position;
    p->position = tongue_point(p, tongue, 3);
    // The attack cylinder at the tip, as every attack of the player sets it:
    // flag 2, and 16 more in the giant form.
    const Vec3 offset = {0, -204800, 0};
    const bool versus = game_mode() == 1;
    dCcAcPos_c::InitWithOwner(&p->mAttackCyl, p, &offset, versus ? 0x46000 : 0x32000, versus ? 0x96000 : 0x64000,
                              0x8000 | (p->mGiantForm ? 18u : 2u), 0);
    p->position = saved;
}

s32 Player::HazardContacts(dBgCh_Actr* checker, Player* p) {
    if (!p || p->profileId != kIdPlayer) return 0;
    if (checker->HitCeiling()) {
        dActor_c* owner = polygon_owner(checker->sphere.ceiling);
        if (owner && owner->profileId == kIdCeilingHazard) {
            Hurt(p, &owner->position, 3, 0xC000, 1, 0, 1);
            return 1;
        }
    }
    if (checker->HasContactFlag8()) {
        dActor_c* owner = polygon_owner(checker->sphere.wall);
        if (owner && owner->profileId == kIdWallHazard) {
            if (Hurt(p, &owner->position, 1, 0xC000, 1, 0, 1)) Sound::PlayBank3(181, cam_pos(owner));
            return 1;
        }
    }
    return 0;
}

s32 Player::BumpPlayer(Player* p, dActor_c* other_actor) {
    if (!other_actor || other_actor->profileId != kIdPlayer) return 0;
    Player* other = static_cast<Player*>(other_actor);
    const u16 a = u16(Vec3_HorzAngle(&p->position, &other->position));
    if (AngleDiffAbs(a, yaw(p)) >= kQuarter) return 0;
    p->horzSpeed = other->horzSpeed = 0xA000;
    p->motionAngle[0] = other->motionAngle[0] = 0;
    p->motionAngle[2] = other->motionAngle[2] = 0;
    p->motionAngle[1] = u16(a - 0x8000);
    other->motionAngle[1] = a;
    const fx32 x = (p->position.x + other->position.x) >> 1, y = ((p->position.y + other->position.y) >> 1) + 0x50000,
               z = (p->position.z + other->position.z) >> 1;
    dPa_c::Spawn(298, x, y, z);
    dPa_c::Spawn(299, x, y, z);
    p->mBumped = other->mBumped = 1;
    return 1;
}

void Player::CollectStar(Player* p, dActor_c* star) {
    p->mHeldObj = star;
    p->actorFlags |= 0x4000000;
    if (star) star->actorFlags |= 0x4000000;
    game_activity_word() |= 0x4000000;
    Actor::StartFanfareObject(p, 0);
    p->mCollecting = 1;
    Actor::ZeroMotion(p);
    SaveData::SetStarCollectedHere(p->mStarNo);
    Sound::PlayBank2(45);
}

dActor_c* Player::FindTongueTarget(Player* p) {
    dActor_c* target = nullptr;
    s32 best = 0x7FFFFFFF;
    s16 best_d = 0;
    for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a)) {
        if (a == p) continue;
        if (Vec3::Dist(&p->position, &a->position) >= 1433600) continue;
        if (!slot_call<slot::OnDinnetTryEat>(a, p)) continue;
        const s16 d = s16(yaw(p) - u16(Vec3_HorzAngle(&p->position, &a->position)));
        const s32 m = d < 0 ? -d : d;
        if (m <= 9102 && m < best) {
            best = m;
            best_d = d;
            target = a;
        }
    }
    if (target) {
        p->mHeadAngles[2] = s16(Vec3_VertAngle(&p->position, &target->position));
        p->mHeadAngles[0] = 0;
        p->mHeadAngles[1] = best_d;
        p->mHeadLookMode = 1;
    }
    return target;
}

// ---- The sound object and the motion of an actor ----

namespace Actor {

u32 ChooseFanfare(dActor_c* actor) {
    s32 n;
    if (actor->profileId == kIdStarHolder) {
        const u8 player_no = actor_held_player_no(actor);
        n = player_row(data_table<const s8>("player.fanfare_offsets"), player_no) + 25;
    } else {
        n = game_mode() == 1 ? 79 : 34;
    }
    if (actor->profileId == kIdPlayer) static_cast<Player*>(actor)->mFanfare = u32(n);
    return u32(n);
}

void StartFanfareObject(Player* actor, u32 value) {
    if (actor->mSoundObjectId && dActor_c::FindWithUniqueId(actor->mSoundObjectId)) return;
    dActor_c* object = spawn_sound_object(actor, 4);
    if (!object) return;
    actor->mSoundObjectId = object->serialId;
    sound_object_set(object, ChooseFanfare(actor), value);
}

dActor_c* ZeroMotion(dActor_c* actor) {
    actor->horzSpeed = 0;
    actor->gravity = 0;
    actor->terminalVelocity = 0;
    actor->velocity.y = 0;
    return actor;
}

}  // namespace Actor

const void* GetLevelPoint(u32 k) {
    const u8* table = level_point_table();
    const u32 count = level_point_count();
    return table && k < count ? table + k * 8 : nullptr;
}

dActor_c* spawn_sound_object(dActor_c* actor, u32 param) {
    constexpr u16 kSoundObject = 359;
    fBase_c* spawned = Actor::Spawn(kSoundObject, param, &actor->position, actor->rotation, actor->area, 0xFFFF);
    return static_cast<dActor_c*>(spawned);
}
