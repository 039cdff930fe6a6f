// src/versus: the versus mode's rules and start.
//
// The versus mode's start, as the level boot reaches it.
#pragma once

// The level of versus map 0..3 in the game's map list (-1 without one,
// src/versus/vs_map_levels.cpp).
int vs_map_level(int map);
// Prepares the versus mode for a map; returns the mode flag it wrote.
int PrepareVsMode(int map);
