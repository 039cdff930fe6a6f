// The castle world's level tables: every level lies in course 20, past the
// courses castle_world::give_stars fills; area 0 is shown.
#include <cstring>

#include "src/save/save_data_services.h"

GameByteTable game_level_course_table() {
    static u8 courses[64];
    std::memset(courses, 20, sizeof courses);
    return {courses, sizeof courses};
}

// The castle world's areas: area 0 shown, the others hidden.
u8 g_castle_areas[8 * 12];
GameByteTable game_area_table() {
    g_castle_areas[4] = 1;
    return {g_castle_areas, 8};
}
