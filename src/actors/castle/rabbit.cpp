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
#include "src/files/static_file_refs.h"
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

struct RabbitFileBand {
    StaticFileRefs<7> refs;
    RabbitFiles record;
};
}  // namespace
VX_IMAGE_BAND_OBJECT(RabbitFileBand, vx_rabbit_files, 176);

const RabbitFiles* rabbit_files() {
    RabbitFileBand& b = vx_rabbit_files;
    SharedFilePtr* r = b.refs.get({932, 933, 934, 935, 936, 937, 1106});
    b.record = {&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6]};
    return &b.record;
}

namespace {

constexpr fx32 kOne = 0x1000;
constexpr u32 kHold = 0x40000000;
enum File : u32 { kModel, kCaughtAnim, kHopAnim, kLandAnim, kCrouchAnim, kIdleAnim, kKeyModel, kFiles };
constexpr fx32 kGravity = -0x1000, kLowest = -0x1E000, kCylRadius = 0x50000, kCylHeight = 0x64000;
constexpr u32 kCylFlags = 0xB00004, kCylAttack = 0x9000;
constexpr fx32 kCheckerSmall = 0x28000, kCheckerBig = 0x78000, kScale = 0x1500;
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

s32 g_gold_counter;
daHopsel_c* g_kind_seven;

SharedFilePtr* file(u32 n) {
    const RabbitFiles* f = rabbit_files();
    if (!f) return nullptr;
    const P32<SharedFilePtr>* all[kFiles] = {&f->model, &f->caught, &f->hop, &f->landing,
                                             &f->crouch, &f->idle, &f->keyModel};
    return n < kFiles ? all[n]->get() : nullptr;
}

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
void rabbit_module_start() {
    g_gold_counter = s32(CountStarKeys());
    g_kind_seven = nullptr;
}

const ActorState* rabbit_state_row(RabbitStateId id) {
    const auto& table = RabbitStates::table;
    return id < table.bound ? &table.rows[id] : nullptr;
}

RabbitStateId daHopsel_c::StateId() const { return RabbitStateId(RabbitStates::StateOf(this)); }

void daHopsel_c::Animate(u32 n, bool hold) {
    if (!(filesHeld & (1u << n))) return;
    if (void* data = file(n) ? file(n)->data.get() : nullptr) body.ModelAnim::SetAnim(data, hold ? kHold : 0, kOne, 0);
}

bool daHopsel_c::KeyOwned(const Player* p) const {
    const u32 number = game_current_level() == kRecreationRoom ? 1 : character_number(p);
    return HasRabbitKey(u32(kind), s32(number));
}

bool daHopsel_c::OnWater() const { return checker.sphere.floor.clps.GetFlag20() == 1; }

void daHopsel_c::UpdateMatrices() {
    Matrix4x3& m = body.transform;
    Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateY(&m, rotation[1]);
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, position.y >> 3, position.z >> 3);
}

s32 daHopsel_c::InitResources(daHopsel_c* r) {
    for (u32 n = kCaughtAnim; n < kFiles; ++n) {
        SharedFilePtr* f = file(n);
        if (!f) continue;
        if (n == kKeyModel ? SharedFilePtr::LoadBMD(f) != nullptr : SharedFilePtr::LoadBCA(f) != nullptr)
            r->filesHeld |= u8(1u << n);
    }
    SharedFilePtr* model = file(kModel);
    void* data = model ? SharedFilePtr::LoadBMD(model) : nullptr;
    if (!data) return 0;
    r->filesHeld |= 1;
    if (!r->body.Model::DoSetFile(data, 1, -1)) return 0;
    r->shadow.InitCylinder();
    r->mirrorShadow.InitCylinder();

    r->path = s32(r->param & 0xFF) == 255 ? 0 : s32(r->param & 0xFF);
    r->kind = s32((r->param >> 8) & 0xF);
    r->character = s32((r->param >> 12) & 0xF) == 15 ? 0 : s32((r->param >> 12) & 0xF);
    if (r->kind != 7) {
        if (!word_has(1, kRabbitsOutBit)) return 0;
        const bool basement = (r->kind == 5 && r->character == 0) || (r->kind == 1 && r->character == 1) ||
                              (r->kind == 6 && r->character == 3);
        if (basement && !word_has(2, 0x80000)) return 0;
    }
    r->gravity = kGravity;
    r->terminalVelocity = kLowest;
    dCcAc_c::Init(&r->cylinder, r, kCylRadius, kCylHeight, kCylFlags, 0);
    r->cylinder.mask |= kCylAttack;
    dBgCh_Actr::Setup(&r->checker, r, kCheckerSmall, kCheckerSmall, 0, 0);
    r->catcher = nullptr;
    r->body.anim.speed = kOne;

    r->node = 1;
    PathPtr path{level_path_record(u32(r->path))};
    r->nodeCount = PathPtr::NumPoints(&path);
    Vec3 start{};
    if (PathPtr::GetPoint(&path, &start, 1)) r->position = start;
    r->UpdateMatrices();
    r->classVector = {kOne, kOne, kOne};

    Player* p = r->ClosestPlayer();
    if (r->kind == 7) {
        if (word_has(1, kKindSevenKeyBit)) return 0;
        r->waiting = 1;
    } else {
        if (!p) return 0;
        if (game_current_level() != kRecreationRoom && s32(p->mCharacter) != r->character) return 0;
    }
    r->skin = r->kind == 7 || r->character == 3 ? 0 : r->character + 1;
    if (r->kind != 7 && r->KeyOwned(p) && g_gold_counter < s32(kStarKeyCount)) {
        const u32 draw = RandomStep(&game_random_word()) >> 8;
        const u32 number = game_current_level() == kRecreationRoom ? 1 : character_number(p);
        const u32 stars = NumStars();
        bool becomes = false;
        if (stars >= 81) becomes = number == 3 ? (draw & 0xF) == 0 : (draw & 7) == 0;
        else if (stars >= 40) becomes = number == 3 ? (draw & 0x1F) == 0 : (draw & 0xF) == 0;
        if (becomes) {
            r->skin = 5;
            r->gold = 1;
            ++g_gold_counter;
        }
    }
    if (mirror_room(r)) r->actorFlags = kMirrorFlags;
    r->skinFrame = Model_FirstTextureFrame(&r->body) + r->skin * 2;
    RabbitStates::ChangeState(r, kRabbitIdle);
    return 1;
}

s32 daHopsel_c::CleanupResources(daHopsel_c* r) {
    for (u32 n = 0; n < kFiles; ++n)
        if ((r->filesHeld & (1u << n)) && file(n)) SharedFilePtr::Release(file(n));
    r->filesHeld = 0;
    if (g_kind_seven == r) g_kind_seven = nullptr;
    return 1;
}

s32 daHopsel_c::OnDinnetTryEat(daHopsel_c* r, Player*) { return (r->actorFlags & kEnemyHeld) == 0 ? 7 : 0; }

// ---- The frame ----

void daHopsel_c::CatchTalk() {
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
            jingle = 38;
            message = kind == 6 ? 298 : 290;
            sound = kind == 6 ? 352 : 354;
        }
        jingle_to(jingle, kMusicLow, kJingleUp, kJingleRate);
        if (h->StartTalk(this, message, nullptr, 0, 0)) {
            Sound::PlayBank3(sound, &cameraPosition.x);
            catchTalkStep = 1;
        }
    } else if (h->GetHoldKind() == -1) {
        h->ReleaseHeld();
        catchTalkStep = 2;
        h->mStateFlags |= kMessageWait;
    }
}

s32 daHopsel_c::Behavior(daHopsel_c* r) {
    if (game_current_level() == kRecreationRoom) {
        Player* p = r->ClosestPlayer();
        if (!p) return 1;
        if (!word_has(2, 0x20000) || s32(p->mCharacter) != r->character) {
            r->waiting = 1;
            return 1;
        }
        r->waiting = 0;
    } else if (r->waiting) {
        if (word_has(2, 0x20000)) r->waiting = 0;
        return 1;
    }
    if (r->kind == 7 && !word_has(1, kKindSevenKeyBit)) g_kind_seven = r;
    if (r->gold)
        r->sparkle = dPa_c::SpawnOrMove(r->sparkle, kSparkle, r->position.x, r->position.y + kSparkleAbove,
                                        r->position.z, nullptr, nullptr);
    r->CatchTalk();
    const s32 held = r->StepHeld(&r->checker);
    if (held == 1 || held == 2) {
        dCc_c::ClearHits(&r->cylinder);
        r->UpdateMatrices();
        r->mode = 2;
        RabbitStates::ChangeState(r, kRabbitCaught);
        r->Animate(kIdleAnim, false);
        if (!r->catcher.get()) r->catcher = r->ClosestPlayer();
        return 1;
    }
    const RabbitStateId id = r->StateId();
    if (r->mode != 0 && id != kRabbitCaught && id != kRabbitStarTalk && id != kRabbitFree && id != kRabbitChat) {
        RabbitStates::ChangeState(r, kRabbitCaught);
        r->Animate(kIdleAnim, false);
        r->horzSpeed = 0;
    }
    DecIfAbove0_Short(&r->deathTimer);
    if (r->state.get()) RabbitStates::TickState(r);
    r->body.anim.Advance();

    const bool carried = r->actorFlags & kFlagCarried;
    if (carried) {
        Player* h = r->catcher.get();
        if (h && h->mGroundY != 0) {
            const u32 i = Player_IsPlayingCarryAnim(h) ? 1 : 0;
            const u32 n = character_number(h) == 2 ? i + 2 : i;
            if (Matrix4x3* m = dEnemyBase_c::AttachToHand(r, h, &kHandOffsets[n])) r->body.transform = *m;
            Mtx43::LoadTranslation(&r->shadowMatrix, r->position.x >> 3, (r->position.y - kCarriedShadow) >> 3,
                                   r->position.z >> 3);
        }
    } else {
        r->UpdateMatrices();
    }
    if (mirror_room(r)) {
        const Vec3 at{kMirrorPlane, r->position.y, r->position.z};
        const fx32 d = Vec3::HorzDist(&r->position, &at);
        const Vec3 ahead{0, 0, d};
        Vec3 image{};
        Vec3::RotateYAdd(&image, &at, yaw_to(r->position, at), &ahead);
        Mtx43::LoadTranslation(&r->mirrorShadowMatrix, image.x >> 3, r->position.y >> 3, image.z >> 3);
        dActor_c::UpdateShadow(r, &r->mirrorShadow, &r->mirrorShadowMatrix, kMirrorShadowA, kMirrorShadowB, 15);
    }
    if (carried) return 1;
    if (!(r->StateId() == kRabbitCaught && r->mode == 0)) r->Move(nullptr);
    for (int i = 0; i < 3; ++i) r->rotation[i] = r->motionAngle[i];
    r->UpdateBgCheck(&r->checker, 0);
    if (r->jumping && r->checker.IsOnGround() && r->velocity.y <= 0) r->jumping = 0;
    if (r->StateId() != kRabbitCaught) {
        if (r->cylinder.hitFlags & kFlagTouched) {
            auto* p = static_cast<Player*>(dActor_c::FindWithUniqueId(r->cylinder.hitOwnerId));
            if (p && p->profileId == kPlayerProfile && Player_TryBeginTalk(p, r)) {
                r->actorFlags |= kFlagCaught;
                r->catcher = p;
                RabbitStates::ChangeState(r, r->mode == 0 ? kRabbitCaught : kRabbitFree);
            }
        }
        if (r->StateId() != kRabbitCaught) {
            dCc_c::ClearHits(&r->cylinder);
            dCc_c::Register(&r->cylinder);
        }
    }
    return 1;
}

s32 daHopsel_c::Render(daHopsel_c* r) {
    if (r->waiting || (r->actorFlags & kFlagHidden) || !(r->filesHeld & 1)) return 1;
    r->classVector = {kScale, kScale, kScale};
    Model_SetTextureFrame(&r->body, r->skinFrame);
    r->body.ModelAnim::Render(&r->classVector.x);
    return 1;
}

// ---- The states ----

void daHopsel_c::EnterIdle(daHopsel_c* r) {
    r->Animate(kIdleAnim, false);
    r->home = r->position;
    r->deathTimer = 0;
    r->step = 0;
}

void daHopsel_c::TickIdle(daHopsel_c* r) {
    Player* p = r->ClosestPlayer();
    if (!p) return;
    if (r->OnWater())
        r->splash = dPa_c::SpawnOrMove(r->splash, kSurfaceEffect, r->position.x, r->groundHeight + kSurfaceAbove,
                                       r->position.z, nullptr, nullptr);
    const fx32 d = Vec3::HorzDist(&r->position, &p->position);
    const bool stays_below = (r->kind == 1 || r->kind == 7 || (r->kind == 4 && (r->character == 1 || r->character == 3))) &&
                             p->position.y >= r->position.y + kAboveSafe;
    if (d < (r->kind == 7 ? kFleeNearSeven : kFleeNear) && !stays_below) {
        r->horzSpeed = 0;
        RabbitStates::ChangeState(r, kRabbitCrouch);
        return;
    }
    const u32 draw = RandomStep(&game_random_word());
    if (r->kind == 1 && d < kTurnAwayNear) {
        r->targetYaw = s16(yaw_to(r->position, p->position) - 0x8000);
        r->deathTimer = 30;
    }
    if (r->body.anim.IsAtEnd()) {
        if (r->step == 1) {
            r->horzSpeed = kHopSpeed;
            r->Animate(kHopAnim, true);
            r->step = 2;
        } else if (r->step == 2) {
            r->Animate(kLandAnim, true);
            r->horzSpeed = 0;
            r->step = 3;
        } else if (r->step == 3) {
            r->deathTimer = u16(((draw >> 8) & 31) + 30);
            r->Animate(kIdleAnim, false);
            r->step = 0;
        }
    }
    if (r->step == 0 && r->deathTimer == 0) {
        r->targetYaw = s16(yaw_to(r->position, r->home) - ((draw >> 8) & 3) * 0x1000 + 0x1800);
        r->Animate(kCrouchAnim, true);
        r->step = 1;
    }
    ApproachAngle(&r->rotation[1], u16(r->targetYaw), 1, 0x500, 0x500);
    r->motionAngle[1] = r->rotation[1];
}

void daHopsel_c::EnterCrouch(daHopsel_c* r) { r->Animate(kCrouchAnim, true); }
void daHopsel_c::TickCrouch(daHopsel_c* r) {
    if (r->body.anim.IsAtEnd() || !(r->filesHeld & (1u << kCrouchAnim)))
        RabbitStates::ChangeState(r, kRabbitRun);
}

void daHopsel_c::EnterRun(daHopsel_c* r) {
    r->direction = 1;
    if (Player* p = r->ClosestPlayer(); p && r->nodeCount > 0) {
        PathPtr path{level_path_record(u32(r->path))};
        Vec3 behind{}, ahead{};
        PathPtr::GetPoint(&path, &behind, u32((r->node - 1 + r->nodeCount) % r->nodeCount));
        PathPtr::GetPoint(&path, &ahead, u32((r->node + 1) % r->nodeCount));
        if (Vec3::Dist(&p->position, &behind) > Vec3::Dist(&p->position, &ahead)) r->direction = -1;
    }
    r->Animate(kHopAnim, false);
}

void daHopsel_c::TickRun(daHopsel_c* r) {
    Player* p = r->ClosestPlayer();
    if (!p || Vec3::Dist(&r->position, &p->position) > kRunGiveUp) {
        RabbitStates::ChangeState(r, kRabbitLand);
        return;
    }
    if (r->body.anim.frame == 0) Sound::PlayBank3(r->OnWater() ? 292 : 291, &r->cameraPosition.x);
    if (r->nodeCount <= 0) return;
    PathPtr path{level_path_record(u32(r->path))};
    Vec3 to{};
    PathPtr::GetPoint(&path, &to, u32(r->node));
    const u16 yaw = yaw_to(r->position, to);
    ApproachAngle(&r->rotation[1], yaw, 1, 0x1000, 0x1000);
    r->motionAngle[1] = r->rotation[1];
    const fx32 step = r->kind == 7 ? kStepSeven : kStep;
    const Vec3 flat_to{to.x, r->position.y, to.z};
    if (Vec3::HorzDist(&r->position, &flat_to) > step) {
        if (AngleDiffAbs(r->rotation[1], yaw) >= 0x2000) return;
        ApproachPointXZ(&r->position, &flat_to, step);
        if (!r->jumping && r->checker.HasContactFlag8()) {
            r->velocity.y = kWallJump;
            r->jumping = 1;
        }
        return;
    }
    r->position.x = to.x;
    r->position.z = to.z;
    r->node += r->direction;
    if (r->node >= r->nodeCount) r->node = 0;
    if (r->node < 0) r->node = r->nodeCount - 1;
}

void daHopsel_c::EnterLand(daHopsel_c* r) { r->Animate(kLandAnim, true); }
void daHopsel_c::TickLand(daHopsel_c* r) {
    if (r->body.anim.IsAtEnd() || !(r->filesHeld & (1u << kLandAnim)))
        RabbitStates::ChangeState(r, kRabbitIdle);
}

void daHopsel_c::EnterCaught(daHopsel_c* r) {
    r->step = 0;
    r->horzSpeed = 0;
    r->checker.radius = kCheckerSmall;
    r->Animate(kCaughtAnim, false);
}

void daHopsel_c::TickCaught(daHopsel_c* r) {
    Player* h = r->catcher.get();
    if (!h) return;
    const bool owned = r->KeyOwned(h);
    const bool last = character_number(h) == 3;
    if (r->step == 0) {
        if (r->mode != 0) {
            StepAngleToward(&r->rotation[1], yaw_to(r->position, h->position), 0x800);
            r->motionAngle[1] = r->rotation[1];
            if (AngleDiffAbs(r->rotation[1], yaw_to(r->position, h->position)) > 0x200) return;
        }
        if (!((r->actorFlags & kFlagCarried) || r->mode == 2) || !h->CanGrab(r, false)) return;
        u32 message = 0, sound = 0;
        s32 jingle = 0;
        const bool k6 = r->kind == 6;
        const bool seven_stars = CountStarKeys() == 7;
        if (r->kind == 7) {
            message = 316;
        } else if (!owned) {
            if (last) message = k6 ? 300 : 299;
            else {
                jingle = 39;
                message = u32(r->character + (k6 ? 291 : 283));
                sound = k6 ? 353 : 355;
            }
        } else if (last) {
            message = r->gold ? (seven_stars ? 327 : 326) : (k6 ? 302 : 301);
        } else if (r->gold) {
            jingle = 39;
            message = seven_stars ? 323 : 322;
            sound = k6 ? 352 : 354;
        } else {
            jingle = 38;
            message = u32(r->character + (k6 ? 295 : 287));
            sound = k6 ? 353 : 355;
        }
        if (jingle) {
            Sound::DuckBgm();
            jingle_to(jingle, kMusicLow, kJingleUp, kJingleRate);
        }
        const Vec3 point = above(r, kTalkAbove);
        if (!h->StartTalk(r, message, &point, 0, 0)) return;
        r->step = 1;
        if (sound) Sound::PlayBank3(sound, &r->cameraPosition.x);
        return;
    }
    if (text_box_view().open && text_box_view().mode == 9 && (r->kind == 7 || !owned || r->gold))
        jingle_to(39, kMusicLow, 0, kJingleQuietRate);
    if (h->GetHoldKind() != -1) return;
    h->ReleaseHeld();
    r->actorFlags &= ~kFlagCaught;
    r->horzSpeed = 0;
    const Vec3 at = above(r, kKeyAbove);
    if (r->kind == 7) {
        fBase_c* key = Actor::Spawn(kProfileRabbitKey, 7, &at, r->rotation, r->area, kNoSlot);
        if (key) static_cast<RabbitKey*>(static_cast<dActor_c*>(key))->source = s32(r->serialId);
        Sound::PlayBank2(10);
        r->catchTalkStep = 0;
        r->catcher = nullptr;
        RabbitStates::ChangeState(r, kRabbitFree);
        return;
    }
    if (!owned || (r->gold && CountStarKeys() == 7)) {
        u32 param = u32(r->kind);
        if (r->gold) {
            AddStarKey();
            param = kStarKeyKind;
        }
        fBase_c* key = Actor::Spawn(kProfileRabbitKey, param, &at, nullptr, r->area, kNoSlot);
        if (key) static_cast<RabbitKey*>(static_cast<dActor_c*>(key))->source = s32(r->serialId);
        Sound::PlayBank2(10);
        r->catchTalkStep = 0;
        h->mStateFlags |= kMessageWait;
    } else {
        if (r->catchTalkStep == 2) {
            h->mStateFlags &= ~kMessageWait;
            r->catchTalkStep = 0;
        }
        if (!r->gold) {
            jingle_to(38, kJingleUp, 0, kJingleOffRate);
            Sound::RestoreBgmVolume();
        }
    }
    r->catcher = nullptr;
    if (r->gold && CountStarKeys() != kStarKeyCount) {
        h->mStateFlags |= kMessageWait;
        r->talker = h;
        RabbitStates::ChangeState(r, kRabbitStarTalk);
    } else {
        RabbitStates::ChangeState(r, kRabbitFree);
    }
}

void daHopsel_c::EnterFree(daHopsel_c* r) {
    r->mode = 1;
    r->actorFlags &= ~0x9000u;
    r->actorFlags |= 0x4000000;
    r->gravity = kGravity;
    r->checker.radius = kCheckerBig;
    r->Animate(kIdleAnim, false);
}

void daHopsel_c::TickFree(daHopsel_c* r) {
    if (Player* h = r->catcher.get()) {
        if (r->actorFlags & kFlagHolderTurn) {
            r->rotation[1] = r->motionAngle[1] = h->rotation[1];
            r->actorFlags &= ~kFlagCaught;
            r->catcher = nullptr;
        } else if (r->actorFlags & kFlagHolderDrop) {
            r->actorFlags &= ~kFlagCaught;
            r->catcher = nullptr;
        } else if (!(r->actorFlags & kFlagHolderKeep)) {
            r->catcher = nullptr;
        }
    }
    Player* p = r->ClosestPlayer();
    if (p && (p->mStateFlags & kMessageWait)) return;
    if (!(r->cylinder.hitFlags & kFlagTalkTouch)) return;
    auto* toucher = static_cast<Player*>(dActor_c::FindWithUniqueId(r->cylinder.hitOwnerId));
    if (!toucher || toucher->profileId != kPlayerProfile || !toucher->CanGrab(r, false)) return;
    r->talker = toucher;
    RabbitStates::ChangeState(r, kRabbitChat);
}

void daHopsel_c::EnterChat(daHopsel_c* r) { r->step = 0; }

void daHopsel_c::TickChat(daHopsel_c* r) {
    Player* t = r->talker.get();
    if (!t) {
        RabbitStates::ChangeState(r, kRabbitFree);
        return;
    }
    const bool turned = StepAngleToward(&r->rotation[1], yaw_to(r->position, t->position), 0x800) != 0;
    r->motionAngle[1] = r->rotation[1];
    const s32 hold = t->GetHoldKind();
    if (hold == 0 && turned && jingle_to(38, kMusicLow, kJingleUp, kJingleRate)) {
        Sound::DuckBgm();
        const Vec3 point = above(r, kChatAbove);
        t->StartTalk(r, r->kind == 6 ? 314 : r->kind == 7 ? 317 : 313, &point, 0, 0);
    }
    if (hold != 0 && hold != 1 && jingle_to(38, kJingleUp, 0, kJingleOffRate)) {
        Sound::RestoreBgmVolume();
        RabbitStates::ChangeState(r, kRabbitFree);
    }
}

void daHopsel_c::EnterStarTalk(daHopsel_c* r) {
    r->step = 0;
    AddStarKey();
    r->Animate(kIdleAnim, false);
}

void daHopsel_c::TickStarTalk(daHopsel_c* r) {
    Player* t = r->talker.get();
    if (!t) return;
    ApproachAngle(&r->rotation[1], yaw_to(r->position, t->position), 1, 0x500, 0x500);
    r->motionAngle[1] = r->rotation[1];
    const TextBoxView box = text_box_view();
    auto end = [&] {
        t->mStateFlags &= ~kMessageWait;
        Sound::RestoreBgmVolume();
        RabbitStates::ChangeState(r, kRabbitFree);
    };
    if (r->step == 0) {
        const Vec3 point = above(r, kStarTalkAbove);
        if (t->StartTalk(r, 328, &point, 0, 0)) {
            Sound::PlayBank2(10);
            r->step = 1;
        }
    } else if (r->step == 1) {
        if (box.open) return;
        if (box.answer == 1) {
            Sound::PlayBank2(94);
            StartMessageBox(661);
            r->step = 2;
        } else if (box.answer == 2) {
            Sound::PlayBank2(152);
            end();
        }
    } else if (!box.open) {
        end();
    }
}

