// The level object tables on synthetic level data: the spawns of every kind
// with their profile ids, parameters, positions, rotations, areas and spawn
// slots through the registry; the act filter; the published tables; the
// height marks' order; the boot's follow-up spawns; the residency callback;
// and damaged tables that never read outside the level data.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <random>
#include <vector>

#include "hal/level/level_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/bg_actor.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/level/player_count.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/player/player_table.h"
#include "hal/level/level_diagnostics_services.h"
#include "tests/support/actor_tree.h"
#include "tests/support/game_data_fixture.h"
#include "test_wraps.h"

// The path table as path lookups by index read it, and the level boot's entry.
u8* level_path_table();
void LoadClsnAndObjects(void* level_record, int entrance, void* collider);

using actor_tree::Spawned;
using actor_tree::spawned;

namespace {

// The level data lives in low memory (32-bit addresses) in the page before a
// guard page, inside one span [g_start, g_used): a read past the end of a
// table that ends the data faults.
constexpr size_t kDataBytes = 4096;
u8* data_page() {
    static u8* page = [] {
        u8* p = static_cast<u8*>(low_map(2 * kDataBytes));
        mprotect(p + kDataBytes, kDataBytes, PROT_NONE);
        return p;
    }();
    return page;
}
u8* const g_data = data_page();
size_t g_start = 0, g_used = 0;
// The level data as the game data's one object [g_start, g_used), mounted
// afresh whenever either end moves.
TestGameData& level_data() {
    static TestGameData data;
    return data;
}
void publish_level_data() { level_data().object("level data", g_data + g_start, g_used - g_start); }
const u16 g_object_ids[8] = {100, 101, 102, 191, 104, 105, 106, 107};
std::vector<std::pair<int, void*>> g_seats;

u32 addr(const void* p) { return static_cast<u32>(reinterpret_cast<uintptr_t>(p)); }

struct Builder {
    std::vector<u8> bytes;
    Builder& u8v(u8 v) { bytes.push_back(v); return *this; }
    Builder& u16v(u16 v) { u8v(u8(v)); return u8v(u8(v >> 8)); }
    Builder& u32v(u32 v) { u16v(u16(v)); return u16v(u16(v >> 16)); }
    // Copies the bytes into the level data; returns where they went.
    u8* place() {
        g_used = (g_used + 3) & ~size_t(3);
        u8* at = g_data + g_used;
        std::memcpy(at, bytes.data(), bytes.size());
        g_used += bytes.size();
        publish_level_data();
        return at;
    }
};

u8* list_of(std::vector<std::tuple<u8, u8, u8*>> tables) {
    Builder entries;
    for (auto& [kind, count, records] : tables) entries.u8v(kind).u8v(count).u16v(0).u32v(addr(records));
    u8* e = entries.place();
    return Builder().u16v(u16(tables.size())).u16v(0).u32v(addr(e)).place();
}

// A level header (28 bytes) naming a main list and an area table: the
// collision parameters, model and collision file ids and flags left 0.
u8* header_of(const u8* main_list, const u8* areas, u8 area_count) {
    Builder h;
    h.u32v(0).u32v(addr(main_list)).u16v(0).u16v(0).u16v(0).u16v(0);
    h.u32v(addr(areas)).u8v(area_count).u8v(0).u16v(0).u32v(0);
    return h.place();
}

}  // namespace

// The object-id table, bound under its key as a cartridge binds it.
const struct ObjectIds {
    TestGameData data;
    ObjectIds() { data.bind("level.object_ids", g_object_ids); }
} g_object_id_data;
// The seats the loader records, noted on their way to the game's player table
// (the linker routes them here first).
extern "C" {
void REAL_game_player_actor_set(int seat, void* player);
void WRAP_game_player_actor_set(int seat, void* player) {
    g_seats.push_back({seat, player});
    REAL_game_player_actor_set(seat, player);
}
}
namespace {
// The player table emptied and its notes forgotten.
void clear_seats() {
    for (int seat = 0; seat < kPlayerTableSlots; ++seat) REAL_game_player_actor_set(seat, nullptr);
    g_seats.clear();
}
}  // namespace

struct LevelObjects : ::testing::Test {
    actor_tree::Tree tree;
    void SetUp() override {
        // The versus starts read and repair each spawned player's own number.
        actor_tree::actor_block_bytes() = sizeof(Player);
        tree.start({100, 101, 102, 104, 105, 191, 332, 334, 335, 347, 349});
        level_objects_reset_for_tests();
        tarko_reset_for_tests();
        level_object_loaders_install();
        std::memset(g_data, 0, kDataBytes);
        g_start = g_used = 0;
        publish_level_data();
        clear_seats();
    }
    void TearDown() override {
        clear_seats();
        tree.stop();
        actor_tree::actor_block_bytes() = 0;
    }
};

TEST_F(LevelObjects, ASyntheticLevelSpawnsItsObjectsThroughTheRegistry) {
    // Main list: kind 0 (two records), kind 5 (a spawn and a height mark), kind 6, kind 10.
    u8* spawns = Builder()
                     .u16v(0).u16v(1).u16v(2).u16v(3).u16v(0).u16v(0x4000).u16v(0).u16v(7)
                     .u16v(2).u16v(u16(-4)).u16v(5).u16v(6).u16v(1).u16v(2).u16v(3).u16v(9)
                     .place();
    u8* simple = Builder()
                     .u16v(4 | (5 << 9)).u16v(10).u16v(20).u16v(30)
                     .u16v(0x1FF | (3 << 9)).u16v(0).u16v(50).u16v(0)
                     .place();
    u8* warps = Builder().u16v(1).u16v(2).u16v(3).u16v(44).place();
    u8* exits = Builder().u16v(7).u16v(8).u16v(9).u16v(0x100).u16v(0x200).u8v(1).u8v(2).u8v(3).u8v(4).place();
    u8* main_list = list_of({{0, 2, spawns}, {5, 2, simple}, {6, 1, warps}, {10, 1, exits}});
    // Area 1: kind 0 of act 3 (skipped: the level was entered for act 0), then kind 0 of any act.
    u8* act3 = Builder().u16v(1).u16v(0).u16v(0).u16v(0).u16v(0).u16v(0).u16v(0).u16v(1).place();
    u8* any = Builder().u16v(1).u16v(100).u16v(200).u16v(300).u16v(0).u16v(0).u16v(0).u16v(2).place();
    u8* area_list = list_of({{0 | (3 << 5), 1, act3}, {0, 1, any}});
    u8* areas = Builder().u32v(0).u32v(0).u32v(0).u32v(addr(area_list)).u32v(0).u32v(0).place();
    LoadLevelObjects(reinterpret_cast<LevelHeader*>(header_of(main_list, areas, 2)), 0, nullptr);

    const std::vector<Spawned> want = {
        {100, 7, 1 << 12, 2 << 12, 3 << 12, 0, 0x4000, 0, -1, 0},
        {102, 9, -4 << 12, 5 << 12, 6 << 12, 1, 2, 3, -1, 1},
        {104, 5, 10 << 12, 20 << 12, 30 << 12, 0, 0, 0, -1, 2},
        {347, 44, 1 << 12, 2 << 12, 3 << 12, 0, 0, 0, 0, 0xFFFF},
        {349, 0x01020304, 7 << 12, 8 << 12, 9 << 12, 0xFF00, 0xFE00, 0, -1, 0xFFFF},
        {101, 2, 100 << 12, 200 << 12, 300 << 12, 0, 0, 0, 1, 4},
    };
    // Last the minimap (under the scene, on whatever spawn globals were left);
    // with no opening script there is no HUD either.
    ASSERT_EQ(spawned().size(), want.size() + 1);
    EXPECT_EQ(std::vector<Spawned>(spawned().begin(), spawned().end() - 1), want);
    EXPECT_EQ(spawned().back().profile, kProfileMinimap);
    // The height mark took spawn slot 3 and went into the main list's marks.
    const HeightMark* m = reinterpret_cast<const HeightMark*>(uintptr_t(level_object_state().heightMarks[0]));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->height, 50 << 12);
    EXPECT_EQ(m->value, 3);
    EXPECT_EQ(level_object_state().objectCounter, 5);
}

TEST_F(LevelObjects, TheEntranceLoaderSpawnsTheSeatsAndTheCamera) {
    const u16 word = 2 | (5 << 3) | (3 << 7);
    u8* records = Builder()
                      .u16v(0).u16v(0).u16v(0).u16v(0).u16v(0).u16v(0).u16v(0).u16v(0)
                      .u16v(3).u16v(10).u16v(11).u16v(12).u16v(0).u16v(0x8000).u16v(0).u16v(word)
                      .place();
    ObjectTableEntry entry{1, 2, 0, addr(records)};
    LoadEntrances(&entry, -1, 1);
    ASSERT_EQ(spawned().size(), 2u);
    EXPECT_EQ(spawned()[0], (Spawned{191, 3 << 8, 10 << 12, 11 << 12, 12 << 12, 0, 0x8000, 0, 2, 0xFFFF}));
    EXPECT_EQ(spawned()[1].profile, kProfileCamera);
    EXPECT_EQ(spawned()[1].param, 5u);
    EXPECT_EQ(level_object_table(1).count, 2u);
    ASSERT_EQ(g_seats.size(), 1u);
    EXPECT_NE(g_seats[0].second, nullptr);
    EXPECT_NE(level_camera(), nullptr);
    // The level's player words cleared: the camera pointer and all sixteen seats.
    level_player_words_clear();
    EXPECT_EQ(level_camera(), nullptr);
    ASSERT_EQ(g_seats.size(), 17u);
    for (int seat = 0; seat < 16; ++seat) {
        EXPECT_EQ(g_seats[1 + seat].first, seat);
        EXPECT_EQ(g_seats[1 + seat].second, nullptr);
        EXPECT_EQ(game_player_actor(seat), nullptr);
    }
}

// The seat's character (bits 3-5) is the seat's entry of the character table,
// the current character (bits 0-2) the game's byte; play mode 1 makes both 3.
TEST_F(LevelObjects, TheSeatsParameterCarriesItsChosenAndTheCurrentCharacter) {
    const u16 word = 2 | (5 << 3) | (3 << 7);
    u8* records = Builder()
                      .u16v(0).u16v(0).u16v(0).u16v(0).u16v(0).u16v(0).u16v(0).u16v(0)
                      .u16v(3).u16v(10).u16v(11).u16v(12).u16v(0).u16v(0x8000).u16v(0).u16v(word)
                      .place();
    ObjectTableEntry entry{1, 2, 0, addr(records)};
    const struct {
        u8 seat_character, current;
        u32 param;
    } cases[] = {
        {0, 0, 3u << 8},
        {2, 0, (3u << 8) | (2u << 3)},
        {1, 3, (3u << 8) | (1u << 3) | 3u},
        {0x0E, 0x09, (3u << 8) | (6u << 3) | 1u},  // three bits of each
    };
    for (const auto& c : cases) {
        spawned().clear();
        *game_player_character_entry(0) = c.seat_character;
        game_current_character_byte_set(c.current);
        LoadEntrances(&entry, -1, 1);
        ASSERT_FALSE(spawned().empty());
        EXPECT_EQ(spawned()[0].param, c.param) << int(c.seat_character) << "/" << int(c.current);
    }
    *game_player_character_entry(0) = 0;
    game_current_character_byte_set(0);
    EXPECT_EQ(player_seat_character(4), 0) << "no fifth seat";
}

// A kind-9 record spawns the profile of its 5-bit kind (word b's low bits) with
// the kind's flag byte over word a; without the game's kind tables none spawns.
TEST_F(LevelObjects, KindNineSpawnsTakeTheProfileAndFlagByteOfTheirKind) {
    u16 profiles[32] = {};
    u8 flags[32] = {};
    profiles[3] = 104, flags[3] = 0x12;
    profiles[31] = 105, flags[31] = 0x7F;
    u8* records = Builder()
                      .u16v(1).u16v(2).u16v(3).u16v(0x4000).u16v(0x3A56).u16v(0x0023)
                      .u16v(4).u16v(5).u16v(6).u16v(0).u16v(0x0001).u16v(0xFFFF)
                      .place();
    const ObjectTableEntry entry{9, 2, 0, addr(records)};
    LoadKindSpawns(&entry, -1, 0);
    EXPECT_TRUE(spawned().empty()) << "no kind tables: nothing spawns";
    TestGameData data;
    data.bind("level.kind_profiles", profiles).bind("level.kind_flags", flags);
    LoadKindSpawns(&entry, -1, 0);
    const std::vector<Spawned> want = {
        {104, 0x123A56, 1 << 12, 2 << 12, 3 << 12, 0xA, 0x4000, 3, -1, 0xFFFF},
        {105, 0x7F0001, 4 << 12, 5 << 12, 6 << 12, 0, 0, 0, -1, 0xFFFF},
    };
    EXPECT_EQ(std::vector<Spawned>(spawned().begin(), spawned().end()), want);
}

TEST_F(LevelObjects, HeightMarksStayHighestFirstWithEqualHeightsInArrivalOrder) {
    const s32 heights[] = {10, 30, 20, 30, 5};
    for (int i = 0; i < 5; ++i) AddHeightMark(2, heights[i] << 12, u8(i == 4 ? 15 : i));
    std::vector<std::pair<s32, s8>> order;
    const HeightMark* prev = nullptr;
    for (auto* m = reinterpret_cast<const HeightMark*>(uintptr_t(level_object_state().heightMarks[3])); m;
         m = reinterpret_cast<const HeightMark*>(uintptr_t(m->next))) {
        EXPECT_EQ(m->prev, addr(prev));
        order.push_back({m->height >> 12, m->value});
        prev = m;
    }
    EXPECT_EQ(order, (std::vector<std::pair<s32, s8>>{{30, 1}, {30, 3}, {20, 2}, {10, 0}, {5, -1}}));
}

// Areas -1 (the main list) to 7 each keep their own list; a mark for an area
// the level cannot have is refused with a line and lands in no list.
TEST_F(LevelObjects, HeightMarksOfAreasOutsideTheLevelAreRefused) {
    const struct {
        s8 area;
        bool kept;
    } cases[] = {{-1, true}, {0, true}, {7, true}, {8, false}, {100, false}, {-2, false}};
    for (const auto& c : cases) {
        const u32 before = level_object_state().markCount;
        testing::internal::CaptureStderr();
        AddHeightMark(c.area, 64 << 12, 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(level_object_state().markCount, before + (c.kept ? 1 : 0)) << int(c.area);
        EXPECT_EQ(err.empty(), c.kept) << int(c.area) << err;
    }
    // Each kept mark heads its own area's list; none went to the main list twice.
    for (int i = 0; i <= kHeightMarkAreas; ++i) {
        const auto* m = reinterpret_cast<const HeightMark*>(uintptr_t(level_object_state().heightMarks[i]));
        const bool expected = i == 0 || i == 1 || i == 8;
        EXPECT_EQ(m != nullptr, expected) << i;
        if (m) EXPECT_EQ(m->next, 0u) << i;
    }
}

TEST_F(LevelObjects, PublishedTablesAndTheActFilter) {
    u8* paths = Builder().u16v(4).u8v(3).u8v(0).u8v(9).u8v(0x80).place();
    u8* word = Builder().u32v(0xCAFEF00D).place();
    u8* list = list_of({{3, 1, paths}, {14, 1, word}, {2 | (1 << 5), 4, paths}, {31, 9, paths}});
    LoadObjectList(list, -1, 0);
    EXPECT_EQ(level_object_table(3).records, paths);
    EXPECT_EQ(level_object_table(3).count, 1u);
    EXPECT_EQ(level_object_table(14).word, 0xCAFEF00Du);
    EXPECT_EQ(level_object_table(2).records, nullptr);  // act 1 only
    EXPECT_TRUE(spawned().empty());                     // kind 31 has no loader
}

TEST(OverlayResidency, TokensIdsAndStrays) {
    level_objects_reset_for_tests();
    struct Case { s32 id; s32 result; int marked; s32 stray; };
    const Case cases[] = {
        {127, 127, 127, -1},
        {0, 0, 0, -1},
        {128, 128, -1, 128},
        {-5, -5, -1, -5},
        {s32(addr(xl_seat_identity_token(0))), 60, 60, -1},
        {s32(addr(xl_seat_identity_token(1))), 98, 98, -1},
        {s32(addr(xl_seat_identity_token(2))), 102, 102, -1},
    };
    for (const Case& c : cases) {
        level_objects_reset_for_tests();
        EXPECT_EQ(xl_seat_mark_overlay(c.id), c.result) << c.id;
        int marks = 0;
        for (int i = 0; i < 128; ++i) marks += xl_seat_residency()[i];
        EXPECT_EQ(marks, c.marked < 0 ? 0 : 1) << c.id;
        if (c.marked >= 0) {
            EXPECT_EQ(xl_seat_residency()[c.marked], 1) << c.id;
        }
        EXPECT_EQ(xl_seat_stray_id(), c.stray) << c.id;
    }
}

// Damaged copies of a level's tables: every byte of the data may change; the
// walk reads only inside the data (AddressSanitizer watches the bounds: the
// data is copied into a heap block of exactly its size) and always ends.
TEST_F(LevelObjects, DamagedTablesNeverReadOutsideTheLevelData) {
    // Built twice: once to measure, then so that the data ends at the guard page.
    auto build = [] {
        u8* spawns = Builder().u16v(0).u16v(1).u16v(2).u16v(3).u16v(0).u16v(0).u16v(0).u16v(7).place();
        u8* simple = Builder().u16v(0x1FF).u16v(0).u16v(50).u16v(0).place();
        u8* list = list_of({{0, 1, spawns}, {5, 1, simple}, {9, 1, spawns}, {10, 1, spawns}, {14, 1, spawns},
                            {4, 1, spawns}, {11, 8, spawns}, {3, 2, spawns}, {1, 1, spawns}});
        u8* areas = Builder().u32v(addr(list)).u32v(0).u32v(0).place();
        return header_of(list, areas, 1);
    };
    build();
    const size_t size = g_used;
    std::memset(g_data, 0, kDataBytes);
    g_start = g_used = kDataBytes - size;
    publish_level_data();
    u8* header = build();
    ASSERT_EQ(g_used, kDataBytes);
    const std::vector<u8> pristine(g_data + g_start, g_data + kDataBytes);
    std::mt19937 rng(37);
    for (int copy = 0; copy < 1000; ++copy) {
        std::memcpy(g_data + g_start, pristine.data(), pristine.size());
        const int hits = 1 + int(rng() % 8);
        for (int h = 0; h < hits; ++h) g_data[g_start + rng() % pristine.size()] = u8(rng());
        LoadLevelObjects(reinterpret_cast<LevelHeader*>(header), rng() % 4, nullptr);
        // The map tiles are read as a reader reads them: every entry it is given.
        const LevelMapTiles tiles = level_map_tiles(0x20000);
        volatile u32 files = 0;
        for (u32 i = 0; i < tiles.count; ++i) files = files + (tiles.entries[2 * i] | tiles.entries[2 * i + 1]);
        EXPECT_LE(tiles.count, 0x20000u / 2048);
        tree.stop();
        tree.start({100, 101, 102, 104, 105, 191, 332, 334, 335, 347, 349});
        level_objects_reset_for_tests();
        level_object_loaders_install();
    }
    SUCCEED();
}

namespace {

// The kind-2 table is the level's path nodes: a path pointer reads its points
// from it, as far as the level data reaches, whatever its count byte says.
TEST_F(LevelObjects, TheKindTwoTableIsThePathNodesAPathReads) {
    u8* path_records = Builder().u16v(1).u8v(2).u8v(0).u8v(7).u8v(0x80).place();
    // Nodes last, so the data ends with them: three nodes, the count byte says 1.
    Builder nodes;
    for (s16 v : {1, 2, 3, 10, 20, 30, -5, 0, 5}) nodes.u16v(u16(v));
    // The lists and the header go before the nodes.
    u8* list_entries = Builder().u8v(3).u8v(1).u16v(0).u32v(addr(path_records)).u8v(2).u8v(1).u16v(0).u32v(0).place();
    u8* list = Builder().u16v(2).u16v(0).u32v(addr(list_entries)).place();
    u8* header = header_of(list, nullptr, 0);
    u8* node_table = nodes.place();
    // The kind-2 entry's records: patched now that the nodes are placed.
    const u32 node_word = addr(node_table);
    std::memcpy(list_entries + 12, &node_word, 4);
    LoadLevelObjects(reinterpret_cast<LevelHeader*>(header), 0, nullptr);

    const PathNodes n = level_path_nodes();
    ASSERT_EQ(static_cast<const void*>(n.nodes), static_cast<const void*>(node_table));
    EXPECT_EQ(n.count, 3u) << "bounded by the level data, not the count byte";
    const PathPtr path{reinterpret_cast<const PathRecord*>(path_records)};
    Vec3 p;
    ASSERT_TRUE(PathPtr::GetPoint(&path, &p, 0));
    EXPECT_EQ(p.x, 10 << 12);
    ASSERT_TRUE(PathPtr::GetPoint(&path, &p, 1));
    EXPECT_EQ(p.x, -5 << 12);
    EXPECT_EQ(p.z, 5 << 12);
    EXPECT_FALSE(PathPtr::GetPoint(&path, &p, 2)) << "past the node table";
    EXPECT_EQ(PathPtr::NumPoints(&path), 2);
    EXPECT_NE(PathPtr::IsClosed(&path), 0u);

    // A kind-2 table outside the level data gives no nodes.
    const u32 outside = 0x10;
    std::memcpy(list_entries + 12, &outside, 4);
    LoadLevelObjects(reinterpret_cast<LevelHeader*>(header), 0, nullptr);
    EXPECT_EQ(level_path_nodes().nodes, nullptr);
    EXPECT_EQ(level_path_nodes().count, 0u);
}

// The published path and entrance tables are what the level's path lookups and
// the entrance readers see: counts as the tables give them, cut to the level
// data that holds them; without tables, an empty path block and no entrances.
TEST_F(LevelObjects, ThePathAndEntranceTablesTheLevelPublishedAreTheOnesItsReadersSee) {
    int count = -1;
    EXPECT_EQ(level_path_count(), 0);
    EXPECT_EQ(level_entrance_words(&count), nullptr);
    EXPECT_EQ(count, 0);
    const u8* empty = level_path_table();
    ASSERT_NE(empty, nullptr);
    for (int i = 0; i < 6 * 256; ++i) ASSERT_EQ(empty[i], 0) << i;

    u8* paths = Builder().u16v(4).u8v(3).u8v(0).u8v(9).u8v(0x80).u16v(7).u8v(2).u8v(0).u8v(1).u8v(0).place();
    u8* entrances = Builder().u16v(3).u16v(10).u16v(11).u16v(12).u16v(0).u16v(0x4000).u16v(0).u16v(1).place();
    LoadObjectList(list_of({{3, 2, paths}}), -1, 0);
    ObjectTableEntry entry{1, 1, 0, addr(entrances)};
    LoadEntrances(&entry, -1, 0);
    EXPECT_EQ(level_path_table(), paths);
    EXPECT_EQ(level_path_count(), 2);
    EXPECT_EQ(level_path_table()[6 + 2], 2) << "the second record's point count";
    EXPECT_EQ(level_entrance_words(&count), entrances);
    EXPECT_EQ(count, 1);

    // Tables whose count claims more than the level data holds: only the whole
    // records before the end of the data count (the entrance records end it).
    u8* tail_paths = Builder().u16v(1).u8v(1).u8v(0).u8v(0).u8v(0).u16v(2).u8v(1).u8v(0).u8v(0).u8v(0).place();
    LoadObjectList(list_of({{3, 200, tail_paths}}), -1, 0);
    u8* tail_entrances = Builder().u16v(3).u16v(1).u16v(2).u16v(3).u16v(0).u16v(0).u16v(0).u16v(0).place();
    EXPECT_EQ(level_path_count(), int((g_data + g_used - tail_paths) / 6));
    ObjectTableEntry many{1, 9, 0, addr(tail_entrances)};
    LoadEntrances(&many, -1, 0);
    EXPECT_EQ(level_entrance_words(&count), tail_entrances);
    EXPECT_EQ(count, 1);

    // A table outside the level data gives no rows.
    ObjectTableEntry outside{1, 4, 0, 0x10};
    LoadEntrances(&outside, -1, 0);
    EXPECT_EQ(level_entrance_words(&count), nullptr);
    EXPECT_EQ(count, 0);
}

// The level boot's entry fills the loaders itself and walks the record as the
// level's header; a boot without a mounted record loads nothing.
TEST_F(LevelObjects, TheLevelBootsEntryLoadsTheRecordsObjectsWithItsOwnLoaders) {
    level_objects_reset_for_tests();  // no loaders installed
    u8* spawns = Builder().u16v(0).u16v(1).u16v(2).u16v(3).u16v(0).u16v(0).u16v(0).u16v(7).place();
    u8* entrances = Builder().u16v(3).u16v(10).u16v(11).u16v(12).u16v(0).u16v(0).u16v(0).u16v(0)
                        .u16v(3).u16v(20).u16v(21).u16v(22).u16v(0).u16v(0).u16v(0).u16v(0).place();
    u8* header = header_of(list_of({{0, 1, spawns}, {1, 2, entrances}}), nullptr, 0);
    LoadClsnAndObjects(nullptr, 0, nullptr);
    EXPECT_TRUE(spawned().empty());
    LoadClsnAndObjects(header, 1, nullptr);
    ASSERT_GE(spawned().size(), 3u);
    EXPECT_EQ(spawned()[0], (Spawned{100, 7, 1 << 12, 2 << 12, 3 << 12, 0, 0, 0, -1, 0}));
    EXPECT_EQ(spawned()[1].profile, 191) << "the entrance loader, from the second record (entrance 1)";
    EXPECT_EQ(spawned()[1].x, 20 << 12);
    EXPECT_EQ(spawned()[2].profile, kProfileCamera);
}

}  // namespace

namespace {

// The versus starts read an entrance record only as one of the published
// table's records, whole inside the level data.
TEST_F(LevelObjects, AnEntranceRecordIsReadOnlyInsideThePublishedTable) {
    u8* records = Builder()
                      .u16v(0).u16v(1).u16v(2).u16v(3).u16v(4).u16v(5).u16v(6).u16v(7)
                      .u16v(0).u16v(u16(-10)).u16v(20).u16v(30).u16v(0x100).u16v(0x200).u16v(0x300).u16v(0x7FF)
                      .place();
    ObjectTableEntry entry{1, 2, 0, addr(records)};
    LoadEntrances(&entry, -1, 0);
    EntranceView v{};
    ASSERT_TRUE(entrance_record_view(records, records + 16, &v));
    EXPECT_EQ(v.x, -10);
    EXPECT_EQ(v.y, 20);
    EXPECT_EQ(v.z, 30);
    EXPECT_EQ(v.rotation[0], 0x100);
    EXPECT_EQ(v.rotation[2], 0x300);
    EXPECT_EQ(v.param, 0x7FFu);
    EXPECT_EQ(v.record, 1u);
    EXPECT_FALSE(entrance_record_view(records, records + 32, &v)) << "past the table's two records";
    EXPECT_FALSE(entrance_record_view(records, records + 8, &v)) << "not on a record";
    EXPECT_FALSE(entrance_record_view(records + 16, records + 16, &v)) << "not the published table";
    EXPECT_FALSE(entrance_record_view(records, nullptr, &v));
    // A table whose count runs past the level data: the record past the data is refused.
    entry.count = 200;
    LoadEntrances(&entry, -1, 199);
    EXPECT_FALSE(entrance_record_view(records, records + 16 * 199, &v));
}

}  // namespace

// ---- The loader wrappers ----

#include <cstdlib>

#include "host/settings/settings_internal.h"
#include "hosting/seats/camera_seat.h"
#include "src/camera/camera.h"
#include "src/player/player.h"

// The section trace is read once: on for the whole program.
namespace {
const bool g_trace_on = setenv("VORNAX_TRACE_LOADERS", "1", 1) == 0;
}  // namespace


namespace {

std::string trace_line(int kind, u32 count, const void* entries) {
    char line[96];
    std::snprintf(line, sizeof line, "  [load] %2d count %u entries %p\n", kind, count, entries);
    return line;
}

u8* entrances(int n) {
    Builder b;
    for (int i = 0; i < n; ++i) {
        const u16 word = u16(1 | (u16(i + 2) << 3) | (u16(i) << 7));
        b.u16v(3).u16v(u16(10 * i)).u16v(0).u16v(u16(-20 * i)).u16v(0).u16v(u16(0x1000 * i)).u16v(0).u16v(word);
    }
    return b.place();
}

int players_spawned() {
    int n = 0;
    for (const Spawned& s : spawned()) n += s.profile == 191;
    return n;
}

TEST_F(LevelObjects, EachSectionIsTracedByItsWrapperAndKindsPast14HaveNone) {
    ASSERT_TRUE(g_trace_on);
    u8* spawns = Builder().u16v(0).u16v(1).u16v(2).u16v(3).u16v(0).u16v(0).u16v(0).u16v(7).place();
    u8* word = Builder().u32v(0xCAFEF00D).place();
    u8* list = list_of({{0, 1, spawns}, {15, 3, spawns}, {14, 1, word}, {31, 9, spawns}, {20 | (2 << 5), 1, spawns}});
    for (int kind = 0; kind < kObjectTableKinds; ++kind)
        EXPECT_EQ(level_object_state().loaders[kind] != nullptr, kind < 15) << kind;
    testing::internal::CaptureStderr();
    LoadObjectList(list, -1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), trace_line(0, 1, spawns) + trace_line(14, 1, word));
    EXPECT_EQ(spawned().size(), 1u);
    EXPECT_EQ(level_object_table(14).word, 0xCAFEF00Du);
}

TEST_F(LevelObjects, AnActFilterLoadsASectionOnlyInItsAct) {
    u8* spawns = Builder().u16v(0).u16v(1).u16v(2).u16v(3).u16v(0).u16v(0).u16v(0).u16v(7).place();
    u8* list = list_of({{0 | (2 << 5), 1, spawns}, {0, 1, spawns}});
    struct Case { u8 act; size_t spawns; };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 1}}) {
        spawned().clear();
        pending_level().currentStart = c.act;
        LoadObjectList(list, -1, 0);
        EXPECT_EQ(spawned().size(), c.spawns) << int(c.act);
    }
    pending_level().currentStart = 0;
}

TEST_F(LevelObjects, AHeightMarkerOfValueFifteenHoldsNone) {
    u8* simple = Builder().u16v(0x1FF | (15 << 9)).u16v(0).u16v(70).u16v(0).u16v(0x1FF | (4 << 9)).u16v(0).u16v(30).u16v(0).place();
    LoadObjectList(list_of({{5, 2, simple}}), 3, 0);
    EXPECT_TRUE(spawned().empty());
    const auto* m = reinterpret_cast<const HeightMark*>(uintptr_t(level_object_state().heightMarks[4]));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->height, 70 << 12);
    EXPECT_EQ(m->value, -1) << "255: no value";
    const auto* next = reinterpret_cast<const HeightMark*>(uintptr_t(m->next));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->value, 4);
    EXPECT_EQ(level_object_state().objectCounter, 2) << "each entry takes a spawn index";
}

TEST_F(LevelObjects, FewerStartsThanLivePlayersSpawnOnlyTheStartsTheLevelHas) {
    u8* records = entrances(3);
    ObjectTableEntry entry{1, 3, 0, addr(records)};
    struct Case { u8 live; u32 start; int spawned; u32 camera_param; };
    const Case cases[] = {
        {4, 0, 3, 2},   // three starts for four players
        {3, 2, 1, 4},   // one start left from entrance 2
        {2, 1, 2, 3},   // enough starts
        {1, 0, 1, 2},
        {3, 5, 0, 15},  // past the table: at least one is asked for, none is there
    };
    for (const Case& c : cases) {
        spawned().clear();
        clear_seats();
        SetPlayerCount(c.live);
        testing::internal::CaptureStderr();
        load_entrance_objects(&entry, -1, c.start);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(players_spawned(), c.spawned) << int(c.live) << " from " << c.start;
        EXPECT_EQ(game_player_count(), c.live) << "the live count is restored";
        ASSERT_FALSE(spawned().empty());
        EXPECT_EQ(spawned().back().profile, kProfileCamera);
        EXPECT_EQ(spawned().back().param, c.camera_param) << int(c.live) << " from " << c.start;
        EXPECT_EQ(err.rfind(trace_line(1, 3, records), 0), 0u) << err;
        EXPECT_EQ(level_object_table(1).records, records);
    }
    SetPlayerCount(1);
}

TEST_F(LevelObjects, OwnerSyncSpawnsOnePlayerFromTheLevel) {
    setenv("VORNAX_OWNER_SYNC", "1", 1);
    settings_reset_getter_caches();
    u8* records = entrances(4);
    ObjectTableEntry entry{1, 4, 0, addr(records)};
    SetPlayerCount(3);
    testing::internal::CaptureStderr();
    load_entrance_objects(&entry, -1, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(players_spawned(), 1);
    EXPECT_EQ(game_player_count(), 3);
    unsetenv("VORNAX_OWNER_SYNC");
    settings_reset_getter_caches();
    SetPlayerCount(1);
}

TEST_F(LevelObjects, TheVersusProbeWritesItsTwoLines) {
    setenv("VORNAX_VS_PROBE", "1", 1);
    u8* records = entrances(2);
    ObjectTableEntry entry{1, 2, 0, addr(records)};
    SetPlayerCount(2);
    testing::internal::CaptureStderr();
    load_entrance_objects(&entry, -1, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("VORNAX_VS_PROBE");
    SetPlayerCount(1);
    EXPECT_NE(err.find("[vs] LoadEntranceObjects: count=2 p3=0 live=1,1 f1=0,0\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[vs] entrance camera: me=0 follows_local=0\n"), std::string::npos)
        << "the recording actor under the camera's id is no camera: " << err;
}

// The map tiles are read only as far as the level data and the bottom
// screen's character memory reach.
TEST_F(LevelObjects, MapTilesNeverReachPastTheCharacterMemory) {
    u8* tiles = Builder().u16v(5).u16v(6).u16v(7).u16v(0).u16v(9).place();
    LoadObjectList(list_of({{11, 5, tiles}}), -1, 0);
    struct Case { u32 bytes; u32 count; };
    testing::internal::CaptureStderr();
    for (const Case& c : {Case{0x10000, 5}, Case{5 * 2048, 5}, Case{5 * 2048 - 1, 4}, Case{2048, 1}, Case{0, 0}}) {
        const LevelMapTiles t = level_map_tiles(c.bytes);
        EXPECT_EQ(t.count, c.count) << c.bytes;
        if (c.count) {
            EXPECT_EQ(t.entries, tiles);
        }
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
}

// The level's own road: the level boot's entry walks the header, the
// entrance wrapper spawns the player and the CAMERA through the profile
// table, the camera's InitResources runs in the create pass, takes the record
// its setting names and follows the local player's actor.
fBase_c* camera_process() { return Camera::Create(); }

// The entrance's Player as a Player record (what the camera reads of the actor
// it follows) that only keeps its spawn.
struct RecordingPlayer : Player {
    s32 InitResources() {
        spawned().push_back({profileId, param, position.x, position.y, position.z, rotation[0], rotation[1],
                             rotation[2], area, static_cast<u16>(spawnSlot)});
        return 1;
    }
};
void destroy_player(RecordingPlayer* p) { p->~RecordingPlayer(); }
const ActorSeat& recording_player_seat() {
    static const ActorSeat seat = [] {
        ActorSeat s{};
        dactor_seat_defaults(s);
        s.put<slot::InitResources>(entry<slot::InitResources, &RecordingPlayer::InitResources>);
        s.put<slot::CompleteDestructor>(census_wrapper<&destroy_player>);
        s.put<slot::DeletingDestructor>(deleting_destructor<&destroy_player>);
        return s;
    }();
    return seat;
}
fBase_c* player_process() {
    void* block = Memory::operator_new(sizeof(RecordingPlayer));
    if (!block) return nullptr;
    auto* p = new (block) RecordingPlayer();
    seat_bind(p, recording_player_seat());
    return p;
}

TEST_F(LevelObjects, TheLevelBootSpawnsACameraThatFollowsTheLocalPlayer) {
    static SpawnInfo camera{&camera_process, 5, 5, 0, 0, 0, 0, 0};
    profile_table().get()[kProfileCamera] = &camera;
    static SpawnInfo player{&player_process, 10, 10, 0, 0, 80 << 12, 800 << 12, 400 << 12};
    profile_table().get()[kPlayerProfileId] = &player;
    camera_seat();
    level_objects_reset_for_tests();
    // Camera records: record 2 at (40, 50, 60), angle 0x2000.
    Builder records;
    for (int i = 0; i < 3; ++i)
        records.u8v(u8(i == 2 ? 1 : 0)).u8v(255).u16v(u16(i == 2 ? 40 : 0)).u16v(u16(i == 2 ? 50 : 0))
            .u16v(u16(i == 2 ? 60 : 0)).u16v(0).u16v(i == 2 ? 0x2000 : 0).u16v(0);
    u8* camera_records = records.place();
    u8* starts = entrances(2);  // entry 0's camera setting is 2
    u8* header = header_of(list_of({{4, 3, camera_records}, {1, 2, starts}}), nullptr, 0);
    SetPlayerCount(1);
    testing::internal::CaptureStderr();
    LoadClsnAndObjects(header, 0, nullptr);
    testing::internal::GetCapturedStderr();
    Camera* c = as_game_camera(level_camera());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->param, 2u);
    EXPECT_EQ(c->mState.get(), camera_state(0));
    ASSERT_NE(game_player_actor(0), nullptr);
    EXPECT_EQ(c->mOwner.get(), game_player_actor(0));
    EXPECT_EQ(c->mEye.x, 40 << 12);
    EXPECT_EQ(c->mEye.z, 60 << 12);
    EXPECT_EQ(c->mAreaYaw, s16(0x2000 - 0x8000));
    EXPECT_EQ(game_current_camera(), c);
    // The game's camera pointer word, which a savestate reads, holds it.
    ASSERT_NE(data_0209f318(), nullptr);
    EXPECT_EQ(*data_0209f318(), p32_narrow(c));

    // This console is player 1 of two: the load runs as player 0 (the camera
    // takes entry 0's setting), then the camera follows player 1's actor.
    level_objects_reset_for_tests();
    level_object_loaders_install();
    clear_seats();
    local_player_index_set(1);
    SetPlayerCount(2);
    testing::internal::CaptureStderr();
    LoadClsnAndObjects(header, 0, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetLocalPlayerIndex(), 1);
    Camera* d = as_game_camera(level_camera());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->param, 2u);
    ASSERT_NE(game_player_actor(1), nullptr);
    EXPECT_EQ(d->mOwner.get(), game_player_actor(1));
    local_player_index_set(0);
    SetPlayerCount(1);
}

}  // namespace
