// The versus countdown's player counts: the players standing at their start
// and the match's player count.
#include "src/game_services.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

int stage_players_at_start() {
    const int count = stage_words().playerCount;
    int standing = 0;
    for (int p = 0; p < count && p < 16; ++p)
        if (const auto* player = static_cast<const Player*>(game_player_actor(p)))
            standing += player_at_start_position(player) ? 1 : 0;
    return standing;
}

int stage_players_needed() { return stage_words().playerCount; }
