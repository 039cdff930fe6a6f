/*
 * Runs a post that can be read, pounded down, carried, thrown and broken. Behavior first settles
 * whether the post is held, hidden, sunk or knocked away, and otherwise runs the tick of the
 * current state, or the smoke countdown in its place. The ticks read the hits the cylinder
 * gathered and move between states through ChangeState, whose enter step sets speeds and hands
 * over the holder. Break plays the effects and calls Reset, which puts the post back at its start
 * but hidden; Behavior shows it again later. The collision mesh is taken out while the post is
 * carried, smoking or hidden.
 */
#include "src/actors/common/sign_post.h"

#include "hal/sdat/sound_game_services.h"
#include "hosting/message/message_services.h"
#include "hosting/models/model_entries.h"
#include "hosting/romdata/game_data.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/states/state_tables.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/actor.h"
#include "src/message/text_box.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

const BgActorFiles* sign_post_files() { return data_binding<const BgActorFiles>("sign_post.files"); }
const SignPostHoldTable* sign_post_hold_table() {
    return data_binding<const SignPostHoldTable>("sign_post.hold");
}

namespace {

// Lengths are 20.12 fixed point, so 0x64000 is 100.0 and 0x28000 is 40.0.
constexpr fx32 kProbeAbove = 0x64000, kCylinder = 0x64000, kChecker = 0x28000, kMeshScale = 409;
constexpr u32 kCylinderFlags = 0x4800002, kCylinderAttack = 0x41000;
constexpr fx32 kFallAccel = -0x2000, kFallMax = -0x3C000;
constexpr fx32 kFarAway = 0x7D0000;  // 2000.0
constexpr u32 kStarFreeze = 0x4000000, kCarriedFlag = 0x4000, kThrowFlag = 0x400, kDropFlag = 0x2000,
              kHoldFlag = 0x100;
constexpr u32 kPartnerRead = 0x8000000, kPartnerSmoke = 0x40000, kPartnerGrab = 0x1000;
constexpr fx32 kCarriedCull = 0x20000, kStandingCull = 0x10000;
// Angles divide a full turn into 0x10000: 0x4000 is 90 degrees and 0x800 is 11.25.
constexpr u16 kFacing = 0x4000, kReaderTurn = 0x800;
constexpr fx32 kReadSpot = 0x5A000, kReadSpotSunk = 0x78000, kReadNear = 0x32000, kReadWalk = 0xA000,
               kMessageAbove = 0x50000;
constexpr fx32 kEffectsAbove = 0x28000, kSmokeAbove = 0x50000;
constexpr u32 kSmokeEmitters[2] = {314, 315};
constexpr u32 kBreakEffect = 14;
constexpr u32 kPoundSound = 98, kBreakSound = 65, kGiantSound = 29;
constexpr u16 kProfileExplodingFizZot = 206;
constexpr u32 kStrongCharacter = 2;
constexpr fx32 kThrowSpeed = 0x50000, kThrowRise = 0xA000, kThrowSlow = 1365, kDropRaise = 0x64000;
constexpr u16 kTumbleStep = 0x2000, kDropPitch = 0x4000, kPitchStep = 0x1000;
constexpr fx32 kPivot = 0x8C00;
constexpr fx32 kGiantSpeed = 0x14000, kGiantRise = 0x1E000;
constexpr u8 kGiantFrames = 30;
constexpr u32 kAttributeBreaks = 0x20;
// The sign's animations of the reader: walking (looped), and the two reading
// poses a sunk post's reader rises from before its message opens.
constexpr u32 kSignAnimWalk = 1, kSignAnimRead1 = 2, kSignAnimRead2 = 3;
constexpr fx32 kAnimSpeed = 0x1000;
// The question among the posts' messages, the box's mode bytes that answer it
// and the notice sound a change of the answer plays.
constexpr u16 kQuestionMessage = 1866;
constexpr u8 kBoxScrolling = 3, kBoxClosed = 9;
constexpr u32 kNoticeSound = 36;

Model* model_of(SignPost* s) { return reinterpret_cast<Model*>(s->model); }
const BgActorFiles* files() { return sign_post_files(); }

bool culled(const SignPost* s) { return (s->actorFlags & kActorBeyondFar) != 0; }

// With no player at all the post counts as unwatched, so it may still grow back.
bool players_away(SignPost* s) {
    const auto* p = reinterpret_cast<dActor_c*>(s->ClosestPlayer());
    return !p || Vec3::Dist(&p->position, &s->position) > kFarAway;
}

bool strong(const Player* p) { return (p->param & 7) == kStrongCharacter; }

// True when the player's yaw is within 90 degrees to either side of the direction to the post.
bool faces(const Player* p, const SignPost* s) {
    const u16 to_post = u16(Vec3_HorzAngle(&p->position, &s->position));
    return AngleDiffAbs(p->rotation[1], to_post) <= kFacing;
}

// The model matrix holds its translation at an eighth of world scale, hence the shifts: a height
// of 80.0 is stored as 10.0. Only the yaw is taken; a state that leans the post calls pivot_matrix
// afterwards.
void update_matrix(SignPost* s) {
    Mtx43::LoadRotationY(&s->ModelMatrix(), s->rotation[1]);
    s->ModelMatrix().m[3][0] = s->position.x >> 3;
    s->ModelMatrix().m[3][1] = s->position.y >> 3;
    s->ModelMatrix().m[3][2] = s->position.z >> 3;
}

// To be called after a change of position, so that the post is drawn and collided with at the same
// place.
void rebuild(SignPost* s) {
    update_matrix(s);
    dBgActor_c::UpdateClsnTransform(s);
}

// The check makes this harmless to repeat, as happens on each carried or smoking frame.
void unregister(SignPost* s) {
    if (dBgW::IsRegistered(&s->mesh)) dBgW::Unregister(&s->mesh);
}

void setup_cylinder(SignPost* s) {
    dCcAc_c::Init(&s->cylinder, s, kCylinder, kCylinder, kCylinderFlags, kCylinderAttack);
}

// The post's matrix rotated by its angles about a pivot up the post.
void pivot_matrix(SignPost* s, Matrix4x3* m) {
    // The pivot is in the model's eighth scale: 0x8C00 is 8.75, or 70.0 in the world. Moving up,
    // turning and moving back down makes the post spin about that height and not about its foot.
    Mtx43::Translate(m, 0, kPivot, 0);
    Mtx43::RotateY(m, s->rotation[1]);
    Mtx43::RotateX(m, s->rotation[0]);
    Mtx43::RotateZ(m, s->rotation[2]);
    Mtx43::Translate(m, 0, -kPivot, 0);
}

// A carried post sits in its holder's hand: the hand's matrix, the post's
// lean toward its pose's pitch, the pose's offset; its position follows.
void place_in_hand(SignPost* s) {
    Player* h = s->holder.get();
    if (!h) return;
    const SignPostHoldTable* t = sign_post_hold_table();
    // Pose 0 is the holder standing, pose 1 the holder moving; both the pitch and the offset are
    // picked by it.
    const int pose = h->horzSpeed != 0 ? 1 : 0;
    if (t) StepAngleToward(&s->rotation[0], t->pitch[pose], kPitchStep);
    Matrix4x3 m = h->mHoldMatrix;
    Mtx43::Translate(&m, 0, kPivot, 0);
    Mtx43::RotateX(&m, s->rotation[0]);
    Mtx43::Translate(&m, 0, -kPivot, 0);
    if (t) Mtx43::Translate(&m, t->offset[pose].x, t->offset[pose].y, t->offset[pose].z);
    s->ModelMatrix() = m;
    // Back from the model's eighth scale to world scale, the reverse of update_matrix, so that a
    // drop or a throw starts from where the post was seen.
    s->position = {m.m[3][0] << 3, m.m[3][1] << 3, m.m[3][2] << 3};
}

void full_ground_check(SignPost* s) {
    s->Move(nullptr);
    dBgCh_Actr::Check(&s->checker);
}

// Besides ground, ceiling and contact flag 8, a valid floor whose attributes carry bit 0x20 also
// counts as a hit, even when the post does not stand on it.
bool hit_anything(const SignPost* s) {
    const dBgCh_Actr& c = s->checker;
    if (c.IsOnGround() || c.HasContactFlag8() || c.HitCeiling()) return true;
    return c.sphere.floor.IsValid() && (c.sphere.floor.clps.low & kAttributeBreaks);
}

// ---- The states ----

void enter(SignPost* s, u32 state) {
    switch (state) {
    case kSignRead: s->readStep = 0; break;
    case kSignCarried: s->horzSpeed = 0; break;
    case kSignThrown:
        // The holder is copied before it is cleared below. Once it is null, Behavior stops placing
        // the post in a hand and the throw speeds (80.0 forward, 10.0 up) can move it.
        s->previousHolder = s->holder;
        s->horzSpeed = kThrowSpeed;
        s->velocity.y = kThrowRise;
        s->holder = nullptr;
        s->actorFlags &= ~kStarFreeze;
        s->actorFlags |= kDropFlag;
        break;
    case kSignDropped:
        s->horzSpeed = 0;
        s->velocity = {0, 0, 0};
        // The post starts its fall 100.0 above the holder's position. This needs the holder, so it
        // comes before the pointer is cleared.
        if (Player* h = s->holder.get()) s->position = {h->position.x, h->position.y + kDropRaise, h->position.z};
        s->previousHolder = s->holder;
        s->holder = nullptr;
        break;
    default: break;
    }
}

// Works on the hits gathered since the last frame, and only on those of the closest player.
// Reading is tried first, then smoking, then picking up, so a hit that fits several takes the
// first. A fully sunk post (steps 0) can't be read.
void tick_standing(SignPost* s) {
    Player* p = s->ClosestPlayer();
    const dCcAc_c& c = s->cylinder;
    const bool partner = p && c.hitOwnerId == p->serialId;
    if (partner && (c.hitFlags & kPartnerRead) && s->steps && faces(p, s) && p->CanGrab(s, false)) {
        s->reader = p;
        SignPost_row::states::ChangeState(s, kSignRead);
        return;
    }
    if (!partner) return;
    if (c.hitFlags & kPartnerSmoke) {
        // From the next frame Behavior counts these 60 frames down and runs no state tick
        // meanwhile.
        s->breakTimer = kSignPostSmoke;
        return;
    }
    if (strong(p) && faces(p, s) && (c.hitFlags & kPartnerGrab) && p->TryPickUp(s)) {
        s->holder = p;
        SignPost_row::states::ChangeState(s, kSignCarried);
    }
}

// A sunk post's reader first rises from its reading poses: done once it
// plays neither, or the one it plays stands on its last frame.
bool stood_up(const Player* r) {
    const bool reading = r->IsPlayingSignAnim(kSignAnimRead1) || r->IsPlayingSignAnim(kSignAnimRead2);
    return !reading || r->IsAnimAtEnd();
}

// While the box shows the question, its answer byte follows the box's mode
// (scrolling on: 1, closed: 0); each change plays the notice sound once and
// marks the game's notice byte.
void follow_answer(SignPost* s) {
    if (Message::OpenId() != kQuestionMessage) return;
    MessageBoxState& box = message_box_state();
    // Any other box mode keeps the last answer, which is still written to the box each frame.
    u8 answer = s->lastAnswer;
    if (box.state == kBoxScrolling) answer = 1;
    else if (box.state == kBoxClosed) answer = 0;
    if (answer != s->lastAnswer) {
        s->lastAnswer = answer;
        Sound::PlayBank2(kNoticeSound);
        if (u8* notice = game_notice_byte()) *notice = 1;
    }
    box.answer = s->lastAnswer;
}

void tick_read(SignPost* s) {
    Player* r = s->reader.get();
    if (!r) {
        SignPost_row::states::ChangeState(s, kSignStanding);
        return;
    }
    // The spot lies in front of the post along its yaw: 90.0 away at full height, 120.0 when it is
    // one step down.
    const fx32 ahead = s->steps == 1 ? kReadSpotSunk : kReadSpot;
    const u16 yaw = s->rotation[1];
    const Vec3 spot{s->position.x + fx32((s64(sin_of(yaw)) * ahead) >> 12), s->position.y,
                    s->position.z + fx32((s64(cos_of(yaw)) * ahead) >> 12)};
    switch (s->readStep) {
    case 0: {
        // A reader already within 50.0 of the spot skips the turn and the walking animation and
        // goes straight to the approach.
        if (Vec3::HorzDist(&r->position, &spot) <= kReadNear) {
            s->readStep = 1;
            break;
        }
        const u16 to_spot = u16(Vec3_HorzAngle(&r->position, &spot));
        // At 0x800 a frame a half turn takes 16 frames. The motion angle is kept equal to the yaw,
        // and the walk starts once the yaw matches exactly.
        StepAngleToward(&r->rotation[1], to_spot, kReaderTurn);
        r->motionAngle[1] = r->rotation[1];
        if (r->rotation[1] == to_spot) {
            r->SetSignAnim(kSignAnimWalk, 0, kAnimSpeed, 0);
            s->readStep = 1;
        }
        break;
    }
    case 1:
        if (ApproachPointXZ(&r->position, &spot, kReadWalk)) s->readStep = 2;
        break;
    case 2: {
        // The reader stands on the side the post faces, so the opposite yaw looks at it; the u16
        // cast wraps the sum, as 0xC000 + 0x8000 gives 0x4000.
        const u16 to_post = u16(yaw + 0x8000);
        StepAngleToward(&r->rotation[1], to_post, kReaderTurn);
        r->motionAngle[1] = r->rotation[1];
        if (r->rotation[1] != to_post) break;
        if (s->steps == 1 && !stood_up(r)) break;
        const Vec3 at{s->position.x, s->position.y + kMessageAbove, s->position.z};
        // A talk that does not start leaves the step at 2, so it is tried again on the next frame.
        if (r->StartTalk(s, SignPost::MessageOf(s->param), &at, 0, 0)) s->readStep = 3;
        break;
    }
    default: {
        follow_answer(s);
        const s32 kind = r->GetHoldKind();
        // While the message is open the reader's hold kind is 0 or 1; any other value ends the
        // reading and frees the reader.
        if (kind != 0 && kind != 1) {
            s->reader = nullptr;
            SignPost_row::states::ChangeState(s, kSignStanding);
        }
        break;
    }
    }
}

void tick_carried(SignPost* s) {
    // A throw wins over a drop when both flags are set. Losing the hold flag also counts as a
    // drop, so a post never stays carried without a hold.
    if (s->actorFlags & kThrowFlag) SignPost_row::states::ChangeState(s, kSignThrown);
    else if ((s->actorFlags & kDropFlag) || !(s->actorFlags & kHoldFlag)) SignPost_row::states::ChangeState(s, kSignDropped);
    // Behavior updates the mesh by range just before this tick, so it is taken out again here on
    // each carried frame.
    unregister(s);
}

void tick_thrown(SignPost* s) {
    // An eighth of a turn a frame: the post turns over once in 8 frames, and the u16 wraps at the
    // full turn.
    s->rotation[0] = u16(s->rotation[0] + kTumbleStep);
    full_ground_check(s);
    if (hit_anything(s)) {
        s->Break();
        return;
    }
    ApproachLinear(&s->horzSpeed, 0, kThrowSlow);
    if (!dBgW::IsRegistered(&s->mesh)) dBgW::Register(&s->mesh, s);
    // A post thrown out of sight, with the players far off, goes back to its start without the
    // effects of Break.
    if (culled(s) && players_away(s)) s->Reset();
}

void tick_dropped(SignPost* s) {
    // From upright the post lies flat after 4 frames, 0x1000 at a time up to 0x4000.
    StepAngleToward(&s->rotation[0], kDropPitch, kPitchStep);
    full_ground_check(s);
    if (hit_anything(s)) {
        s->Break();
        return;
    }
    update_matrix(s);
    pivot_matrix(s, &s->ModelMatrix());
}

using TickFn = void (*)(SignPost*);
// Indexed by SignPostState, so the order must match the enum; the cells below follow it too.
constexpr TickFn kTicks[5] = {&tick_standing, &tick_read, &tick_carried, &tick_thrown, &tick_dropped};

// The host routines of the table's ten cells (enter and tick of each row), as
// the state seat writes them into the image's pairs.
template <u32 State> s32 enter_entry(void* self) {
    enter(static_cast<SignPost*>(static_cast<dBgActor_c*>(static_cast<dActor_c*>(self))), State);
    return 1;
}
template <u32 State> s32 tick_entry(void* self) {
    kTicks[State](static_cast<SignPost*>(static_cast<dBgActor_c*>(static_cast<dActor_c*>(self))));
    return 1;
}
// Cell 2 * state is the enter routine and cell 2 * state + 1 the tick: cell 5 is the tick of state
// 2, the carried post.
constexpr StateEntry* kCells[10] = {&enter_entry<0>, &tick_entry<0>, &enter_entry<1>, &tick_entry<1>,
                                    &enter_entry<2>, &tick_entry<2>, &enter_entry<3>, &tick_entry<3>,
                                    &enter_entry<4>, &tick_entry<4>};

}  // namespace

StateHostEntry signpost_state_entry(u32 cell) { return cell < 10 ? state_host_entry(kCells[cell]) : nullptr; }

void sign_post_state_seat(StateTable<ActorState>& table) {
    static ActorState host[kSignPostStates];
    // A table that already has rows is left alone, so calling this again changes nothing.
    if (table.rows) return;
    signpost_state_mount();
    const StateMountTable* mounted = state_mount_table(StateMountKind::SignPost);
    // The mounted pairs are used only when all ten are there; otherwise the host rows below are
    // filled from the same cells.
    if (mounted && mounted->pairs && mounted->count >= 2 * kSignPostStates) {
        state_table_bind(table, reinterpret_cast<ActorState*>(mounted->pairs));
        return;
    }
    for (u32 i = 0; i < 2 * kSignPostStates; ++i) state_cell(host, i) = {p32_narrow(reinterpret_cast<const void*>(kCells[i])), 0};
    state_table_bind(table, host);
}

s32 SignPost::InitResources() {
    const BgActorFiles* f = files();
    if (!f) return 0;
    // A missing model does not stop the post from being built: bit 0 stays clear and Render draws
    // nothing.
    if (void* data = model_loadfile(f->model.get())) {
        model_setfile(model_of(this), data, 1, -1);
        filesHeld |= 1;
    }
    shadow.ShadowModel::InitCylinder();
    dBgCh_Gnd ground;
    // The probe starts 100.0 above the post, so a floor somewhat higher than its placed position
    // is found as well. If none is found, the placed height stays.
    const Vec3 from{position.x, position.y + kProbeAbove, position.z};
    dBgCh_Gnd::SetPos(&ground, &from, this);
    if (dBgCh_Gnd::Check(&ground)) position.y = ground.height;
    update_matrix(this);
    clsnMatrix = ModelMatrix();
    // The collision matrix takes the position at full world scale, unlike the model matrix it was
    // copied from.
    clsnMatrix.m[3][0] = position.x;
    clsnMatrix.m[3][1] = position.y;
    clsnMatrix.m[3][2] = position.z;
    if (!dBgActor_c_TakeMesh(this, f, kMeshScale, &filesHeld)) return 0;
    dBgActor_c::UpdateClsnByRange(this, 0, 0);
    setup_cylinder(this);
    // Saved after the ground probe, so Reset brings the post back to the floor height and not to
    // the placed one.
    startPosition = position;
    for (int i = 0; i < 3; ++i) startRotation[i] = rotation[i];
    steps = kSignPostSteps;
    gravity = kFallAccel;
    terminalVelocity = kFallMax;
    dBgCh_Actr::Setup(&checker, this, kChecker, kChecker, 0, 0);
    return 1;
}

s32 SignPost::CleanupResources() {
    // The mesh leaves the collision before its file is given back, so nothing registered points at
    // released data.
    unregister(this);
    dBgActor_c_ReleaseFiles(files(), &filesHeld);
    return 1;
}

// Restores height, angles and speeds at once, so growing back later only needs the hidden flag
// cleared. The position is set before rebuild, which derives both matrices from it, and the mesh
// is taken out after that.
void SignPost::Reset() {
    position = startPosition;
    for (int i = 0; i < 3; ++i) rotation[i] = motionAngle[i] = startRotation[i];
    hidden = 1;
    regrowTimer = kSignPostRegrow;
    breakTimer = 0;
    emitters[0] = emitters[1] = 0;
    steps = kSignPostSteps;
    tumble = 0;
    horzSpeed = 0;
    velocity = {0, 0, 0};
    rebuild(this);
    SignPost_row::states::ChangeState(this, kSignStanding);
    setup_cylinder(this);
    unregister(this);
    dCc_c::Register(&cylinder);
}

s32 SignPost::Behavior() {
    // When the global flag mask carries the freeze bit that a held post sets on itself, the holder
    // is made to let go.
    if ((actor_flag_mask() & actorFlags & kStarFreeze) && holder) holder.get()->ReleaseHeld();
    if (holder && (actorFlags & kCarriedFlag) && holder.get()->IsHoldFlagSet()) {
        place_in_hand(this);
        clipRadius = kCarriedCull;
        actorFlags |= kStarFreeze;
    } else {
        actorFlags &= ~kStarFreeze;
        clipRadius = kStandingCull;
    }
    if (hidden) {
        if (culled(this)) {
            // The timer runs only on frames when the post is culled, and rests at 0 without
            // wrapping. After 30 such frames the post still waits until it is culled with the
            // players more than 2000.0 away.
            if (regrowTimer) --regrowTimer;
            if (!regrowTimer && players_away(this)) hidden = 0;
        }
        return 1;
    }
    // Only a fully sunk post rises again by itself; one that is a single step down stays there.
    if (steps == 0 && culled(this)) {
        if (regrowTimer) --regrowTimer;
        if (!regrowTimer && players_away(this)) {
            position.y = startPosition.y;
            steps = kSignPostSteps;
            rebuild(this);
        }
    }
    if (dBgActor_c::TumbleAfterMegaHit(this, 0, 0, 0, 0)) return 1;
    if (megachar_probe(this, reinterpret_cast<void*>(uintptr_t(0xE000)), nullptr, nullptr,
                       reinterpret_cast<void*>(uintptr_t(0x46000))))
        return 1;
    if (breakTimer == 0) {
        if (poundCooldown) --poundCooldown;
        dBgActor_c::UpdateClsnByRange(this, 0, 0);
        // The tick must run before ClearHits, since it reads the cylinder's hits; registering
        // afterwards lets the cylinder gather new ones.
        SignPost_row::states::TickState(this);
        dCc_c::ClearHits(&cylinder);
        dCc_c::Register(&cylinder);
        // The thrown post's matrix is built after the tick, which has just changed its angle and
        // position.
        if (state == kSignThrown) {
            update_matrix(this);
            pivot_matrix(this, &ModelMatrix());
            return 1;
        }
        // The shadow further down is for an upright post at full height, standing or being read;
        // other posts leave here.
        if (steps != kSignPostSteps || (state != kSignStanding && state != kSignRead)) return 1;
    } else {
        unregister(this);
        // A timer of 60 reaches 0 on the 60th smoking frame; the dust is spawned before Reset
        // moves the post to its start.
        if (--breakTimer == 0) {
            const Vec3 at{position.x, position.y + kEffectsAbove, position.z};
            SpawnDustBurst(&at);
            Reset();
            return 1;
        }
        for (int i = 0; i < 2; ++i)
            emitters[i] =
                SpawnParticles(emitters[i], kSmokeEmitters[i], position.x, position.y + kSmokeAbove,
                               position.z, nullptr);
    }
    dBgActor_c::UpdateShadow(this, &shadow, &ModelMatrix(), 0x50000, 0x28000, 0x28000, 15);
    return 1;
}

s32 SignPost::Render() {
    if (hidden) return 1;
    // Placed again for drawing, so the post follows the hand's matrix as it is now. The lean
    // toward the pose's pitch also moves on by another step here.
    if (holder && (actorFlags & kCarriedFlag)) place_in_hand(this);
    if (filesHeld & 1) Model::Render(model_of(this), nullptr);
    return 1;
}

s32 SignPost::OnGroundPounded(Player* p) {
    // A fully sunk post, or one pounded within the last 15 counted frames, ignores the pound;
    // without the cooldown one long contact could use up both steps.
    if (steps == 0 || poundCooldown) return 0;
    Sound::PlayBank3(kPoundSound, &cameraPosition.x);
    if (p && (strong(p) || p->mGiantForm)) {
        // Drops by what is left: 90.0 from full height, 45.0 when one step is already gone.
        position.y -= s32(steps) * kSignPostStep;
        steps = 0;
    } else {
        position.y -= kSignPostStep;
        --steps;
        poundCooldown = kSignPostPoundCooldown;
    }
    rebuild(this);
    regrowTimer = kSignPostRegrow;
    return 0;
}

s32 SignPost::OnAttacked1(Player* attacker) {
    // The attacker is read as a plain actor, since its profile may be that of something other than
    // a player.
    const auto* a = reinterpret_cast<const dActor_c*>(attacker);
    if (a && a->profileId == kProfileExplodingFizZot) Break();
    return 0;
}

s32 SignPost::OnHitByMegaChar(Player* p) {
    if (p) p->AwardChainBonus();
    Sound::PlayBank3(kGiantSound, &cameraPosition.x);
    gravity = kFallAccel;
    terminalVelocity = kFallMax;
    horzSpeed = kGiantSpeed;
    velocity.y = kGiantRise;
    // The angle runs from the player to the post, so it flies away from the hit. With a null
    // player the old motion angle stays and no bonus is given.
    if (p) motionAngle[1] = u16(Vec3_HorzAngle(&p->position, &position));
    tumble = 1;
    tumbleCountdown = kGiantFrames;
    rotation[1] = motionAngle[1];
    return 0;
}

s32 SignPost::Break() {
    // The effects and the sound use the place where the post broke, so they come before Reset,
    // which moves it back to its start.
    const Vec3 at{position.x, position.y + kEffectsAbove, position.z};
    dPa_c::Spawn(kBreakEffect, at.x, at.y, at.z);
    SpawnDustBurst(&at);
    Sound::PlayBank3(kBreakSound, &cameraPosition.x);
    Reset();
    return 0;
}

Model* model_member(SignPost* self) { return model_of(self); }
