// Cutscene commands through the real runner, dispatchers and hosting row: a
// synthetic script drives a player stand-in and a cutscene object frame by
// frame; damaged records (a command index past its table, a record too short
// for its parameters, a turn with no frames) are ignored with one line; the
// animation-set chain is bounded; the seated records are what the dispatchers
// call, and the census lines are written at exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "src/cutscene/cutscene_object.h"
#include "src/cutscene/player_script_commands.h"
#include "src/cutscene/script_commands.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/heap.h"
#include "src/framework/process_list.h"
#include "src/framework/soft_reset.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "tests/src/cutscene/commands/cutscene_world.h"
#include "tests/support/game_data_fixture.h"

using namespace cutscene_world;

namespace {

constexpr u8 kCast = 60;  // a cast member with no model

struct Commands : World {
    static std::string captured_stderr(const std::function<void()>& body) {
        testing::internal::CaptureStderr();
        body();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(Commands, APlayerAndACastMemberFollowTheScriptFrameByFrame) {
    Script s;
    s.command(0, 0, 0, 0, cat({h(10), h(20), h(30), h(0x4000)}))    // place the player
        .command(0, 1, 1, 2)                                        // the script flag bits
        .command(0, 2, 3, 7, h(0x0100))                             // keys held on frames 2 and 3
        .command(kCast, 0, 0, 14, cat({h(100), h(0), h(-50), h(0x2000)}))  // place the cast member
        .command(kCast, 1, 4, 15, cat({h(200), h(0), h(-50), h(0x2000)}))  // head for +x at 2.0
        .command(kCast, 5, 5, 13, {17})                             // alpha 17
        .command(kCast, 6, 6, 19);                                  // removed
    start(s.place());
    ASSERT_EQ(players().size(), 1u);
    dActor_c* p = players()[0];
    CutsceneObject* o = cast(kCast);
    ASSERT_NE(o, nullptr);
    const u32 serial = o->serialId;
    EXPECT_EQ(p->position.x, 10 * kWhole);
    EXPECT_EQ(p->position.y, 20 * kWhole);
    EXPECT_EQ(p->position.z, 30 * kWhole);
    EXPECT_EQ(p->rotation[1], 0x4000);
    EXPECT_EQ(p->motionAngle[1], 0x4000);
    EXPECT_EQ(o->position.x, 100 * kWhole);
    EXPECT_EQ(o->rotation[1], 0x2000);
    EXPECT_EQ(o->classVector.x, kWhole);  // scale 1.0 from InitResources

    // Each frame: the tree runs (the cast member moves by its speed), then
    // the runner's next frame.
    const struct {
        int frame;
        fx32 cast_x;
        u16 cast_yaw;
        bool flags;
    } rows[] = {
        {1, 100 * kWhole, 0x4000, true},
        {2, 100 * kWhole + 0x2000, 0x4000, true},
        {3, 100 * kWhole + 2 * 0x2000, 0x4000, true},
        {4, 100 * kWhole + 3 * 0x2000, 0x4000, true},
    };
    for (const auto& r : rows) {
        frames(1);
        ASSERT_EQ(tarko_state().frame, r.frame + 1) << r.frame;
        EXPECT_EQ(o->rotation[1], r.cast_yaw) << r.frame;
        EXPECT_EQ(o->horzSpeed, 0x2000) << r.frame;
        EXPECT_EQ(o->position.x, r.cast_x) << r.frame;
        EXPECT_EQ((p->actorFlags & kScriptFlagBits) == kScriptFlagBits, r.flags) << r.frame;
    }
    // Frames 2 and 3 held key 0x100 in the player's controller record.
    const u8* rec = PlayerTable_GameRecord(static_cast<Player*>(static_cast<void*>(p))->mPlayerNo);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec[4] | (rec[5] << 8), 0x0100);
    frames(1);  // frame 5: alpha
    EXPECT_EQ(o->alpha, 17);
    frames(1);  // frame 6: removed
    EXPECT_TRUE(o->shouldBeKilled);
    frames(2);  // the cleanup pass
    EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
    EXPECT_EQ(script_command_calls(ScriptTable::Cast, 15), 4u);
    EXPECT_EQ(script_command_calls(ScriptTable::Player, 0), 1u);
}

TEST_F(Commands, DamagedRecordsAreIgnoredWithOneLinePerScript) {
    const struct {
        const char* name;
        u8 type, command;
        std::vector<u8> params;
        const char* line;
    } cases[] = {
        {"player index 14", 0, 14, {}, "a player record names command 14 -- such records are ignored"},
        {"cast index 24", kCast, 24, {}, "a cutscene-object record names command 24 -- such records are ignored"},
        {"cast index 255", kCast, 255, {}, "names command 255"},
        {"short place", 0, 0, {1, 2, 3}, "a player record is too short for the parameters of command 0"},
        {"short sound", kCast, 17, {9}, "a cutscene-object record is too short for the parameters of command 17"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        Script s;
        // The damaged record runs on three frames; a good one beside it.
        s.command(c.type, 0, 2, c.command, c.params).command(kCast, 0, 2, 13, {9});
        u8* at = s.place();
        const std::string err = captured_stderr([&] {
            start(at);
            frames(2);
        });
        EXPECT_NE(err.find(c.line), std::string::npos) << c.name << ": " << err;
        size_t count = 0;
        for (size_t k = err.find("[tarko] script"); k != std::string::npos; k = err.find("[tarko] script", k + 1)) ++count;
        EXPECT_EQ(count, 1u) << c.name << ": " << err;
        CutsceneObject* o = cast(kCast);
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->alpha, 9) << c.name;  // the good record still ran
    }
}

TEST_F(Commands, ATurnWithNoFramesCompletesAtOnce) {
    const struct {
        s16 begin, end;
        u16 target;
    } cases[] = {{3, 3, 0x6000}, {5, 5, 0x1234}, {0, -1, 0xC000}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        Script s;
        s.command(0, 0, 0, 0, cat({h(0), h(0), h(0), h(0x1000)}));
        s.command(0, c.begin, c.end, 11, h(static_cast<s16>(c.target)));
        s.command(0, 0, 6, 2);  // keeps the script open
        start(s.place());
        frames(6);
        ASSERT_EQ(players().size(), 1u);
        EXPECT_EQ(players()[0]->rotation[1], c.target) << c.begin << ".." << c.end;
        EXPECT_EQ(players()[0]->motionAngle[1], c.target) << c.begin << ".." << c.end;
    }
}

TEST_F(Commands, ThePlayerWalksToAPointAndStopsThere) {
    Script s;
    s.command(0, 0, 0, 0, cat({h(0), h(5), h(0), h(0)}))
        .command(0, 1, 3, 1, cat({h(0), h(99), h(40), h(0x800)}));
    start(s.place());
    ASSERT_EQ(players().size(), 1u);
    dActor_c* p = players()[0];
    frames(1);  // frame 1: still 40.0 away, speed 0: the stick points at it
    const u8* rec = PlayerTable_GameRecord(0);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec[4] | (rec[5] << 8), 0x800);         // the walk key
    EXPECT_EQ(rec[8] | (rec[9] << 8), 0x800);         // the magnitude
    EXPECT_EQ(rec[14] | (rec[15] << 8), 0);           // straight ahead (+z)
    EXPECT_EQ(rec[20], 1);
    p->horzSpeed = 50 * kWhole;  // now within one frame's speed: it snaps
    frames(1);
    EXPECT_EQ(p->position.z, 40 * kWhole);
    EXPECT_EQ(p->position.x, 0);
    EXPECT_EQ(p->position.y, 5 * kWhole);  // y is never changed
    EXPECT_EQ(p->horzSpeed, 0);
}

// The wing rise puts the Player in its wing form: the flight form, the
// power-up timer the form's end counts down, the height its long-fall check
// measures from (so the rise is no fall) and the fall speed.
TEST_F(Commands, TheWingRiseGivesThePlayerItsWingsAndStartsTheTimerOnlyWhenItIsZero) {
    Script s;
    s.command(0, 0, 0, 0, cat({h(0), h(300), h(0), h(0)})).command(0, 0, 2, 8);
    start(s.place());
    Player* p = static_cast<Player*>(static_cast<void*>(players()[0]));
    EXPECT_EQ(p->mFlightForm, 1);
    EXPECT_EQ(p->mCapTimer, kWingPowerFrames);
    EXPECT_EQ(p->mFallTop, 300 * kWhole);
    EXPECT_EQ(p->velocity.y, -0x20000);
    p->mCapTimer = 100;
    p->position.y = 250 * kWhole;
    frames(1);
    EXPECT_EQ(p->mCapTimer, 100) << "a running timer is kept";
    EXPECT_EQ(p->mFallTop, 250 * kWhole) << "the reference height follows every frame";
}

// The pose is the Player's scripted pose (what its scripted animation
// plays), with its step and flag.
TEST_F(Commands, ThePoseTakesItsEntryEffectsOnlyOnAChange) {
    Script s;
    s.command(0, 0, 3, 10, {14}).command(0, 4, 4, 10, {15}).command(0, 5, 5, 10, {3});
    start(s.place());
    Player* p = static_cast<Player*>(static_cast<void*>(players()[0]));
    EXPECT_EQ(p->mPoseScript, 14);
    EXPECT_EQ(p->mPoseFlag, 1);
    p->mPoseStep = 7;
    frames(3);
    EXPECT_EQ(p->mPoseStep, 7);  // the same kind again: nothing happens
    frames(1);
    EXPECT_EQ(p->mPoseScript, 15);
    EXPECT_EQ(p->mPoseStep, 0);
    frames(1);
    EXPECT_EQ(p->mPoseScript, 3);
    EXPECT_EQ(p->mPoseFlag, 0);  // leaving 15 clears the flag 14 set
}

// The standing wait writes the Player's action mode and cutscene mode bytes.
TEST_F(Commands, TheStandingWaitSetsThePlayersModes) {
    Script s;
    s.command(0, 0, 0, 3);
    start(s.place());
    Player* p = static_cast<Player*>(static_cast<void*>(players()[0]));
    EXPECT_EQ(p->mActionMode, 4);
    EXPECT_EQ(p->mCutsceneMode[0], 2);
    EXPECT_EQ(p->mCutsceneMode[1], 0);
}

// The animation-set table and its chain come from the game's data.
TEST_F(Commands, TheAnimationSetChainIsBoundedByTheTable) {
    void* block = Memory::operator_new(sizeof(daDemo_c::anmModel_c));
    ASSERT_NE(block, nullptr);
    auto* m = static_cast<daDemo_c::anmModel_c*>(block);
    m->ModelAnim::Construct();
    const struct {
        const char* name;
        std::vector<AnimSetEntry> table;
        u32 start;
        u8 expected;
    } cases[] = {
        {"a chain to a looping entry", {{0, -1, 0, 1}, {0, -1, 1, -1}}, 0, 1},
        {"next past the table", {{0, -1, 0, 5}}, 0, 0},
        {"a negative next", {{0, -1, 0, -1}}, 0, 0},
        {"an entry that names itself", {{0, -1, 0, 0}}, 0, 0},
        {"a loop of two play-once entries", {{0, -1, 0, 1}, {0, -1, 0, 0}}, 0, 0},
        {"a longer loop", {{0, -1, 0, 1}, {0, -1, 0, 2}, {0, -1, 0, 1}}, 0, 0},
        {"an entry past the table", {{0, -1, 1, -1}}, 7, 0},
    };
    for (const auto& c : cases) {
        m->entry = 0;
        const AnimSetTable t{c.table.data(), u32(c.table.size())};
        daDemo_c::anmModel_c::SetAnimSet(m, t, c.start);
        m->anim.count_mode = 0;  // no frames: at its end at once
        for (int k = 0; k < 4; ++k) daDemo_c::anmModel_c::Step(m, t);
        EXPECT_EQ(m->entry, c.expected) << c.name;
    }
    Memory::operator_delete(block);
}

TEST_F(Commands, ACastMemberOutsideTheModelCastsHasNoModelButMoves) {
    Script s;
    s.command(kCast, 0, 0, 14, cat({h(0), h(0), h(0), h(0x4000)})).command(kCast, 0, 3, 13, {31});
    start(s.place());
    CutsceneObject* o = cast(kCast);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->simple.get(), nullptr);
    EXPECT_EQ(o->animated.get(), nullptr);
    o->horzSpeed = 3 * kWhole;
    frames(1);
    EXPECT_EQ(o->position.x, 3 * kWhole);
}

// The seated records are the ones the dispatchers copy and call.
TEST_F(Commands, TheSeatedRecordsHoldTheCountingThunks) {
    image_records_on(true);
    for (ScriptTable t : {ScriptTable::Player, ScriptTable::Cast})
        for (u32 i = 0; i < script_command_count(t); ++i) {
            rom_words(t)[i] = 0x02100000 + 4 * i;
            records(t)[i] = {rom_words(t)[i], 0};
        }
    Script s;
    s.command(kCast, 0, 1, 13, {5});
    start(s.place());
    for (ScriptTable t : {ScriptTable::Player, ScriptTable::Cast})
        for (u32 i = 0; i < script_command_count(t); ++i)
            EXPECT_EQ(records(t)[i].function, p32_narrow(reinterpret_cast<const void*>(script_command_thunk(t, i)))) << i;
    EXPECT_EQ(cast(kCast)->alpha, 5);
    EXPECT_EQ(script_command_calls(ScriptTable::Cast, 13), 1u);
}

}  // namespace

namespace {
TEST_F(Commands, TheKnockBackAndTheTimedTurn) {
    Script s;
    s.command(0, 0, 0, 3).command(0, 1, 1, 9, h(0x4000)).command(0, 2, 2, 10, {5}).command(0, 3, 6, 11, h(0x2000))
        .command(0, 7, 7, 12).command(0, 8, 8, 10, {8}).command(0, 9, 9, 10, {9});
    start(s.place());
    dActor_c* p = players()[0];
    frames(1);  // frame 1: the knock-back
    EXPECT_EQ(p->rotation[1], 0x4000);
    EXPECT_EQ(p->velocity.y, 0x20000);
    EXPECT_EQ(p->horzSpeed, 0xC000);
    frames(2);  // frame 2: pose 5; frame 3: the turn's first frame
    Player* player = static_cast<Player*>(static_cast<void*>(p));
    EXPECT_EQ(player->mTurnFrames, 3);
    EXPECT_EQ(player->mTurnRate, 0x2000 / 3);
    frames(3);  // frames 4-6: the turn arrives on its last frame
    EXPECT_EQ(p->rotation[1], 0x2000);
    EXPECT_EQ(p->motionAngle[1], 0x2000);
    frames(4);
    EXPECT_EQ(player->mPoseScript, 9);
}
}  // namespace

namespace {

// A script of every kind of command record, then 1,000 copies with random
// damage (bytes changed, lengths and command bytes among them), each run
// against the guard page after the game data: no read leaves the data, and
// every run ends.
TEST_F(Commands, DamagedScriptsNeverReadOutsideTheirData) {
    Script base;
    base.command(0, 0, 0, 0, cat({h(1), h(2), h(3), h(4)}))
        .command(0, 1, 3, 1, cat({h(5), h(6), h(7), h(0x800)}))
        .command(1, 0, 2, 7, h(0x40))
        .command(0, 2, 2, 11, h(0x1000))
        .command(0, 3, 3, 10, {8})
        .command(0, 4, 4, 13)
        .command(60, 0, 0, 14, cat({h(9), h(8), h(7), h(6)}))
        .command(60, 1, 4, 15, cat({h(1), h(1), h(1), h(0x100)}))
        .command(61, 0, 5, 0, cat({w(0x0E000000), w(0x0E000010)}))
        .command(61, 0, 5, 1)
        .command(61, 0, 5, 2)
        .command(62, 0, 4, 3, {1, 8})
        .command(62, 0, 4, 5, {0})
        .command(62, 0, 4, 8)
        .command(63, 0, 4, 10, cat({h(1), h(2), h(3), h(4), h(5), h(6), {7}}))
        .command(63, 0, 4, 11, {1})
        .command(63, 0, 4, 12, {3})
        .command(47, 0, 0, 22)
        .command(47, 1, 6, 23, {3})
        .record(6, 7, 7, w(0x0E000000));
    // A damaged record may start music: its sound data is looked for in an
    // empty asset folder.
    setenv("VORNAX_ASSET_ROOT", testing::TempDir().c_str(), 1);
    std::mt19937 rng(79);
    int ended = 0;
    u64 calls = 0;
    // One low stack for the whole run (each start of one takes a stack).
    on_low_stack([&] {
        for (int copy = 0; copy < 1000; ++copy) {
            TearDown();
            SetUp();
            Script damaged = base;
            const int changes = 1 + static_cast<int>(rng() % 8);
            for (int k = 0; k < changes; ++k) damaged.bytes[rng() % damaged.bytes.size()] = static_cast<u8>(rng());
            u8* at = damaged.place();
            testing::internal::CaptureStderr();
            StartTarkoScript(at);
            for (int f = 0; f < 40 && cutscene_running(); ++f) {
                GameFrameClockTick();
                ProcessManager::StepFrame();
                RunTarkoScript();
            }
            EndTarkoScript();
            testing::internal::GetCapturedStderr();
            ended += cutscene_running() ? 0 : 1;
            for (ScriptTable t : {ScriptTable::Player, ScriptTable::Cast})
                for (u32 i = 0; i < script_command_count(t); ++i) calls += script_command_calls(t, i);
        }
    });
    // The damaged copies still reach the commands, many times over.
    EXPECT_GT(calls, 20000u);
    EXPECT_EQ(ended, 1000);
}

// Damaged animation-set tables: every entry and chain read stays inside the
// table and the model's lists.
TEST_F(Commands, DamagedAnimationTablesStayInsideTheirTables) {
    void* block = Memory::operator_new(sizeof(daDemo_c::anmModel_c));
    ASSERT_NE(block, nullptr);
    auto* m = static_cast<daDemo_c::anmModel_c*>(block);
    m->ModelAnim::Construct();
    static P32<SharedFilePtr> no_files[2];
    m->anims = no_files;
    m->animCount = 2;
    std::mt19937 rng(7979);
    for (int copy = 0; copy < 1000; ++copy) {
        std::vector<AnimSetEntry> table(1 + rng() % 8);
        for (AnimSetEntry& e : table) {
            const u32 r = rng();
            std::memcpy(&e, &r, sizeof e);
        }
        const AnimSetTable t{table.data(), u32(table.size())};
        m->entry = 0;
        daDemo_c::anmModel_c::SetAnimSet(m, t, rng() % 12);
        m->anim.count_mode = (rng() % 2) << 30;
        for (int k = 0; k < 16; ++k) daDemo_c::anmModel_c::Step(m, t);
        EXPECT_LT(m->entry, std::max<u32>(t.count, 1)) << copy;
    }
    Memory::operator_delete(block);
}

}  // namespace

namespace {

// The table of cutscene scripts: an entry that points into the game data
// starts, one that points elsewhere does not.
TEST_F(Commands, AScriptOfTheTableStartsByItsIndex) {
    Script s;
    s.command(kCast, 0, 3, 14, cat({h(5), h(0), h(0), h(0)}));
    u8* script = s.place();
    static u8 stray[8];
    static u32 table[6];
    table[2] = p32_narrow(script);
    table[4] = p32_narrow(stray);
    TestGameData data;
    data.bind("cutscene.scripts", table);
    testing::internal::CaptureStderr();
    on_low_stack([] { StartCutsceneByIndex(4); });
    EXPECT_EQ(cutscene_script_running(), nullptr);
    on_low_stack([] { StartCutsceneByIndex(2); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[cutscene] no cutscene script 4 in the game's table: none starts\n"), std::string::npos) << err;
    EXPECT_EQ(cutscene_script_running(), script);
    frames(1);
    ASSERT_NE(cast(kCast), nullptr);
    EXPECT_EQ(cast(kCast)->position.x, 5 * kWhole);
}

TEST_F(Commands, TheFixedScriptStartsOnceAndRunsItsFirstFrameAtOnce) {
    u32 result = 9;
    on_low_stack([&] { result = StartFixedTarkoScript(); });
    EXPECT_EQ(result, 0u);  // the game data holds none
    Script s;
    s.command(kCast, 0, 3, 14, cat({h(7), h(0), h(0), h(0)}));
    set_fixed_script(s.place());
    game_activity_word() = 0;
    on_low_stack([&] { result = StartFixedTarkoScript(); });
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(cutscene_script_running(), fixed_script());
    EXPECT_EQ(tarko_state().frame, 1);  // the first frame ran at once
    ASSERT_NE(cast(kCast), nullptr);
    EXPECT_EQ(cast(kCast)->position.x, 7 * kWhole);
    EXPECT_NE(game_activity_word() & kTarkoActivityBit, 0u);
    frames(1);
    on_low_stack([&] { result = StartFixedTarkoScript(); });
    EXPECT_EQ(result, 0u);  // one already runs: nothing changes
    EXPECT_EQ(tarko_state().frame, 2);
}

}  // namespace

namespace {

// The cast commands' edge cases, each a short script on a model-less cast
// member, with the field read after a given frame.
TEST_F(Commands, CastCommandEdgeCases) {
    struct Case {
        const char* name;
        Script script;
        int frames;
        std::function<bool(CutsceneObject*)> holds;
    };
    auto rec = [](u8 cmd, s16 b, s16 e, std::vector<u8> p) {
        Script s;
        s.command(kCast, b, e, cmd, std::move(p));
        return s;
    };
    const std::vector<Case> cases = {
        // Lowering: from 60.0 down by 5.0 a frame to 50.0; hidden only on
        // arrival (alpha is set to 31 first by command 13).
        {"lowered, not yet there", rec(13, 0, 0, {31}).command(kCast, 0, 0, 14, cat({h(0), h(60), h(0), h(0)}))
                                        .command(kCast, 1, 9, 5, {0}), 1,
         [](CutsceneObject* o) { return o->position.y == 55 * kWhole && o->alpha == 31; }},
        {"lowered to 50.0 and hidden", rec(13, 0, 0, {31}).command(kCast, 0, 0, 14, cat({h(0), h(60), h(0), h(0)}))
                                            .command(kCast, 1, 9, 5, {0}), 2,
         [](CutsceneObject* o) { return o->position.y == 50 * kWhole && o->alpha == 0; }},
        {"raised toward 250.0 by 10.0", rec(5, 0, 9, {1}), 3,
         [](CutsceneObject* o) { return o->position.y == 40 * kWhole && o->alpha == 31; }},
        // The glow's fade runs only for a record that begins at frame 0.
        {"glow from frame 0", rec(7, 0, 9, {}), 2,
         [](CutsceneObject* o) { return o->speed == 0x10000 + 3 * 995 && o->alpha == 16; }},
        {"glow from frame 1 leaves alpha", rec(13, 0, 0, {3}).command(kCast, 1, 9, 7, {}), 3,
         [](CutsceneObject* o) { return o->alpha == 3; }},
        // The hold-up's alpha follows its speed word, which rate 0 never moves.
        {"hold-up at rate 0", rec(3, 0, 0, {1, 255}).command(kCast, 1, 9, 3, {0, 0}), 4,
         [](CutsceneObject* o) { return o->alpha == 1 && o->speed == kWhole; }},
        {"hold-up at rate 8", rec(3, 0, 9, {1, 8}), 1,
         [](CutsceneObject* o) { return o->speed == 2 * 8 * 256 && o->alpha == 1; }},
        {"spin", rec(6, 0, 9, {}), 2,
         [](CutsceneObject* o) { return o->rotation[1] == 3 * 1024 && o->classVector.x == 0x3000 && o->alpha == 31; }},
        {"far-draw bit cleared", rec(9, 0, 0, {}), 0, [](CutsceneObject* o) { return (o->actorFlags & 2) == 0; }},
        {"bird placed", rec(10, 0, 0, cat({h(1), h(2), h(3), h(0x100), h(0x200), h(0x300), {5}})), 0,
         [](CutsceneObject* o) {
             return o->position.z == 3 * kWhole && o->rotation[2] == 0x300 && o->motionAngle[0] == 0x100 &&
                    o->speed == 5 * kWhole && o->classVector.y == 0xB33;
         }},
        {"mode byte", rec(23, 0, 0, {4}), 0, [](CutsceneObject* o) { return o->mode == 4; }},
        // The steered flight's last frame hides it and does nothing else.
        {"steered flight's last frame", rec(13, 0, 0, {31}).command(kCast, 1, 3, 11, {0}), 3,
         [](CutsceneObject* o) { return o->alpha == 0; }},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Script s = c.script;
        s.command(kCast, 0, 20, 18, w(0));  // keeps the cast member and the script
        start(s.place());
        frames(c.frames);
        CutsceneObject* o = cast(kCast);
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_TRUE(c.holds(o)) << c.name << ": y " << o->position.y << " alpha " << int(o->alpha) << " speed " << o->speed;
    }
}

}  // namespace
