// The level path's view of the game's level words. The pending level, its
// entrance, start parameter (the act) and exit kind (the change reason), the
// current level and its start parameter and the play mode (1 in a versus
// match) are the scene base's pending level state, which the game's own level
// changes (LoadLevelNoReturn and the exits) write: so a change the game asks
// for is the change the frame loop services.
//
// The scene base keeps no current entrance, no reason for the running level,
// no previous level and no level-part byte; those are the level path's own
// bytes, kept here with the start values a fresh process has (no previous
// level, the level part unset).
#include "hal/level/level_services.h"
#include "src/framework/scene.h"

namespace {

struct HostLevelBytes {
    u8 current_entrance = 0;
    u8 current_reason = 0;
    s8 previous_level = -1;
    u8 previous_entrance = 0;
    u8 level_part = 255;
};

HostLevelBytes g_host;

}  // namespace

LevelWords& game_level_words() {
    PendingLevelState& s = pending_level();
    static LevelWords words = {s.pendingLevel,    s.pendingEntrance,   s.pendingStart,     s.pendingExitKind,
                               s.currentLevel,    g_host.current_entrance, s.currentStart, g_host.current_reason,
                               g_host.previous_level, g_host.previous_entrance, g_host.level_part, s.playMode};
    return words;
}
