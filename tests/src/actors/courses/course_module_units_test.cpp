// The later courses' module units through the program's own registry rows:
// the pirate bay (ov016: the raft, the pillar, the ships, the box, the eel),
// the sunken ship's water (ov017), the racing penguin (ov019), the lava
// course (ov022), the pyramid interior's second unit (ov025) and the haunted
// chair: each seat slot by slot, each unit's trap lines, the probe names, the
// eel's state seat with its two faults, the cells the penguin's and the
// rock's seats write, the once blocks across two registration passes with
// their file references on the destructor chain, and the state census's exit
// line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/slots.h"
#include "hosting/states/seat5_log.h"
#include "hosting/states/state_census.h"
#include "src/actors/courses/haunted_chair.h"
#include "src/actors/courses/lava_course.h"
#include "src/actors/courses/pirate_bay.h"
#include "src/actors/courses/pyramid_interior.h"
#include "src/actors/courses/snow_slide.h"
#include "src/files/shared_file.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/registered_class.h"
#include "tests/support/run_vornax.h"

namespace course_module_units_test {

using namespace slot;

// Every id of the units, the ones that share a seat after the one that
// builds it.
constexpr u16 kIds[] = {kProfilePirateBayRaft, kProfileRockPillar,  kProfileShipUp,        kProfileShipDown,
                        kProfileSlidingBox,    kProfileSlitheron,   kProfileShipWater,     kProfileRacingPenguin,
                        kProfileLavaBridge,    kProfileLavaSeesaw,  kProfileRollingLogLav, kProfileRotatingPlatformLav,
                        kProfileVolcanoFire,   kProfileQuarbos,     kProfileWhirlom,       kProfileHauntedChair};

void seat_all() {
    for (u16 id : kIds) seat_registered(id);
}

// An object of a class in a zeroed block, its id set, bound to a table.
alignas(16) unsigned char g_block[4096];
template <class Seat> dActor_c* object_on(u16 id, const Seat& table) {
    std::memset(g_block, 0, sizeof g_block);
    auto* a = reinterpret_cast<dActor_c*>(g_block);
    a->profileId = id;
    seat_bind(g_block, table);
    return a;
}

// The same on a table given by its words (the object's first word is its
// table).
dActor_c* object_at(u16 id, const u32* table) {
    std::memset(g_block, 0, sizeof g_block);
    auto* a = reinterpret_cast<dActor_c*>(g_block);
    a->profileId = id;
    const u32 word = p32_narrow(static_cast<const void*>(table));
    std::memcpy(g_block, &word, sizeof word);
    return a;
}

// ---- Seats ----

struct SeatCase {
    const char* name;
    const u32* table;
    int words;
    std::set<int> own;  // written over the base bodies, each a body of its own
    u32 trap13, trap14;
    u32 slot16;         // 0: the row's own census (a body of its own)
};

template <class Row> SeatCase seat_case(const char* name, std::set<int> own, u32 slot16 = 0) {
    return {name,
            unit_table<Row>().word,
            Row::words,
            std::move(own),
            entry_word(unit_detail::trap_entry<Row, Virtual34>()),
            entry_word(unit_detail::trap_entry<Row, Virtual38>()),
            slot16};
}

TEST(CourseModuleUnits, TheRegistryHoldsEveryProfileAndTheShipsShareOneClass) {
    for (u16 id : kIds) {
        SCOPED_TRACE(id);
        const ActorClassRow* row = registered_row(id);
        ASSERT_NE(row, nullptr);
        EXPECT_NE(row->factory, nullptr);
        EXPECT_EQ(row->setup == nullptr, id == kProfileShipDown) << "every class seats once, from its first profile";
    }
    EXPECT_STREQ(registered_row(kProfileShipDown)->name, "SHIP_DOWN");
    EXPECT_EQ(registered_row(kProfileShipDown)->factory, registered_row(kProfileShipUp)->factory);
    EXPECT_STREQ(registered_row(kProfileRollingLogLav)->name, "ROLLING_LOG_LAV");
    EXPECT_STREQ(registered_row(kProfileRotatingPlatformLav)->name, "ROTATING_PLATFORM_LAV");
}

TEST(CourseModuleUnits, EachSeatIsTheBaseBodiesWithItsUnitsTrapsAndTheClassesOwnSlots) {
    seat_all();
    BgActorSeat filler{};
    default_base_template(filler);
    const u32 bg_census = entry_word(census_wrapper<&dbgactor_destroy>);
    const std::set<int> main = {0, 3, 6, 9, 16, 17};
    const SeatCase cases[] = {
        seat_case<FloatOnWaterPlatformHbr_row>("FLOAT_ON_WATER_PLATFORM_HBR", main),
        seat_case<RockPillar_row>("ROCK_PILLAR", main, bg_census),
        seat_case<ShipUp_row>("SHIP_UP", main, bg_census),
        seat_case<SlidingBox_row>("SLIDING_BOX", main),
        seat_case<Slitheron_row>("SLITHERON", main),
        seat_case<daObjKsWater_c_row>("SHIP_WATER", main),
        seat_case<RacingPenguin_row>("RACING_PENGUIN", {0, 3, 6, 9, 12, 16, 17}),
        seat_case<daObjFl_London_c_row>("LAVA_BRIDGE", main, bg_census),
        seat_case<LavaSeesaw_row>("LAVA_SEESAW", main, bg_census),
        seat_case<RollingLogLav_row>("ROLLING_LOG_LAV", main, bg_census),
        seat_case<RotatingPlatformLav_row>("ROTATING_PLATFORM_LAV", main, bg_census),
        seat_case<daObj_volcanoCannon_c_row>("VOLCANO_FIRE", main),
        seat_case<daDkk_c_row>("QUARBOS", {0, 3, 6, 9, 16, 17, 29}),
        seat_case<daDgr_c_row>("WHIRLOM", main),
        seat_case<HauntedChair_row>("HAUNTED_CHAIR", main),
    };
    const u32 generic13 = entry_word(unhosted_slot_trap<Virtual34>);
    for (const SeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<u32> own_words;
        for (int k = 0; k < 31; ++k) {
            if (k == 13) {
                EXPECT_EQ(c.table[k], c.trap13);
            } else if (k == 14) {
                EXPECT_EQ(c.table[k], c.trap14);
            } else if (k == 16 && c.slot16) {
                EXPECT_EQ(c.table[k], c.slot16) << "the shared dBgActor_c adapter";
            } else if (c.own.count(k)) {
                EXPECT_NE(c.table[k], 0u) << "slot " << k;
                if (k != 12) EXPECT_NE(c.table[k], filler.word[k]) << "slot " << k << " is the class's own";
                EXPECT_TRUE(own_words.insert(c.table[k]).second) << "slot " << k << " shares a body";
            } else {
                EXPECT_EQ(c.table[k], filler.word[k]) << "slot " << k << " is the base body";
            }
        }
        if (c.words == 32) EXPECT_EQ(c.table[31], entry_word(&dbgactor_slot31_entry)) << "the shared dBgActor_c slot 31";
    }
    // The generic form for the pirate bay and the chair; the unit's own word
    // (its lines are the traps' case below) for the other four units.
    for (const SeatCase& c : cases) {
        const std::string n = c.name;
        const bool generic = n == "FLOAT_ON_WATER_PLATFORM_HBR" || n == "ROCK_PILLAR" || n == "SHIP_UP" ||
                             n == "SLIDING_BOX" || n == "SLITHERON" || n == "HAUNTED_CHAIR";
        EXPECT_EQ(c.trap13 == generic13, generic) << n;
    }

    dActor_c* penguin = object_on(kProfileRacingPenguin, unit_table<RacingPenguin_row>());
    EXPECT_FALSE(slot_call<OnPendingDestroy>(penguin)) << "the penguin refuses a pending destroy";
}

// ---- Traps ----

TEST(CourseModuleUnits, EachUnitsTrapsPrintItsOwnLineAndQuarantineTheActor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    seat_all();
    struct Case {
        u16 id;
        const u32* table;
        const char* line13;
        const char* reason14;
    };
    const Case cases[] = {
        {kProfileSlitheron, unit_table<Slitheron_row>().word,
         "UNHOSTED: vtable slot 13 is not hosted \\(actor id 242 SLITHERON, phase [0-9]+, spawn step [0-9]+\\)",
         "\\(quarantining actor: unhosted vtable slot 14 on id 242 SLITHERON\\)"},
        {kProfileShipDown, unit_table<ShipUp_row>().word,
         "UNHOSTED: vtable slot 13 is not hosted \\(actor id 56 SHIP_DOWN, phase [0-9]+, spawn step [0-9]+\\)",
         "\\(quarantining actor: unhosted vtable slot 14 on id 56 SHIP_DOWN\\)"},
        {kProfilePirateBayRaft, unit_table<FloatOnWaterPlatformHbr_row>().word,
         "UNHOSTED: vtable slot 13 is not hosted \\(actor id 60 FLOAT_ON_WATER_PLATFORM_HBR, phase [0-9]+, spawn step "
         "[0-9]+\\)",
         "\\(quarantining actor: unhosted vtable slot 14 on id 60 FLOAT_ON_WATER_PLATFORM_HBR\\)"},
        {kProfileHauntedChair, unit_table<HauntedChair_row>().word,
         "UNHOSTED: vtable slot 13 is not hosted \\(actor id 326 HAUNTED_CHAIR, phase [0-9]+, spawn step [0-9]+\\)",
         "\\(quarantining actor: unhosted vtable slot 14 on id 326 HAUNTED_CHAIR\\)"},
        {kProfileShipWater, unit_table<daObjKsWater_c_row>().word,
         "UNHOSTED: ov017 vtable slot 13 is not hosted \\(actor id 62 SHIP_WATER\\)\n",
         "\\(quarantining actor: unhosted ov017 vtable slot 14 on id 62 SHIP_WATER\\)"},
        {kProfileRacingPenguin, unit_table<RacingPenguin_row>().word,
         "UNHOSTED: ov019 vtable slot 13 is not hosted \\(actor id 259 RACING_PENGUIN\\)\n",
         "\\(quarantining actor: unhosted ov019 vtable slot 14 on id 259 RACING_PENGUIN\\)"},
        {kProfileLavaBridge, unit_table<daObjFl_London_c_row>().word,
         "UNHOSTED: ov022 vtable slot 13 is not hosted \\(actor id 73 LAVA_BRIDGE\\)\n",
         "\\(quarantining actor: unhosted ov022 vtable slot 14 on id 73 LAVA_BRIDGE\\)"},
        {kProfileVolcanoFire, unit_table<daObj_volcanoCannon_c_row>().word,
         "UNHOSTED: ov022 vtable slot 13 is not hosted \\(actor id 243 VOLCANO_FIRE\\)\n",
         "\\(quarantining actor: unhosted ov022 vtable slot 14 on id 243 VOLCANO_FIRE\\)"},
        {kProfileQuarbos, unit_table<daDkk_c_row>().word,
         "UNHOSTED: ov025 vtable slot 13 is not hosted \\(actor id 162 QUARBOS\\)\n",
         "\\(quarantining actor: unhosted ov025 vtable slot 14 on id 162 QUARBOS\\)"},
        {kProfileWhirlom, unit_table<daDgr_c_row>().word,
         "UNHOSTED: ov025 vtable slot 13 is not hosted \\(actor id 163 WHIRLOM\\)\n",
         "\\(quarantining actor: unhosted ov025 vtable slot 14 on id 163 WHIRLOM\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        dActor_c* a = object_at(c.id, c.table);
        EXPECT_DEATH(slot_call<Virtual34>(a, 0u, static_cast<Heap*>(nullptr)), c.line13);
        EXPECT_DEATH(slot_call<Virtual38>(a, 0u, static_cast<Heap*>(nullptr)), c.reason14);
    }
}

// The stone block is a crushing block: its clean-up, its egg answer and the
// body its drawing runs after its own probe are the crushing block's own.
TEST(CourseModuleUnits, TheStoneBlockRunsItsCrushingBlockBasesBodies) {
    static_assert(std::is_base_of_v<daGqsBase_c, daDkk_c>, "the block's object is built on the base's part");
    seat_registered(kProfileQuarbos);
    seat_registered(kProfileCrunda);
    const u32* block = unit_table<daDkk_c_row>().word;
    const u32* base = unit_table<daGqsBase_c_row>().word;
    EXPECT_EQ(block[CleanupResources::index], base[CleanupResources::index]);
    EXPECT_EQ(block[OnAimedAtWithEgg::index], base[OnAimedAtWithEgg::index]);
    EXPECT_NE(block[Render::index], base[Render::index]) << "the block's probe names QUARBOS";
    EXPECT_EQ(slot_call<OnAimedAtWithEgg>(object_at(kProfileQuarbos, block)), 843776) << "an egg aims 206.0 above it";
}

// ---- Probes ----

// Under VORNAX_ACTOR_PROBE, one object of each class drawn through its seat:
// what the probe printed, sent on to standard error.
int probe_run() {
    setenv("VORNAX_ACTOR_PROBE", "1", 1);
    seat_all();
    struct Draw {
        u16 id;
        const u32* table;
    };
    const Draw draws[] = {
        {kProfilePirateBayRaft, unit_table<FloatOnWaterPlatformHbr_row>().word},
        {kProfileRockPillar, unit_table<RockPillar_row>().word},
        {kProfileShipDown, unit_table<ShipUp_row>().word},
        {kProfileSlidingBox, unit_table<SlidingBox_row>().word},
        {kProfileSlitheron, unit_table<Slitheron_row>().word},
        {kProfileShipWater, unit_table<daObjKsWater_c_row>().word},
        {kProfileRacingPenguin, unit_table<RacingPenguin_row>().word},
        {kProfileLavaBridge, unit_table<daObjFl_London_c_row>().word},
        {kProfileLavaSeesaw, unit_table<LavaSeesaw_row>().word},
        {kProfileRollingLogLav, unit_table<RollingLogLav_row>().word},
        {kProfileRotatingPlatformLav, unit_table<RotatingPlatformLav_row>().word},
        {kProfileVolcanoFire, unit_table<daObj_volcanoCannon_c_row>().word},
        {kProfileQuarbos, unit_table<daDkk_c_row>().word},
        {kProfileWhirlom, unit_table<daDgr_c_row>().word},
        {kProfileHauntedChair, unit_table<HauntedChair_row>().word},
    };
    testing::internal::CaptureStdout();
    for (const Draw& d : draws) {
        slot_call<Render>(object_at(d.id, d.table));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    std::fputs(out.c_str(), stderr);
    return 0;
}

TEST(CourseModuleUnits, EachClassesDrawingReportsItsProbeNameAndTheSunkenShipTheRisenOnes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(probe_run()), ::testing::ExitedWithCode(0),
                "\\[actor\\] FLOAT_ON_WATER_PLATFORM_HBR +model [^\n]*\n"
                "\\[actor\\] ROCK_PILLAR +model [^\n]*\n"
                "\\[actor\\] SHIP_UP +model [^\n]*\n"
                "\\[actor\\] SLIDING_BOX +model [^\n]*\n"
                "\\[actor\\] SLITHERON +model [^\n]*\n"
                "\\[actor\\] RACING_PENGUIN +model [^\n]*\n"
                "\\[actor\\] LAVA_BRIDGE +model [^\n]*\n"
                "\\[actor\\] LAVA_SEESAW +model [^\n]*\n"
                "\\[actor\\] ROLLING_LOG_LAV +model [^\n]*\n"
                "\\[actor\\] ROTATING_PLATFORM_LAV +model [^\n]*\n"
                "\\[actor\\] QUARBOS +model [^\n]*\n"
                "\\[actor\\] WHIRLOM +model [^\n]*\n"
                "\\[actor\\] HAUNTED_CHAIR +model [^\n]*\n");
}

// ---- The eel's state seat ----

constexpr u32 kEelWords[kSlitheronStateCells] = {0x02111BAC, 0x021119EC, 0x02111860, 0x02111758, 0x02111994,
                                                 0x021118B4, 0x02111718, 0x021115C0, 0x021115A4, 0x02111534};
ActorState g_eel[kSlitheronStates];
u32 g_eel_words[kSlitheronStateCells];
StateMemberFn& eel_cell(u32 i) { return i % 2 ? g_eel[i / 2].main : g_eel[i / 2].init; }
void fill_eel() {
    for (u32 i = 0; i < kSlitheronStateCells; ++i) {
        eel_cell(i) = {kEelWords[i], 0};
        g_eel_words[i] = kEelWords[i];
    }
}

// The eel's seat over bound cells, one of them holding (word, delta).
void eel_seat_with(u32 cell, u32 word, s32 delta) {
    fill_eel();
    eel_cell(cell) = {word, delta};
    TestGameData data;
    data.bind("slitheron.states", g_eel).bind("slitheron.state_words", g_eel_words);
    seat_registered(kProfileSlitheron);
}

TEST(CourseModuleUnits, AWrongWordOrAnAdjustmentInAnEelCellAbortsWithTheEelsLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        u32 cell;
        u32 word;
        s32 delta;
        const char* line;
    };
    const Case cases[] = {
        {3, 0x0211175C, 0,
         "FATAL: Slitheron source 3: the mount holds 0211175c/0, the ROM's own table says 02111758/0 -- WRONG BYTES\n"},
        {8, 0x021115A4, 1,
         "FATAL: Slitheron source 8: the mount holds 021115a4/1, the ROM's own table says 021115a4/0 -- WRONG BYTES\n"},
        {0, 0, 0, "FATAL: Slitheron source 0: the mount holds 00000000/0, the ROM's own table says 02111bac/0 -- WRONG BYTES\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_DEATH(eel_seat_with(c.cell, c.word, c.delta), c.line);
    }
}

// A good run over bound cells, then a second one after a cell was broken: 0
// when the first seated every cell (a counting entry in each tick cell) and
// the second left the broken cell alone.
int eel_seat_twice() {
    fill_eel();
    TestGameData data;
    data.bind("slitheron.states", g_eel).bind("slitheron.state_words", g_eel_words);
    seat_registered(kProfileSlitheron);
    std::set<u32> entries;
    for (u32 i = 0; i < kSlitheronStateCells; ++i) {
        const StateMemberFn& c = eel_cell(i);
        if (c.function == kEelWords[i] || c.function == 0 || c.adjustment != 0) return 1;
        entries.insert(c.function);
    }
    if (entries.size() != kSlitheronStateCells) return 2;
    // Each tick cell counts its state's calls; the enter cells count nothing.
    std::memset(g_block, 0, sizeof g_block);
    for (u32 row = 0; row < kSlitheronStates; ++row) {
        for (u32 k = 0; k <= row; ++k) state_call(g_block, g_eel[row].main);
        state_call(g_block, g_eel[row].init);
    }
    for (u32 row = 0; row < kSlitheronStates; ++row)
        if (state_census_count(row) != row + 1) return 3;
    g_eel[2].init = {kEelWords[4] + 4, 0};
    seat_registered(kProfileSlitheron);
    return g_eel[2].init.function == kEelWords[4] + 4 ? 0 : 4;
}

TEST(CourseModuleUnits, AGoodEelSeatGivesEachCellItsEntryAndASecondRunDoesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(eel_seat_twice()), ::testing::ExitedWithCode(0), "");
}

// ---- The penguin's and the rock's written cells ----

ActorState g_penguin[kRacingPenguinStates];
ActorState g_rock[kVolcanoFireStates];

// Cells holding anything, adjustments among them: 0 when both seats wrote
// every cell with a host entry and adjustment 0, and a second seat after a
// cell was changed left it alone.
int written_cells_run() {
    for (u32 r = 0; r < kRacingPenguinStates; ++r) g_penguin[r] = {{0xDEAD0000u + r, 3}, {0, -1}};
    g_rock[0] = {{0x01234567, 0}, {0x02113800, 9}};
    TestGameData data;
    data.bind("racing_penguin.states", g_penguin).bind("volcano_fire.states", g_rock);
    seat_registered(kProfileRacingPenguin);
    seat_registered(kProfileVolcanoFire);
    std::set<u32> entries;
    for (const ActorState& r : g_penguin)
        for (const StateMemberFn* c : {&r.init, &r.main}) {
            if (!state_word_is_host_entry(c->function) || c->adjustment != 0) return 1;
            entries.insert(c->function);
        }
    if (entries.size() != 2 * kRacingPenguinStates) return 2;
    for (const StateMemberFn* c : {&g_rock[0].init, &g_rock[0].main})
        if (!state_word_is_host_entry(c->function) || c->adjustment != 0) return 3;
    if (g_rock[0].init.function == g_rock[0].main.function) return 4;
    g_penguin[0].init = {0x02000000, 0};
    seat_registered(kProfileRacingPenguin);
    return g_penguin[0].init.function == 0x02000000 ? 0 : 5;
}

TEST(CourseModuleUnits, ThePenguinsAndTheRocksSeatsWriteEveryCellWithoutComparingOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(written_cells_run()), ::testing::ExitedWithCode(0), "");
}

// ---- The once blocks ----

SpawnInfo g_records[std::size(kIds)];

// The registry's rows of the units, each with a record that says its id.
const ActorClassRow* unit_rows() {
    static ActorClassRow table[std::size(kIds) + 1];
    u32 n = 0;
    for (u16 id : kIds) {
        const ActorClassRow* r = registered_row(id);
        if (!r) continue;
        g_records[n] = {};
        g_records[n].behaviorPriority = id;
        table[n] = *r;
        table[n].spawn_info = &g_records[n];
        ++n;
    }
    table[n] = {0, "", nullptr, nullptr, nullptr};
    return table;
}

int on_chain(const SharedFilePtr* f) {
    int n = 0, guard = 0;
    for (auto* node = reinterpret_cast<const GlobalDestructorNode*>(std::uintptr_t{game_dtor_chain_head()});
         node && guard < 100000; node = reinterpret_cast<const GlobalDestructorNode*>(std::uintptr_t{node->next}), ++guard)
        n += node->object == static_cast<u32>(reinterpret_cast<std::uintptr_t>(f));
    return n;
}

// Two registration passes: 0 when every module's once block ran (its flag
// set) and made each of its file references once, each on the destructor
// chain once, and the second pass added nothing to the chain.
// The modules' once blocks by their rows' module data, with the file numbers
// each makes.
struct ModuleFiles {
    bool (*ran)();
    SharedFilePtr* (*ref)(u16);
    std::vector<u16> files;
};
template <class Row> ModuleFiles module_files(std::vector<u16> files) {
    return {&UnitModule<Row>::ran, &UnitModule<Row>::file_of, std::move(files)};
}
std::vector<ModuleFiles> course_modules() {
    return {
        module_files<Ov016Row>({949, 950, 951, 952, 1593, 1594, 1595, 1596, 1597, 1598, 1601, 1602, 1605, 1606}),
        module_files<daObjKsWater_c_row>({1673, 1674}),
        module_files<RacingPenguin_row>({1019, 1021, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032}),
        module_files<Ov022Row>({1525, 1526, 1533, 1534, 1552, 1553, 1531, 1532}),
        module_files<Ov025bRow>({730, 731, 732, 733}),
        module_files<HauntedChair_row>({720}),
    };
}

int two_passes_run() {
    const std::vector<ModuleFiles> modules = course_modules();
    for (const ModuleFiles& m : modules)
        if (m.ran()) return 1;
    testing::internal::CaptureStdout();
    actor_registry_install_rows(unit_rows());
    const u32 head = game_dtor_chain_head();
    actor_registry_install_rows(unit_rows());
    testing::internal::GetCapturedStdout();
    if (game_dtor_chain_head() != head) return 2;
    for (const ModuleFiles& m : modules)
        if (!m.ran()) return 3;
    for (const ModuleFiles& m : modules)
        for (u16 f : m.files) {
            SharedFilePtr* ref = m.ref(f);
            if (!ref || on_chain(ref) != 1) {
                std::fprintf(stderr, "file %u: %s\n", f, ref ? "not once on the chain" : "no reference");
                return 4;
            }
        }
    if (UnitModule<Ov016Row>::file_of(948) || UnitModule<Ov022Row>::file_of(1527) ||
        UnitModule<Ov025bRow>::file_of(729))
        return 6;
    return 0;
}

TEST(CourseModuleUnits, EachOnceBlockRunsOnceAcrossTwoRegistrationPassesAndItsReferencesGoBackAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(two_passes_run()), ::testing::ExitedWithCode(0), "");
}

// ---- The state census's exit line ----

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The eel seated, its tick cells run (row r r + 1 times), then the process
// ends: the report registered by the pirate bay's once block runs at exit.
int ticked_eel_exit(const char* log) {
    setenv("VORNAX_SEAT5_LOG", log, 1);
    unsetenv("VORNAX_SCENE");
    setenv("VORNAX_LEVEL", "8", 1);
    fill_eel();
    TestGameData data;
    data.bind("slitheron.states", g_eel).bind("slitheron.state_words", g_eel_words);
    seat_registered(kProfileSlitheron);
    std::memset(g_block, 0, sizeof g_block);
    for (u32 row = 0; row < kSlitheronStates; ++row)
        for (u32 k = 0; k <= row; ++k) state_call(g_block, g_eel[row].main);
    CountStateEntry(13);
    return 0;
}

// A folder the test and the copy of the program its death test starts both
// name: made by the test, handed to the copy through the environment.
struct SharedFolder {
    static constexpr const char* kVariable = "COURSE_MODULE_UNITS_TEST_FOLDER";
    SharedFolder() {
        if (const char* given = std::getenv(kVariable)) {
            path = given;
            return;
        }
        owner = std::make_unique<TempDir>();
        path = owner->path();
        setenv(kVariable, path.c_str(), 1);
    }
    ~SharedFolder() {
        if (owner) unsetenv(kVariable);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
    std::unique_ptr<TempDir> owner;
};

TEST(CourseModuleUnits, AfterARunThatTickedTheEelTheExitAppendsOneLineOfTheFourteenCounters) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SharedFolder dir;
    const std::string log = dir.file("seat5.log");
    if (dir.owner) dir.owner->write("seat5.log", "an earlier line\n");
    EXPECT_EXIT(std::exit(ticked_eel_exit(log.c_str())), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_all(log),
              "an earlier line\n"
              "[seat5] scene=- level=8 slitheron_d8c_main_021119ec=1 slitheron_d9c_main_02111758=2 "
              "slitheron_dac_main_021118b4=3 slitheron_dbc_main_021115c0=4 slitheron_d7c_main_02111534=5 "
              "qb_021494cc=0 qb_02149478=0 qb_02149428=0 qb_02149384=0 qb_021493dc=0 qb_021492d4=0 "
              "qb_02149288=0 qb_02149220=0 mirrorgarro_tick_02111288=1\n");
}

int unwritable_exit(const char* log) {
    setenv("VORNAX_SEAT5_LOG", log, 1);
    setenv("VORNAX_SCENE", "level", 1);
    unsetenv("VORNAX_LEVEL");
    seat_registered(kProfileSlitheron);
    return 0;
}

TEST(CourseModuleUnits, AnUnwritableLogSendsTheExitLineToStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string log = dir.file("no-such-folder/seat5.log");
    EXPECT_EXIT(std::exit(unwritable_exit(log.c_str())), ::testing::ExitedWithCode(0),
                "\\[seat5\\] scene=level level=- slitheron_d8c_main_021119ec=0 [^\n]* mirrorgarro_tick_02111288=0\n");
    EXPECT_FALSE(dir.exists("no-such-folder/seat5.log"));
}

TEST(CourseModuleUnits, WithoutTheSwitchTheExitWritesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("VORNAX_SEAT5_LOG");
            seat_registered(kProfileSlitheron);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("[seat5]")));
    EXPECT_STREQ(seat5_counter_name(0), "slitheron_d8c_main_021119ec");
    EXPECT_STREQ(seat5_counter_name(13), "mirrorgarro_tick_02111288");
    EXPECT_EQ(seat5_counter_name(14), nullptr);
}

}  // namespace course_module_units_test
