// The camera's 39 cutscene commands and their table: each places the look-at
// point and the eye, moves them toward goals, runs them along the script
// paths, orbits the eye around the followed actor or drives the view angle and
// the viewport. The table holds host entry points, written on first use and
// proved by the start-up's host-pointer check; the commands' parameters are
// read only inside the script's data.
#include "src/camera/camera_script.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "hosting/init/init_services.h"
#include "hosting/p32.h"
#include "src/camera/camera_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/actor.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

namespace {

// One unit in fixed point with 12 fraction bits: 80 * kOne is 80 units.
constexpr fx32 kOne = 4096;
constexpr s32 kNoLimit = INT_MAX;

// Sums and differences wrap as the console's registers do (a damaged script
// may name any value).
fx32 add(fx32 a, fx32 b) { return static_cast<fx32>(static_cast<u32>(a) + static_cast<u32>(b)); }
fx32 sub(fx32 a, fx32 b) { return static_cast<fx32>(static_cast<u32>(a) - static_cast<u32>(b)); }
Vec3 add(const Vec3& a, const Vec3& b) { return Vec3{add(a.x, b.x), add(a.y, b.y), add(a.z, b.z)}; }

// ---- Parameters ----

u16 h(const u8* p, u32 o) { return static_cast<u16>(p[o] | (p[o + 1] << 8)); }
s16 hs(const u8* p, u32 o) { return static_cast<s16>(h(p, o)); }
// Script coordinates are whole units in signed halfwords: 0xFF9C is -100 and becomes -409600. The
// largest product is 2^27 in size, so it cannot overflow.
fx32 coord(const u8* p, u32 o) { return fx32{hs(p, o)} * kOne; }
Vec3 coords(const u8* p, u32 o) { return Vec3{coord(p, o), coord(p, o + 2), coord(p, o + 4)}; }
// Reading byte by byte lets a parameter stand at an odd offset. The top byte is widened to u32
// first, so its high bit is not shifted into an int's sign.
u32 w(const u8* p, u32 o) { return p[o] | (p[o + 1] << 8) | (p[o + 2] << 16) | (static_cast<u32>(p[o + 3]) << 24); }

// ---- What the commands read beside the camera ----

bool first_frame(s16 start) { return tarko_state().frame == static_cast<u16>(start); }

// May be null; every command that uses it tests for that and skips the frame's work.
const dActor_c* actor19() { return static_cast<const dActor_c*>(FindTarkoScriptObject(19)); }
const dActor_c* cast0() { return static_cast<const dActor_c*>(FindTarkoScriptPlayer(0)); }
const dActor_c* owner(const Camera* c) { return c->mOwner.get(); }
u16 facing(const dActor_c* a) { return a->rotation[1]; }
// Half a turn from the facing, wrapping in 16 bits: 0x2000 gives 0xA000.
u16 behind(const dActor_c* a) { return static_cast<u16>(facing(a) - 0x8000); }

// The two restart points are the commands' shared scratch. They keep their values between frames
// and commands, so a command that moves or reads them depends on an earlier one having set them.
Vec3& work(Camera* c) { return c->mRestartTarget; }
Vec3& work2(Camera* c) { return c->mRestartEye; }

// Without the fixed data the offset is zero, which in an actor's frame is the actor's own
// position.
Vec3 fixed_work(int k) {
    const CameraFixedData* f = camera_fixed_data();
    return f ? f->scriptWork[k] : Vec3{0, 0, 0};
}

void approach(fx32* v, fx32 goal, fx32 fraction) { SmoothApproachClamped(v, goal, fraction, kNoLimit); }
void approach_axes(Vec3* v, const Vec3& goal, fx32 fx, fx32 fy, fx32 fz) {
    approach(&v->x, goal.x, fx);
    approach(&v->y, goal.y, fy);
    approach(&v->z, goal.z, fz);
}
void approach_each(Vec3* v, const Vec3& goal, fx32 f) { approach_axes(v, goal, f, f, f); }
void linear(fx32* v, fx32 goal, fx32 step) { ApproachLinear(v, goal, step); }

// Turns the offset v about the vertical axis by angle and adds the actor's position, so script
// offsets follow the actor as it moves and turns.
Vec3 in_frame(const dActor_c* a, u16 angle, const Vec3& v) {
    Vec3 out;
    Vec3::RotateYAdd(&out, &a->position, angle, &v);
    return out;
}

int course() { return GetCourseOfLevel(game_current_level()); }
int star() { return game_current_act(); }

// ---- The commands ----

u32 SetTarget(Camera* c, const u8* p, s16, s16) {
    c->mTarget = coords(p, 0);
    return 1;
}
u32 SetEye(Camera* c, const u8* p, s16, s16) {
    c->mEye = coords(p, 0);
    return 1;
}
// The look-at point takes the first six parameter bytes, the eye the next six.
u32 SetTargetAndEye(Camera* c, const u8* p, s16, s16) {
    c->mTarget = coords(p, 0);
    c->mEye = coords(p, 6);
    return 1;
}
u32 SetFov(Camera* c, const u8* p, s16, s16) {
    c->mFov = h(p, 0);
    return 1;
}
// The field of view is stored unsigned but the helper steps a signed halfword, hence the copy in
// and out.
u32 ApproachFov(Camera* c, const u8* p, s16, s16) {
    s16 fov = static_cast<s16>(c->mFov);
    ApproachLinearShort(&fov, hs(p, 0), hs(p, 2));
    c->mFov = static_cast<u16>(fov);
    return 1;
}

// The viewport from full screen to the given one over the window; a window of
// one frame takes the given one at once.
u32 ZoomViewport(Camera* c, const u8* p, s16 start, s16 end) {
    // The progress t is the share of the window already run: for frames 10 to 30, frame 15 gives 5
    // / 20, or 1024.
    const s32 frames = s32{end} - start, done = s32{static_cast<s16>(tarko_state().frame)} - start;
    fx32 t = frames == 0 ? kOne : FxDiv(done * kOne, frames * kOne);
    // Frames outside the window take the nearer end, so the viewport cannot overshoot.
    if (t < 0) t = 0;
    if (t > kOne) t = kOne;
    auto part = [t](s32 n) { return static_cast<s32>((s64{t} * n * kOne + 0x800) >> 24); };
    // The right and bottom edges move in from 255 and 191. With t = 1024, a left edge of 40 gives
    // 10 and a right edge of 215 gives 255 - 10 = 245. The shift rounds down, so a part of -10.25
    // becomes -11.
    const s32 x1 = part(p[0]), y1 = part(p[1]), x2 = 255 + part(s32{p[2]} - 255), y2 = 191 + part(s32{p[3]} - 191);
    c->mViewport[0] = static_cast<u8>(x1);
    c->mViewport[1] = static_cast<u8>(y1);
    c->mViewport[2] = static_cast<u8>(x2);
    c->mViewport[3] = static_cast<u8>(y2);
    // The corners are inclusive, hence the + 1: the full screen is 256 by 192 and gives 5461,
    // about 1.33.
    c->mAspect = FxDiv((x2 - x1 + 1) * kOne, (y2 - y1 + 1) * kOne);
    return 1;
}

// The script holds the path's address as a 32-bit word. A zero word means no path and is silent;
// an unreadable one is reported. Both give null, which the path step skips.
const u8* path_word(u32 word, const u8* script) {
    const u8* path = reinterpret_cast<const u8*>(static_cast<uintptr_t>(word));
    if (!path) return nullptr;
    if (CameraPath::Readable(path, script)) return path;
    std::fprintf(stderr, "[cam] script path %08x lies outside the script's data; not followed\n", word);
    return nullptr;
}

// The paths are looked up and the position reset only on the window's first frame; later frames go
// on from the stored node and progress. The first word is the look-at path, the second the eye's.
u32 FollowPaths(Camera* c, const u8* p, s16 start, s16) {
    if (first_frame(start)) {
        c->ResetScriptPath();
        c->mTargetPath = path_word(w(p, 0), p);
        c->mEyePath = path_word(w(p, 4), p);
    }
    c->StepScriptPaths();
    return 1;
}

u32 LiftTargetToCast(Camera* c, const u8*, s16 start, s16) {
    if (first_frame(start)) work(c).y = 400 * kOne;
    const dActor_c* m = cast0();
    if (!m) return 1;
    const fx32 y = m->position.y;
    CameraPlayerView v{};
    // A member without a ground stands on its own height.
    fx32 g = y;
    // 0x80000000 in groundY marks a missing ground; it must not enter the sum below.
    if (camera_player_view(m, &v) && v.groundY != static_cast<fx32>(0x80000000u)) g = v.groundY;
    // Goal height is the ground, plus about 1.1 times the member's height over it, plus 80 units:
    // ground 100 and member 200 give just under 290. The sum is made in 64 bits and then clamped,
    // so extreme heights do not wrap.
    const s64 lifted = s64{g} + ((s64{y} - g) * 4505 >> 12) + 80 * kOne;
    const fx32 goal = static_cast<fx32>(lifted > INT_MAX ? INT_MAX : lifted < INT_MIN ? INT_MIN : lifted);
    approach(&work(c).y, goal, 163);
    // The look-at point is only ever raised here; a smoothed height below it has no effect.
    if (work(c).y > c->mTarget.y) c->mTarget.y = work(c).y;
    return 1;
}

u32 TargetBehindCast(Camera* c, const u8*, s16, s16) {
    const dActor_c* m = cast0();
    if (!m) return 1;
    const s64 a = s64{m->position.y} - c->mEye.y;
    // A member 768 units or more below the eye leaves the look-at point where it was.
    if (a <= -768 * kOne) return 1;
    // The offset is about a tenth of the height difference, but at least 100 units: 2000 units
    // gives about -199.7, while 500 would give about -49.9 and becomes -100. For a member below
    // the eye the 100 always applies, as the difference stays under 768.
    s64 z = (-409 * (a < 0 ? -a : a) + 2048) >> 12;
    if (z > -100 * kOne) z = -100 * kOne;
    c->mTarget = in_frame(m, facing(m), Vec3{0, 80 * kOne, static_cast<fx32>(z)});
    return 1;
}

u32 TrackActorHeights(Camera* c, const u8*, s16, s16) {
    const dActor_c* a = actor19();
    if (!a) return 1;
    // The eye closes about 2% of its gap (81 / 4096) and the look-at point about 15% (614 / 4096),
    // so the view tilts to the actor sooner than the eye moves.
    approach(&c->mEye.y, add(a->position.y, 35 * kOne), 81);
    approach(&c->mTarget.y, add(a->position.y, 125 * kOne), 614);
    return 1;
}
u32 TargetOnActor(Camera* c, const u8*, s16, s16) {
    const dActor_c* a = actor19();
    if (!a) return 1;
    // The height above the actor is the one SetScriptHeight or ApproachScriptHeight left in
    // mScriptHeight.
    c->mTarget = Vec3{a->position.x, add(a->position.y, c->mScriptHeight), a->position.z};
    return 1;
}
u32 AddActorHeightToEye(Camera* c, const u8*, s16, s16) {
    const dActor_c* a = actor19();
    // Adds to the eye's present height, so over several frames it accumulates unless another
    // command places the eye anew each frame.
    if (a) c->mEye.y = add(c->mEye.y, a->position.y);
    return 1;
}
u32 PathsOverActor(Camera* c, const u8*, s16, s16) {
    const dActor_c* a = actor19();
    if (!a) return 1;
    // The path step overwrites the eye's height, so the old one is kept as the start of the
    // smoothing; the path's height then counts as an offset above the actor.
    fx32 e = c->mEye.y;
    c->StepScriptPaths();
    approach(&e, add(a->position.y, c->mEye.y), 286);
    c->mEye.y = e;
    return 1;
}

u32 SetScriptHeight(Camera* c, const u8* p, s16, s16) {
    // A full word already in fixed point, unlike the halfword coordinates: 4096 here is one unit.
    c->mScriptHeight = static_cast<s32>(w(p, 0));
    return 1;
}
u32 ApproachScriptHeight(Camera* c, const u8* p, s16, s16) {
    linear(&c->mScriptHeight, static_cast<s32>(w(p, 0)), static_cast<s32>(w(p, 4)));
    return 1;
}
u32 ApproachTarget(Camera* c, const u8* p, s16, s16) {
    // Each axis has its own fraction in a halfword after the goal, 4096 being the whole gap.
    approach_axes(&c->mTarget, coords(p, 0), h(p, 6), h(p, 8), h(p, 10));
    return 1;
}
u32 ApproachEye(Camera* c, const u8* p, s16, s16) {
    approach_axes(&c->mEye, coords(p, 0), h(p, 6), h(p, 8), h(p, 10));
    return 1;
}

// The courses and stars that prefer a heading when the scripted yaw starts.
struct YawPreference {
    int course, star;
    u16 angle;
};
constexpr YawPreference kInitYawPreferences[] = {{3, 4, 0x5600}, {11, 2, 0}, {9, 1, 8192}, {14, 3, 0}};

// Takes the heading from the fixed point to the eye as the reference yaw and clears the turn
// angles that TurnTargetAroundEye adds to. The preference check comes last because it may replace
// the reference.
u32 InitScriptYaw(Camera* c, const u8*, s16, s16) {
    const Vec3* fixed = c->mFixedPoint.get();
    c->mScriptYawRef = fixed ? static_cast<s16>(Vec3_HorzAngle(fixed, &c->mEye)) : 0;
    c->mScriptPitch = c->mScriptYaw = 0;
    const int cs = course(), s = star();
    for (const YawPreference& r : kInitYawPreferences)
        if (r.course == cs && r.star == s) c->ScriptYawCheck(r.angle, 2048);
    return 1;
}

// The offset is along the world's axes and ignores the owner's facing. The fraction byte counts in
// 256ths: 128 * 16 is 2048, a half.
u32 ApproachTargetOffset(Camera* c, const u8* p, s16, s16) {
    const dActor_c* o = owner(c);
    if (!o) return 1;
    const Vec3 v = coords(p, 0);
    approach_each(&c->mTarget, add(o->position, v), fx32{p[6]} * 16);
    return 1;
}
// As ApproachTargetOffset, but the offset is turned with the owner, from half a turn off its
// facing.
u32 ApproachTargetOwnerFrame(Camera* c, const u8* p, s16, s16) {
    const dActor_c* o = owner(c);
    if (!o) return 1;
    approach_each(&c->mTarget, in_frame(o, behind(o), coords(p, 0)), fx32{p[6]} * 16);
    return 1;
}
u32 Orbit(Camera* c, const u8* p, s16, s16) {
    // A yaw of 0xFFFF selects the stored reference yaw, so that value cannot be given as a heading
    // itself.
    const u16 yaw = h(p, 6);
    c->ScriptOrbit(coord(p, 0), fx32{p[2]} * 16, hs(p, 3), p[5],
                        yaw == 0xFFFF ? static_cast<u16>(c->mScriptYawRef) : yaw, p[8]);
    return 1;
}
u32 TurnTargetAroundEye(Camera* c, const u8* p, s16 start, s16) {
    // Each frame turns the saved starting point by the angles summed so far, not the last result,
    // so rounding errors do not build up. The sums are not cleared here; they go on from what
    // earlier commands left.
    if (first_frame(start)) work(c) = c->mTarget;
    c->mScriptPitch = static_cast<s16>(c->mScriptPitch - hs(p, 0));
    c->mScriptYaw = static_cast<s16>(c->mScriptYaw + hs(p, 2));
    const DistPitchYaw v = ToDistPitchYaw(&c->mEye, &work(c));
    const Vec3 eye = c->mEye;
    FromDistPitchYaw(&c->mTarget, &eye, v.dist, static_cast<s16>(v.pitch + c->mScriptPitch),
                     static_cast<u16>(v.yaw + c->mScriptYaw));
    return 1;
}
u32 MoveEyeAroundOwner(Camera* c, const u8* p, s16, s16) {
    const dActor_c* o = owner(c);
    if (!o) return 1;
    // The parameters are changes per frame: the eye's present distance, pitch and yaw about the
    // owner are measured again and each is moved by its amount.
    const DistPitchYaw v = ToDistPitchYaw(&o->position, &c->mEye);
    FromDistPitchYaw(&c->mEye, &o->position, add(v.dist, static_cast<s32>(w(p, 0))), static_cast<s16>(v.pitch + hs(p, 4)),
                     static_cast<u16>(v.yaw + h(p, 6)));
    return 1;
}
u32 ApproachFovAngle(Camera* c, const u8* p, s16, s16) {
    ApproachAngle(&c->mFov, h(p, 0), p[2], 0x4000, 0);
    return 1;
}
u32 FovWobble(Camera* c, const u8* p, s16, s16) {
    c->StartFovWobble(hs(p, 0), hs(p, 2), hs(p, 4));
    return 1;
}
u32 CourseYawPreference(Camera* c, const u8*, s16, s16) {
    const int cs = course(), s = star();
    // The limits are turns out of 65536: 0x4000 is 90 degrees and 20480 is 112.5. The reference
    // yaw changes only when the heading is farther off than that.
    if (cs == 2 && s == 5) c->ScriptYawCheck(0, 0x4000);
    if (cs == 8 && s == 1) c->ScriptYawCheck(0x8000, 20480);
    return 1;
}
u32 CourseOrbit(Camera* c, const u8*, s16, s16) {
    const int cs = course(), s = star();
    // Pitches of 11.25 and 33.75 degrees; the two listed course and star pairs take the lower
    // orbit.
    const s16 pitch = (cs == 9 && s == 6) || (cs == 13 && s == 4) ? 2048 : 6144;
    c->ScriptOrbit(800 * kOne, 204, pitch, 16, static_cast<u16>(c->mScriptYawRef), 8);
    return 1;
}
u32 PlaceInOwnerFrame(Camera* c, const u8* p, s16, s16) {
    const dActor_c* o = owner(c);
    if (!o) return 1;
    c->mTarget = in_frame(o, behind(o), coords(p, 0));
    c->mEye = in_frame(o, behind(o), coords(p, 6));
    return 1;
}
u32 SetWorkPoint(Camera* c, const u8*, s16, s16) {
    const dActor_c* o = owner(c);
    if (!o) return 1;
    work(c) = in_frame(o, behind(o), fixed_work(0));
    // Replaces the height found in the owner's frame with a fixed one, so it has to follow the
    // line above.
    work(c).y = 457 * kOne;
    return 1;
}
u32 OrbitTowardWork(Camera* c, const u8*, s16, s16) {
    const dActor_c* o = owner(c);
    if (!o) return 1;
    const DistPitchYaw v = ToDistPitchYaw(&o->position, &work(c));
    // Takes distance and pitch from the work point but aims 4608, about 25 degrees, past its yaw.
    // The work point must have been set before.
    c->ScriptOrbit(v.dist, 409, v.pitch, 32, static_cast<u16>(v.yaw + 4608), 20);
    return 1;
}
u32 ApproachTargetOverOwner(Camera* c, const u8*, s16, s16) {
    const dActor_c* o = owner(c);
    if (!o) return 1;
    // The goal follows half of the owner's height around 307 units: an owner at 307 gives 407, one
    // at 507 gives 507 and one at 707 gives 607.
    const Vec3 goal{o->position.x, add(sub(o->position.y, 307 * kOne) >> 1, 407 * kOne), o->position.z};
    approach_axes(&c->mTarget, goal, 2048, 3276, 2048);
    return 1;
}
u32 ResetWorkHeading(Camera* c, const u8*, s16, s16) {
    const dActor_c* o = owner(c);
    if (!o) return 1;
    // Stores the heading once, so MoveEyeByWork keeps its direction even if the owner turns later.
    c->mHeading = static_cast<s16>(behind(o));
    work(c) = Vec3{0, 0, 0};
    return 1;
}
u32 WorkOut(Camera* c, const u8*, s16, s16) {
    // Here the work point is the eye's movement per frame; from zero it takes 20 frames to reach
    // -40 units.
    linear(&work(c).z, -40 * kOne, 2 * kOne);
    work(c).x = -5 * kOne;
    return 1;
}
u32 WorkBack(Camera* c, const u8*, s16, s16) {
    linear(&work(c).z, 0, 2 * kOne);
    work(c).x = 0;
    if (const dActor_c* o = owner(c)) {
        // While the movement dies away, the eye also drifts about 1% of the gap toward the owner,
        // in x and z only.
        approach(&c->mEye.x, o->position.x, 40);
        approach(&c->mEye.z, o->position.z, 40);
    }
    return 1;
}
u32 MoveEyeByWork(Camera* c, const u8*, s16, s16) {
    // The eye is both base and result, so the base is copied first.
    const Vec3 eye = c->mEye;
    Vec3::RotateYAdd(&c->mEye, &eye, static_cast<u16>(c->mHeading), &work(c));
    return 1;
}
u32 ResetWork(Camera* c, const u8*, s16, s16) {
    const dActor_c* o = owner(c);
    if (!o) return 1;
    work(c) = Vec3{0, 0, 0};
    // Starts the second point at the look-at point's present height over the owner, so a following
    // glide begins level with the current view.
    work2(c) = Vec3{0, sub(c->mTarget.y, o->position.y), 0};
    c->mScriptHeight = 0;
    // Both speeds must start at zero: GlideToOwnerFrame ramps mScriptHeight and WorkFlyOut ramps
    // mScriptSpeed.
    c->mScriptSpeed = 0;
    return 1;
}
u32 WorkToPreset(Camera* c, const u8*, s16, s16) {
    approach_each(&work(c), fixed_work(1), 204);
    linear(&work2(c).y, 0, 2 * kOne);
    // The step is about 6.67 units, so 200 units take about 30 frames.
    linear(&work2(c).z, -200 * kOne, 27306);
    return 1;
}
u32 WorkFlyOut(Camera* c, const u8*, s16, s16) {
    // The speed grows by about 0.1 unit a frame up to 15. At full speed the first point moves 15
    // units in x and 1.5 in y and z, the second 7.5 in y and 10 in z.
    linear(&c->mScriptSpeed, 15 * kOne, 409);
    const s32 s = c->mScriptSpeed;
    linear(&work(c).x, 2000 * kOne, s);
    linear(&work(c).y, 1200 * kOne, s / 10);
    linear(&work(c).z, 1000 * kOne, s / 10);
    linear(&work2(c).x, 0, s);
    linear(&work2(c).y, 1200 * kOne, s >> 1);
    linear(&work2(c).z, 1000 * kOne, s * 10 / 15);
    return 1;
}
u32 GlideToOwnerFrame(Camera* c, const u8*, s16, s16) {
    const dActor_c* o = owner(c);
    if (!o) return 1;
    // mScriptHeight serves as a speed here, growing 2.5 units a frame up to 90.
    linear(&c->mScriptHeight, 90 * kOne, 10240);
    const Vec3 q = in_frame(o, behind(o), work(c)), r = in_frame(o, behind(o), work2(c));
    DistPitchYaw v = ToDistPitchYaw(&q, &c->mEye);
    // The eye first closes the distance by that speed along its line to the goal, then by a
    // further 1% on each axis; the look-at point is eased separately.
    linear(&v.dist, 0, c->mScriptHeight);
    FromDistPitchYaw(&c->mEye, &q, v.dist, v.pitch, v.yaw);
    approach_each(&c->mEye, q, 40);
    approach_axes(&c->mTarget, r, 2048, 3276, 2048);
    return 1;
}

// ---- The table ----

struct CommandRow {
    u8 id;
    u8 params;
    CameraScriptHandler* handler;
};

// The second number must cover the last byte the handler reads, since the runner checks the
// script's data against it: Orbit reads up to p[8] and so has 9.
constexpr CommandRow kCommands[] = {
    {0, 6, &SetTarget},
    {1, 6, &SetEye},
    {2, 12, &SetTargetAndEye},
    {3, 2, &SetFov},
    {4, 4, &ApproachFov},
    {5, 4, &ZoomViewport},
    {6, 8, &FollowPaths},
    {7, 0, &LiftTargetToCast},
    {8, 0, &TargetBehindCast},
    {9, 0, &TrackActorHeights},
    {10, 0, &TargetOnActor},
    {11, 0, &AddActorHeightToEye},
    {12, 0, &PathsOverActor},
    {13, 4, &SetScriptHeight},
    {14, 8, &ApproachScriptHeight},
    {15, 12, &ApproachTarget},
    {16, 12, &ApproachEye},
    {17, 0, &InitScriptYaw},
    {18, 7, &ApproachTargetOffset},
    {19, 7, &ApproachTargetOwnerFrame},
    {20, 9, &Orbit},
    {21, 4, &TurnTargetAroundEye},
    {22, 8, &MoveEyeAroundOwner},
    {23, 3, &ApproachFovAngle},
    {24, 6, &FovWobble},
    {25, 0, &CourseYawPreference},
    {26, 0, &CourseOrbit},
    {27, 12, &PlaceInOwnerFrame},
    {28, 0, &SetWorkPoint},
    {29, 0, &OrbitTowardWork},
    {30, 0, &ApproachTargetOverOwner},
    {31, 0, &ResetWorkHeading},
    {32, 0, &WorkOut},
    {33, 0, &WorkBack},
    {34, 0, &MoveEyeByWork},
    {35, 0, &ResetWork},
    {36, 0, &WorkToPreset},
    {37, 0, &WorkFlyOut},
    {38, 0, &GlideToOwnerFrame},
};

// The id is used directly as the index, so a missing, extra or swapped row stops the build.
constexpr bool rows_in_order() {
    if (sizeof kCommands / sizeof kCommands[0] != kCameraScriptCommands) return false;
    for (u32 i = 0; i < kCameraScriptCommands; ++i)
        if (kCommands[i].id != i || !kCommands[i].handler) return false;
    return true;
}
static_assert(rows_in_order(), "the command rows list the 39 commands in order");

CameraScriptEntry g_table[kCameraScriptCommands];
HostPointerSlot g_slots[kCameraScriptCommands];

}  // namespace

const CameraScriptEntry* camera_script_table() {
    // The first entry's handler doubles as the mark that the table has been written.
    if (g_table[0].handler == 0)
        for (u32 i = 0; i < kCameraScriptCommands; ++i)
            g_table[i] = {p32_narrow(reinterpret_cast<const void*>(kCommands[i].handler)), 0};
    return g_table;
}

u32 camera_script_param_bytes(u8 id) { return id < kCameraScriptCommands ? kCommands[id].params : 0; }

// Fetching the table through its function fills it before the slots record the handlers'
// addresses. The result points into static storage that each call rewrites.
HostPointerSlots camera_script_record_slots() {
    const CameraScriptEntry* t = camera_script_table();
    for (u32 i = 0; i < kCameraScriptCommands; ++i) g_slots[i] = {p32_narrow(&t[i].handler), &t[i].handler};
    return {g_slots, static_cast<int>(kCameraScriptCommands)};
}
