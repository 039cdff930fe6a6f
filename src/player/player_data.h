// The Player's tables of the game's data, read by their keys
// (hosting/romdata/data_keys.tsv, the player.* rows): a table a key does not
// bind is the game's data missing, and reads as the row given for none.
//
// Start: nothing. Stop: none. State: the tables are the game's data.
#pragma once

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "hosting/types.h"

struct SharedFilePtr;

// Row `i` of a table, or `none` when the key is unbound or its binding holds
// no row `i`.
template <class T> T player_row(const DataTable<const T>& table, u32 i, T none = T{}) {
    return table && i < table.count ? table.rows[i] : none;
}

// One pose script of player.pose_scripts: its {animation, flags} pairs (in the
// game's data) and how many there are.
struct PlayerPoseScript {
    P32<const u32> pairs;
    u32 count;
};
static_assert(sizeof(PlayerPoseScript) == 8);

// The pairs of pose script `script` and their count into *count; null (and 0)
// for a script the table does not hold, one without pairs, or one whose pairs
// run past the object of the game's data they lie in (one line names it).
const u32* player_pose_script(u8 script, u32* count);

// One row of player.tongue_anims (pulling back empty, with a catch, spitting):
// the body's animation number and the tongue model's animation file.
inline constexpr u32 kTongueAnims = 3;
struct TongueAnimPair {
    s32 bodyAnim;
    P32<SharedFilePtr> tongueAnim;
};
static_assert(sizeof(TongueAnimPair) == 8);

// The level's top height (level.top_height; 0 when the level has none), where
// the water probe of a swimming entrance starts.
inline s32 level_top_height() {
    const s32* height = data_binding<const s32>("level.top_height");
    return height ? *height : 0;
}
