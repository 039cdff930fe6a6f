// The fault quarantine: faulting and declining actors are frozen with their log
// line and their row in quarantine.log while the others keep running; classes
// are latched at their second fault; the fatal switch ends the process. Every
// case runs in a child of its own (signal handlers and the quarantine's state
// are process-wide).
#include <csignal>

#include "diag/faults/fault_hooks.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/quarantine.h"
#include "platform/env.h"
#include "tests/hosting/actors/actor_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

using namespace actor_fixture;

// One per named class, at file scope because the registry rows point to them.
SpawnInfo g_infos[8];
// Fills the rows' factory slot. The tests need the classes only for their names and build their
// actors themselves.
fBase_c* no_object() { return nullptr; }

// Names for the classes of these tests, through the registry.
void install_names() {
    static const u16 ids[] = {100, 101, 102, 103, 288, 289, 191, 104};
    static const char* const names[] = {"BAD_POINTER", "TRAPPER", "DEEP_DIVER", "DECLINER",
                                        "COIN",        "TREE",    "PLAYER",     "WALKER"};
    static ActorClassRow rows[9];
    for (int i = 0; i < 8; ++i) {
        g_infos[i].behaviorPriority = ids[i];  // the id the record says it is for
        rows[i] = {ids[i], names[i], &g_infos[i], no_object, nullptr};
    }
    // The install call takes no count, so this empty row marks the end of the table; the array
    // therefore needs one element more than there are names.
    rows[8] = {0, "", nullptr, nullptr, nullptr};
    // Keeps whatever the installation prints out of the test's output.
    StreamCapture quiet(stdout);
    actor_registry_install_rows(rows);
}

// A child's crash folder: TEMP names a folder of the test's own.
std::string crash_folder_in(const TempDir& dir) {
    // This changes the environment of the whole process, so a caller must run in a child. The
    // folder vanishes with the TempDir, which has to outlive the reading of the logs.
    env_set("TEMP", dir.path().c_str());
    return dir.path() + "/vornax-crashes";
}

// Puts four failing actors between two healthy ones, so the tree's step count proves that a frame
// goes on past each failure and not merely that the process survives.
TEST(Quarantine, ABadPointerATrapAStackOverflowAndADeclineAreFrozenAndTheRestRuns) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        const std::string folder = crash_folder_in(dir);
        fault_hooks_install();
        install_names();
        FakeActor coin, bad, trap, deep, decline, tree;
        coin.class_id = 288;
        bad.class_id = 100;
        bad.behaviour = Behaviour::BadPointer;
        trap.class_id = 101;
        trap.behaviour = Behaviour::Trap;
        deep.class_id = 102;
        deep.behaviour = Behaviour::StackOverflow;
        decline.class_id = 103;
        decline.behaviour = Behaviour::Decline;
        tree.class_id = 289;
        Loop loop;
        loop.actors = {&coin, &bad, &trap, &deep, &decline, &tree};
        StderrCapture err;
        run_frames(loop, 5);
        const std::string text = err.text();

        c.eq(coin.steps, 5, "the coin runs every frame");
        c.eq(tree.steps, 5, "the tree runs every frame");
        for (FakeActor* a : {&bad, &trap, &deep, &decline}) {
            // The step counts itself before it misbehaves, so 1 means the actor ran in the first
            // frame and was never entered again.
            c.eq(a->steps, 1, "a faulting actor is stepped once");
            c.expect(actor_is_quarantined(a), "frozen");
        }
        c.eq(quarantine_frozen_count(), 4u, "frozen actors");
        // One entry per actor in loop order: 0 means the step was entered, even if it then
        // faulted, and 1 means it was skipped. The first frame is therefore all zeros, and the
        // four failing actors turn to 1 from the second.
        const std::vector<int> first = {0, 0, 0, 0, 0, 0}, later = {0, 1, 1, 1, 1, 0};
        c.expect(loop.skipped.size() == 5 && loop.skipped[0] == first, "frame 1: every actor stepped");
        for (std::size_t f = 1; f < loop.skipped.size(); ++f)
            c.expect(loop.skipped[f] == later, "frame " + std::to_string(f + 1) + ": the frozen are skipped");

        // The entries stand in the order the actors fail within the frame, because entry i is
        // compared with row i of quarantine.log. A decline is logged with the same code as a bad
        // pointer, so only its extra message tells the two apart.
        struct Expect {
            FakeActor* actor;
            const char* name;
            const char* code;
        } expect[] = {{&bad, "BAD_POINTER", "c0000005"},
                      {&trap, "TRAPPER", "c000001d"},
                      {&deep, "DEEP_DIVER", "c00000fd"},
                      {&decline, "DECLINER", "c0000005"}};
        const std::vector<std::string> rows = read_lines(folder + "/quarantine.log");
        c.eq(rows.size(), 4u, "quarantine.log rows");
        for (std::size_t i = 0; i < 4; ++i) {
            const Expect& e = expect[i];
            const std::string id = std::to_string(e.actor->class_id);
            // Stops at the plus sign because the offset that follows depends on where the faulting
            // code lies in the build.
            const std::string line = "[quarantine] actor " + hex_pointer(e.actor) + " id " + id + " (" + e.name +
                                     ") faulted (code " + e.code + " +";
            c.contains(text, line, std::string(e.name) + ": the quarantine line");
            const std::regex row("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} level -1 actor " +
                                 hex_pointer(e.actor) + " id " + id + " \\(" + e.name + "\\) code " + e.code +
                                 " off \\+[0-9a-f]{8}");
            // The index is checked first so that a log with too few rows gives a failed check with
            // an empty text, not a read past the end of the vector.
            c.expect(i < rows.size() && std::regex_match(rows[i], row),
                     std::string(e.name) + ": log row [" + (i < rows.size() ? rows[i] : "") + "]");
        }
        c.contains(text, ") -- FROZEN, frame continues\n", "the line's end");
        c.contains(text, "  (quarantining actor: unhosted vtable slot 13 on id 7 TEST)\n", "the decline's line");
        // Each failing actor has a class of its own, so no class reaches the second fault that
        // would add this suffix.
        c.expect(text.find("rate-limited") == std::string::npos, "no class faulted twice");
        c.expect(text.find("[crash]") == std::string::npos, "nothing reached the crash handler");
    });
}

TEST(Quarantine, AFrozenActorLeavesAFullDumpWithTheReasonAndTheGuardsCode) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        const std::string folder = crash_folder_in(dir);
        fault_hooks_install();
        install_names();
        FakeActor bad;
        bad.class_id = 100;
        bad.behaviour = Behaviour::BadPointer;
        {
            StderrCapture quiet;
            // A bad pointer needs no guard page, so this step can run on the thread's own stack
            // without the fiber loop.
            process_call_guarded(step, &bad);
        }
        // quarantine.log lies in the same folder, so the dumps are picked out by their prefix.
        std::vector<std::string> dumps;
        for (const std::string& name : list_files(folder))
            if (name.rfind("crash-", 0) == 0) dumps.push_back(name);
        c.eq(dumps.size(), 1u, "one dump beside quarantine.log");
        // The code below reads dumps[0], which exists only if the count was right.
        if (dumps.size() != 1) return;
        std::string dump;
        // getline drops the line feed but keeps the carriage return, so adding the line feed back
        // restores the \r\n endings that the checks look for.
        for (const std::string& line : read_lines(folder + "/" + dumps[0])) dump += line + "\n";
        c.contains(dump, "vornax-decomp port crash dump\r\nreason    quarantine\r\n", "the reason");
        c.contains(dump, "\ncode      c0000005\r\n", "the guard's fault code");
        c.contains(dump, "\noffset    +", "the faulting instruction's offset");
        c.contains(dump, "\nstack (32 module return words)\r\n", "the stack of the faulting step");
    });
}

// Traces one class through its life: the first coin's fault freezes only that coin, the second
// coin's fault latches the class so that the healthy third coin is skipped, and a reset undoes
// both. The players are the exception: two of them fault in the first frame, yet the third keeps
// stepping.
TEST(Quarantine, AClassIsLatchedAtItsSecondFaultAndResetLetsItRunAgain) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        crash_folder_in(dir);
        fault_hooks_install();
        install_names();
        FakeActor a, b, d, player1, player2, player3;
        for (FakeActor* x : {&a, &b, &d}) x->class_id = 288;
        a.behaviour = Behaviour::BadPointer;
        for (FakeActor* x : {&player1, &player2, &player3}) x->class_id = 191;
        player1.behaviour = player2.behaviour = Behaviour::Trap;
        Loop loop;
        loop.actors = {&a, &b, &d, &player1, &player2, &player3};
        StderrCapture err;
        run_frames(loop, 2);
        c.eq(b.steps, 2, "another coin keeps running after the first coin's fault");
        // Changed between two runs so that the second coin faults in the third frame, before the
        // third coin's turn. That leaves b at 3 steps and d at 2.
        b.behaviour = Behaviour::Trap;
        run_frames(loop, 2);
        const std::string text = err.text();
        c.eq(b.steps, 3, "the second coin faults once");
        c.eq(d.steps, 2, "the third coin (stepped after the second) is skipped once the class is latched");
        c.eq(player3.steps, 4, "players are frozen but their class is never latched");
        const std::string latched = " (class latched off, rate-limited)\n";
        c.contains(text, "[quarantine] actor " + hex_pointer(&b) + " id 288 (COIN) faulted (code c000001d +", "second");
        std::size_t at = text.find("[quarantine] actor " + hex_pointer(&b));
        // The suffix ends in the line feed itself, so the comparison starts at the line feed's
        // index minus the length plus one. With 35 characters and a line feed at index 120 it
        // covers 86 to 120.
        c.expect(at != std::string::npos && text.compare(text.find('\n', at) - latched.size() + 1, latched.size(),
                                                         latched) == 0,
                 "the latching fault carries the suffix");
        std::size_t count = 0;
        for (std::size_t p = text.find("rate-limited"); p != std::string::npos; p = text.find("rate-limited", p + 1))
            ++count;
        // The second trapping player would add another suffix if its class were latched too, so a
        // count of 1 covers that exception as well.
        c.eq(count, 1u, "only the latching fault carries the suffix");

        // The fault counts have to restart along with the frozen list. The first coin still has
        // its bad pointer and faults again in the next frame, ahead of the others; were that taken
        // as a further fault of a counted class, b and d would be skipped.
        quarantine_reset();
        c.eq(quarantine_frozen_count(), 0u, "reset empties the frozen list");
        // Without this the second coin would trap again and latch the class before d's turn.
        b.behaviour = Behaviour::Good;
        run_frames(loop, 1);
        c.eq(d.steps, 3, "after the reset the latched class steps again");
        c.eq(b.steps, 4, "and the frozen coin too");
    });
}

// An actor's step can decline on behalf of another actor, and the quarantine must then go by the
// actor named in the call, not by the one whose step is running.
TEST(Quarantine, TheDecliningActorIsFrozenNotTheSteppedOne) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        crash_folder_in(dir);
        fault_hooks_install();
        install_names();
        FakeActor stepped, named;
        stepped.class_id = 104;
        stepped.behaviour = Behaviour::DeclineNamingOther;
        stepped.other = &named;
        named.class_id = 289;
        Loop loop;
        // The named actor comes after the one that declines, so it is frozen before its first turn
        // and its step count stays 0.
        loop.actors = {&stepped, &named};
        StderrCapture err;
        run_frames(loop, 2);
        const std::string text = err.text();
        // The fixture passes a null reason, for which the line reads "actor decline". The two
        // lines are matched as one string so that their order is checked too.
        c.contains(text, "  (quarantining actor: actor decline)\n[quarantine] actor " + hex_pointer(&named) +
                             " id 289 (TREE) faulted (code c0000005 +",
                   "the decline's line, then the named actor's");
        c.expect(actor_is_quarantined(&named) && !actor_is_quarantined(&stepped), "the named actor is frozen");
        c.eq(named.steps, 0, "the named actor is never stepped");
        c.eq(stepped.steps, 2, "the stepped actor goes on");
    });
}

TEST(Quarantine, AnUnreadableRecordIsFrozenAsId65535) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        const std::string folder = crash_folder_in(dir);
        fault_hooks_install();
        install_names();
        // An address in the unmapped first page. The step faults when it touches the step counter,
        // and the class id at +0x0C cannot be read either, so the report falls back to id 65535
        // and the name "?".
        void* unreadable = reinterpret_cast<void*>(std::uintptr_t{0x50});
        StderrCapture err;
        c.eq(process_call_guarded(step, unreadable), 0, "stepped (and faulted)");
        // The skip has to work from the address alone, since looking into the record again would
        // fault again.
        c.eq(process_call_guarded(step, unreadable), 1, "then skipped");
        c.contains(err.text(), "[quarantine] actor 0x50 id 65535 (?) faulted (code c0000005 +", "the line");
        const auto rows = read_lines(folder + "/quarantine.log");
        c.expect(rows.size() == 1 && rows[0].find(" actor 0x50 id 65535 (?) code c0000005 off +") != std::string::npos,
                 "the log row");
    });
}

TEST(Quarantine, AFullFrozenListStillReportsAndLatches) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        const std::string folder = crash_folder_in(dir);
        install_names();
        // Two more than the frozen list holds, so the last two actors are reported when there is
        // no room left for them.
        static FakeActor many[kQuarantineFrozenMost + 2];
        for (u32 i = 0; i < kQuarantineFrozenMost + 2; ++i) {
            // The indices 200 to 257 repeat the classes 0 to 57. The last two, 56 and 57, have
            // their second fault at indices 256 and 257, when the list is already full.
            many[i].class_id = static_cast<u16>(i % 200);  // classes 0..57 fault twice
            StderrCapture quiet;
            // Freezes directly with a made-up code and offset, so no real fault happens and no
            // fault hooks are needed.
            quarantine_freeze_actor(&many[i], 0xC0000005, 0x10);
        }
        c.eq(quarantine_frozen_count(), kQuarantineFrozenMost, "the list holds 256");
        // Its class, 56, has just had its second fault, so this also shows that the query answers
        // for the frozen list and not for latched classes.
        c.expect(!actor_is_quarantined(&many[kQuarantineFrozenMost]), "the 257th is not in the list");
        c.eq(read_lines(folder + "/quarantine.log").size(), std::size_t{kQuarantineFrozenMost + 2}, "every row");
        // A healthy actor that was never frozen itself, so a skip can only come from the latch on
        // its class.
        FakeActor again;
        again.class_id = 57;  // its second fault came after the list was full
        again.behaviour = Behaviour::Good;
        c.eq(process_call_guarded(step, &again), 1, "its class was latched by its second fault");
    });
}

TEST(Quarantine, WithTheFatalSwitchADeclineAbortsAndAFaultEndsTheProcess) {
    // In this style the death test's child runs the test binary afresh instead of continuing from
    // a fork, so it does not depend on threads of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto with_fatal = [](Behaviour b) {
        env_set("VORNAX_FAULTS_FATAL", "1");
        fault_hooks_install();
        install_names();
        FakeActor a;
        a.class_id = 103;
        a.behaviour = b;
        process_call_guarded(step, &a);
        // Reached only if the guarded step returns. The child then exits with status 0, which
        // fails the expected signal, so a quarantine that carried on despite the switch is caught.
        std::_Exit(0);
    };
    // The pattern is a regular expression, hence the escaped parentheses. A decline ends in
    // SIGABRT with its reason in the message, while the real fault below goes to the crash handler
    // as SIGSEGV.
    EXPECT_EXIT(with_fatal(Behaviour::Decline), testing::KilledBySignal(SIGABRT),
                "  \\(VORNAX_FAULTS_FATAL: unhosted vtable slot 13 on id 7 TEST -> hard abort\\)\n");
    EXPECT_EXIT(with_fatal(Behaviour::BadPointer), testing::KilledBySignal(SIGSEGV), "\\[crash\\] fatal signal SIGSEGV");
}

// With no guarded step running there is nothing to return to, so the decline cannot be turned into
// a skipped actor. Its message must still come out before the crash handler's line, so that the
// reason is not lost.
TEST(Quarantine, ADeclineOutsideAnyStepReachesTheCrashHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fault_hooks_install();
            actor_quarantine("outside");
        },
        testing::KilledBySignal(SIGSEGV), "  \\(quarantining actor: outside\\)\n\\[crash\\] fatal signal SIGSEGV");
}

}  // namespace
