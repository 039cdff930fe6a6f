// The world the versus rules and the tag mode read, for tests: up to 16
// player bodies in low memory (linked into the game's actor list, so that the
// contact handler finds its hitter by serial id), the local slot, and the
// character swap the conversion calls. Bodies are zeroed Player records with
// the player's profile id; a slot without a body is empty.
#pragma once

#include <string>

#include "src/player/player.h"

namespace versus_world {

// Gives slots [0, count) bodies (or the slots listed), each with character 0.
void bodies(int count);
void bodies_at(std::initializer_list<int> slots);
Player* body(int slot);
void local_slot(int slot);
// The characters the swap gave, in call order, as "slot:character" words.
const std::string& swaps();
// Puts the game into a versus match (the versus-mode byte) or out of it.
void versus(bool on);
// The HUD's match clock: run out (finished, its frame timer at 0) or running.
void clock_out(bool out);
void star_byte(int slot, int stars);

}  // namespace versus_world
