// The level of each versus map (the game data's versus map table, four signed
// bytes read by key; -1 for a map outside it or a build that binds none) and
// the versus start for a map.
#include "hosting/romdata/game_data.h"
#include "src/game_services.h"
#include "src/versus/vs_mode.h"

namespace {
constexpr u8 kVersusMatch = 1;
}  // namespace

int vs_map_level(int map) {
    const DataTable<const s8> levels = data_table<const s8>("versus.map_levels");
    if (map < 0 || static_cast<u32>(map) >= levels.count) return -1;
    return levels[static_cast<u32>(map)];
}

// Stages the map's level at its first entrance and marks the versus match.
// A map without a level stages nothing and writes nothing.
int PrepareVsMode(int map) {
    const int level = vs_map_level(map);
    if (level < 0) return 0;
    game_level_words().versus_mode = kVersusMatch;
    LoadLevelNoReturn(static_cast<s8>(level), 0, 1, 0);
    return kVersusMatch;
}
