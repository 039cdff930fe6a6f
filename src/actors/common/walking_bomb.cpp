/*
 * Runs a bomb that wanders round its home point, chases a player it sees, can be picked up and
 * thrown, and explodes on a countdown. Behavior sorts the frame into exclusive cases (requested
 * blast, held, still falling, defeated) before it reaches the ordinary move step, the collision
 * pass and the fuse. The shared state is `move`, which selects the step routine, and `fuse`, where
 * 0 means unlit and 1 means explode now. Explode ends in Reset, which either destroys the bomb or
 * hides it at home until StepHidden brings it back. Hits recorded on the cylinder are read first
 * and cleared afterwards, so code that needs them must come before ClearHits.
 */
#include "src/actors/common/walking_bomb.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/bomb_services.h"
#include "src/actors/common/cannon.h"
#include "src/actors/common/coin.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"

BombThrowTable walking_bomb_throw_table() {
    const DataTable<const fx32> speed = data_table<const fx32>("walking_bomb.throw_speeds");
    const DataTable<const fx32> vertical = data_table<const fx32>("walking_bomb.throw_vertical_speeds");
    if (!speed || !vertical) return {nullptr, nullptr, 0};
    // The count is the smaller of the two tables, so one index below it is good for both.
    return {speed.rows, vertical.rows, speed.count < vertical.count ? speed.count : vertical.count};
}

namespace {

// Distances and scales are fixed point with 12 fraction bits, so 4096 is 1.0 and kSeekRange,
// 0x190000, is 400.0. Angles use 65536 for a full turn, which makes kCone 45 degrees to either
// side.
constexpr fx32 kOne = 4096;
constexpr fx32 kRadius = 0x3C000, kHeight = 0x50000, kCheckerSize = 0x32000;
constexpr fx32 kWalkSpeed = 0x5000, kChaseSpeed = 16 * kOne, kHopSpeed = 20 * kOne;
constexpr fx32 kSeekRange = 0x190000, kHomeRange = 0x500000, kRespawnRange = 0x7D0000;
constexpr fx32 kFallLimit = 300 * kOne, kCoinAbove = 120 * kOne, kBlastAbove = 100 * kOne;
constexpr u32 kCylinderFlags = 0x200004;
constexpr u16 kWalkFrames = 512, kCone = 8192;
constexpr u16 kProfileAttacker189 = 189;
constexpr u32 kFuseSound = 392, kBlastSound = 268, kEatSound = 17;
constexpr u32 kHeldEffect = 19, kLitEffect = 25;
constexpr u32 kBlastEffects[] = {20, 21, 22, 23, 24};
constexpr s16 kKnockSpin[3] = {s16(0xE000), 0, 0};
constexpr u32 kHitStop = 0x20000, kHitGrab = 0x1000, kHitCap4 = 0x40000, kHitThrow = 0x380, kHitKnock = 0x10,
              kHitSwell = 0x4000, kHitHurts = 0x400000;
constexpr u32 kThrowReleased = 0x400, kHiddenRender = 0x40000;
constexpr fx32 kHoldFraction = 2048, kHoldMaxStep = 1000 * kOne;

// The bomb's position in the holder's hands, by the holder's parameter byte 2.
constexpr Vec3 kHoldOffsets[kBombHoldOffsets] = {
    {28 * kOne, -20 * kOne, 40 * kOne},
    {28 * kOne, -20 * kOne, 60 * kOne},
    {43 * kOne, -10 * kOne, -20 * kOne},
    {48 * kOne, -30 * kOne, 60 * kOne},
};

// The product needs 64 bits: kHeight at scale 1.75 is 327680 * 7168 = 2348810240, past the s32
// range, before the shift brings it back to 573440 (140.0).
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

// Null for no actor as well as for an actor that is not a player; the profile is tested first
// because the cast itself checks nothing.
Player* as_player(dActor_c* a) {
    return a && a->profileId == kPlayerProfile ? reinterpret_cast<Player*>(a) : nullptr;
}

bool on_water(dBgCh_Actr* c) { return c->sphere.floor.clps.GetFlag20() != 0; }

}  // namespace

Vec3 daBmb_c::HoldOffset(u32 index) {
    if (index >= kBombHoldOffsets) {
        std::fprintf(stderr, "[walking bomb] hold offset %u is past the %u of the table -- holding at the first\n",
                     index, kBombHoldOffsets);
        return kHoldOffsets[0];
    }
    return kHoldOffsets[index];
}

// ---- Set-up ----

s32 daBmb_c::InitResources() {
    const WalkingBombFiles f = walking_bomb_files();
    // `filesHeld` notes each file that did load, so that CleanupResources releases exactly those:
    // 1 the model, 2 the walk animation, 4 the hold animation.
    if (f.walk && SharedFilePtr::LoadBCA(f.walk)) filesHeld |= 2;
    if (f.hold && SharedFilePtr::LoadBCA(f.hold)) filesHeld |= 4;
    if (f.model)
        if (void* data = SharedFilePtr::LoadBMD(f.model)) {
            filesHeld |= 1;
            model.Model::DoSetFile(data, 1, -1);
        }
    shadow.ShadowModel::InitCylinder();
    kind = u8(param & 7);
    viewCone = kCone;
    // Needs `kind` and the loaded walk file: WalkStart picks the speed by the one and starts the
    // animation from the other.
    WalkStart();
    dCcAc_c::Init(&cylinder, this, kRadius, kHeight, kCylinderFlags, 0);
    terminalVelocity = -55 * kOne;
    carriesCoin = kind == 0 || kind == 1 || kind == 3;
    // Kind 2 starts out falling, and Behavior treats it apart until it lands or is held and
    // becomes kind 3. The cylinder bit set here is taken off again at the landing.
    if (kind == 2) {
        cylinder.kind |= 2;
        actorFlags &= ~kActorNoBehaveFar;
    }
    // Home is the centre of the wandering range, the place Reset returns to and the height the
    // fall limit is measured from.
    home = position;
    homeYaw = rotation[1];
    scale = kOne;
    dBgCh_Actr::Setup(&checker, this, kCheckerSize, kCheckerSize, 0, 0);
    checker.SetSubFlag2();
    visible = 1;
    damage = 2;
    return 1;
}

s32 daBmb_c::CleanupResources() {
    const WalkingBombFiles f = walking_bomb_files();
    if ((filesHeld & 1) && f.model) SharedFilePtr::Release(f.model);
    if ((filesHeld & 2) && f.walk) SharedFilePtr::Release(f.walk);
    if ((filesHeld & 4) && f.hold) SharedFilePtr::Release(f.hold);
    filesHeld = 0;
    return 1;
}

// Also the way back to walking from other moves, so it drops `thrower` and restarts the walk
// timer. It leaves `target` and `fuse` alone, which lets a chase and a countdown go on through it.
void daBmb_c::WalkStart() {
    move = kBombWalk;
    horzSpeed = kind == 1 ? 0 : kWalkSpeed;
    const WalkingBombFiles f = walking_bomb_files();
    if (f.walk && f.walk->data) model.ModelAnim::SetAnim(f.walk->data.get(), 0, kOne, 0);
    gravity = -0x2000;
    thrower = nullptr;
    walkTimer = kWalkFrames;
}

// ---- The fuse ----

void daBmb_c::CapFuse(u16 frames) {
    // Lights an unlit bomb or shortens a running fuse, but never lengthens one: a cap of 4 turns 0
    // or 80 into 4 and leaves 3 as it is. Repeated calls therefore cannot delay the blast.
    // `frames` must not be 0, which would put the fuse out.
    if (fuse == 0 || fuse > frames) fuse = frames;
}

void daBmb_c::LightFuse() {
    CapFuse(kBombFuseLit);
    target = ClosestPlayer();
    WalkStart();
}

// Returns true only when the bomb exploded in this call; the caller must then stop its frame, as
// Reset has already run. With the fuse at 4 on entry, it becomes 3 (scale 1.5), then 2 (scale
// 1.75), then 1 and the blast. Hits are answered only while the fuse is out or above 4, so a
// swelling bomb can no longer be grabbed or thrown from here.
bool daBmb_c::StepFuse() {
    if (fuse) {
        --fuse;
        fuseSound = Sound::PlayLoopingAt(fuseSound, 3, kFuseSound, &cameraPosition.x, 0);
    }
    if (fuse == 0 || fuse > 4) {
        HitReactions();
        return false;
    }
    if (fuse == 1) {
        Explode();
        return true;
    }
    // The last frames: the bomb swells and becomes harmful.
    SetScale(kOne + (5 - fuse) * kOne / 4);
    BgCheck_HitTouchedActor(&checker, this);
    cylinder.kind &= ~4u;
    if (fuse == 2) cylinder.kind |= kHitSwell;
    return false;
}

// Sizes are worked out from the constants and not from the present values, so calling it frame
// after frame does not compound the growth.
void daBmb_c::SetScale(fx32 s) {
    scale = s;
    cylinder.radius = mul(kRadius, s);
    cylinder.height = mul(kHeight, s);
    checker.radius = checker.height = mul(kCheckerSize, s);
}

void daBmb_c::Explode() {
    cylinder.kind &= ~0x8000u;
    // Clearing the flag keeps a bomb that respawns from giving a second coin, since only
    // InitResources sets it.
    if (carriesCoin) {
        Vec3 at = position;
        at.y += kCoinAbove;
        Actor::Spawn(kProfileYellowCoin, 2, &at, nullptr, area, 0xFFFF);
        carriesCoin = 0;
    }
    Sound::PlayBank3(kBlastSound, &cameraPosition.x);
    for (u32 e : kBlastEffects) dPa_c::Spawn(e, position.x, position.y + kBlastAbove, position.z);
    BgCheck_HitTouchedActor(&checker, this);
    // A holding player is hurt directly, without needing a cylinder hit. Both ends of the link are
    // undone first, and the player's end only if it still points at this bomb.
    if (Player* p = as_player(holder)) {
        actorFlags &= ~(kEnemyGrabbed | kEnemyHeld | kEnemyThrown);
        holder = nullptr;
        if (p->mHeldObj.get() == this) p->mHeldObj = nullptr;
        p->Hurt(&position, 2, 0xC000, 0, 0, 1);
    } else if (cylinder.hitFlags & kHitHurts) {
        if (Player* p = as_player(FindWithUniqueId(cylinder.hitOwnerId)))
            p->Hurt(&position, u32(damage), 0xC000, 0, 0, 1);
    }
    // Must stay last: it moves the bomb home and clears the hits, and the coin, the effects and
    // the hurt above need the old position and hit owner.
    Reset();
}

void daBmb_c::Reset() {
    explodeRequest = 0;
    // These kinds do not come back. The rest of the routine, with its clearing of flags and links,
    // is only for bombs that respawn.
    if (kind == 2 || kind == 3 || kind == 4) {
        DestroyForLevelPart(this);
        return;
    }
    move = kBombHidden;
    horzSpeed = 0;
    velocity = {0, 0, 0};
    dCc_c::ClearHits(&cylinder);
    position = home;
    fuse = 0;
    rotation[0] = rotation[1] = rotation[2] = 0;
    rotation[1] = motionAngle[1] = homeYaw;
    visible = 0;
    target = nullptr;
    thrower = nullptr;
    holder = nullptr;
    inFlight = 0;
    actorFlags &= ~(kEnemyGrabbed | kEnemyHeld | kEnemyThrown);
    // Hidden at home it keeps running wherever the players are, so that it
    // can tell when it is out of view; the respawn sets the bits again.
    actorFlags &= ~0x10000001u;
    // Undoes the swelling of the last frames; the next line likewise restores the cylinder bit
    // StepFuse took off and removes those added by swelling and holding.
    SetScale(kOne);
    cylinder.kind = (cylinder.kind | 4) & ~0x4002u;
    param = 0;
}

// ---- Hits ----

void daBmb_c::HitReactions() {
    const u32 hit = cylinder.hitFlags;
    if (!hit) return;
    dActor_c* who = FindWithUniqueId(cylinder.hitOwnerId);
    if (hit & kHitStop) {
        horzSpeed = 0;
        CapFuse(4);
    }
    // The fuse test matters even though StepFuse screens its own calls: Behavior also calls this
    // directly, and a stop hit just above may have capped the fuse to 4, so a hit with both bits
    // is not grabbed.
    if ((hit & kHitGrab) && move != kBombHeld && move != kBombThrown && !(fuse && fuse <= 4)) {
        Player* p = as_player(who);
        if (p && Player_TryPickUp(p, this)) {
            holder = p;
            move = kBombHeld;
            horzSpeed = 0;
            velocity = {0, 0, 0};
            const WalkingBombFiles f = walking_bomb_files();
            if (f.hold && f.hold->data) model.ModelAnim::SetAnim(f.hold->data.get(), 0, kOne, 0);
            CapFuse(kBombFuseLit);
            cylinder.kind = (cylinder.kind & ~4u) | 2;
            holdTarget = HoldOffset((p->param >> 16) & 0xFF);
        }
    }
    if (hit & kHitCap4) CapFuse(4);
    // Any one of the three bits will do. The hitter is required because both the heading and the
    // power come from it, and StepThrown launches at once, in the same frame.
    if ((hit & kHitThrow) && who && move != kBombHeld) {
        thrower = who;
        motionAngle[1] = who->rotation[1];
        move = kBombThrown;
        StepThrown();
    }
}

// ---- Movement ----

Player* daBmb_c::SeekTarget() {
    // Only the closest player is considered: if that one is out of range or outside the view cone,
    // a farther player in plain view is not found.
    Player* p = ClosestPlayer();
    if (!p) return nullptr;
    if (Vec3::Dist(&position, &p->position) >= kSeekRange) return nullptr;
    const u16 to = u16(Vec3_HorzAngle(&position, &p->position));
    if (AngleDiffAbs(to, rotation[1]) >= viewCone) return nullptr;
    return p;
}

void daBmb_c::TurnStart() {
    if (Player* t = target) {
        turnTarget = u16(Vec3_HorzAngle(&position, &t->position));
    } else {
        turnTarget = u16(Vec3_HorzAngle(&position, &home));
        // Near home the random offset makes the new heading arbitrary; from 1280.0 outwards the
        // bomb turns straight back.
        if (Vec3::HorzDist(&position, &home) < kHomeRange) turnTarget = u16(turnTarget + (SceneRandom() >> 16));
    }
    move = kBombTurn;
}

void daBmb_c::StepWalk() {
    if (walkTimer) --walkTimer;
    if (Player* t = target) {
        ApproachLinear(&horzSpeed, kChaseSpeed, kOne);
        // A runner keeps its yaw while its target holds something up.
        if (!(kind == 3 && t->mHeldObj))
            StepAngleToward(&motionAngle[1], u16(Vec3_HorzAngle(&position, &t->position)), 2048);
        rotation[1] = motionAngle[1];
        return;
    }
    if (kind != 1) ApproachLinear(&horzSpeed, kWalkSpeed, 682);
    // Noticing a player lights the fuse at once. The hop, the turn and the chase that follow all
    // use up the same countdown.
    if (Player* p = SeekTarget()) {
        target = p;
        CapFuse(kBombFuseLit);
        horzSpeed = 0;
        velocity.y = kHopSpeed;
        move = kBombHop;
        return;
    }
    if (kind == 5) StepAngleToward(&motionAngle[1], u16(Vec3_HorzAngle(&position, &home)), 512);
    rotation[1] = motionAngle[1];
    // Keeps the heading until the timer runs out or the bomb is 1280.0 from home, whichever comes
    // first.
    if (walkTimer && Vec3::HorzDist(&position, &home) < kHomeRange) return;
    if (kind != 1) horzSpeed = kWalkSpeed;
    TurnStart();
}

void daBmb_c::StepTurn() {
    model.anim.speed = target ? kOne : kOne / 2;
    const bool there = StepAngleToward(&motionAngle[1], turnTarget, target ? 2048 : 1024);
    rotation[1] = motionAngle[1];
    // WalkStart also sets the animation back to full speed after the half speed of a turn without
    // a target.
    if (there && kind != 2) WalkStart();
}

void daBmb_c::StepHop() {
    if (checker.state & kActrLanded) dEnemyBase_c::EffectAtGround(&position, false);
    if (!checker.IsOnGround()) {
        if (target) StepAngleToward(&motionAngle[1], u16(Vec3_HorzAngle(&position, &target->position)), 2048);
        rotation[1] = motionAngle[1];
        return;
    }
    if (!target) horzSpeed = kWalkSpeed;
    TurnStart();
}

// Reached only once StepHeld reports nothing, since Behavior returns earlier for a held bomb. The
// released flag tells a throw from being put down, and is cleared so that it counts once.
void daBmb_c::StepHeldMove() {
    if (actorFlags & kThrowReleased) {
        actorFlags &= ~kThrowReleased;
        move = kBombThrown;
        if (dActor_c* t = thrower) motionAngle[1] = t->rotation[1];
        StepThrown();
        return;
    }
    WalkStart();
}

void daBmb_c::StepThrown() {
    const BombThrowTable t = walking_bomb_throw_table();
    // A set `thrower` means the launch is still due; clearing it makes later calls wait for the
    // landing instead. The power is byte 2 of the thrower's parameter: 0x00020000 gives row 2.
    if (dActor_c* who = thrower) {
        const u32 power = (who->param >> 16) & 0xFF;
        if (t.speed && t.vertical && power < t.count) {
            horzSpeed = t.speed[power];
            velocity.y = t.vertical[power];
        } else {
            // Refused at the throw: the bomb keeps the speed it has.
            std::fprintf(stderr, "[walking bomb] thrower power %u is past the %u of the throw table -- not thrown\n",
                         power, t.count);
        }
        thrower = nullptr;
        return;
    }
    if (checker.IsOnGround() || checker.HasContactFlag8()) {
        CapFuse(4);
        horzSpeed = 0;
    }
}

void daBmb_c::StepHidden() {
    Player* p = ClosestPlayer();
    // With no player at all the bomb counts as far away and may return.
    const bool far = !p || Vec3::Dist(&position, &p->position) >= kRespawnRange;
    if (!far) return;
    if (!(actorFlags & kActorBeyondFar) && !game_level_words().versus_mode) return;
    WalkStart();
    actorFlags |= 0x10000001u;
    visible = 1;
}

void daBmb_c::RunMove() {
    switch (move) {
        case kBombWalk: StepWalk(); break;
        case kBombTurn: StepTurn(); break;
        case kBombHop: StepHop(); break;
        case kBombHeld: StepHeldMove(); break;
        case kBombThrown: StepThrown(); break;
        case kBombHidden: StepHidden(); break;
        default: WalkStart(); break;
    }
}

// ---- The frame ----

void daBmb_c::HeldFrame(s32 held) {
    if (StepFuse()) {
        actorFlags &= ~0xE0000u;
        // Reset leaves before clearing this for kinds 2 to 4, so it is done here for them.
        inFlight = 0;
        return;
    }
    if (kind == 2) {
        kind = 3;
        WalkStart();
    }
    if (held == 2) CapFuse(80);
    const bool landed = held == 3 && checker.IsOnGround();
    // Behavior looks at the request before anything else, so the blast comes at the start of its
    // next call and does not wait for the capped fuse.
    if (landed) explodeRequest = 1;
    // A push by another actor: the hit pass left a separating push.
    const bool pushed = cylinder.push.x != 0 || cylinder.push.y != 0 || cylinder.push.z != 0;
    if (landed || pushed) {
        CapFuse(4);
        inFlight = 0;
        return;
    }
    dCc_c::ClearHits(&cylinder);
    if (held != 2) dCc_c::Register(&cylinder);
    UpdateMatrices();
}

s32 daBmb_c::Behavior() {
    if (explodeRequest) {
        Explode();
        return 1;
    }
    if (const s32 held = StepHeld(&checker)) {
        HeldFrame(held);
        return 1;
    }
    if (kind == 2) {
        // Falling out of a block: lit on landing.
        Move(nullptr);
        UpdateBgCheck(&checker, 0);
        UpdateMatrices();
        dCc_c::Register(&cylinder);
        if (checker.state & kActrLanded) dEnemyBase_c::EffectAtGround(&position, false);
        if (checker.IsOnGround()) {
            cylinder.kind &= ~2u;
            kind = 3;
            WalkStart();
        }
        return 1;
    }
    switch (StepDefeat(&checker, &model.transform, 0)) {
        case 1: return 1;
        case 2: Explode(); return 1;
        default: break;
    }
    if (deathState) {
        RunStateAndMove(&checker);
        HitReactions();
        if (actorFlags & 0x100) {
            deathState = 0;
        } else {
            UpdateMatrices();
            dCc_c::ClearHits(&cylinder);
            dCc_c::Register(&cylinder);
            return 1;
        }
    }
    RunMove();
    if (shouldBeKilled) return 1;

    if (move != kBombHidden && gravity != 0) {
        // Has to read the hit before the ClearHits below; returning here skips the fuse for this
        // frame.
        if (cylinder.hitFlags & kHitKnock) {
            KnockAway(kKnockSpin, FindWithUniqueId(cylinder.hitOwnerId));
            Move(nullptr);
            UpdateBgCheck(&checker, 0);
            dCc_c::ClearHits(&cylinder);
            return 1;
        }
        Move(nullptr);
        const bool special = game_current_level() == 6 && move == kBombWalk && horzSpeed == kWalkSpeed &&
                             game_current_act() == 3;
        UpdateBgCheck(&checker, special ? 3 : 2);
        if ((checker.state & kActrLanded) && on_water(&checker)) {
            Explode();
            return 1;
        }
        if (checker.HasContactFlag8() && move == kBombWalk) TurnStart();
    }

    // Comes after the move and before ClearHits, because HitReactions inside it works from the
    // hits gathered since the last clearing.
    if (StepFuse()) return 1;
    const u32 hit = cylinder.hitFlags;
    if (hit & kHitSwell) CapFuse(4);
    if (move == kBombThrown && fuse) {
        dActor_c* who = FindWithUniqueId(cylinder.hitOwnerId);
        if (hit && who && who->profileId == kProfileAttacker189) {
            // The next StepFuse goes from 2 straight to 1 and explodes, passing over the step that
            // sets the swell bit at 2; the bit is therefore set here.
            CapFuse(2);
            cylinder.kind |= kHitSwell;
        }
    }
    UpdateMatrices();
    // Clear, then register, and only once on a path through the frame: the cylinder goes into the
    // collision pass with no old hits. A hidden bomb stays out of it.
    dCc_c::ClearHits(&cylinder);
    if (move != kBombHidden) dCc_c::Register(&cylinder);
    if (fuse && (kind == 2 || kind == 3) && position.y < home.y - kFallLimit) CapFuse(4);
    return 1;
}

// ---- Matrices and drawing ----

void daBmb_c::UpdateMatrices() {
    if (dActor_c* h = holder; h && (actorFlags & kEnemyHeld)) {
        // The bomb settles into the hands: half the way a frame, at most
        // 1000.0 and at least 4 units of a step.
        ApproachValueSmooth(&holdOffset.x, holdTarget.x, kHoldFraction, kHoldMaxStep, 4);
        ApproachValueSmooth(&holdOffset.y, holdTarget.y, kHoldFraction, kHoldMaxStep, 4);
        ApproachValueSmooth(&holdOffset.z, holdTarget.z, kHoldFraction, kHoldMaxStep, 4);
        // The offset is turned by the holder's yaw. At yaw 0 the sine is 0, so a settled first
        // offset (28, -20, 40) puts the bomb at x + 28, y + 60 and z + 40 of the holder, the 80.0
        // of kHeight being added to y.
        const u16 yaw = h->rotation[1];
        Mtx43::LoadRotationY(&model.transform, yaw);
        const fx32 s = sin_of(yaw), c = cos_of(yaw);
        position.x = h->position.x + mul(s, holdOffset.z) + mul(c, holdOffset.x);
        position.y = h->position.y + holdOffset.y + kHeight;
        position.z = h->position.z + mul(c, holdOffset.z) - mul(s, holdOffset.x);
    } else {
        Mtx43::LoadRotationY(&model.transform, rotation[1]);
    }
    // Model and shadow matrices take positions divided by 8, while collision and effects use the
    // full ones.
    model.transform.m[3][0] = position.x >> 3;
    model.transform.m[3][1] = position.y >> 3;
    model.transform.m[3][2] = position.z >> 3;
    if (holder || fuse) {
        // The effect sits at the top of the swollen bomb, at scale 1.5 120.0 above its position.
        // The returned handle is kept so that the same effect is moved on the next frame.
        fuseEffect = dPa_c::SpawnOrMove(fuseEffect, holder ? kHeldEffect : kLitEffect, position.x,
                                        position.y + mul(kHeight, scale), position.z, nullptr, nullptr);
    }
    if (!(actorFlags & kHiddenRender) && visible) {
        dBgCh_Gnd ground;
        Vec3 from = position;
        // The search for the floor starts 50.0 above the bomb's position; when it finds none, the
        // shadow is drawn at the bomb's own height.
        from.y += kCheckerSize;
        dBgCh_Gnd::SetPos(&ground, &from, this);
        const fx32 floor = dBgCh_Gnd::Check(&ground) ? ground.height : position.y;
        Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, floor >> 3, position.z >> 3);
        dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, mul(80 * kOne, scale), 30 * kOne, 15);
    }
}

s32 daBmb_c::Render() {
    if (!visible || (actorFlags & kHiddenRender)) return 1;
    const fx32 s[3] = {scale, scale, scale};
    if (model.data.file) model.ModelAnim::Render(s);
    return 1;
}

// ---- Eating ----

s32 daBmb_c::OnDinnetTryEat(Player*) { return move == kBombHeld ? 0 : 1; }

s32 daBmb_c::OnTurnIntoEgg(Player* eater) {
    // The eater gets the coin directly, and the flag is cleared so that it is not given again.
    if (carriesCoin && eater) {
        Sound::PlayBank3(kEatSound, &eater->cameraPosition.x);
        AddPlayerCoins(eater->mPlayerNo, 1);
        eater->Heal(256);
        carriesCoin = 0;
    }
    Reset();
    return 0;
}

// ---- What other objects call ----

void walking_bomb_light(dActor_c* bomb, Player* target, u16 cap) {
    if (!bomb || bomb->profileId != kProfileWalkingBomb) return;
    auto* b = static_cast<daBmb_c*>(static_cast<dEnemyBase_c*>(bomb));
    // The order matters: LightFuse picks the closest player, which the caller's target then
    // replaces. The cap can only shorten the fuse just lit, so one above kBombFuseLit has no
    // effect.
    b->LightFuse();
    b->target = target;
    b->CapFuse(cap);
}

// ---- The C entries of the class's seat ----

