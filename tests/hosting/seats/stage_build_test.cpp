// The Stage seat's build with a given constructor: one Stage at a time, built
// under the Stage's profile, the checks and lines of the build, the seat probe
// read at every build, the at-exit slot-3 dispatch; and the checked level-boot
// dispatch without a Stage.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <unistd.h>

#include "hosting/seats/stage_build.h"
#include "hosting/seats/stage_seat.h"
#include "src/stage/stage_row.h"
#include "hosting/seats/stage_services.h"
#include "src/framework/fbase.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/stage/stage.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/thread_child.h"

// A fake of the Stage's profile record of the game data.
namespace {
alignas(8) u8 g_record[28];
bool g_has_record = true;
}  // namespace
// The game data's profile record of the Stage, mounted unless a case takes it
// away; the build finds it by the class id at its +4.
void mount_record() {
    static TestGameData data;
    data.clear();
    if (g_has_record) data.object("g_profile_TEST_STAGE", g_record, sizeof g_record);
}

namespace {

struct BuildRecord {
    int constructed;
    bool profile_seen, id_seen, restored;
    bool same_again, current;
    int builds;
};

alignas(8) u8 g_stage[sizeof(Stage)];
BuildRecord* g_out;

// What the constructor sees of the profile while it runs. It leaves a record
// with the Stage's table, its flag byte and its members constructed (the
// process base is not linked: no scene tree in these cases).
Stage* construct() {
    // (The first build's: the later one has no record to put in.)
    if (++g_out->constructed == 1) {
        g_out->profile_seen = profile_table().get()[3].get() == reinterpret_cast<SpawnInfo*>(g_record);
        g_out->id_seen = create_globals().profileId == 3;
    }
    std::memset(g_stage, 0, sizeof g_stage);
    auto* stage = reinterpret_cast<Stage*>(g_stage);
    const u32 table = ProcessUnit<Stage_row>::table().address();  // the constructor points the Stage at its table
    std::memcpy(g_stage, &table, 4);
    g_stage[0x13] = 0x5A;  // the flag byte the constructor leaves
    stage->mLevelModel.Model::Construct();
    new (&stage->mCollision) dBgW_Kc();
    return stage;
}
Stage* construct_nothing() { return nullptr; }

void record_words(u16 at4, u16 at6) {
    std::memcpy(g_record + 4, &at4, 2);
    std::memcpy(g_record + 6, &at6, 2);
    mount_record();
}

// No scene tree and no live Stage in the child, whatever an earlier case of
// this program left behind.
void no_stage_yet() {
    process_scene_tree()->root = nullptr;
    stage_current_slot() = nullptr;
}

ChildRun build_twice(const ChildEnv& env, BuildRecord& r) {
    return run_in_child(env, r, [](BuildRecord& out) {
        dup2(2, 1);
        g_out = &out;
        no_stage_yet();
        record_words(3, 9);
        create_globals().profileId = 77;
        void* stage = stage_seat_build_with(&construct);
        out.restored = create_globals().profileId == 77 && profile_table().get()[3].get() == nullptr;
        out.current = stage == g_stage && stage_current_slot() == reinterpret_cast<Stage*>(g_stage);
        std::fputs("--again--\n", stderr);
        out.same_again = stage_seat_build_with(&construct) == stage;
        std::fputs("--forgotten--\n", stderr);
        stage_current_slot() = nullptr;  // the game's teardown destroyed it
        record_words(7, 9);  // a record of another class: the data holds none of the Stage's
        stage_seat_build_with(&construct);
        out.builds = stage_builds();
        std::fflush(stdout);
    });
}

TEST(StageBuild, OneStageAtATimeBuiltUnderTheStagesProfileAndReportedOnce) {
    BuildRecord r{};
    const ChildRun run = build_twice({}, r);
    const std::string& err = run.err;
    EXPECT_EQ(run.exit_code, 0) << err;
    EXPECT_EQ(r.constructed, 2);
    EXPECT_TRUE(r.profile_seen && r.id_seen) << "the constructor runs under the Stage's profile";
    EXPECT_TRUE(r.restored) << "the profile entry and the id word are put back";
    EXPECT_TRUE(r.current && r.same_again);
    EXPECT_EQ(r.builds, 2);
    const std::string first = err.substr(0, err.find("--again--"));
    const std::string again = err.substr(err.find("--again--"), err.find("--forgotten--") - err.find("--again--"));
    const std::string second = err.substr(err.find("--forgotten--"));
    EXPECT_EQ(again, "--again--\n") << "a live Stage is returned without a word";
    EXPECT_EQ(first.find("building Stage #"), std::string::npos) << first;
    EXPECT_EQ(first.find("SPAWNDATA"), std::string::npos) << first;
    EXPECT_NE(first.find("  [stage] TREE HEAD IS NOT THE STAGE: head (nil), Stage node "), std::string::npos) << first;
    EXPECT_NE(first.find("[stage] flags +0x13 = 0x5a out of the ctor (Scene::BeforeBehavior clears these now, slot 7)\n"),
              std::string::npos)
        << first;
    auto* stage = reinterpret_cast<Stage*>(g_stage);
    // (The level model is what the Stage's frame helpers read, which this
    // program's frame tests stand in for.)
    char members[96];
    std::snprintf(members, sizeof members, " (id 3, prio beh 3 ren 9), collider +0x91c %p, model +0x86c ",
                  static_cast<void*>(&stage->mCollision));
    EXPECT_NE(first.find(members), std::string::npos) << first;
    EXPECT_NE(second.find("[stage] building Stage #2 in this process (the previous one was destroyed by the ROM's own "
                          "teardown)\n"),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("  [stage] SPAWNDATA LOOKS WRONG: +4 is 0, the ROM's Stage id is 3\n"), std::string::npos)
        << second;
    EXPECT_EQ(err.find("[stage-seat]"), std::string::npos) << "no probe unless asked";
    EXPECT_EQ(err.find("[stage-slot3]"), std::string::npos) << "no at-exit dispatch unless asked";
}

TEST(StageBuild, TheSeatProbeIsReadAtEveryBuildAndItsNegativeControlStays) {
    BuildRecord r{};
    const ChildRun run = build_twice({{"VORNAX_STAGE_SEAT_PROBE", "2"}}, r);
    const std::string& err = run.err;
    EXPECT_EQ(run.exit_code, 0) << err;
    // Two builds, each listing the table twice around the negative control.
    int controls = 0;
    for (std::size_t at = err.find("NEGATIVE CONTROL"); at != std::string::npos; at = err.find("NEGATIVE CONTROL", at + 1))
        ++controls;
    EXPECT_EQ(controls, 2) << err;
    EXPECT_NE(err.find("[stage-seat] slot  3 CleanupResources       SEATED\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[stage-seat] slot 17 ~Stage (D0)            TRAP\n"), std::string::npos) << err;
    EXPECT_TRUE(r.same_again);
}

TEST(StageBuild, TheAtExitDispatchIsRegisteredWhenAskedAndRunsOnTheLiveStage) {
    BuildRecord r{};
    const ChildRun run = run_in_child({{"VORNAX_STAGE_SLOT3_DISPATCH", "1"}}, r, [](BuildRecord& out) {
        g_out = &out;
        no_stage_yet();
        record_words(3, 9);
        stage_seat_build_with(&construct);
        std::exit(0);  // the exit handlers run
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("[stage-slot3] dispatching _ZTV5Stage[3] on "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(the ROM's body)\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[stage-slot3] Stage::CleanupResources returned 1\n"), std::string::npos) << run.err;
}

TEST(StageBuild, ANullStageOrAMissingRecordIsReported) {
    BuildRecord r{};
    const ChildRun run = run_in_child({}, r, [](BuildRecord& out) {
        g_out = &out;
        no_stage_yet();
        g_has_record = false;
        mount_record();
        stage_seat_build_with(&construct_nothing);
    });
    EXPECT_EQ(run.signal, SIGABRT) << run.err;
    EXPECT_NE(run.err.find("  [stage] SPAWNDATA LOOKS WRONG: +4 is 0, the ROM's Stage id is 3\nFATAL: Stage::Stage returned null\n"),
              std::string::npos)
        << run.err;
}

TEST(StageBuild, TheLevelBootBeforeAnyStageIsFatal) {
    EXPECT_EXIT(stage_level_boot_dispatch_checked(nullptr), ::testing::KilledBySignal(SIGABRT),
                literal("FATAL: the level boot ran before the Stage\n"));
}

}  // namespace
