// The scripted input of unattended runs and the scheme the per-frame probes
// share: VORNAX_PROBE_INPUT presses buttons on given frames into the local
// player's pad state, VORNAX_PROBE_MESSAGE opens a message on frame 90, and
// the probes find their actors on the actor list by class id.
//
// VORNAX_PROBE_INPUT: entries separated by commas, each "frame:WORDS" or
// "first-last:WORDS", the words joined by '+' (A B SELECT START RIGHT LEFT
// U/UP D/DOWN L R X Y); at most 64 entries, parsed once on first use.
#pragma once

#include <cstddef>

#include "hosting/types.h"

struct fBase_c;
struct Player;

struct ProbeScriptEntry {
    s32 first;
    s32 last;
    u16 mask;
};
inline constexpr int kProbeScriptEntries = 64;

// Parses the script again (the count is 0 first; an unset or empty variable
// leaves no entries) and prints its lines.
void probe_input_parse();
// The OR of the masks of the entries whose range holds `frame`.
u16 probe_input_bits(s32 frame);
// Adds the frame's scripted buttons to the local player's held and pressed
// words and to the game's own pressed word; the pad's own bits stay.
void probe_input_apply(s32 frame);
// The mask of one button word (uppercased, the first 7 characters compared);
// 0 and a line for a word not in the table.
u16 probe_button_mask(const char* token, std::size_t length);
// The parsed entries (parsing on first use) and their count.
int probe_input_count();
const ProbeScriptEntry* probe_input_entries();

// Presses A for the game: bit 0 of the local player's pressed word, the word
// the game reads for a new A press.
void probe_press_a();
// The local player's pressed word as the game reads it.
u16 probe_local_pressed();


// -1 when VORNAX_PROBE_MESSAGE is unset or empty, else its value (42 for 0 or
// less).
int probe_message_id();
// Opens message `id` for the player through the game's message entry and
// prints the result.
s32 probe_message_camera(Player* player, int id);
