/*
 * Runs a flock as separate actors, with one state machine stepped by Behavior each frame. The
 * leader spawns the followers, waits for a player and then flies off; followers hold only the
 * leader's id and look it up again each time, reading its state to know when to start and its
 * position to know where to steer. A follower that cannot find its leader removes itself. In
 * flight, each frame first moves with the speeds set the frame before, then works out the angles
 * and speeds for the next one.
 */
#include "src/actors/castle/bird.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/models/model_seats.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/traps.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/states/state_services.h"
#include "src/actors/castle/grounds_services.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"

namespace {

// Lengths have 12 fraction bits: the notice range is 2000.0, the vanishing height 3000.0, the
// height climbed towards 10000.0 and the take-off speed 40.0.
constexpr fx32 kOne = 4096, kRaise = 0xA000, kMaxFall = -0x32000, kSpread = 0xA0000;
constexpr fx32 kNoticeRange = 0x7D0000, kGoneAbove = 0xBB8000, kClimbTowards = 0x2710000;
constexpr fx32 kTakeOffSpeed = 0x28000, kFollowBase = 0x14000;
constexpr fx32 kFlightTargetX = -0x14000, kFlightTargetZ = -0xF96000;
constexpr fx32 kShadowRadius = 0x1E000, kShadowDepth = 0x7D0000;
constexpr u32 kTakeOffSound = 106, kSpreadCells = 400, kIdleFlag = 0x10000;
constexpr s32 kPitchStep = 140, kYawStep = 800, kRollStep = 600, kRollLimit = 0x3000;
constexpr u16 kNoSlot = 0xFFFF;

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }
// The squares carry 24 fraction bits and the root brings them back to 12: 3.0 and 4.0 give 12288
// and 16384, whose root is 20480, or 5.0. The sum is 64-bit because such squares overflow 32 bits.
fx32 flat_length(fx32 x, fx32 z) { return fx32(Sqrt64(u64(s64(x) * x + s64(z) * z))); }

// The pitch that climbs toward a point `up` above across `across`.
u16 pitch_toward(fx32 across, fx32 up) { return u16(cstd::atan2(up, across)); }
// The yaw toward a point dx across and dz ahead.
u16 yaw_toward(fx32 dx, fx32 dz) { return u16(cstd::atan2(dx, dz)); }

// Also works for the leader, whose leaderId is its own, so Flight needs no separate case. The
// profile check rejects an id that belongs to some other kind of actor.
Bird* leader_of(Bird* b) {
    dActor_c* a = dActor_c::FindWithUniqueId(b->leaderId);
    return a && a->profileId == kProfileBird ? static_cast<Bird*>(a) : nullptr;
}

}  // namespace

s32 Bird::InitResources() {
    if (SharedFilePtr* f = castle_file_handle(kBirdModelFile))
        if (void* data = SharedFilePtr::LoadBMD(f)) {
            filesHeld |= 1;
            model.Model::DoSetFile(data, 1, -1);
        }
    if (SharedFilePtr* f = castle_file_handle(kBirdAnimFile))
        if (void* data = SharedFilePtr::LoadBCA(f)) {
            filesHeld |= 2;
            model.ModelAnim::SetAnim(data, 0, kOne, 0);
        }
    shadow.ShadowModel::InitCylinder();
    // Every bird starts out as its own leader; FlockStart overwrites leader and leaderId in the
    // followers once the spawn returns.
    leaderId = serialId;
    position.y += kRaise;
    target = position;
    gravity = 0;
    terminalVelocity = kMaxFall;
    leader = 1;
    state = kBirdFlockStart;
    return 1;
}

s32 Bird::CleanupResources() {
    if (filesHeld & 1)
        if (SharedFilePtr* f = castle_file_handle(kBirdModelFile)) SharedFilePtr::Release(f);
    if (filesHeld & 2)
        if (SharedFilePtr* f = castle_file_handle(kBirdAnimFile)) SharedFilePtr::Release(f);
    filesHeld = 0;
    return 1;
}

void Bird::FlockStart() {
    const u32 n = param & 0xF;
    if (leader && n > 1) {
        u16 rotation[3] = {this->rotation[0], this->rotation[1], this->rotation[2]};
        for (u32 i = 1; i < n; ++i) {
            const u32 rx = SceneRandom(), rz = SceneRandom();
            // The remainder runs from 0 to 399, so each offset lies between -160.0 and 239.0 in
            // whole units.
            const Vec3 at = {position.x + fx32(rx % kSpreadCells) * kOne - kSpread, position.y,
                             position.z + fx32(rz % kSpreadCells) * kOne - kSpread};
            rotation[1] = u16(rotation[1] + SceneRandom());
            // The follower is set up by its own InitResources inside the
            // spawn; it is told its leader after.
            auto* f = static_cast<Bird*>(static_cast<dActor_c*>(Actor::Spawn(kProfileBird, 0, &at, rotation, area, kNoSlot)));
            if (!f || f->profileId != kProfileBird) continue;
            f->leader = 0;
            f->leaderId = serialId;
        }
    }
    if (leader) {
        target.x = kFlightTargetX;
        target.z = kFlightTargetZ;
    }
    state = kBirdWaiting;
}

void Bird::TakeOff() {
    flightSpeed = kTakeOffSpeed;
    state = kBirdFlight;
    actorFlags &= ~kIdleFlag;
    // Gives a climb angle from 1001 to 5000, about 5 to 27 degrees, so that the birds do not all
    // rise alike.
    motionAngle[0] = u16(5000 - s32(SceneRandom() % 4000));
}

void Bird::Waiting() {
    if (leader) {
        const auto* p = reinterpret_cast<dActor_c*>(ClosestPlayer());
        // Height is ignored, and exactly 2000.0 counts as near. When no player is found the leader
        // takes off as well.
        if (p && Vec3::HorzDist(&p->position, &position) > kNoticeRange) return;
        Sound::PlayBank3(kTakeOffSound, &cameraPosition.x);
        TakeOff();
        return;
    }
    Bird* l = leader_of(this);
    if (!l) {
        MarkForDestruction();
        return;
    }
    if (l->state != kBirdFlight) return;
    TakeOff();
}

void Bird::Flight() {
    Move(nullptr);
    Bird* l = leader_of(this);
    // The leader's height decides for the whole flock: followers vanish with it at whatever height
    // they have reached themselves.
    if (!l || l->position.y > kGoneAbove) {
        MarkForDestruction();
        return;
    }
    if (leader) {
        const Vec3 d = {target.x - position.x, target.y - position.y, target.z - position.z};
        // The pitch aims at 10000.0 instead of target.y. The leader is gone above 3000.0, so it
        // never reaches that height and keeps climbing.
        targetPitch = pitch_toward(flat_length(d.x, d.z), kClimbTowards - position.y);
        targetYaw = yaw_toward(d.x, d.z);
    } else {
        const Vec3 d = {l->position.x - position.x, l->position.y - position.y, l->position.z - position.z};
        targetPitch = pitch_toward(flat_length(d.x, d.z), d.y);
        targetYaw = yaw_toward(d.x, d.z);
        // Followers speed up with distance: at 500.0 the sum is 20.0 + 20.0 = 40.0, the leader's
        // own speed, so a bird farther back gains on it and a nearer one drops behind.
        flightSpeed = Vec3::Len(&d) / 25 + kFollowBase;
    }
    StepAngleToward(&motionAngle[0], targetPitch, kPitchStep);
    StepAngleToward(&motionAngle[1], targetYaw, kYawStep);
    // The signed 16-bit cast takes the short way round: heading 0x0100 against target 0xFF00 gives
    // 0x0200, not a near-full turn. The bank shrinks to zero as the heading reaches the target.
    s32 roll = s16(u16(motionAngle[1] - targetYaw));
    if (roll > kRollLimit) roll = kRollLimit;
    if (roll < -kRollLimit) roll = -kRollLimit;
    rollTarget = s16(roll);
    StepAngleToward(&rotation[2], u16(rollTarget), kRollStep);
    horzSpeed = mul(cos_of(motionAngle[0]), flightSpeed);
    velocity.y = mul(sin_of(motionAngle[0]), flightSpeed);
}

s32 Bird::Behavior() {
    switch (state) {
        case kBirdFlockStart: FlockStart(); break;
        case kBirdWaiting: Waiting(); break;
        case kBirdFlight: Flight(); break;
        default: bird_state2_trap(this);
    }
    rotation[1] = motionAngle[1];
    Mtx43::LoadTranslation(&model.transform, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateY(&model.transform, rotation[1]);
    Mtx43::RotateZ(&model.transform, rotation[2]);
    dActor_c::UpdateShadow(this, &shadow, &model.transform, kShadowRadius, kShadowDepth, 15);
    model.anim.Advance();
    return 1;
}

// The bird's render is also the shared render of other classes whose model
// lies where the bird's does, right after the actor (the static meshes, the
// seesaw, the shutter, the arrow sign): the model there is drawn through its
// own table, without scale.
s32 Bird::Render() {
    auto* model = reinterpret_cast<Model*>(reinterpret_cast<u8*>(this) + sizeof(dActor_c));
    // Tests the model's own file because filesHeld is a field of Bird, while this render also
    // serves other classes.
    if (model->data.file) slot_call<model_slot::Render>(model, static_cast<const fx32*>(nullptr));
    return 1;
}

// Overlay 9's four static initialisers: each stores one routine of the bird's
// state table into its pair (the routine's cartridge word, adjustment 0), so
// that the bird's mount finds the table the cartridge's own start-up leaves.
void bird_overlay_static_init() {
    StateMemberFn* pairs = data_binding<StateMemberFn>("castle.bird.state_pairs");
    const u32* words = data_binding<const u32>("castle.bird.state_routines");
    if (!pairs || !words) {
        std::fprintf(stderr, "[bird] the game data gives no %s: overlay 9's static initialisers store nothing\n",
                     pairs ? "routine words of the bird's states" : "bird state table");
        return;
    }
    // Fills all four rows, row 2 included. Behavior picks its routine with a switch and does not
    // read these pairs.
    for (u32 s = 0; s < kBirdStates; ++s) pairs[s] = {words[s], 0};
}
