// The level object tables: the object lists of a level's header (one main
// list and one per area) whose entries are tables of a kind (object spawns,
// player entrances, paths, warps, exits, height marks and the tables other
// code reads). LoadLevelObjects walks them when the level boots and hands each
// table to the loader of its kind; afterwards it starts the follow-up script,
// the minimap, the HUD or the opening cutscene. xl_seat_mark_overlay is the
// residency callback of the host's cross-overlay report.
//
// Start: LoadLevelObjects, from the level boot (after the loaders are
// installed). Stop: nothing; the next boot clears the published tables and
// builds new height marks. State: LevelObjectState, a host static (the object
// counter, the published tables, the level camera, the height-mark heads, the
// heap the marks came from and their count, the 32 loaders). Game thread only.
//
// The tables are game data that mods replace: every list, entry and record is
// read only inside the level data that holds it (level_data_span: the
// game-data span, or the level-edit block whose copies replace sub-tables), a
// table that runs past it is skipped with a "[level-objects]" line, and counts
// are bounded by what the span holds.
#pragma once

#include <cstddef>

#include "hosting/overlays/overlay_services.h"
#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "hosting/types.h"

struct Heap;

// A level's header as the level's data lays it out (28 bytes); the loader
// reads the main list, the collision file id, the area table and its count.
// The level boot hands the same record to the stage's model and collision
// loaders, so the fields sit where those readers find them.
struct LevelHeader {
    u32 collisionParams;  // handed to the collision mesh
    u32 mainList;         // object list
    u16 modelFileId;
    u16 fileId;           // the level's collision file, handed to the level object; 0 = none
    u16 unused12;
    u16 unused14;
    u32 areaTable;        // rows of 12 bytes, each starting with an object list pointer
    u8 areaCount;
    u8 unused21;
    s16 unused22;
    u32 flags;
};
static_assert(sizeof(LevelHeader) == 28);
static_assert(offsetof(LevelHeader, mainList) == 4 && offsetof(LevelHeader, fileId) == 10 &&
              offsetof(LevelHeader, areaTable) == 16 && offsetof(LevelHeader, areaCount) == 20);

// Where a level's tables may be read around `p`: the game-data span that
// holds it or, when p lies in the level-edit block (level_data_block_set),
// that block; both null when it lies in neither. Every reader of the level's
// lists, entries and records bounds its reads by this span, and so does the
// level-edits code that writes the copies.
GameDataSpan level_data_span(const void* p);
// The one block besides the game data that a level's sub-tables may point
// into: the level-edit arena, given by its owner before the first copy goes
// in (a fixed place, the same for the whole run). Null, null: none.
void level_data_block_set(const u8* begin, const u8* end);

// One table entry of an object list.
struct ObjectTableEntry {
    u8 kindByte;  // bits 0-4 kind, bits 5-7 act filter
    u8 count;
    u16 pad;
    u32 records;
};
static_assert(sizeof(ObjectTableEntry) == 8);

// A table handed over for its readers: the records and their count.
struct PublishedTable {
    const u8* records;
    u32 count;
    u32 word;  // kind 14: the first word of its records
};

// A height mark of an area's list, highest first.
struct HeightMark {
    s32 height;
    s8 value;
    u8 pad[3];
    u32 prev;
    u32 next;
};
static_assert(sizeof(HeightMark) == 16);

using ObjectTableLoader = void(const ObjectTableEntry* entry, s8 area, u32 user);
inline constexpr int kObjectTableKinds = 32, kHeightMarkAreas = 8;
inline constexpr u16 kProfileCamera = 332, kProfileHud = 334, kProfileMinimap = 335, kProfileWarp = 347,
                     kProfileExit = 349;

struct LevelObjectState {
    u16 objectCounter;
    PublishedTable tables[15];  // by kind; kind 3 is the path table
    P32<void> camera;  // the level's camera: the game's camera pointer word
    u32 heightMarks[kHeightMarkAreas + 1];  // heads by area + 1 (the main list's area -1 first)
    ObjectTableLoader* loaders[kObjectTableKinds];
    // The heap every height mark of the level came from, and how many there are,
    // so that the teardown gives each back to its own heap (and walks no more
    // nodes than were made).
    Heap* markHeap;
    u32 markCount;
};
LevelObjectState& level_object_state();

void LoadLevelObjects(const LevelHeader* header, u32 entrance, void* level_object);
void LoadObjectList(const void* list, s8 area, u32 user);
// Fills the loaders of kinds 0 to 14 with the host's wrappers (the level
// boot's table); kinds 15 to 31 stay empty.
void level_object_loaders_install();

// The game's loader of a kind 0..14 (null past them).
ObjectTableLoader* level_object_game_loader(int kind);
// The host's wrapper of a kind 0..14 (null past them): with
// VORNAX_TRACE_LOADERS, "  [load] %2d count %u entries %p" and then the game's
// loader; kind 1's is load_entrance_objects.
ObjectTableLoader* level_object_loader_wrapper(int kind);
template <int Kind> void load_objects_kind(const ObjectTableEntry* entry, s8 area, u32 user);
inline constexpr ObjectTableLoader *load_objects_kind0 = &load_objects_kind<0>, *load_objects_kind2 = &load_objects_kind<2>,
                                   *load_objects_kind3 = &load_objects_kind<3>, *load_objects_kind4 = &load_objects_kind<4>,
                                   *load_objects_kind5 = &load_objects_kind<5>, *load_objects_kind6 = &load_objects_kind<6>,
                                   *load_objects_kind7 = &load_objects_kind<7>, *load_objects_kind8 = &load_objects_kind<8>,
                                   *load_objects_kind9 = &load_objects_kind<9>, *load_objects_kind10 = &load_objects_kind<10>,
                                   *load_objects_kind11 = &load_objects_kind<11>,
                                   *load_objects_kind12 = &load_objects_kind<12>,
                                   *load_objects_kind13 = &load_objects_kind<13>,
                                   *load_objects_kind14 = &load_objects_kind<14>;
// Kind 1's wrapper: the players taking part are spawned from the entrances
// from `entrance` on (at least one, at most four, one under
// VORNAX_OWNER_SYNC, never more than the entries left), the rest through the
// slot repair; the camera follows the local player's actor.
void load_entrance_objects(const ObjectTableEntry* entry, s8 area, u32 entrance);
inline constexpr ObjectTableLoader* load_objects_kind1 = &load_entrance_objects;

// The level's map tiles (kind 11) as the bottom screen's map may load them:
// file i goes 2048 bytes further into its character memory for each i, so only
// the entries whose block lies inside `char_bytes` of it count (and only whole
// entries inside the level data); a table cut short says so once per level.
struct LevelMapTiles {
    const u8* entries;  // u16 file numbers, 0 = none
    u32 count;
};
LevelMapTiles level_map_tiles(u32 char_bytes);

void LoadObjectSpawns(const ObjectTableEntry* entry, s8 area, u32 user);
void LoadEntrances(const ObjectTableEntry* entry, s8 area, u32 entrance);
void LoadSimpleSpawns(const ObjectTableEntry* entry, s8 area, u32 user);
void LoadWarps(const ObjectTableEntry* entry, s8 area, u32 user);
void LoadKindSpawns(const ObjectTableEntry* entry, s8 area, u32 user);
void LoadExits(const ObjectTableEntry* entry, s8 area, u32 user);
void AddHeightMark(s8 area, s32 height, u8 value);

// The level's camera (spawned by the entrance loader), its word (the game's
// camera pointer, which the savestate reads) and a published table.
void* level_camera();
u32* data_0209f318();
const PublishedTable& level_object_table(int kind);
// The number of records in the current level's published entrance table: the
// bound an entrance record's index is checked against.
int GetDebugSpawnParam();

u8* xl_seat_residency();
s32& xl_seat_stray_id();
// The three identity words whose addresses the walk passes for its fixed overlays.
const u32* xl_seat_identity_token(int n);

// Tests only: the state back to its start (loaders empty).
void level_objects_reset_for_tests();
