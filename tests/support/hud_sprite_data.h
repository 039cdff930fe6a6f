// A test world's HUD and minimap sprites, bound under their keys: every
// definition is one entry whose tile number names it ((sprite + 1) x 32 + index), a
// family's table of definition words points at definitions in an object of the
// test's game data, so the drawn sprite lists tell which were drawn where.
#pragma once

#include "src/hud/hud_services.h"
#include "tests/support/game_data_fixture.h"

// The tile number the definition of (sprite, index) carries.
u16 hud_sprite_tile(HudSprite sprite, u32 index);
// The definition a tile number names; false for a tile no HUD definition has.
bool hud_sprite_of_tile(u16 tile, HudSprite* sprite, u32* index);
// Binds every HUD and minimap sprite key (and the definitions' object) in `data`.
void bind_hud_sprites(TestGameData& data);
