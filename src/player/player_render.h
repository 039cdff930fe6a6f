// How a player is drawn (src/player/player_render.cpp): the skip test, the
// ghost look of co-op adventure, the models in their order, the head part's
// texture sequences. The host frame draws the players of the session's slots
// through player_render_host; the Player's render slot draws any other Player
// through it too.
//
// Start: nothing. Stop: nothing. State: the ghost flags and the probes' copy
// of each slot's body matrix are host statics. Game thread only.
#pragma once

#include "hosting/types.h"

struct Player;
struct Model;
struct Matrix4x3;

inline constexpr int kPlayerGhostSlots = 16;

// Draws one player (a Player*); poses it as drawing would without drawing.
void player_render_host(void* player);
void player_model_update(void* player);
// True when the player is not drawn this frame: in the menu backdrop child
// exactly while the native staff roll is asked for; else an absent versus
// slot, a blink frame (odd invincibility timer), alpha 0 or the hidden flag.
bool player_render_skip(Player* player);
// Hands the model file's textures (at most 64) to the per-player palette
// layer for the player's slot and current character.
void player_register_textures(Player* player, Model* model);
// Binds the head part's texture sequences (Garro's second part's too); the
// host frame's entry does it for the current head part.
void player_head_textures(Player* player, u32 index);
void player_head_textures_host(Player* player);

// One byte per session slot: 1 when the slot's player was last drawn as a
// ghost, 0 when drawn normally, 255 when it was skipped.
const u8* player_ghost_flags();
// The same bytes to write.
u8* player_ghost_flag_words();
// The ghosts' alpha (VORNAX_ADVENTURE_ALPHA, 12 unset, clamped to 1..31).
u8 player_ghost_alpha();
// The frame count of the versus colour probe's and the head probe's lines.
int player_render_probe_frame();
// The body matrix the last drawing of a slot kept for the probes.
const Matrix4x3* player_render_body_matrix(int slot);
