// The pause menu's pages, one state each, as the step runs them; the control-
// mode and sound pages have units of their own.
#pragma once

#include "hosting/types.h"

void pause_page_step(u8 page);
// The set-ups of the control-mode page (7) and the sound page (9).
void pause_option_page_setup(u8 page);
void pause_control_mode_page();
void pause_sound_page();
// The page's row table and its count.
void pause_set_rows(u8 table, u8 count);
// The confirm button of the current input mode was pressed.
bool pause_confirm();
// Leaves the level for the title: the scene fade, leaving, the pause closed
// and the level held by the event flags.
void pause_quit_to_title();
