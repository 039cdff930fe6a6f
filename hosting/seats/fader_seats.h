// The fader seats: the four cartridge-layout fader tables of the game's image
// (dFdDummy_c's "data_0208ea6c", FaderColor's "data_0208eb2c",
// FaderBrightness's "data_0208eacc" and Fader's "data_0208eafc") filled with
// host bodies by the process rows of the four classes (each table the words
// its row's table_place answers), with their first-entry traces
// (VORNAX_EA6C_TRACE) and the dummy table's self-test (VORNAX_EA6C_SELFTEST).
//
// Start: a static initialiser runs fader_seat before main (through
// seat_fader_tables_checked); the title scene's seat runs it again, which
// writes nothing. Stop: the tables live for the process. Hooks no register.
// State: the done flag, the zero-word and unmatched-entry counts, the fade
// watch's flag and count and the first-entry flags are host statics on the game thread.
//
// Every caller on this host passes the fader as the receiver, so each body
// reads its fader from the receiver: a body that validates it (the dummy's
// slots 2 to 4, the colour fader's slots 2 to 4) answers with the unmatched
// body when the receiver does not carry the table it belongs to.
#pragma once

#include "hosting/types.h"

enum class FaderTable { Dummy, Color, Brightness, Base };

// The image's words of a table: 12, 10, 12 and 2 words.
u32* image_fader_table(FaderTable table);
inline constexpr int fader_table_words(FaderTable t) {
    return t == FaderTable::Color ? 10 : t == FaderTable::Base ? 2 : 12;
}

// Fills the four tables the first time; later calls return at once.
void fader_seat();
bool fader_seat_done();
// Words still zero among the 34 of the dummy, colour and brightness tables.
int fader_seat_zero_words();
// Entries into the unmatched body so far.
u32 fader_unmatched_entries();
// The fade watch: while it is on, the tables' end test (slot 6) counts its
// calls on the watched fader, the scene's default brightness fader
// (default_fader()) as the watch's owner passes it; null stops the watch. The
// count is kept across watches.
void fader_fade_watch(const void* fader);
u32 fader_fade_watch_count();
// The dummy table's self-test: 3 cases; returns the number that failed.
int fader_dummy_selftest();
