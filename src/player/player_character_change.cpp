// The character change: the body of the character being left sparkles in the
// toon colours, flickers, alternates with the body of the character taken on
// and the sparkle fades out, over seven phases. Also the change of the spawn
// (the fade-out alone), the request to change, letting go of what is held when
// a change begins, and the queued swap that the swap hooks leave for the end
// of an entrance.
#include <cstdio>

#include "hosting/actors/actor_registry.h"
#include "hosting/entries/entries_services.h"
#include "hosting/entries/special_entries.h"
#include "src/files/shared_file.h"
#include "src/g3d/model_draw.h"
#include "src/models/bmd.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/player/player_files.h"
#include "src/player/player_moves.h"
#include "src/player/player_table.h"
#include "src/sound/sound_entries.h"
#include "hosting/seats/seat.h"
#include "src/player/player.h"

using namespace player_moves;

namespace {

// Bit 15 of mChangePhase shares the word with the phase number in bits 0 to 2. The phase steps
// replace just the low bits, so the bit lasts through the change and timing_row keeps reading the
// same row: 0x8001 is phase 1 timed by row 1.
constexpr u16 kOtherCharacterBit = 0x8000;
constexpr u16 kPhaseMask = 7;
// From 0, ten steps of 409 reach 4090; the eleventh would pass 4096 and is clamped to it.
constexpr u16 kFadeFull = 4096, kFadeStep = 409;
constexpr u16 kSpawnFadeFrames = 47;
constexpr u32 kPolygonModeMask = 0x30, kPolygonModeToon = 0x20;
constexpr u8 kLoadChanging = 0x40;
constexpr u32 kChangeVoice = 33;
constexpr u32 kSoundBackToOwn = 12, kSoundToOther = 11;
constexpr u16 kCapProfile = 269;
constexpr u32 kCapParamKind = 10;
constexpr s8 kNoSwap = -1;
constexpr u32 kCarriedFlags = 0x4000 | 0x100;
constexpr fx32 kHeldReleaseSpeed = 16 * kOne;
constexpr u8 kSpecialStateRecovered = 8;

// The row of the timing table and the flicker period.
u32 timing_row(const Player* p) { return (p->mChangePhase & kOtherCharacterBit) ? 1 : 0; }
// Updates between two flicker toggles: 2 when changing to another character, 3 when going back to
// the own one.
u32 period(const Player* p) { return timing_row(p) ? 2 : 3; }
// Bytes 0 to 4 of a row time phases 2 to 6 in that order. Without the table each length is 0,
// which lets a phase end on its first update instead of stalling the change.
u16 timing(const Player* p, u32 byte) {
    const u8* rows = data_binding<const u8>("player.change_timing");
    return rows && byte < 5 ? rows[5 * timing_row(p) + byte] : 0;
}

ModelAnim* body_of(Player* p, u32 character) {
    return p->mBodyModels[p->BodyModelIndex(character, false)].get();
}

// The models of a character: its body, its head part and its further part,
// with their saved colour words.
struct CharacterModels {
    Model* models[3];
    const u32* saved[3];
};
// The models and their saved words stand in the same order, so one index pairs them. The body's
// words go by body model index while that is below 4, and by the character's column otherwise.
CharacterModels models_of(Player* p, u32 character) {
    const u32 c = Player::CharacterColumn(character);
    const u32 body = p->BodyModelIndex(c, false);
    return {{body_of(p, c), p->mHeadModels[c].get(), p->mExtraModels[c].get()},
            {static_cast<const u32*>(p->mMatBuffers[0][body < 4 ? body : c].get()),
             static_cast<const u32*>(p->mMatBuffers[1][c].get()), static_cast<const u32*>(p->mMatBuffers[2][c].get())}};
}

// Answers 0 for a null model or one without file or materials, which turns polygon_mode and flash
// into no-ops for parts a character does not have.
u32 material_count(const Model* m) {
    return m && m->data.file && m->data.materials ? bmd_header(m->data.file.get())->material_count : 0;
}

// Swaps just bits 4 and 5 of each material's polygon attribute and keeps the rest. The mode must
// already be shifted into place: 0x20 is toon, 0 the plain modulated mode.
void polygon_mode(Model* m, u32 mode) {
    for (u32 i = 0, n = material_count(m); i < n; ++i) {
        u32& attr = m->data.materials[i].polygon_attr;
        attr = (attr & ~kPolygonModeMask) | mode;
    }
}
// Off wipes the texture words of the materials; on writes the saved ones back. With no saved
// words, on changes nothing.
void flash(Model* m, const u32* saved, bool on) {
    if (!material_count(m)) return;
    if (!on) m->ClearTexImageParams();
    else if (saved) m->RestoreTexImageParams(saved);
}

// The body model and the head part of a character (first `parts` of three).
void highlight(Player* p, u32 character, u32 mode, int parts = 2) {
    const CharacterModels cm = models_of(p, character);
    for (int i = 0; i < parts; ++i) polygon_mode(cm.models[i], mode);
}
void flash_character(Player* p, u32 character, bool on) {
    const CharacterModels cm = models_of(p, character);
    for (int i = 0; i < 2; ++i) flash(cm.models[i], cm.saved[i], on);
}
// Covers all three models, one more than highlight does by default, and undoes both effects: the
// toon mode and the wiped texture words.
void restore_character(Player* p, u32 character) {
    const CharacterModels cm = models_of(p, character);
    for (int i = 0; i < 3; ++i) {
        polygon_mode(cm.models[i], 0);
        flash(cm.models[i], cm.saved[i], true);
    }
}

// The shown body's animation state copied onto the other body.
void copy_anim_state(ModelAnim* to, const ModelAnim* from) {
    // Copies the position in the motion but not the animation file, so the target body must
    // already have its matching file set, as phase_end_3 does before calling this.
    if (!to || !from || to == from) return;
    to->anim.count_mode = from->anim.count_mode;
    to->anim.frame = from->anim.frame;
    to->anim.speed = from->anim.speed;
}

// mAnimRow is the table entry of the row's first column, and the character's column is added to
// it. A negative row means no animation; an entry past the table also gives null.
SharedFilePtr* anim_file(const Player* p, u32 character) {
    if (p->mAnimRow < 0) return nullptr;
    const u32 entry = u32(p->mAnimRow) + Player::CharacterColumn(character);
    return entry < kPlayerAnimTableEntries ? player_anim_file(entry) : nullptr;
}

// A character's body texture animation from its file of the game's table,
// looped from frame 0.
void restart_texture_anim(Player* p, u32 c) {
    const P32<SharedFilePtr>* files = data_binding<const P32<SharedFilePtr>>("player.body_tex_anims");
    if (SharedFilePtr* tex = files && c < 4 ? files[c].get() : nullptr)
        if (void* file = tex->data.get()) p->mTexSeqs[c].SetAnim(file, 0, kOne, 0);
}

// Ends the flicker and readies the body taken on: it gets the toon mode and wiped textures like
// the one being left, so phase 4 can alternate two bodies that look alike. The phase word changes
// before the timer is read, and keeps bit 15 for the right row.
void phase_end_3(Player* p) {
    flash_character(p, p->mLeavingChar, false);
    p->mChangePhase = u16((p->mChangePhase & ~kPhaseMask) | 4);
    p->mChangeTimer = timing(p, 2);
    highlight(p, p->mHatCharacter, kPolygonModeToon);
    flash_character(p, p->mHatCharacter, false);
    p->mWaterRun = 0;
    p->mWaterRunDone = 0;
    p->mWaterRunTimer = 0;
    p->EndMouthPower();
    p->mMouthFull = 0;
    p->mDinnetVariant = 0;
    ModelAnim* to = body_of(p, p->mHatCharacter);
    const ModelAnim* from = body_of(p, p->mLeavingChar);
    SharedFilePtr* f = anim_file(p, p->mHatCharacter);
    void* file = f ? shared_file_load_bca_guarded(f) : nullptr;
    if (to && from && file) {
        // SetAnim is given the new character's own file, then the copy moves it to the old body's
        // frame. Both bodies are thus at the same point of the motion when they start to
        // alternate.
        to->ModelAnim::SetAnim(file, from->anim.GetFlags(), from->anim.speed, 0);
        copy_anim_state(to, from);
    }
    p->mLoadFlags |= kLoadChanging;
}

// Makes the change final: the parameter word and the player's character entry take the new
// character, both bodies get their textures back, and the animation file of the character left is
// released, while the one loaded in phase_end_3 stays in use.
void phase_end_4(Player* p) {
    p->mChangePhase = u16((p->mChangePhase & ~kPhaseMask) | 5);
    p->mChangeTimer = timing(p, 3);
    p->param = p->mHatCharacter;
    if (u8* entry = game_player_character_entry(p->mPlayerNo)) *entry = p->mHatCharacter;
    if (p->mHatCharacter == p->mCharacter) p->mCapLost = 0;
    flash_character(p, p->mLeavingChar, true);
    flash_character(p, p->mHatCharacter, true);
    restart_texture_anim(p, Player::CharacterColumn(p->mHatCharacter));
    if (SharedFilePtr* f = anim_file(p, p->mLeavingChar)) SharedFilePtr::Release(f);
    p->mLoadFlags &= u8(~kLoadChanging);
    // This second release passes 0, so a carried target that kChangeKeepTarget spared at the start
    // of the change is let go here.
    p->ReleaseHeldForChange(0);
}

}  // namespace

bool Player::IsCharacterChangeActive() const { return mChangePhase != 0; }

void Player::RestartBodyMaterials(u8 character) {
    const u32 c = CharacterColumn(character);
    restore_character(this, c);
    restart_texture_anim(this, c);
}

// Joins the sequence at phase 5 with the fade full. Leaving and new character are both the own
// one, so phase 5 plays no voice and the last phase restores the same models.
void Player::StartSpawnCharacterChange() {
    mChangeFade = kFadeFull;
    mLeavingChar = mHatCharacter = mCharacter;
    mChangePhase = 5;
    mChangeTimer = kSpawnFadeFrames;
    highlight(this, mCharacter, kPolygonModeToon);
}

// Runs one step per update. The timer is read before the switch and lowered after it, so a length
// set inside a phase already loses one in that update: 30 gives the next phase t = 29 down to 0,
// which is 30 updates. The spawn's 47 is set outside and lasts 48.
void Player::UpdateCharacterChange() {
    const u16 phase = mChangePhase & kPhaseMask;
    if (phase == 0) return;
    const u16 t = mChangeTimer;
    const u32 c = period(this);
    switch (phase) {
    case 1:
        highlight(this, mLeavingChar, kPolygonModeToon);
        mChangeFade = 0;
        mChangeTimer = timing(this, 0);
        mChangePhase = u16((mChangePhase & ~kPhaseMask) | 2);
        // The parameter word is written again on each update of phases 1 to 3, so the character
        // being left stays the current one until the bodies alternate.
        param = mLeavingChar;
        break;
    case 2:
        mChangeFade = u16(mChangeFade + kFadeStep > kFadeFull ? kFadeFull : mChangeFade + kFadeStep);
        if (t == 0) {
            mChangePhase = u16((mChangePhase & ~kPhaseMask) | 3);
            mChangeTimer = timing(this, 1);
        }
        param = mLeavingChar;
        break;
    case 3:
        // With a period of 3, t = 12 shows the textures, t = 9 wipes them and t = 6 shows them
        // again. At t = 0 they are shown first, so phase_end_3 must come after this line to leave
        // them wiped.
        if (t % c == 0) flash_character(this, mLeavingChar, t % (2 * c) == 0);
        if (t == 0) phase_end_3(this);
        param = mLeavingChar;
        break;
    case 4:
        // With a period of 2, t = 6 picks the new character and t = 4 the old one; odd values keep
        // the last choice. The old one picked at t = 0 is replaced at once by phase_end_4.
        if (t % c == 0) param = t % (2 * c) != 0 ? mHatCharacter : mLeavingChar;
        if (t > 0) {
            // The hidden body follows the shown one's frame, so the next swap goes on with the
            // motion instead of jumping.
            const u8 shown = CurrentCharacter();
            const u8 hidden = shown == mHatCharacter ? mLeavingChar : mHatCharacter;
            copy_anim_state(body_of(this, hidden), body_of(this, shown));
        } else {
            phase_end_4(this);
        }
        break;
    case 5:
        if (t == 0) {
            mChangePhase = u16((mChangePhase & ~kPhaseMask) | 6);
            mChangeTimer = timing(this, 4);
            if (mHatCharacter != mCharacter && !IsInState(ST_ENTRANCE)) voice(this, kChangeVoice);
        }
        break;
    case 6: {
        // The division drops the remainder: a length of 30 gives steps of 136, and 30 of them take
        // off 4080 of 4096. The rest vanishes when phase 7 turns the toon mode off. A length of 0
        // gives step 0 and avoids dividing by zero.
        const u16 length = timing(this, 4);
        const u16 step = length ? u16(kFadeFull / length) : 0;
        mChangeFade = mChangeFade > step ? u16(mChangeFade - step) : 0;
        if (t == 0) mChangePhase = u16((mChangePhase & ~kPhaseMask) | 7);
        break;
    }
    default:
        // Phase 7 lasts one update and clears the whole word, bit 15 included, which is what
        // IsCharacterChangeActive looks at.
        restore_character(this, mLeavingChar);
        restore_character(this, mHatCharacter);
        mChangePhase = 0;
        break;
    }
    if (mChangeTimer > 0) --mChangeTimer;
    ToonCycle::Rotate();
    if (const u16* record = data_binding<const u16>("player.toon_record")) ToonCycle::BlendAndLoad(record, mChangeFade);
}

// Sets up phase 1 and leaves the rest to UpdateCharacterChange. The character is not checked
// against the range here, so callers must pass 0 to 3; asking for the current one does nothing.
void Player::BeginCharacterChange(u8 character, u32 flags) {
    const u8 current = CurrentCharacter();
    if (character == current) return;
    mLeavingChar = current;
    mHatCharacter = character;
    mChangePhase = character != mCharacter ? u16(kOtherCharacterBit | 1) : 1;
    ReleaseHeldForChange(flags & kChangeKeepTarget);
    EndMouthPower();
    EndFlightForm();
    EndTextureForm();
    EndExtraBodyForm();
    EndGiantForm();
    EndAltForm();
    if (IsInState(ST_SWINGPLAYER)) {
        ReleaseHeld();
        ChangeState(ST_WALK);
    }
    if (!(flags & kChangeQuiet)) interface_sound(character == mCharacter ? kSoundBackToOwn : kSoundToOther);
    // What the taken-on character needs beyond what the player holds: its cap
    // model, when it is not the own character.
    LoadCapModel(character);
}

// Changes at once, without the phases. It borrows BeginCharacterChange for letting go and ending
// forms, then cancels the phase that call started. If the character is already current but not the
// own one, that call returns early and the rest still makes it the own one.
void Player::ChangeCharacterNow(u8 character) {
    const u8 from = CurrentCharacter();
    if (character >= kPlayerCharacters || (character == from && character == mCharacter)) return;
    ModelAnim* old_body = body_of(this, from);
    if (SharedFilePtr* f = anim_file(this, from); f && f->ref_count) SharedFilePtr::Release(f);
    // The taken-on character becomes the own one first, so that no cap model
    // is taken for it.
    mCharacter = character;
    BeginCharacterChange(character, kChangeQuiet);
    param = character;
    mLeavingChar = mHatCharacter = character;
    if (u8* entry = game_player_character_entry(mPlayerNo)) *entry = character;
    game_current_character_byte_set(character);
    if (mPlayerNo == GetLocalPlayerIndex()) player_voice_bank_select(character);
    SharedFilePtr* f = anim_file(this, character);
    void* file = f ? SharedFilePtr::LoadBCA(f) : nullptr;
    restore_character(this, character);
    if (s16* health = game_player_health(mPlayerNo)) *health = kPlayerFullHealth;
    mChangePhase = 0;
    // The new body goes on with the old one's motion.
    ModelAnim* new_body = mBodyModels[character].get();
    if (old_body && new_body && new_body != old_body && file) {
        new_body->ModelAnim::SetAnim(file, old_body->anim.GetFlags(), old_body->anim.speed, 0);
        // Frames are fixed point with 12 fraction bits: 20 frames end at 81920. An old frame of
        // 25.0 (102400) lies past that, so the new body starts at 0.
        const s32 end = s32(new_body->anim.GetFrameCount()) << 12;
        new_body->anim.frame = old_body->anim.frame < end ? old_body->anim.frame : 0;
    }
    restart_texture_anim(this, character);
}

void Player::ReleaseMouth() {
    if (!mMouth) return;
    for (int i = 0; i < kPlayerMouthSlots; ++i)
        if (dActor_c* a = mMouth[i].get()) {
            dActor_c::BreakAndDropContents(a);
            mMouth[i] = nullptr;
        }
}

// Empties the mouth and the held object in any case; keep_target spares just the carried actor.
void Player::ReleaseHeldForChange(u32 keep_target) {
    ReleaseMouth();
    if (dActor_c* held = mHeldObj.get()) {
        if (held->profileId == kPlayerClassId)
            static_cast<Player*>(held)->LetGoWithVelocity(kHeldReleaseSpeed, kHeldReleaseSpeed, u16(rotation[1]));
        held->actorFlags &= ~kCarriedFlags;
        mHeldObj = nullptr;
    }
    if (keep_target) return;
    dActor_c* carried = mCarriedPlayer.get();
    if (!carried) return;
    player_hand_frame_reset(this);
    // An actor that answers 0 refuses and stays linked. A Player's table entry answers 1, so a
    // carried Player goes on to the release below.
    if (slot_call<slot::OnDinnetTryEat>(carried, this) == 0) return;
    if (carried->profileId == kPlayerClassId) {
        ReleaseHeld();
        mStateFlags &= u16(~kFlagMouthHold);
    } else {
        slot_call<slot::OnTurnIntoEgg>(carried, this);
    }
    mCarriedPlayer = nullptr;
    mCarriedId = 0;
}

// The result tells whether the player came from an entrance, not whether a swap ran.
bool Player::ApplyQueuedSwap() {
    const bool from_entrance = WasInState(ST_ENTRANCE);
    if (game_mode() == kVersus || !from_entrance) return from_entrance;
    s8* swap = game_queued_swap();
    if (!swap || *swap < 0 || u8(*swap) == CurrentCharacter()) return from_entrance;
    const u8 to = u8(*swap) & 3;
    BeginCharacterChange(to, 0);
    StartPickupState(kSpecialStateRecovered, 0, false);
    // The parameter packs the character above the low byte: character 2 gives 2 * 256 + 10 = 522.
    Actor::Spawn(kCapProfile, u32(to) * 256 + kCapParamKind, &position, rotation, area, 0xFFFF);
    *swap = kNoSwap;
    return from_entrance;
}

// The C entry of the game's code: (new character, keep the tongue's target,
// quiet). A character the game has no column for changes nothing.
void player_begin_character_change(void* player, u32 character, u32 keep_target, bool quiet) {
    if (!player) return;
    // Must come before the narrowing to u8 below, where 256 would turn into character 0.
    if (character >= kPlayerCharacters) {
        std::fprintf(stderr, "[player] a change to character %u asked for; there are four characters: none runs\n",
                     unsigned(character));
        return;
    }
    static_cast<Player*>(player)->BeginCharacterChange(u8(character),
                                 (keep_target ? Player::kChangeKeepTarget : 0) | (quiet ? Player::kChangeQuiet : 0));
}
