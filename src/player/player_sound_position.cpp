// Where the sound side hears a Player from: its camera-space position, the
// one the Player's own calls give their positional sounds.
#include "hal/sdat/sound_game_services.h"
#include "src/player/player.h"

fx32* player_sound_position(void* player) { return &static_cast<Player*>(player)->cameraPosition.x; }
