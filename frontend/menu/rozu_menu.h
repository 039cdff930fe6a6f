// frontend/menu: the co-op front end that start-up runs before the game boots.
// Calls the first run, the platform layer and host/settings.
//
// The program's front end, run once by main before any game data is loaded.
#pragma once

// Makes sure the game data extracted from the player's cartridge dump is there
// (running the first-run import when it is not) and answers main:
//   1  boot the game in this process;
//   0  quit (the player closed the front end);
//  -1  error: the game cannot boot (main exits with code 2); the reason has
//      been told on standard error and, with a display, in a message box.
int rozu_menu_main();
