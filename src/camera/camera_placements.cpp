// The follow step's special placements: the turn toward a camera record's
// point (modes 12 and 13), the 45-degree turn mode (22), the pivots fixed at
// and behind a record's point (26, 27) and the path camera (28).
#include <cstdio>
#include <cstring>

#include "src/camera/camera.h"
#include "src/camera/camera_follow_internal.h"
#include "src/camera/camera_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/framework/actor.h"
#include "src/framework/bg_actor.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/save/save_data_services.h"

using namespace camera_follow;

namespace {

constexpr fx32 kUnit = 4096;

u16 facing(const Camera* c) {
    const dActor_c* o = c->mOwner.get();
    return o ? o->rotation[1] : 0;
}

void local_keys(u16* held, u16* pressed) {
    *held = *pressed = 0;
    const u8* r = PlayerTable_GameRecord(GetLocalPlayerIndex());
    if (!r) return;
    std::memcpy(held, r + 4, 2);
    std::memcpy(pressed, r + 6, 2);
}

// Lets the signed yaw fields be stepped in place by helpers that take an unsigned angle; the bits
// are shared, not copied.
u16& as_angle(s16& v) { return reinterpret_cast<u16&>(v); }

// The goal the eye takes at once under the snap flag, else approaches.
void take_eye(Camera* c, const Vec3& goal) {
    if (c->mFlags & kCamSnap)
        c->mEye = goal;
    else
        Vec3_SmoothApproach(&c->mEye, &goal);
    // The yaw is taken from the eye's actual position after the approach, not from the goal, so it
    // turns gradually with the eye.
    c->mYaw = static_cast<u16>(Vec3_HorzAngle(&c->mTarget, &c->mEye));
}

// A path of the level (the kind-3 table): its first point, point count, lag
// (255 none), side factor (a 4096 fraction) and whether the camera stops at
// its ends; false when the path or one of its points is not in the level.
struct CameraPath {
    const s16* points;
    u32 count;
    u32 lag;
    fx32 side;
    bool stops;
};
bool camera_path(u32 n, CameraPath* out) {
    const PublishedTable& t = level_object_table(3);
    const u8* r = t.records;
    if (!r || n >= t.count) return false;
    const GameDataSpan span = game_data_span(r + 6 * n);
    // The table's count alone is not trusted: the whole 6-byte record must also lie inside the
    // game data before a byte of it is read.
    if (!span.begin || r + 6 * n < span.begin || span.end - (r + 6 * n) < 6) return false;
    r += 6 * n;
    const u32 first = static_cast<u32>(r[0] | (r[1] << 8));
    const u32 count = r[2];
    const PathNodes nodes = level_path_nodes();
    // Two points are needed for one segment. Subtracting first avoids a sum that could wrap: with
    // 12 nodes and first 10, count may be at most 2.
    if (count < 2 || !nodes.nodes || first >= nodes.count || count > nodes.count - first) return false;
    out->points = nodes.nodes + 3 * first;
    out->count = count;
    out->lag = r[4];
    // The low seven bits count 1/256 steps: 0x40 gives 1024, a quarter. The largest value, 2032,
    // stays just under a half.
    out->side = (r[5] & 0x7F) * 16;
    out->stops = (r[5] & 0x80) != 0;
    return true;
}

Vec3 path_point(const CameraPath& p, u32 i) {
    const s16* v = p.points + 3 * i;
    return Vec3{fx32{v[0]} << 12, fx32{v[1]} << 12, fx32{v[2]} << 12};
}

}  // namespace

// Turns mYaw toward the line between the record's point and the target, set off by an angle that
// depends on the record's kind. It changes the yaw alone; eye and target stay.
void Camera::TurnTowardArea(const CameraRecord* record, fx32 speed) {
    if (!record) return;
    const Vec3 p = record_point(record);
    u16 b = static_cast<u16>(Vec3_HorzAngle(&p, &mTarget));
    const s8 level = game_current_level();
    s32 offset = 0, divisor = 8;
    if (record->kind == 1) {
        offset = 0x6800;
    } else if (record->kind == 0 && record->param == 255) {
        offset = 8192;
        if (level != 10 && level != 16 && level != 22) {
            // A wall between the target and the point turns the view along it.
            const Vec3 to{p.x, mTarget.y, p.z};
            Vec3 hit, normal;
            if (line_probe(this, mTarget, to, &hit, &normal)) {
                const u16 wall = static_cast<u16>(cstd::atan2(normal.x, normal.z));
                // The wall's normal is taken just when it lies within 6144 (33.75 degrees) of the
                // line's angle; a wall facing elsewhere is ignored.
                if (AngleDiffAbs(wall, b) <= 6144) b = wall;
            }
        }
    } else {
        divisor = level == 45 ? 18 : 15;
    }
    // Adds the offset on the side away from the facing. With facing 0x1000 and b 0x0800 the
    // difference is 0xF800, so an offset of 0x2000 is subtracted and the goal is 0xE800.
    const bool minus = (static_cast<u16>(b - facing(this)) & 0x8000) != 0;
    const u16 goal = static_cast<u16>(minus ? b - offset : b + offset);
    // divisor multiplies the speed, with rounding: a speed of 409600 (100.0) and 8 give a step of
    // 800.
    StepAngleToward(&mYaw, goal, static_cast<s32>((s64{speed} * divisor + 0x800) >> 12));
}

// Works out mViewYaw from keys and record, then moves the eye to a point at that yaw around the
// actor. The turn flags stay set until the eye arrives and hold back further key steps meanwhile.
void Camera::TurnModeStep(const CameraRecord* record) {
    mFlags |= kCamTouchButtons;
    u16 held, pressed;
    local_keys(&held, &pressed);
    // mTurning keeps this branch running after the key is let go, until the yaw has reached its
    // goal.
    if ((held & 0x4000) || mTurning) {
        if (pressed & 0x4000) Sound::PlayBank2(26);
        mTurnTarget = static_cast<u16>(facing(this) - 0x8000);
        mTurning = ApproachAngle(&as_angle(mViewYaw), mTurnTarget, 4, 1024, 256) != 0;
        mFlags |= kCamTurnLeft | kCamTurnRight;
        // Rounds the present yaw to the nearest 45 degrees from mAreaYaw, so the other branch can
        // settle on a regular step afterwards: a difference of 0x3100 gives 0x4000.
        mTurnYaw = static_cast<s16>((static_cast<u16>(mViewYaw - mAreaYaw) + 4096) & 0xE000);
    } else {
        // Acts on a change of record alone; otherwise the player's own turns would be reset each
        // frame spent in the same area.
        if (record && record->kind == 2 && record != mAreaRecord.get()) {
            mAreaRecord = record;
            mAreaYaw = static_cast<s16>(record->angle - 0x8000);
            if (record->param == 0) {
                mViewYaw = mAreaYaw;
                mFlags |= kCamSnap;
            }
            mTurnYaw = 0;
        }
        if (!(mFlags & (kCamTurnLeft | kCamTurnRight))) {
            const u16 key = held & 0x300;
            bool step = false;
            if (pressed & 0x300) {
                step = true;
                // A held key repeats when the count reaches 0, 20 passes after the last step. The
                // count stands still while a turn flag is set, because this block is skipped.
                mRepeatTimer = 20;
            } else if (key && --mRepeatTimer <= 0) {
                step = true;
                mRepeatTimer = 20;
            }
            if (step) {
                // A newly pressed key goes before a held one, and 0x200 wins when both are down.
                const u16 k = (pressed & 0x300) ? (pressed & 0x300) : key;
                if (k & 0x200) {
                    mTurnYaw = static_cast<s16>(mTurnYaw - 8192);
                    mFlags |= kCamTurnLeft;
                } else if (k & 0x100) {
                    mTurnYaw = static_cast<s16>(mTurnYaw + 8192);
                    mFlags |= kCamTurnRight;
                }
                mLastTurnKey = k;
            }
        }
        StepAngleToward(&as_angle(mViewYaw), static_cast<u16>(mAreaYaw + mTurnYaw), 2048);
    }
    const CameraFixedData* f = camera_fixed_data();
    const int row = (mFlags & kCamWide) ? 1 : 0;
    const fx32 dist = f ? f->turnTable[row][0] : 0;
    s32 factor = f ? f->turnTable[row][1] : 0;
    ForceHeightBand(&factor, &factor);
    const fx32 dy = rmul(dist, factor);
    // Finds the level distance that keeps the eye dist away in all: 5 units with a height of 3
    // leave 4. The squares need 64 bits, and the root of their difference is again 20.12.
    const s64 rest = s64{dist} * dist - s64{dy} * dy;
    const Vec3 off{0, dy, rest > 0 ? static_cast<fx32>(Sqrt64(static_cast<u64>(rest))) : 0};
    const Vec3 pivot{mFocus.x, mTarget.y, mFocus.z};
    Vec3 goal;
    Vec3::RotateYAdd(&goal, &pivot, static_cast<u16>(mViewYaw), &off);
    bool arrived;
    if (mFlags & kCamSnap) {
        mEye = goal;
        arrived = true;
    } else {
        // Both approaches are run before their results are combined; joined directly by &&, the
        // level movement would wait for the height.
        const bool y = ApproachValueSmooth(&mEye.y, goal.y, 768, 24 * kUnit, 256) == 0;
        const bool xz = ApproachPointXZ(&mEye, &goal, mTurning ? 192 * kUnit : 64 * kUnit) != 0;
        arrived = y && xz;
    }
    mYaw = static_cast<u16>(mViewYaw);
    // Clearing the flags lets the next key step in. It needs the eye at its goal and the yaw
    // exactly on its step, not just one of them.
    if (arrived && !mTurning && static_cast<u16>(mViewYaw) == static_cast<u16>(mAreaYaw + mTurnYaw))
        mFlags &= ~(kCamTurnLeft | kCamTurnRight);
}

// Puts the eye between the record's point and the actor, at the point's height above its own
// ground carried over to base. A missing table row leaves eye and yaw untouched.
void Camera::PlacePivotFixed(const CameraRecord* record, fx32 base) {
    const CameraFixedData* f = camera_fixed_data();
    const u32 row = record->param == 255 ? 0 : record->param;
    if (!f || !f->pivotTable || row >= f->pivotRows) {
        if (note_once(2))
            std::fprintf(stderr, "[cam] a pivot record names row %u of the pivot table, which has %u -- no placement\n",
                         row, f ? f->pivotRows : 0);
        return;
    }
    const s32* words = f->pivotTable[row];
    const Vec3 p = record_point(record);
    fx32 ground;
    // With the point at 500, its ground at 200 and base 50, the goal's height is 350. Without
    // ground the sum comes back to the point's own height.
    const fx32 above = ground_probe(this, p, 6144000, false, &ground, nullptr) ? p.y - ground : p.y - base;
    // words[0] is a 4096 fraction of the way from the point to the actor: 0 stays at the point,
    // 2048 is halfway.
    Vec3 goal{p.x + rmul(mFocus.x - p.x, words[0]), base + above, p.z + rmul(mFocus.z - p.z, words[0])};
    const fx32 near = Vec3::HorzDist(&goal, &p);
    // Close to the point the goal rises by what is missing from 544 units: 144 units away, it goes
    // up by 400.
    if (near < 544 * kUnit) goal.y += 544 * kUnit - near;
    const fx32 limit = (mFlags & 0xC00) ? words[2] : words[1];
    const fx32 d = Vec3::Dist(&goal, &mTarget);
    // Runs after the raise, so the limit has the last word. The goal is drawn along its line to
    // the target: limit 300 at distance 400 scales by 0.75. A limit of 0 or less means none.
    if (limit > 0 && d > limit) {
        Vec3 off;
        Vec3::Sub(&off, &goal, &mTarget);
        Vec3::Scale(&off, FxDiv(limit, d));
        Vec3::Add(&goal, &mTarget, &off);
    }
    take_eye(this, goal);
}

void Camera::PlacePivotBehind(const CameraRecord* record, fx32 base) {
    const CameraFixedData* f = camera_fixed_data();
    const Vec3 p = record_point(record);
    const u16 b = static_cast<u16>(Vec3_HorzAngle(&mFocus, &p));
    const u16 e = static_cast<u16>(Vec3_HorzAngle(&mEye, &p));
    // The signed 16-bit cast gives the short way round: e 0x1000 and b 0xF000 make 0x2000. The
    // clamp then keeps the eye within a quarter turn of the line from the actor through the point.
    s32 swing = static_cast<s16>(static_cast<u16>(e - b));
    swing = swing < -0x4000 ? -0x4000 : swing > 0x4000 ? 0x4000 : swing;
    const Vec3 off = f ? f->pivotOffset : Vec3{0, 0, 0};
    Vec3 goal;
    Vec3::RotateYAdd(&goal, &p, static_cast<u16>(b + swing), &off);
    // The ground is sampled 0.7 of the way from target to goal (2867 of 4096), from 256 units
    // above base.
    const Vec3 probe{mTarget.x + rmul(goal.x - mTarget.x, 2867), base + 256 * kUnit,
                     mTarget.z + rmul(goal.z - mTarget.z, 2867)};
    fx32 ground;
    goal.y = ground_probe(this, probe, 6144000, false, &ground, nullptr) ? (ground > base ? ground : base) + 125 * kUnit
                                                                     : base + 125 * kUnit;
    // Measured from the present eye, not the goal: with the eye 100 units from the actor, the goal
    // rises by 156.
    const fx32 close = 256 * kUnit - Vec3::HorzDist(&mEye, &mFocus);
    if (close > 0) goal.y += close;
    take_eye(this, goal);
}

// Projects target and eye on the current path segment, picks a point on its line near the target,
// and sets the eye off sideways from there toward the target.
void Camera::PlaceOnPath(const CameraRecord* record) {
    CameraPath path;
    if (!camera_path(record->param, &path)) {
        if (note_once(4))
            std::fprintf(stderr, "[cam] a path record names path %u, which the level does not hold whole -- no placement\n",
                         record->param);
        return;
    }
    if (mFlags & kCamSnap) mPathIndex = 0;
    // Keeps the index on a real segment if this path is shorter than the last: five points allow
    // up to 3. camera_path guarantees two points, so the subtraction cannot go below 0.
    if (mPathIndex > path.count - 2) mPathIndex = static_cast<u8>(path.count - 2);
    // One step along the path at most per frame, toward the segment the eye is on.
    fx32 e = 0, f = 0, length = 0;
    Vec3 a, u;
    // The second pass recomputes the segment's values after the index moved; without it the rest
    // would use the old segment.
    for (int pass = 0; pass < 2; ++pass) {
        const u32 i = mPathIndex;
        a = path_point(path, i);
        const Vec3 b = path_point(path, i + 1);
        Vec3 ab;
        Vec3::Sub(&ab, &b, &a);
        length = Vec3::Len(&ab);
        u = Vec3{0, 0, 0};
        // Two equal points leave the direction zero, so both projections are 0 and nothing is
        // divided by a zero length.
        if (length != 0) Vec3::Normalize(&ab, &u);
        Vec3 t, s;
        Vec3::Sub(&t, &mTarget, &a);
        Vec3::Sub(&s, &mEye, &a);
        e = Vec3_Dot(&t, &u);
        f = Vec3_Dot(&s, &u);
        if (pass == 0 && f > length && i + 2 < path.count) {
            ++mPathIndex;
        } else if (pass == 0 && f < 0 && i > 0) {
            --mPathIndex;
        } else {
            break;
        }
    }
    if (path.lag != 255) {
        const fx32 lag = static_cast<fx32>(path.lag) << 12;
        // Keeps the point within lag of the eye's own projection: eye at 100, lag 20 and target at
        // 150 give 120.
        e = e < f - lag ? f - lag : e > f + lag ? f + lag : e;
    }
    const bool first = mPathIndex == 0, last = mPathIndex + 2u == path.count;
    if (path.stops) {
        // Just the path's two outer ends hold the point; at an inner joint it may run past the
        // segment until the index moves on.
        if (first && e < 0) e = 0;
        if (last && e > length) e = length;
    }
    // The target's offset from the path's line, and the eye that far times the
    // side factor from the line toward the target.
    Vec3 on{a.x + rmul(u.x, e), a.y + rmul(u.y, e), a.z + rmul(u.z, e)};
    Vec3 w;
    Vec3::Sub(&w, &mTarget, &on);
    const fx32 along = Vec3_Dot(&w, &u);
    // Once e was limited by lag or an end, w also has a part along the path. Removing it leaves
    // the sideways offset alone.
    w = Vec3{w.x - rmul(u.x, along), w.y - rmul(u.y, along), w.z - rmul(u.z, along)};
    fx32 distance = Vec3::Len(&w);
    Vec3 dir{0, 0, 0};
    if (distance != 0) Vec3::Normalize(&w, &dir);
    fx32 lower = 0;
    if (game_current_level() == 47) {
        // In this level the sideways distance is shortened first. A shortfall lowers the eye by a
        // quarter of itself: 100 less 150 gives distance 0 and 12.5 down.
        distance -= 5 * mLookAtDist;
        if (distance < 0) {
            lower = distance / 4;
            distance = 0;
        }
    }
    const fx32 reach = rmul(distance, path.side);
    Vec3 goal{on.x + rmul(dir.x, reach), on.y + rmul(dir.y, reach) + lower, on.z + rmul(dir.z, reach)};
    take_eye(this, goal);
}
