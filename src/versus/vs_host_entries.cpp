// The versus rules and the tag mode by the names their callers use: the frame
// loop's versus step, match end and banner (host/frame), the statistics line and the
// Player's contact hooks. The tag mode's switches are vs_tag.cpp's; the king's
// target, the tags' names and whether a match runs are vs_rules.cpp's.
#include <cstddef>

#include "src/player/player_services.h"
#include "src/versus/vs_rules.h"
#include "src/versus/vs_tag.h"

// Once a frame before the game's tick: after the end, every player's input is
// held at nothing, so the tick that reads it moves no one.
void vs_frame_step() { VsRules_EndFreeze(); }

// Once a frame after the tick: the end step and the self-tests.
int vs_match_end(int frame) {
    const int quit = VsRules_MatchEndStep(frame);
    VsTag_SelfTests(frame);
    return quit;
}

const char* vs_end_banner() {
    static char banner[96];
    return VsRules_EndBannerText(banner, sizeof banner) ? banner : nullptr;
}

bool vs_king_target_line(char* buffer, std::size_t size) { return VsRules_KingStatusText(buffer, size) != 0; }

bool player_tag_mode() { return VsTag_IsArmed(); }
bool player_is_tagger(const Player* player) { return VsTag_IsTagged(player); }
void player_make_tagger(Player* player) { VsTag_OnTagged(player); }
