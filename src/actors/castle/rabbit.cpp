// The castle rabbit: the entry conditions and the gold rabbit, the frame
// (waiting, the catch talk, the held step, carrying and the touch), and the
// eight states.
#include "src/actors/castle/rabbit.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/message/message_services.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/castle/rabbit_key.h"
#include "src/actors/common/message_box_start.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/bg_actor.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

using RabbitStates = daHopsel_c_row::states;

}  // namespace

const RabbitFiles* rabbit_files() { return UnitModule<daHopsel_c_row>::files_record(); }

namespace {

constexpr fx32 kOne = 0x1000;
constexpr u32 kHold = 0x40000000;
// These numbers are also the bit positions in filesHeld and must match the order of the array in
// file().
enum File : u32 { kModel, kCaughtAnim, kHopAnim, kLandAnim, kCrouchAnim, kIdleAnim, kKeyModel, kFiles };
constexpr fx32 kGravity = -0x1000, kLowest = -0x1E000, kCylRadius = 0x50000, kCylHeight = 0x64000;
constexpr u32 kCylFlags = 0xB00004, kCylAttack = 0x9000;
constexpr fx32 kCheckerSmall = 0x28000, kCheckerBig = 0x78000, kScale = 0x1500;
// Distances have 12 fraction bits: the rabbit flees at 1000.0, or 750.0 for kind 7, and gives up
// running beyond 1200.0.
constexpr fx32 kFleeNear = 0x3E8000, kFleeNearSeven = 0x2EE000, kAboveSafe = 0x64000, kTurnAwayNear = 0x4B0000;
constexpr fx32 kRunGiveUp = 0x4B0000, kStep = 0x26000, kStepSeven = 0x13000, kWallJump = 0xA000;
constexpr fx32 kHopSpeed = 0x4000, kKeyAbove = 0xC8000, kTalkAbove = 0x64000, kChatAbove = 0x46000;
constexpr fx32 kStarTalkAbove = 0x3C000, kSparkleAbove = 0x3C000, kSurfaceAbove = 0x3000, kCarriedShadow = 0xC000;
constexpr u32 kFlagCarried = 0x4000, kFlagTouched = 0x1000, kFlagTalkTouch = 0x8000000, kFlagHolderTurn = 0x400;
constexpr u32 kFlagHolderDrop = 0x2000, kFlagHolderKeep = 0x100, kFlagCaught = 0x2, kFlagHidden = 0x40000;
constexpr u32 kMessageWait = 0x800;
constexpr u32 kMirrorFlags = 0x8280;
constexpr fx32 kMirrorPlane = 0x1086000, kMirrorShadowA = 0x46000, kMirrorShadowB = 0x258000;
constexpr s32 kMusicLow = 18, kJingleUp = 127, kJingleRate = 89292, kJingleOffRate = 29764, kJingleQuietRate = 34679;
constexpr u32 kSparkle = 269, kSurfaceEffect = 232;
constexpr u16 kNoSlot = 0xFFFF;

// The hand offsets: characters 0, 1 and 3 (not carrying, carrying), then 2.
const Vec3 kHandOffsets[4] = {{0x1C000, -0x2A000, 0x18000},
                              {0x1C000, -0x14000, 0x32000},
                              {0x2B000, -0x2A000, 0x18000},
                              {0x30000, -0xA000, 0x32000}};

// Star keys owned at module start plus each gold rabbit made since. InitResources makes no more
// gold ones once this reaches kStarKeyCount; CleanupResources leaves it unchanged.
s32 g_gold_counter;
// The kind 7 rabbit announces itself here from Behavior while its key bit is clear, and
// CleanupResources withdraws it.
daHopsel_c* g_kind_seven;

// Null stands for a missing file record as well as a number out of range, so callers test the
// result before using it.
SharedFilePtr* file(u32 n) {
    const RabbitFiles* f = rabbit_files();
    if (!f) return nullptr;
    const P32<SharedFilePtr>* all[kFiles] = {&f->model, &f->caught, &f->hop, &f->landing,
                                             &f->crouch, &f->idle, &f->keyModel};
    return n < kFiles ? all[n]->get() : nullptr;
}

// A flag word that cannot be found counts as having the bit clear.
bool word_has(int n, u32 bit) {
    const u32* w = save_flag_word(n);
    return w && (*w & bit);
}

u32 character_number(const Player* p) { return p ? p->param & 7 : 0; }

u16 yaw_to(const Vec3& from, const Vec3& to) { return u16(Vec3_HorzAngle(&from, &to)); }

bool jingle_to(s32 id, s32 music, s32 jingle, s32 rate) { return Sound::FadeMusicTo(id, music, jingle, rate, 0) != 0; }

// The mirror room: area 3 of level 5.
bool mirror_room(const dActor_c* a) { return game_current_level() == 5 && a->area == 3; }

Vec3 above(const daHopsel_c* r, fx32 dy) { return {r->position.x, r->position.y + dy, r->position.z}; }

}  // namespace

s32& rabbit_gold_counter() { return g_gold_counter; }
daHopsel_c*& rabbit_kind_seven() { return g_kind_seven; }
// Has to run before the first rabbit's InitResources, which compares the gold counter with
// kStarKeyCount.
void rabbit_module_start() {
    g_gold_counter = s32(CountStarKeys());
    g_kind_seven = nullptr;
}

const ActorState* rabbit_state_row(RabbitStateId id) {
    const auto& table = RabbitStates::table;
    return id < table.bound ? &table.rows[id] : nullptr;
}

RabbitStateId daHopsel_c::StateId() const { return RabbitStateId(RabbitStates::StateOf(this)); }

// Without the file the old animation keeps playing, so a state that waits for the end of its
// animation must also test the filesHeld bit, as TickCrouch and TickLand do.
void daHopsel_c::Animate(u32 n, bool hold) {
    if (!(filesHeld & (1u << n))) return;
    if (void* data = file(n) ? file(n)->data.get() : nullptr) body.ModelAnim::SetAnim(data, hold ? kHold : 0, kOne, 0);
}

// In the recreation room the key is looked up under number 1, whichever character the player is.
bool daHopsel_c::KeyOwned(const Player* p) const {
    const u32 number = game_current_level() == kRecreationRoom ? 1 : character_number(p);
    return HasRabbitKey(u32(kind), s32(number));
}

bool daHopsel_c::OnWater() const { return checker.sphere.floor.clps.GetFlag20() == 1; }

// The shadow matrix gets the position but no rotation. Both translations are in the model's units,
// position / 8.
void daHopsel_c::UpdateMatrices() {
    Matrix4x3& m = body.transform;
    Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateY(&m, rotation[1]);
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, position.y >> 3, position.z >> 3);
}

// A return of 0 refuses the rabbit: no model, a save bit not yet set, kind 7's key already taken,
// no player, or the wrong character. Missing animations or a missing key model are tolerated.
s32 daHopsel_c::InitResources() {
    for (u32 n = kCaughtAnim; n < kFiles; ++n) {
        SharedFilePtr* f = file(n);
        if (!f) continue;
        if (n == kKeyModel ? SharedFilePtr::LoadBMD(f) != nullptr : SharedFilePtr::LoadBCA(f) != nullptr)
            filesHeld |= u8(1u << n);
    }
    SharedFilePtr* model = file(kModel);
    void* data = model ? SharedFilePtr::LoadBMD(model) : nullptr;
    if (!data) return 0;
    filesHeld |= 1;
    if (!body.Model::DoSetFile(data, 1, -1)) return 0;
    shadow.ShadowModel::InitCylinder();
    mirrorShadow.ShadowModel::InitCylinder();

    // For example, param 0x2503 is path 3, kind 5, character 2. A path byte of 255 and a character
    // nibble of 15 both mean 0.
    this->path = s32(param & 0xFF) == 255 ? 0 : s32(param & 0xFF);
    kind = s32((param >> 8) & 0xF);
    character = s32((param >> 12) & 0xF) == 15 ? 0 : s32((param >> 12) & 0xF);
    if (kind != 7) {
        if (!word_has(1, kRabbitsOutBit)) return 0;
        // These three pairs of kind and character need a second save bit besides the one that lets
        // rabbits out.
        const bool basement = (kind == 5 && character == 0) || (kind == 1 && character == 1) ||
                              (kind == 6 && character == 3);
        if (basement && !word_has(2, 0x80000)) return 0;
    }
    gravity = kGravity;
    terminalVelocity = kLowest;
    dCcAc_c::Init(&cylinder, this, kCylRadius, kCylHeight, kCylFlags, 0);
    cylinder.mask |= kCylAttack;
    dBgCh_Actr::Setup(&checker, this, kCheckerSmall, kCheckerSmall, 0, 0);
    catcher = nullptr;
    body.anim.speed = kOne;

    // Point 1 is both the starting place and the first target for TickRun. If the path has no such
    // point, the spawn position stays.
    node = 1;
    PathPtr path{level_path_record(u32(this->path))};
    nodeCount = PathPtr::NumPoints(&path);
    Vec3 start{};
    if (PathPtr::GetPoint(&path, &start, 1)) position = start;
    UpdateMatrices();
    classVector = {kOne, kOne, kOne};

    Player* p = ClosestPlayer();
    // Kind 7 starts out waiting, neither drawn nor ticked, until Behavior finds the save bit that
    // releases it.
    if (kind == 7) {
        if (word_has(1, kKindSevenKeyBit)) return 0;
        waiting = 1;
    } else {
        if (!p) return 0;
        // Outside the recreation room a rabbit appears just for its own character.
        if (game_current_level() != kRecreationRoom && s32(p->mCharacter) != character) return 0;
    }
    // Characters 0 to 2 take skins 1 to 3, character 3 and kind 7 take skin 0, and a gold rabbit
    // replaces this with 5.
    skin = kind == 7 || character == 3 ? 0 : character + 1;
    // A rabbit can turn gold only after its ordinary key is owned, so the first catch yields the
    // normal key.
    if (kind != 7 && KeyOwned(p) && g_gold_counter < s32(kStarKeyCount)) {
        const u32 draw = RandomStep(&game_random_word()) >> 8;
        const u32 number = game_current_level() == kRecreationRoom ? 1 : character_number(p);
        const u32 stars = NumStars();
        bool becomes = false;
        // With 81 stars or more the chance is 1 in 8, or 1 in 16 for character number 3. From 40
        // to 80 stars it is 1 in 16 or 1 in 32, and below 40 there is none.
        if (stars >= 81) becomes = number == 3 ? (draw & 0xF) == 0 : (draw & 7) == 0;
        else if (stars >= 40) becomes = number == 3 ? (draw & 0x1F) == 0 : (draw & 0xF) == 0;
        if (becomes) {
            skin = 5;
            gold = 1;
            ++g_gold_counter;
        }
    }
    if (mirror_room(this)) actorFlags = kMirrorFlags;
    skinFrame = Model_FirstTextureFrame(&body) + skin * 2;
    // Comes after the move to the path's start, because EnterIdle takes the current position as
    // home.
    RabbitStates::ChangeState(this, kRabbitIdle);
    return 1;
}

s32 daHopsel_c::CleanupResources() {
    for (u32 n = 0; n < kFiles; ++n)
        if ((filesHeld & (1u << n)) && file(n)) SharedFilePtr::Release(file(n));
    filesHeld = 0;
    // Another rabbit may have registered since, so the pointer is cleared only when it still names
    // this one.
    if (g_kind_seven == this) g_kind_seven = nullptr;
    return 1;
}

s32 daHopsel_c::OnDinnetTryEat(Player*) { return (actorFlags & kEnemyHeld) == 0 ? 7 : 0; }

// ---- The frame ----

void daHopsel_c::CatchTalk() {
    // Runs while the rabbit is held. Step 0 opens the message, step 1 waits for the talk to end
    // and releases the rabbit, and step 2 means done until TickCaught sets it back to 0.
    Player* h = catcher.get();
    if (catchTalkStep >= 2 || !(actorFlags & kEnemyHeld) || !h) return;
    if (catchTalkStep == 0) {
        Sound::DuckBgm();
        u32 message = 286, sound = 354;
        s32 jingle = 39;
        if (kind == 7) {
            message = 315;
            sound = 352;
        } else if (!KeyOwned(h)) {
            message = kind == 6 ? 294 : 286;
            sound = kind == 6 ? 352 : 354;
        } else if (gold) {
            message = CountStarKeys() == 7 ? 325 : 324;
            sound = kind == 6 ? 352 : 354;
        } else {
            // Jingle 38 is for a plain rabbit whose key is already owned; the other cases keep 39.
            // TickCaught repeats this split when it fades the jingle.
            jingle = 38;
            message = kind == 6 ? 298 : 290;
            sound = kind == 6 ? 352 : 354;
        }
        jingle_to(jingle, kMusicLow, kJingleUp, kJingleRate);
        // Until StartTalk accepts, the step stays at 0 and the whole choice is made again next
        // frame.
        if (h->StartTalk(this, message, nullptr, 0, 0)) {
            Sound::PlayBank3(sound, &cameraPosition.x);
            catchTalkStep = 1;
        }
    } else if (h->GetHoldKind() == -1) {
        h->ReleaseHeld();
        catchTalkStep = 2;
        // This flag keeps TickFree from starting a chat. TickCaught or the end of the star talk
        // takes it off again.
        h->mStateFlags |= kMessageWait;
    }
}

s32 daHopsel_c::Behavior() {
    if (game_current_level() == kRecreationRoom) {
        Player* p = ClosestPlayer();
        if (!p) return 1;
        // Checked every frame, so the rabbit comes and goes as the player's character changes.
        if (!word_has(2, 0x20000) || s32(p->mCharacter) != character) {
            waiting = 1;
            return 1;
        }
        waiting = 0;
    } else if (waiting) {
        // The rabbit starts acting on the frame after the bit is seen, since this branch returns
        // either way.
        if (word_has(2, 0x20000)) waiting = 0;
        return 1;
    }
    if (kind == 7 && !word_has(1, kKindSevenKeyBit)) g_kind_seven = this;
    if (gold)
        sparkle = dPa_c::SpawnOrMove(sparkle, kSparkle, position.x, position.y + kSparkleAbove,
                                        position.z, nullptr, nullptr);
    CatchTalk();
    const s32 held = StepHeld(&checker);
    // While the player holds the rabbit the rest of the frame is skipped. Entering the caught
    // state again each time keeps its step at 0, so the catch dialogue starts once the hold ends.
    if (held == 1 || held == 2) {
        dCc_c::ClearHits(&cylinder);
        UpdateMatrices();
        // Mode 2 lets TickCaught go on without the carried flag.
        mode = 2;
        RabbitStates::ChangeState(this, kRabbitCaught);
        Animate(kIdleAnim, false);
        if (!catcher.get()) catcher = ClosestPlayer();
        return 1;
    }
    const RabbitStateId id = StateId();
    // Once caught, a rabbit must not idle or flee again: from any wild state it is put back into
    // the caught state.
    if (mode != 0 && id != kRabbitCaught && id != kRabbitStarTalk && id != kRabbitFree && id != kRabbitChat) {
        RabbitStates::ChangeState(this, kRabbitCaught);
        Animate(kIdleAnim, false);
        horzSpeed = 0;
    }
    DecIfAbove0_Short(&deathTimer);
    if (state.get()) RabbitStates::TickState(this);
    body.anim.Advance();

    const bool carried = actorFlags & kFlagCarried;
    if (carried) {
        Player* h = catcher.get();
        if (h && h->mGroundY != 0) {
            const u32 i = Player_IsPlayingCarryAnim(h) ? 1 : 0;
            // Character 2 uses the last two offsets, so that character in the carry animation
            // takes entry 3.
            const u32 n = character_number(h) == 2 ? i + 2 : i;
            // When no hand matrix comes back, the body keeps its previous transform.
            if (Matrix4x3* m = this->AttachToHand(h, &kHandOffsets[n])) body.transform = *m;
            Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, (position.y - kCarriedShadow) >> 3,
                                   position.z >> 3);
        }
    } else {
        UpdateMatrices();
    }
    if (mirror_room(this)) {
        // The image lies as far behind the mirror plane as the rabbit stands before it. With the
        // plane at x 4230.0, a rabbit at 4000.0 is 230.0 away and its second shadow falls at
        // 4460.0.
        const Vec3 at{kMirrorPlane, position.y, position.z};
        const fx32 d = Vec3::HorzDist(&position, &at);
        const Vec3 ahead{0, 0, d};
        Vec3 image{};
        Vec3::RotateYAdd(&image, &at, yaw_to(position, at), &ahead);
        Mtx43::LoadTranslation(&mirrorShadowMatrix, image.x >> 3, position.y >> 3, image.z >> 3);
        dActor_c::UpdateShadow(this, &mirrorShadow, &mirrorShadowMatrix, kMirrorShadowA, kMirrorShadowB, 15);
    }
    // A carried rabbit follows the hand, so it skips movement, ground checks and the touch test.
    if (carried) return 1;
    if (!(StateId() == kRabbitCaught && mode == 0)) Move(nullptr);
    // The facing is overwritten from motionAngle here, so a state that turns the rabbit must write
    // the new yaw to both or lose the turn.
    for (int i = 0; i < 3; ++i) rotation[i] = motionAngle[i];
    UpdateBgCheck(&checker, 0);
    // The speed test keeps a jump from being cancelled while the rabbit is still rising but
    // already counts as on the ground.
    if (jumping && checker.IsOnGround() && velocity.y <= 0) jumping = 0;
    if (StateId() != kRabbitCaught) {
        if (cylinder.hitFlags & kFlagTouched) {
            auto* p = static_cast<Player*>(dActor_c::FindWithUniqueId(cylinder.hitOwnerId));
            if (p && p->profileId == kPlayerProfile && Player_TryBeginTalk(p, this)) {
                actorFlags |= kFlagCaught;
                catcher = p;
                // The first catch leads to the caught state; a rabbit with a nonzero mode goes to
                // the free state instead.
                RabbitStates::ChangeState(this, mode == 0 ? kRabbitCaught : kRabbitFree);
            }
        }
        // Asked again because the touch above may just have changed the state. A caught rabbit is
        // left out of the collision list and keeps its last hits.
        if (StateId() != kRabbitCaught) {
            dCc_c::ClearHits(&cylinder);
            dCc_c::Register(&cylinder);
        }
    }
    return 1;
}

s32 daHopsel_c::Render() {
    if (waiting || (actorFlags & kFlagHidden) || !(filesHeld & 1)) return 1;
    // The drawn scale is 1.3125, set again before each draw.
    classVector = {kScale, kScale, kScale};
    Model_SetTextureFrame(&body, skinFrame);
    body.ModelAnim::Render(&classVector.x);
    return 1;
}

// ---- The states ----

void daHopsel_c::EnterIdle() {
    Animate(kIdleAnim, false);
    // Idle hops steer back toward this spot, so the rabbit does not drift far from where it
    // settled.
    home = position;
    deathTimer = 0;
    step = 0;
}

// Steps 0 to 3 are rest, crouch, hop and land, then rest again. Each moves on when its animation
// ends, except that rest also needs the timer at 0. A player coming near breaks off the cycle at
// any step.
void daHopsel_c::TickIdle() {
    Player* p = ClosestPlayer();
    if (!p) return;
    if (OnWater())
        splash = dPa_c::SpawnOrMove(splash, kSurfaceEffect, position.x, groundHeight + kSurfaceAbove,
                                       position.z, nullptr, nullptr);
    const fx32 d = Vec3::HorzDist(&position, &p->position);
    // These rabbits ignore a player who is at least 100.0 above them, however close in the
    // horizontal plane.
    const bool stays_below = (kind == 1 || kind == 7 || (kind == 4 && (character == 1 || character == 3))) &&
                             p->position.y >= position.y + kAboveSafe;
    if (d < (kind == 7 ? kFleeNearSeven : kFleeNear) && !stays_below) {
        horzSpeed = 0;
        RabbitStates::ChangeState(this, kRabbitCrouch);
        return;
    }
    const u32 draw = RandomStep(&game_random_word());
    if (kind == 1 && d < kTurnAwayNear) {
        // The facing is half a turn from the player. Renewing the timer every frame holds back the
        // next hop for as long as the player stays within 1200.0.
        targetYaw = s16(yaw_to(position, p->position) - 0x8000);
        deathTimer = 30;
    }
    if (body.anim.IsAtEnd()) {
        if (step == 1) {
            horzSpeed = kHopSpeed;
            Animate(kHopAnim, true);
            step = 2;
        } else if (step == 2) {
            Animate(kLandAnim, true);
            horzSpeed = 0;
            step = 3;
        } else if (step == 3) {
            // A rest lasts 30 to 61 frames.
            deathTimer = u16(((draw >> 8) & 31) + 30);
            Animate(kIdleAnim, false);
            step = 0;
        }
    }
    if (step == 0 && deathTimer == 0) {
        // The random part gives one of four headings around the way home: 33.75 or 11.25 degrees
        // to either side.
        targetYaw = s16(yaw_to(position, home) - ((draw >> 8) & 3) * 0x1000 + 0x1800);
        Animate(kCrouchAnim, true);
        step = 1;
    }
    ApproachAngle(&rotation[1], u16(targetYaw), 1, 0x500, 0x500);
    motionAngle[1] = rotation[1];
}

void daHopsel_c::EnterCrouch() { Animate(kCrouchAnim, true); }
void daHopsel_c::TickCrouch() {
    // Without the animation there is no end to wait for, so the state passes on at once.
    if (body.anim.IsAtEnd() || !(filesHeld & (1u << kCrouchAnim)))
        RabbitStates::ChangeState(this, kRabbitRun);
}

void daHopsel_c::EnterRun() {
    direction = 1;
    if (Player* p = ClosestPlayer(); p && nodeCount > 0) {
        PathPtr path{level_path_record(u32(this->path))};
        Vec3 behind{}, ahead{};
        // Adding nodeCount keeps the index from going negative: node 0 of 8 gives point 7.
        PathPtr::GetPoint(&path, &behind, u32((node - 1 + nodeCount) % nodeCount));
        PathPtr::GetPoint(&path, &ahead, u32((node + 1) % nodeCount));
        // The rabbit runs toward whichever neighbouring point is farther from the player.
        if (Vec3::Dist(&p->position, &behind) > Vec3::Dist(&p->position, &ahead)) direction = -1;
    }
    Animate(kHopAnim, false);
}

void daHopsel_c::TickRun() {
    Player* p = ClosestPlayer();
    // Giving up at 1200.0 while fleeing starts at 1000.0 leaves a gap, so the rabbit does not
    // flicker between running and resting at the edge.
    if (!p || Vec3::Dist(&position, &p->position) > kRunGiveUp) {
        RabbitStates::ChangeState(this, kRabbitLand);
        return;
    }
    // Frame 0 comes round with each loop of the hop animation, giving one sound per hop.
    if (body.anim.frame == 0) Sound::PlayBank3(OnWater() ? 292 : 291, &cameraPosition.x);
    if (nodeCount <= 0) return;
    PathPtr path{level_path_record(u32(this->path))};
    Vec3 to{};
    PathPtr::GetPoint(&path, &to, u32(node));
    const u16 yaw = yaw_to(position, to);
    ApproachAngle(&rotation[1], yaw, 1, 0x1000, 0x1000);
    motionAngle[1] = rotation[1];
    const fx32 step = kind == 7 ? kStepSeven : kStep;
    // The path point's height is replaced by the rabbit's own, as gravity and the ground check
    // look after y.
    const Vec3 flat_to{to.x, position.y, to.z};
    if (Vec3::HorzDist(&position, &flat_to) > step) {
        // It turns on the spot until it faces within 45 degrees of the target, then starts to
        // advance.
        if (AngleDiffAbs(rotation[1], yaw) >= 0x2000) return;
        ApproachPointXZ(&position, &flat_to, step);
        // A contact makes it jump at speed 10.0. The jumping flag prevents a second push in the
        // air until Behavior sees it land.
        if (!jumping && checker.HasContactFlag8()) {
            velocity.y = kWallJump;
            jumping = 1;
        }
        return;
    }
    // Less than one step away, the rabbit is put exactly on the point and takes the next one,
    // wrapping at both ends of the path.
    position.x = to.x;
    position.z = to.z;
    node += direction;
    if (node >= nodeCount) node = 0;
    if (node < 0) node = nodeCount - 1;
}

void daHopsel_c::EnterLand() { Animate(kLandAnim, true); }
void daHopsel_c::TickLand() {
    if (body.anim.IsAtEnd() || !(filesHeld & (1u << kLandAnim)))
        RabbitStates::ChangeState(this, kRabbitIdle);
}

void daHopsel_c::EnterCaught() {
    step = 0;
    horzSpeed = 0;
    checker.radius = kCheckerSmall;
    Animate(kCaughtAnim, false);
}

// Step 0 turns to the catcher and opens the message. Step 1 waits for the talk to end, hands out
// the key and picks the next state.
void daHopsel_c::TickCaught() {
    Player* h = catcher.get();
    if (!h) return;
    const bool owned = KeyOwned(h);
    const bool last = character_number(h) == 3;
    if (step == 0) {
        if (mode != 0) {
            StepAngleToward(&rotation[1], yaw_to(position, h->position), 0x800);
            motionAngle[1] = rotation[1];
            // The message waits until the facing is within about 3 degrees of the player.
            if (AngleDiffAbs(rotation[1], yaw_to(position, h->position)) > 0x200) return;
        }
        if (!((actorFlags & kFlagCarried) || mode == 2) || !h->CanGrab(this, false)) return;
        u32 message = 0, sound = 0;
        s32 jingle = 0;
        const bool k6 = kind == 6;
        const bool seven_stars = CountStarKeys() == 7;
        if (kind == 7) {
            message = 316;
        } else if (!owned) {
            if (last) message = k6 ? 300 : 299;
            else {
                jingle = 39;
                // The character is added to a base number: character 2 gets message 293 for kind 6
                // and 285 for the others.
                message = u32(character + (k6 ? 291 : 283));
                sound = k6 ? 353 : 355;
            }
        } else if (last) {
            message = gold ? (seven_stars ? 327 : 326) : (k6 ? 302 : 301);
        } else if (gold) {
            jingle = 39;
            message = seven_stars ? 323 : 322;
            sound = k6 ? 352 : 354;
        } else {
            jingle = 38;
            message = u32(character + (k6 ? 295 : 287));
            sound = k6 ? 353 : 355;
        }
        if (jingle) {
            Sound::DuckBgm();
            jingle_to(jingle, kMusicLow, kJingleUp, kJingleRate);
        }
        const Vec3 point = above(this, kTalkAbove);
        // On a refusal the step stays 0 and everything above is repeated next tick; the catch
        // sound waits for success.
        if (!h->StartTalk(this, message, &point, 0, 0)) return;
        step = 1;
        if (sound) Sound::PlayBank3(sound, &cameraPosition.x);
        return;
    }
    // The condition matches the cases in which CatchTalk started jingle 39.
    if (text_box_view().open && text_box_view().mode == 9 && (kind == 7 || !owned || gold))
        jingle_to(39, kMusicLow, 0, kJingleQuietRate);
    if (h->GetHoldKind() != -1) return;
    h->ReleaseHeld();
    actorFlags &= ~kFlagCaught;
    horzSpeed = 0;
    const Vec3 at = above(this, kKeyAbove);
    if (kind == 7) {
        fBase_c* key = Actor::Spawn(kProfileRabbitKey, 7, &at, rotation, area, kNoSlot);
        // The key is given this rabbit's serial id as its source. Spawn may return null, in which
        // case the rest still runs.
        if (key) static_cast<RabbitKey*>(static_cast<dActor_c*>(key))->source = s32(serialId);
        Sound::PlayBank2(10);
        catchTalkStep = 0;
        catcher = nullptr;
        RabbitStates::ChangeState(this, kRabbitFree);
        return;
    }
    // owned was read at the top of the tick, before any key is handed out here, so it still
    // describes the state at the catch.
    if (!owned || (gold && CountStarKeys() == 7)) {
        u32 param = u32(kind);
        if (gold) {
            AddStarKey();
            param = kStarKeyKind;
        }
        fBase_c* key = Actor::Spawn(kProfileRabbitKey, param, &at, nullptr, area, kNoSlot);
        if (key) static_cast<RabbitKey*>(static_cast<dActor_c*>(key))->source = s32(serialId);
        Sound::PlayBank2(10);
        catchTalkStep = 0;
        h->mStateFlags |= kMessageWait;
    } else {
        // Step 2 means CatchTalk set the wait flag for this catch; with no key to show, it is
        // lifted straight away.
        if (catchTalkStep == 2) {
            h->mStateFlags &= ~kMessageWait;
            catchTalkStep = 0;
        }
        if (!gold) {
            jingle_to(38, kJingleUp, 0, kJingleOffRate);
            Sound::RestoreBgmVolume();
        }
    }
    catcher = nullptr;
    // The count is read again because the branch above may have added a star key. If that
    // completed the set, the star talk is skipped, since entering it would add another.
    if (gold && CountStarKeys() != kStarKeyCount) {
        h->mStateFlags |= kMessageWait;
        talker = h;
        RabbitStates::ChangeState(this, kRabbitStarTalk);
    } else {
        RabbitStates::ChangeState(this, kRabbitFree);
    }
}

void daHopsel_c::EnterFree() {
    // A nonzero mode marks a rabbit that has been caught, and Behavior then keeps it out of the
    // wild states.
    mode = 1;
    actorFlags &= ~0x9000u;
    actorFlags |= 0x4000000;
    gravity = kGravity;
    checker.radius = kCheckerBig;
    Animate(kIdleAnim, false);
}

void daHopsel_c::TickFree() {
    // The turn flag makes the rabbit take the holder's facing before letting go, and the drop flag
    // just lets go. With neither, the catcher is kept only while the keep flag is set.
    if (Player* h = catcher.get()) {
        if (actorFlags & kFlagHolderTurn) {
            rotation[1] = motionAngle[1] = h->rotation[1];
            actorFlags &= ~kFlagCaught;
            catcher = nullptr;
        } else if (actorFlags & kFlagHolderDrop) {
            actorFlags &= ~kFlagCaught;
            catcher = nullptr;
        } else if (!(actorFlags & kFlagHolderKeep)) {
            catcher = nullptr;
        }
    }
    Player* p = ClosestPlayer();
    // No chat may start while the player still has a message pending from the catch.
    if (p && (p->mStateFlags & kMessageWait)) return;
    if (!(cylinder.hitFlags & kFlagTalkTouch)) return;
    auto* toucher = static_cast<Player*>(dActor_c::FindWithUniqueId(cylinder.hitOwnerId));
    if (!toucher || toucher->profileId != kPlayerProfile || !toucher->CanGrab(this, false)) return;
    talker = toucher;
    RabbitStates::ChangeState(this, kRabbitChat);
}

void daHopsel_c::EnterChat() { step = 0; }

void daHopsel_c::TickChat() {
    Player* t = talker.get();
    if (!t) {
        RabbitStates::ChangeState(this, kRabbitFree);
        return;
    }
    const bool turned = StepAngleToward(&rotation[1], yaw_to(position, t->position), 0x800) != 0;
    motionAngle[1] = rotation[1];
    const s32 hold = t->GetHoldKind();
    // The talk opens once the turn is complete and the jingle request is accepted; otherwise it is
    // tried again next tick.
    if (hold == 0 && turned && jingle_to(38, kMusicLow, kJingleUp, kJingleRate)) {
        Sound::DuckBgm();
        const Vec3 point = above(this, kChatAbove);
        t->StartTalk(this, kind == 6 ? 314 : kind == 7 ? 317 : 313, &point, 0, 0);
    }
    // Hold kinds 0 and 1 keep the chat going. Any other ends it, but the state changes only when
    // the fade back to the music is accepted.
    if (hold != 0 && hold != 1 && jingle_to(38, kJingleUp, 0, kJingleOffRate)) {
        Sound::RestoreBgmVolume();
        RabbitStates::ChangeState(this, kRabbitFree);
    }
}

void daHopsel_c::EnterStarTalk() {
    step = 0;
    // The key is added on entry, before the message opens, so each visit to this state adds
    // exactly one.
    AddStarKey();
    Animate(kIdleAnim, false);
}

void daHopsel_c::TickStarTalk() {
    Player* t = talker.get();
    if (!t) return;
    ApproachAngle(&rotation[1], yaw_to(position, t->position), 1, 0x500, 0x500);
    motionAngle[1] = rotation[1];
    // The box is read once at the top, so a message box started below is first looked at on the
    // next tick.
    const TextBoxView box = text_box_view();
    // Both ways out must take off the wait flag, or TickFree would go on refusing to chat with
    // this player.
    auto end = [&] {
        t->mStateFlags &= ~kMessageWait;
        Sound::RestoreBgmVolume();
        RabbitStates::ChangeState(this, kRabbitFree);
    };
    if (step == 0) {
        const Vec3 point = above(this, kStarTalkAbove);
        if (t->StartTalk(this, 328, &point, 0, 0)) {
            Sound::PlayBank2(10);
            step = 1;
        }
    } else if (step == 1) {
        // The answer counts only after the box has closed: 1 opens message 661 and waits for that
        // too, 2 ends here, and any other value keeps waiting.
        if (box.open) return;
        if (box.answer == 1) {
            Sound::PlayBank2(94);
            StartMessageBox(661);
            step = 2;
        } else if (box.answer == 2) {
            Sound::PlayBank2(152);
            end();
        }
    } else if (!box.open) {
        end();
    }
}

