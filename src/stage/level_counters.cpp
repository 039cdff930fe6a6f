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
