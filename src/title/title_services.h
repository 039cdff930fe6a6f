// What the title engine calls in services that are not built yet: the
// cartridge's tables in the game-data image whose console addresses are not
// known yet (the light's default target, the sound bank's sequence indices,
// the file cache's file ids and the face tables).
// Stand-ins in seams/ answer until their owners build them.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace title {

// The cartridge's default target of the engine's light; null when the game
// data holds none.
const Vec3* title_light_default_target();

struct TitleFaceTables;

// The cartridge's file id of each of the file cache's 46 slots; null when the
// game data holds none (no slot loads).
const u16* title_slot_file_ids();

// The cartridge's face tables; null when the game data holds none.
const TitleFaceTables* title_face_tables();

// The cartridge's table of the sound bank's 57 sequence-archive indices; null
// when the game data holds none (the bank then plays nothing).
const u32* title_sound_table();

// The drawing toy's tables (parameter block, spring rows, idle cycle lengths,
// prepared drawings); false when the game data holds none (the toy does not
// load).
struct ToyTables;
bool title_toy_tables(ToyTables* out);

}  // namespace title
