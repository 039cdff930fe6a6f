// The predicates and the sequence lookup of the level numbers: the castle's
// indoor rooms, the two sizes of the twin-size island, and each level's sound
// sequence (column 0 of the game's per-level table). A unit of its own: the
// course music and the Stage's boot and behaviour read them.
#include "hosting/romdata/game_data.h"
#include "src/stage/stage.h"

bool IsCastleIndoorLevel(int level) { return level == 2 || level == 4 || level == 5 || level == 50; }
bool IsTwinSizeLevel(int level) { return level == 24 || level == 25; }

int GetLevelSequence(int level, int star) {
    if (level == 6 && (star == 1 || star == 4)) return 4;
    if (level == 6 && star == 2) return 5;
    const DataTable<const s16> table = data_table<const s16>("level.sequences");
    if (level < 0 || static_cast<u32>(level) >= table.count) return -1;
    return table[static_cast<u32>(level)];
}
