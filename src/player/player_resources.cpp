// The Player's resources: InitResources (the spawn word, the character, the
// loading, the heap blocks, the set-up of its parts, the entrance),
// LoadResources and CleanupResources, which gives back exactly what loading
// took.
#include <cstdio>
#include <new>

#include "src/game_services.h"
#include "hosting/entries/special_entries.h"
#include "hosting/models/model_entries.h"
#include "hosting/seats/player_services.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/player/player.h"
#include "src/player/player_data.h"
#include "src/player/player_files.h"
#include "src/player/player_services.h"

namespace {

// Builds and releases what a Player owns. InitResources decodes the spawn word, settles which
// character is current, then calls LoadResources, which takes file references and builds the
// models before the heap blocks, colliders and entrance are set up. mLoadFlags and mAnimRow record
// which optional groups were taken, and CleanupResources reads them to decide what to release. The
// file tables may be absent, in which case both sides skip the parts that depend on them. A
// reference taken on one side needs its counterpart on the other.
constexpr int kVersus = 1, kMinigame = 2;
constexpr u8 kOpeningSeen = 0x80;
constexpr int kForcedCourse = 29;
constexpr s8 kLevelRemembering = 29;
constexpr u32 kBodyAnimStart = 49;
constexpr s32 kVersusAnimRow = 68;
constexpr u16 kEggProfile = 9;
constexpr fx32 kWallRadius = 50 * 4096, kWallSecondDistance = 40 * 4096;
constexpr fx32 kBodyRadius = 40 * 4096, kBodyHeight = 150 * 4096;
// The body cylinder's kind flags and the attack kinds it reacts to.
constexpr u32 kBodyCylinderFlags = 0x400008, kBodyCylinderReactions = 0x4F3FFE0;
constexpr fx32 kFallSpeed = -75 * 4096;
constexpr int kTexSeqRows = 25, kVersusTexSeqFirst = 17, kTexSeqStarted = 24;

bool versus() { return game_mode() == kVersus; }
// The levels without wings, alternate and extra body.
bool plain_level() {
    const s8 level = game_current_level();
    return level == 2 || level == 4 || level == 5;
}

SharedFilePtr* rec(const P32<SharedFilePtr>& p) { return p.get(); }

// The palette word of Dinnet's body file (0 while it is not loaded).
u32 dinnet_palette_word(const SharedFilePtr* body_file) {
    // The word comes from the loaded file's data, so LoadResources asks for it only after the body
    // models have brought that file in.
    return body_file ? bmd_palette_word(body_file->data.get()) : 0;
}

void take_anim(SharedFilePtr* f) {
    if (f) SharedFilePtr::LoadBCA(f);
}
void take_texture_list(SharedFilePtr* f) {
    if (f) BMD::RelocateTextureList(f);
}
void give_back(SharedFilePtr* f) {
    // The count test makes this harmless for a file that never loaded, but it cannot tell whose
    // reference it drops. Callers must know that they took one.
    if (f && f->ref_count) SharedFilePtr::Release(f);
}

// A part built on a shared model file: the model object from the game heap,
// its file bound and (when asked for) its material buffer made. The file's
// reference is the model's: it goes back when the model is destroyed.
template <class M> M* build_model(SharedFilePtr* file, P32<void>* material_buffer) {
    // Both early returns come before the file is loaded, so a null result means no reference was
    // taken. A failed load still returns a constructed model with no file bound, which is why
    // later code tests data.file as well as the pointer.
    if (!file) return nullptr;
    void* block = Memory::operator_new(sizeof(M));
    if (!block) return nullptr;
    void* data = model_loadfile(file);
    M* model = static_cast<M*>(block);
    model->M::Construct();
    if (data) model_setfile(model, data, 1, -1);
    // The buffer is kept in the caller's slot, not in the model, so destroy_model has to free it
    // separately.
    if (data && material_buffer) *material_buffer = model->SaveTexImageParams();
    return model;
}

// Undoes build_model. The material buffer is freed even when there is no model, but the file goes
// back only when there is one, matching the reference build_model took. The model pointer is
// passed by value, so the caller must null its own field afterwards.
void destroy_model(Model* model, bool animated, SharedFilePtr* file, P32<void>* material_buffer) {
    if (material_buffer && material_buffer->get()) {
        Deallocate(material_buffer->get());
        *material_buffer = nullptr;
    }
    if (!model) return;
    // The qualified calls are bound at compile time, so `animated` must match the type the model
    // was built as. A wrong flag would run the wrong Destroy.
    if (animated) static_cast<ModelAnim*>(model)->ModelAnim::Destroy();
    else model->Model::Destroy();
    Deallocate(model);
    give_back(file);
}

// Starts animation `anim` of a character on a body model from the animation
// file table, when the file is loaded (the table's own references keep it).
void start_anim(ModelAnim* model, u32 anim, u32 character) {
    // The table has four columns, one per character, so animation 49 of character 2 is entry 49 *
    // 4 + 2 = 198. A file that is not loaded leaves the model without an animation.
    SharedFilePtr* f = player_anim_file(anim * 4 + character);
    if (model && f && f->data) model->ModelAnim::SetAnim(f->data.get(), 0, 4096, 0);
}

// A member model bound to a shared file and its animation; what a binding
// took is given back only by the unbinding of a bound model.
void bind_anim_model(ModelAnim* model, SharedFilePtr* file, SharedFilePtr* anim) {
    if (!file) return;
    void* data = model_loadfile(file);
    if (!data) {
        // Giving the file back at once keeps the rule that an unbound model holds no reference,
        // which unbind_anim_model relies on when it tests data.file.
        give_back(file);
        return;
    }
    model_setfile(model, data, 1, -1);
    if (anim)
        if (void* a = SharedFilePtr::LoadBCA(anim)) model->ModelAnim::SetAnim(a, 0, 4096, 0);
}

void unbind_anim_model(ModelAnim* model, SharedFilePtr* file, SharedFilePtr* anim) {
    if (!file || !model->data.file) return;
    // Read before Destroy and before bca is cleared, because it is the only record that the
    // animation file was loaded and must be released too.
    const bool animated = model->bca.get() != nullptr;
    model->ModelAnim::Destroy();
    model->bca = nullptr;
    if (animated) give_back(anim);
    give_back(file);
}

// The mend of the spawn word: a character above 3 indexes no four-column table.
u8 character_of(u32 word, int shift, const char* what) {
    // The field is three bits wide, so it can hold 4 to 7. With word 0x2B, shift 0 gives 3, which
    // is kept, and shift 3 gives 5, which is reported and becomes 0.
    const u8 c = static_cast<u8>((word >> shift) & 7);
    if (c < kPlayerCharacters) return c;
    std::fprintf(stderr, "[player] spawn word %08x asks for %s %u; there are four characters: character 0 is taken\n",
                 word, what, unsigned(c));
    return 0;
}

}  // namespace

s32 Player::InitResources() {
    // 1. The spawn word.
    const u32 word = param;
    // Layout of the spawn word: bits 0-2 character, 3-5 body character, 6-7 player number, 8-15
    // entry kind. For example 0x0151 means character 1, body character 2, player 1, entry kind 1.
    mPlayerNo = static_cast<u8>((word >> 6) & 3);
    mCharacter = character_of(word, 0, "the character");
    mSpawnBodyChar = character_of(word, 3, "the body character");
    u8 entry_kind = static_cast<u8>(word >> 8);
    // A count of zero means there is no table to check against, and the entry kind then passes
    // through unchanged.
    if (const u32 kinds = data_table<const u8>("player.entrance_kinds").count; kinds && entry_kind >= kinds) {
        std::fprintf(stderr, "[player] spawn word %08x asks for entry kind %u of %u; kind 0 is taken\n", word,
                     unsigned(entry_kind), unsigned(kinds));
        entry_kind = 0;
    }
    // 2. The current character.
    u8 current = mSpawnBodyChar;
    bool forced = false;
    if (!versus()) {
        if (GetCourseOfLevel(game_current_level()) == kForcedCourse) {
            // Clearing the byte here means step 10 finds nothing to recreate on this course.
            if (u8* carried = game_carried_dinnet_byte()) *carried = 0;
            if (mSpawnBodyChar != mCharacter) {
                // On the forced course a player wearing another body is turned back into its own
                // character. The queued swap is cancelled and the character entry rewritten to
                // agree, and `forced` defers the visible change until the resources are loaded.
                if (s8* swap = game_queued_swap()) *swap = -1;
                if (u8* entry = game_player_character_entry(mPlayerNo)) *entry = mCharacter;
                current = mCharacter;
                forced = true;
            }
        }
        // A queued swap of zero or more also selects the player's own character; -1 stands for no
        // swap.
        if (const s8* swap = game_queued_swap(); swap && *swap >= 0) current = mCharacter;
    }
    // 3. From here the parameter word is the current character.
    param = current;
    // 4. The voice banks of the local player.
    const int mode = game_mode();
    const u8* flags2 = save_record_view().flags2;
    // Minigames never select a voice bank and versus always does for the local player. Adventure
    // needs the opening flag or a running cutscene script, and flags2 may be null.
    if (mode != kMinigame && (mode == kVersus || (flags2 && (*flags2 & kOpeningSeen)) || cutscene_script_running()) &&
        mPlayerNo == GetLocalPlayerIndex()) {
        player_voice_bank_select(mCharacter);
        if (mode != kVersus) player_bank_row_select(current);
    }
    // 5, 6.
    LoadResources();
    if (forced) StartSpawnCharacterChange();
    // 7. The heap blocks.
    if (void* slots = Memory::operator_new(sizeof(PlayerEffectSlot) * kPlayerEffectSlots)) {
        auto* s = static_cast<PlayerEffectSlot*>(slots);
        // The block is raw memory, so each slot is constructed in place. CleanupResources runs the
        // matching destructors before freeing it.
        for (int i = 0; i < kPlayerEffectSlots; ++i) new (&s[i]) PlayerEffectSlot{{0, 0, 0}};
        mEffectSlots = s;
    }
    mScratch = static_cast<u8*>(Memory::operator_new(kPlayerScratchBytes));
    mMouth = static_cast<P32<dActor_c>*>(Memory::operator_new(sizeof(P32<dActor_c>) * kPlayerMouthSlots));
    // 8. Scale, body cylinder, wall checker.
    classVector = Vec3{4096, 4096, 4096};  // the actor's scale
    InitBodyCollider();
    dBgCh_Actr::Setup(&mWallCheck, this, kWallRadius, kWallRadius, p32_narrow(motionAngle), p32_narrow(rotation));
    // The second distance word: the sphere's wall step allowance, which the
    // frame's surface response sets again before every check.
    mWallCheck.sphere.stepHeight = kWallSecondDistance;
    // 9.
    mSpawnPos = position;
    mSpawnYaw = static_cast<s16>(rotation[1]);
    terminalVelocity = kFallSpeed;
    mGroundY = mWaterY = mHarmfulY = kNoHeight;
    mAlpha = 31;
    mFloorPath = 255;
    mAreaIdSeen = static_cast<u16>(static_cast<s16>(area));
    // 10. The actor Dinnet carried over from the last level.
    if (u8* carried = game_carried_dinnet_byte(); carried && *carried) {
        // Only Dinnet gets the carried actor back, but the byte is cleared whoever is current, so
        // it is used at most once. The kind sits four bits up in the spawn parameter: 0x82 becomes
        // 0x820.
        if (current == kDinnet) {
            const u8 kind = *carried;
            mMouthFull = 1;
            fBase_c* egg = Actor::Spawn(kEggProfile, u32(kind) * 16, &position, rotation, area, 0xFFFF);
            if (egg && mMouth) {
                LinkCarried(static_cast<dActor_c*>(egg));
                mMouth[0] = static_cast<dActor_c*>(egg);
            }
            // Bit 7 of the kind calls for the shared block models. They are loaded only if this
            // player has not taken them and their data is not in memory; the flag is set only when
            // a load happens, so cleanup releases only what was taken here.
            if ((kind & 0x80) && !(mLoadFlags & kLoadSharedBlockModels) && !shared_block_model_handle(0)->data) {
                LoadSharedBlockModels();
                mLoadFlags |= kLoadSharedBlockModels;
            }
        }
        *carried = 0;
    }
    // 11.
    if (game_entry_mode() == 1 && SaveData::IsCharacterBitSet()) save_unlock_bookkeeping();
    // 12.
    StartEntrance(entry_kind);
    // 13.
    if (game_current_level() == kLevelRemembering) level_loader_remember(2, 14);
    // 14.
    // The current area record is the level's header, the record the setting
    // pointer names.
    if (GetSettingBit0()) mLookToggle = 1;
    mFallTop = position.y;
    return 1;
}

void Player::LoadResources() {
    PlayerFileTables tables;
    // Without the tables the versus animations, the block models and the current character's
    // animation are still taken, and the function returns before any model is built.
    PlayerFileTables* t = player_file_tables(&tables) ? &tables : nullptr;
    if (!t) {
        static bool told;
        if (!told)
            std::fputs("[player] the game's data holds none of the Player's file records: the Player has no models\n",
                       stderr);
        told = true;
    }
    const u8 current = CurrentCharacter();
    if (t)
        for (auto& f : t->sharedAnims) take_anim(rec(f));  // 1
    if (player_slot_block_models_flag(mPlayerNo)) {    // 2
        LoadSharedBlockModels();
        mLoadFlags |= kLoadSharedBlockModels;
    }
    LoadCapModel(current);  // 3
    if (t) {  // 4
        for (auto& f : t->textureLists) take_texture_list(rec(f));
        if (!versus()) {
            // CleanupResources releases this group in the reverse of this order, and only outside
            // versus. A file added here needs a matching release there.
            take_anim(rec(t->adventureAnim));
            for (auto& m : t->adventureModels)
                if (rec(m)) model_loadfile(rec(m));
            take_anim(rec(t->adventureAnim2));
            for (auto& f : t->adventureTextureLists) take_texture_list(rec(f));
        }
    }
    if (versus()) {  // 5
        LoadVersusAnims();
        mAnimRow = kVersusAnimRow;
    } else {
        mAnimRow = 0;
    }
    // The index is mAnimRow plus the current character, so character 2 in versus uses 68 + 2 = 70.
    // Cleanup works out the same sum again, so changing either value while the file is held must
    // move the reference along.
    take_anim(player_anim_file(u32(mAnimRow) + current));
    if (!t) return;
    for (u32 c = 0; c < kPlayerCharacters; ++c) {  // 6
        ModelAnim* body = build_model<ModelAnim>(rec(t->bodyModels[c]), &mMatBuffers[0][c]);
        mBodyModels[c] = body;
        start_anim(body, kBodyAnimStart, c);
    }
    for (u32 c = 0; c < 3; ++c)  // 7
        mHeadModels[c] = build_model<Model>(rec(t->headModels[c]), &mMatBuffers[1][c]);
    // The fourth head is the only one built as a ModelAnim although the array holds Model
    // pointers. CleanupResources must therefore destroy it as animated and release its animation
    // separately.
    if (ModelAnim* head = build_model<ModelAnim>(rec(t->headModels[3]), &mMatBuffers[1][3])) {
        mHeadModels[3] = head;
        if (SharedFilePtr* a = rec(t->dinnetHeadAnim))
            if (void* data = SharedFilePtr::LoadBCA(a)) head->ModelAnim::SetAnim(data, 0, 4096, 0);
    }
    for (u32 c = 0; c < kPlayerCharacters; ++c)  // 8
        mExtraModels[c] = build_model<Model>(rec(t->extraModels[c]), &mMatBuffers[2][c]);
    if (!versus()) {  // 9
        mSleepModel = build_model<Model>(rec(t->sleepModel), nullptr);
        if (!plain_level()) {
            // The flag marks the whole extra group, including mAltBody, and is set even if a file
            // fails to load. The unbinding then checks for itself whether a file was bound.
            mLoadFlags |= kLoadExtraBody;
            ModelAnim* extra = build_model<ModelAnim>(rec(t->extraBody), nullptr);
            mBodyModels[4] = extra;
            start_anim(extra, kBodyAnimStart, kBrusk);
            bind_anim_model(&mAltBody, rec(t->altBody), rec(t->altBodyAnim));
        }
    }
    if (versus() || !plain_level()) bind_anim_model(&mWingModel, rec(t->wingModel), rec(t->wingAnim));
    mShadow.InitCylinder();  // 10
    // Each player number moves the word on by 2, so player 3 gets the base plus 6.
    mVsPaletteWord = dinnet_palette_word(rec(t->bodyModels[kDinnet])) + 2u * mPlayerNo;  // 11
    // Versus binds only rows 17 to 24, adventure all 25. A row is skipped for a character whose
    // sequence file or head is not loaded, and only the last row, 24, is also started.
    for (int row = versus() ? kVersusTexSeqFirst : 0; row < kTexSeqRows; ++row)  // 12
        for (u32 c = 0; c < kPlayerCharacters; ++c) {
            SharedFilePtr* f = player_texseq_file(u32(row), c);
            if (!f || !f->data || !mHeadModels[c] || !mHeadModels[c]->data.file) continue;
            BTP::BindToModel(mHeadModels[c]->data.file.get(), f->data.get());
            if (row == kTexSeqStarted) player_texseq_start(&mTexSeqs[c], f->data.get());
        }
    for (int k = 0; k < 2; ++k) {
        SharedFilePtr* f = rec(t->garroSeqs[k]);
        // The first sequence belongs to Garro's body and the second to his extra model, so both
        // must be built before this point.
        Model* target = k == 0 ? static_cast<Model*>(mBodyModels[kGarro].get()) : mExtraModels[kGarro].get();
        if (!f || !f->data || !target || !target->data.file) continue;
        BTP::BindToModel(target->data.file.get(), f->data.get());
        player_texseq_start(&mTexSeqs2[k], f->data.get());
    }
}

void Player::InitBodyCollider() {
    const Vec3 body_offset{0, 0, 0};
    dCcAcPos_c::InitWithOwner(&mBodyCyl, this, &body_offset, kBodyRadius, kBodyHeight, kBodyCylinderFlags,
                              kBodyCylinderReactions);
}

void Player::LoadCapModel(u8 character) {
    PlayerFileTables tables;
    const PlayerFileTables* t = player_file_tables(&tables) ? &tables : nullptr;
    // A cap is needed only when the current character is not the player's own, and only for the
    // characters that have a cap model.
    if (!t || character == mCharacter || character >= kPlayerCapModels) return;
    // One bit per character: character 2 uses the first cap bit shifted left by two. The bit stops
    // a repeated call from taking a second reference, and cleanup walks the same bits.
    const u8 flag = static_cast<u8>(kLoadCapModel0 << character);
    if (mLoadFlags & flag) return;
    if (SharedFilePtr* cap = rec(t->capModels[character])) {
        model_loadfile(cap);
        mLoadFlags |= flag;
    }
}

s32 Player::CleanupResources() {
    // The special forms are ended first, while the models still exist.
    EndGiantForm();
    EndTextureForm();
    EndExtraBodyForm();
    EndFlightForm();
    PlayerFileTables tables;
    const PlayerFileTables* t = player_file_tables(&tables) ? &tables : nullptr;
    auto file = [&](P32<SharedFilePtr> PlayerFileTables::*member) { return t ? rec(t->*member) : nullptr; };
    // Must be read before the loop below destroys the head and nulls its pointer; afterwards
    // nothing tells whether the head's animation was loaded.
    const bool dinnet_head_animated = mHeadModels[kDinnet] &&
                                      static_cast<ModelAnim*>(mHeadModels[kDinnet].get())->bca.get() != nullptr;
    for (u32 c = 0; c < kPlayerCharacters; ++c) {
        destroy_model(mBodyModels[c], true, t ? rec(t->bodyModels[c]) : nullptr, &mMatBuffers[0][c]);
        destroy_model(mHeadModels[c], c == kDinnet, t ? rec(t->headModels[c]) : nullptr, &mMatBuffers[1][c]);
        destroy_model(mExtraModels[c], false, t ? rec(t->extraModels[c]) : nullptr, &mMatBuffers[2][c]);
        mBodyModels[c] = nullptr;
        mHeadModels[c] = nullptr;
        mExtraModels[c] = nullptr;
    }
    if (dinnet_head_animated) give_back(file(&PlayerFileTables::dinnetHeadAnim));
    destroy_model(mBodyModels[4], true, file(&PlayerFileTables::extraBody), nullptr);
    mBodyModels[4] = nullptr;
    destroy_model(mSleepModel, false, file(&PlayerFileTables::sleepModel), nullptr);
    mSleepModel = nullptr;
    if (mEffectSlots) {
        for (int i = 0; i < kPlayerEffectSlots; ++i) mEffectSlots.get()[i].~PlayerEffectSlot();
        Deallocate(mEffectSlots.get());
        mEffectSlots = nullptr;
    }
    Deallocate(mScratch.get());
    mScratch = nullptr;
    Deallocate(mMouth.get());
    mMouth = nullptr;
    // Must run while mAnimRow and the current character still name the file that was taken.
    give_back(player_anim_file(u32(mAnimRow) + CurrentCharacter()));
    if (versus()) ReleaseVersusAnims();
    if (t) {
        if (!versus()) {
            for (int i = kPlayerAdventureTextureLists - 1; i >= 0; --i) give_back(rec(t->adventureTextureLists[i]));
            give_back(rec(t->adventureAnim2));
            for (int i = 1; i >= 0; --i) give_back(rec(t->adventureModels[i]));
            give_back(rec(t->adventureAnim));
        }
        for (int i = kPlayerTextureLists - 1; i >= 0; --i) give_back(rec(t->textureLists[i]));
        for (int i = kPlayerSharedAnims - 1; i >= 0; --i) give_back(rec(t->sharedAnims[i]));
    }
    if (mLoadFlags & kLoadSharedBlockModels) {
        give_back(shared_block_model_handle(0));
        give_back(shared_block_model_handle(1));
    }
    for (u32 c = 0; c < kPlayerCapModels; ++c)
        if (t && (mLoadFlags & (kLoadCapModel0 << c))) give_back(rec(t->capModels[c]));
    // LoadResources never takes the key models or the hat animation. Their flags, with mKeyVariant
    // and mHatCharacter, tell cleanup what was taken elsewhere.
    if (mLoadFlags & kLoadKeyModels) ReleaseBossFiles(static_cast<u32>(mKeyVariant));
    // The versus group's further file goes back with the versus animations.
    if (!versus() && (mLoadFlags & kLoadExtraBody))
        unbind_anim_model(&mAltBody, file(&PlayerFileTables::altBody), file(&PlayerFileTables::altBodyAnim));
    // No level or mode test is needed, since unbinding does nothing when the wings were never
    // bound.
    unbind_anim_model(&mWingModel, file(&PlayerFileTables::wingModel), file(&PlayerFileTables::wingAnim));
    if (mLoadFlags & kLoadHatAnim) {
        // If the hat's character is already the current one, its file went back above with the
        // current animation, so the extra reference is the leaving character's.
        const u8 hat = mHatCharacter == CurrentCharacter() ? mLeavingChar : mHatCharacter;
        give_back(player_anim_file(u32(mAnimRow) + CharacterColumn(hat)));
    }
    // Cleared last, because the tests above depend on the flags.
    mLoadFlags = 0;
    return 1;
}
