// The minigame scenes' host blocks: one scene row per minigame class
// (mg_scene_rows.h) from which one template each (mg_block::Block, the row's
// block) gives the class's create function, its fill, its counted seats and
// its two no-op seats.
//
// A row names, beside its class:
//   id, class_name        the scene id (361-390) and the class's name
//   unbuilt               the mark of a game not built yet
//   table                 the class's slot table in the game's image (a key;
//                         36 words, 37 for the ladder lottery)
//   bases                 the intermediate base tables filled before it
//   objects               the slot tables of the scene's own object classes
//   own()                 the class's own seat list (console word, counted seat)
//   form, counted, fill_word, message  how the fill counts the raw words
//                         left, the word of its FILL INCOMPLETE line (the
//                         form-2 line is built from pieces) or the whole line
//                         of a form-1 class
//   shared_hits, first_block  whether its seats count in the shared set and
//                         whether its no-op seats are the first block's pair
//   switches              whether VORNAX_SCENE_SLOT0/9 may replace slots 0, 9
//   keeps_live            whether the create function keeps its object
//   factory, size         the game's factory (null: the framework's shape, an
//                         object of `size` bytes on the game heap)
//   summary, summary_for  the at-exit summary and the scene run it is for
// A class whose game is not built yet has only the framework's words seated;
// its own words stay cartridge words, which the fill counts, names in its
// FILL INCOMPLETE line and replaces by traps (mg_raw_traps.h).
//
// Start: the scene registration runs a row's fill (its seat) once; the
// profile's factory is the row's create function. Stop: never. State: per
// block its counter set, no-op counters, live-instance slot and summary latch
// (host statics), game thread only.
#pragma once

#include <span>

#include "hosting/romdata/game_data.h"
#include "hosting/types.h"
#include "hosting/units/scene_unit.h"
#include "src/minigames/hosting/mg_seat_lists.h"

struct fBase_c;
struct SpawnInfo;
struct dScMgBase_c;

// A slot table of the game's image that a fill seats: its key, its words and
// its name in the lines ("dScMgBase_c", "betIcon_c").
struct MgTableRef {
    u32 key;
    u32 words;
    const char* name;
    bool of_words = false;  // its FILL INCOMPLETE piece gives the word count ("dScMgAmida_c %u of 37")
};
// A row's table reference: the key, the words (36 unless given) and the name.
template <u32 Words = 36> constexpr MgTableRef mg_table_ref(u32 key, const char* name, bool of_words = false) {
    return {key, Words, name, of_words};
}
// The table's words, or null when this build's tables lack it or give fewer.
u32* mg_table_words(const MgTableRef& table);
// The framework's own table, dScMgBase_c's 36 words.
const MgTableRef& mg_framework_table();

// Which tables a fill counts for its FILL INCOMPLETE line.
enum class MgCounted : u8 {
    Class,              // the class table only: "... dScMgCoin_c leaves %u of 36 raw QV words."
    FrameworkAndClass,  // "... dScMgBase_c leaves %u of 36 raw QV words, dScMgCurling_c leaves %u."
    Every,              // every table of the row, in the form-2 pieces
};

namespace mg_block {
template <class Row> struct Block;
}  // namespace mg_block

// The defaults every row starts from; the row's scene unit is its block.
struct MgHostRowBase : SceneRow {
    template <class Self> using block = mg_block::Block<Self>;
    static constexpr int form = 2;
    static constexpr MgCounted counted = MgCounted::Every;
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr std::span<const MgTableRef> bases{};
    static constexpr std::span<const MgTableRef> objects{};
    static constexpr bool shared_hits = false;
    static constexpr bool first_block = false;
    static constexpr bool switches = true;
    static constexpr bool keeps_live = false;
    static constexpr dScMgBase_c* (*factory)() = nullptr;
    static constexpr u32 size = 0x4660;  // the framework's record: a game not built yet
    static constexpr void (*summary)() = nullptr;
    static constexpr int summary_for = 0;  // a scene id, kMgAnyScene, or 0
    // The class's own seats; none while the game is not built.
    static MgSeatList own() { return {}; }
    // The seat lists of the base tables and of the object tables, by index.
    static MgSeatList base_list(u32) { return {}; }
    static MgSeatList object_list(u32) { return {}; }
};
inline constexpr int kMgAnyScene = -1;

// ---- The scene registry's side ----

// The create function of a minigame id (361-390); null for another id.
using MgCreate = fBase_c* (*)();
MgCreate mg_scene_create(u16 id);
// Runs the fill of a minigame id's row; false for another id.
bool mg_scene_fill(u16 id);

// The framework's shape of a game's factory: `size` zeroed bytes of the game
// heap with the process base and the framework constructed and the object
// pointed at `class_table`; null when the heap has no room.
dScMgBase_c* mg_scene_new(u32 size, const u32* class_table);

// What the blocks keep, read by the summaries and the tests: the counter set,
// the no-op counters and the live instance of the row of a minigame id (null
// for another id).
struct MgBlockState {
    MgHitCounters* hits;
    MgNoopCounters* noops;
    dScMgBase_c** live;  // null when the class keeps none
};
MgBlockState mg_block_state(u16 id);
// The row's class name, "?" for another id.
const char* mg_class_name(u16 id);
