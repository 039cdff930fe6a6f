// The course-cast, painting and run-time spawn seats: the tables' sets and own
// slots, the one-time module preparation, the two traps, the painting's
// guarded Behavior and texture cache, and the texel sum.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hosting/seats/base_templates.h"
#include "hosting/seats/course_cast_entries.h"
#include "hosting/seats/course_cast_seats.h"
#include "hosting/seats/traps.h"
#include "src/framework/course_cast_rows.h"
#include "src/actors/enemy/lake_creature.h"
#include "src/actors/castle/painting.h"
#include "src/actors/common/fireball.h"
#include "src/actors/common/small_objects.h"
#include "src/actors/common/dinnet_egg.h"
#include "src/actors/enemy/duskflap.h"
#include "src/actors/enemy/masklet.h"
#include "tests/support/registered_class.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace {

using namespace slot;

// The classes' tables in their modules' data, the cap's with its two words
// past slot 30, the Plesko's type-information record and the painting's
// texture records: the test program's own, bound under their keys for the
// whole program.
BgActorSeat g_solid[9];
// Each row has room for the longest table bound here: the cap's 132 bytes are 33 words, while the
// other rows bind 124 bytes, which are 31 words, slots 0 to 30.
u32 g_actor[9][33];
u32 g_type_info[2];
// The cache test treats these as 19 records of 24 bytes, 456 bytes in all.
PaintingTexture g_textures[19];
// As a global environment its SetUp runs before the first test and its TearDown after the last, so
// the keys stay bound for every seat call in between.
struct GameTables : testing::Environment {
    TestGameData data;
    void SetUp() override {
        // The index given to each key matters later: the cap must stay on g_actor[1], whose words
        // 31 and 32 are checked directly.
        data.bind("course_casts.clk_rotating_cube.class_table", g_solid[0].word)
            .bind("course_casts.clk_pendulum.class_table", g_solid[1].word)
            .bind("course_casts.clk_conveyor_belt.class_table", g_solid[2].word)
            .bind("course_casts.clk_moving_bar.class_table", g_solid[3].word)
            .bind("course_casts.clk_rotating_gear.class_table", g_solid[4].word)
            .bind("course_casts.clk_moving_cube.class_table", g_solid[5].word)
            .bind("course_casts.clk_moving_beam.class_table", g_solid[6].word)
            .bind("course_casts.shutter_cav.class_table", g_solid[7].word)
            .bind("course_casts.work_elevator.class_table", g_solid[8].word)
            .bind("course_casts.plesko.class_table", g_actor[0], 124)
            .bind("course_casts.plesko_cap.class_table", g_actor[1], 132)
            .bind("course_casts.rolling_rock.class_table", g_actor[2], 124)
            .bind("course_casts.masklet.class_table", g_actor[3], 124)
            .bind("course_casts.duskflap.class_table", g_actor[4], 124)
            .bind("castle.painting.class_table", g_actor[5], 124)
            .bind("runtime_spawns.fireball.class_table", g_actor[6], 124)
            .bind("runtime_spawns.bubble.class_table", g_actor[7], 124)
            .bind("runtime_spawns.dinnet_egg.class_table", g_actor[8], 124)
            .bind("course_casts.plesko.type_info", g_type_info)
            .bind("castle.painting.texture_records", g_textures);
    }
    void TearDown() override { data.clear(); }
};
// Registered while the program's globals are initialised, before the tests run. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may free it.
testing::Environment* const kGameTables = testing::AddGlobalTestEnvironment(new GameTables);

struct Row {
    const char* name;
    std::function<void()> seat;
    // Points into the live table, not a copy, so it shows the seated words only after seat has
    // run.
    const u32* words;
    // Sets how many slots are checked: 32 for a bg table, 31 for the others.
    bool bg;
    bool cast;  // the course-cast set, else the runtime-spawn set
    // Pairs of slot number and the value that slot must return. {18, 4} means that dispatching
    // slot 18 answers 4. A slot listed here needs a case in dispatch.
    std::vector<std::pair<int, s32>> constants;
};

// Built on each call rather than as a global, because the table look-ups need the keys that
// GameTables binds in SetUp. GORRAK_SHOCKWAVES has no key bound there and takes its words from
// unit_table instead. Labels and row types do not always share a name: CLK_ROTATING_GEAR is seated
// through CLK_MovingBar_row, so match entries by their table id.
std::vector<Row> rows() {
    return {
        {"CLK_ROTATING_CUBE", &unit_seat<ClkRotatingCube_row>, image_course_cast_table(kClkRotatingCube)->word, true, true, {}},
        {"CLK_PENDULUM", &unit_seat<daObjCtMecha03_c_row>, image_course_cast_table(kClkPendulum)->word, true, true, {}},
        {"CLK_CONVEYOR_BELT", &unit_seat<daObjCtMecha04_c_row>, image_course_cast_table(kClkConveyor)->word, true, true, {}},
        {"CLK_MOVING_BAR", &unit_seat<daObjCtMecha05_c_row>, image_course_cast_table(kClkMovingBar)->word, true, true, {}},
        {"CLK_ROTATING_GEAR", &unit_seat<CLK_MovingBar_row>, image_course_cast_table(kClkRotatingGear)->word, true, true, {}},
        {"CLK_MOVING_CUBE", &unit_seat<ClkMovingCube_row>, image_course_cast_table(kClkMovingCube)->word, true, true, {}},
        {"CLK_MOVING_BEAM", &unit_seat<CLK_MovingBeam_row>, image_course_cast_table(kClkMovingBeam)->word, true, true, {}},
        {"PLESKO", &unit_seat<Plesko_row>, image_actor_table(kPlesko)->word, false, true, {}},
        {"PLESKO_CAP", &unit_seat<daPuwakCap_c_row>, image_actor_table(kPleskoCap)->word, false, true, {{3, 1}, {18, 4}}},
        {"ROLLING_ROCK", &unit_seat<RollingRock_row>, image_actor_table(kRollingRock)->word, false, true, {{29, 0}}},
        {"SHUTTER_CAV", &unit_seat<daObjCvShutter_c_row>, image_course_cast_table(kShutterCav)->word, true, true, {}},
        {"MASKLET", &unit_seat<daYurei_Bokur_c_row>, image_actor_table(kMasklet)->word, false, true, {{18, 4}, {29, 0}}},
        {"DUSKFLAP", &unit_seat<Duskflap_row>, image_actor_table(kDuskflap)->word, false, true, {{18, 4}, {29, 0}}},
        {"WORK_ELEVATOR", &unit_seat<WorkElevator_row>, image_course_cast_table(kWorkElevator)->word, true, true, {}},
        {"FIREBALL", &unit_seat<Fireball_row>, image_actor_table(kFireballId)->word, false, false, {{3, 1}, {9, 1}}},
        {"GORRAK_SHOCKWAVES", &unit_seat<GorrakShockwaves_row>, unit_table<GorrakShockwaves_row>().word, false, false, {}},
        {"BUBBLE", &unit_seat<daObjAbuku_c_row>, image_actor_table(kBubble)->word, false, false, {{3, 1}, {9, 1}}},
        {"DINNET_EGG", &unit_seat<DinnetEgg_row>, image_actor_table(kDinnetEgg)->word, false, false, {}},
    };
}

// Calls through the table word stored in the object, so the caller must set object.table first.
// Slots 18 and 19 get a null argument, which suits only entries that answer a constant.
s32 dispatch(void* object, const u32* words, int k) {
    switch (k) {
        case 3: return slot_call<CleanupResources>(static_cast<FakeActor*>(object));
        case 9: return slot_call<Render>(static_cast<FakeActor*>(object));
        case 18: return slot_call<OnDinnetTryEat>(static_cast<FakeActor*>(object), nullptr);
        case 19: return slot_call<OnTurnIntoEgg>(static_cast<FakeActor*>(object), nullptr);
        case 29: return slot_call<OnAimedAtWithEgg>(static_cast<FakeActor*>(object));
    }
    (void)words;
    // An unlisted slot fails the test here, and the -99 that follows equals none of the constants
    // in rows(), so the comparison fails as well.
    ADD_FAILURE() << "no dispatch for slot " << k;
    return -99;
}

TEST(CourseCastSeats, EveryTableHoldsItsSetItsTrapsAndItsOwnSlots) {
    for (const Row& r : rows()) {
        // Must come before the reads below, since seating is what fills the table that r.words
        // points to.
        r.seat();
        // Slots 13 and 14 hold the set's own trap family, not the level-common one.
        EXPECT_NE(r.words[13], entry_word(unhosted_slot_trap<Virtual34>)) << r.name;
        EXPECT_NE(r.words[14], entry_word(unhosted_slot_trap<Virtual38>)) << r.name;
        // Stops at slot 30 for a plain actor table. The cap's words 31 and 32 hold a zero and an
        // address, not entries, and would fail this check.
        for (int k = 0; k < (r.bg ? 32 : 31); ++k) EXPECT_TRUE(seat_word_is_host_entry(r.words[k])) << r.name << " " << k;
        EXPECT_EQ(r.words[12], entry_word(empty<OnPendingDestroy>)) << r.name;
        FakeActor object;
        // The object holds its table as a 32-bit word, so the pointer is narrowed before it is
        // stored.
        object.table = p32_narrow(r.words);
        // For PLESKO_CAP this makes two calls: slot 3 must return 1 and slot 18 must return 4.
        for (auto [k, want] : r.constants) EXPECT_EQ(dispatch(&object, r.words, k), want) << r.name << " slot " << k;
    }
    // Slot 17 of a cast is its deleting destructor, not the set's trap there.
    EXPECT_NE(image_actor_table(kPlesko)->word[17], image_actor_table(kPlesko)->word[13]);
    // One family per set: every cast shares its trap words, every spawn its own.
    EXPECT_EQ(image_actor_table(kPlesko)->word[13], image_course_cast_table(kClkRotatingCube)->word[13]);
    // GORRAK_SHOCKWAVES stands for the spawns whose table is not bound under a key, so both kinds
    // of table are shown to share one trap word.
    EXPECT_EQ(image_actor_table(kFireballId)->word[13], unit_table<GorrakShockwaves_row>().word[13]);
    EXPECT_NE(image_actor_table(kPlesko)->word[13], image_actor_table(kFireballId)->word[13]);
    // The cap's words past slot 30: cleared, then the type record's address.
    EXPECT_EQ(image_actor_table(kPleskoCap)->word, g_actor[1]) << "the image's table";
    EXPECT_EQ(g_actor[1][31], 0u);
    EXPECT_EQ(g_actor[1][32], p32_narrow(g_type_info));
}

TEST(CourseCastSeats, TheTrapsNameTheirFamilyAndDeclineTheActor) {
    unit_seat<Plesko_row>();
    unit_seat<Fireball_row>();
    FakeActor plesko, fireball;
    // The expected messages carry the actor's id, 168 here and 254 for the fireball, so the id is
    // set as well as the table.
    plesko.profile_id = kPlesko;
    plesko.table = image_actor_table(kPlesko)->address();
    fireball.profile_id = kFireballId;
    fireball.table = image_actor_table(kFireballId)->address();
    // EXPECT_DEATH runs the call in a child process and matches its stderr as a regular
    // expression, hence the escaped bracket. The pattern wants both the UNHOSTED report and the
    // closing message that repeats the slot and the id.
    EXPECT_DEATH(slot_call<Virtual38>(&plesko, 0u, nullptr),
                 "UNHOSTED: cav-cast vtable slot 14 is not hosted \\(actor id 168 .*unhosted cav-cast vtable slot 14 on id 168");
    EXPECT_DEATH(slot_call<Virtual34>(&fireball, 0u, nullptr),
                 "UNHOSTED: runtime_spawns vtable slot 13 is not hosted \\(actor id 254 .*unhosted runtime_spawns vtable "
                 "slot 13 on id 254");
}

TEST(CourseCastSeats, ThePrismAfterTheCubePreparesTheCavModulesOnceAndTheClkModuleTwice) {
    // The counts last for the process and other tests seat these same rows, so exact numbers hold
    // only in a fresh copy. Two cube seats give 1 for the cav modules and 2 for the CLK module.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        unit_seat<ClkRotatingCube_row>();
        unit_seat<ClkRotatingCube_row>();  // CLK_ROTATING_PRISM names the same seat
        c.eq(course_cast_cav_preparations(), 1, "ov065/ov021 preparations");
        c.eq(course_cast_clk_preparations(), 2, "CLK module preparations");
        unit_seat<Plesko_row>();
        c.eq(course_cast_cav_preparations(), 1, "a cav seat after them prepares nothing again");
    });
}

// A painting's whole record before its InitResources: zeroed, no buffer.
struct FakePainting : FakeActor {
    // Pads the record from the end of FakeActor up to kPaintingFactorySize, so that reads beyond
    // the common actor fields find zeros rather than foreign memory.
    u8 body[kPaintingFactorySize - sizeof(FakeActor)] = {};
};

TEST(Painting, ABehaviorBeforeInitIsRefusedAndReportedOnTheFirstAndThe257th) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        unit_seat<Painting_row>();
        static FakePainting painting;
        painting.table = image_actor_table(kPaintingId)->address();
        testing::internal::CaptureStderr();
        int refused = 0;
        // 513 is 2 x 256 + 1, the shortest run that reaches a third report. Each call that answers
        // 1 adds one to refused.
        for (int i = 0; i < 513; ++i) refused += slot_call<Behavior>(&painting) == 1;
        const std::string err = testing::internal::GetCapturedStderr();
        c.eq(refused, 513, "every early Behavior returns 1");
        c.eq(painting_refusals(), 513u, "refusals counted");
        size_t lines = 0;
        // Counts the reports by their fixed prefix; searching again from at + 1 steps past the
        // match just found, without which the loop would not end.
        for (size_t at = err.find("[paint] tick REFUSED: obj="); at != std::string::npos;
             at = err.find("[paint] tick REFUSED: obj=", at + 1))
            ++lines;
        c.eq(lines, 3u, "the 1st, 257th and 513th are reported");
        c.contains(err, " n=0 (Behavior before Init?)\n", "the line");
    });
}

TEST(Painting, OnlyOverlayEightyClearsTheTextureCache) {
    u8* records = reinterpret_cast<u8*>(g_textures);
    // A nonzero fill makes a clear visible: overlay 79 must leave the first and last bytes at
    // 0xAB, and overlay 80 must bring all 456 bytes to 0.
    std::memset(records, 0xAB, 19 * 24);
    painting_texture_cache_clear(79);
    EXPECT_EQ(records[0], 0xAB);
    EXPECT_EQ(records[19 * 24 - 1], 0xAB);
    painting_texture_cache_clear(80);
    // ASSERT rather than EXPECT stops at the first byte left over instead of reporting up to 456
    // failures.
    for (int i = 0; i < 19 * 24; ++i) ASSERT_EQ(records[i], 0) << i;
}

TEST(Painting, TheTexelSumCarriesThe64BitProductsHighBitsIntoItsHighHalf) {
    // A single texel comes back as itself, so the starting sum adds nothing to the result.
    const u32 one[] = {1};
    EXPECT_EQ(painting_texel_sum(one, 1), 1u);
    // After the first texel the sum is 0xFFFFFFFF. Times 1000003 that is 0x000F4242FFF0BDBD, and
    // adding the second texel carries one into the high half, giving 0x000F4243FFF0BDBC. A sum
    // kept in 32 bits would lose the upper word.
    const u32 ones[] = {0xFFFFFFFF, 0xFFFFFFFF};
    // (2^32 - 1) x 1000003 + (2^32 - 1) = 1000004 x 2^32 - 1000004:
    // bits 32-51 are 1000003, the low word 2^32 - 1000004.
    EXPECT_EQ(painting_texel_sum(ones, 2), 0x000F4243FFF0BDBCull);
    // With a count of zero the result is the starting sum, 0, even when the pointer is null.
    EXPECT_EQ(painting_texel_sum(nullptr, 0), 0u);
}

}  // namespace
