// The castle world's level-to-course table: every level lies in course 20,
// past the courses castle_world::give_stars fills.
#include <cstring>

#include "src/save/save_data_services.h"

GameByteTable game_level_course_table() {
    static u8 courses[64];
    std::memset(courses, 20, sizeof courses);
    return {courses, sizeof courses};
}
