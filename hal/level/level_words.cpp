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
#include "hal/threads/boot2_thread.h"
#include "src/twod/twod_game_services.h"
#include "hosting/framework/framework_services.h"
#include "src/level/level_objects.h"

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

// The cutscene request word the level path and the game's script runner share (0x80000000 for none,
// as each level boot leaves it). It starts at 0 in a fresh process, as the game's zero-filled data
// does; the level scene root and the level boot reset it for every level. The running-script and
// follow-up words are the script runner's own (src/cutscene/tarko_script.cpp).
namespace {

// The world's word, so it travels with the image.
struct CutsceneRequest {
    u32 request;
};
VX_IMAGE_BAND_OBJECT(CutsceneRequest, vx_cutscene_request, 16);

}  // namespace

u32& cutscene_request_word() { return vx_cutscene_request.request; }

// The game's frame-step word: how many console frames one game frame takes (2 on a level, which is
// what the level boot and the shared bring-up write). It is the divider the console's idle wait and
// the host's pacer read, so that a level boot's 2 paces the frames at 30 game frames a second.
u32& game_frame_step_word() { return game_frame_divider(); }

// The game's mode byte as the level boot reads it (2 while the staff roll runs): the game's own
// query.
int game_mode() { return GetGameMode(); }

// The level's path table (6-byte records) that path references index: the table the level's object
// loader published. Before a level publishes one, a reference points into a zeroed host block of
// 256 rows, so a path follower made early reads an empty path rather than low memory. Alone in its
// file so that a program with a path table of its own does not pull this one in beside it.
u8* level_path_table() {
    static u8 none[6 * 256];
    const PublishedTable& t = level_object_table(3);
    return t.records ? const_cast<u8*>(t.records) : none;
}

// The game's word that picks the versus star order, in the console image so that a savestate
// carries it.
VX_IMAGE_BAND_OBJECT(u32, vx_vs_star_order_word, 16);

u32& vs_star_order_word() { return vx_vs_star_order_word; }
