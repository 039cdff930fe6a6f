// The stars the players taking part hold, summed as a byte: the versus
// match's total and the star select's count of stars taken.
#include "src/framework/fx_math.h"
#include "src/game_services.h"
#include "src/save/save_data_services.h"
#include "src/versus/versus_services.h"

namespace {
constexpr u32 kBandPlayers = 4;
}  // namespace

u8 NumVsStarsObtained() {
    const u8* band = game_vs_star_counts();
    u32 players = game_player_count();
    // The band has four bytes: a larger count reads no further.
    if (players > kBandPlayers) players = kBandPlayers;
    u32 sum = 0;
    if (band)
        for (u32 i = 0; i < players; ++i) sum += band[i];
    const u8 result = static_cast<u8>(sum);
    // The width report: the full sum beside the byte the game keeps.
    if (narrowret_armed()) narrowret_audit(sum, result, 0, "NumVsStarsObtained", __builtin_return_address(0));
    return result;
}
