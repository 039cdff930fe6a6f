// The current level part's 16 flag words: its part of the defeated-object
// table, by the part of the current level (GetLevelPart); null for a level of
// no part. (A unit of its own, so that the framework's tests can stand in for
// it.)
#include "hosting/framework/framework_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage_services.h"

u32* level_part_flag_words() {
    const s8 part = GetLevelPart(game_current_level());
    return part >= 0 && part < 3 ? defeated_object_table() + 16 * part : nullptr;
}
