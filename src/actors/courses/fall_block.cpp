/*
 * Drives a block that shakes when stepped on, drops, vanishes and can return once the player is
 * far away. Behavior runs the star wait and the one-time neighbour search first, then a mega hit's
 * countdown, the chain's return and the current state's step. Neighbours are linked through behind
 * and front, and a block with nothing behind it resets the chain when every block's far flag is
 * set. OnStep only raises stepped for Behavior to consume.
 */
#include "src/actors/courses/fall_block.h"

#include "hal/sdat/sound_game_services.h"
#include "hosting/models/model_seats.h"
#include "src/actors/common/power_star.h"
#include "src/framework/actor_services.h"
#include "src/models/model.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"

namespace {

constexpr fx32 U = 4096;
constexpr fx32 kChainReach = 150 * U, kBreakAbove = 50 * U, kShakeHeight = 25 * U;
constexpr fx32 kFarFromHome = 650 * U, kFarFromHomeLevel46 = 10 * U;
constexpr s8 kShortReachLevel = 46;
constexpr u16 kBehindTurn = 0x3FFF, kShakeStep = 0x3000;
constexpr u16 kFallFrames = 90, kBreakTimer = 30, kGiantGoneTimer = 60;
constexpr u8 kGiantRemovedFrames = 10;
constexpr s32 kGiantResult = 60;
constexpr s16 kPitchLimit = 1024, kPitchGrowth = 128, kRollLimit = 1023, kRollGrowth = 64;
constexpr u32 kDropSound = 45, kBreakSound = 65;
constexpr u32 kBreakEffect = 72, kOwnBreakEffect = 73;
constexpr u32 kStarCollectedState = 4;
// A chain longer than this is not a chain of the level's blocks.
constexpr int kChainLimit = 256;

void mesh_out(daObjFallBlock_c* b) {
    if (dBgW::IsRegistered(&b->mesh)) dBgW::Unregister(&b->mesh);
}

void go_home(daObjFallBlock_c* b) { b->position = b->home; }

// Actor 83: its star, found by the low 4 bits of its parameter, and the wait
// until the star is collected. True while it still waits.
bool wait_for_star(daObjFallBlock_c* b) {
    // The call that finds the star still returns true, so its state is first read on the next one.
    // With no matching star the search repeats every frame.
    if (!b->linkedStar) {
        for (dActor_c* a = dActor_c::FindWithActorId(kProfileStar, nullptr); a;
             a = dActor_c::FindWithActorId(kProfileStar, a)) {
            if (static_cast<PowerStar*>(a)->starId == (b->param & 0xF)) b->linkedStar = a->serialId;
        }
        return true;
    }
    auto* star = static_cast<PowerStar*>(dActor_c::FindWithUniqueId(b->linkedStar));
    if (!star) {
        b->MarkForDestruction();
        return true;
    }
    if (star->state == kStarCollectedState) b->waitingForStar = 0;
    return b->waitingForStar != 0;
}

// Once: the blocks of the same id within reach become the chain's links.
void find_neighbours(daObjFallBlock_c* b) {
    b->neighboursSearched = 1;
    for (dActor_c* a = dActor_c::FindWithActorId(b->profileId, nullptr); a;
         a = dActor_c::FindWithActorId(b->profileId, a)) {
        if (a == b || Vec3::Dist(&b->position, &a->position) > kChainReach) continue;
        auto* other = static_cast<daObjFallBlock_c*>(a);
        const u16 toward = u16(Vec3_HorzAngle(&b->position, &a->position));
        // A quarter turn is 0x4000, so a neighbour exactly to the side counts as behind. When
        // several lie on one side, the last one found keeps the link.
        if (AngleDiffAbs(toward, b->rotation[1]) > kBehindTurn) b->behind = other;
        else b->front = other;
    }
}

void reset(daObjFallBlock_c* b) {
    b->state = kFallBlockIdle;
    b->rotation[0] = b->rotation[2] = 0;
    b->pitchSpeed = b->rollSpeed = 0;
    b->velocity = {0, 0, 0};
    b->timer = kFallBlockStartTimer;
}

// The head of a chain brings it back once every block of it is far.
void chain_return(daObjFallBlock_c* b) {
    if (b->behind) return;
    int n = 0;
    // The count bound ends the walk if the front links form a loop, as when two blocks face each
    // other. One block without far keeps the whole chain waiting.
    for (daObjFallBlock_c* k = b; k && n < kChainLimit; k = k->front.get(), ++n)
        if (!k->far) return;
    n = 0;
    for (daObjFallBlock_c* k = b; k && n < kChainLimit; k = k->front.get(), ++n) reset(k);
}

void fall(daObjFallBlock_c* b) {
    // From level, pitch runs 128, 384, 768, 1280 over four frames; the fifth finds it past 1024,
    // takes the mesh out and keeps the speed at 512.
    if (b->rotation[0] < kPitchLimit) b->pitchSpeed = s16(b->pitchSpeed + kPitchGrowth);
    else mesh_out(b);
    const s16 roll = s16(b->rotation[2]);
    if (roll >= -kRollLimit && roll <= kRollLimit) b->rollSpeed = s16(b->rollSpeed + kRollGrowth);
    b->rotation[0] = u16(b->rotation[0] + b->pitchSpeed);
    b->rotation[2] = u16(b->rotation[2] + b->rollSpeed);
    b->Move(nullptr);
    if (b->timer) --b->timer;
    const bool below = b->position.y < b->groundHeight;
    if (b->timer && !below) return;
    if (below) b->Break();
    go_home(b);
    b->state = kFallBlockGone;
}

void watch_gone(daObjFallBlock_c* b) {
    go_home(b);
    // Actor 83 never sets far, and Behavior skips the chain's return for it, so once gone it stays
    // gone.
    if (b->profileId == kFallBlockStarWaiter) return;
    const Player* p = b->ClosestPlayer();
    const fx32 reach = game_current_level() == kShortReachLevel ? kFarFromHomeLevel46 : kFarFromHome;
    b->far = (b->actorFlags & kActorBeyondFar) && p && Vec3::HorzDist(&p->position, &b->home) > reach;
}

void place(daObjFallBlock_c* b) {
    Matrix4x3& m = b->ModelMatrix();
    MakeRotationMtxZYX(&m, b->rotation[0], b->rotation[1], b->rotation[2]);
    m.m[3][0] = b->position.x >> 3;
    m.m[3][1] = b->position.y >> 3;
    m.m[3][2] = b->position.z >> 3;
    // Only idle and shaking blocks move their collision here; a falling one leaves its mesh at the
    // last placed spot until fall removes it.
    if (b->state <= kFallBlockShaking && dBgActor_c::UpdateClsnByRange(b, 0, 0)) dBgActor_c::UpdateClsnTransform(b);
}

}  // namespace

s32 daObjFallBlock_c::Behavior() {
    if (profileId == kFallBlockStarWaiter && waitingForStar && wait_for_star(this)) return 1;
    if (!neighboursSearched) find_neighbours(this);
    if (removedTimer) {
        if (--removedTimer == 0) mesh_out(this);
        return 1;
    }
    if (profileId != kFallBlockStarWaiter) chain_return(this);
    switch (state) {
        case kFallBlockIdle:
            if (stepped) {
                timer = kFallBlockStartTimer;
                state = kFallBlockShaking;
                // If far stayed set, the chain's head could reset this block to idle on the next
                // frame and undo the step.
                far = 0;
            }
            break;
        case kFallBlockShaking:
            // A start of 4 gives three bobbing frames, and the fourth begins the drop. From phase
            // 0 the heights are 0, about 23.1 and about 17.7 above home.
            if (timer) --timer;
            if (timer) {
                position.y = home.y + fx32((s64(sin_of(shakePhase)) * kShakeHeight) >> 12);
                shakePhase = u16(shakePhase + kShakeStep);
            } else {
                state = kFallBlockFalling;
                Sound::PlayBank3(kDropSound, &cameraPosition.x);
                timer = kFallFrames;
            }
            break;
        case kFallBlockFalling:
            fall(this);
            break;
        default:
            watch_gone(this);
            break;
    }
    place(this);
    // Cleared in every state, so a step made during the shake or the fall does not set the block
    // off again after its return.
    stepped = 0;
    return 1;
}

s32 daObjFallBlock_c::Render() {
    if (waitingForStar || state == kFallBlockGone) return 1;
    auto* model = reinterpret_cast<Model*>(this->model);
    if (model->data.file) slot_call<model_slot::Render>(model, static_cast<const fx32*>(nullptr));
    return 1;
}

s32 daObjFallBlock_c::OnHitByMegaChar(Player*) {
    if (!removedTimer) {
        Break();
        // Break sets its own timer and leaves state alone, so the fields are set after it. The
        // gone state hides the block at once, while the mesh lasts until Behavior has counted ten
        // calls.
        removedTimer = kGiantRemovedFrames;
        state = kFallBlockGone;
        timer = kGiantGoneTimer;
    }
    return kGiantResult;
}

s32 daObjFallBlock_c::Break() {
    // Taken before go_home, so the effects appear where the block was.
    const Vec3 at{position.x, position.y + kBreakAbove, position.z};
    dPa_c::Spawn(profileId == kFallBlockOwnBreak ? kOwnBreakEffect : kBreakEffect, at.x, at.y, at.z);
    SpawnSmokePuff(&at);
    Sound::PlayBank3(kBreakSound, &cameraPosition.x);
    far = 0;
    timer = kBreakTimer;
    go_home(this);
    return 0;
}

void daObjFallBlock_c::OnStep(dActor_c*) { stepped = 1; }
