// The methods of the course-cast, painting and runtime-spawn classes that
// their seats point at, by their C entries (object first); the module
// preparation the seats run; and what the painting's bodies read. The classes
// are not built yet; their units will provide these bodies (stand-ins in
// seams/course_cast_actors.cpp until then).
#pragma once

#include "hosting/seats/slots.h"
#include "hosting/seats/unbuilt_class_entries.h"
#include "hosting/types.h"

struct Model;
struct Player;

UNBUILT_CLASS_ENTRIES(ClkRotatingCube)   // CLK_ROTATING_CUBE, CLK_ROTATING_PRISM
UNBUILT_CLASS_ENTRIES(daObjCtMecha03_c)  // CLK_PENDULUM
UNBUILT_CLASS_ENTRIES(daObjCtMecha04_c)  // CLK_CONVEYOR_BELT_LARGE, _SMALL
UNBUILT_CLASS_ENTRIES(daObjCtMecha05_c)  // CLK_MOVING_BAR
UNBUILT_CLASS_ENTRIES(CLK_MovingBar)     // CLK_ROTATING_GEAR, CLK_ROTATING_TRIANGLE
UNBUILT_CLASS_ENTRIES(ClkMovingCube)     // CLK_MOVING_CUBE_A, _B (a dBgActor_c)
UNBUILT_CLASS_ENTRIES(CLK_MovingBeam)    // CLK_MOVING_BEAM
UNBUILT_CLASS_ENTRIES(RollingRock)       // ROLLING_ROCK
// The rolling rock's model, which its class will place.
Model* cshim_RollingRock_Model(RollingRock* self);
UNBUILT_CLASS_ENTRIES(daObjCvShutter_c)  // SHUTTER_CAV
UNBUILT_CLASS_ENTRIES(WorkElevator)      // WORK_ELEVATOR
UNBUILT_CLASS_ENTRIES(GorrakShockwaves)  // GORRAK_SHOCKWAVES


struct daPropeller_Nomim_c;
struct Painting;
s32 cshim_Ripplet_OnTurnIntoEgg(void* self, Player* player);  // shared by four classes

// The image tables of the image-seated classes: the class's own table in its
// module's data, by profile id (null when the game data gives none, or for
// another id: the seat fills the unit's own table). PLESKO_CAP's has two words
// past slot 30 (cleared, then the type-information record's address).
BgActorSeat* image_course_cast_table(int profile_id);
ActorSeat* image_actor_table(int profile_id);

// The module preparation of the casts: the ov065 state-record check (its 19
// cells, src/actors/courses/cave_module_states.h), the cav modules' six
// static initialisers and the CLK module's seven. (The shared
// enemy death-state check of the fireball and the egg is
// CheckEnemyDeathStates, hosting/states/actor_state_ex.h.)
void ov065_state_record_check();
void cav_module_static_initialisers();
void clk_module_static_initialisers();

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
