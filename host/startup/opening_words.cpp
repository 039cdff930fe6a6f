// The game words start-up sets before the camera (the opening and message
// words): unless a cutscene script runs, the opening is marked seen and no
// script is pending (the word the script runner takes its next script from), the message lock is open, the game's player count is
// the versus count (both count bytes, with the seats below it taking part), and a Player the host made itself starts in no state; the
// legacy boot's Player is on no floor path.
#include "hal/online/comms_conductor.h"
#include "host/frame/selftest/selftest_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/level/player_count.h"
#include "src/player/player.h"

namespace {
constexpr u8 kOpeningSeen = 0x80;
constexpr s32 kNoFloorPath = 0xFF;
}  // namespace

void opening_words_set(void* player, bool spawn, bool legacy, bool script_running) {
    if (!script_running) {
        if (u8* flags2 = save_record_view().flags2) *flags2 |= kOpeningSeen;
        cutscene_pending_word() = 0;
    }
    data_0209d660() = 0;
    SetPlayerCount(static_cast<u8>(vs_players_wanted()));
    auto* p = static_cast<Player*>(player);
    if (!p) return;
    if (!spawn) p->mCurrentState = nullptr;
    if (legacy) p->mFloorPath = kNoFloorPath;
}
