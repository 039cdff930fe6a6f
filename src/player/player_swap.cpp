// The host's character swaps of a live player: the swap entry, the morph
// through the Player's immediate character change, and the legacy swap, which gives
// back what the player holds and takes its resources again.
#include "src/player/player_swap.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/settings/env_switch.h"
#include "src/files/shared_file.h"
#include "src/models/animation.h"
#include "src/player/player.h"
#include "src/player/player_files.h"
#include "src/player/player_services.h"

// The callers' declaration (src/versus/versus_services.h and the host frame's).
void player_swap_character(void* player, int character);

namespace {

constexpr u16 kPhaseMask = 7;
constexpr u8 kLoadChanging = 0x40;

bool legacy_always() {
    static const bool on = switch_present("VORNAX_SWAP_LEGACY");
    return on;
}

ModelAnim* body_for(Player* p, u32 character) {
    return p->mBodyModels[p->BodyModelIndex(character, false)].get();
}

// Character c's file of the current animation row.
SharedFilePtr* row_file(const Player* p, u32 c) {
    if (p->mAnimRow < 0) return nullptr;
    const u32 entry = u32(p->mAnimRow) + Player::CharacterColumn(c);
    return entry < kPlayerAnimTableEntries ? player_anim_file(entry) : nullptr;
}

void give_back(SharedFilePtr* f) {
    if (f && f->ref_count) SharedFilePtr::Release(f);
}

u32 frames_of(const void* file) {
    if (!file || !bca_is_checked(file)) return 0;
    const u8* b = static_cast<const u8*>(file);
    return u32(b[2] | (b[3] << 8));
}

// A running cap change is ended where it stands: its drawing restored (its
// last phase, with no sparkle) and the file its fourth phase holds given back.
// The character whose row file the player holds afterwards is returned.
u8 cancel_change(Player* p) {
    const u16 phase = p->mChangePhase & kPhaseMask;
    if (phase == 0) return p->CurrentCharacter();
    std::fprintf(stderr, "[chr] swap during a cap collect (unk_73c=%04x); the morph is cancelled\n",
                 unsigned(p->mChangePhase));
    const u8 held = phase >= 5 ? p->mHatCharacter : p->mLeavingChar;
    if (p->mLoadFlags & kLoadChanging) {
        give_back(row_file(p, p->mHatCharacter));
        p->mLoadFlags &= u8(~kLoadChanging);
    }
    p->mChangeFade = 0;
    p->mChangeTimer = 0;
    p->mChangePhase = u16((p->mChangePhase & ~kPhaseMask) | 7);
    p->UpdateCharacterChange();
    p->mChangePhase = 0;
    return held;
}

// The files a player holds stay loaded across its legacy swap: an extra
// reference on each while its resources are given back and taken again, so
// that no file is freed and loaded again (a model file loaded again would
// take texture memory again, which is never given back within a level).
class FilePins {
public:
    FilePins() {
        if (PlayerFileTables t; player_file_tables(&t)) {
            const auto* records = reinterpret_cast<const P32<SharedFilePtr>*>(&t);
            for (size_t i = 0; i < sizeof(PlayerFileTables) / sizeof(P32<SharedFilePtr>); ++i)
                pins_.push_back(records[i].get());
        }
        for (u32 e = 0; e < kPlayerAnimTableEntries; ++e) pins_.push_back(player_anim_file(e));
        for (u32 row = 0; row < 25; ++row)
            for (u32 c = 0; c < kPlayerCharacters; ++c) pins_.push_back(player_texseq_file(row, c));
        pins_.push_back(shared_block_model_handle(0));
        pins_.push_back(shared_block_model_handle(1));
        if (KeyVariantModelTables* k = key_variant_model_tables())
            for (int i = 0; i < 8; ++i) {
                pins_.push_back(k->first[i].get());
                pins_.push_back(k->second[i].get());
            }
        std::sort(pins_.begin(), pins_.end());
        pins_.erase(std::unique(pins_.begin(), pins_.end()), pins_.end());
        std::erase_if(pins_, [](SharedFilePtr* f) { return !f || f->ref_count == 0 || f->ref_count == 0xFF; });
        for (SharedFilePtr* f : pins_) ++f->ref_count;
    }
    ~FilePins() {
        for (SharedFilePtr* f : pins_) SharedFilePtr::Release(f);
    }

private:
    std::vector<SharedFilePtr*> pins_;
};

}  // namespace

int player_morph_character(Player* p, u32 c) {
    if (!p || !body_for(p, p->CurrentCharacter())) return kMorphNoBody;
    if (c > 3) return kMorphBadCharacter;
    if (c == p->CurrentCharacter()) return kMorphSameCharacter;
    // The new body and its animation are checked before anything changes: a
    // body without frames cannot be advanced.
    ModelAnim* new_body = p->mBodyModels[c].get();
    SharedFilePtr* file = row_file(p, c);
    void* data = file ? SharedFilePtr::LoadBCA(file) : nullptr;
    if (!new_body || frames_of(data) == 0) {
        std::fprintf(stderr,
                     "[chr] character %d came out with no playable body animation (anim base %u, file %p) -- Advance will divide by zero\n",
                     int(c), unsigned(p->mAnimRow), data);
        if (data) give_back(file);
        std::fprintf(stderr, "[chr] the swap to character %d is refused: the player stays as it was\n", int(c));
        return kMorphNoAnimation;
    }
    s16* health = game_player_health(p->mPlayerNo);
    const s16 saved_health = health ? *health : 0;
    // The player's own immediate change gives back the file of the character
    // it holds and takes the new one; the check's reference goes back after.
    p->param = cancel_change(p);
    p->ChangeCharacterNow(u8(c));
    give_back(file);
    if (s8* swap = game_queued_swap()) *swap = -1;
    if (health) *health = saved_health;
    p->mBodyChar = u8(c);
    return kMorphDone;
}

void player_set_character(Player* p, u32 c) {
    const Vec3 pos = p->position;
    const u16 yaw = p->rotation[1];
    const fx32 speed = p->horzSpeed;
    const Vec3 velocity = p->velocity;
    const u8 old_no = p->mPlayerNo;
    c &= 3;
    // What the player holds goes back first, so that taking it again leaves
    // the heap and every file reference as they were.
    {
        const FilePins pins;
        p->param = cancel_change(p);
        p->CleanupResources();
        p->mCharacter = u8(c);
        p->param = c | u32(p->mSpawnBodyChar) << 3 | u32(old_no & 3) << 6;
        p->InitResources();
    }
    if (old_no >= 4) {
        p->mPlayerNo = old_no;
        p->mVsPaletteWord += 2u * (old_no - (old_no & 3));
    }
    p->position = pos;
    p->rotation[1] = yaw;
    p->horzSpeed = speed;
    p->velocity = velocity;
}

void player_swap_character(void* player, int character) {
    if (!player) return;
    Player* p = static_cast<Player*>(player);
    const u32 c = u32(character) & 3;
    if (legacy_always() || player_morph_character(p, c) == kMorphNoBody) player_set_character(p, c);
}
