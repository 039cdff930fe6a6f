// The fortress course's object module (ov091) through the program's own
// registry rows: the cloud's and the lift's seats slot by slot, the unit's
// traps, and the once block's seat of the nine state cells with its two
// faults, each aborting with its own line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/slots.h"
#include "hosting/states/state_services.h"
#include "src/actors/courses/fortress_objects.h"
#include "src/framework/process_create.h"
#include "tests/src/actors/courses/courses_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/registered_class.h"

namespace fortress_unit_test {

using namespace slot;


// An object of a class in a zeroed block, its id set, bound to a table.
alignas(16) unsigned char g_cloud_block[sizeof(Gustel)];
alignas(16) unsigned char g_lift_block[sizeof(ArrowPathLift)];
template <class Seat> dActor_c* object_in(unsigned char* block, std::size_t size, u16 id, const Seat& table) {
    std::memset(block, 0, size);
    auto* a = reinterpret_cast<dActor_c*>(block);
    a->profileId = id;
    seat_bind(block, table);
    return a;
}

// The cartridge's word of each of the nine cells, and cells that hold them.
constexpr u32 kWords[kOv091StateRecords] = {0x02134C38, 0x02134CD0, 0x02134DA4, 0x02133F10, 0x02133F54,
                                            0x02134120, 0x02134164, 0x021344E8, 0x0213452C};
StateMemberFn g_lift[kArrowPathLiftStates];
ActorState g_cloud[kGustelStates];
u32 g_words[kOv091StateRecords];
StateMemberFn& cell(u32 i) {
    if (i < kArrowPathLiftStates) return g_lift[i];
    const u32 c = i - kArrowPathLiftStates;
    return c % 2 ? g_cloud[c / 2].main : g_cloud[c / 2].init;
}
void fill_cells() {
    for (u32 i = 0; i < kOv091StateRecords; ++i) {
        cell(i) = {kWords[i], 0};
        g_words[i] = kWords[i];
    }
}
// The seat over the cells with one of them holding (word, delta).
void seat_with(u32 record, u32 word, s32 delta) {
    fill_cells();
    cell(record) = {word, delta};
    ov091_state_seat_cells(g_lift, g_cloud, g_words);
}
// The once block over bound cells, run by the lift's builder, then, after a
// cell was broken, by both builders again: 0 when the first run seated every
// cell and the later ones left the broken cell alone.
int once_block_run() {
    fill_cells();
    TestGameData data;
    data.bind("arrow_path_lift.states", g_lift).bind("gustel.states", g_cloud).bind("ov091.state_seat_words", g_words);
    seat_registered(kProfileArrowPathLift);
    bool seated = true;
    for (u32 i = 0; i < kOv091StateRecords; ++i) seated = seated && cell(i).function != kWords[i];
    g_lift[0] = {kWords[0] + 4, 0};
    seat_registered(kProfileGustel);
    seat_registered(kProfileArrowPathLift);
    return seated && g_lift[0].function == kWords[0] + 4 ? 0 : 1;
}
// The actor overlays' mount's set-up of an overlay over bound cells: 0 when
// another overlay's left every cell alone and overlay 91's seated all nine.
int overlay_setup_run() {
    fill_cells();
    TestGameData data;
    data.bind("arrow_path_lift.states", g_lift).bind("gustel.states", g_cloud).bind("ov091.state_seat_words", g_words);
    for (int other : {90, 66, 74}) actor_overlay_setup(other);
    for (u32 i = 0; i < kOv091StateRecords; ++i)
        if (cell(i).function != kWords[i]) return 1;
    actor_overlay_setup(91);
    for (u32 i = 0; i < kOv091StateRecords; ++i)
        if (cell(i).function == kWords[i] || cell(i).function == 0) return 2;
    return 0;
}
// The seat with the cells but not the cartridge's words bound: 0 when it
// wrote nothing.
int unbound_words_run() {
    fill_cells();
    TestGameData data;
    data.bind("arrow_path_lift.states", g_lift).bind("gustel.states", g_cloud);
    ov091_state_seat();
    return g_lift[0].function == kWords[0] ? 0 : 1;
}

TEST(Ov091Unit, TheRegistryHoldsTheCloudAndBothLiftProfilesOnOneLiftClass) {
    const ActorClassRow* cloud = registered_row(kProfileGustel);
    const ActorClassRow* arrow = registered_row(kProfileArrowPathLift);
    const ActorClassRow* net = registered_row(kProfileSquareMetalNetLift);
    ASSERT_TRUE(cloud && arrow && net);
    EXPECT_STREQ(cloud->name, "GUSTEL");
    EXPECT_STREQ(arrow->name, "ARROW_PATH_LIFT");
    EXPECT_STREQ(net->name, "SQUARE_METAL_NET_LIFT");
    EXPECT_TRUE(cloud->factory && cloud->setup);
    EXPECT_TRUE(arrow->factory && arrow->setup);
    EXPECT_EQ(net->factory, arrow->factory) << "one class for both lift profiles";
    EXPECT_EQ(net->setup, nullptr) << "the lift's table is seated once, from its first profile";
    EXPECT_NE(cloud->factory, arrow->factory);
}

TEST(Ov091Unit, EachSeatIsTheBaseBodiesWithTheUnitsTrapsAndTheClassesOwnSlots) {
    seat_registered(kProfileGustel);
    seat_registered(kProfileArrowPathLift);
    BgActorSeat filler{};
    default_base_template(filler);
    struct Case {
        const char* name;
        const u32* table;
        int words;
        std::set<int> own;  // written over the base bodies, each a body of its own
    };
    const Case cases[] = {
        {"GUSTEL", unit_table<Gustel_row>().word, 31, {0, 3, 6, 9, 16, 17, 29}},
        {"ARROW_PATH_LIFT", unit_table<ArrowPathLift_row>().word, 32, {0, 3, 6, 9, 16, 17}},
    };
    const u32 trap13 = entry_word(ov091_trap<Virtual34>), trap14 = entry_word(ov091_trap<Virtual38>);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<u32> own_words;
        for (int k = 0; k < 31; ++k) {
            if (k == 13) EXPECT_EQ(c.table[k], trap13);
            else if (k == 14) EXPECT_EQ(c.table[k], trap14);
            else if (c.own.count(k)) {
                EXPECT_NE(c.table[k], 0u) << "slot " << k;
                EXPECT_NE(c.table[k], filler.word[k]) << "slot " << k << " is the class's own";
                EXPECT_TRUE(own_words.insert(c.table[k]).second) << "slot " << k << " shares a body";
            } else {
                EXPECT_EQ(c.table[k], filler.word[k]) << "slot " << k << " is the base body";
            }
        }
        if (c.words == 32) EXPECT_EQ(c.table[31], entry_word(&dbgactor_slot31_entry));
    }
    const u32* lift = unit_table<ArrowPathLift_row>().word;
    EXPECT_EQ(lift[16], entry_word(census_wrapper<&dbgactor_destroy>)) << "the shared dBgActor_c census";
    EXPECT_EQ(lift[17], entry_word(unhosted_slot_trap<DeletingDestructor>)) << "the shared trap";

    dActor_c* cloud = object_in(g_cloud_block, sizeof g_cloud_block, kProfileGustel, unit_table<Gustel_row>());
    EXPECT_EQ(slot_call<OnAimedAtWithEgg>(cloud), 0x1F000) << "an egg aims 31.0 above the cloud";
}

TEST(Ov091Unit, TheUnitsTrapsNameTheUnitTheSlotTheActorThePhaseAndTheSpawnStep) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    seat_registered(kProfileGustel);
    seat_registered(kProfileArrowPathLift);
    struct Case {
        u16 id;
        const char* line13;
        const char* reason14;
    };
    const Case cases[] = {
        {kProfileGustel, "UNHOSTED: ov091 vtable slot 13 is not hosted \\(actor id 231 GUSTEL, phase [0-9]+, spawn step [0-9]+\\)",
         "\\(quarantining actor: unhosted ov091 vtable slot 14 on id 231 GUSTEL\\)"},
        {kProfileArrowPathLift,
         "UNHOSTED: ov091 vtable slot 13 is not hosted \\(actor id 157 ARROW_PATH_LIFT, phase [0-9]+, spawn step [0-9]+\\)",
         "\\(quarantining actor: unhosted ov091 vtable slot 14 on id 157 ARROW_PATH_LIFT\\)"},
        {kProfileSquareMetalNetLift,
         "UNHOSTED: ov091 vtable slot 13 is not hosted \\(actor id 144 SQUARE_METAL_NET_LIFT, phase [0-9]+, spawn step "
         "[0-9]+\\)",
         "\\(quarantining actor: unhosted ov091 vtable slot 14 on id 144 SQUARE_METAL_NET_LIFT\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        dActor_c* a = c.id == kProfileGustel
                          ? object_in(g_cloud_block, sizeof g_cloud_block, c.id, unit_table<Gustel_row>())
                          : object_in(g_lift_block, sizeof g_lift_block, c.id, unit_table<ArrowPathLift_row>());
        EXPECT_DEATH(slot_call<Virtual34>(a, 0u, static_cast<Heap*>(nullptr)), c.line13);
        EXPECT_DEATH(slot_call<Virtual38>(a, 0u, static_cast<Heap*>(nullptr)), c.reason14);
    }
}

// Under VORNAX_ACTOR_PROBE, a cloud's and a lift's drawing, through their
// seats: what the probe printed, sent on to standard error.
int probe_run() {
    setenv("VORNAX_ACTOR_PROBE", "1", 1);
    seat_registered(kProfileGustel);
    seat_registered(kProfileArrowPathLift);
    dActor_c* cloud = object_in(g_cloud_block, sizeof g_cloud_block, kProfileGustel, unit_table<Gustel_row>());
    dActor_c* lift = object_in(g_lift_block, sizeof g_lift_block, kProfileSquareMetalNetLift, unit_table<ArrowPathLift_row>());
    testing::internal::CaptureStdout();
    slot_call<Render>(cloud);
    slot_call<Render>(lift);
    const std::string out = testing::internal::GetCapturedStdout();
    std::fputs(out.c_str(), stderr);
    return 0;
}

TEST(Ov091Unit, EachClassesDrawingReportsItsProbeName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(probe_run()), ::testing::ExitedWithCode(0),
                "\\[actor\\] GUSTEL +model 0x[0-9a-f]+ [^\n]*\n\\[actor\\] ARROW_PATH_LIFT/SQUARE_METAL_NET_LIFT +model ");
}

TEST(Ov091Unit, TheSeatGivesEachOfTheNineCellsItsOwnHostEntry) {
    fill_cells();
    ov091_state_seat_cells(g_lift, g_cloud, g_words);
    std::set<u32> entries;
    for (u32 i = 0; i < kOv091StateRecords; ++i) {
        SCOPED_TRACE(ov091_state_label(i));
        EXPECT_NE(cell(i).function, kWords[i]);
        EXPECT_NE(cell(i).function, 0u);
        EXPECT_EQ(cell(i).adjustment, 0);
        entries.insert(cell(i).function);
    }
    EXPECT_EQ(entries.size(), kOv091StateRecords) << "nine routines, nine entries";
    EXPECT_STREQ(ov091_state_label(0), "lift/state0");
    EXPECT_STREQ(ov091_state_label(8), "gustel/c0-tick");
    EXPECT_EQ(ov091_state_label(9), nullptr);
}

TEST(Ov091Unit, AWrongWordOrADeltaInACellAbortsWithItsOwnLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        u32 record;
        u32 word;
        s32 delta;
        const char* line;
    };
    const Case cases[] = {
        {0, 0x02134C3C, 0, "FATAL: ov091 state seat lift/state0: mounted fn word reads 0x02134c3c, the ROM says 0x02134c38\n"},
        {6, 0x02134164, 4,
         "FATAL: ov091 state seat gustel/b0-tick: delta word is 0x00000004, every ov091 PMF record's delta is 0 in the "
         "ROM\n"},
        {8, 0x0213452C, -1,
         "FATAL: ov091 state seat gustel/c0-tick: delta word is 0xffffffff, every ov091 PMF record's delta is 0 in the "
         "ROM\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_DEATH(seat_with(c.record, c.word, c.delta), c.line);
    }
}

TEST(Ov091Unit, TheOnceBlockSeatsTheBoundCellsOnceForBothBuilders) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process: the first builder's once block seats the cells the
    // tables give; a cell broken afterwards is not looked at again.
    EXPECT_EXIT(std::exit(once_block_run()), ::testing::ExitedWithCode(0), "");
}

TEST(Ov091Unit, TheOverlaysMountRunsTheOnceBlockAsOverlay91sSetUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(overlay_setup_run()), ::testing::ExitedWithCode(0), "");
}

TEST(Ov091Unit, TablesWithoutTheCellsAreToldInOneLineAndSeatNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(unbound_words_run()), ::testing::ExitedWithCode(0),
        "\\[ov091\\] this build's tables give no ov091 state cells: the module's state seat checked none, and seated "
        "none\n");
}

}  // namespace fortress_unit_test

namespace fortress_unit_test {

using FortressLife = courses_world::World;

// The factories of the program's rows make a cloud and both lifts on the
// classes' seats; the frames take them down through their censuses.
TEST_F(FortressLife, EachFactoryMakesItsObjectOnItsSeatAndTheFramesTakeItDown) {
    struct Case {
        u16 id;
        const u32* table;
    };
    courses_world::on_low_stack([&] {
        seat_registered(kProfileGustel);
        seat_registered(kProfileArrowPathLift);
        const Case cases[] = {{kProfileGustel, unit_table<Gustel_row>().word},
                              {kProfileArrowPathLift, unit_table<ArrowPathLift_row>().word},
                              {kProfileSquareMetalNetLift, unit_table<ArrowPathLift_row>().word}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            SetCreateGlobals(c.id, &scene->treeNode, 0, 2);
            auto* a = static_cast<dActor_c*>(registered_row(c.id)->factory());
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->profileId, c.id);
            EXPECT_EQ(reinterpret_cast<const u32*>(std::uintptr_t{a->seat}), c.table) << "the object holds the seat";
            a->MarkForDestruction();
        }
    });
    auto listed = [] {
        int n = 0;
        for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a))
            n += a->profileId == kProfileGustel || a->profileId == kProfileArrowPathLift ||
                 a->profileId == kProfileSquareMetalNetLift;
        return n;
    };
    EXPECT_EQ(listed(), 3) << "marked, still listed";
    courses_world::frames(2);
    EXPECT_EQ(listed(), 0) << "destroyed by the frames";
}

}  // namespace fortress_unit_test
