// The play log: standard error reopened onto a new file per run under
// "playlog/", so every tagged status line of a run lands in one file.
#pragma once

// Opens the play log (unless VORNAX_NO_PLAYLOG or VORNAX_WINDOW_SELFTEST is set)
// and then the performance log beside it.
void playlog_start();
// The current play log's path relative to the asset root, or "off" when there
// is none (switched off, or it could not be created).
const char* playlog_name();
// The standard error the program was started with (the terminal, for a user
// at one), kept open once the play log has taken standard error over; -1 while
// standard error is still that stream.
int playlog_terminal_fd();
