// What the session hand-off and the quit to the title call of services built
// elsewhere: the front end's choice, the lobby's session, the player profile's
// palettes, the online start-up wait's hook, the game's pending scene word. Until their owners exist the stand-ins in
// seams/ answer.
#pragma once

#include "host/startup/session.h"

// ---- Front end ----

// The save file (0..2) and the character (0..3) the player chose.
int frontend_chosen_save_file();
int frontend_chosen_character();
// The lobby client's session record.
const LobbySession& lobby_session();
// The palette text of local player 0..3 from the player profile ("" when none).
const char* profile_player_palette(int player);
// The front end's waiting screen: 0 while waiting, 1 when the players are
// there, 2 on time-out.
void wait_for_player_pump(int phase);

// ---- Online play ----

// Installs the hook the online start-up wait calls.
void comms_wait_hook_install(void (*hook)(int state));

// ---- The game ----

// The game's pending scene word (391: none).
u16& scene_pending_id();
