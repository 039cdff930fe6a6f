// The level's rule for a player's facing in the collect and level-end events:
// no level keeps the player's own facing, so the special state turns the
// player to its record's angle in every level.
#include "src/player/player_services.h"

bool level_skips_record_angle() { return false; }
