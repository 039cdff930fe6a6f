// The record the game's setting pointer names is the current level's header
// (LVL_Overlay): bit 0 of its byte 21 asks the camera for the wide view and
// starts the player's look toggle. Null without an accepted header. (A unit of
// its own, so that the player's tests can stand in for it.)
#include "src/player/player_services.h"
#include "src/stage/stage.h"

const u8* game_setting_record() { return reinterpret_cast<const u8*>(stage_level_header()); }
