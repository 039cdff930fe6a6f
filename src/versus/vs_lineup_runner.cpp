// The lineup's runners: their set-up, the frame step through the runner state
// and animation watcher tables, the states and watchers themselves, the
// helpers the lineup's operations call, and the results' pose cache.
#include <cstdio>

#include "hosting/image_band.h"
#include "hosting/message/message_services.h"
#include "hosting/entries/special_entries.h"
#include "src/camera/camera.h"
#include "src/files/shared_file.h"
#include "src/g3d/g3.h"
#include "src/sound/sound_entries.h"
#include "src/versus/vs_lineup.h"
#include "src/versus/vs_lineup_files.h"
#include "src/versus/vs_lineup_data.h"
#include "src/versus/vs_lineup_services.h"

namespace {

// Speeds, positions and animation rates are 20.12 fixed point, so 4096 is 1.0.
constexpr fx32 kOne = 4096;
// In position units, which are eight times the world's, so a walking runner covers one world unit
// a step.
constexpr s32 kWalkSpeed = 8 * kOne;
// A quarter turn is 0x4000, or 16384, which is eight of these steps.
constexpr u16 kWalkTurnStep = 2048;
constexpr u16 kFaceRight = 0x4000, kFaceLeft = 0xC000, kFaceFront = 0;
constexpr s32 kTakeOffSpeed = 0x2A000;
// From 0x2A000 the upward speed loses 0x4000 a step, so a jump rises for 11 steps and peaks at
// 242.0 position units, 30.25 in the world. The fall then levels off at -0x1E000.
constexpr s32 kFall = 0x4000, kFallLimit = -0x1E000;
constexpr s32 kRunGrowth = 8192;
// -780.0 in position units, 97.5 world units behind the start line at z 0.
constexpr fx32 kSplashZ = -0x30C000;
constexpr fx32 kGoneZ = -4096000;
constexpr fx32 kJumpPointZ = -4096000;  // -1000.0
// One below 450.0 in position units, so the particle is held back from x 450.0 on.
constexpr fx32 kLoserParticleLimitX = 1843199;
// In world units: it is added after the position has been divided by eight.
constexpr fx32 kParticleAbove = 40 * kOne;
constexpr u32 kLoserParticle = 320;
constexpr u32 kSplashSound = 289;
constexpr u32 kWinnerVoice = 28;
constexpr s32 kWinnerFrame = 20;
constexpr s32 kStepFrames[2] = {4, 34};
constexpr fx32 kShadowRadius = 0x50000, kShadowDepth = 2048000;
constexpr u32 kShadowAlpha = 15;
constexpr fx32 kUnitScale[3] = {kOne, kOne, kOne};

// The pose cache: pairs of bits of one pose byte, how many pairs are left.
struct PoseCache {
    // The next pose sits in the lowest two bits.
    u8 bits;
    u8 left;
};
VX_IMAGE_BAND_OBJECT(PoseCache, vx_vs_pose_cache, 16);

// May be null, and the struct behind it is refilled by the next call, so callers test it and read
// what they need at once.
const VsLineupData* data() { return vs_lineup_data(); }

// Falls back to `otherwise` when the table is unbound or the slot is outside 0 to 3, so a runner
// still works without its data.
template <class T> T by_slot(const T* table, int slot, T otherwise) {
    return table && slot >= 0 && slot < kVsLineupRunners ? table[slot] : otherwise;
}

void body_anim(VsRunner* r, u32 file, u32 mode, fx32 speed) {
    r->body.SetAnim(vs_lineup_file_data(file), 0, mode, speed, 0);
}

// The texture animation on `file`, from a random frame.
void tex_anim_random(VsRunner* r, u32 file) {
    void* seq = vs_lineup_file_data(file);
    r->texAnim.SetAnim(seq, 0, kOne, 0);
    const u32 frames = r->texAnim.anim.GetFrameCount();
    // The guard keeps the modulo from dividing by zero on an empty sequence; the shift turns a
    // whole frame number into 20.12.
    if (frames) r->texAnim.anim.frame = fx32((SceneRandom() % frames) << 12);
}

// The mask keeps the index inside the four idle files.
u16 slot_idle_file(int slot) { return kVsIdleFiles[slot & 3]; }

// The runner's place in the world (the position is eight times it).
Vec3 world_position(const VsRunner* r) { return {r->position.x / 8, r->position.y / 8, r->position.z / 8}; }

void footsteps(VsRunner* r) {
    const VsLineupData* d = data();
    if (!d || !d->footstepSound) return;
    for (s32 f : kStepFrames) {
        // This asks about the coming advance, so it has to run before the body's animation is
        // advanced in VsRunnerStep.
        if (!r->body.anim.WillPassFrame(f)) continue;
        // The sound stands where the runner is seen: its place in view space.
        const Vec3 w = world_position(r);
        Vec3 view{};
        Vec3::MulMtx43(&w, model_camera_matrix(), &view);
        const fx32 at[3] = {view.x, view.y, view.z};
        Sound::PlayBank0(*d->footstepSound, at);
    }
}

// Watchers 4 and 5: walk below half the top speed, run from half on.
void walk_run(VsRunner* r, bool running_now) {
    const s32 half = r->topSpeed / 2;
    const bool run = r->speed >= half;
    // The rate is 1.0 plus the fraction of top speed reached: 1.5 at half speed, 2.0 at full
    // speed. A top speed of 0 skips the division.
    const fx32 anim_speed = (r->topSpeed ? FxDiv(r->speed, r->topSpeed) : 0) + kOne;
    if (run) {
        body_anim(r, kVsRunFile, 0, anim_speed);
        if (!running_now) r->watcher = kWatchRunToWalk;
    } else {
        body_anim(r, kVsWalkFile, 0, anim_speed);
        if (running_now) r->watcher = kWatchWalkToRun;
    }
    footsteps(r);
}

// ---- States ----

s32 state_walk(VsRunner* r) {
    const fx32 x = r->position.x, to = r->target.x;
    const u16 facing = x == to ? kFaceFront : (to > x ? kFaceRight : kFaceLeft);
    const bool faces = StepAngleToward(&r->heading, facing, kWalkTurnStep) != 0;
    if (faces && x != to) {
        const fx32 next = fx32(u32(x) + u32(r->speed));
        // Stops exactly on the target instead of stepping over it: from 0 to 40960 at 32768 a
        // step, x goes 32768, then 40960. The test relies on the speed's sign pointing at the
        // target, as VsRunnerWalkTo sets it.
        r->position.x = (r->speed > 0 ? next >= to : next <= to) ? to : next;
    }
    if (r->position.x == to && r->heading == kFaceFront) {
        body_anim(r, slot_idle_file(r->slot), 0, kOne);
        r->state = kRunnerIdle;
    }
    return 1;
}

// A timer of 0 or 1 ends the wait on the first step, since the test follows the decrement; 15 ends
// it on the fifteenth.
s32 state_jump_wait(VsRunner* r) {
    if (r->waitTimer) --r->waitTimer;
    if (r->waitTimer == 0) {
        r->heading = 0;
        r->state = kRunnerTurnToJump;
        r->watcher = kWatchWalkToRun;
    }
    return 1;
}

s32 state_turn_to_jump(VsRunner* r) {
    // Taking x before z puts angle 0 along +z, the same convention state_run uses with sine for x
    // and cosine for z.
    const u16 toward = u16(cstd::atan2(r->jumpPoint.x - r->position.x, r->jumpPoint.z - r->position.z));
    const u16 rate = by_slot<u16>(data() ? data()->turnRate : nullptr, r->slot, 0);
    if (StepAngleToward(&r->heading, toward, rate)) {
        // This state has no function, so the runner holds here until VsRunnerRun starts it.
        r->state = kRunnerInPlace;
        r->watcher = kWatchNone;
    }
    return 1;
}

// Runs along the heading and takes off past the slot's line. Speed builds up on the ground and is
// kept unchanged in the air.
s32 state_run(VsRunner* r) {
    const fx32 take_off = by_slot<s32>(data() ? data()->takeOffZ : nullptr, r->slot, 0);
    // Landing clears `jumped`, so a runner that comes down beyond the line takes off again on the
    // next step.
    if (r->position.z < take_off && !r->jumped) {
        r->verticalSpeed = kTakeOffSpeed;
        r->jumped = 1;
        body_anim(r, kVsTakeOffFile, 0, kOne);
        r->watcher = kWatchNone;
    }
    r->position.x += fx32((s64(sin_of(r->heading)) * r->speed) >> 12);
    r->position.z += fx32((s64(cos_of(r->heading)) * r->speed) >> 12);
    r->position.y += r->verticalSpeed;
    if (r->position.y < 0) {
        r->position.y = 0;
        r->verticalSpeed = 0;
        r->jumped = 0;
    }
    if (!r->jumped) r->speed = r->speed + kRunGrowth < r->topSpeed ? r->speed + kRunGrowth : r->topSpeed;
    // Gravity applies on the ground too: the small downward speed takes y below 0 on the next
    // step, where it is reset to 0.
    r->verticalSpeed = r->verticalSpeed - kFall > kFallLimit ? r->verticalSpeed - kFall : kFallLimit;
    // `splashed` makes this happen once per runner, while `splash` lasts until the next
    // VsRunnerStep clears it.
    if (!r->splashed && r->position.z < kSplashZ) {
        r->splashed = 1;
        r->splash = 1;
        Sound::PlayBank2(kSplashSound);
    }
    if (r->position.z < kGoneZ) {
        r->state = kRunnerGone;
        r->watcher = kWatchNone;
    }
    return 1;
}

// Runs for one step, because both branches move on to another state. Losers alone draw from the
// pose cache.
s32 state_pose_chooser(VsRunner* r) {
    if (vs_slot_winner(r->slot)) {
        body_anim(r, kVsWinnerFile, 0, kOne);
        tex_anim_random(r, kVsRunnerTexAnimFile);
        r->state = kRunnerWinnerPose;
    } else {
        // The cache gives 0 to 3 for three files, so 0 and 3 both pick the first.
        body_anim(r, kVsLoserFiles[vs_pose_cache_take() % kVsLoserPoses], 0, kOne);
        tex_anim_random(r, kVsResultsTexAnimFile);
        r->state = kRunnerLoserPose;
    }
    return 1;
}

// Lets the first pass over the frame go by and plays the voice on the second. Leaving for idle
// keeps the voice from repeating; the body's animation is not changed.
s32 state_winner_pose(VsRunner* r) {
    if (!r->body.anim.WillPassFrame(kWinnerFrame)) return 1;
    if (!r->jumped) {
        r->jumped = 1;
        return 1;
    }
    const Vec3 w = world_position(r);
    const fx32 at[3] = {w.x, w.y, w.z};
    Sound::PlayCharVoice(r->slot, kWinnerVoice, at);
    r->state = kRunnerIdle;
    return 1;
}

s32 state_loser_pose(VsRunner* r) {
    if (r->position.x > kLoserParticleLimitX) return 1;
    const Vec3 w = world_position(r);
    // The handle is stored back and passed in again, so the effect follows the runner instead of a
    // new one being spawned each step.
    r->particle = dPa_c::SpawnOrMove(r->particle, kLoserParticle, w.x, w.y + kParticleAbove, w.z, nullptr, nullptr);
    return 1;
}

// ---- Watchers ----

s32 watch_footsteps(VsRunner* r) {
    footsteps(r);
    return 1;
}
// Chains by row: when the current animation ends, the wave starts, and watch_land_next then waits
// for the wave to end.
s32 watch_wave_next(VsRunner* r) {
    if (!r->body.anim.IsAtEnd()) return 1;
    body_anim(r, kVsWaveFile, 0, kOne);
    r->watcher = kWatchLandNext;
    return 1;
}
s32 watch_land_next(VsRunner* r) {
    if (!r->body.anim.IsAtEnd()) return 1;
    body_anim(r, kVsLandingFile, 0, kOne);
    r->watcher = kWatchNone;
    return 1;
}
s32 watch_walk_to_run(VsRunner* r) {
    walk_run(r, false);
    return 1;
}
s32 watch_run_to_walk(VsRunner* r) {
    walk_run(r, true);
    return 1;
}

// Wraps a typed state or watcher in the untyped signature of the seated tables, so `self` must
// point to a VsRunner.
template <s32 (*F)(VsRunner*)> s32 entry(void* self) { return F(static_cast<VsRunner*>(self)); }

// The order must match VsRunnerState. Idle, in place and gone are null: nothing runs for them
// until another call changes the state.
StateEntry* const kStateEntries[kRunnerStates] = {
    nullptr,        &entry<state_walk>,         &entry<state_jump_wait>,   &entry<state_turn_to_jump>,
    nullptr,        &entry<state_run>,          nullptr,                   &entry<state_pose_chooser>,
    &entry<state_winner_pose>, &entry<state_loser_pose>,
};
// The order must match VsRunnerWatcher.
StateEntry* const kWatcherEntries[kRunnerWatchers] = {
    nullptr,
    &entry<watch_footsteps>,
    &entry<watch_wave_next>,
    &entry<watch_land_next>,
    &entry<watch_walk_to_run>,
    &entry<watch_run_to_walk>,
};

// Runs row `row` of a seated table; a row past it or with no function does nothing.
void run_row(VsRunner* r, const StateMemberFn* rows, u32 count, u32 row) {
    // The row pointer is null until vs_lineup_seat_once has bound the tables.
    if (!rows || row >= count || rows[row].function == 0) return;
    state_call(r, rows[row]);
}

}  // namespace

StateEntry* vs_runner_state_entry(u32 state) { return state < kRunnerStates ? kStateEntries[state] : nullptr; }
StateEntry* vs_runner_watcher_entry(u32 watcher) {
    return watcher < kRunnerWatchers ? kWatcherEntries[watcher] : nullptr;
}

// Calls the host function directly, without the seated table; a row with no function returns 1, as
// the states themselves do.
s32 VsRunnerStateEntry(VsRunner* runner, u32 state) {
    StateEntry* e = vs_runner_state_entry(state);
    return e ? e(runner) : 1;
}
s32 VsRunnerWatcherEntry(VsRunner* runner, u32 watcher) {
    StateEntry* e = vs_runner_watcher_entry(watcher);
    return e ? e(runner) : 1;
}

void vs_pose_cache_clear() { vx_vs_pose_cache = {}; }

// One random byte serves four calls, lowest pair first: 0x1B would give 3, 2, 1, 0. Without the
// pose table the result is 0.
u32 vs_pose_cache_take() {
    PoseCache& c = vx_vs_pose_cache;
    if (c.left == 0) {
        const VsLineupData* d = data();
        c.bits = d && d->poseBytes ? d->poseBytes[SceneRandom() % 6] : 0;
        c.left = 4;
    }
    const u32 pose = c.bits & 3u;
    c.bits = u8(c.bits >> 2);
    --c.left;
    return pose;
}

// The lineup's files must be loaded before this, since the models and animations are set from
// their data. On a 0 return the position, target, top speed and watcher have not been set.
s32 VsRunnerSetup(UnknownVsEntry*, VsRunner* r, int slot, u32 parameter, fx32 start_x) {
    r->slot = u8(slot);
    ModelBase::SetFile(&r->body, vs_lineup_file_data(kVsRunnerBodyFile), 1, -1);
    ModelBase::SetFile(&r->attached, vs_lineup_file_data(kVsRunnerSecondFile), 1, -1);
    r->colour = by_slot<u32>(data() ? data()->colour : nullptr, slot, 0);
    r->attached.ModelAnim::SetAnim(vs_lineup_file_data(kVsRunnerSecondAnimFile), 0, kOne, 0);
    // The winner's animation is a placeholder until the chooser's first step picks the real pose.
    // A rematch takes the other branch, like the lobby.
    if (parameter == kVsLineupResults) {
        body_anim(r, kVsWinnerFile, 0, kOne);
        r->state = kRunnerPoseChooser;
    } else {
        body_anim(r, slot_idle_file(slot), 0, kOne);
        r->state = kRunnerIdle;
    }
    void* model_file = r->body.data.file.get();
    // Both sequences are bound now because the pose chooser may switch a loser to the results one
    // later.
    for (u32 file : {kVsRunnerTexAnimFile, kVsResultsTexAnimFile}) {
        void* seq = vs_lineup_file_data(file);
        if (seq && model_file) BTP::BindToModel(model_file, seq);
    }
    tex_anim_random(r, kVsRunnerTexAnimFile);
    if (!InitCylinder(&r->shadow)) return 0;
    r->position = {start_x, 0, 0};
    // Starting with the target at the start place makes a walk to that same x a no-op.
    r->target = {start_x, 0, 0};
    r->topSpeed = by_slot<s32>(data() ? data()->topSpeed : nullptr, slot, 0);
    r->watcher = kWatchNone;
    return 1;
}

// The state runs before the watcher, so a watcher set by a state already acts in the same step.
// Both run before the animations advance, because they test the frames about to pass or the end
// just reached.
void VsRunnerStep(VsRunner* r) {
    r->splash = 0;
    run_row(r, vs_runner_state_rows(), kRunnerStates, r->state);
    Mtx43::LoadRotationY(&r->body.transform, r->heading);
    // The translation goes in after the rotation is loaded, scaled down from position units to
    // world units.
    r->body.transform.m[3][0] = r->position.x / 8;
    r->body.transform.m[3][1] = r->position.y / 8;
    r->body.transform.m[3][2] = r->position.z / 8;
    run_row(r, vs_runner_watcher_rows(), kRunnerWatchers, r->watcher);
    r->body.Advance();
    r->texAnim.anim.Advance();
    ShadowList_Add(&r->shadow, &r->body.transform, u32(kShadowRadius), u32(kShadowDepth), u32(kShadowRadius),
                   kShadowAlpha);
}

void VsRunnerDraw(VsRunner* r) {
    if (r->body.data.file) r->body.Render(kUnitScale);
    if (r->attached.data.file) {
        // Copied at each draw so that the second model stays on the body.
        r->attached.transform = r->body.transform;
        r->attached.ModelAnim::Render(kUnitScale);
    }
    if (r->texAnim.file && r->body.data.file) TextureSequenceOps::Update(&r->texAnim, &r->body.data);
}

void VsRunnerDestroy(VsRunner* r) {
    r->shadow.Destroy();
    r->attached.ModelAnim::Destroy();
    r->body.Destroy();
}

void VsRunnerWalkTo(VsRunner* r, fx32 x) {
    // Compares with the target, not the position, so repeated calls for the same place don't
    // restart the walk or its animation.
    if (x == r->target.x) return;
    r->target.x = x;
    // The sign carries the direction, which state_walk needs for its overshoot test.
    r->speed = x > r->position.x ? kWalkSpeed : -kWalkSpeed;
    r->state = kRunnerWalk;
    r->watcher = kWatchFootsteps;
    body_anim(r, kVsRunFile, 0, kOne);
}

void VsRunnerIdle(VsRunner* r) {
    body_anim(r, slot_idle_file(r->slot), 0, kOne);
    r->state = kRunnerIdle;
    r->watcher = kWatchNone;
}

// Leaves the state alone; the watcher plays the landing animation after the wave and then clears
// itself.
void VsRunnerWave(VsRunner* r) {
    body_anim(r, kVsWaveFile, 0, kOne);
    r->watcher = kWatchLandNext;
}

void VsRunnerJumpIn(VsRunner* r, fx32 x) {
    body_anim(r, kVsJumpInFile, 0, kOne);
    // A random wait of 0 to 15 keeps the runners from turning in unison.
    r->waitTimer = u8(SceneRandom() % 16);
    // Lies at the depth where state_run counts a runner as gone, so the heading leads to x as the
    // runner leaves.
    r->jumpPoint = {x, 0, kJumpPointZ};
    r->state = kRunnerJumpWait;
    r->watcher = kWatchNone;
}

// Begins the run from a standstill, along the heading left by the turn. With a top speed of 65536,
// growth of 8192 a step reaches half on the fourth step, where the watcher changes the walk to the
// run.
void VsRunnerRun(VsRunner* r) {
    r->speed = 0;
    r->verticalSpeed = 0;
    body_anim(r, kVsWalkFile, 0, kOne);
    r->state = kRunnerRun;
    r->watcher = kWatchWalkToRun;
    // Must be clear, or state_run would treat the runner as airborne and skip the take-off.
    r->jumped = 0;
}
