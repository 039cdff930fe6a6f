// What the faders and wipes need of services built elsewhere: the models (the
// wipe mesh), the words of the game's data they read (the faders' backdrop
// colour, the wipe meshes' file ids, the window wipe's colours; under their
// keys, src/fader/fader_data.cpp) and the sub screen's layout mode. Their
// owners' headers take the place of these declarations as they land; the
// stand-ins are in seams/models.cpp and seams/window.cpp.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct Model;

// The texture and palette spans of a loaded model in video memory (address,
// bytes), up to `max`; the number written.
int model_vram_spans(const Model* model, u32* addresses, u32* sizes, int max);

// The two-byte backdrop colour the faders put into colour 0 when fully black
// (0 without the game's data).
u16 game_fader_backdrop_colour();
// The stage wipes' mesh file ids (overlay 0's files): row 1 for level 5, row 0
// for every other level; null for a row the game's data does not hold.
const u16* game_wipe_mesh_file_ids(int row);
// The window wipe's colours (all 0 without the game's data).
struct WipeColours {
    u16 circleOpen, circleClose, starOpen, starClose;
};
WipeColours game_wipe_colours();

// Whether the sub screen is in its special layout mode (the window wipe leaves
// its window bits alone then).
bool sub_screen_special_layout();

// ---- What the faders give the frame and the world render above them ----

// The main engine's brightness fade: 1 with the level and direction when one is on.
int ReadMasterBrightness(int* level, int* direction);
// Installs the host colour fader (frames, direction 1 = out, colour).
void color_fade_start(int frames, int direction, int colour);
// Draws the pending wipe mesh.
void wipe_draw();
