// The Player's body animation: the change of animation by number (the same
// number for all four characters, one file per character), the advance of the
// frame, the texture sequence that follows each animation, the versus rows
// kept resident for a match, and the body-model choices.
#include <cstdio>
#include <cstring>
#include <set>

#include "hal/boot/small_game_routines_services.h"
#include "hosting/entries/special_entries.h"
#include "src/files/shared_file.h"
#include "src/player/player.h"
#include "src/player/player_data.h"
#include "src/player/player_files.h"
#include "src/player/player_services.h"

namespace {

constexpr int kVersusMode = 1;
// The animation numbers versus play keeps loaded.
constexpr s32 kVersusFirstAnim = 17, kVersusLastAnim = 113;
// The texture-sequence table's last row serves every animation from 24 up.
constexpr s32 kTexSeqLastRow = 24;
// The animations during which the texture sequence holds its first frame.
constexpr s32 kHeldTexSeqAnims[] = {154, 25, 172, 107, 133, 148, 152, 153};
// The character change's alternating phase.
constexpr u16 kChangeAlternating = 4;

// An entry of the animation table, or null for a hole or an entry past the
// table's area (a row beyond it is refused like a hole).
SharedFilePtr* anim_entry(s32 row, u32 character) {
    if (row < 0) return nullptr;
    const u32 entry = u32(row) + character;
    return entry < kPlayerAnimTableEntries ? player_anim_file(entry) : nullptr;
}

// Takes one reference (a load on first use): the load reports a hole.
void* take(SharedFilePtr* entry) { return shared_file_load_bca_guarded(entry); }
void give_back(SharedFilePtr* entry) {
    if (entry) SharedFilePtr::Release(entry);
}
void* loaded(SharedFilePtr* entry) { return entry ? entry->data.get() : nullptr; }

// The body model of the C entry's choice: the extra body while its form is on.
ModelAnim* body_model(Player* p, u32 character) {
    return p->mBodyModels[p->BodyModelIndex(character, false)].get();
}

// Drops the old row's file of a character and takes the new row's.
void change_file(Player* p, u32 character, s32 row) {
    give_back(anim_entry(p->mAnimRow, character));
    take(anim_entry(row, character));
    if (ModelAnim* body = body_model(p, character)) body->bca = nullptr;
}

// A file of no frames stands on frame 0: there is no frame to advance to (one
// line for each such file).
bool stands_still(Animation* anim, const void* file, const char* what) {
    if ((anim->count_mode & 0x3FFFFFFF) != 0) return false;
    static std::set<const void*> told;
    if (file && told.insert(file).second)
        std::fprintf(stderr, "[anim] the player's %s %p has no frames: it stands on frame 0\n", what, file);
    anim->frame = 0;
    return true;
}

}  // namespace

u32 Player::BodyModelIndex(u32 character, bool use_stored) const {
    const u8 extra = use_stored ? mStoredExtraForm : mExtraBodyForm;
    return extra ? 4 : CharacterColumn(character);
}

void Player::SetAnim(s32 anim, u32 flags, fx32 speed, u32 start_frame) {
    if (game_mode() == kVersusMode && (anim < kVersusFirstAnim || anim > kVersusLastAnim)) {  // 1
        mStateFlags |= kStateFlagVersusAnim;
        return;
    }
    const u32 character = CharacterColumn(param & 3);
    const s32 row = anim * 4;
    if (row != mAnimRow) {  // 2
        change_file(this, character, row);
        if ((mChangePhase & 7) == kChangeAlternating) {
            const u32 other =
                CharacterColumn(mHatCharacter == CurrentCharacter() ? mLeavingChar : mHatCharacter);
            change_file(this, other, row);
            if (ModelAnim* body = body_model(this, other))
                body->ModelAnim::SetAnim(loaded(anim_entry(row, other)), flags, speed, start_frame);
            ++mChangeTimer;
        }
    }
    if (ModelAnim* body = body_model(this, character))  // 3
        body->ModelAnim::SetAnim(loaded(anim_entry(row, character)), flags, speed, start_frame);
    const s32 tex_row = anim < kTexSeqLastRow ? anim : kTexSeqLastRow;  // 4
    SharedFilePtr* seq_file = tex_row >= 0 ? player_texseq_file(u32(tex_row), character) : nullptr;
    mTexSeqs[character].SetAnim(loaded(seq_file), anim == 1 ? kAnimHold : 0, 4096, 0);
    mAnimRow = row;  // 5
}

void Player::AdvanceAnim() {
    const u32 character = CharacterColumn(CurrentCharacter());
    if (ModelAnim* body = body_model(this, character))  // 1
        if (!stands_still(&body->anim, body->bca.get(), "animation")) body->anim.Advance();
    TextureSequence& seq = mTexSeqs[character];
    for (s32 anim : kHeldTexSeqAnims)  // 2
        if (IsPlayingAnim(anim)) {
            seq.anim.frame = 0;
            break;
        }
    if (!stands_still(&seq.anim, seq.file.get(), "texture sequence")) seq.anim.Advance();  // 3
}

bool Player::IsPlayingAnim(s32 anim) const {
    if (anim < 0) return false;
    const u32 character = CharacterColumn(CurrentCharacter());
    const ModelAnim* body = mBodyModels[BodyModelIndex(character, false)].get();
    const void* file = loaded(anim_entry(anim * 4, character));
    return body && file && body->bca.get() == file;
}

u32 Player::GetBodyModelIndex(u32 character, bool use_stored) {
    u32 form;
    bool variant;
    if (use_stored) {
        form = mStoredAltForm ? 8 : mStoredExtraForm ? 9 : character;
        variant = mStoredCapVariant != 0;
    } else {
        form = mAltForm ? 8 : mExtraBodyForm ? 9 : character;
        variant = Player_LevelModeGate(this) != 0;
    }
    if (form == 8 || form == 9) return variant ? form + 1 : form;
    const u32 c = CharacterColumn(form);
    if (c == kDinnet) return mDinnetVariant ? 7 : 3;
    return variant ? c + 4 : c;
}

void Player::LoadVersusAnims() {
    for (s32 anim = kVersusFirstAnim; anim <= kVersusLastAnim; ++anim)
        for (u32 c = 0; c < kPlayerCharacters; ++c) take(anim_entry(anim * 4, c));
}

void Player::ReleaseVersusAnims() {
    for (s32 anim = kVersusFirstAnim; anim <= kVersusLastAnim; ++anim)
        for (u32 c = 0; c < kPlayerCharacters; ++c) give_back(anim_entry(anim * 4, c));
}

bool Player::IsPlayingSignAnim(u32 n) const {
    const auto anims = data_table<const s32>("player.sign_anims");
    return n < anims.count && IsPlayingAnim(anims[n]);
}

void Player::SetSignAnim(u32 n, u32 flags, fx32 speed, u32 start_frame) {
    const auto anims = data_table<const s32>("player.sign_anims");
    if (n < anims.count) SetAnim(anims[n], flags, speed, start_frame);
}

// The main step's animation advance: the Player's body animation step.
void player_advance_anim(void* player) { static_cast<Player*>(player)->AdvanceAnim(); }
