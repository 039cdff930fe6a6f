/*
 * Runs a cap in the world from creation to removal. Creation unpacks the parameter word into kind,
 * character and icon kind, takes the animation and model files and enters the first of nine
 * records. Each frame then runs the current record's tick, rebuilds the matrices, moves the kinds
 * that do not place themselves, and registers the hit cylinder afresh. The ticks call TryPickup,
 * which reads the hits gathered since the last registration and may switch the cap to the put-on
 * record. Cleanup releases just the files that creation flagged as taken.
 */
#include "src/actors/common/pello_cap.h"

#include <initializer_list>

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/level_common_entries.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage_words.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr u32 kCylinderFlags = 0x800002, kCapAttackBit = 0x8000;
constexpr u32 kHiddenFlag = 0x40000;  // held out of sight (the enemy base's "held" bit)

bool kind_in(s32 kind, std::initializer_list<s32> kinds) {
    for (s32 k : kinds)
        if (k == kind) return true;
    return false;
}

SharedFilePtr* model_file(s32 character) {
    const DataTable<SharedFilePtr> t = data_table<SharedFilePtr>("enemy.cap_model_files");
    return t && character >= 0 && u32(character) < t.count ? &t[character] : nullptr;
}

// The cap's icon kinds: kinds 4 and 17 take 0-2 (2 is the creator's), the
// others 0-1; anything else is 0.
u8 icon_kind_of(s32 kind, u32 raw, bool* creator) {
    *creator = false;
    if (kind == 4 || kind == 17) {
        if (raw == 2) *creator = true;
        return raw <= 2 ? u8(raw) : 0;
    }
    return raw <= 1 ? u8(raw) : 0;
}

// The records of the kinds that start in one (the rest lie: record 3).
u8 first_record(s32 kind) {
    switch (kind) {
        case 0: return kCapWaiting;
        case 1: return kCapVanishKind1;
        case 2: return kCapWaitPickup;
        case 3: return kCapVanish;
        case 12: return kCapDrop;
        case 13: return kCapStill;
        case 19: return kCapPutOn;
        case 10: case 15: case 20: case 21: case 22: return kCapFollow;
        default: return kCapLying;
    }
}

// The save record's word 1 for the presence bits; null while the mode checks
// refuse (current character 3, versus).
u32* presence_word(u32* character) {
    if (!CheckCharAndModeBytes()) return nullptr;
    auto* record = reinterpret_cast<SaveFileRecord*>(data_0209caa0());
    // Limits c to 4, so the highest bit touched, 27 + c, is 31 and each shift stays inside the
    // 32-bit word.
    if (!record || record->character > 4) return nullptr;
    *character = record->character;
    return &record->fileFlags;
}

}  // namespace

DataTable<SharedFilePtr> cap_animation_files(s32 kind) {
    if (kind == 15) return data_table<SharedFilePtr>("cap.animation_files_15");
    if (kind >= 20 && kind <= 22) return data_table<SharedFilePtr>("cap.animation_files_20");
    return data_table<SharedFilePtr>("cap.animation_files");
}

void Player_SetPresenceBit() {
    u32 c = 0;
    if (u32* w = presence_word(&c)) *w |= 1u << (24 + c);
}

void Player_ClearPresenceBits() {
    u32 c = 0;
    if (u32* w = presence_word(&c)) *w &= ~((1u << (24 + c)) | (1u << (27 + c)));
}

bool daObjPelloCap_c::BlinkSkips(u16 t, u16 life) {
    // The timer counts down, and a lifetime of 0 means no blinking. For a lifetime of 120, values
    // 60 to 31 test bit 2 and values from 30 down test bit 1. The quarter test must come first,
    // since its values pass the half test too.
    if (!life) return false;
    if (u32(t) * 4 <= life) return (t & 2) != 0;  // the last quarter: every 2 frames
    if (u32(t) * 2 <= life) return (t & 4) != 0;  // the second half: every 4 frames
    return false;
}

fx32 daObjPelloCap_c::SlideSpeed(u32 floor_type) {
    switch (floor_type) {
        case 1: case 2: return 5 * kOne;
        case 3: return 8 * kOne;
        case 4: case 5: return 10 * kOne;
        default: return 7 * kOne;
    }
}

void daObjPelloCap_c::ChangeRecord(u8 next) {
    // An out-of-range number becomes the lying record. The number is stored before the enter step
    // runs, and tick_lying compares it after TryPickup to learn whether the cap was taken.
    record = next < kCapRecords ? next : u8(kCapLying);
    Enter(record);
}

// ---- InitResources ----

s32 daObjPelloCap_c::InitResources() {
    const u32 p = param;
    kind = (p & 0xFF) == 0xFF ? 0 : s32(p & 0xFF);
    character = s32((p >> 8) & 0xF);
    if (character >= 3) return 0;
    bool creator = false;
    iconKind = icon_kind_of(kind, (p >> 12) & 0xF, &creator);
    if (creator) capFlags |= kCapCreatorFlag;

    // The animation files of the kind, then the character's cap model.
    const DataTable<SharedFilePtr> anims = cap_animation_files(kind);
    // animsHeld has 16 bits, hence the limit of 16. A bit is raised just for a load that
    // succeeded, and cleanup goes by those bits.
    for (u32 i = 0; i < anims.count && i < 16; ++i)
        if (SharedFilePtr::LoadBCA(&anims[i])) animsHeld |= u16(1u << i);
    if (SharedFilePtr* f = model_file(character)) {
        // If the model cannot be set up although the load raised the count, the reference is given
        // back here, because without kCapModelHeld cleanup would not release it.
        const u8 before = f->ref_count;
        void* data = SharedFilePtr::LoadBMD(f);
        if (data && model.Model::DoSetFile(data, 1, -1)) {
            capFlags |= kCapModelHeld;
        } else if (f->ref_count > before) {
            SharedFilePtr::Release(f);
        }
    }
    shadow.ShadowModel::InitCylinder();

    classVector = {kOne, kOne, kOne};
    dCcAc_c::Init(&cylinder, this, 30 * kOne, 30 * kOne, kCylinderFlags, 0);
    dBgCh_Actr::Setup(&checker, this, 30 * kOne, 22 * kOne, 0, 0);
    savedPosition = position;
    gravity = -kOne;
    terminalVelocity = -30 * kOne;

    u8 start = first_record(kind);
    switch (kind) {
        case 0: case 2:
            cylinder.mask |= kCapAttackBit;
            iconKind = 4;
            break;
        case 1: case 3: case 19: iconKind = kCapNoIcon; break;
        case 12: case 13: iconKind = 4; break;
        case 14:
            // Kind 14 becomes kind 4 in the parameter word as well: 0x10E turns into 0x104. The
            // cap that a kind-4 put-on spawns from this word is therefore also kind 4.
            param -= 10;
            iconKind = 2;
            kind = 4;
            break;
        case 5: case 11: case 18:
            area = -1;
            iconKind = 3;
            break;
        case 16: iconKind = 3; break;
        case 17: capFlags |= kCapCreatorFlag; break;
        case 10: case 15: case 20: case 21: case 22: iconKind = kCapNoIcon; break;
        default: break;
    }
    const bool lies = start == kCapLying;
    if (lies) {
        cylinder.radius = cylinder.height = 50 * kOne;
        // Only the listed kinds of the lying cap carry an icon.
        if (!kind_in(kind, {4, 5, 6, 7, 8, 9, 11, 14, 16, 17, 18})) iconKind = kCapNoIcon;
    }
    if (kind == 19) {
        // The put-on record's enter step reads the player, so it is set before ChangeRecord. Step
        // 1 makes the tick ask for pickup state 15 itself.
        player = ClosestPlayer();
        collectedStep = 1;
    }
    if (kind_in(kind, {20, 21, 22})) UpdateMatrices();
    // Comes after the gravity and the file loads: the drop and put-on enter steps zero the
    // gravity, and the follow one starts animation 0.
    ChangeRecord(start);

    model.anim.speed = kOne;
    if (iconKind != kCapNoIcon) {
        icon.Register(this, u8(character), iconKind, (capFlags & kCapCreatorFlag) ? 1 : 0);
    }
    param &= 0xFFF;
    return 1;
}

s32 daObjPelloCap_c::CleanupResources() {
    const DataTable<SharedFilePtr> anims = cap_animation_files(kind);
    for (u32 i = 0; i < anims.count && i < 16; ++i)
        if (animsHeld & (1u << i)) SharedFilePtr::Release(&anims[i]);
    animsHeld = 0;
    if (capFlags & kCapModelHeld)
        if (SharedFilePtr* f = model_file(character)) SharedFilePtr::Release(f);
    capFlags &= ~kCapModelHeld;
    return 1;
}

// ---- Behavior ----

s32 daObjPelloCap_c::Behavior() {
    // Returning early here skips the tick, the motion and the cylinder, so a hidden cap neither
    // ages nor offers anything to touch.
    if (iconKind != kCapNoIcon && !(capFlags & kCapShown)) {
        // Hidden until the icon step raises its bit 1.
        if (!(icon.view.flags & 2)) return 1;
        capFlags |= kCapShown | kCapGrowing;
        classVector = {0, 0, 0};
        growTarget = 2 * kOne;
        velocity.y = 15 * kOne;
        SpawnDustBurst(&position);
    }
    if (capFlags & kCapGrowing) {
        // The target falls from 8192 by 512 a frame while the scale climbs by 1024, so in the air
        // the scale overshoots to 5120 (1.25) on the fifth frame and settles at 4096 on the
        // eighth.
        ApproachLinear(&growTarget, kOne, 512);
        ApproachLinear(&classVector.x, growTarget, 1024);
        classVector.y = classVector.z = classVector.x;
        Move(nullptr);
        dBgCh_Actr::Check(&checker);
        if (checker.IsOnGround() && classVector.x == kOne) capFlags &= ~kCapGrowing;
    }

    Tick();
    if (shouldBeKilled) return 1;
    UpdateMatrices();
    if (model.bca) {
        model.anim.Advance();
        if (model.anim.GetFrameCount()) model.ModelAnim::ApplyFrame();
    }

    if (StepHeld(&checker)) return 1;
    // The kinds listed here are placed elsewhere or stay put: 12 moves in tick_drop, and 10, 15
    // and 19 copy the player's position.
    if (!kind_in(kind, {4, 6, 8, 10, 12, 13, 15, 17, 19, 20, 21, 22})) {
        Move(nullptr);
        dBgCh_Actr::Check(&checker);
    }
    // Clearing waits until the tick has read the old hits; the new registration collects those for
    // the next frame.
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

// ---- The touch of a player ----

void daObjPelloCap_c::TryPickup() {
    if (checker.HasContactFlag8()) {
        const Vec3& n = checker.sphere.wall.normal;
        motionAngle[1] = ReflectAngle(n.x, n.z, motionAngle[1]);
    }
    if (!cylinder.hitFlags || (cylinder.hitFlags & kCapAttackBit)) return;
    dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    if (!who || who->profileId != kPlayerProfile) return;
    auto* p = reinterpret_cast<Player*>(who);
    if (p->IsChangingCharacter()) return;
    // Character 3 can take just the cap that matches mHatCharacter: with 1 there, a cap of
    // character 0 is ignored. Other characters pass this test.
    if (p->mCharacter == 3 && p->mHatCharacter != character) return;
    switch (kind) {
        case 6: case 7:
            Player_GivePowerB(p, 600);
            MarkForDestruction();
            return;
        case 8: case 9:
            Player_GivePowerA(p, 600);
            MarkForDestruction();
            return;
        default: break;
    }
    // Placed after the timed powers, so those work on a moving object too; of the remaining kinds
    // just 0 can be taken there.
    if (riding && kind != 0) return;
    // Two ways into the put-on record: with the character bit set, step 1 leaves the pickup state
    // to the tick; otherwise state 8 must be accepted here first, and a refusal leaves the cap as
    // it was for another try.
    if (SaveData::IsCharacterBitSet()) {
        player = p;
        collectedStep = 1;
        ChangeRecord(kCapPutOn);
        return;
    }
    if (!p->StartPickupState(8, -1, false)) return;
    p->BeginCharacterChange(u8(character), 0);
    for (int i = 0; i < 3; ++i) rotation[i] = p->rotation[i];
    player = p;
    collectedStep = 0;
    ChangeRecord(kCapPutOn);
}

// ---- Matrices and drawing ----

void daObjPelloCap_c::UpdateMatrices() {
    // Among the listed kinds are those that slide() tilts toward the floor; copying the motion
    // angles over their rotation would undo that tilt.
    if (!kind_in(kind, {5, 7, 9, 11, 16, 18, 20, 21, 22})) {
        rotation[0] = motionAngle[0];
        rotation[1] = motionAngle[1];
        rotation[2] = motionAngle[2];
    }
    if (riding) {
        model.transform = *riding.get();
    } else {
        Mtx43::LoadTranslation(&model.transform, position.x >> 3, position.y >> 3, position.z >> 3);
        Mtx43::RotateZYX(&model.transform, rotation[0], rotation[1], rotation[2]);
    }
    if ((kind == 6 || kind == 7) && model.data.file) Model::SetAlpha(&model.data, 0);
    if (record == kCapStill || record == kCapPutOn || record == kCapFollow || classVector.x < 0x500) return;
    // The shadow on the floor under the cap.
    dBgCh_Gnd ground;
    Vec3 from = position;
    from.y += character <= 1 ? 30 * kOne : 40 * kOne;
    dBgCh_Gnd::SetPos(&ground, &from, this);
    const fx32 floor = dBgCh_Gnd::Check(&ground) ? ground.height : position.y;
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, floor >> 3, position.z >> 3);
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, 80 * kOne, 50 * kOne, 15);
}

s32 daObjPelloCap_c::Render() {
    if (actorFlags & kHiddenFlag) return 1;
    if (iconKind != kCapNoIcon && !(capFlags & kCapShown)) return 1;
    if (classVector.x < 0x100) return 1;
    // The put-on record is exempt because a cap taken on a skipped frame keeps blink at 1 and
    // would stay invisible.
    if (kind_in(kind, {4, 5, 6, 7, 8, 9, 11, 16, 17, 18}) && (blink & 1) && record != kCapPutOn) return 1;
    if (model.data.file) model.ModelAnim::Render(&classVector.x);
    return 1;
}

// ---- Slots ----

s32 daObjPelloCap_c::OnPendingDestroy() {
    // Tests the same condition as the registration, so iconKind must not switch to or from
    // kCapNoIcon while the cap lives.
    if (iconKind != kCapNoIcon) icon.Unlink();
    return 0;
}

s32 daObjPelloCap_c::OnDinnetTryEat(Player*) { return kind == 2 ? 0 : 4; }

s32 daObjPelloCap_c::OnTurnIntoEgg(Player* eater) {
    if (!eater || !eater->StartPickupState(8, -1, false)) return 0;
    eater->BeginCharacterChange(u8(character), 0);
    const DataTable<SharedFilePtr> anims = cap_animation_files(kind);
    // With animation 0 already running, the put-on tick's default step skips its wait for the
    // pick-up pose.
    if (anims.count > 0 && anims[0].data)
        model.ModelAnim::SetAnim(anims[0].data.get(), kAnimHold, kOne, 0);
    player = eater;
    ChangeRecord(kCapPutOn);
    return 0;
}

// ---- The C entries of the class's seat ----

// What the cap probes print of a cap.
CapView cap_view(daObjPelloCap_c* self) {
    CapView v{};
    v.uid = self->serialId;
    // Whole units, cut toward zero: -1.5 reads as -1.
    v.pos[0] = self->position.x / kOne;
    v.pos[1] = self->position.y / kOne;
    v.pos[2] = self->position.z / kOne;
    v.area = self->area;
    v.type = u8(self->kind);
    v.model = u8(self->character);
    v.unk_400 = self->record;
    v.unk_3ff = self->collectedStep;
    v.flags3eb = self->icon.view.flags;
    v.scale_x = self->classVector.x;
    v.other_owner = self->cylinder.hitOwnerId;
    v.hit_flags = self->cylinder.hitFlags;
    v.vuln_flags = self->cylinder.mask;
    return v;
}
// The cap manager's three bytes of each character's icon list.
CapManagerBytes cap_manager_bytes() {
    CapManagerBytes m{};
    const StageWords& s = stage_words();
    for (int i = 0; i < 3; ++i) {
        m.state628[i] = s.capIcons[i].state;
        m.busy62c[i] = s.capIcons[i].choice;
        m.count630[i] = s.capIcons[i].show;
    }
    return m;
}
