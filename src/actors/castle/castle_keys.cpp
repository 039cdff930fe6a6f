/*
 * Keeps the castle's keys as single bits in the save record's flag words and opens the minigame
 * menu. The routines reach the record through save_flag_word and test its result for null; the
 * totals are counted from the bits each time, so no separate counter can disagree with them.
 */
#include "src/actors/castle/castle_keys.h"

#include "hosting/image_band.h"
#include "qvo/backup/backup_services.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/minigames/framework/minigame_menu_words.h"

namespace {

constexpr u32 kRabbitBitsMask = 0x0FFFFFFF;  // kinds 0-6, four characters each
constexpr u32 kStarKeysMask = 0xFFu << kStarKeyFirstBit;
constexpr u16 kMenuFade = 0x7FFF;

bool key_bit(u32 kind, u32 character, u32* bit) {
    // Keeps the shift within bits 0 to 27; kind 2 with character 3 gives bit 11.
    if (kind >= kRabbitKeyKinds || character >= kKeyCharacters) return false;
    *bit = 1u << (kind * 4 + character);
    return true;
}

struct KeyWords {
    u32 secondKeyWord;
};

}  // namespace

VX_IMAGE_BAND_OBJECT(KeyWords, vx_castle_key_words, 16);

u32& game_second_key_word() { return vx_castle_key_words.secondKeyWord; }

u32* save_flag_word(int n) {
    if (n < 0 || n > 3) return nullptr;
    u32* record = data_0209caa0();
    return record ? record + n : nullptr;
}

void SetRabbitKeyBit(u32 kind, u32 character) {
    u32 bit = 0;
    if (!key_bit(kind, character, &bit)) return;
    if (u32* w = save_flag_word(3)) *w |= bit;
    // This word takes the bit even when there is no record.
    game_second_key_word() |= bit;
}

bool HasRabbitKey(u32 kind, s32 character) {
    const u32* w = save_flag_word(3);
    if (!w || kind >= kRabbitKeyKinds) return false;
    if (character < 0) {
        // Kind 1 gives 0xF0, and all four bits must be set.
        const u32 all = 0xFu << (kind * 4);
        return (*w & all) == all;
    }
    u32 bit = 0;
    return key_bit(kind, u32(character), &bit) && (*w & bit);
}

u32 CountRabbitKeys() {
    const u32* w = save_flag_word(3);
    return w ? u32(__builtin_popcount(*w & kRabbitBitsMask)) : 0;
}

u32 CountStarKeys() {
    const u32* w = save_flag_word(2);
    return w ? u32(__builtin_popcount(*w & kStarKeysMask)) : 0;
}

void AddStarKey() {
    u32* word2 = save_flag_word(2);
    u32* word1 = save_flag_word(1);
    if (!word2 || !word1) return;
    // The count doubles as the next bit's index, which relies on filling in order: with three
    // held, bit 23 is next.
    const u32 n = CountStarKeys();
    if (n >= kStarKeyCount) return;
    *word2 |= 1u << (kStarKeyFirstBit + n);
    if (n + 1 == kStarKeyCount) *word1 |= kAllStarKeysBit;
}

void OpenMinigameMenu(u32 mode) {
    minigame_menu_mode() = mode;
    Scene::SetDefaultFader();
    Scene::StartSceneFade(kMinigameMenuScene, 0, kMenuFade);
}
