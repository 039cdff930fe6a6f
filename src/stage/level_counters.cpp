// The per-level counters the level change resets: the defeated-object table
// (three level parts of 16 words, a bit per placed object taken), the red-coin
// word and each player's coin count, silver stars and red coins. They live in
// the console image, so that a savestate carries them. A player number is
// taken modulo the 16 players. The bring-up starts them all at zero and the
// level's model scale at the unit scale.
#include <cstring>

#include "hosting/image_band.h"
#include "src/game_services.h"
#include "src/player/player_model_probes.h"
#include "src/stage/stage_services.h"
#include "src/framework/actor_services.h"
#include "hosting/framework/framework_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

namespace {

constexpr int kPlayers = 16;

struct LevelCounters {
    u32 defeated[48];
    u32 redCoinWord;
    s32 coins[kPlayers];
    u8 silverStars[kPlayers];
    u8 redCoins[kPlayers];
};

}  // namespace

VX_IMAGE_BAND_OBJECT(LevelCounters, vx_level_counters, 304);

u32* defeated_object_table() { return vx_level_counters.defeated; }
u32& red_coin_word() { return vx_level_counters.redCoinWord; }
s32* player_coin_count(int player) { return &vx_level_counters.coins[player & (kPlayers - 1)]; }
u8* player_silver_stars(int player) { return &vx_level_counters.silverStars[player & (kPlayers - 1)]; }
u8* player_red_coins(int player) { return &vx_level_counters.redCoins[player & (kPlayers - 1)]; }

void level_counters_reset() {
    std::memset(&vx_level_counters, 0, sizeof vx_level_counters);
    level_model_scale_set(4096);
}

// The level's uniform model scale (20.12), the game's word the scaled model draw reads: in the
// console image, so that a savestate carries it, starting at the unit scale.
VX_IMAGE_BAND_OBJECT(s32, vx_level_model_scale, 16);
VX_IMAGE_BAND_START(level_model_scale_start) { vx_level_model_scale = 4096; }

s32 level_model_scale() { return vx_level_model_scale; }
void level_model_scale_set(s32 scale) { vx_level_model_scale = scale; }

// The 64-byte death table of a level part: part n's 16 words of the level's 48-word table of
// level-part flag bits.
const u32* level_part_death_table(s32 part) { return part >= 0 && part < 3 ? defeated_object_table() + 16 * part : nullptr; }

// The current level part's 16 flag words: its part of the defeated-object table, by the part of the
// current level (GetLevelPart); null for a level of no part.
u32* level_part_flag_words() {
    const s8 part = GetLevelPart(game_current_level());
    return part >= 0 && part < 3 ? defeated_object_table() + 16 * part : nullptr;
}
