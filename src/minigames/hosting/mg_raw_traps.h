// The traps of the words a minigame fill left unseated. Such a word still
// holds a cartridge code address; a dispatch through it must never jump
// there. After its fill counted and reported them, every raw word of a table
// takes the trap of its slot, and the table is kept in a list with the words
// the traps replaced. A trap entered prints one line naming the table's class,
// the slot and the cartridge word, and ends the process with exit code 3
// through the exit handlers (as VORNAX_FAULTS_FATAL ends it on a fault), so a
// save write held back still reaches the disk.
//
// State: the list of trapped tables (at most 64, host statics on the game
// thread), filled at the scene registration.
#pragma once

#include "hosting/types.h"

// Replaces each raw word of `table` (`words` words, the name its lines print)
// by its slot's trap; returns how many.
u32 mg_trap_raw_words(u32* table, u32 words, const char* name);
// The trap entry of slot `slot` (0-36) as a word.
u32 mg_raw_trap_word(int slot);
// How many of the table's words no seat replaced: those still raw and those
// a trap holds (a fill of a table seated before counts the same).
u32 mg_count_unseated(const u32* table, u32 words);
// The cartridge word a trap replaced in slot `slot` of `table`; 0 when that
// word was not trapped.
u32 mg_trapped_word(const u32* table, int slot);
