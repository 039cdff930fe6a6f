// What a normal exit (a return from main or a call of exit) tears down besides
// freeing memory, and in which order. The runtime runs the exit functions in
// reverse order of registration, and a static object's destructor is
// registered when the object is constructed. So:
//
// - what is registered while the program runs goes first, latest first: the
//   reports and the raster worker pool made on first use (render/raster holds
//   its pool in a function-local static, so the workers are joined before the
//   exit functions start-up registered earlier: the timer release, the flush of
//   standard output, the frame table);
// - then what the static initialisers registered, from the last to the first.
//   The program registers these in a fixed order ahead of the default static
//   initialisers (host/entry/exit_teardown_attach.cpp): the widen probe report
//   among the host's tables; the game's static file handles of cartridge files
//   0x4A1, 0x616 and 0x617; the thread statistics report; the seven host
//   fader-wipe objects; and last the file handle of 0x622. At exit they are
//   torn down the other way round: 0x622, the fader wipes (the last made
//   first), the thread statistics, 0x617, 0x616, 0x4A1, the widen report.
//
// A file handle's exit destructor releases nothing: it writes its file id into
// the game's last-file word. The file handles and the fader wipes are the
// game's (hosting/static_init.h); until they are hosted their stand-ins answer.
#pragma once

#include "hosting/types.h"

// "[widen] total calls %lu, scene frames declined %lu" when VORNAX_WIDEN_PROBE is
// set, not empty and not starting with "0".
void widen_probe_report();

// The game's static file handles whose exit destructors the teardown runs, in
// the order the static initialisers make them (0x622 comes last, after the
// fader wipes).
inline constexpr u16 kStaticFileHandlesFirst[3] = {0x4A1, 0x616, 0x617};
inline constexpr u16 kStaticFileHandleLast = 0x622;
inline constexpr int kHostFaderWipes = 7;

// The exit functions of the static initialisers in the order above. The
// program calls each from a static initialiser that runs before the default
// ones (host/entry); each is idempotent.
void exit_teardown_register_tables();         // the widen probe report
void exit_teardown_register_thread_report();  // the thread statistics report
