// The versus entry's test world: the input layer's keys and touches per
// player, the scene's synthetic cartridge data, and consoles of a lobby that
// keep step over the shared flag bytes, each with its own scene record.
#pragma once

#include <vector>

#include "hosting/types.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_services.h"

namespace vs_test {

// Synthetic scene data bound under its keys, as the overlay's data binds them
// (each table with the rows the scene reads of it); dropped again, the scene
// finds none.
void use_scene_data(const VsEntrySceneData& d);
void drop_scene_data();
// The printer's message bank (none while empty), bound under every language's
// key with the printer's other tables; every glyph 8 pixels wide.
void use_printer_bank(std::vector<u8> bank);

// Newly pressed keys and touches by player, in the players' input words.
void press(int player, u16 keys);
void touch(int player, s16 x, s16 y, bool fresh);
void release_input();
// Every versus global and flag record cleared; `joined` players joined with
// ordinals in slot order.
void reset_world(int joined);

// One console of the lobby: player `player`'s scene record.
struct Console {
    int player;
    dScEntry_c* scene;
};
// A scene record (menu or results) for the player; records are reused.
Console console(int player, u16 profile, u32 param);
// The console enters a state as its local player (what it publishes on
// entering reaches the others).
void enter(const Console& c, int state);
// One frame of every console, children first: each runs its Behavior as the
// local player with its published bytes, and the link hands them on.
void frame(Console* consoles, int count);
// The published flag byte of the player as the others see it.
u8 flag_byte(int player, int index);

}  // namespace vs_test
