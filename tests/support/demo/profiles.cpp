// The profile records of the classes the demo's level stands up, each with its
// class id at +4 as the game creates it by: the camera (332) and the Stage (3)
// in the main program's data. The Player's is the course cast's
// (demo/course.cpp). And the records of the scenes the host starts by id that
// the base layout does not hold: the star select (4), the game over (8), the
// debug level select (2, the game's g_profile_TITLE) and the versus entry (6),
// rows of the common module.
#include "tests/support/demo_set.h"

namespace {
// A scene or small record: factory word (the registry writes it), class id,
// and one priority.
std::vector<u8> small_record(u16 id, u16 priority) { return DemoBytes().u32v(0).u16v(id).u16v(priority); }
}  // namespace

void demo_tables_profiles(DemoSet& set) {
    // The base layout's g_profile_CAMERA and g_profile_STAGE, at the made-up
    // program's offsets 0x754D0 and 0x754D8.
    set.patch("arm9", 0x754D0, small_record(332, 0));
    set.patch("arm9", 0x754D8, small_record(3, 0));
    set.common("g_profile_STAR_SELECT", small_record(4, 0));
    set.common("g_profile_GAMEOVER", small_record(8, 0));
    set.common("g_profile_TITLE", small_record(2, 0));
    set.common("g_profile_ENTRY", small_record(6, 0));
}
