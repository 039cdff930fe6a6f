// The start-up error report: a small text file beside the program plus a message
// box, for start-up failures the user can act on. The file is deleted at every
// start, so one found there always belongs to the last run.
#pragma once

#include <cstddef>

// Builds "<program folder>/startup_error<instance suffix>.txt" into the buffer;
// the file name alone when the program's path has no folder. A path that does
// not fit is never cut: the buffer is left empty and the answer is false.
bool startup_error_path(char* buffer, std::size_t size);
// Creates or truncates the file and writes exactly `text`; silent when it
// cannot be created. A path longer than the system allows is refused with one
// line and nothing is written.
void startup_error_file(const char* text);
// Shows "Vornax could not start" with the text, unless VORNAX_NO_DIALOG or
// VORNAX_WINDOW_SELFTEST is set. Where no box can be shown the text goes to
// standard error and also to the terminal the program was started from, when
// the play log has taken standard error over.
void startup_error_box(const char* text);
// Removes this instance's file; a missing file is no error. A path longer than
// the system allows is refused with one line and nothing is removed.
void startup_error_delete();
// The file, then the box, with the same text: what every caller does.
void startup_error_report(const char* text);
// One line of a start-up failure for a user at a terminal: written to standard
// error (the play log, once it has taken standard error over) and then also to
// the terminal the program was started from. `line` ends with its newline.
void startup_error_line(const char* line);
// The program is about to end with `code` for a refusal it has told with its
// line: that exit writes no silent-exit report (no exit.txt, no crash dump).
// Returns the code, for `return startup_refusal(2);`.
int startup_refusal(int code);
