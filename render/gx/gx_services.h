// What the geometry side and the texture cache call in the units around them:
// the 3D picture's rectangle, motion recording, curved-surface
// smoothing, HD textures, player colours and the geometry probes. Until a unit
// exists, its stand-in in seams/ (the file named for the unit, seams/README.md
// lists them) answers "off".
#pragma once

#include <vector>

#include "hosting/types.h"

struct GxEngineState;
struct GxVertex;
struct GxSmoothRecord;

// The 3D picture inside the host picture: width, height and left offset (top 0).
int ppu_3d_width();
int ppu_3d_height();
int ppu_3d_left();

// Motion recording: whether the recorder is on and whether a replay runs (the
// executor then skips its counters and GXSTAT refreshes); the recorder hooks; and
// the start of a frame's recording, offered by gx_reset (the recorder starts it
// when motion blending is enabled and no blend is in progress).
bool smoothmotion_recorder_on();
bool smoothmotion_replaying();
void smoothmotion_log_command(int kind, int opcode, int count, const u32* words);
void smoothmotion_log_texture();
void smoothmotion_frame_start();

// Curved-surface smoothing: the level (0 off), the per-frame step, the matrix
// epoch snapshot taken at every normal and vertex command while on, the triangle
// hand-off (true when it drew the triangle itself) and the in/out statistics.
int smooth_get_mode();
void smooth_frame_step();
void smooth_epoch_update(GxEngineState& state);
bool smooth_triangle(const GxVertex* const vertices[3], const GxSmoothRecord* const records[3]);
void smooth_note_assembled();
void smooth_note_emitted();

// HD textures: whether any are active, the content key of a texture, the dump of
// a decoded texture, and a replacement (0 none, else its scale 1..8 with the
// words filled).
bool hdtex_active();
u64 hdtex_texture_key(u32 teximage_param, u32 pltt_base);
void hdtex_dump(u64 key, int width, int height, const u32* words);
int hdtex_load(u64 key, int width, int height, std::vector<u32>* words);

// Player colours: the active style for a texture at `texel_offset` (0 when no
// style is active or the texture is not a named recolour target; `name` gets the
// target's name), the player slot and character of the active colours, and the
// recolouring of a bound target in place for them.
u64 player_color_style_for(u32 texel_offset, const char** name);
void player_color_active(int* slot, int* character);
void player_color_recolour_bound(u32* words, int width, int height, const char* name);

// Geometry probes: after every executed command, per transformed vertex (with
// its model-space coordinates) and at every gx_reset.
void gx_probe_command(u32 opcode, const u32* words, int count);
void gx_probe_vertex(const GxVertex& vertex, s16 x, s16 y, s16 z);
void gx_probe_frame_reset();
