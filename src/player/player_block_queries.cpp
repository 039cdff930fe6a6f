// What the blocks read of a Player through their own service: the blocking
// state. Its own unit, so that a program can stand in for it.
#include "src/framework/brick_block.h"
#include "src/player/player.h"

bool player_is_in_blocking_state(const Player* p) { return p->IsInBlockingState(); }
