// The course of a sublevel as the scene boot reports it: the game's own
// level-to-course lookup, which reads the game's table and answers -1 for a
// level the table does not hold.
#include "hal/level/level_services.h"

int level_course_entry(int sublevel) { return GetCourseOfLevel(sublevel); }
