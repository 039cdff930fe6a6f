// What the hosted scene seats use of services not all built yet: the slots of
// the four scenes' own methods (the title's through its host gate; slot 3 of
// the game-over scene and the debug level select's destructor are the scene
// base's), their image tables,
// the title module's tables and callbacks, the title's layout symbols, and the
// title gate report of the scene probes. Their owners provide the bodies; until
// then the stand-ins in seams/ do.
#pragma once

#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/types.h"

struct dScStarSel_c;
struct dScGameOver_c;
struct dScDbgLvlSel_c;
struct dScQVNT_c;

s32 cshim_dScStarSel_c_InitResources(dScStarSel_c* self);
s32 cshim_dScStarSel_c_CleanupResources(dScStarSel_c* self);
s32 cshim_dScStarSel_c_Behavior(dScStarSel_c* self);
s32 cshim_dScStarSel_c_Render(dScStarSel_c* self);
void cshim_dScStarSel_c_Dtor(dScStarSel_c* self);
s32 cshim_dScGameOver_c_InitResources(dScGameOver_c* self);
s32 cshim_dScGameOver_c_Behavior(dScGameOver_c* self);
s32 cshim_dScGameOver_c_Render(dScGameOver_c* self);
s32 cshim_dScDbgLvlSel_c_InitResources(dScDbgLvlSel_c* self);
s32 cshim_dScDbgLvlSel_c_CleanupResources(dScDbgLvlSel_c* self);
s32 cshim_dScDbgLvlSel_c_Behavior(dScDbgLvlSel_c* self);
s32 cshim_dScDbgLvlSel_c_Render(dScDbgLvlSel_c* self);
s32 cshim_dScQVNT_c_InitResources(dScQVNT_c* self);
s32 cshim_dScQVNT_c_CleanupResources(dScQVNT_c* self);
s32 cshim_dScQVNT_c_Behavior(dScQVNT_c* self);
s32 cshim_dScQVNT_c_Render(dScQVNT_c* self);
void cshim_dScQVNT_c_Dtor(dScQVNT_c* self);
// The debug level select's slot 12 (returns nothing).
void cshim_dScDbgLvlSel_c_OnPendingDestroy(dScDbgLvlSel_c* self);

// The title's verdict word (6 asks for versus); null when the title has none.
s32* title_verdict_word(dScQVNT_c* title);

// The title scene's factory (dScQVNT_c's): a new title scene, or null.
struct fBase_c;
fBase_c* dScQVNT_c_factory();
// The factory of a scene class by profile id (the rows other than the title's);
// null when the class is not in this build.
fBase_c* (*scene_class_factory(u16 id))();

// The scene classes' 18-slot tables, by profile id: the game's data's table
// of the scene (the scenes.tables.* keys), or the image's own zeroed one
// while the game's data has none (src/scenes/hosted_scene_seat.cpp).
ProcessSeat& image_scene_table(u16 id);
// The host body of row `row` of the scene-fill address table (the slot
// bodies the scene classes share); 0 past its 13 rows.
u32 scene_fill_rom_body(int row);


// The scene probes' gate report (kind "beh" or "ren").
void title_gate_report(const char* kind, void* scene, bool opened);
