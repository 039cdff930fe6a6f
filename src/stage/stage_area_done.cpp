// The done byte of entry n (1-based) of the current area table, the Stage's
// published area array of 12-byte records (the byte at +4); null past the
// level's areas or without the array. (A unit of its own, so that the
// player's tests can stand in for it.)
#include "src/player/player_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"

u8* area_record_done_byte(int n) {
    StageArea* areas = stage_words().areaArray.get();
    if (!areas || n < 1 || static_cast<u32>(n) > stage_level_areas()) return nullptr;
    return &areas[n - 1].visible;
}
