// The Player's model probes: the texture, palette and material dump of a
// model file (VORNAX_TEX_LOG, standard output), a model drawn with an
// identity rotation and a uniform scale (VORNAX_LEVEL_SCALE,
// VORNAX_MODEL_PROBE), the head probe's lines (VORNAX_YHD_PROBE, standard
// output; declared in player_services.h) and the versus colour probe's
// material lines. Each switch is read once. Game thread only.
#pragma once

#include "hosting/types.h"

struct Model;

// Prints the model file's textures, palettes and materials the first time
// the file is seen (16 files are remembered; further new files print every
// time): 1 when it printed, 0 without a file or for a file seen already.
int player_texmodel_dump(Model* model);
// Draws the model with an identity rotation and the level's uniform scale
// (VORNAX_LEVEL_SCALE in its place when set); `arg` only names the call in
// the probe's line.
void model_render_level_scaled(Model* model, int arg);

// The wall-jump self-test's dump of the per-character rows of the Player's
// jumps (a "[walljump]" line each, to standard error), `character` marked.
void player_character_rows_dump(void* player, int character);

// The level's uniform model scale (20.12), a game word of the Stage's
// (src/stage/level_counters.cpp).
s32 level_model_scale();
void level_model_scale_set(s32 scale);
