// Carrying and what the player spawns: letting go of a carried actor, the
// release of what the hands or the tongue hold, Dinnet's egg, the dropped cap,
// the sound object, the number pop-up of a collected actor; the items' forms
// (extra body, texture form) and the heal's C entry.
#include "src/actors/common/spawn_helpers.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/save/save_data_services.h"

using namespace player_moves;

namespace {

// Detaches what a player holds, spawns the things a player leaves in the world (egg, cap, sound
// object, number) and starts two timed forms. The release paths keep mHeldObj and the held actor's
// actorFlags in step: a direct release clears the flag bits first and then the pointer. Spawns are
// placed from the player's own position, and a null result from Actor::Spawn skips the set-up of
// the new actor. Both forms run on mCapTimer, so starting either one first ends the others.
constexpr u32 kThrowFlag = 0x200;
constexpr u32 kHeldPose = 0x4000, kCarriedFlag = 0x100;
constexpr u32 kReleaseClears = 0x4000 | 0x100 | 0x400 | 0x2000 | 0x800 | 0x1000;
constexpr u32 kOnTongue = 0x20000;
constexpr fx32 kDropSpeed = 0x10000;
constexpr u16 kProfileEgg = 9, kProfileCap = 269, kProfileSoundObject = 359;
constexpr fx32 kEggBehind = 20 * kOne, kCapAbove = 130 * kOne, kCapSpeed = 0xB000, kNumberAbove = 200 * kOne;
constexpr u32 kCapParamKind = 5;
constexpr u16 kNoSlot = 0xFFFF;
constexpr u16 kFormFrames = 600;
constexpr u32 kExtraBodySong = 52, kTextureSong = 51;
constexpr u32 kExtraBodyHint = 4, kTextureHint = 3;
constexpr int kGameModeVersus = 1;
constexpr u32 kCollectedFlag = 0x40;
constexpr int kColourColumn = 4;

Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerProfileId ? static_cast<Player*>(a) : nullptr; }

// The form about to start is ended here as well, so picking it up twice restarts it rather than
// stacking it.
void end_all_forms(Player* p) {
    p->EndFlightForm();
    p->EndTextureForm();
    p->EndExtraBodyForm();
    p->EndGiantForm();
    p->EndLargeForm();
}

}  // namespace

// ---- Carrying ----

// What the hands carry is the held object; an actor on the tongue is held
// there too, marked as on the tongue.
s32 Player::DropCarried() {
    dActor_c* carried = mHeldObj;
    if (!carried) return 0;
    if (Player* held = as_player(carried)) held->LetGoWithVelocity(kDropSpeed, kDropSpeed, rotation[1]);
    // Only these two bits go; other bits of the actor, such as kThrowFlag, stay as they were.
    carried->actorFlags &= ~(kHeldPose | kCarriedFlag);
    mHeldObj = nullptr;
    return 1;
}

// Returns 1 only when the state changed. A 0 can mean empty hands, or an actor that was released
// while the player was outside the three carrying states. On the tongue and throw branches the
// actor stays in mHeldObj for the next state to handle.
s32 Player::ReleaseHeld() {
    dActor_c* held = mHeldObj;
    if (!held) return 0;
    if (held->actorFlags & kOnTongue) {
        ChangeState(ST_TONGUE);
        return 1;
    }
    if (held->actorFlags & kThrowFlag) {
        ChangeState(ST_THROW);
        return 1;
    }
    held->actorFlags &= ~kReleaseClears;
    mHeldObj = nullptr;
    if (IsInState(ST_CARRY) || IsInState(ST_CARRY_HEAVY) || IsInState(ST_SWINGPLAYER)) {
        ChangeState(ST_WALK);
        return 1;
    }
    return 0;
}


// ---- Spawns ----

void Player::SpawnEgg() {
    // The egg appears 20.0 behind the player: at facing 0 the sine is 0 and the cosine 1, so only
    // z drops by 20.0.
    const u16 facing = rotation[1];
    const Vec3 at{position.x - mul(sin_of(facing), kEggBehind), position.y,
                  position.z - mul(cos_of(facing), kEggBehind)};
    const u16 angles[3] = {0, facing, 0};
    if (fBase_c* made = Actor::Spawn(kProfileEgg, u32(mEggKind) << 4, &at, angles, area, kNoSlot)) {
        dActor_c* egg = static_cast<dActor_c*>(made);
        egg_owner_set(egg, this);
        AddEgg(egg);
    }
    // Cleared even when the spawn failed, because SpitMain ORs its bits into this field.
    mEggKind = 0;
}

s32 Player::DropCap() {
    // Read before the change starts, since the cap must carry the character being left: character
    // 2 gives the parameter 2 * 256 + 5 = 517.
    const u8 current = CurrentCharacter();
    if (Player_LevelModeGate(this) || current == mCharacter || current == kDinnet) return 0;
    BeginCharacterChange(mCharacter, 0);
    mCapLost = 1;
    const Vec3 at{position.x, position.y + kCapAbove, position.z};
    fBase_c* made = Actor::Spawn(kProfileCap, u32(current) * 256 + kCapParamKind, &at, rotation, area, kNoSlot);
    if (made) {
        dActor_c* cap = static_cast<dActor_c*>(made);
        if (game_mode() == kGameModeVersus) {
            for (int i = 0; i < 3; ++i) cap->rotation[i] = cap->motionAngle[i] = rotation[i];
        } else {
            // Outside versus the cap takes the recorded angle turned by half a circle; u16 wraps
            // it, so 0x2000 becomes 0xA000.
            const u16 angles[3] = {rotation[0], u16(GetPlayerRecordAngle(mPlayerNo) - 0x8000), rotation[2]};
            for (int i = 0; i < 3; ++i) cap->rotation[i] = cap->motionAngle[i] = angles[i];
        }
        cap->horzSpeed = kCapSpeed;
    }
    return 1;
}

dActor_c* Player::SpawnSoundObject(u32 param) {
    fBase_c* made = Actor::Spawn(kProfileSoundObject, param, &position, rotation, area, kNoSlot);
    return made ? static_cast<dActor_c*>(made) : nullptr;
}

void dActor_c::CollectWithNumber(dActor_c* actor, dActor_c* collector, bool quiet) {
    if (!actor) return;
    Player* player = as_player(collector);
    if (!quiet && player) {
        const u32 colour = player_row(data_table<const u8>("player.colour_numbers"), u32(player->mPlayerNo) + kColourColumn);
        const Vec3 at{player->position.x, player->position.y + kNumberAbove, player->position.z};
        SpawnNumber(actor, &at, colour, false, actor->profileId == kProfilePowerStar ? 0 : 1, player);
    }
    // The flag and the star marker are set for any collector, quiet or not; only the number needs
    // a player.
    actor->actorFlags |= kCollectedFlag;
    AssignStarMarker(actor);
}

// ---- Forms ----

s32 Player::StartExtraBodyForm() {
    end_all_forms(this);
    if (IsChangingCharacter()) {
        // During a character change the form starts only if the hat is Brusk's. Otherwise 1
        // reports the refusal, though the earlier forms have already ended.
        if (mHatCharacter != kBrusk) return 1;
        RestartBodyMaterials(kBrusk);
        RestartBodyMaterials(mLeavingChar);
        mCapLost = 0;
        mChangePhase = 0;
        param = kBrusk;
    }
    mExtraBodyForm = 1;
    ModelAnim* current = mBodyModels[CharacterColumn(CurrentCharacter())];
    if (ModelAnim* form = mBodyModels[4]; form && current) {
        // The form's body takes over the current clip, so the swap does not restart the motion.
        form->anim = current->anim;
        form->bca = current->bca;
    }
    mCapTimer = kFormFrames;
    StartFormSong(kExtraBodySong);
    RequestHint(kExtraBodyHint);
    return 0;
}

s32 Player::StartTextureForm() {
    end_all_forms(this);
    mTextureForm = 1;
    mCapTimer = kFormFrames;
    StartFormSong(kTextureSong);
    RequestHint(kTextureHint);
    return 0;
}


// ---- Health ----

