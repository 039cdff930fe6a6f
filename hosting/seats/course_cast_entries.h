// What the course-cast, painting and runtime-spawn seats read beside their
// rows: the image tables, the module preparation the seats run, and what the
// painting's bodies read.
#pragma once

#include "hosting/seats/slots.h"
#include "hosting/types.h"

struct Model;
struct Player;
struct GorrakShockwaves;  // GORRAK_SHOCKWAVES, not built yet (its row is marked so)

struct daPropeller_Nomim_c;
struct Painting;

// The image tables of the image-seated classes: the class's own table in its
// module's data, by profile id (null when the game data gives none, or for
// another id: the seat fills the unit's own table). PLESKO_CAP's has two words
// past slot 30 (cleared, then the type-information record's address).
BgActorSeat* image_course_cast_table(int profile_id);
ActorSeat* image_actor_table(int profile_id);

// The module preparation of the casts: the ov065 state-record check (its 19
// cells, src/actors/courses/cave_module_states.h); the cav modules' six
// static initialisers and the CLK module's seven are module data
// (src/actors/courses/cave_module_files.h). (The shared
// enemy death-state check of the fireball and the egg is
// CheckEnemyDeathStates, hosting/states/actor_state_ex.h.)
void ov065_state_record_check();

// What the painting's bodies read: its vertex buffer and count, its texture
// record's index in the module's table (-1 without one) and the record's words.
struct PaintingView {
    u32 buffer;  // the vertex buffer's address (at most 0xFFFF: not set up)
    u32 count;
    int texture_slot;
    u32 vram, pal, width, height, format;
};
PaintingView painting_view(Painting* painting);

// A bracket of the frame's triangle list for the painting's and the egg's
// triangle probes: the triangles added since `first`.
struct TriangleSummary {
    u32 count;
    float x_min, x_max, y_min, y_max;
    u32 alpha_min, alpha_max;
    int textured;
    u32 teximage;
    int tex_w, tex_h;
};
TriangleSummary frame_triangles_since(u32 first);
// The texels of the first textured triangle added since `first`; false when none.
bool frame_first_textured_texels(u32 first, const u32** texels, u32* count);

// Loads the game's current projection set-up into the geometry engine.
void g3_load_projection_setup();
