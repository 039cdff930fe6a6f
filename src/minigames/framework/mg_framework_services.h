// What the minigame framework's pieces need of services built elsewhere: the
// local player and the per-player touch record of the input layer. Stand-ins:
// seams/title_scene.cpp (the touch record) until the input layer lands.
#pragma once

#include "hosting/types.h"

// This console's player (0-3).
int GetLocalPlayerIndex();
// The player's four 16-bit touch words: x, y, touching, newly touched.
const u16* GetPlayerTouchRecord(int player);
