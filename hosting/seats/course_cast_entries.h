// The methods of the course-cast, painting and runtime-spawn classes that
// their seats point at, by their C entries (object first); the module
// preparation the seats run; and what the painting's bodies read. The classes
// are not built yet; their units will provide these bodies (stand-ins in
// seams/course_cast_actors.cpp until then).
#pragma once

#include "hosting/seats/slots.h"
#include "hosting/types.h"

struct Model;
struct Player;

#define COURSE_CAST_CLASS(Class)                       \
    struct Class;                                      \
    s32 cshim_##Class##_InitResources(Class* self);    \
    s32 cshim_##Class##_CleanupResources(Class* self); \
    s32 cshim_##Class##_Behavior(Class* self);         \
    s32 cshim_##Class##_Render(Class* self);           \
    Model* model_member(Class* self);                  \
    void cshim_##Class##_Dtor(Class* self);

COURSE_CAST_CLASS(ClkRotatingCube)   // CLK_ROTATING_CUBE, CLK_ROTATING_PRISM
COURSE_CAST_CLASS(daObjCtMecha03_c)  // CLK_PENDULUM
COURSE_CAST_CLASS(daObjCtMecha04_c)  // CLK_CONVEYOR_BELT_LARGE, _SMALL
COURSE_CAST_CLASS(daObjCtMecha05_c)  // CLK_MOVING_BAR
COURSE_CAST_CLASS(CLK_MovingBar)     // CLK_ROTATING_GEAR, CLK_ROTATING_TRIANGLE
COURSE_CAST_CLASS(ClkMovingCube)     // CLK_MOVING_CUBE_A, _B (a dBgActor_c)
COURSE_CAST_CLASS(CLK_MovingBeam)    // CLK_MOVING_BEAM
COURSE_CAST_CLASS(Plesko)            // PLESKO
COURSE_CAST_CLASS(daPuwakCap_c)      // PLESKO_CAP
COURSE_CAST_CLASS(RollingRock)       // ROLLING_ROCK
COURSE_CAST_CLASS(daObjCvShutter_c)  // SHUTTER_CAV
COURSE_CAST_CLASS(daYurei_Bokur_c)   // MASKLET (renders through daPropeller_Nomim_c::Render)
COURSE_CAST_CLASS(Duskflap)          // DUSKFLAP
COURSE_CAST_CLASS(WorkElevator)      // WORK_ELEVATOR
COURSE_CAST_CLASS(Painting)          // PAINTING
COURSE_CAST_CLASS(Fireball)          // FIREBALL
COURSE_CAST_CLASS(GorrakShockwaves)  // GORRAK_SHOCKWAVES
COURSE_CAST_CLASS(daObjAbuku_c)      // BUBBLE
COURSE_CAST_CLASS(DinnetEgg)         // DINNET_EGG

#undef COURSE_CAST_CLASS

struct daPropeller_Nomim_c;
s32 cshim_Ripplet_OnTurnIntoEgg(void* self, Player* player);  // shared by four classes

// The image tables of the image-seated classes: the class's own table in its
// module's data, by profile id (null when the game data gives none, or for
// another id: the seat fills the unit's own table). PLESKO_CAP's has two words
// past slot 30 (cleared, then the type-information record's address).
BgActorSeat* image_course_cast_table(int profile_id);
ActorSeat* image_actor_table(int profile_id);

// The module preparation of the casts: the ov065 state-record check, the cav
// modules' six static initialisers and the CLK module's seven. (The shared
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
