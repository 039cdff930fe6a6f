// The game classes and data the probes read that are not built yet, as the
// probe tests set them: the buddies and gnarls of a "built" class are
// those in the maps; the versus state, the player table's first four slots,
// the save data's cannon word and the level course table are plain values;
// the marker collects are the game's own, noted on their way. Stars, markers, feathers, doors, rabbits, keys and sign posts
// are the built classes themselves (ProbeWorld::build).
#pragma once

#include <map>
#include <vector>

#include "diag/probes/probe_services.h"

namespace probe_fakes {

extern std::vector<const void*> g_collected;
extern VsProbeState g_vs;
// The versus stars the players hold, where the game sums them (player 0's
// count of the band, one player taking part).
void vs_stars_obtained_set(u8 n);
// The save data's cannon word (the active save record's).
u32& cannon_word();
extern u8 g_course_of_level[52];  // the game data's level-to-course table (bound by reset)
// The buddies of a built class with their views, and what was done to them:
// touched by, state-0 steps run, state set.
extern std::map<const fBase_c*, TalkPartnerView> g_buddies;
extern std::map<const fBase_c*, u32> g_talk_armed;
extern int g_state0_runs;
extern s32 g_buddy_state_set;
extern std::map<const fBase_c*, GnarlView> g_gnarls;
extern std::map<const fBase_c*, s32> g_posts;  // the pounded byte

void reset();

}  // namespace probe_fakes
