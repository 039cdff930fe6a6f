// The state hosting as the seated cells reach it: owner sync (a remote Main
// only animates, while a change of state still runs Cleanup and Init), the
// unhosted count and the trace levels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qvo/io/io.h"
#include "src/player/player.h"
#include "src/player/player_hook_state.h"
#include "src/player/player_services.h"
#include "src/player/player_state_hosting.h"
#include "tests/src/player/unhosted_states.h"
#include "tests/support/fresh_process.h"

namespace {

PlayerState* S(PlayerStateId id) { return player_state_object_by_index(id); }

struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
PlayerBlock g_block;
ModelAnim g_body;

// A Player in a fresh process (whose states the program's environment has
// filled and seated); its body animation counts frames. The console's ranges
// are there, which the sound library reads when a state's sound starts it.
Player* fresh_player() {
    if (!io_init()) ADD_FAILURE() << "the console's ranges";
    std::memset(&g_block, 0, sizeof g_block);
    Player* p = new (&g_block) Player();
    g_body.ModelAnim::Construct();
    g_body.anim.count_mode = 100u << 12;
    g_body.anim.speed = 4096;
    p->mBodyModels[0] = &g_body;
    return p;
}

TEST(PlayerStateHosting, ARemoteMainOnlyAnimatesButAChangeStillRunsCleanupAndInit) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        setenv("VORNAX_OWNER_SYNC", "1", 1);
        // Cells without host bodies: the dispatcher's lines show which cells
        // ran (a state with none, and one whose Init has none).
        const PlayerStateId a = unhosted_state(StateCells::kAllThree);
        const PlayerStateId b = unhosted_init_state({a});
        c.eq(a != PlayerStateId(0xFFFF) && b != PlayerStateId(0xFFFF), true, "unhosted cells to watch");
        Player* p = fresh_player();
        p->mPlayerNo = 1;  // this console is player 0
        p->mCurrentState = S(a);
        {
            StderrCapture err;
            c.eq(state_call(p, S(a)->main), 1, "the wrapper's answer");
            c.eq(err.text(), std::string(), "the Main is not run");
        }
        c.eq(g_body.anim.frame, 4096, "the body animation advanced one frame");
        {
            StderrCapture err;
            c.eq(p->ChangeState(b), 1, "the change");
            c.eq(err.text(), unhosted_line(kPlayerStateRomCells[a][2]) + unhosted_line(kPlayerStateRomCells[b][0]),
                 "the old state's Cleanup and the new state's Init run");
        }
        {
            // Only the current state's Main is held: another state's Main runs.
            StderrCapture err;
            state_call(p, S(a)->main);
            c.eq(err.text(), unhosted_line(kPlayerStateRomCells[a][1]), "another Main");
        }
        p->mPlayerNo = 0;
        p->mCurrentState = S(a);
        const u32 before = unhosted_slot_calls();
        {
            StderrCapture err;
            state_call(p, S(a)->main);
            c.eq(err.text(), unhosted_line(kPlayerStateRomCells[a][1]), "the local Main runs");
        }
        c.eq(unhosted_slot_calls(), before + 1, "counted");
        c.eq(g_body.anim.frame, 4096, "and does not animate by itself");
    });
}

TEST(PlayerStateHosting, WithoutOwnerSyncEveryMainRuns) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        unsetenv("VORNAX_OWNER_SYNC");
        const PlayerStateId a = unhosted_state(StateCells::kInitAndMain);
        Player* p = fresh_player();
        p->mPlayerNo = 1;
        p->mCurrentState = S(a);
        StderrCapture err;
        state_call(p, S(a)->main);
        c.eq(err.text(), unhosted_line(kPlayerStateRomCells[a][1]), "the remote Main runs");
        c.eq(g_body.anim.frame, 0, "no animation step");
    });
}

TEST(PlayerStateHosting, TraceLevelOneNamesSixtyFourAddressesOnceAndTheRestEveryTime) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        setenv("VORNAX_TRACE_STATE", "1", 1);
        Player* p = fresh_player();
        // Addresses without host bodies (none of the table's: more of those get
        // bodies with every group), so that no body's state change traces
        // addresses of its own between them.
        std::vector<u32> addresses;
        for (u32 a = 0x02000000; addresses.size() < 65; a += 4)
            if (!player_state_body(a)) addresses.push_back(a);
        c.eq(addresses.size(), size_t(65), "65 unhosted addresses");
        StdoutCapture out;
        for (int round = 0; round < 2; ++round)
            for (u32 a : addresses) {
                StderrCapture quiet;
                player_state_dispatch(p, a);
            }
        std::string want;
        for (u32 a : addresses) {
            char line[32];
            std::snprintf(line, sizeof line, "  [state] 0x%08x\n", a);
            want += line;
        }
        char last[32];
        std::snprintf(last, sizeof last, "  [state] 0x%08x\n", addresses[64]);
        want += last;
        std::fflush(stdout);
        c.eq(out.text(), want, "the first 64 once, the 65th twice");
    });
}

TEST(PlayerStateHosting, TraceLevelsTwoAndThree) {
    struct Case {
        const char* level;
        bool enter_line;
    };
    for (const Case k : {Case{"2", false}, Case{"3", true}, Case{"0", false}}) {
        SCOPED_TRACE(k.level);
        EXPECT_IN_FRESH_PROCESS([k](Checks& c) {
            setenv("VORNAX_TRACE_STATE", k.level, 1);
            Player* p = fresh_player();
            p->position.y = 10 * 4096 + 2048;
            p->mStep = 3;
            const u32 entry = kPlayerSubSteps_entry[2];
            const u32 other = kPlayerStateRomCells[unhosted_state(StateCells::kInitAndMain)][1];
            StdoutCapture out;
            StderrCapture err;
            player_state_dispatch(p, entry);
            player_state_dispatch(p, entry);
            player_state_dispatch(p, other);
            std::fflush(stdout);
            char line[64];
            std::string want;
            if (std::string(k.level) == "0") {
                // A value whose number is 0 is level 1: each address once.
                std::snprintf(line, sizeof line, "  [state] 0x%08x\n", entry);
                want = line;
                std::snprintf(line, sizeof line, "  [state] 0x%08x\n", other);
                want += line;
            } else {
                std::snprintf(line, sizeof line, "  [state] 0x%08x y=10.5\n", entry);
                want = line;
                std::snprintf(line, sizeof line, "  [state] 0x%08x y=10.5\n", other);
                want += line;
            }
            c.eq(out.text(), want, "the state lines");
            const bool entered = err.text().find("  [enter] fn=") != std::string::npos;
            c.eq(entered, k.enter_line, "the entry sub-step line");
            if (k.enter_line) c.contains(err.text(), " mode=3 step=0 ", "the entry line's fields");
        });
    }
}

}  // namespace
