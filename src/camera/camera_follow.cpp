// The camera's follow step: the followed actor's position, the camera area and
// mode by the floor under it, the look-at point ahead of it, the turn behind
// it or by the L and R keys, the distance band, the wall and occlusion
// handling and the eye's height in its band, clear of ground and ceiling.
// S(x) and C(x) below are x times the reciprocal of the view angle's sine and
// cosine, rounded.
#include <cstdio>
#include <cstring>

#include "hal/sdat/sound.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "src/camera/camera.h"
#include "src/camera/camera_follow_internal.h"
#include "src/camera/camera_services.h"
#include "src/collision/bg_check.h"
#include "src/framework/actor.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/particle/particle_manager_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

namespace {

// The step's words that are not the camera's own fields: the blocked-sound
// byte, the trace's frame counter and the level's once-only notes.
struct FollowWords {
    // Counts calls of the follow step, those without an owner included, and is printed as n in the
    // trace.
    u32 frame;
    // One bit for each message that is printed once; a set bit silences its message until
    // notes_reset clears the word.
    u32 notes;
    // Nonzero while a turn stays blocked, so that its sound starts once and not at every step.
    u8 blockedSound;
    u8 pad[3];
};
VX_IMAGE_BAND_OBJECT(FollowWords, vx_camera_follow_words, 16);

// Lengths and ratios carry 12 fraction bits, so 4096 is 1.0 both as a distance and as a factor.
constexpr fx32 kUnit = 4096;
// The most negative value stands for "no ground" in the player's view; real heights are compared
// with it before use.
constexpr fx32 kNone = static_cast<fx32>(0x80000000u);
constexpr fx32 kHeadroom = 533760;   // 130.3125
constexpr fx32 kAboveGround = 154568;  // 37.736
constexpr u16 kPlayerProfile = 191;

bool trace_on() {
    // The switch is read at the first call only; a later change of the environment has no effect
    // on the running program.
    static const bool on = switch_nonzero_on("VORNAX_CAM_TERMS");
    return on;
}

// The low limit is tested first, so a value under lo gives lo even when hi is smaller than lo.
s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
fx32 max2(fx32 a, fx32 b) { return a > b ? a : b; }
fx32 min2(fx32 a, fx32 b) { return a < b ? a : b; }

const CameraMode* mode_n(u32 n) { return camera_mode(n); }
bool is(const CameraMode* m, u32 n) { return m && m == camera_mode(n); }

// The keys of the local player's controller record.
void local_keys(u16* held, u16* pressed) {
    *held = *pressed = 0;
    // The two halfwords are copied bytewise, so the record needs no alignment. Without a record
    // both stay 0, which reads as no key.
    const u8* r = PlayerTable_GameRecord(GetLocalPlayerIndex());
    if (!r) return;
    std::memcpy(held, r + 4, 2);
    std::memcpy(pressed, r + 6, 2);
}

}  // namespace

// ---- Shared with the placements ----

namespace camera_follow {

// The product is taken in 64 bits and half a unit is added before the shift, so the result is
// rounded to the nearest: 3 times 2048 is 6144, plus 2048 is 8192, shifted gives 2. Halves go
// upward, so -3 times 2048 gives -1.
fx32 rmul(fx32 a, fx32 b) { return static_cast<fx32>((static_cast<s64>(a) * b + 0x800) >> 12); }

bool note_once(u32 bit) {
    if (vx_camera_follow_words.notes & bit) return false;
    vx_camera_follow_words.notes |= bit;
    return true;
}
void notes_reset() { vx_camera_follow_words.notes = 0; }

// On a miss hit and normal keep their old contents, so callers use them only after a true result.
// Either pointer may be null.
bool line_probe(const Camera* c, const Vec3& from, const Vec3& to, Vec3* hit, Vec3* normal) {
    dBgCh_Lin line;
    c->ConfigureChecker(&line);
    dBgCh_Lin::SetLine(&line, &from, &to, nullptr);
    if (!dBgCh_Lin::Check(&line)) return false;
    if (hit) *hit = line.hitPoint;
    if (normal) *normal = line.info.normal;
    return true;
}

// As with the line probe, height and clps are written only when ground is found; callers set their
// fallback height beforehand.
bool ground_probe(const Camera* c, const Vec3& at, fx32 range, bool flag2, fx32* height, CLPS* clps) {
    dBgCh_Gnd ground;
    c->ConfigureChecker(&ground);
    if (flag2) ground.SetFlag2();
    ground.searchRange = range;
    dBgCh_Gnd::SetPos(&ground, &at, nullptr);
    if (!dBgCh_Gnd::Check(&ground)) return false;
    *height = ground.height;
    if (clps) *clps = ground.info.clps;
    return true;
}

// Record coordinates are whole units; the shift gives them the 12 fraction bits of the other
// positions, so 100 becomes 409600.
Vec3 record_point(const CameraRecord* r) { return Vec3{fx32{r->x} << 12, fx32{r->y} << 12, fx32{r->z} << 12}; }

// The index is checked against the count of whole records in the level data, so a floor that names
// a record beyond it yields null and not a read past the table.
const CameraRecord* record_at(u32 index) {
    u32 count = 0;
    const u8* table = camera_point_table(&count);
    if (!table || index >= count) return nullptr;
    return reinterpret_cast<const CameraRecord*>(table + sizeof(CameraRecord) * index);
}

}  // namespace camera_follow

using namespace camera_follow;

// ---- The terms ----

fx32 Camera::SelectArea(const Vec3* focus, const CameraRecord** area, const CameraMode** mode,
                        bool* look_at) {
    // Returns the ground height under the focus and, through the pointers, the area record and
    // mode for this step. If no ground is found the height is the focus's own and the attribute
    // stays 0, which leads to the early return.
    fx32 base = focus->y;
    // 63 fills the six-bit index and means that the floor names no record.
    u32 attribute = 0, index = 63;
    const dActor_c* owner = mOwner.get();
    CameraPlayerView v{};
    if (owner && owner->profileId == kPlayerProfile && game_current_level() != 28 && camera_player_view(owner, &v)) {
        base = v.groundY == kNone ? focus->y : v.groundY;
        attribute = v.floorAttribute & 0xF;
        index = v.floorRecord & 0x3F;
    } else {
        // The ground search starts 256 units up, or at a ceiling found on the way, so that it does
        // not begin above a ceiling and report the floor over it.
        Vec3 top{focus->x, focus->y + 256 * kUnit, focus->z};
        Vec3 hit;
        if (line_probe(this, *focus, top, &hit, nullptr)) top = hit;
        fx32 height;
        CLPS clps{};
        if (ground_probe(this, top, 2048000, false, &height, &clps)) {
            base = height;
            attribute = clps.GetField15();
            index = clps.GetField6();
        }
    }
    // On a plain floor, or while placement is frozen, nothing new is chosen or remembered. A mode
    // flagged to keep the area's mode takes up the last remembered mode and record, so leaving the
    // marked floor does not end it.
    if (attribute == 0 || (mFlags & kCamPlacementFrozen)) {
        if (*mode && ((*mode)->flags & kModeKeepAreaMode)) {
            if (mAreaMode) *mode = mAreaMode;
            if (mAreaRecord) *area = mAreaRecord;
        }
        return base;
    }
    if (index != 63) {
        if (const CameraRecord* r = record_at(index)) {
            *area = r;
        } else if (note_once(1)) {
            u32 count = 0;
            camera_point_table(&count);
            std::fprintf(stderr, "[cam] a floor names camera record %u, the level has %u -- no record\n", index, count);
        }
    }
    // Kept because the attribute step may overwrite the mode, and the level 45 case below asks
    // what it was on entry.
    const CameraMode* before = *mode;
    const CameraRecord* r = *area;
    // A false result bars the record's kind from choosing the mode, with one exception: a kind 6
    // record still brings mode 28 when the camera's own mode is 0 or 1, or the mode just chosen is
    // 17.
    if (!SelectModeByAttribute(attribute, r, focus, mode, look_at)) {
        if ((is(mMode, 0) || is(mMode, 1) || is(*mode, 17)) && r && r->kind == 6) *mode = mode_n(28);
    } else if (r) {
        switch (r->kind) {
        case 4:
            *mode = mode_n(26);
            // The remembered mode still belongs to an earlier step here, so the snap is asked for
            // on entry to mode 26 and not again while it lasts.
            if (r->param == 2 && !is(mAreaMode, 26)) mFlags |= kCamSnap;
            break;
        case 6:
            *mode = mode_n(28);
            break;
        default:
            // The flag is read from the camera's own mode and blocks only kinds 0, 1 and 5; kinds
            // 4 and 6 have been handled above and take effect regardless.
            if (!(mMode && (mMode->flags & kModeOnlyLeave4))) {
                if (r->kind == 0) {
                    if (game_current_level() == 45 && is(before, 17)) mLookAtPos = *focus;
                    *mode = mode_n(12);
                } else if (r->kind == 1) {
                    *mode = mode_n(13);
                } else if (r->kind == 5) {
                    *mode = mode_n(27);
                }
            }
            break;
        }
        mFlags &= ~kCamForced;
    }
    // Mode 5 is not remembered, nor is the record under mode 22 or of kind 2, so that on a plain
    // floor the camera can return to what held before them.
    if (!is(*mode, 5)) mAreaMode = *mode;
    if (!is(*mode, 22) && (!*area || (*area)->kind != 2)) mAreaRecord = *area;
    return base;
}

// Applies the floor attribute to the mode. The result tells SelectArea whether the record's kind
// may still replace that mode, not whether the mode changed.
bool Camera::SelectModeByAttribute(u32 attribute, const CameraRecord* record, const Vec3* focus,
                                   const CameraMode** mode, bool* look_at) {
    const CameraMode* m = *mode;
    if ((m && (m->flags & kModeIgnoreAttributes)) || (mFlags & kCamForced)) return false;
    const s8 level = game_current_level();
    const dActor_c* talk = mTalkTarget.get();
    if (attribute == 7 && (talk || (record && record->kind == 3))) {
        *look_at = true;
        const Vec3 pos = talk ? talk->position : record_point(record);
        mLookAtPos = pos;
        const fx32 dist = Vec3::Dist(&pos, focus);
        // The look-at distance is half the gap, with limits. In level 45 it stays between 256 and
        // 384 units, so a gap of 1000 gives 384; elsewhere 384 is the minimum, so 600 gives 384
        // and 1000 gives 500.
        fx32 d = dist / 2;
        if (level == 45) {
            if (dist < 512 * kUnit) d = 256 * kUnit;
            if (dist > 768 * kUnit) d = 384 * kUnit;
        } else if (dist < 768 * kUnit) {
            d = 384 * kUnit;
        }
        if (mFlags & kCamWide) d = rmul(d, 6144);
        mLookAtDist = d;
        // In level 47 a far target is replaced by a point 192 units from the focus in its
        // direction, and the distance is set to 192 after the widening, which therefore does not
        // count. Otherwise the camera looks at the midpoint of the two.
        if (level == 47 && dist > 192 * kUnit) {
            Vec3 off;
            Vec3::Sub(&off, &pos, focus);
            Vec3::Scale(&off, FxDiv(192 * kUnit, dist));
            Vec3::Add(&mLookAtPos, focus, &off);
            mLookAtDist = 192 * kUnit;
        } else {
            mLookAtPos = Vec3{(pos.x + focus->x) / 2, (pos.y + focus->y) / 2, (pos.z + focus->z) / 2};
        }
        *mode = mode_n(17);
        // Outside level 45 the false result protects mode 17 from the record's kind, except for
        // kind 6.
        return level == 45;
    }
    if (m && (m->flags & kModeOnlyLeave4)) return !is(m, 4);
    // Only mode 10 is changed by these attributes; another mode is left as it is, but its record
    // may still act.
    if (!is(m, 10)) return true;
    switch (attribute) {
    case 2: *mode = mode_n(21); break;
    case 6: *mode = mode_n(11); break;
    case 8: *mode = mode_n(10); break;
    case 9: *mode = mode_n(22); break;
    case 10: *mode = mode_n(14); break;
    case 11: *mode = mode_n(15); break;
    default: break;
    }
    return true;
}

// Moves the look-at point: a lead ahead of the actor, cut at walls, lifted by the mode's height
// and mixed with the look-at vector, then eased. Returns the ground height under the lead point,
// or base if none is found; the step uses it for the eye's height.
fx32 Camera::PlaceTarget(const Vec3* focus, fx32 base, const CameraMode* m, fx32 speed) {
    static const CameraMode none = {};
    if (!m) m = &none;
    Vec3* offsets = camera_offset_vectors();
    Vec3 lead_offset = offsets ? offsets[0] : Vec3{0, 0, 0};
    lead_offset.z = ScaleByInvSin(m->lead);
    // The scaled lead goes back into the shared vector, so the table's first row holds the value
    // of the latest call.
    if (offsets) offsets[0].z = lead_offset.z;
    const dActor_c* owner = mOwner.get();
    const u16 facing = owner ? owner->rotation[1] : 0;
    Vec3 lead;
    Vec3::RotateYAdd(&lead, focus, facing, &lead_offset);
    // The lead stops at a wall between the focus and the lead point.
    Vec3 hit;
    // Both ends are raised by 50 units so that low edges do not stop the lead, and the hit is
    // lowered by the same amount afterwards.
    const Vec3 from{focus->x, focus->y + 50 * kUnit, focus->z};
    const Vec3 to{lead.x, lead.y + 50 * kUnit, lead.z};
    if (line_probe(this, from, to, &hit, nullptr)) lead = Vec3{hit.x, hit.y - 50 * kUnit, hit.z};
    Vec3 top{lead.x, lead.y + 256 * kUnit, lead.z};
    if (line_probe(this, lead, top, &hit, nullptr)) top = hit;
    fx32 ground = base;
    fx32 height;
    if (ground_probe(this, top, 2048000, false, &height, nullptr)) {
        ground = height;
        // Rising ground lifts the lead point, by 48 units at most: ground 30 above it lifts by 30,
        // ground 100 above by 48.
        if (height > lead.y) lead.y += min2(height - lead.y, 48 * kUnit);
    }
    const fx32 lift = ScaleByInvCos((mFlags & kCamBandHigh) ? m->height * 3 : m->height);
    Vec3 out{lead.x - focus->x, lead.y - focus->y + lift, lead.z - focus->z};
    // Measured before the look-at vector is added, so the comparison with the old offset below
    // sets the easing by the lead alone.
    const fx32 h = Vec3::HorzLen(&out);
    out.x += rmul(mLookAtPos.x, mLookAtBlend);
    out.y += rmul(mLookAtPos.y, mLookAtBlend);
    out.z += rmul(mLookAtPos.z, mLookAtBlend);
    if (mFlags & kCamSnap) {
        mTargetOffset = out;
    } else {
        fx32 b;
        if (m->flags & kModeFixedOffsetSpeed) {
            b = 16 * kUnit;
        } else {
            const fx32 longer = Vec3::HorzLen(&mTargetOffset) - h;
            b = speed + (longer > 0 ? longer / 4 : 0);
        }
        // The horizontal gap keeps its direction and only its length shrinks, by the ratio of the
        // eased length to the old one; a zero length is not divided by. The height keeps 3968/4096
        // of its gap, so 32 units become 31.
        const Vec3 gap{mTargetOffset.x - out.x, 0, mTargetOffset.z - out.z};
        const fx32 r = Vec3::HorzLen(&gap);
        fx32 rest = r;
        ApproachValueSmooth(&rest, 0, 256, rmul(b, 1536), kUnit);
        const fx32 keep = r ? FxDiv(rest, r) : 0;
        mTargetOffset.x = out.x + rmul(gap.x, keep);
        mTargetOffset.z = out.z + rmul(gap.z, keep);
        mTargetOffset.y = out.y - rmul(out.y - mTargetOffset.y, 3968);
    }
    // While frozen the offset above is still eased, but the look-at point itself does not move.
    if (mFlags & kCamPlacementFrozen) return ground;
    mTarget.x = focus->x + mTargetOffset.x;
    mTarget.z = focus->z + mTargetOffset.z;
    const fx32 goal = focus->y + mTargetOffset.y;
    const fx32 gap = goal - mTarget.y;
    if (gap < ScaleByInvCos(m->gapThreshold)) {
        ApproachLinear(&mTarget.y, goal, 100 * kUnit);
    } else {
        // When the ground lies below the actor, its depth is taken off the gap, down to
        // C(-985600), so a jump raises the point less. A gap of 200 units with ground 80 below
        // leaves 120, of which 1536/4096, or 45, is moved; a result of 0 or less moves nothing.
        const fx32 u = base < focus->y ? gap + max2(base - focus->y, ScaleByInvCos(-985600)) : gap;
        if (u > 0) mTarget.y += rmul(u, 1536);
    }
    return ground;
}

// Moves the eye out of what blocks it and returns true only if it was moved. It relies on the wall
// hit, normal and flags that the step stored just before.
bool Camera::AvoidOcclusion() {
    const dActor_c* owner = mOwner.get();
    CameraPlayerView v{};
    if (owner && owner->profileId == kPlayerProfile && camera_player_view(owner, &v) && v.deadInPit) return false;
    const Vec3 head{mFocus.x, mFocus.y + kHeadroom, mFocus.z};
    // The share of the 96-unit margin by which the eye is set back from the hit: 512 gives 12
    // units, 4096 the full 96.
    fx32 factor = 512;
    if (mFlags & (kCamWallFollowed | kCamWallMet)) {
        Vec3 out;
        Vec3::Sub(&out, &mEye, &mFocus);
        Vec3 dir{0, 0, 0};
        if (Vec3::Len(&out) != 0) Vec3::Normalize(&out, &dir);
        const Vec3 beyond{mEye.x + rmul(dir.x, 256 * kUnit), mEye.y + rmul(dir.y, 256 * kUnit),
                          mEye.z + rmul(dir.z, 256 * kUnit)};
        Vec3 hit, normal;
        // Probed from 256 units behind the eye toward the head. A surface that faces as the stored
        // wall does, or lies within 128 units of its hit, counts as that wall, which the heading
        // turn already deals with, so the eye is left alone.
        if (line_probe(this, beyond, head, &hit, &normal)) {
            if (Vec3_Dot(&normal, &mWallNormal) > 0 || Vec3::Dist(&hit, &mWallHitPos) < 128 * kUnit) {
                mFlags &= ~kCamOcclusion;
                return false;
            }
            if ((mFlags & kCamWallFollowed) && mStateStep && !(mFlags & (kCamOcclusion | kCamForced))) {
                const s32 turned = AngleDiffAbs(static_cast<u16>(cstd::atan2(normal.x, normal.z)),
                                                static_cast<u16>(cstd::atan2(mWallNormal.x, mWallNormal.z)));
                // 0x6000 is 135 degrees: the surface behind faces nearly against the wall, so the
                // heading along it is reversed.
                if (turned > 0x6000) {
                    mHeading = static_cast<s16>(mHeading + 0x8000);
                    mFlags |= kCamOcclusion;
                }
            }
        }
        factor = 4096;
    }
    Vec3 start;
    // The flags are read again because the block above may have set the occlusion bit. Without
    // either flag the probe runs from the previous eye, which catches a wall crossed since the
    // last step.
    if (mFlags & (kCamOcclusion | kCamForced)) {
        start = (mFlags & kCamForced) ? Vec3{mFocus.x, mEye.y, mFocus.z} : head;
    } else {
        start = mPrevEye;
        factor = 4096;
    }
    Vec3 along;
    Vec3::Sub(&along, &mEye, &start);
    Vec3 dir{0, 0, 0};
    if (Vec3::Len(&along) != 0) Vec3::Normalize(&along, &dir);
    const Vec3 end{mEye.x + rmul(dir.x, 96 * kUnit), mEye.y + rmul(dir.y, 96 * kUnit),
                   mEye.z + rmul(dir.z, 96 * kUnit)};
    Vec3 hit, normal;
    if (!line_probe(this, start, end, &hit, &normal)) return false;
    // 2896/4096 is about 0.707, so a surface counts as a wall when its normal is within 45 degrees
    // of level. Floors and ceilings are ignored unless occlusion or the forced state is flagged.
    const bool wall = normal.y <= 2896 && normal.y >= -2896;
    if (!wall && !(mFlags & (kCamOcclusion | kCamForced))) return false;
    // Back from the hit toward the start by the probe's margin times the factor.
    const fx32 back = rmul(96 * kUnit, factor);
    Vec3 eye{hit.x - rmul(dir.x, back), hit.y - rmul(dir.y, back), hit.z - rmul(dir.z, back)};
    const fx32 before = Vec3::Dist(&mEye, &mTarget);
    const fx32 after = Vec3::Dist(&eye, &mTarget);
    // The corrected eye may not end farther from the look-at point than it was; otherwise it is
    // drawn in along the same line to the old distance.
    if (after > before && after != 0) {
        Vec3 d;
        Vec3::Sub(&d, &eye, &mTarget);
        Vec3::Scale(&d, FxDiv(before, after));
        Vec3::Add(&eye, &mTarget, &d);
    }
    mEye = eye;
    // A turn under way is dropped, since it would drive the eye back into the obstacle.
    mStateStep = 0;
    mTurning = 0;
    mFlags &= ~kCamOcclusion;
    return true;
}

// The numbers are ratios of the eye's distance: at 100 units they give about -17.4 and 81.9. Equal
// limits fix the height, and the high flag wins if both are set.
void Camera::ForceHeightBand(s32* low, s32* high) const {
    if (mFlags & kCamBandLow) *low = *high = -711;
    if (mFlags & kCamBandHigh) *low = *high = 3355;
}

bool Camera::NearSlotActor() const {
    const StarSlot* slots = game_star_slots();
    if (!slots) return false;
    for (int i = 0; i < kStarSlotCount; ++i) {
        const auto* a = static_cast<const dActor_c*>(slots[i].owner.get());
        if (!a) continue;
        const s64 dx = s64{a->position.x} - mFocus.x, dy = s64{a->position.y} - mFocus.y,
                  dz = s64{a->position.z} - mFocus.z;
        // Squares of 12-bit fractions carry 24, and the shift leaves 12, so 0x40000000 is 262144,
        // or 512 squared: the test is a distance under 512 units. The differences are widened
        // first so that their squares fit.
        const u64 sum = static_cast<u64>(dx * dx) + static_cast<u64>(dy * dy) + static_cast<u64>(dz * dz);
        if ((sum >> 12) < 0x40000000u) return true;
    }
    return false;
}

// ---- The step ----

namespace {

// Values gathered for the trace line alone; no decision of the step reads them back.
struct Terms {
    s32 mode = -1;
    fx32 r6 = 0, sp04 = 0, sl = 0, fp = 0, d0 = 0;
    s32 mv = 0, mvsb = 0, mvpitch = 0;
    fx32 mvdy = 0, pty = 0;
    s32 gnd = 0;
    fx32 gndy = 0, ceil = 0, probey = 0, hRaw = 0, hRatchet = 0;
    s32 f08 = 0, f0c = 0;
    fx32 bandLo = 0, bandHi = 0, dyPre = 0, hBand = 0, lo = 0, hi = 0, hFinal = 0;
    s32 atanRaw = 0;
    Vec3 delta{};
};

s32 mode_index(const CameraMode* m) {
    for (u32 i = 0; i < kCameraModes; ++i)
        if (m && m == camera_mode(i)) return static_cast<s32>(i);
    return -1;
}

void trace(const Camera* c, const Terms& t) {
    std::fprintf(stderr,
                 "[camt] n=%u cam=%p mode=%d r6=%d sp04=%d sl=%d fp=%d d0=%d mv=%d mvsb=%d mvpitch=%d mvdy=%d pty=%d "
                 "gnd=%d gndy=%d ceil=%d probey=%d hRaw=%d hRatchet=%d f08=%d f0c=%d bandLo=%d bandHi=%d dyPre=%d "
                 "hBand=%d lo=%d hi=%d hFinal=%d eyey=%d aty=%d atanRaw=%d dy34=%d dx34=%d dz34=%d\n",
                 vx_camera_follow_words.frame, static_cast<const void*>(c), t.mode, t.r6, t.sp04, t.sl, t.fp, t.d0,
                 t.mv, t.mvsb, t.mvpitch, t.mvdy, t.pty, t.gnd, t.gndy, t.ceil, t.probey, t.hRaw, t.hRatchet, t.f08,
                 t.f0c, t.bandLo, t.bandHi, t.dyPre, t.hBand, t.lo, t.hi, t.hFinal, c->mEye.y, c->mTarget.y,
                 t.atanRaw, t.delta.y, t.delta.x, t.delta.z);
}

// diff's horizontal part scaled to the length h, its height kept.
void set_horizontal(Vec3* diff, fx32 h) {
    // A vector with no horizontal part has no direction to scale, so the length is put on z and
    // the division by zero is avoided.
    const fx32 now = Vec3::HorzLen(diff);
    if (now == 0) {
        diff->z = h;
        return;
    }
    const fx32 k = FxDiv(h, now);
    diff->x = rmul(diff->x, k);
    diff->z = rmul(diff->z, k);
}

}  // namespace

// One step in fixed order: focus, area and mode, look-at blend, distance limits, look-at point,
// placement by mode, then sound and pitch. Later stages read what earlier ones stored, so the
// order matters. Every path returns 1.
u32 Camera::FollowStep() {
    ++vx_camera_follow_words.frame;
    dActor_c* owner = mOwner.get();
    if (!owner) {
        UpdateViewAngles();
        return 1;
    }
    static const CameraMode none = {};
    const CameraMode* M = (mFlags & kCamForced) ? mode_n(30) : mMode.get();
    if (!M) M = &none;
    Terms t;

    // The focus and the actor's movement.
    Vec3 delta;
    // The movement must be taken before the focus is overwritten. The speed counts only its
    // horizontal part.
    Vec3::Sub(&delta, &owner->position, &mFocus);
    mFocus = owner->position;
    const fx32 speed = Vec3::HorzLen(&delta);
    t.delta = delta;
    t.pty = mFocus.y;

    bool look_at = false;
    if (const dActor_c* target = mLookAtActor.get()) {
        look_at = true;
        // The talk target is cleared so that a floor with attribute 7 does not choose it over this
        // actor.
        mTalkTarget = nullptr;
        mLookAtPos = target->position;
        mLookAtDist = 917088;
    }

    const CameraRecord* area = nullptr;
    const fx32 r6 = SelectArea(&mFocus, &area, &M, &look_at);
    // SelectArea can leave a null mode when the mode table is absent, so the all-zero mode is put
    // in again.
    if (!M) M = &none;
    t.r6 = r6;
    t.mode = mode_index(M);

    // PlaceTarget adds this vector to an offset from the focus, so it must be relative. Without a
    // look-at it is not subtracted again, and an earlier offset can fade out while the blend falls
    // to 0.
    if (look_at) Vec3::Sub(&mLookAtPos, &mLookAtPos, &mFocus);
    ApproachValueSmooth(&mLookAtBlend, look_at ? 4096 : 0, 256, 128, 16);

    // The widenings multiply: with both the wide and the far flag a distance of 200 becomes 300
    // and then 450. The middle one is about 1.3.
    fx32 far = M->farDist, near = M->nearDist;
    if (!(M->flags & kModeNoWiden) && (mFlags & kCamWide)) {
        far = rmul(far, 6144);
        near = rmul(near, 6144);
    }
    if (game_play_mode() == 1 && (M->flags & kModeVersusWiden) && NearSlotActor()) {
        far = rmul(far, 5324);
        near = rmul(near, 5324);
    }
    if (mFlags & kCamFar) {
        far = rmul(far, 6144);
        near = rmul(near, 6144);
    }
    // Below fp the eye is pushed out, above sl it is drawn in, and between them the distance is
    // left alone. With a look-at both are the same, which leaves a single distance.
    const fx32 fp = ScaleByInvSin(far + rmul(mLookAtDist - far, mLookAtBlend));
    const fx32 sl = look_at ? fp : ScaleByInvSin(near < 0 ? -near : near);
    t.fp = fp;
    t.sl = sl;

    const fx32 sp04 = PlaceTarget(&mFocus, r6, M, speed);
    t.sp04 = sp04;

    u16 held, pressed;
    local_keys(&held, &pressed);
    // Bit 0x200 turns left, 0x100 right and 0x4000 swings behind the actor. Only fresh presses
    // count at first; held keys are let in later.
    u32 keys = pressed & 0x4300;

    bool placed = false;  // the generic placement ran (steps 13 to 24)
    if (mLookAtActor) {
        mYaw = static_cast<u16>(Vec3_HorzAngle(&mTarget, &mEye));
    } else if (is(M, 22)) {
        // This mode ends the step here, so the key handling and blocked sound at the end do not
        // run for it.
        TurnModeStep(area);
        vx_camera_follow_words.blockedSound = 0;
        if (mFlags & (kCamTurnLeft | kCamTurnRight)) mLoopSound = Sound::PlayLooping(mLoopSound, 2, 67, 0);
        mPitch = static_cast<s16>(Vec3_VertAngle(&mTarget, &mEye));
        return 1;
    } else if (is(M, 26)) {
        // Modes 26, 27 and 28 need a record and leave the eye where it is without one. Mode 26 is
        // tested before the frozen flag, so it places the eye even then; the other two do not.
        if (area) PlacePivotFixed(area, r6);
    } else if (mFlags & kCamPlacementFrozen) {
    } else if (is(M, 27)) {
        if (area) PlacePivotBehind(area, r6);
    } else if (is(M, 28)) {
        if (area) PlaceOnPath(area);
    } else {
        placed = true;
    }

    if (placed) {
        // Generic modes.
        mFlags |= kCamTouchButtons;
        const fx32 spd = ScaleByInvSin(M->speedThreshold);
        const fx32 dmin = ScaleByInvSin(M->distanceThreshold);
        if (area && area->kind == 2) {
            if (area->param == 0) {
                mEye = record_point(area);
            } else {
                const s16 h = static_cast<s16>(area->angle + 0x8000);
                if (mHeading != h) {
                    mHeading = h;
                    mStateStep = 1;
                }
            }
        } else if (mStateStep == 0) {
            mHeading = static_cast<s16>(mHeading + 0x8000);
        }

        Vec3 diff;
        Vec3::Sub(&diff, &mEye, &mTarget);
        fx32 d3 = Vec3::Len(&diff);

        // The ceiling above the focus.
        fx32 ceil = 0x7FFFFFFF;
        Vec3 hit, normal;
        const Vec3 up{mFocus.x, mFocus.y + 1000 * kUnit, mFocus.z};
        if (line_probe(this, mFocus, up, &hit, nullptr)) ceil = max2(hit.y - 128 * kUnit, mFocus.y + kHeadroom);

        // The wall between the focus and the eye.
        if ((M->flags & kModeWallProbe) && !(mFlags & kCamForced) && ceil >= mFocus.y + kHeadroom) {
            const Vec3 from{mFocus.x, mFocus.y + kHeadroom, mFocus.z};
            if (line_probe(this, from, mEye, &hit, &normal)) {
                mWallHitPos = hit;
                mWallNormal = normal;
                if (normal.y > 2896 || normal.y < -2896) {
                    mFlags |= kCamOcclusion | kCamWallMet;
                } else {
                    // Turns the wall's normal into the direction along the wall that lies within a
                    // quarter turn of the yaw. With a normal angle of 0 and a yaw of 0x7000, w
                    // goes from 0x8000 to 0x4000; with a yaw of 0x9000 it is flipped to 0 and ends
                    // at 0xC000.
                    u16 w = static_cast<u16>(cstd::atan2(normal.x, normal.z) + 0x8000);
                    if (static_cast<s16>(static_cast<u16>(w - mYaw)) < 0) w = static_cast<u16>(w + 0x8000);
                    w = static_cast<u16>(w - 0x4000);
                    // During a heading turn, a new direction more than 90 degrees off is refused,
                    // so the camera does not swing back and forth between the two ways along a
                    // wall.
                    if (mStateStep && AngleDiffAbs(w, static_cast<u16>(mHeading)) > 0x4000)
                        w = static_cast<u16>(mHeading);
                    mHeading = static_cast<s16>(w);
                    mStateStep = 1;
                    // A key that would turn the yaw away from the heading along the wall is
                    // dropped. Left lowers the yaw, hence the changed sign for it.
                    s32 side = static_cast<s16>(static_cast<u16>(mYaw - w));
                    if (keys & 0x200) side = -side;
                    if (side > 0) keys = 0;
                    mFlags |= kCamWallFollowed;
                }
            }
        }

        // The keys.
        if (keys) {
            if (keys & 0x4000) Sound::PlayBank2(26);
            mStateStep = 0;
        } else if (mStateStep == 0) {
            keys = held & 0x4300;
        }

        if ((mFlags & kCamForced) && d3 > ScaleByInvSin(917088)) mFlags &= ~kCamForced;

        bool pulled = false;
        // While the actor runs, only the distance is shortened and the yaw is left alone, so the
        // eye trails behind. Even when d3 is not above sl, the yaw and distance stages below are
        // skipped.
        if (!keys && !mTurning && mStateStep == 0 && speed > spd && d3 >= fp && d3 > dmin) {
            // Pulled in while running.
            if (d3 > sl) {
                const fx32 old = d3;
                ApproachValueSmooth(&d3, sl, 1024, speed + 32 * kUnit, 256);
                Vec3 scaled;
                Vec3::ScaleOut(&scaled, &diff, FxDiv(d3, old));
                Vec3::Add(&mEye, &mTarget, &scaled);
            }
            pulled = true;
        }

        if (!pulled) {
            // The yaw.
            const u16 old_yaw = mYaw;
            mYaw = static_cast<u16>(Vec3_HorzAngle(&mTarget, &mEye));
            bool turn = keys != 0;
            if (!keys) {
                if (mTurning) {
                    turn = true;
                } else if (mStateStep) {
                    if (ApproachAngle(&mYaw, static_cast<u16>(mHeading), 16, 512, 256) == 0) mStateStep = 0;
                } else if (is(M, 12) || is(M, 13)) {
                    TurnTowardArea(area, speed);
                } else if (!look_at) {
                    // Half a turn from where the actor faces, or from where it moves in mode 16.
                    const u16 behind =
                        static_cast<u16>((is(M, 16) ? owner->motionAngle[1] : owner->rotation[1]) + 0x8000);
                    if (is(M, 32)) {
                        mYaw = static_cast<u16>(mTurnYaw + behind);
                    } else if (d3 > dmin) {
                        // Far from the actor the yaw is either restored to its old value or, while
                        // the actor is slow, eased gently behind it; at speed the measured yaw
                        // stands. Nearer in, the easing limit is 1536 and not 100.
                        if (M->flags & kModeKeepYawFar)
                            mYaw = old_yaw;
                        else if (speed <= spd)
                            ApproachAngle(&mYaw, behind, 20, 100, 40);
                    } else {
                        ApproachAngle(&mYaw, behind, 20, 1536, 40);
                    }
                }
            }
            if (turn) {
                // The goal is set from the actor's facing while the key is down. Later steps go on
                // toward it without the key, through mTurning, until the angle is reached.
                if (keys & 0x4000) mTurnTarget = static_cast<u16>(owner->rotation[1] + 0x8000);
                if ((keys & 0x4000) || mTurning) {
                    mTurning = ApproachAngle(&mYaw, mTurnTarget, 4, 2048, 1024) != 0;
                    mFlags |= kCamTurnLeft | kCamTurnRight;
                }
                if (keys & 0x200) {
                    // 0x400 is 5.625 degrees a step.
                    mYaw = static_cast<u16>(mYaw - 0x400);
                    mFlags |= kCamTurnLeft;
                }
                if (keys & 0x100) {
                    mYaw = static_cast<u16>(mYaw + 0x400);
                    mFlags |= kCamTurnRight;
                }
                // The keys have been used, and clearing them keeps the end of the step from
                // playing the blocked sound.
                keys = 0;
            }

            // The distance.
            const fx32 d0 = d3;
            t.d0 = d0;
            if (d3 <= sl) {
                if (d3 < fp) ApproachValueSmooth(&d3, fp, 1024, speed + 32 * kUnit, 256);
                // The height is kept and the horizontal part is worked out from the new length:
                // length 5 and height 3 give 4. A height greater than the length gives 0.
                const s64 rest = s64{d3} * d3 - s64{diff.y} * diff.y;
                set_horizontal(&diff, rest > 0 ? static_cast<fx32>(Sqrt64(static_cast<u64>(rest))) : 0);
                mYawOffset = static_cast<s16>(mYawOffset + static_cast<s16>(static_cast<u16>(old_yaw - mYaw)));
            } else {
                if (speed > 0 && is(M, 0)) {
                    t.mv = 1;
                    // In mode 0 the view tilts toward the slope of the movement, so a falling
                    // actor is seen from higher up. The limit stays just short of a quarter turn,
                    // where the horizontal part would vanish.
                    const s32 raw = cstd::atan2(delta.y, speed);
                    t.atanRaw = raw;
                    const s32 a = clamp(raw, -0x3F80, 0x3F80);
                    u16 p = static_cast<u16>(cstd::atan2(-diff.y, Vec3::HorzLen(&diff)));
                    ApproachAngle(&p, static_cast<u16>(a), 32, 2048, 0);
                    diff.y = -rmul(sin_of(p), d3);
                    set_horizontal(&diff, rmul(cos_of(p), d3));
                    t.mvsb = a;
                    t.mvpitch = static_cast<s16>(p);
                    t.mvdy = diff.y;
                }
                ApproachValueSmooth(&d3, sl, 1024, speed + 32 * kUnit, 256);
                if (d0 != 0) Vec3::Scale(&diff, FxDiv(d3, d0));
            }

            // The placement.
            const fx32 h = max2(Vec3::HorzLen(&diff), 4096);
            const Vec3 local{0, diff.y, h};
            Vec3::RotateYAdd(&mEye, &mTarget, mYaw, &local);
        }

        if (AvoidOcclusion() && (mFlags & (kCamTurnLeft | kCamTurnRight))) {
            mFlags &= ~(kCamTurnLeft | kCamTurnRight);
            // 1 is no key bit; it marks a turn that an obstacle stopped, so the end of the step
            // plays the blocked sound in place of the turning loop.
            keys = 1;
        }

        // The height.
        fx32 probey = mEye.y + 256 * kUnit;
        const Vec3 eye_up{mEye.x, probey, mEye.z};
        if (line_probe(this, mEye, eye_up, &hit, nullptr)) {
            probey = hit.y;
            ceil = min2(ceil, hit.y - 128 * kUnit);
        }
        const Vec3 mid{(mEye.x + mTarget.x) / 2, (mEye.y + mTarget.y) / 2,
                       (mEye.z + mTarget.z) / 2};
        const Vec3 mid_up{mid.x, mid.y + 256 * kUnit, mid.z};
        if (line_probe(this, mid, mid_up, &hit, nullptr)) ceil = min2(ceil, hit.y - 128 * kUnit);
        // If no ground lies within 1500 units, the focus's height takes its place.
        fx32 gndy = mFocus.y;
        fx32 found_y;
        const bool gnd = ground_probe(this, Vec3{mEye.x, probey, mEye.z}, 6144000, !is(M, 0), &found_y, nullptr);
        if (gnd) gndy = found_y;
        t.gnd = gnd;
        t.gndy = gndy;
        t.ceil = ceil;
        t.probey = probey;

        fx32 h, lo, hi;
        if (is(M, 1)) {
            h = max2(gndy, water_height()) + 100 * kUnit;
            lo = static_cast<fx32>(0x80000000u);
            hi = ceil;
        } else {
            // Ground that is higher ahead than under the actor lowers the rise: with 40 units of
            // difference, 312 becomes 272 before scaling.
            const fx32 raw = max2(gndy, r6) + ScaleByInvCos(((mFlags & kCamWide) ? 488 : 312) * kUnit - sp04 + r6);
            h = raw;
            t.hRaw = raw;
            if (M->flags & kModeHeightRatchet) h = max2(raw, mEye.y);
            t.hRatchet = h;
            s32 f08 = M->heightLow, f0c = M->heightHigh;
            ForceHeightBand(&f08, &f0c);
            if (is(M, 4) && delta.y < 0) f08 = 2633;
            t.f08 = f08;
            t.f0c = f0c;
            // The height over the look-at point is held between two shares of the distance: at 400
            // units a low share of 2048 asks for at least 200.
            const fx32 dy = h - mTarget.y;
            const fx32 band_lo = rmul(d3, f08), band_hi = rmul(d3, f0c);
            t.dyPre = dy;
            t.bandLo = band_lo;
            t.bandHi = band_hi;
            if (dy < band_lo)
                h = mTarget.y + band_lo;
            else if (dy > band_hi)
                h = mTarget.y + band_hi;
            t.hBand = h;
            if (game_current_level() == 38 && mEye.y < gndy + kAboveGround) mEye.y = gndy + kAboveGround;
            lo = gndy + kAboveGround;
            // A ceiling limit under the lowest allowed height cannot be kept, so the start point
            // of the ground search serves as the upper limit.
            hi = ceil < lo ? probey : ceil;
        }
        // Modes 5, 7 and 8 keep their height without the ground and ceiling limits.
        const fx32 final_h = (is(M, 5) || is(M, 7) || is(M, 8)) ? h : clamp(h, lo, hi);
        t.lo = lo;
        t.hi = hi;
        t.hFinal = final_h;
        if (trace_on()) trace(this, t);
        ApproachValueSmooth(&mEye.y, final_h, 768, 20 * kUnit, 256);
        // The eye may have been moved by the occlusion step, so the yaw is measured again from
        // where it now stands.
        mYaw = static_cast<u16>(Vec3_HorzAngle(&mTarget, &mEye));
    }

    // The end.
    if (keys) {
        if (vx_camera_follow_words.blockedSound == 0) Sound::PlayBank2(14);
        // Only the low byte is kept. The mark 1 survives and silences the sound while the turn
        // stays blocked; the key bits lie higher and store 0, so in modes that do not use the keys
        // each fresh press sounds again.
        vx_camera_follow_words.blockedSound = static_cast<u8>(keys);
    } else {
        vx_camera_follow_words.blockedSound = 0;
        if (mFlags & (kCamTurnLeft | kCamTurnRight)) mLoopSound = Sound::PlayLooping(mLoopSound, 2, 67, 0);
    }
    mPitch = static_cast<s16>(Vec3_VertAngle(&mTarget, &mEye));
    return 1;
}
