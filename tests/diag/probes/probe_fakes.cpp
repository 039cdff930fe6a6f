/*
 * Answers the probes' service calls from plain globals that a test fills beforehand, and records
 * what the probes do in return. Views are looked up by actor pointer, so an actor without an entry
 * is reported as having no view. The globals last for the whole process: entries stay until
 * reset() clears them, which also puts the game's own player and save values back to a start
 * state.
 */
#include "src/player/player_table.h"
#include "tests/diag/probes/probe_fakes.h"

#include "src/actors/enemy/enemy_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "tests/support/game_data_fixture.h"

#include <cstring>
#include "test_wraps.h"

namespace probe_fakes {

std::vector<const void*> g_collected;
VsProbeState g_vs{};
u8 g_course_of_level[52] = {};
std::map<const fBase_c*, TalkPartnerView> g_buddies;
std::map<const fBase_c*, u32> g_talk_armed;
int g_state0_runs = 0;
s32 g_buddy_state_set = -1;
std::map<const fBase_c*, GnarlView> g_gnarls;
std::map<const fBase_c*, s32> g_posts;

u32& cannon_word() { return *save_cannon_word(); }
void vs_stars_obtained_set(u8 n) {
    // Clears the earlier counts first, so that only n is left to be summed.
    std::memset(game_vs_star_counts(), 0, 4);
    game_vs_star_counts()[0] = n;
    // Only a count of 0 is raised; one the test has already set is kept.
    if (game_player_count() == 0) game_player_count_set(1);
}

void reset() {
    g_collected.clear();
    g_vs = VsProbeState{};
    g_vs.result = -1;
    vs_stars_obtained_set(0);
    for (int slot = 0; slot < 4; ++slot) game_player_actor_set(slot, nullptr);
    cannon_word() = 0;
    for (u8& c : g_course_of_level) c = 0xFF;
    // Static, so the object holding the binding outlives this call and later resets reuse it.
    static TestGameData data;
    data.bind("level.courses", g_course_of_level);
    g_buddies.clear();
    g_talk_armed.clear();
    g_state0_runs = 0;
    g_buddy_state_set = -1;
    g_gnarls.clear();
    g_posts.clear();
}

}  // namespace probe_fakes

using namespace probe_fakes;

// The marker's collect step, noted on its way to its own body.
extern "C" {
void REAL_star_marker_collect(void* marker);
void WRAP_star_marker_collect(void* marker) {
    // Noted before the real body runs, so the order of entries is the order of calls.
    g_collected.push_back(marker);
    REAL_star_marker_collect(marker);
}
}
VsProbeState vs_probe_state() { return g_vs; }

template <class V> bool view_of(const std::map<const fBase_c*, V>& m, const fBase_c* a, V* out) {
    auto it = m.find(a);
    // On a miss *out is left untouched.
    if (it == m.end()) return false;
    *out = it->second;
    return true;
}
bool buddy_view(const fBase_c* a, TalkPartnerView* out) { return view_of(g_buddies, a, out); }
void buddy_arm_talk(fBase_c* a, u32 toucher) { g_talk_armed[a] = toucher; }
void buddy_state0_main(fBase_c*) { ++g_state0_runs; }
void buddy_set_state(fBase_c*, s32 state) { g_buddy_state_set = state; }
bool gnarl_view(const fBase_c* a, GnarlView* out) { return view_of(g_gnarls, a, out); }
s32 gnarl_post_pounded(const fBase_c* post) {
    auto it = g_posts.find(post);
    return it == g_posts.end() ? -1 : it->second;
}
// Also adds a missing post: one that read -1 before reads 0 afterwards.
void gnarl_post_pounded_clear(fBase_c* post) { g_posts[post] = 0; }

