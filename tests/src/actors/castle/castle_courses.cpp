// The castle world's level tables: every level lies in course 20, past the
// courses castle_world::give_stars fills (bound under the course table's key
// by castle_courses_bind); its areas, of which area 0 is shown
// (castle_areas_publish).
#include <cstring>

#include "src/save/save_data_services.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/stage_areas.h"

void castle_courses_bind() {
    static u8 courses[52];
    static TestGameData data;
    std::memset(courses, 20, sizeof courses);
    data.bind("level.courses", courses);
}

// The castle world's areas, published as the Stage publishes a level's: area
// 0 shown, the others hidden.
namespace {
u8 g_castle_areas[8 * 12];
}  // namespace
void castle_areas_publish() {
    std::memset(g_castle_areas, 0, sizeof g_castle_areas);
    g_castle_areas[4] = 1;
    publish_stage_areas(g_castle_areas, 8);
}
