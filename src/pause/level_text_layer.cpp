// The level's 2D screen starts its text layer with its three centred lines,
// from the given message on. A unit of its own, so that a test of the level
// screens can stand in for it.
#include "src/pause/pause.h"
#include "src/twod/twod_game_services.h"

void TextLayer::Start(u32 value) { Text_DrawCenteredLines(value); }
