// The mushroom: set-up and clean-up, the frame, the fourteen behaviours and
// their shared steps, the collection and the count-down of a parent, the
// matrices, the shadow and drawing.
#include "src/actors/common/one_up_mushroom.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/actors/common/held_files.h"
#include "src/actors/common/one_up_mushroom_services.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

namespace {

// Lengths and speeds here are fixed point with 12 fraction bits, so 0x32000 is 50 units.
constexpr fx32 kOne = 4096;
constexpr fx32 kBigRadius = 0x64000, kBigHeight = 0x40000, kMegaSize = 0x41000, kOneUpSize = 0x32000;
constexpr fx32 kCheckerSize = 0x32000, kFall = -0x2000, kMaxFall = -0x32000, kRollFall = -0x4000;
constexpr fx32 kMaxForward = 0xF000, kRollStep = 0x19000, kRollMax = 0x28000, kRise = 0x28000;
constexpr fx32 kWander = 0x2000, kFleeSpeed = 0x8000, kChaseSpeed = 0xA000, kRiseStep = 0x5000, kRiseTop = 0x64000;
constexpr fx32 kSparkleAbove = 0x1E000, kLogoAbove = 0xB4000, kPieceEffectAbove = 0x28000;
constexpr fx32 kParentAbove = 0x32000, kPieceSide = 0x1F4000, kChaseBelow = 0x50000, kChaseAir = 0xC8000;
constexpr fx32 kShadowPiece = 0x50000, kShadowGround = 0x3C000, kShadowMargin = 0x14000, kShadowProbe = 0x28000;
constexpr fx32 kShadowMin = 0xA000;
constexpr fx32 kLevel7Height = 0xDAC000;
constexpr u32 kCylinderFlags = 0x100002, kAttack = 0x8000, kCylinderOff = 1, kCollectHit = 0x400000;
constexpr u32 kHeldFlag = 0x40000, kOutsideClip = 0x8, kCheckerFlag80 = 0x80;
constexpr u32 kOneUpSound = 110, kEmergeSound = 104, kDropSound = 105, kPieceSound = 18, kPieceSoundDry = 17;
constexpr u16 kProfileOneUpLogo = 331, kProfilePlayer = 191, kNoSlot = 0xFFFF, kPieceSpin = 0xC00, kTurn = 0x1000;
constexpr u32 kPieceEffect = 210, kMegaSparkle = 264, kOneUpSparkle = 0;
constexpr u16 kPopOutArc = 17, kEmergeEnd = 37, kWanderFrames = 300, kBlinkFrom = 30, kVanishAt = 70;
// These ranges are whole numbers, not fixed point like the lengths above.
constexpr s32 kNear = 3000, kTrigger = 1000, kRollRange = 5000;

bool is_piece(u32 type) { return type == kMushroomPiece || type == kMushroomChaserPiece; }
bool versus() { return game_level_words().versus_mode != 0; }
// The product is taken in 64 bits and then loses 12 fraction bits: 0x2000 times 0x1800 (2 by 1.5)
// gives 0x3000.
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

// The behaviours in the order of the types.
using TypeFn = void (da1up_c::*)();
// Behavior indexes this table by type, so the order must match MushroomType. An entry left out
// would become a null member pointer.
constexpr TypeFn kTypes[kMushroomTypes] = {
    &da1up_c::Type0,     &da1up_c::Type1,     &da1up_c::Type2,  &da1up_c::Type3,     &da1up_c::Type4,
    &da1up_c::Type5,     &da1up_c::TypeChild, &da1up_c::Type7,  &da1up_c::TypeChild, &da1up_c::Type9,
    &da1up_c::Type10,    &da1up_c::TypePiece, &da1up_c::TypePiece, &da1up_c::Type13,
};

}  // namespace

// ---- Set-up and clean-up ----

SharedFilePtr* mushroom_model_file(u16 profile, bool piece) {
    SharedFilePtr* files = data_binding<SharedFilePtr>("one_up_mushroom.model_files");
    if (!files) return nullptr;
    // The piece test comes first because both actors share record 2, whatever the profile.
    if (piece) return &files[2];
    return profile == kProfileOneUp ? &files[0] : profile == kProfileMegaMushroom ? &files[1] : nullptr;
}

s32 da1up_c::InitResources() {
    type = param & 0xF;
    // This must precede the uses of type as an index: the flag rows and kTypes have fourteen
    // entries, while four bits can hold 15.
    if (type >= kMushroomTypes) {
        // Levels never place these: there is no behaviour and no flag row.
        std::fprintf(stderr, "[mushroom] type %u has no behaviour; not created\n", unsigned(type));
        return 0;
    }
    const bool piece = is_piece(type);
    SharedFilePtr* file = mushroom_model_file(profileId, piece);
    if (!file) return 0;
    const u8 before = file->ref_count;
    // A piece loads nothing and borrows the data its record already holds; with no data there,
    // set-up fails just below.
    void* data = piece ? file->data.get() : SharedFilePtr::LoadBMD(file);
    // The flag is set only if the load really raised the count, so that clean-up gives back no
    // reference this actor did not take.
    if (!piece && file->ref_count > before) fileHeld = 1;
    if (!data || !model.Model::DoSetFile(data, 1, 1)) return 0;
    shadow.ShadowModel::InitCylinder();

    // Pieces and children get a cylinder of radius 100 and height 64; the other types use one size
    // for both, 65 for the mega mushroom and 50 for the one-up.
    const bool big = piece || type == kMushroomChild || type == kMushroomChaserChild;
    const fx32 size = profileId == kProfileMegaMushroom ? kMegaSize : kOneUpSize;
    dCcAc_c::Init(&cylinder, this, big ? kBigRadius : size, big ? kBigHeight : size, kCylinderFlags, 0);
    if (piece) cylinder.mask |= kAttack;

    subState = 0;
    // All fourteen rows (the key's least size); the type is below 14 here.
    if (const auto* flags = data_binding<const MushroomTypeFlags>("one_up_mushroom.type_flags")) {
        if (flags[type].cylinderOff) cylinder.kind |= kCylinderOff;
        // Types 0, 1, 5, 7 and 13 also clear this bit later, once they come out or land.
        if (flags[type].clearFlag0) actorFlags &= ~1u;
    }
    // Pieces are drawn from the start because TypePiece never runs NearCheck. Children never run
    // it either, so they stay at 0 and are not drawn.
    isNear = piece ? 1 : 0;
    visible = 1;
    // Only types 5 and 7 wait on this. The spawner's 0x25, for example, gives type 5 with a count
    // of 2.
    count = u8((param >> 4) & 0xF);
    start = position;
    gravity = kFall;
    terminalVelocity = kMaxFall;
    dBgCh_Actr::Setup(&checker, this, kCheckerSize, kCheckerSize, 0, 0);
    checker.state |= kCheckerFlag80;

    // The mushroom high in level 7 waits for its own star.
    if (game_current_level() == 7 && position.y == kLevel7Height && position.z == 0 &&
        (game_current_act() == 1 || !SaveData::IsStarCollectedInLevel(7, 1))) {
        // Act 1 refuses it even if the star is already collected; the other acts refuse it only
        // until then. The exact height and z limit the rule to one placement.
        MarkForDestruction();
        return 0;
    }
    return 1;
}

s32 da1up_c::CleanupResources() {
    // A piece took no file reference, so it only leaves its effect and has nothing to give back.
    if (is_piece(type)) {
        dPa_c::Spawn(kPieceEffect, position.x, position.y + kPieceEffectAbove, position.z);
        return 1;
    }
    give_back_held_file(mushroom_model_file(profileId, false), 1, &fileHeld);
    return 1;
}

// ---- The frame ----

s32 da1up_c::Behavior() {
    // While this holds, neither the behaviour nor the frame count advances, and the cylinder is
    // not registered, so the mushroom resumes where it stopped.
    if (StepHeld(&checker)) {
        UpdateMatrices();
        dCc_c::ClearHits(&cylinder);
        return 1;
    }
    holder = nullptr;
    // Both values are saved before the call so that a change made by the behaviour can be seen
    // after it.
    const u32 sub = subState, type = this->type;
    (this->*kTypes[type < kMushroomTypes ? type : 0])();
    // Counting after the behaviour, and resetting after the count, lets the first call in each
    // sub-state see frames at 0. The emerge sound and the timed steps depend on that.
    frames = u16(frames + 1);
    deathTimer = frames;
    // A new sub-state (or the rise becoming type 0) starts its own count.
    if (subState != sub || this->type != type) frames = deathTimer = 0;
    // The hits are cleared only after the behaviour, since CheckCollected reads them there.
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    UpdateMatrices();
    return 1;
}

s32 da1up_c::Render() {
    if (isNear && visible && !(actorFlags & kHeldFlag) && model.data.file)
        Model::Render(&model, &classVector.x);
    return 1;
}

void da1up_c::UpdateMatrices() {
    Mtx43::LoadTranslation(&model.transform, position.x >> 3, position.y >> 3, position.z >> 3);
    if (is_piece(type)) Mtx43::RotateZYX(&model.transform, 0, rotation[1], 0);
    // Away from players the matrix is still kept up, but the ground probe and the shadow are
    // skipped.
    if (!isNear) return;
    // The shadow shares the model's matrix and reaches down by its depth.
    fx32 radius, depth;
    if (is_piece(type)) {
        radius = depth = kShadowPiece;
    } else if (checker.IsOnGround()) {
        depth = kShadowGround;
        // For a one-up this is 2 * 50 - 20, or 80 units.
        radius = 2 * cylinder.radius - kShadowMargin;
    } else {
        dBgCh_Gnd ground;
        Vec3 from = position;
        // Starting 40 units higher lets the probe find ground level with the mushroom or slightly
        // above it.
        from.y += kShadowProbe;
        dBgCh_Gnd::SetPos(&ground, &from, this);
        // No ground: the probe's start stands in for it.
        const fx32 below = dBgCh_Gnd::Check(&ground) ? ground.height : from.y;
        fx32 h = position.y - below;
        // With no ground, h comes out as -40 units and is raised to 1 here, so the shadow is sized
        // as if the floor were just below.
        if (h < kOne) h = kOne;
        depth = h + kShadowGround;
        // The radius shrinks by 3/32 of the height: a one-up 320 units up loses 30 of its 80 and
        // casts 50.
        radius = 2 * cylinder.radius - fx32((s64(h) * 384) >> 12) - kShadowMargin;
        if (radius < kShadowMin) radius = kShadowMin;
    }
    dActor_c::UpdateShadow(this, &shadow, &model.transform, radius, depth, 15);
}

// ---- Collection ----

u32 da1up_c::ParentTypeOf(u32 t) {
    // 0 can mean "no parent" because type 0 is never a parent; Collect relies on this.
    switch (t) {
        case kMushroomPiece: case kMushroomChild: return kMushroomParent;
        case kMushroomChaserPiece: case kMushroomChaserChild: return kMushroomChaser;
        default: return 0;
    }
}

void da1up_c::CountDownParent(Player* p) {
    const u32 parent_type = ParentTypeOf(type);
    // The search covers only the same profile, so one-up pieces never count down a mega parent,
    // and the cast below is valid. It stops at the first parent found, so each part taken lowers
    // one count by one.
    for (dActor_c* a = dActor_c::FindWithActorId(profileId, nullptr); a; a = dActor_c::FindWithActorId(profileId, a)) {
        auto* other = static_cast<da1up_c*>(a);
        if (other == this || other->type != parent_type) continue;
        // A count already at 0 stays there (the parent is out).
        if (other->count) --other->count;
        break;
    }
    // Children only count down; the coin, the healing and the sound belong to pieces.
    if (is_piece(type) && p) {
        AddPlayerCoins(p->mPlayerNo, 1);
        p->Heal(256);
        Sound::PlayBank3(p->mInWater ? kPieceSound : kPieceSoundDry, &cameraPosition.x);
    }
}

void da1up_c::Collect(Player* p) {
    // Pieces and children stop here, so they give neither a life nor the giant form.
    if (ParentTypeOf(type)) {
        CountDownParent(p);
        return;
    }
    if (profileId == kProfileOneUp) {
        Sound::PlayBank3(kOneUpSound, &cameraPosition.x);
        AddLives(1);
        const Vec3 at = {position.x, position.y + kLogoAbove, position.z};
        // The logo's FrameOf turns parameter 8 into frame 7.
        Actor::Spawn(kProfileOneUpLogo, 8, &at, nullptr, area, kNoSlot);
    } else if (p) {
        Player_BecomeGiant(p);
    }
}

bool da1up_c::CheckCollected() {
    if (!(cylinder.hitFlags & kCollectHit)) return false;
    dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    // The owner is looked up by id and its profile checked before the cast, since other actors can
    // hit the cylinder too.
    if (!who || who->profileId != kProfilePlayer) return false;
    Collect(static_cast<Player*>(who));
    MarkForDestruction();
    return true;
}

s32 da1up_c::OnTurnIntoEgg(Player* eater) {
    // Being eaten counts as being collected, without the hit test of CheckCollected.
    Collect(eater);
    dActor_c::DestroyForLevelPart(this);
    return 0;
}

// ---- The shared steps ----

void da1up_c::Physics(bool keep_xz) {
    Move(nullptr);
    const bool wall = UpdateBgCheck(&checker, 0) != 0;
    if (checker.IsOnGround()) {
        // On a slope the ground normal pushes the mushroom downhill: a normal.x of 0.5 adds 5
        // units to velocity.x.
        if (!keep_xz && groundNormal.y != kOne) {
            velocity.x += 10 * groundNormal.x;
            velocity.z += 10 * groundNormal.z;
        }
        // The landing step returns about 0.4 of the fall speed, so -20 becomes nearly 8 upward;
        // later steps on the ground hold it at 0.
        velocity.y = (checker.state & kActrLanded) ? mul(velocity.y, -1638) : 0;
    }
    if (!keep_xz) {
        // The squares need 64 bits: 15 units is 61440, whose square already overflows 32 bits.
        const fx32 xz = fx32(Sqrt64(u64(s64(velocity.x) * velocity.x + s64(velocity.z) * velocity.z)));
        if (xz > horzSpeed) horzSpeed = xz;
        // The cap of 15 applies only without keep_xz. The roll (up to 40) and the chase (up to 30)
        // pass true to stay above it.
        if (horzSpeed > kMaxForward) horzSpeed = kMaxForward;
    }
    if (wall) motionAngle[1] = ReflectAngle(wallNormal.x, wallNormal.z, motionAngle[1]);
    wallHit = wall;
}

void da1up_c::NearCheck() {
    isNear = IsClosestPlayerNear(kNear) ? 1 : 0;
    // The bit is only ever added here, so it stays set after the player moves away.
    if (isNear) cylinder.mask |= kAttack;
}

void da1up_c::Sparkle() {
    if (!versus() && (actorFlags & kOutsideClip)) return;
    // The handle is stored and passed back in so that the next call can move the same effect.
    effectHandles[0] = dPa_c::SpawnOrMove(effectHandles[0], profileId == kProfileMegaMushroom ? kMegaSparkle : kOneUpSparkle,
                                          position.x, position.y + kSparkleAbove, position.z, nullptr, nullptr);
}

void da1up_c::EmergeArc(u32 from) {
    const u32 f = frames >= from ? frames - from : 0;
    // Counted from `from`, five frames go straight up at 40 units. After that the pitch turns back
    // a sixteenth of a circle per frame, and the speeds follow from it.
    if (f < 5) {
        velocity.y = kRise;
        return;
    }
    motionAngle[0] = u16(motionAngle[0] - kTurn);
    velocity.y = mul(cos_of(motionAngle[0]), 30 * kOne) + 2 * kOne;
    // The pitch counts down from 0, so its sine starts negative; the minus sign makes the first
    // half turn move forward.
    horzSpeed = -mul(sin_of(motionAngle[0]), 30 * kOne);
}

bool da1up_c::FleeStep() {
    // Adding half a turn points directly away from the player, wrapping in 16 bits: 0xC000 becomes
    // 0x4000. It is set again on each call, so a wall's reflection does not last into the next
    // one.
    motionAngle[1] = u16(HorzAngleToCPlayer() + 0x8000);
    Physics(false);
    return wallHit || !IsClosestPlayerNear(kNear);
}

void da1up_c::Vanish(bool keep_xz) {
    Physics(keep_xz);
    // The timing relies on Behavior's reset of frames; a wander that ends at frame 300 would
    // otherwise be removed at once.
    if (frames >= kBlinkFrom) visible = u8(frames & 1);
    if (frames >= kVanishAt) MarkForDestruction();
}

// ---- The behaviours ----

namespace {

// Types 0 and 1: the emerge arc, then wander (or flee) at `speed`.
void emerge(da1up_c* m, fx32 speed, bool flee) {
    m->NearCheck();
    m->Sparkle();
    switch (m->subState) {
        case 0:
            if (m->frames == 0) Sound::PlayBank3(kEmergeSound, &m->cameraPosition.x);
            // There is no collection check during the arc, so the mushroom can be taken only from
            // sub-state 1 on.
            m->EmergeArc(0);
            m->Physics(false);
            if (m->frames >= kEmergeEnd) {
                m->actorFlags &= ~1u;
                m->subState = 1;
                m->horzSpeed = speed;
                // The arc leaves the pitch part-way round, so it is levelled before the walk.
                m->motionAngle[0] = 0;
            }
            break;
        case 1:
            if (m->CheckCollected()) return;
            if (flee) {
                if (m->FleeStep()) m->subState = 2;
            } else {
                m->Physics(false);
                if (m->frames >= kWanderFrames) m->subState = 2;
            }
            break;
        default:
            if (m->CheckCollected()) return;
            m->Vanish(false);
            break;
    }
}

// Types 5 and 7 wait while pieces are out, then pop out.
bool pop_out(da1up_c* m) {
    if (m->count) return false;
    m->cylinder.mask |= kAttack;
    m->velocity.y = kRise;
    Sound::PlayBank3(kEmergeSound, &m->cameraPosition.x);
    m->actorFlags &= ~1u;
    // Parents do not run NearCheck, so this makes them visible, and they stay so at any distance.
    m->isNear = 1;
    m->subState = 1;
    return true;
}

// Sub-states 0 and 1 of types 5 and 7: the wait, the pop-out, and from its
// frame 17 the arc; true at frame 37 of the pop-out.
bool popped_out(da1up_c* m) {
    if (m->subState == 0) {
        pop_out(m);
        return false;
    }
    if (m->frames >= kPopOutArc) {
        // Frames 22 to 37 make sixteen turns of a sixteenth, so the pitch ends where it began.
        m->EmergeArc(kPopOutArc);
        m->Sparkle();
    }
    m->Physics(false);
    return m->frames >= kEmergeEnd;
}

}  // namespace

void da1up_c::Type0() { emerge(this, kWander, false); }
void da1up_c::Type1() { emerge(this, kFleeSpeed, true); }

void da1up_c::Type2() {
    Sparkle();
    switch (subState) {
        case 0:
            NearCheck();
            if (CheckCollected()) return;
            Physics(true);
            if (IsClosestPlayerNear(kTrigger)) {
                gravity = kRollFall;
                subState = 1;
            }
            break;
        case 1:
            if (CheckCollected()) return;
            if (checker.IsOnGround()) {
                // On the ground it gains 25 units per frame and is held at 40 from the second; in
                // the air it loses about 2 percent per frame.
                horzSpeed += kRollStep;
                velocity.y = 0;
            } else {
                horzSpeed = fx32((s64(horzSpeed) * 4014) >> 12);
            }
            if (horzSpeed > kRollMax) horzSpeed = kRollMax;
            Physics(true);
            if (!IsClosestPlayerNear(kRollRange)) subState = 2;
            break;
        default:
            if (CheckCollected()) return;
            Vanish(true);
            break;
    }
}

void da1up_c::Type3() {
    NearCheck();
    if (CheckCollected()) return;
    Physics(false);
}

void da1up_c::Type4() {
    NearCheck();
    // One check ahead of the switch covers all the sub-states.
    if (CheckCollected()) return;
    switch (subState) {
        case 0:
            Physics(false);
            if (IsClosestPlayerNear(kTrigger)) {
                velocity.y = kRise;
                subState = 1;
            }
            break;
        case 1:
            Sparkle();
            if (FleeStep()) subState = 2;
            break;
        default:
            Vanish(false);
            break;
    }
}

void da1up_c::Type5() {
    switch (subState) {
        case 0: case 1:
            if (popped_out(this)) {
                horzSpeed = kFleeSpeed;
                motionAngle[0] = 0;
                subState = 2;
            }
            break;
        case 2:
            if (CheckCollected()) return;
            Sparkle();
            if (FleeStep()) subState = 3;
            break;
        default:
            if (CheckCollected()) return;
            Vanish(false);
            break;
    }
}

void da1up_c::Type7() {
    switch (subState) {
        case 0: case 1:
            if (popped_out(this)) {
                // The chase sets its vertical speed itself on every frame, so gravity must not add
                // to it.
                gravity = 0;
                horzSpeed = kChaseSpeed;
                subState = 2;
            }
            break;
        default: {
            if (CheckCollected()) return;
            auto* p = reinterpret_cast<dActor_c*>(ClosestPlayer());
            if (p) {
                Vec3 target = p->position;
                target.y -= kChaseBelow;
                // The target is 80 units below the player's position, or 120 above it while
                // airborne.
                if (reinterpret_cast<Player*>(p)->mAirborne) target.y += kChaseAir;
                const fx32 dx = target.x - position.x, dz = target.z - position.z;
                const fx32 dy = target.y - position.y;
                const fx32 flat = fx32(Sqrt64(u64(s64(dx) * dx + s64(dz) * dz)));
                // Pitch is measured from straight up, 0x4000 being level, which is why the speeds
                // below use cosine for height and sine for forward.
                const u16 yaw = u16(cstd::atan2(dx, dz)), pitch = u16(cstd::atan2(flat, dy));
                for (int axis = 0; axis < 2; ++axis) {
                    u16& a = motionAngle[axis == 0 ? 1 : 0];
                    // The signed 16-bit difference takes the shorter way round: from 0xF000 to
                    // 0x1000 it is +0x2000, limited to 0x1000, so the angle reaches 0.
                    s32 d = s16(u16((axis == 0 ? yaw : pitch) - a));
                    if (d > kTurn) d = kTurn;
                    if (d < -kTurn) d = -kTurn;
                    a = u16(a + d);
                }
            }
            velocity.y = mul(cos_of(motionAngle[0]), 30 * kOne);
            horzSpeed = mul(sin_of(motionAngle[0]), 30 * kOne);
            Physics(true);
            break;
        }
    }
}

// A child is an undrawn trigger that does not move; touching it only counts down its parent.
void da1up_c::TypeChild() { CheckCollected(); }

void da1up_c::Type9() {
    const Vec3 parent = {start.x, start.y + kParentAbove, start.z};
    // 0x25 means type 5 waiting for 2, which must match the number of pieces spawned below. They
    // share this profile so that CountDownParent can find the parent.
    Actor::Spawn(profileId, 0x25, &parent, nullptr, area, kNoSlot);
    for (fx32 side : {-kPieceSide, kPieceSide}) {
        const Vec3 at = {start.x + side, start.y, start.z};
        Actor::Spawn(profileId, kMushroomPiece, &at, nullptr, area, kNoSlot);
    }
    MarkForDestruction();
}

void da1up_c::Type10() {
    isNear = 1;
    position.y += kRiseStep;
    // At 5 units per frame the 100 units take 20 frames.
    if (position.y < start.y + kRiseTop) return;
    position.y = start.y + kRiseTop;
    // Behavior notices the new type and restarts the count, so the emerge arc begins at frame 0
    // with its sound.
    type = kMushroomEmerge;
}

void da1up_c::TypePiece() {
    rotation[1] = u16(rotation[1] + kPieceSpin);
    CheckCollected();
}

void da1up_c::Type13() {
    if (subState == 0 && frames == 0) Sound::PlayBank3(kDropSound, &cameraPosition.x);
    NearCheck();
    Sparkle();
    // It can be collected only after landing, and at the earliest on the frame after the one that
    // lands.
    if (subState == 1 && CheckCollected()) return;
    Physics(false);
    if (subState == 0 && checker.IsOnGround()) {
        actorFlags &= ~1u;
        subState = 1;
    }
}

// ---- The C entries of the class's seat ----

