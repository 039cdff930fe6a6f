// The cannon of the current level's course, as the probes open and read it:
// one bit per course in the save data's cannon word, set by the game's own
// routine (the one the cannon buddies run after their talk).
#include "diag/probes/probe_services.h"
#include "src/actors/enemy/enemy_routines.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/save/save_data.h"

void OpenCannonInCurLevel() { MarkCourseVisited(); }

bool IsCannonOpenInCurLevel() {
    const u32* word = save_cannon_word();
    const int course = GetCourseOfLevel(game_current_level());
    return word != nullptr && course >= 0 && course < 32 && ((*word >> course) & 1u) != 0;
}
