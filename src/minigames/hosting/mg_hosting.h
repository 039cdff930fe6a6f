// The minigame scenes' host blocks: one scene row per minigame class
// (mg_scene_rows.h) from which one template each (mg_block::Block, the row's
// block) gives the class's create function, its fill, its counted seats and
// its two no-op seats.
//
// A game not built yet is one line, MgUnbuiltGameRow<id, scene name, class name,
// table key, base, fill form>, and what it has beside (its objects, its
// flags). A row names, beside its class:
//   id, class_name        the scene id (361-390) and the class's name
//   unbuilt               the mark of a game not built yet
//   table                 the class's slot table in the game's image (a key;
//                         36 words, 37 for the ladder lottery), named by the
//                         class's name in the lines
//   bases                 the intermediate base tables filled before it
//   objects               the slot tables of the scene's own object classes
//   own()                 the class's own seat list (console word, counted seat)
//   fill_form             how the fill counts the raw words left and words its
//                         FILL INCOMPLETE line (MgFill); the games of the first
//                         block count one or two tables in a line of their own
//   shared_hits           whether its seats count in the shared set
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

#include <array>
#include <span>

#include "hosting/romdata/game_data.h"
#include "hosting/types.h"
#include "hosting/units/row_text.h"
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
// The tables of keys <prefix>0 to <prefix><Count-1>, all of one class name,
// each giving its word count in the line.
consteval u32 mg_numbered_key(const char* prefix, u32 n) {
    char key[64]{};
    u32 at = 0;
    while (*prefix && at < sizeof key - 4) key[at++] = *prefix++;
    if (n >= 10) key[at++] = static_cast<char>('0' + n / 10);
    key[at++] = static_cast<char>('0' + n % 10);
    return data_keys_detail::index_of(key);
}
template <u32 Words, std::size_t Count>
consteval std::array<MgTableRef, Count> mg_numbered_tables(const char* prefix, const char* name) {
    static_assert(Count <= 100);
    std::array<MgTableRef, Count> out{};
    for (u32 i = 0; i < Count; ++i) out[i] = mg_table_ref<Words>(mg_numbered_key(prefix, i), name, true);
    return out;
}
// The table's words, or null when this build's tables lack it or give fewer.
u32* mg_table_words(const MgTableRef& table);
// The framework's own table, dScMgBase_c's 36 words.
const MgTableRef& mg_framework_table();

// How a fill counts the raw words it left and words its FILL INCOMPLETE line.
// The first block's games (Curling, Coin, Garro, Pachinko, Pachinko2, Panel,
// Smartball) fill their framework table and their own in one pass, share one
// pair of no-op counters and count one or two tables; every other game fills
// its tables one by one and counts each of them.
enum class MgFill : u8 {
    Named,              // every table, the line led by the game's word, its scene name after "SCENE_MG_":
                        // "  [scene] CUP FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, ..."
    Minigame,           // the same, led by "MINIGAME"
    Class,              // first block, the class table only: "... dScMgCoin_c leaves %u of 36 raw QV words."
    FrameworkAndClass,  // first block: "... dScMgBase_c leaves %u of 36 raw QV words, dScMgCurling_c leaves %u."
};
inline constexpr bool mg_first_block(MgFill fill) { return fill == MgFill::Class || fill == MgFill::FrameworkAndClass; }

namespace mg_block {
template <class Row> struct Block;
}  // namespace mg_block

// The defaults every row starts from; the row's scene unit is its block.
struct MgHostRowBase : SceneRow {
    template <class Self> using block = mg_block::Block<Self>;
    static constexpr MgFill fill_form = MgFill::Minigame;
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr std::span<const MgTableRef> bases{};
    static constexpr std::span<const MgTableRef> objects{};
    static constexpr bool shared_hits = false;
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

// A class's slot table as a template argument: its key, its words and
// whether its entry in the FILL INCOMPLETE line gives the word count.
template <std::size_t N> struct MgTableKey {
    char key[N];
    u32 words = 36;
    bool of_words = false;
    constexpr MgTableKey(const char (&name)[N], u32 table_words = 36, bool line_gives_words = false)
        : words(table_words), of_words(line_gives_words) {
        for (std::size_t i = 0; i < N; ++i) key[i] = name[i];
    }
};

// The intermediate base a game's class derives from, whose table its fill
// seats before the class's own: none, the single-screen 3D base, or the
// dual-screen 3D base (whose entry in the line, for the trampoline, gives its
// words).
enum class MgBase : u8 { None, Single3D, D3D, D3DOf36 };
inline constexpr MgTableRef kMgSingle3D[] = {mg_table_ref(DataKeyFor<void>("mg.tables.single3d_base").index, "dScMgSingle3DBase_c")};
inline constexpr MgTableRef kMgD3D[] = {mg_table_ref(DataKeyFor<void>("mg.tables.d3d_base").index, "dScMgD3DBase_c")};
inline constexpr MgTableRef kMgD3DOf36[] = {mg_table_ref(DataKeyFor<void>("mg.tables.d3d_base").index, "dScMgD3DBase_c", true)};
constexpr std::span<const MgTableRef> mg_base_tables(MgBase base) {
    switch (base) {
        case MgBase::Single3D: return kMgSingle3D;
        case MgBase::D3D: return kMgD3D;
        case MgBase::D3DOf36: return kMgD3DOf36;
        case MgBase::None: break;
    }
    return {};
}

inline constexpr char kMgScenePrefix[] = "SCENE_MG_";
// Whether a scene name is "SCENE_MG_" and a word.
constexpr bool mg_scene_word_of(const char* scene) {
    for (const char* p = kMgScenePrefix; *p; ++p, ++scene)
        if (*scene != *p) return false;
    return *scene != 0;
}
// The row of a game not built yet: its scene id and name, its class's name,
// its table, its base and how its fill words its line; a Named line is led by
// the scene name after "SCENE_MG_".
template <int Id, RowText Scene, RowText Class, MgTableKey Table, MgBase Base = MgBase::None, MgFill Fill = MgFill::Named>
struct MgUnbuiltGameRow : MgHostRowBase {
    static_assert(Fill != MgFill::Named || mg_scene_word_of(Scene.text),
                  "a game whose line its word leads has a scene name \"SCENE_MG_<word>\"");
    static constexpr int id = Id;
    static constexpr const char* scene_name = Scene.text;
    static constexpr const char* class_name = Class.text;
    static constexpr MgFill fill_form = Fill;
    static constexpr const char* fill_word =
        Fill == MgFill::Named ? Scene.text + sizeof(kMgScenePrefix) - 1 : MgHostRowBase::fill_word;
    static constexpr MgTableRef table{DataKeyFor<void>(Table.key).index, Table.words, Class.text, Table.of_words};
    static constexpr std::span<const MgTableRef> bases = mg_base_tables(Base);
    static constexpr bool unbuilt = true;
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
