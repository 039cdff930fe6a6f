// The desert course's whirlwind (desert_units.h): its set-up, its three
// states, its size pulse and its catch.
#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/courses/desert_units.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/level/player_count.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kWhole = 4096;
constexpr u32 kCylinderFlags = 0x200002, kCylinderOff = 0x1, kCatchKind = 0x400000;
constexpr fx32 kCheckSize = 80 * kWhole, kGravity = -kWhole, kMaxFall = -30 * kWhole;
constexpr fx32 kRangeUnit = 100 * kWhole, kRangeFull = 1500 * kWhole;
constexpr fx32 kWakeDistance = 1500 * kWhole, kLostDistance = 3000 * kWhole, kHomeReached = 200 * kWhole;
constexpr fx32 kRestartDistance = 2500 * kWhole, kCubeShelter = 280 * kWhole;
constexpr fx32 kChaseSpeed = 20 * kWhole, kPulseSpeed = 14 * kWhole;
constexpr u16 kGrowFrames = 60, kChaseMost = 900, kRestMost = 360, kTurnStep = 0x200;
// At 0x200 a frame the size pulse repeats every 128 frames.
constexpr u16 kSpin = 0x2C00, kPulseStep = 0x200;
constexpr fx32 kEyeWidth = 0x666, kWidthSwing = 0x4CC, kRadiusPerWidth = 1300, kHeightPerHeight = 4000;
constexpr u32 kLoopSound = 133, kSoundBank = 3, kEffectA = 287, kEffectB = 288;
constexpr u16 kProfileZorboxCube = 309;

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }
fx32 mul_round(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }

SharedFilePtr* model_file() { return UnitModule<Tornado_row>::file_of(kTornadoModelFile); }
SharedFilePtr* anim_file() { return UnitModule<Tornado_row>::file_of(kTornadoAnimFile); }

}  // namespace

fx32 tornado_range(u32 param) {
    // Only the low byte counts: 5 gives 500 units and 0 gives none, while 0xFF stands apart and
    // gives 1500 rather than 25500.
    const u32 n = param & 0xFF;
    return n == 0xFF ? kRangeFull : fx32(n) * kRangeUnit;
}

// ---- Set-up and clean-up ----

s32 Tornado::InitResources() {
    ov096_unit_init();
    // A missing model does not stop the set-up: bit 0 stays clear, Render draws nothing, and the
    // states still run.
    if (SharedFilePtr* f = model_file(); f && SharedFilePtr::LoadBMD(f)) {
        filesHeld |= 1;
        model.Model::DoSetFile(f->data.get(), 1, 21);
    }
    if (SharedFilePtr* f = anim_file(); f && (filesHeld & 1) && SharedFilePtr::LoadBCA(f)) {
        filesHeld |= 2;
        model.ModelAnim::SetAnim(f->data.get(), 0, kWhole, 0);
    }
    const DataTable<u8> bytes = data_table<u8>("tornado.texture_animation");
    // The texture animation is bound to the materials of the loaded model file, so it needs the
    // model as well.
    if (void* anim = (filesHeld & 1) ? texture_animation_in(bytes.rows, bytes.count) : nullptr) {
        TextureTransformer::BindMaterials(model.data.file.get(), anim);
        texture.SetAnim(anim, 0, kWhole, 0);
    }
    // The cylinder starts with no size; SetSize gives it one on each frame it runs.
    dCcAc_c::Init(&cylinder, this, 0, 0, kCylinderFlags, 0);
    dBgCh_Actr::Setup(&checker, this, kCheckSize, kCheckSize, 0, 0);
    homePos = position;
    sizePhase = 0;
    state = kTornadoDormant;
    armed = 0;
    gravity = kGravity;
    terminalVelocity = kMaxFall;
    range = tornado_range(param);
    emitters[0] = emitters[1] = 0;
    classVector = {0, 0, 0};
    return 1;
}

s32 Tornado::CleanupResources() {
    if (filesHeld & 1) SharedFilePtr::Release(model_file());
    if (filesHeld & 2) SharedFilePtr::Release(anim_file());
    filesHeld = 0;
    return 1;
}

// ---- The size pulse ----

void Tornado::SetSize(fx32 t) {
    // The argument is the growth, 0 to 4096, and scales both width and height. At full growth this
    // is 1638, about 0.4.
    const fx32 e = mul_round(t, kEyeWidth);
    const fx32 c = cos_of(sizePhase);
    // Width and height pulse against each other. At full growth a cosine of 4096 gives a radius of
    // about 676 units and a height of 800; a cosine of -4096 gives about 520 and 1600.
    const fx32 w = kWhole + mul((c + kWhole) / 2, kWidthSwing);
    const fx32 d = mul(w, e);
    classVector.x = classVector.z = 2 * d;
    cylinder.radius = d * kRadiusPerWidth;
    const fx32 h = kWhole / 2 + (kWhole - c) / 4;
    const fx32 g = mul(h, e);
    classVector.y = 4 * g;
    cylinder.height = g * kHeightPerHeight;
    rotation[1] = u16(rotation[1] + kSpin);
    sizePhase = u16(sizePhase + kPulseStep);
    // Chasing sets its own speed before Move and calls SetSize afterwards, so this value does not
    // slow the chase.
    horzSpeed = kPulseSpeed;
}

// ---- The states ----

void Tornado::Dormant() {
    // A chase that ran out of time goes back home in one jump. This has to come before chaseFrames
    // is cleared below.
    if (chaseFrames >= kChaseMost) position = homePos;
    // Here the flag means a player has come near; in Chasing it means one has been caught.
    // Behavior clears it at each state change.
    if (!armed) {
        emitters[0] = emitters[1] = 0;
        classVector = {0, 0, 0};
        dormantCount = 0;
        const Player* p = ClosestPlayer();
        if (p && Vec3::Dist(&position, &p->position) < kWakeDistance) armed = 1;
        // Undoes the switch-off made at the end of Fading, so the cylinder can catch again.
        cylinder.kind &= ~kCylinderOff;
        stateFrames = chaseFrames = 0;
        return;
    }
    loopSound = Sound::PlayLoopingAt(loopSound, kSoundBank, kLoopSound, &cameraPosition.x, 0);
    // The unarmed branch holds stateFrames at 0 and Behavior then adds one, so growth runs from
    // 1/60 (a size of 68) up to 60/60, where the chase starts.
    SetSize(fx32(stateFrames) * kWhole / kGrowFrames);
    if (stateFrames >= kGrowFrames) state = kTornadoChasing;
}

void Tornado::Chasing() {
    ++chaseFrames;
    yawToHome = u16(Vec3_HorzAngle(&position, &homePos));
    loopSound = Sound::PlayLoopingAt(loopSound, kSoundBank, kLoopSound, &cameraPosition.x, 0);
    horzSpeed = kChaseSpeed;
    Player* p = ClosestPlayer();
    if (!p) {
        state = kTornadoFading;
        return;
    }
    // The range is measured from home to the player, not from the whirlwind. Once it has caught
    // someone, or the player leaves the range, it turns for home.
    if (Vec3::HorzDist(&p->position, &homePos) <= range && !armed && chaseFrames < kChaseMost) {
        yawToPlayer = u16(Vec3_HorzAngle(&position, &p->position));
        StepAngleToward(&motionAngle[1], yawToPlayer, kTurnStep);
        const Player* caught = caughtPlayer;
        // Raising the flag sends the whirlwind homeward from the next frame on.
        if (caught && Player_IsInTornado(caught)) ++armed;
    } else {
        StepAngleToward(&motionAngle[1], yawToHome, kTurnStep);
        if (Vec3::Dist(&position, &homePos) <= kHomeReached) state = kTornadoFading;
    }
    // These limits hold in both branches, so it may fade far from home.
    if (Vec3::Dist(&position, &p->position) > kLostDistance || chaseFrames >= kChaseMost) state = kTornadoFading;
    Move(nullptr);
    dBgCh_Actr::Check(&checker);
    if (checker.HasContactFlag8()) {
        const Vec3& n = checker.sphere.wall.normal;
        // On contact the heading becomes the horizontal direction of the wall's normal, so the
        // next move leads away from the wall.
        motionAngle[1] = u16(cstd::atan2(n.x, n.z));
    }
    SetSize(kWhole);
    emitters[0] = dPa_c::SpawnOrMove(emitters[0], kEffectA, position.x, position.y, position.z, nullptr, nullptr);
    emitters[1] = dPa_c::SpawnOrMove(emitters[1], kEffectB, position.x, position.y, position.z, nullptr, nullptr);
}

void Tornado::Fading() {
    if (stateFrames < kGrowFrames) {
        // Shrinks from full size at frame 0; frame 15 gives 3072, three quarters.
        SetSize(fx32(kGrowFrames - stateFrames) * kWhole / kGrowFrames);
        return;
    }
    // Once shrunk it can catch nobody. It rests until the closest player is over 2500 units from
    // home or there is none, and at the latest until frame 360.
    cylinder.kind |= kCylinderOff;
    caughtPlayer = nullptr;
    const Player* p = ClosestPlayer();
    if (!p || Vec3::HorzDist(&p->position, &homePos) > kRestartDistance || stateFrames >= kRestMost)
        state = kTornadoDormant;
}

// ---- The catch ----

void Tornado::TryCatch() {
    if (!(cylinder.hitFlags & kCatchKind)) return;
    dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    if (!who || who->profileId != kPlayerProfile) return;
    // A player beside the hollow cube is sheltered by it.
    if (dActor_c* cube = FindNearestActorOfKind(this, kProfileZorboxCube);
        cube && Vec3::Dist(&cube->position, &who->position) < kCubeShelter)
        return;
    Player* p = static_cast<Player*>(who);
    // The player can refuse, and caughtPlayer is then left as it was.
    if (Player_EnterTornado(p, this)) caughtPlayer = p;
}

s32 Player_EnterTornado(Player* p, dActor_c* tornado) {
    // Only the local player is taken, and one already in either state is refused, so repeated hits
    // do not restart the whirl.
    if (p->mPlayerNo != GetLocalPlayerIndex()) return 0;
    if (p->IsInState(ST_WHIRL) || p->IsInState(ST_SPIN)) return 0;
    // Set before the state change, so the whirl state has its actor from the start.
    p->mActingActor = tornado;
    p->ChangeState(ST_WHIRL);
    return 1;
}

bool Player_IsInTornado(const Player* p) { return p->IsInState(ST_WHIRL); }

// ---- The frame ----

s32 Tornado::Behavior() {
    const s32 before = state;
    switch (state) {
    case kTornadoDormant: Dormant(); break;
    case kTornadoChasing: Chasing(); break;
    default: Fading(); break;
    }
    ++stateFrames;
    // The count is raised first and then reset, so a new state begins at frame 0. Clearing armed
    // matters too: left set from Dormant, it would send the chase straight home.
    if (state != before) {
        stateFrames = 0;
        armed = 0;
    }
    // Reads the hits gathered since the last registration, so it must run before they are cleared.
    TryCatch();
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    Mtx43::LoadTranslation(&model.transform, position.x >> 3, position.y >> 3, position.z >> 3);
    model.anim.Advance();
    texture.anim.Advance();
    return 1;
}

s32 Tornado::Render() {
    if (!(filesHeld & 1)) return 1;
    if (texture.file) texture.ApplyFrame(&model.data);
    // The pulsing size is passed as the model's scale.
    model.ModelAnim::Render(&classVector.x);
    return 1;
}

// ---- What the Player asks of the actor that whirls it ----

fx32 actor_whirl_height(dActor_c* actor) {
    // The profile test is what makes the cast below valid; no actor, or one of another kind, gives
    // a height of 0.
    if (!actor || actor->profileId != kProfileTornado) return 0;
    return static_cast<const Tornado*>(actor)->WhirlHeight();
}
