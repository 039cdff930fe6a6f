// The castle world's level tables: every level lies in course 20, past the
// courses castle_world::give_stars fills (bound under the course table's key
// by castle_courses_bind); area 0 is shown.
#include <cstring>

#include "src/save/save_data_services.h"
#include "tests/support/game_data_fixture.h"

void castle_courses_bind() {
    static u8 courses[52];
    static TestGameData data;
    std::memset(courses, 20, sizeof courses);
    data.bind("level.courses", courses);
}

// The castle world's areas: area 0 shown, the others hidden.
u8 g_castle_areas[8 * 12];
GameByteTable game_area_table() {
    g_castle_areas[4] = 1;
    return {g_castle_areas, 8};
}
