// The play log: standard error reopened onto a new file per run under
// "playlog/", so every tagged status line of a run lands in one file.
#pragma once

// Opens the play log (unless VORNAX_NO_PLAYLOG or VORNAX_WINDOW_SELFTEST is set)
// and then the performance log beside it.
void playlog_start();
// The current play log's relative path, or "off" when there is none.
const char* playlog_name();
