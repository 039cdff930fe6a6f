// The character change's C entry for the game's code, a unit of its own so
// that a program that records the entry's calls can stand in for it.
#include <cstdio>

#include "hosting/entries/entries_services.h"
#include "src/player/player.h"

// The C entry of the game's code: (new character, keep the tongue's target,
// quiet). A character the game has no column for changes nothing.
void player_begin_character_change(void* player, u32 character, u32 keep_target, bool quiet) {
    if (!player) return;
    if (character >= kPlayerCharacters) {
        std::fprintf(stderr, "[player] a change to character %u asked for; there are four characters: none runs\n",
                     unsigned(character));
        return;
    }
    static_cast<Player*>(player)->BeginCharacterChange(u8(character),
                                 (keep_target ? Player::kChangeKeepTarget : 0) | (quiet ? Player::kChangeQuiet : 0));
}
