// The world the versus rules and the tag mode read, for tests: up to 16
// Players, each made by the Player's own resource set-up over a cartridge of
// the world's (one model, one animation) and a game heap of its own, linked
// into the game's actor list (so that the contact handler finds its hitter by
// serial id) and seated in the game's player table; the local slot; and the
// character swaps the conversions make, noted on their way to the swap's own
// body. A body starts as character 0; a slot without a body is empty.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "src/player/player.h"

namespace versus_world {

// Gives slots [0, count) bodies (or the slots listed), each with character 0;
// the bodies before give back what they hold.
void bodies(int count);
void bodies_at(const std::vector<int>& slots);
Player* body(int slot);
void local_slot(int slot);
// The characters the swap was asked for, in call order, as "slot:character" words.
const std::string& swaps();
// Puts the game into a versus match (the versus-mode byte) or out of it.
void versus(bool on);
// The HUD's match clock: run out (finished, its frame timer at 0) or running.
void clock_out(bool out);
void star_byte(int slot, int stars);
// Runs the body on a stack below 4 GiB, as the game's code runs in the
// program: the Players' own code keeps the addresses of its locals in 32-bit
// fields.
void on_low_stack(const std::function<void()>& body);

}  // namespace versus_world
