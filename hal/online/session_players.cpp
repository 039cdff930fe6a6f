// The online session's players as the level bring-up records them: once the
// start-up wait has let a session boot, its player count and this console's
// slot (the comms slot the session wrote) become the game's player count, its
// seats and its local player index, so that every console spawns the same
// players and each one drives its own.
#include "hal/level/level_services.h"
#include "hal/online/comms_conductor.h"
#include "hal/online/mp_frame_step.h"
#include "src/level/level_objects_services.h"
#include "src/game_services.h"
#include "src/level/player_count.h"

namespace {
constexpr int kMostPlayers = 16;
}  // namespace

int session_player_count() { return vs_players_wanted(); }

int session_local_slot() { return mp_game_data().comms_slot; }

void online_players_record(int players, int me) {
    if (players < 1) players = 1;
    if (players > kMostPlayers) players = kMostPlayers;
    // A count and an index the game already holds are left as they are (a
    // solo world keeps what its new game set).
    if (game_player_count() != players) SetPlayerCount(static_cast<u8>(players));
    if (me >= 0 && me < kMostPlayers && GetLocalPlayerIndex() != me) local_player_index_set(me);
}
