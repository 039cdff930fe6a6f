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
// level or entrance, the level part unset), in a band of the image.
#include "frontend/backdrop/backdrop_services.h"
#include "hal/level/level_services.h"
#include "hosting/image_band.h"
#include "src/framework/scene.h"

namespace {

// The world's bytes, so they travel with the image; set to a fresh
// process's start values before main.
struct HostLevelBytes {
    u8 current_entrance;
    u8 current_reason;
    s8 previous_level;
    u8 previous_entrance;
    u8 level_part;
};
VX_IMAGE_BAND_OBJECT(HostLevelBytes, vx_level_bytes, 16);
VX_IMAGE_BAND_START(level_bytes_start) {
    vx_level_bytes = {0, 0, -1, kNoPreviousEntrance, 255};
}

}  // namespace

LevelWords& game_level_words() {
    PendingLevelState& s = pending_level();
    static LevelWords words = {s.pendingLevel,    s.pendingEntrance,   s.pendingStart,     s.pendingExitKind,
                               s.currentLevel,    vx_level_bytes.current_entrance, s.currentStart, vx_level_bytes.current_reason,
                               vx_level_bytes.previous_level, vx_level_bytes.previous_entrance, vx_level_bytes.level_part, s.playMode};
    return words;
}

// The sublevel word is the pending level's byte (console 0x02092110).
u16 game_sublevel() { return static_cast<u8>(game_level_words().pending_level); }
