// The game's fatal stop and the notes that crash reports print.
#pragma once

// Prints "FATAL: game Crash() reached", up to 12 return addresses of the call
// stack as offsets from the program's image base, and aborts.
[[noreturn]] void Crash();

// Appends a line to the crash-report notes (512 bytes, lines separated by CR LF,
// cut at 511 characters) and returns their new length.
int crash_note_append(const char* text);
// The notes as the crash reports print them.
const char* crash_notes();
