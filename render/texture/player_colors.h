// Player-colour recolouring: the decoded textures of a player's model are
// recoloured to the player's palette as they are bound. The player's port hooks
// set the colour context before the model is drawn and reset it after; texture
// binding keys the cache by the palette's style and recolours the listed
// textures after the HD step, through the palette recolouring that the served
// files share (render/texture/palette_services.h).
//
// Start: nothing; the palettes are read from VORNAX_PLAYER_PALETTES and
// VORNAX_LOCAL_PALETTES at each player_color_set, the recolouring builds its
// gamut table on first use. Stop: nothing to release. State: process-wide statics of
// render/texture/player_colors.cpp, game thread only. No registers are hooked.
#pragma once

#include <string>

#include "hosting/types.h"

struct PlayerColorTarget {
    u32 texel_offset;  // bytes in texture memory
    const char* name;
};

void player_color_set(int player_slot, int character, const PlayerColorTarget* targets, int count);
void player_color_reset();

// The style of eight part colours ("" or six lower-case hex digits each) for a
// character: 0 when no part has a colour.
u64 player_color_style(const std::string parts[8], int character);
// The eight part colours of palette item `index` of a palette string (all empty
// when the string, the item or any field is malformed).
void player_color_parse(const char* palettes, int index, std::string parts[8]);

void player_color_recolour(u32* words, int width, int height, int character, const char* name,
                           const std::string parts[8]);
// The palette part of a texel (0..7), or -1.
int texel_part(int character, const char* name, int x, int y, int width, int height, u32 colour);

// The context's current style, slot and number of targets (tests).
u64 player_color_current_style();
int player_color_target_count();
