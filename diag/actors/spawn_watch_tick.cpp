// The list pass's spawn watch: the level-common seats' watch of the actors
// VORNAX_SPAWN_ACTOR names, with the game's frame counter as the tick number.
#include "host/frame/frame_loop_services.h"
#include "hosting/seats/level_common_seats.h"
#include "src/framework/process_list.h"

void debug_spawn_watch() { spawn_watch(static_cast<int>(game_frame_counter())); }
