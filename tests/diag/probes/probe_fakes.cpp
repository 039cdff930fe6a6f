#include "tests/diag/probes/probe_fakes.h"

namespace probe_fakes {

std::map<const fBase_c*, StarView> g_stars;
std::map<const fBase_c*, MarkerView> g_markers;
std::map<const fBase_c*, u32> g_feathers;
std::map<const fBase_c*, u32> g_touched;
std::vector<const void*> g_collected;
VsProbeState g_vs{};
int g_king = 0;
s32 g_total = 0;
Player* g_slots[4] = {};
bool g_cannon_open = false;

void reset() {
    g_stars.clear();
    g_markers.clear();
    g_feathers.clear();
    g_touched.clear();
    g_collected.clear();
    g_vs = VsProbeState{};
    g_vs.result = -1;
    g_king = 0;
    g_total = 0;
    for (Player*& p : g_slots) p = nullptr;
    g_cannon_open = false;
}

}  // namespace probe_fakes

using namespace probe_fakes;

bool star_view(const fBase_c* a, StarView* out) {
    auto it = g_stars.find(a);
    if (it == g_stars.end()) return false;
    *out = it->second;
    return true;
}
void star_arm_touch(fBase_c* star, u32 toucher) { g_touched[star] = toucher; }
bool marker_view(const fBase_c* a, MarkerView* out) {
    auto it = g_markers.find(a);
    if (it == g_markers.end()) return false;
    *out = it->second;
    return true;
}
bool feather_arm_collect(fBase_c* feather, u32 collector) {
    auto it = g_feathers.find(feather);
    if (it == g_feathers.end()) return false;
    it->second = collector;
    return true;
}
void cshim_StarMarker_Collect(void* marker) { g_collected.push_back(marker); }
VsProbeState vs_probe_state() { return g_vs; }
int vs_king_target() { return g_king; }
s32 vs_stars_obtained_total() { return g_total; }
void* game_player_actor(int slot) { return slot >= 0 && slot < 4 ? g_slots[slot] : nullptr; }
bool IsCannonOpenInCurLevel() { return g_cannon_open; }
