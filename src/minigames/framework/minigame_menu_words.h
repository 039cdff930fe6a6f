// The minigame menu's mode word: the code that opens the menu stores the mode
// there before it asks for the menu's scene (the castle's rabbit keys and its
// recreation-room cupboard store 1), and the menu reads it at its start. A
// word of the console image, kept across the menu's runs, so a savestate
// carries it. Game thread only.
#pragma once

#include "hosting/types.h"

u32& minigame_menu_mode();
