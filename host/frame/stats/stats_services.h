// What the frame statistics call of services built elsewhere: the front end's
// menu font, the process lists' live entries, the slot traps' count, the
// 3D renderer's card path, the versus target line and the scene run's scene.
// Until their owners exist the stand-ins in seams/ answer.
#pragma once

#include <cstddef>

#include "hosting/types.h"
#include "src/framework/process_list.h"
#include "src/player/player_host_views.h"

// Draws printable ASCII in the menu font into a picture of width x height
// pixels whose rows lie `stride` pixels apart, clipped to it; returns the width
// drawn (6 x scale x length).
int menu_font_draw_text_clipped(u32* picture, int width, int height, int stride, int x, int y, const char* text,
                                u32 colour, int scale);
// (Live entries of the game's process list, walking at most `limit`:
// process_list_live_count, src/framework/process_list.h.)
// Calls that reached an unhosted slot.
u32 unhosted_slot_calls();
// The graphics-card path of the 3D renderer is on and has not failed.
bool renderer_gpu_active();
// The versus mode's target line (VORNAX_VS_KING_TARGET); false when none.
bool vs_king_target_line(char* buffer, std::size_t size);
// The scene a scene run runs (for the performance log's level field).
int scene_index_from_env();
// (The player's facing angle: player_facing_angle, src/player/player_host_views.h.)
