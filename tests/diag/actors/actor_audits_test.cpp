// The actor audits: the method-table audit passes the tables of the classes
// this build hosts and names a planted word that is no entry of the program;
// the lookups by class and by unique id; the level survey, the spawn census
// and the collision-world dump; the archive callback and the one-time system
// set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "diag/actors/actor_audits.h"
#include "diag/actors/pound_probe.h"
#include "diag/actors/spawn_gate.h"
#include "hal/cartridge/fs_requests.h"
#include "host/frame/selftest/selftest_services.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/seats/traps.h"
#include "src/actors/common/question_block.h"
#include "src/collision/bgw.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "src/framework/actor.h"
#include "src/framework/process_list.h"
#include "src/stage/stage_words.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_heap.h"

namespace {

// A word of the program's data, not of its code.
u32 g_audit_data_word = 1;

// Gives each case a fresh game heap and an empty actor list. The list's two ends are globals that
// outlive a case, so they are cleared on both sides of it and no case starts with the objects of
// another.
struct AuditTest : ::testing::Test {
    static constexpr u32 kHeapBytes = 4 << 20;
    Heap* heap = nullptr;
    void SetUp() override {
        heap = game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes);
        ASSERT_NE(heap, nullptr);
        actor_list_head() = actor_list_tail() = nullptr;
    }
    void TearDown() override {
        actor_list_head() = actor_list_tail() = nullptr;
        game_heap::uninstall();
    }
    // An object of each hosted class, built by the class's own factory after
    // its seat builder, on the behaviour list as a created process is.
    std::vector<fBase_c*> one_of_each_hosted_class() {
        // The vector keeps the order in which the objects join the behaviour list, and the lookup
        // case below counts on that. The table of classes ends at the row with an empty name.
        std::vector<fBase_c*> out;
        for (const ActorClassRow* row = actor_class_rows(); row->name[0]; ++row) {
            if (!row->factory) continue;
            if (row->setup) row->setup();
            // The factory takes no arguments, so the class id has to be in place before it runs.
            SetCreateGlobals(row->id, nullptr, 0, 2);
            fBase_c* object = row->factory();
            if (!object) continue;
            ProcessList::Append(process_list_behaviour(), &object->nodeA);
            out.push_back(object);
        }
        return out;
    }
};

// Besides the zero count of bad words, the report must name two known classes; an audit that
// walked an empty list would otherwise pass too.
TEST_F(AuditTest, PassesTheTablesOfTheHostedClasses) {
    const std::vector<fBase_c*> objects = one_of_each_hosted_class();
    ASSERT_GE(objects.size(), 3u) << "the player, the brick blocks and the camera are hosted";
    StdoutCapture out;
    EXPECT_EQ(vt_audit_run(), 0) << out.text();
    const std::string text = out.text();
    EXPECT_EQ(text.find("[vtbad]"), std::string::npos) << text;
    EXPECT_NE(text.find("[vt] id 191 PLAYER"), std::string::npos) << text;
    EXPECT_NE(text.find("[vt] id 332 CAMERA"), std::string::npos) << text;
}

TEST_F(AuditTest, NamesAPlantedWordThatPointsOutsideTheProgram) {
    const std::vector<fBase_c*> objects = one_of_each_hosted_class();
    fBase_c* victim = nullptr;
    // The lookup by unique id tells actors from other processes: an object it does not hand back
    // is passed over. The last actor found becomes the victim.
    for (fBase_c* o : objects)
        if (dActor_c::FindWithUniqueId(o->serialId) == o) victim = o;
    ASSERT_NE(victim, nullptr) << "an actor among them";
    static ActorSeat planted;
    // The audit is given a changed copy, so the class's real table, which other objects may use,
    // stays as it was.
    std::memcpy(&planted, seat_words_of(victim), sizeof planted);
    planted.word[22] = 0x00345678;  // below the program's image
    const u32 kept = victim->seat;
    victim->seat = planted.address();
    StdoutCapture out;
    const int bad = vt_audit_run();
    // The real table goes back before any check runs, so a failed expectation cannot leave the
    // object with the planted one.
    victim->seat = kept;
    const std::string text = out.text();
    EXPECT_GE(bad, 1);
    char want[96];
    // The line must give the table's address, the slot number and the planted value, which is what
    // a reader needs to find a bad word.
    std::snprintf(want, sizeof want, " vt %p word 22 holds 00345678, which is no entry of this program\n",
                  static_cast<void*>(&planted));
    EXPECT_NE(text.find(want), std::string::npos) << text;
}

// A word passes when it is an entry of the program's code. The trap for unhosted slots is such an
// entry and passes, while the address of a variable fails although it also lies within the
// program.
TEST(SeatWords, OnlyEntriesOfTheProgramsCodePass) {
    struct Case {
        const char* what;
        u32 word;
        bool passes;
    } const cases[] = {
        {"an entry of the program", entry_word(&vt_audit_run), true},
        {"the unhosted-slot trap", entry_word(unhosted_slot_trap<slot::OnKicked>), true},
        {"an empty word", 0, false},
        {"a console address", 0x02001234, false},
        {"the program's data", p32_narrow(&g_audit_data_word), false},
        {"far above the program", 0xF0000000u, false},
    };
    for (const Case& c : cases) EXPECT_EQ(seat_word_in_image(c.word), c.passes) << c.what;
}

TEST_F(AuditTest, FindsTheFirstActorOfAClassAndCountsTheWalk) {
    const std::vector<fBase_c*> objects = one_of_each_hosted_class();
    ASSERT_GE(objects.size(), 2u);
    // The walk counts the object it finds, so the second object on the list gives 2. This needs
    // the first object to be of another class.
    const ClassFind found = actor_list_find_class_count(objects[1]->profileId);
    EXPECT_EQ(found.actor, objects[1]);
    EXPECT_EQ(found.walked, 2u);
    // No hosted object has class 511, so the walk runs to the end of the list and its count equals
    // the number of objects.
    const ClassFind none = actor_list_find_class_count(511);
    EXPECT_EQ(none.actor, nullptr);
    EXPECT_EQ(none.walked, static_cast<u32>(objects.size()));
}

TEST_F(AuditTest, FindsTheUniqueIdOfAnActorOnlyWhenTheLookupGivesIt) {
    const std::vector<fBase_c*> objects = one_of_each_hosted_class();
    dActor_c* actor = nullptr;
    for (fBase_c* o : objects)
        if (dActor_c::FindWithUniqueId(o->serialId) == o) actor = static_cast<dActor_c*>(o);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor_unique_id_of(actor), static_cast<s32>(actor->serialId));
    // This process is never put on a list, so its serial number leads the lookup to nothing or to
    // another object. The answer is then -1, the same as for a null pointer.
    static fBase_c outside;
    EXPECT_EQ(actor_unique_id_of(&outside), -1) << "a process the lookup does not reach";
    EXPECT_EQ(actor_unique_id_of(nullptr), -1);
}

// The registry rows and the census counts belong to the whole process, so the case runs in a
// process of its own, where installing a one-class registry disturbs no other test.
TEST(SpawnCensus, ListsEachClassOnceWithItsCount) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        static SpawnInfo coin{nullptr, 288, 0, 0, 0, 0, 0, 0};
        // The factory makes no object, yet the census counts three spawns: it records what passes
        // the gate and not what gets built. The row with the empty name ends the table.
        static const ActorClassRow rows[] = {{288, "COIN", &coin, [] { return static_cast<fBase_c*>(nullptr); }, nullptr},
                                             {0, "", nullptr, nullptr, nullptr}};
        {
            // The gate's own messages are caught in this inner block, which ends before the census
            // is captured, so they cannot mix with the text compared below.
            StdoutCapture quiet;
            StderrCapture quiet_err;
            actor_registry_install_rows(rows);
            spawn_census_clear();
            for (int i = 0; i < 3; ++i) spawn_gate(288);
            // Class 289 has no row in the installed registry, so both requests count as skipped,
            // and its line ends in blanks where a name would stand.
            spawn_gate(289);
            spawn_gate(289);
        }
        StdoutCapture out;
        spawn_census_print();
        c.eq(out.text(),
             std::string("[census] 3 spawned (1 classes), 2 skipped (1 classes)\n"
                         "         + 288 x3   COIN\n"
                         "         - 289 x2  \n"),
             "the census");
    });
}

TEST(CollisionRegistry, NamesEachSlotThatHoldsAWorld) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        static dBgW level_mesh;
        // The world has neither an owner nor collision data, so the dump has to take its branches
        // for both: it names the owner as the level and says there is no KCL instead of following
        // a null pointer.
        level_mesh.listSlot = 3;
        collision_world()[3] = &level_mesh;
        StdoutCapture out;
        collision_registry_print();
        c.eq(out.text(),
             std::string("[clsnreg] slot owner        id   pos                 flags    cull(+0xb8) yoff(+0xb4) "
                         "+0x0c\n"
                         "[clsnreg]  3   (level, owner NULL)\n"
                         "[clsnreg]      (no KCL)\n"),
             "the dump");
    });
}

// A user callback is stored only together with a mask that is not zero. If either is missing, both
// words end up zero, so a half-set pair cannot remain.
TEST(ArchiveCallback, BothWordsOrNeither) {
    static FsArchive archive;
    auto proc = [](FsFile*, u32) { return s32{0}; };
    struct Case {
        const char* what;
        FsUserCallback* callback;
        u32 mask;
        bool kept;
    } const cases[] = {
        {"callback and mask", +proc, 0x602, true},
        {"no mask", +proc, 0, false},
        {"no callback", nullptr, 0x602, false},
    };
    for (const Case& k : cases) {
        archive.proc = nullptr;
        // The mask starts as 0xFFFF so that the two refused cases show it being cleared; had it
        // started at 0, a call that stored nothing would pass as well.
        archive.proc_mask = 0xFFFF;
        FsArchive_SetUserCallback(&archive, k.callback, k.mask);
        EXPECT_EQ(archive.proc.raw != 0, k.kept) << k.what;
        EXPECT_EQ(archive.proc_mask, k.kept ? k.mask : 0u) << k.what;
    }
    FsArchive_SetUserCallback(nullptr, +proc, 1);  // no archive: nothing to store
}

// The setting reads class, frame and slot, parted by colons, with 240 and 21 where the last two
// are left out. Numbers may be decimal or hexadecimal: 0x120 is class 288 and 0x10 is frame 16. An
// empty field keeps its default, so 288::19 gives frame 240 and slot 19.
TEST(PoundProbe, ReadsClassFrameAndSlot) {
    struct Case {
        const char* text;
        bool armed;
        u32 class_id;
        long frame;
        u32 slot;
    } const cases[] = {
        {nullptr, false, 0, 240, 21},
        {"", false, 0, 240, 21},
        {"abc", false, 0, 240, 21},
        {"0x120", true, 288, 240, 21},
        {"288:30", true, 288, 30, 21},
        {"288:0x10:28", true, 288, 16, 28},
        {"288::19", true, 288, 240, 19},
    };
    for (const Case& k : cases) {
        const PoundProbeSetting s = pound_probe_parse(k.text);
        const std::string what = k.text ? k.text : "(unset)";
        EXPECT_EQ(s.armed, k.armed) << what;
        // For a setting that does not arm the probe only the flag is checked; the other columns of
        // those rows are not compared.
        if (!k.armed) continue;
        EXPECT_EQ(s.class_id, k.class_id) << what;
        EXPECT_EQ(s.frame, k.frame) << what;
        EXPECT_EQ(s.slot, k.slot) << what;
    }
}

}  // namespace

namespace {

// The reaction slots a planted table routes to the case's recorder.
int g_hit_slot = -1;
void* g_hit_by = nullptr;
// One instance per slot number, so the recorded K tells which table entry was called. The returned
// 1 is the value that the probe's RETURNED line must show.
template <int K> s32 record_hit(void*, Player* player) {
    g_hit_slot = K;
    g_hit_by = player;
    return 1;
}

TEST_F(AuditTest, ThePoundProbeDispatchesEachContactOnTheActorThroughThePlayersCode) {
    struct Case {
        u32 slot;
        const char* through;
    } const cases[] = {
        {28, "dispatching slot 28 (OnHitFromUnderneath) through func_ov002_020eeca8"},
        {25, "dispatching slot 25 through func_ov002_020eee3c"},
        {21, "dispatching slot 21 through func_ov002_020ef2a4"},
    };
    for (const Case& k : cases) {
        // Each slot gets its own process, because the case sets an environment variable, plants a
        // table and leaves both in place. The recorder also starts at -1 there, so a dispatch that
        // never happens shows up.
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            const std::vector<fBase_c*> objects = one_of_each_hosted_class();
            fBase_c* victim = nullptr;
            fBase_c* player = nullptr;
            for (fBase_c* o : objects) {
                // The player has to be kept apart from the victim: it is the one who hits, and the
                // first other actor found by its id takes the hit.
                if (o->profileId == kPlayerClassId) player = o;
                else if (!victim && dActor_c::FindWithUniqueId(o->serialId) == o) victim = o;
            }
            c.expect(victim && player, "an actor and the player among the hosted classes");
            if (!victim || !player) return;
            static ActorSeat planted;
            std::memcpy(&planted, seat_words_of(victim), sizeof planted);
            // All three slots are planted in every case, so a dispatch through the wrong one is
            // recorded under its own number and does not run the actor's real reaction.
            planted.word[21] = entry_word(&record_hit<21>);
            planted.word[25] = entry_word(&record_hit<25>);
            planted.word[28] = entry_word(&record_hit<28>);
            victim->seat = planted.address();
            char setting[32];
            // The setting is built from the victim's class. For class 20 and slot 28 it reads
            // 20:1:28, and frame 1 makes the first call of the probe the one that dispatches.
            std::snprintf(setting, sizeof setting, "%u:1:%u", static_cast<unsigned>(victim->profileId), k.slot);
            setenv("VORNAX_POUND_PROBE", setting, 1);
            StderrCapture err;
            pound_probe();
            const std::string text = err.text();
            c.eq(g_hit_slot, static_cast<int>(k.slot), "the slot dispatched");
            // Checks that the player arrived as the second argument, since a dispatch that reached
            // the right slot with a wrong pointer would pass the check before it.
            c.expect(g_hit_by == player, "the player is the hitter");
            c.contains(text, k.through, "the dispatch line");
            c.contains(text, "[pound] RETURNED 1 -- the caller's frame survived the dispatch", "the returned line");
        });
    }
}

// The eater's slot on a star: the star's collector word before and after the
// dispatch (here a stand-in body that stores the player's low word there).
s32 store_eater(void* star, Player* player) {
    // The word on the star is 32 bits wide, so the low half of the pointer is stored, the same
    // value that the expected line below prints.
    const u32 word = static_cast<u32>(reinterpret_cast<std::uintptr_t>(player));
    std::memcpy(static_cast<u8*>(star) + 0x438, &word, sizeof word);
    return 1;
}

// Slot 19 of a star is planted with store_eater, so the word at 0x438 changes during the dispatch.
// The value after it must be the player's low word, which proves that the player argument came
// through.
TEST_F(AuditTest, TheEatersSlotOnAStarPrintsItsCollectorWordBeforeAndAfter) {
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        const std::vector<fBase_c*> objects = one_of_each_hosted_class();
        fBase_c* star = nullptr;
        fBase_c* player = nullptr;
        for (fBase_c* o : objects) {
            if (o->profileId == kPlayerClassId) player = o;
            if (o->profileId == 178 && !star) star = o;
        }
        c.expect(star && player, "a star and the player among the hosted classes");
        if (!star || !player) return;
        const u32 zero = 0;
        // Clearing the word first fixes the left side of the expected line at 00000000, whatever
        // the star's factory left there.
        std::memcpy(reinterpret_cast<u8*>(star) + 0x438, &zero, sizeof zero);
        static ActorSeat planted;
        std::memcpy(&planted, seat_words_of(star), sizeof planted);
        planted.word[19] = entry_word(&store_eater);
        star->seat = planted.address();
        setenv("VORNAX_POUND_PROBE", "178:1:19", 1);
        StderrCapture err;
        pound_probe();
        char line[200];
        std::snprintf(line, sizeof line,
                      "[pound] POWER_STAR +0x438 00000000 -> %08x (player is %p; a module code address there is the "
                      "dropped-argument bug)\n",
                      static_cast<u32>(reinterpret_cast<std::uintptr_t>(player)), static_cast<void*>(player));
        c.contains(err.text(), "dispatching slot 19 (OnTurnIntoEgg)", "the dispatch line");
        c.contains(err.text(), line, "the collector line");
    });
}

// A hit from below on an item block, through the player's real ceiling-hit
// dispatch and the block's own reaction: the block line before and after
// (bumped at 30.0 with -8.0 of gravity, struck by the player's character,
// state 1), the gate line, then the watch over the next 90 frames.
TEST_F(AuditTest, AHitFromBelowOnAnItemBlockPrintsTheBlockAndItsGateAndWatchesIt) {
    struct Case {
        const char* name;
        bool deleted;  // the block is deleted while it is watched
    } const cases[] = {{"the block stays", false}, {"the block is deleted", true}};
    for (const Case& k : cases) {
        // Both cases share the hit and the first ten watched frames and then part. The block keeps
        // its own method table here, so its real reaction runs.
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            const std::vector<fBase_c*> objects = one_of_each_hosted_class();
            QuestionBlock* block = nullptr;
            fBase_c* player = nullptr;
            for (fBase_c* o : objects) {
                if (o->profileId == kPlayerClassId) player = o;
                if (o->profileId == kProfileQuestionBlock) block = static_cast<QuestionBlock*>(static_cast<dActor_c*>(o));
            }
            c.expect(block && player, "a question block and the player among the hosted classes");
            if (!block || !player) return;
            setenv("VORNAX_POUND_PROBE", "20:1:28", 1);
            std::string text;
            {
                // This capture ends with its block, so the watch lines collected afterwards start
                // from an empty text.
                StderrCapture err;
                pound_probe();
                text = err.text();
            }
            c.contains(text, "[pound]   before block state 0  ch 0  recoil 00000000/00000000\n", "the block before");
            c.contains(text, "[pound]   gate   func_ov102_02149078 -> 1 | level ", "the gate lets the hit through");
            c.contains(text, "[pound] RETURNED ", "the returned line");
            // The recoil values have 12 fraction bits: 0001e000 is 30.0, and ffff8000 is -8.0 as a
            // signed word.
            c.contains(text, "[pound]   after  block state 1  ch 0  recoil 0001e000/ffff8000\n", "the bumped block");
            // The positions in the text prove the order. A state printed as before but read after
            // the dispatch would already show the bump.
            c.expect(text.find("before") < text.find("gate") && text.find("gate") < text.find("RETURNED") &&
                         text.find("RETURNED") < text.find("after"),
                     "before, gate, dispatch, after");
            StderrCapture watch;
            // Ten frames pass with the block unchanged and must print nothing; the line count at
            // the end would reveal an extra line. That leaves 80 of the 90 frames.
            for (int frame = 1; frame <= 10; ++frame) pound_watch();
            if (k.deleted) {
                // Its destructor takes it off the actor list: no unique id finds it.
                block->~QuestionBlock();
                // The destructor is called by hand and the memory is not given back, so the watch
                // must notice the loss through the id lookup. It reports 80 frames left, the count
                // after ten frames, since the lost block ends the watch before frame 11 is
                // counted.
                for (int frame = 11; frame <= 100; ++frame) pound_watch();
                const std::string w = watch.text();
                c.contains(w, "[pound]   watch  block gone (80 frames left)\n", "the watch ends on a deleted block");
                c.expect(w.find("FINAL") == std::string::npos, "no final line for a block that is gone");
                return;
            }
            // Changing the state by hand between two watched frames fixes the frame of the report:
            // frame 11 sees it first and leaves 90 - 11 = 79.
            QuestionBlock_row::states::ChangeState(block, 2);  // the block's own end of the bump
            // The loop runs ten frames past the 90 of the watch, so the count of two lines also
            // shows that it stays silent after its final line.
            for (int frame = 11; frame <= 100; ++frame) pound_watch();
            const std::string w = watch.text();
            c.contains(w, "[pound]   watch  block state -> 2 (79 frames left)\n", "the state change in frame 11");
            c.contains(w, "[pound]   watch  FINAL block state 2\n", "the final state after 90 frames");
            c.eq(static_cast<int>(std::count(w.begin(), w.end(), '\n')), 2, "two watch lines in 100 frames");
        });
    }
}

}  // namespace

namespace {

// The level survey's first line names the Stage's current area as the shown
// one, and -1 before any area is entered. It walks the process lists, so it
// runs where no other case has left actors in them.
TEST(LevelSurvey, TheShownAreaIsTheStagesCurrentArea) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // The three areas cover the value before any area is entered, the first area, and a later
        // one, so a survey that printed a fixed number would fail.
        for (const s8 area : {s8(-1), s8(0), s8(2)}) {
            stage_words().currentArea = area;
            StdoutCapture out;
            level_survey_print();
            // The survey may leave its text in the stdio buffer, and the flush brings it out
            // before the capture is read.
            std::fflush(stdout);
            const std::string text = out.text();
            // A reverse search limited to position 0 succeeds just when the text starts with the
            // wanted words, so the area line has to be the first one.
            c.eq(text.rfind("[area] shown " + std::to_string(area) + ", showing:", 0), std::size_t(0),
                 "the shown area " + std::to_string(area) + " in:\n" + text);
        }
    });
}

// The survey's positions are those of the actors of the class registry's
// classes on the behaviour list. A scene on the list (the title a hand-over
// leaves there while the adventure's level boots) is no actor: the survey
// reads no position of it, which an actor's offset would find past the scene's
// end.
TEST(LevelSurvey, ItListsTheRegistrysActorsAndReadsNoSceneAsOne) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const ActorClassRow* row = actor_class_rows();
        c.expect(row && row->name[0], "the registry holds classes");
        if (!row || !row->name[0]) return;
        // An actor of the registry's first class at (3, 4, 5).
        auto* actor = static_cast<dActor_c*>(low_map(sizeof(dActor_c)));
        // The record is zeroed memory on which no constructor runs. The lines after it fill in the
        // class, the position and the owner through which the list node leads back to the object.
        std::memset(static_cast<void*>(actor), 0, sizeof(dActor_c));
        actor->profileId = row->id;
        // Positions carry 12 fraction bits, so 3 << 12 is 3.0 and is expected as a plain 3 in the
        // survey's line.
        actor->position = Vec3{3 << 12, 4 << 12, 5 << 12};
        actor->nodeA.owner = actor;
        // The title scene's process record, in a block of a scene's size.
        auto* scene = static_cast<fBase_c*>(low_map(sizeof(fBase_c)));
        std::memset(static_cast<void*>(scene), 0, sizeof(fBase_c));
        scene->profileId = 1;
        scene->nodeA.owner = scene;
        // The lists are set up before anything is appended, as this process has built no objects
        // that would have needed them.
        ProcessManager::SeatLists();
        ProcessList::Append(ProcessManager::BehaviorList(), &actor->nodeA);
        ProcessList::Append(ProcessManager::BehaviorList(), &scene->nodeA);
        StdoutCapture out;
        level_survey_print();
        std::fflush(stdout);
        const std::string text = out.text();
        // The scene must be counted on the list; without this check the single position line below
        // could come from a scene that was never reached.
        c.contains(text, "[lists] behaviour 2\n", "both processes are on the list");
        char line[64];
        std::snprintf(line, sizeof line, "[pos] %-17s (3,4,5)  [1]\n", row->name);
        c.contains(text, line, "the actor's position");
        // Counts every position line, not just the expected one, so a line printed for the scene
        // under any name would raise the count to 2.
        int lines = 0;
        for (std::size_t at = text.find("[pos] "); at != std::string::npos; at = text.find("[pos] ", at + 1)) ++lines;
        c.eq(lines, 1, "one class has actors on the list, and the scene is none:\n" + text);
    });
}

}  // namespace

// The debug spawn switch's report: every live actor of each asked id, or the
// line that there is none, up to the first item not followed by a comma.
TEST(SpawnReport, NamesEachLiveActorOfTheAskedIdsUpToTheItemThatEndsTheList) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // The case puts none of these on a list itself, yet the report has to find them, and it
        // has to give the two of class 288 in the order first, second.
        static dActor_c first, second, other;
        first.profileId = 288;
        // With 12 fraction bits these are 5, -3 and 16, and the second actor's 0x64000 is 100. The
        // report prints them as whole numbers.
        first.position = {0x5000, -0x3000, 0x10000};
        first.rotation[1] = 0x4000;
        first.actorFlags = 0x12;
        first.area = 2;
        second.profileId = 288;
        second.position = {0, 0x64000, 0};
        other.profileId = 178;
        // In the first list the text after 288 is passed over, 181 has no live actor, and 0x120 is
        // 288 again, so both coins are listed twice. The x after it is no comma and ends the list,
        // so the star of class 178 stays unnamed. A list that starts with no number reports
        // nothing.
        const std::vector<std::pair<const char*, std::string>> cases = {
            {"288:5@1,181,0x120 x,178",
             "[spawned] COIN             at (     5,    -3,    16) yaw 4000 flags 00000012 area 2\n"
             "[spawned] COIN             at (     0,   100,     0) yaw 0000 flags 00000000 area 0\n"
             "[spawned] FIZ_ZOT_BUDDY (id 181): no live instance\n"
             "[spawned] COIN             at (     5,    -3,    16) yaw 4000 flags 00000012 area 2\n"
             "[spawned] COIN             at (     0,   100,     0) yaw 0000 flags 00000000 area 0\n"},
            {"abc,178", ""},
            {"178@3", "[spawned] POWER_STAR       at (     0,     0,     0) yaw 0000 flags 00000000 area 0\n"},
        };
        for (const auto& [list, want] : cases) {
            // The switch is changed before each call within one process, so the report has to read
            // it anew and not keep the first value.
            env_set("VORNAX_SPAWN_ACTOR", list);
            StdoutCapture out;
            debug_spawn_report();
            c.eq(out.text(), want, list);
        }
        // With the switch removed the report must stay silent, although the three actors are still
        // alive.
        env_unset("VORNAX_SPAWN_ACTOR");
        StdoutCapture out;
        debug_spawn_report();
        c.eq(out.text(), std::string(), "without the switch");
    });
}
