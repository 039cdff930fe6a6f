// The versus entry's seat rows: the words of the entry module's data that hold
// a console code address (the member-function constants its static
// initialisers copy into the state descriptors and the lineup's tables, the
// icons' tick, the graph callback's slots), each checked against the
// cartridge's own word and given the host entry of the operation the build's
// tables name for it; then the words the static initialisers copy from.
//
// Operations, as the tables name them: "state.<i>.enter|step|draw" (the
// scene's twenty states), "runner.state.<i>", "runner.watcher.<i>",
// "surface.layout|step|draw", "icon.tick", "graph.callback", "graph.default"
// (the callback's slots that answer 1); a row named "copy:<operation>" is the
// word a static initialiser copies that operation from, given the seated
// site's word.
//
// Start: the versus entry's once-only part (vs_entry_seat_rows_apply, then
// vs_entry_seat_rows_copy). Stop: none. State: the rows are the build's
// read-only tables; the words are the module's data in the image.
#pragma once

#include "hosting/types.h"

// Applies every row but the copies (once, from the seat's once-only part);
// a build that gives no rows is said on standard error.
void vs_entry_seat_rows_apply();
// The copy rows: each takes the word of its operation's seated site.
void vs_entry_seat_rows_copy();
// The word a static initialiser takes for `operation`: its copy row's word,
// else its seated site's, else `host_word` (a build without rows).
u32 vs_seated_word(const char* operation, u32 host_word);
