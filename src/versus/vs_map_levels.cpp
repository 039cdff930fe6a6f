// The level of each versus map: the game data's versus map table, four signed
// bytes read by key; -1 for a map outside it or a build that binds none.
#include "hosting/romdata/game_data.h"
#include "src/versus/vs_mode.h"

int vs_map_level(int map) {
    const DataTable<const s8> levels = data_table<const s8>("versus.map_levels");
    if (map < 0 || static_cast<u32>(map) >= levels.count) return -1;
    return levels[static_cast<u32>(map)];
}
