// Whether one of the game's modal states is on: a text box is shown, or a
// cutscene script runs. The host input makes Esc the game's Start then, and
// the pause menu does not open over one.
#pragma once

bool game_modal_state_active();
