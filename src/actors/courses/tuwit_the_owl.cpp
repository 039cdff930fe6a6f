// The owl's set-up, frame, cells and carry offer (owl_unit.h).
#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/courses/owl_unit.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

// Lengths and speeds are fixed point with 12 fraction bits, so 4096 is 1.0 and kMaxFall is -30.0 a
// frame.
constexpr fx32 kWhole = 4096;
constexpr fx32 kRadius = 100 * kWhole, kHeight = 100 * kWhole, kMaxFall = -30 * kWhole;
constexpr fx32 kCheckRadius = 80 * kWhole, kCheckHeight = 100 * kWhole;
constexpr u32 kCylinderFlags = 0x800004, kCylinderExtra = 0x4;
constexpr fx32 kAboveFloor = 400 * kWhole, kMeetDistance = 40 * kWhole, kCircleOffset = 800 * kWhole;
constexpr fx32 kCircleRange = 400 * kWhole, kBob = 100 * kWhole, kBobStep = 12 * kWhole, kCircleSpeed = 5 * kWhole;
constexpr fx32 kLookAbove = 200 * kWhole, kRise = 20 * kWhole, kReappearAbove = 100 * kWhole, kHomeStep = 8 * kWhole;
constexpr fx32 kShadowBelow = 56 * kWhole, kShadowRadius = 100 * kWhole, kShadowDepth = 800 * kWhole;
constexpr u8 kShadowOpacity = 15;
constexpr u16 kHeadingFrames = 50, kTalkMessage = 162, kFlapAgainFrames = 10;
constexpr u32 kWingSound = 313, kTalkSound = 374, kGlideSound = 396, kSoundBank = 3;
constexpr s32 kTurnDivisor = 10, kTurnMost = 0x200, kTurnLeast = 0x100, kBobAdvance = 0x200;
constexpr s32 kCarryLevelOther = 22, kHiddenLevel = 7;
// The carried player's matrix: moved along its x axis, then turned (x, y, z).
constexpr fx32 kCarryShift = 0x3000;
// Angles are 16-bit, 0x10000 to the full turn: -0x6000 is -135 degrees, 0x1000 is 22.5 and 0x4000
// is 90.
constexpr u16 kCarryTurnX = u16(-0x6000), kCarryTurnY = 0x1000, kCarryTurnZ = 0x4000;
constexpr u8 kModeCarryBit = 0x4;

// Widens to 64 bits first, because the raw product carries 24 fraction bits and can outgrow 32. A
// sine of 2048 (0.5) times 409600 (100.0) gives 204800, or 50.0.
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

// The bit is the file's place in kOv094Files: the third entry gives 4. An unlisted file gives 0,
// which tests as not held. The u8 leaves room for eight entries, so a longer list needs a wider
// filesHeld.
u8 file_bit(u16 file) {
    for (u32 i = 0; i < kOv094FileCount; ++i)
        if (kOv094Files[i] == file) return u8(1u << i);
    return 0;
}

Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerProfile ? static_cast<Player*>(a) : nullptr; }

// The player hangs on to this owl in its carried state.
bool still_carried(const Player* p, const TuwitTheOwl* owl) {
    // Both tests matter: the player may have left the state, or may be hanging on to another
    // actor. A null player counts as not carried.
    return p && p->IsInState(ST_HANG_ON) && p->mHeldObj.get() == owl;
}

// The height the carried player rises to: the module's word, another in
// level 22. A build without the words lets the player hang where it is.
fx32 carry_limit(const Player* p) {
    const DataTable<fx32> limits = data_table<fx32>("tuwit.carry_limits");
    if (!limits.rows || limits.count < 2) return p->position.y;
    return limits[game_level_words().current_level == kCarryLevelOther ? 1 : 0];
}

// Whether the current game mode lets the owl carry a player (bit 2 of the
// mode's byte); a build without the bytes lets it.
bool mode_allows_carry() {
    const DataTable<u8> bytes = data_table<u8>("tuwit.mode_flags");
    if (!bytes.rows) return true;
    const u32 mode = u32(game_mode());
    // With a table present, a mode past its end refuses the carry. A byte of 5 allows it, since 5
    // & 4 is not zero.
    return mode < bytes.count && (bytes[mode] & kModeCarryBit);
}

// Returns a reference, so the zero fallback is static and outlives the call.
const Vec3& cylinder_offset() {
    static constexpr Vec3 kNone = {0, 0, 0};
    const Vec3* offset = data_binding<const Vec3>("tuwit.cylinder_offset");
    return offset ? *offset : kNone;
}

}  // namespace

// ---- Set-up and clean-up ----

s32 TuwitTheOwl::InitResources() {
    TuwitTheOwl_CheckStateCells();
    const LevelWords& level = game_level_words();
    // In this level the owl removes itself in act 1, and in other acts until star 1 has been
    // collected. It leaves before taking a file.
    if (level.current_level == kHiddenLevel && (level.current_act == 1 || !SaveData::IsStarCollectedHere(1))) {
        MarkForDestruction();
        return 1;
    }
    for (u16 file : kOv094Files) {
        SharedFilePtr* f = UnitModule<TuwitTheOwl_row>::file_of(file);
        if (!f) continue;
        void* data = file == kOwlModelFile ? SharedFilePtr::LoadBMD(f) : SharedFilePtr::LoadBCA(f);
        // Only a load that returned data sets its bit; StartAnim and CleanupResources rely on this
        // to skip files the owl does not hold.
        if (data) filesHeld |= file_bit(file);
    }
    if (filesHeld & file_bit(kOwlModelFile)) model.Model::DoSetFile(UnitModule<TuwitTheOwl_row>::file_of(kOwlModelFile)->data.get(), 1, -1);
    shadow.InitCylinder();
    dCcAcPos_c::InitWithOwner(&cylinder, this, &cylinder_offset(), kRadius, kHeight, kCylinderFlags, 0);
    cylinder.kind |= kCylinderExtra;
    carried = nullptr;
    terminalVelocity = kMaxFall;
    animSpeed = kWhole;
    alpha = kOwlOpaque;
    dBgCh_Actr::Setup(&checker, this, kCheckRadius, kCheckHeight, 0, 0);
    ChangeCell(kOwlHidden);
    return 1;
}

// Releases just the files whose bits are set, then clears the bits so that a second call would
// release nothing.
s32 TuwitTheOwl::CleanupResources() {
    for (u16 file : kOv094Files) {
        SharedFilePtr* f = UnitModule<TuwitTheOwl_row>::file_of(file);
        if (f && (filesHeld & file_bit(file))) SharedFilePtr::Release(f);
    }
    filesHeld = 0;
    return 1;
}

// ---- Cells ----

u32 TuwitTheOwl::Cell() const { return TuwitTheOwl_row::states::StateOf(this); }

void TuwitTheOwl::ChangeCell(u32 cell) { TuwitTheOwl_row::states::ChangeState(this, cell); }

// Even numbers enter a cell and the odd number after each ticks the same cell, so a new cell needs
// two neighbouring cases here.
s32 TuwitTheOwl::StateRoutine(u32 pair) {
    switch (pair) {
    case 0: return EnterHidden();
    case 1: return TickHidden();
    case 2: return EnterTalking();
    case 3: return TickTalking();
    case 4: return EnterCircling();
    case 5: return TickCircling();
    case 6: return EnterCarrying();
    case 7: return TickCarrying();
    case 8: return EnterReturning();
    case 9: return TickReturning();
    default: return 1;
    }
}

// When the file is not held, the animation already playing is left alone.
void TuwitTheOwl::StartAnim(u16 file, fx32 speed) {
    SharedFilePtr* f = UnitModule<TuwitTheOwl_row>::file_of(file);
    if (!f || !(filesHeld & file_bit(file))) return;
    model.ModelAnim::SetAnim(f->data.get(), 0, speed, 0);
}

// Steers motionAngle only; Behavior copies it into rotation later in the frame, outside the
// carrying cell.
void TuwitTheOwl::TurnToward(u16 yaw, u16 pitch) {
    ApproachAngle(&motionAngle[1], yaw, kTurnDivisor, kTurnMost, kTurnLeast);
    ApproachAngle(&motionAngle[0], pitch, kTurnDivisor, kTurnMost, kTurnLeast);
}

s32 TuwitTheOwl::EnterHidden() {
    StartAnim(kOwlHoverFile, kWhole);
    return 1;
}

// Waits for the closest player to have a pole node, keeping the owl 400.0 above that player's
// ground height. The owl's x and z stay put, so the player has to climb to within 40.0 of it.
// Ground at 1000.0 puts it at 1400.0.
s32 TuwitTheOwl::TickHidden() {
    Player* p = ClosestPlayer();
    if (!p || !p->mPoleNode) return 1;
    position.y = p->mGroundY + kAboveFloor;
    talker = p;
    if (Vec3::Dist(&position, &p->position) >= kMeetDistance) return 1;
    // The centre lies 800.0 away along x, beyond the 400.0 circling range, so TickCircling first
    // flies the owl toward it.
    circlePoint = {position.x + kCircleOffset, position.y, position.z};
    // Sets both angles so the owl faces its path at once instead of turning into it.
    rotation[1] = motionAngle[1] = u16(Vec3_HorzAngle(&position, &circlePoint));
    ChangeCell(kOwlCircling);
    return 1;
}

s32 TuwitTheOwl::EnterTalking() {
    velocity = {0, 0, 0};
    StartAnim(kOwlHoverFile, kWhole);
    return 1;
}

s32 TuwitTheOwl::TickTalking() {
    Player* p = talker;
    if (!p) {
        ChangeCell(kOwlCircling);
        return 1;
    }
    const Vec3 look = {p->position.x, p->position.y + kLookAbove, p->position.z};
    TurnToward(u16(Vec3_HorzAngle(&position, &look)), u16(Vec3_VertAngle(&position, &look)));
    // A negative hold kind ends the talk. The done step then stops the offer from being repeated
    // and lets Behavior call TryGrab.
    if (p->GetHoldKind() >= 0) return 1;
    talkStep = kOwlTalkDone;
    ChangeCell(kOwlCircling);
    return 1;
}

s32 TuwitTheOwl::EnterCircling() {
    StartAnim(kOwlHoverFile, kWhole);
    // Clearing the low byte and shifting by 4 leaves a multiple of 0x1000, so there are 16
    // headings, 22.5 degrees apart. A random 0x12345 becomes 0x3000, or 67.5 degrees.
    heading = u16((RandomStep(&game_random_word()) & ~0xFFu) << 4);
    animSpeed = kWhole;
    // The masked random part is 0 to 63, so a heading lasts 50 to 113 frames.
    timer() = u16(((RandomStep(&game_random_word()) >> 8) & 0x3F) + kHeadingFrames);
    return 1;
}

s32 TuwitTheOwl::TickCircling() {
    Player* p = talker;
    // StartTalk comes last so that it is tried only once the other conditions hold. If it returns
    // zero, talkStep is unchanged and the offer is tried again next frame.
    if (talkStep == kOwlNotTalked && ClosestPlayer() && p && !p->mIsNoControl && p->CanGrab(this, true) &&
        p->StartTalk(this, kTalkMessage, &position, 0, 0)) {
        Sound::PlayBank3(kTalkSound, &cameraPosition.x);
        talkStep = kOwlTalkRunning;
        ChangeCell(kOwlTalking);
        return 1;
    }
    // Out of range, the heading points back to the centre and the timer is held at 50, so the owl
    // keeps that course for 50 frames after coming back in range.
    if (Vec3::Dist(&position, &circlePoint) > kCircleRange) {
        timer() = kHeadingFrames;
        heading = u16(Vec3_HorzAngle(&position, &circlePoint));
    } else if (timer() == 0) {
        heading = u16((RandomStep(&game_random_word()) & ~0xFFu) << 4);
        timer() = u16(((RandomStep(&game_random_word()) >> 8) & 0x3F) + kHeadingFrames);
    }
    TurnToward(heading, 0);
    // A step of 0x200 takes 128 frames for a full wave, which swings the target height 100.0
    // either side of the centre.
    phase += kBobAdvance;
    ApproachLinear(&position.y, circlePoint.y + mul(sin_of(u16(phase)), kBob), kBobStep);
    // The vertical speed is zero here because the bob moves position.y directly.
    velocity = {mul(sin_of(motionAngle[1]), kCircleSpeed), 0, mul(cos_of(motionAngle[1]), kCircleSpeed)};
    return 1;
}

// In this cell phase is a latch for the wing sound, not the bob's angle, so it must start at zero.
s32 TuwitTheOwl::EnterCarrying() {
    phase = 0;
    timer() = 0;
    animSpeed = 2 * kWhole;
    StartAnim(kOwlFlapFile, animSpeed);
    return 1;
}

s32 TuwitTheOwl::TickCarrying() {
    Player* p = carried;
    // The timer counts down from the last flap: set to 10, it reads 1 nine ticks later and starts
    // the glide animation, and on the next tick the glide sound takes over.
    if (timer() == 1) {
        animSpeed = kWhole;
        StartAnim(kOwlGlideFile, animSpeed);
    }
    if (timer() == 0) {
        loopSound = Sound::PlayLoopingAt(loopSound, kSoundBank, kGlideSound, &cameraPosition.x, 0);
    } else if (model.anim.frame <= 2 * kWhole) {
        // The latch gives one wing beat per pass of the animation; it is set within the first
        // frames and freed once the frame is past 2.0.
        if (!phase) Sound::PlayBank3(kWingSound, &cameraPosition.x);
        phase = 1;
    } else {
        phase = 0;
    }
    // While the player's byte stays set the timer is refilled, which holds off the glide.
    if (p && p->mSubStep) {
        timer() = kFlapAgainFrames;
        // Started once: the flap runs on while the byte stays set.
        SharedFilePtr* flap = UnitModule<TuwitTheOwl_row>::file_of(kOwlFlapFile);
        if (flap && model.bca.get() != flap->data.get()) StartAnim(kOwlFlapFile, animSpeed);
    }
    ApproachAngle(&motionAngle[0], 0, kTurnDivisor, kTurnMost, kTurnLeast);
    // A player who has already let go falls through to the release below. One still hanging on is
    // dropped only when the checker reports a contact.
    if (still_carried(p, this)) {
        if (!(checker.HasContactFlag8() || checker.HitCeiling())) return 1;
        p->ChangeState(ST_FALL);
        BgCheck_ClearHitKinds(&checker);
    }
    carried = nullptr;
    phase = 0;
    timer() = 0;
    ChangeCell(kOwlReturning);
    return 1;
}

s32 TuwitTheOwl::EnterReturning() {
    timer() = 30;
    phase = 0;
    animSpeed = 2 * kWhole;
    StartAnim(kOwlFlapFile, animSpeed);
    return 1;
}

// Phase 0 rises and fades by one alpha step a frame; at zero alpha the owl jumps to 100.0 above
// its centre. Phase 1 comes down 8.0 a frame, about 13 frames, while alpha climbs back. Circling
// resumes when alpha is full, whatever the distance left.
s32 TuwitTheOwl::TickReturning() {
    if (!phase) {
        if (alpha > 0) {
            velocity.y = kRise;
            --alpha;
            return 1;
        }
        position = {circlePoint.x, circlePoint.y + kReappearAbove, circlePoint.z};
        velocity = {0, 0, 0};
        phase = 1;
    }
    Vec3_ApproachLinear(&position, &circlePoint, kHomeStep);
    if (++alpha > kOwlOpaque - 1) {
        alpha = kOwlOpaque;
        ChangeCell(kOwlCircling);
    }
    return 1;
}

// ---- The grab ----

s32 TuwitTheOwl::TryCarry(Player* p, TuwitTheOwl* owl) {
    // The scripted player and the giant form are not carried.
    if (p->mIsNoControl || p->mExtraBodyForm) return 0;
    if (!mode_allows_carry() || p->mHeldObj) return 0;
    const fx32 limit = carry_limit(p);
    const s16 yaw = s16(Vec3_HorzAngle(&p->position, &owl->position));
    p->ChangeState(ST_HANG_ON);
    p->mHeldObj = owl;
    // Written after the state change, so these values stand whatever ChangeState does to the
    // fields. In this state mEventMessage carries the height limit and mTurnRate the yaw from
    // player to owl.
    p->mEventMessage = limit;
    p->mTurnRate = yaw;
    return 1;
}

// Reads the hits gathered since the cylinder was last registered, so Behavior must call it before
// ClearHits. A hit by something other than a player changes nothing.
void TuwitTheOwl::TryGrab() {
    dCcAcPos_c::UpdatePos(&cylinder, &cylinder_offset());
    if (!cylinder.hitFlags) return;
    Player* p = as_player(dActor_c::FindWithUniqueId(cylinder.hitOwnerId));
    if (!p) return;
    if (TryCarry(p, this)) {
        carried = p;
        ChangeCell(kOwlCarrying);
    } else {
        carried = nullptr;
    }
}

// ---- The frame ----

void TuwitTheOwl::UpdateMatrices() {
    // Matrix translations are in eighths of world units, hence the shift by 3: 400.0 is stored as
    // 50.0.
    Mtx43::LoadTranslation(&model.transform, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateZYX(&model.transform, rotation[0], rotation[1], rotation[2]);
    Model::SetAlpha(&model.data, alpha);
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, (position.y - kShadowBelow) >> 3, position.z >> 3);
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, kShadowRadius, kShadowDepth, kShadowOpacity);
}

s32 TuwitTheOwl::Behavior() {
    // Counts down before the tick, so a cell that sets N sees zero N frames later.
    if (timer()) --timer();
    if (state.get()) TuwitTheOwl_row::states::TickState(this);
    // Read after the tick, which may have changed the cell; the rest of the frame follows the new
    // one.
    const u32 cell = Cell();
    // A hidden owl is not animated, moved or registered for hits.
    if (cell == kOwlHidden || cell >= kTuwitStateCells) return 1;
    model.anim.speed = animSpeed;
    model.anim.Advance();
    if (cell != kOwlCarrying && (model.anim.frame >> 12) == 0) Sound::PlayBank3(kWingSound, &cameraPosition.x);
    if (cell == kOwlCarrying) {
        Player* p = carried;
        Matrix4x3 m;
        // While carrying, the owl takes its place from the player's body matrix, and from its own
        // position if there is no body model. This path returns early, so velocity, shadow and
        // cylinder are not updated.
        const ModelAnim* body = p ? p->mBodyModels[p->BodyModelSlot(p->mCharacter, false)].get() : nullptr;
        if (body) m = body->transform;
        else Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
        // The shift is in matrix units: 0x3000 is 3.0, or 24.0 in the world. It must precede the
        // rotation, which would otherwise turn its axis.
        Mtx43::Translate(&m, kCarryShift, 0, 0);
        Mtx43::RotateZYX(&m, kCarryTurnX, kCarryTurnY, kCarryTurnZ);
        position = {m.m[3][0] * 8, m.m[3][1] * 8, m.m[3][2] * 8};
        if (p) motionAngle[1] = p->rotation[1];
        motionAngle[0] = 0;
        model.transform = m;
        Model::SetAlpha(&model.data, alpha);
        // Runs after the position is set; TickCarrying acts on the result in the next frame.
        dBgCh_Actr::Check(&checker);
        return 1;
    }
    const fx32 vy = velocity.y + gravity;
    // Limits the fall: -32.0 becomes -30.0.
    velocity.y = vy < kMaxFall ? kMaxFall : vy;
    ApplyVelocity(&cylinder);
    for (int i = 0; i < 3; ++i) rotation[i] = motionAngle[i];
    UpdateMatrices();
    if (cell == kOwlCircling && talkStep == kOwlTalkDone) TryGrab();
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

s32 TuwitTheOwl::Render() {
    const u32 cell = Cell();
    if (cell == kOwlHidden || cell >= kTuwitStateCells || !model.data.file) return 1;
    model.ModelAnim::Render(nullptr);
    return 1;
}

// ---- What the Player asks of the actor it hangs on to ----

fx32 actor_flight_phase(const dActor_c* actor) {
    // The profile check guards the cast; null or another actor reports phase 0.
    if (!actor || actor->profileId != kProfileTuwitTheOwl) return 0;
    return static_cast<const TuwitTheOwl*>(actor)->FlightPhase();
}
