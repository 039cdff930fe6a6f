// The current level's area table as the save-data queries read it: the Stage's
// published area array (12-byte records, the visibility byte at +4), as many
// records as the level has areas. (A unit of its own, so that tests can stand
// in for it.)
#include "src/save/save_data_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"

GameByteTable game_area_table() {
    const StageWords& s = stage_words();
    if (!s.areaArray) return {nullptr, 0};
    return {reinterpret_cast<const u8*>(s.areaArray.get()), stage_level_areas()};
}
