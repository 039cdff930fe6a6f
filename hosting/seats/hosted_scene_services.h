// What the hosted scene seats use of services not all built yet: the title's
// verdict word and factory, the scenes' image tables, the title module's
// tables and callbacks, the title's layout symbols, and the title gate report
// of the scene probes. Their owners provide the bodies; until
// then the stand-ins in seams/ do.
#pragma once

#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/types.h"

struct dScQVNT_c;

// The title's verdict word (6 asks for versus); null when the title has none.
s32* title_verdict_word(dScQVNT_c* title);

// The title scene's factory (dScQVNT_c's): a new title scene, or null.
struct fBase_c;
fBase_c* dScQVNT_c_factory();
// The scene row of a profile id (its factory and seat builder); null when no
// row hosts the id.
struct SceneEntry;
const SceneEntry* scene_class_row(u16 id);

// The scene classes' 18-slot tables, by profile id: the game's data's table
// under the key the scene's row names (its table_key column), or the image's
// own zeroed one while the game's data has none; an id whose row names no key
// shares a spare table (src/scenes/hosted_scene_seat.cpp).
ProcessSeat& image_scene_table(u16 id);
// How many scenes' own tables that band holds (the scene rows that name a key).
inline constexpr std::size_t kSceneOwnTables = 7;
// The host body of row `row` of the scene-fill address table (the slot
// bodies the scene classes share); 0 past its 13 rows.
u32 scene_fill_rom_body(int row);


// The scene probes' gate report (kind "beh" or "ren").
void title_gate_report(const char* kind, void* scene, bool opened);
