// The layout proofs: named game symbols must lie at the cartridge's distances
// from their block's start in this image, or the code that reaches one through
// another writes where it should not.
#pragma once

#include <cstdint>

#include "hosting/init/init_services.h"
#include "hosting/types.h"

// Where this image placed a named game symbol, or null when it has no home
// here: the thread manager's words are the system layer's own; every other
// name is looked up among the game-data objects of this build.
const void* game_symbol_home(const char* name);
using GameSymbolLookup = const void* (*)(const char* name);

struct LayoutProofRow {
    const char* name;
    u32 rom_offset;  // from the block's first symbol
};

// Proves one block: the first row is the block's start. Prints `line` (with the
// name, this image's offset and the cartridge's) to standard error for each
// row that is elsewhere. Returns the number of rows out of place, or -1 when a
// symbol has no home here (nothing is proved). The line takes unsigned long
// offsets when `wide`, else unsigned ones.
int layout_proof_block(const LayoutProofRow* rows, int count, const char* line, bool wide, GameSymbolLookup lookup);

// The four proofs of the static initialisers; each returns its mismatches
// (0 when the block is not placed in this build).
int layout_proof_thread_manager(GameSymbolLookup lookup = game_symbol_home);
int layout_proof_card_work(GameSymbolLookup lookup = game_symbol_home);
// The sound proof also wants the pool's start and the status block on word
// boundaries (the status block is the sound library's, hal/sdat).
int layout_proof_sound_pool(GameSymbolLookup lookup = game_symbol_home, const void* status_block = &snd_status_block());
// The wireless band: on any mismatch, after the lines, prints the refusal,
// flushes and exits with code 3.
int layout_proof_wireless_band(GameSymbolLookup lookup = game_symbol_home);
