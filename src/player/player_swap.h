// The host's character swaps of a live player, outside the game's own cap
// pickups: the character-cycle hotkey, the debug menu, the online state sync,
// the versus tag mode and the versus start's VORNAX_VS_CHARS assignment.
//
// Two ways: the morph (the immediate character change, which keeps the
// player's state, health and resources) and the legacy swap (the player's
// resources given back and taken again under the new character).
// VORNAX_SWAP_LEGACY (set) always takes the legacy swap. Game thread only.
#pragma once

#include "hosting/types.h"

struct Player;

// The swap entry (player_swap_character(void*, int)) is declared by its
// callers; it uses the low two bits of the character.

// The morph's answers.
enum MorphResult : int {
    kMorphDone = 0,
    kMorphNoBody = 1,      // no player or no body model yet: the caller swaps the legacy way
    kMorphBadCharacter = 2,
    kMorphSameCharacter = 3,
    kMorphNoAnimation = 4,  // the new body has no playable animation: refused, nothing changed
};
int player_morph_character(Player* player, u32 character);
// The legacy swap: position, facing yaw and speeds are kept.
void player_set_character(Player* player, u32 character);

// The versus start's character table from VORNAX_VS_CHARS: 4 or 16 fields,
// each -1 (the slot keeps its character) or 0..2.
struct VsCharsTable {
    int fields;
    s8 entry[16];
};
// Reads VORNAX_VS_CHARS the first time (a malformed value is ignored with one
// line); the table afterwards.
const VsCharsTable& vs_chars_parse();
// Once a frame: in versus mode at frame 90, once per process, the table's
// characters are given to the session slots' players.
void vs_chars_apply(int frame);
