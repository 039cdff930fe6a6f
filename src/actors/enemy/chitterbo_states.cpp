// The monkey's talk, carry and return states: grabbed by a player to talk
// (the thief takes or gives back the cap, the star keeper asks whether to
// lead the way), held in a player's hands, flying after a throw or a hit and
// walking back home.

#include "src/actors/enemy/chitterbo.h"

#include "hal/sdat/sound_game_services.h"
#include "hosting/message/message_services.h"
#include "src/actors/common/pello_cap.h"
#include "src/actors/enemy/chitterbo_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/camera/camera.h"
#include "src/collision/bgw.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/player/player.h"

namespace {

constexpr fx32 kHomeRadius = 0x514000, kHomeDrop = 0x12C000;  // 1300.0, 300.0
constexpr fx32 kTalkReach = 0x64000, kTalkRise = 0x64000;   // 100.0 each
constexpr fx32 kProbeRise = 0x32000;                        // 50.0
constexpr u8 kWait = 60;
constexpr u32 kTakeCapMessage = 190, kGiveCapMessage = 191, kLeadMessage = 192, kHeldStarMessage = 193,
              kHeldCapMessage = 194, kHeldNoCapMessage = 195;
constexpr u32 kEndRestoreMusic = 2, kEndResume = 0;
constexpr s32 kHoldKindEnded = -1;
constexpr u32 kNoOwner = 0xFFFFFFFFu;
constexpr u32 kCapAtHome = 2, kCapGivenBack = 5;
constexpr u16 kNoRotation[3] = {0, 0, 0};
constexpr u16 kNoSpawnSlot = 0xFFFF;

s32 mul12(s32 a, s32 b) { return static_cast<s32>((static_cast<s64>(a) * b) >> 12); }

Player* talker_of(daMky_c* m) { return m->talker.get(); }

// A talk of the talker with the monkey; when it starts the monkey chatters.
bool talk(daMky_c* m, Player* t, u32 message, const Vec3* point, u32 end_mode) {
    if (!t->StartTalk(m, message, point, 0, end_mode)) return false;
    Sound::PlayBank3(kMonkeyTalkSound, &m->position.x);
    return true;
}

bool talk_ended(const Player* t) { return t->GetHoldKind() == kHoldKindEnded; }
u8 answer() { return message_box_state().answer; }

void face_talker(daMky_c* m, const Player* t) { m->rotation[1] = m->motionAngle[1] = t->rotation[1]; }

void end_frame(daMky_c* m) {
    Chitterbo_AdvanceTexture(m);
    dCc_c::ClearHits(&m->cylinder);
}

daObjPelloCap_c* kept_cap(const daMky_c* m) {
    if (!m->keptCap) return nullptr;
    dActor_c* a = dActor_c::FindWithUniqueId(m->keptCap);
    return a && a->profileId == kMonkeyCapProfile ? static_cast<daObjPelloCap_c*>(a) : nullptr;
}

dActor_c* spawn_cap(const daMky_c* m, s32 character, u32 kind, const Vec3* at) {
    return static_cast<dActor_c*>(
        Actor::Spawn(kMonkeyCapProfile, u32(character) * 256 + kind, at, kNoRotation, m->area, kNoSpawnSlot));
}

bool held(const daMky_c* m) { return m->actorFlags & kEnemyHeld; }
bool free_of_hands(const daMky_c* m) { return !(m->actorFlags & (kEnemyHeld | kEnemyGrabbed)); }
bool thrown(const daMky_c* m) { return m->actorFlags & kEnemyThrown; }
// Still grabbed by the talker: of the flags 0x2000 and 0x100 only the carry.
bool grabbed_to_talk(const daMky_c* m) { return (m->actorFlags & 0x2100) == kMonkeyCarried; }

// The floor of the last check belongs to no actor (the stage's own mesh).
bool stage_floor(const daMky_c* m) { return m->checker.sphere.floor.ownerId == kNoOwner; }

void change(daMky_c* m, s32 state) { Chitterbo_ChangeState(m, state); }

}  // namespace

bool daMky_c::AtHome() const {
    return Vec3::Dist(&position, &home) < kHomeRadius && position.y > home.y - kHomeDrop;
}

Vec3 daMky_c::TalkPoint(const Player* t) const {
    const Camera* c = as_game_camera(game_current_camera());
    const u16 yaw = c ? static_cast<u16>(Vec3_HorzAngle(&t->position, &c->mEye)) : t->rotation[1];
    return {t->position.x + mul12(kTalkReach, sin_of(yaw)), position.y + kTalkRise,
            t->position.z + mul12(kTalkReach, cos_of(yaw))};
}

// ---- State 3: the thief grabbed to talk ----

void daMky_c::TickGrabbedThief() {
    Player* t = talker_of(this);
    if (!t) return end_frame(this);
    face_talker(this, t);
    switch (step) {
        case 0:
            if (capFlag) {
                talkerOwnCharacter = t->CurrentCharacter() == t->mCharacter;
                if (talkerOwnCharacter) Player_SetPresenceBit();
                else t->mCapLost = 1;
                const s32 character = t->CurrentCharacter() & 7;
                dActor_c* cap = spawn_cap(this, character, kCapAtHome, &position);
                keptCap = cap ? cap->serialId : 0;
                keptCharacter = character;
            } else if (talkerOwnCharacter) {
                Sound::PlayBank2(kMonkeyCapBackSound);
            }
            step = 1;
            [[fallthrough]];
        case 1: {
            const Vec3 point = TalkPoint(t);
            if (talk(this, t, capFlag ? kTakeCapMessage : kGiveCapMessage, &point, kEndRestoreMusic)) step = 2;
            break;
        }
        case 2:
            if (talk_ended(t)) {
                // With the cap the talker must let go for good: the link
                // flag is off for the call and on again after it.
                if (capFlag) actorFlags &= ~kMonkeyKeepLinked;
                t->ReleaseHeld();
                if (capFlag) actorFlags |= kMonkeyKeepLinked;
                step = 3;
            }
            break;
        case 3:
            if (actorFlags & kMonkeyCarried) break;
            if (capFlag) {
                if (!talkerOwnCharacter) t->BeginCharacterChange(t->mCharacter, 0);
                returnState = 1;
                change(this, 2);
            } else {
                if (daObjPelloCap_c* cap = kept_cap(this)) {
                    cap->holder = nullptr;
                    cap->position = t->position;
                }
                keptCap = 0;
                change(this, 10);
            }
            talker = nullptr;
            break;
        case 4:
            if (!Player_IsBusy(t)) {
                capFlag = !capFlag;
                step = 0;
                break;
            }
            [[fallthrough]];
        default:
            if (!grabbed_to_talk(this)) {
                change(this, 10);
                talker = nullptr;
            }
            break;
    }
    end_frame(this);
}

// ---- State 4: the star keeper grabbed to talk ----

void daMky_c::TickGrabbedStar() {
    Player* t = talker_of(this);
    if (!t) return end_frame(this);
    face_talker(this, t);
    if (waitTimer) --waitTimer;
    if (!grabbed_to_talk(this)) {
        dBgCh_Lin probe;
        const Vec3 from{t->position.x, t->position.y + kProbeRise, t->position.z};
        dBgCh_Lin::SetLine(&probe, &from, &position, this);
        if (dBgCh_Lin::Check(&probe)) dBgCh_Lin::GetHitPos(&probe, &position);
        change(this, AtHome() ? 1 : 9);
        talker = nullptr;
        return;
    }
    switch (step) {
        case 0:
            waitTimer = kWait;
            if (AtHome() && t->CanGrab(this, true)) {
                const Vec3 point = TalkPoint(t);
                talk(this, t, kLeadMessage, &point, kEndRestoreMusic);
                step = 1;
            }
            break;
        case 1:
            if (!talk_ended(t)) break;
            if (answer() == 1) {
                t->ReleaseHeld();
                change(this, 8);
            } else if (answer() == 2) {
                step = 2;
            }
            break;
        default:
            if (!waitTimer) step = 0;
            break;
    }
    end_frame(this);
}

// ---- State 5: the thief held ----

void daMky_c::TickHeldThief() {
    Player* t = talker_of(this);
    if (!t) return;
    if (held(this)) position = t->position;
    switch (step) {
        case 0:
            if (held(this)) {
                if (capFlag)
                    if (daObjPelloCap_c* cap = kept_cap(this)) {
                        cap->actorFlags |= kEnemyHeld;
                        cap->holder = t;
                    }
                step = 1;
            } else if (free_of_hands(this)) {
                talker = nullptr;
                change(this, returnState);
            }
            break;
        case 1:
            if (thrown(this)) {
                change(this, 7);
                break;
            }
            if (talk(this, t, capFlag ? kHeldCapMessage : kHeldNoCapMessage, nullptr, kEndResume)) step = 2;
            break;
        case 2:
            if (talk_ended(t)) {
                t->ReleaseHeld();
                step = 3;
            }
            break;
        default:
            if (!thrown(this)) break;
            if (capFlag) {
                spawn_cap(this, keptCharacter, kCapGivenBack, &t->position);
                if (daObjPelloCap_c* cap = kept_cap(this)) cap->MarkForDestruction();
                keptCap = 0;
                capFlag = 0;
                returnState = 10;
            }
            change(this, 7);
            break;
    }
}

// ---- State 6: the star keeper held ----

void daMky_c::TickHeldStar() {
    Player* t = talker_of(this);
    if (!t) return;
    if (waitTimer) --waitTimer;
    if (held(this)) position = t->position;
    if (thrown(this)) {
        returnState = 1;
        change(this, 7);
        return;
    }
    switch (step) {
        case 0:
            if (held(this)) {
                step = 1;
            } else if (free_of_hands(this)) {
                talker = nullptr;
                change(this, returnState);
            }
            break;
        case 1:
            waitTimer = kWait;
            if (AtHome()) {
                talk(this, t, kHeldStarMessage, nullptr, kEndResume);
                step = 2;
            }
            break;
        case 2:
            if (!talk_ended(t)) break;
            if (answer() == 1) {
                t->ReleaseHeld();
                returnState = 8;
                change(this, 7);
            } else if (answer() == 2) {
                step = 3;
            }
            break;
        default:
            if (!waitTimer) step = 1;
            break;
    }
}

// ---- State 7: flying after a throw or a hit ----

void daMky_c::TickFlying() {
    Chitterbo_AdvanceTexture(this);
    Move(nullptr);
    const u32 wall = ActorGroundCheck(this, &checker, 0, nullptr, nullptr);
    if (wall || checker.IsOnGround()) {
        velocity.y = 0;
        if (profileId == kChitterboThief) change(this, stage_floor(this) ? returnState : 9);
        else change(this, AtHome() ? returnState : 9);
    }
    Chitterbo_ContactStep(this);
    dCc_c::ClearHits(&cylinder);
}

// ---- State 9: walking back ----

void daMky_c::TickWalkingBack() {
    Chitterbo_AnimStep(this);
    Chitterbo_AdvanceTexture(this);
    Move(nullptr);
    bool checked = false;
    if (!(actorFlags & kMonkeyNoGroundCheck)) {
        const int kind = profileId == kChitterboThief && stateNumber != 9 ? 1 : 0;
        ActorGroundCheck(this, &checker, kind, nullptr, nullptr);
        checked = true;
    }
    Chitterbo_ContactStep(this);
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    if (profileId == kChitterboStar) {
        if (AtHome()) change(this, 1);
    } else if (checked && checker.IsOnGround() && (stage_floor(this) || !checker.sphere.floor.mesh)) {
        change(this, 0);
    }
}
