// The mushroom person: the head turn and the fade, the worn cap, the talk
// and what it hands over after it.
#include "src/actors/castle/sporr.h"

#include "hosting/states/actor_state_ex.h"

#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/common/pello_cap.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/collision/bg_check.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/models/bmd.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

using SporrStates = Sporr_row::states;

constexpr fx32 kCylRadius = 0x78000, kCylHeight = 0x8C000, kProbeAbove = 0x14000;
constexpr u32 kCylFlags = 0x4200004, kTalkTouch = 0x8000000;
constexpr fx32 kAimAbove = 0x1E000, kFadeNear = 0x190000, kLookFar50 = 0x1F4000, kLookFar = 0xFA000;
constexpr u16 kLookCone = 0x3000, kBodyTurn50 = 0x100, kHeadYawStep = 0x250, kHeadPitchStep = 0x100;
constexpr u16 kTalkTurn = 0x800, kCapTilt = u16(-0x1000);
constexpr fx32 kHeadAbove = 0x4000, kCapBack = -2560, kShadowDrop = 0x8000, kShadowA = 0x50000, kShadowB = 0x64000;
constexpr fx32 kTalkLookAbove = 0x46000, kStarAbove = 0xC8000;
constexpr u8 kFadeStep = 6, kShadowOpacity = 15;
constexpr s8 kRecreationRoom = 50;
constexpr u16 kProfileCap = 269, kProfileSoundObject = 359, kNoSlot = 0xFFFF;
// Without the game data's head node, a node past any model's: no head turn.
constexpr u32 kNoHeadNode = 0xFFFF;
constexpr u32 kCapWorn = 13, kCapHandedOver = 0x13, kStarGiven = 0x20, kMetBit = 0x40000000;
constexpr s32 kJingle = 37, kJingleMusic = 20, kJingleUp = 127, kJingleRate = 0x15666, kJingleOffRate = 0x7222;
// The position in this array becomes thresholdIndex, and so the row of the star threshold table: a
// message base of 2807 selects row 1.
constexpr u16 kThresholdBases[3] = {2805, 2807, 2809};
enum File : u8 { kModelHeld = 1, kIdleHeld = 2, kTalkHeld = 4, kCapHeld = 8 };

SharedFilePtr* file(u32 n) { return UnitModule<Sporr_row>::use(n); }

// Leaves the current animation running when the file was not taken at set-up, so a failed
// animation load costs only the change of pose.
void set_anim(Sporr* s, u32 n, u8 held) {
    if (!(s->filesHeld & held)) return;
    if (void* data = file(n) ? file(n)->data.get() : nullptr) s->body.ModelAnim::SetAnim(data, 0, 0x1000, 0);
}

s16 approach(s16 value, s16 target, s16 step) {
    ApproachLinearShort(&value, target, step);
    return value;
}

// The remaining distance is compared before stepping, so the value lands on the target and cannot
// wrap past 0 or 255. With step 6, 252 toward 255 has 3 left and returns 255.
u8 step_byte_toward(u8 value, u8 target, u8 step) {
    if (value < target) return u8(target - value < step ? target : value + step);
    if (value > target) return u8(value - target < step ? target : value - step);
    return value;
}

// An index past the table, or a missing table, gives 0, a threshold that any star count meets.
u8 star_threshold(u8 index) {
    const DataTable<const u8> t = data_table<const u8>("castle.sporr.star_thresholds");
    return index < t.count ? t.rows[index] : 0;
}

// Evaluated afresh when a talk ends, so stars gained since the actor was created count. A star
// already collected in this level is not offered again.
bool star_open(const Sporr* s) {
    return s->star != kSporrNoStar && !SaveData::IsStarCollectedHere(s->star) && NumStars() >= star_threshold(s->thresholdIndex);
}

// Resolves the cap from its id on each call instead of keeping a pointer, because the cap is a
// separate actor that can go away on its own. Id 0 means no cap, and the profile test rejects any
// other kind of actor found under the id.
daObjPelloCap_c* living_cap(const Sporr* s) {
    if (!s->cap) return nullptr;
    dActor_c* a = dActor_c::FindWithUniqueId(s->cap);
    if (!a || a->shouldBeKilled || a->state == kProcessDying || a->profileId != kProfileCap) return nullptr;
    return static_cast<daObjPelloCap_c*>(a);
}

// The model's node count (its file's bone count).
u32 node_count(const Model* m) {
    // A model without a file counts 0 nodes, so no head index passes the range test in
    // BuildMatrices.
    const auto* h = reinterpret_cast<const BmdHeader*>(m->data.file.get());
    return h ? h->bone_count : 0;
}

Vec3 above(const dActor_c* a, fx32 dy) { return {a->position.x, a->position.y + dy, a->position.z}; }

// Takes the three cap files together or, with a shorter table, none. kCapHeld records this so that
// release_cap_files gives back just what was taken.
void preload_cap_files(Sporr* s) {
    const DataTable<SharedFilePtr> caps = data_table<SharedFilePtr>("enemy.cap_model_files");
    if (caps.count < 3) return;
    for (u32 n = 0; n < 3; ++n) SharedFilePtr::LoadBMD(&caps[n]);
    s->filesHeld |= kCapHeld;
}

void release_cap_files(Sporr* s) {
    if (!(s->filesHeld & kCapHeld)) return;
    const DataTable<SharedFilePtr> caps = data_table<SharedFilePtr>("enemy.cap_model_files");
    for (u32 n = 0; n < 3 && n < caps.count; ++n) SharedFilePtr::Release(&caps[n]);
    s->filesHeld &= u8(~kCapHeld);
}

}  // namespace

// Character 2 tests 0x20000000. Character 3 must be turned away first: its shift would give
// 0x40000000, which is kMetBit in the same save word and has nothing to do with caps.
bool CapUnlockedForCurrentCharacter() {
    const int character = game_current_character_byte();
    if (character == 3 || game_level_words().versus_mode == 1) return false;
    const u32* w = save_flag_word(1);
    return w && (*w & (0x8000000u << character));
}

// The two animations are optional, but without the model the set-up fails. Each held bit is set as
// soon as its file is taken, so CleanupResources can release a partial set.
s32 Sporr::InitResources() {
    if (SharedFilePtr* f = file(1); f && SharedFilePtr::LoadBCA(f)) filesHeld |= kIdleHeld;
    if (SharedFilePtr* f = file(2); f && SharedFilePtr::LoadBCA(f)) filesHeld |= kTalkHeld;
    SharedFilePtr* model = file(0);
    void* data = model ? SharedFilePtr::LoadBMD(model) : nullptr;
    if (!data) return 0;
    filesHeld |= kModelHeld;
    if (!body.Model::DoSetFile(data, 1, -1)) return 0;
    shadow.ShadowModel::InitCylinder();
    dCcAc_c::Init(&cylinder, this, kCylRadius, kCylHeight, kCylFlags, 0);

    const u16 base = u16(this->param & 0xFFFF);
    messageBase = base == 0xFFFF ? 0 : base;
    // Rotation x arrives as packed settings, not an angle: 0x01FF means cap mode 1 and star 255
    // (none). Both bytes must be read before the word is cleared.
    capMode = u8(rotation[0] >> 8);
    star = u8(rotation[0] & 0xFF);
    rotation[0] = 0;
    alpha = alphaTarget = kAlphaNear;
    cap = 0;

    if (capMode == 1) {
        preload_cap_files(this);
        Player* q = ClosestPlayer();
        if (CapUnlockedForCurrentCharacter() && q) {
            // The character goes in the bits above the low byte: character 1 gives 0x10D. If the
            // spawn fails, cap stays 0 and living_cap reports none.
            const u32 param = u32(q->CurrentCharacter()) * 256 + kCapWorn;
            if (fBase_c* c = Actor::Spawn(kProfileCap, param, &position, nullptr, area, kNoSlot))
                cap = static_cast<dActor_c*>(c)->serialId;
        }
    }
    if (star != kSporrNoStar) {
        // The index must be found before messageBase is advanced below, since the bases are
        // matched exactly. Any other base keeps row 0.
        thresholdIndex = 0;
        for (u8 i = 0; i < 3; ++i)
            if (messageBase == kThresholdBases[i]) thresholdIndex = i;
        // With the star already collected or too few stars owned, the actor talks with the message
        // after its base, for example 2808 in place of 2807.
        if (SaveData::IsStarCollectedHere(star) || NumStars() < star_threshold(thresholdIndex)) ++messageBase;
    }
    // Entering the stand state sets the idle animation, so the files and the body model have to be
    // in place by now.
    SporrStates::ChangeState(this, kSporrStand);

    // The probe starts above the placed position, and the height changes only if ground is found.
    // The matrices are built afterwards so that they use the settled height.
    dBgCh_Gnd ground;
    const Vec3 from = above(this, kProbeAbove);
    dBgCh_Gnd::SetPos(&ground, &from, this);
    if (dBgCh_Gnd::Check(&ground)) position.y = ground.height;
    BuildMatrices();
    return 1;
}

s32 Sporr::CleanupResources() {
    release_cap_files(this);
    // File n belongs to held bit 1 << n: 0 the model, 1 the idle and 2 the talk animation. The cap
    // files have their own bit and are released first, before filesHeld is cleared.
    for (u32 n = 0; n < 3; ++n)
        if ((filesHeld & (1u << n)) && file(n)) SharedFilePtr::Release(file(n));
    filesHeld = 0;
    return 1;
}

// Picks by priority: the rabbit key count in the recreation room, then the cap message, then the
// actor's own base. With no keys the room falls through to the other two. TickTalk calls this
// after talker is set, because the talker's parameter selects the variant.
u32 Sporr::MessageNumber() const {
    const Player* t = talker.get();
    const u16 extra = t ? u16(t->param) : 0;
    if (game_current_level() == kRecreationRoom) {
        const u32 keys = CountRabbitKeys();
        if (keys != 0) return keys == 28 ? 308 : 307;
    }
    // Here the variant is added before the lookup (parameter 2 looks up 2828), while the ordinary
    // message below adds it to the looked-up number. The two forms are not interchangeable.
    if (capMode == 1 && CapUnlockedForCurrentCharacter()) return ObjMsg_ReverseLookup(u16(2826 + extra));
    return u16(ObjMsg_ReverseLookup(messageBase) + extra);
}

// Works from the body outward: the body's transform, then the head turn on its node, then the cap
// on the turned head, then the shadow. Matrix translations hold world coordinates shifted right by
// 3.
void Sporr::BuildMatrices() {
    Mtx43::LoadRotationY(&headMatrix, rotation[1]);
    headMatrix.m[3][0] = position.x >> 3;
    headMatrix.m[3][1] = (position.y + kHeadAbove) >> 3;
    headMatrix.m[3][2] = position.z >> 3;
    body.transform = headMatrix;
    const u32* head_word = data_binding<const u32>("castle.sporr.head_node");
    const u32 head = head_word ? *head_word : kNoHeadNode;
    Matrix4x3* nodes = body.data.matrices.get();
    // Without the game data's head node the index is 0xFFFF, which fails this range test, so the
    // head is left unturned and the cap is placed from the body's matrix.
    const bool has_head = nodes && head < node_count(&body);
    if (has_head) {
        Mtx43::RotateY(&nodes[head], u16(headYaw));
        Mtx43::RotateX(&nodes[head], u16(headPitch));
    }
    if (daObjPelloCap_c* c = living_cap(this)) {
        if (has_head) Mtx43::Multiply(&nodes[head], &headMatrix, &capMatrix);
        else capMatrix = headMatrix;
        Mtx43::Translate(&capMatrix, 0, kHeadAbove, kCapBack);
        Mtx43::RotateX(&capMatrix, kCapTilt);
        c->model.transform = capMatrix;
        // The cap keeps a pointer to this matrix, which is why capMatrix is a member and not a
        // local.
        c->riding = &capMatrix;
        // Shifting left by 3 turns the matrix translation back into world coordinates, so the cap
        // actor's position follows the head.
        c->position = {capMatrix.m[3][0] << 3, capMatrix.m[3][1] << 3, capMatrix.m[3][2] << 3};
    }
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, (position.y - kShadowDrop) >> 3, position.z >> 3);
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, kShadowA, kShadowB, kShadowOpacity);
}

// The state ticks first because it reads the cylinder's hits, which are cleared at the end of the
// frame. The head and fade then ease toward targets chosen from the closest player, and the
// matrices are built from the eased values.
s32 Sporr::Behavior() {
    SporrStates::TickState(this);
    const bool level50 = game_current_level() == kRecreationRoom;
    if (Player* p = ClosestPlayer()) {
        const fx32 d = Vec3::HorzDist(&position, &p->position);
        const Vec3 aim = above(p, kAimAbove);
        alphaTarget = d < kFadeNear ? kAlphaNear : kAlphaFar;
        const u16 yaw = u16(Vec3_HorzAngle(&position, &aim));
        // The 16-bit wrap gives the signed short way round: yaw 0x0100 against a facing of 0xFF00
        // yields 0x0200, not a nearly full turn.
        const s16 off = s16(u16(yaw - rotation[1]));
        if (d < (level50 ? kLookFar50 : kLookFar) && off > -s32(kLookCone) && off < s32(kLookCone)) {
            headYawTarget = off;
            headPitchTarget = s16(Vec3_VertAngle(&position, &aim));
        } else {
            // A player out of range or outside the cone lets the head drift back to straight. In
            // the recreation room the body turns instead, which can bring the player into the cone
            // again.
            headYawTarget = headPitchTarget = 0;
            if (level50) StepAngleToward(&rotation[1], yaw, kBodyTurn50);
        }
    } else {
        alphaTarget = kAlphaFar;
    }
    // Comes after the distance choice so that it overrides it: while a cap is worn, or in the
    // recreation room, the actor heads for full opacity at any distance.
    if (living_cap(this) || level50) alphaTarget = kAlphaNear;
    headYaw = approach(headYaw, headYawTarget, s16(kHeadYawStep));
    headPitch = approach(headPitch, headPitchTarget, s16(kHeadPitchStep));
    // A full fade from 60 to 255 takes 33 frames: 32 steps of 6 reach 252, and the last one is cut
    // to 3.
    alpha = step_byte_toward(alpha, alphaTarget, kFadeStep);

    body.anim.Advance();
    BuildMatrices();
    body.anim.speed = 0x1000;
    // Reduces the 0-255 value to 0-31: 255 becomes 31 and 60 becomes 7.
    Model::SetAlpha(&body.data, alpha >> 3);
    // Clearing has to follow the state tick, or TickStand would find no touch. Registering again
    // enters the cylinder for the next round of hits.
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

s32 Sporr::Render() {
    if (filesHeld & kModelHeld) body.ModelAnim::Render(nullptr);
    return 1;
}

void Sporr::EnterStand() { set_anim(this, 1, kIdleHeld); }

// Needs a touch carrying the talk flag whose owner is a player. If the player refuses in CanGrab,
// the state stays and the music is not ducked.
void Sporr::TickStand() {
    if (!(cylinder.hitFlags & kTalkTouch)) return;
    auto* p = static_cast<Player*>(dActor_c::FindWithUniqueId(cylinder.hitOwnerId));
    if (!p || p->profileId != kPlayerProfile) return;
    talker = p;
    if (!p->CanGrab(this, false)) return;
    Sound::DuckBgm();
    SporrStates::ChangeState(this, kSporrTalk);
}

void Sporr::EnterTalk() {
    set_anim(this, 2, kTalkHeld);
    given = 0;
    talkStep = 0;
}

// The player's hold kind drives the talk: 0 is not started, 1 is in progress, anything else is
// treated as over. Each stage returns until it is done, so turning, the fade up, the hand-over and
// the fade down spread over many frames.
void Sporr::TickTalk() {
    Player* t = talker.get();
    if (!t) {
        SporrStates::ChangeState(this, kSporrStand);
        return;
    }
    const s32 hold = t->GetHoldKind();
    if (hold == 0) {
        const u16 yaw = u16(Vec3_HorzAngle(&position, &t->position));
        // The message waits until the body faces the player and then until the jingle has faded
        // in.
        if (!StepAngleToward(&rotation[1], yaw, kTalkTurn)) return;
        if (game_current_level() == kRecreationRoom && talkStep == 0)
            if (u32* w = save_flag_word(1)) *w |= kMetBit;
        if (!Sound::FadeMusicTo(kJingle, kJingleMusic, kJingleUp, kJingleRate, 1)) return;
        talkStep = 1;
        const Vec3 look = above(this, kTalkLookAbove);
        t->StartTalk(this, MessageNumber(), &look, 0, 0);
        return;
    }
    if (hold == 1) return;
    // The fade down below can hold this branch for several frames, so given limits the star to one
    // attempt per talk.
    if (given == 0) {
        given = 1;
        if (star_open(this)) {
            const Vec3 at = above(this, kStarAbove);
            // The star number is combined with the given flag: star 3 passes 0x23. Advancing
            // messageBase afterwards makes the next talk use the following message.
            Actor::Spawn(kProfileStar, u32(star) | kStarGiven, &at, nullptr, area, kNoSlot);
            ++messageBase;
        }
    }
    if (capMode == 1 && CapUnlockedForCurrentCharacter()) {
        // Needs no flag of its own: once cap is 0, living_cap returns null on later frames. The
        // worn cap is removed and a new one is created at the player's position with the hand-over
        // parameter.
        if (daObjPelloCap_c* c = living_cap(this)) {
            c->MarkForDestruction();
            cap = 0;
            Actor::Spawn(kProfileSoundObject, 1, &position, nullptr, area, kNoSlot);
            const u32 param = u32(t->CurrentCharacter()) * 256 + kCapHandedOver;
            Actor::Spawn(kProfileCap, param, &t->position, nullptr, area, kNoSlot);
        }
    }
    // Stays in the talk state until the jingle has faded out, then undoes the ducking started in
    // TickStand.
    if (!Sound::FadeMusicTo(kJingle, kJingleUp, 0, kJingleOffRate, 0)) return;
    Sound::RestoreBgmVolume();
    SporrStates::ChangeState(this, kSporrStand);
}

