// What the HUD's and the minimap's units share: the questions every one of
// them asks of the level's state.
#pragma once

#include "hosting/types.h"

inline constexpr int kHudPlayers = 4;

bool hud_paused();
bool hud_save_bit();
bool hud_versus();
int hud_local_slot();
u32 hud_frame_step();
bool hud_fader_at_start();
// The language's sprite set: 0 language 5, 1 4, 2 3, 3 2, 4 the default.
u32 hud_language_set();
u32 hud_star_count();
// One sprite of the game image on a list (0 top, 1 bottom), priority 1 and
// the template's palette; nothing for an absent definition.
void hud_draw(int list, const void* definition, s32 x, s32 y);

// A 1.12 product, rounded; whether the level uses the 256-pixel map.
s32 minimap_mul12(s32 a, s32 b);
bool minimap_big_map_level();
