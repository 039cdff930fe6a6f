// The versus entry's lobby wait over two consoles, each with its own lineup
// made by the lineup's factory: a console is ready only once the timer has
// run out and its lineup has placed the local runner, and the host lets every
// console go on only when every joined player is ready.
#include <cstring>

#include "hosting/seats/slots.h"
#include "src/fader/fader.h"
#include "src/framework/process_list.h"
#include "src/game_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "src/versus/vs_entry_scene.h"
#include "tests/src/versus/lineup/lineup_world.h"

namespace lobby_wait {

using namespace lineup;

constexpr u8 kReadyBit = 0x08, kGoBit = 0x20;

// One console: its player, its scene record and its lineup.
struct Console {
    int player;
    dScEntry_c* scene;
    UnknownVsEntry* lineup;
};

alignas(16) u8 g_records[2][sizeof(dScEntry_c)];

dScEntry_c* menu_record(int player) {
    auto* s = reinterpret_cast<dScEntry_c*>(g_records[player]);
    std::memset(s, 0, sizeof(dScEntry_c));
    s->profileId = kVsMenuScene;
    dScEntry_c_Construct(s);
    return s;
}

// Runs `body` as the console's local player, with its published flag bytes.
template <class F> void as(const Console& c, F&& body) {
    u32 n = 0;
    u8* published = game_flag_bytes(&n);
    u8* record = game_player_record(c.player);
    std::memcpy(published, record, n);
    local_player_index_set(c.player);
    body();
    std::memcpy(record, published, n);
    local_player_index_set(0);
}

// One frame: the child, then the host; each scene's step, then its lineup's.
void frame(Console* all, int count) {
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count; ++i) {
            if ((all[i].player == 0) != (pass == 1)) continue;
            as(all[i], [&] {
                dScEntry_c_Behavior(all[i].scene);
                slot_call<slot::Behavior>(all[i].lineup);
            });
        }
    List_UnlinkAll();
}

bool ready(int player) { return game_player_record(player)[0] & kReadyBit; }
bool go() { return game_player_record(0)[2] & kGoBit; }
bool walking(const UnknownVsEntry* e) {
    for (const VsRunner& r : e->runners)
        if (r.state != kRunnerIdle) return true;
    return false;
}

class LobbyWait : public LineupTest {
protected:
    void SetUp() override {
        LineupTest::SetUp();
        hold_files();
        for (int p = 0; p < 4; ++p) std::memset(game_player_record(p), 0, 4);
        u32 n = 0;
        u8* published = game_flag_bytes(&n);
        std::memset(published, 0, n);
        game_frame_step_word() = 1;
        fader_words().current = 0;
        saved = world().startX;
    }
    void TearDown() override {
        world().startX = saved;
        for (int p = 0; p < 4; ++p) std::memset(game_player_record(p), 0, 4);
        join(0);
        LineupTest::TearDown();
    }
    // The console's lineup made for the lobby as that console, and its scene
    // in the lobby wait.
    Console make_console(int player) {
        Console c{player, menu_record(player), nullptr};
        local_player_index_set(player);
        c.lineup = make(kVsLineupLobby);
        local_player_index_set(0);
        c.scene->lineup = c.lineup;
        as(c, [&] { VsChangeState(c.scene, &vs_state(kVsLobbyWait)); });
        return c;
    }
    std::array<s32, 20> saved{};
};

TEST_F(LobbyWait, ConsolesWhoseRunnersStandAreReadyWhenTheTimerEndsAndGoOnTogether) {
    join(2);
    Console all[2] = {make_console(1), make_console(0)};
    ASSERT_NE(all[0].lineup, nullptr);
    ASSERT_NE(all[1].lineup, nullptr);
    ASSERT_FALSE(walking(all[0].lineup));
    for (int f = 1; f < 180; ++f) {
        frame(all, 2);
        ASSERT_FALSE(ready(0) || ready(1)) << "frame " << f << ": the timer still runs";
    }
    frame(all, 2);
    EXPECT_TRUE(ready(1));
    EXPECT_TRUE(ready(0));
    // The host sees its own ready bit once published: its go a frame later.
    EXPECT_FALSE(go());
    frame(all, 2);
    EXPECT_TRUE(go()) << "every joined player ready: the host's go";
    EXPECT_EQ(all[0].lineup->markerShown, 1) << "the local runner waves under its marker";
    int f = 0;
    while (f < 20 && !(vs_state_of(all[0].scene) == kVsStageSelect && vs_state_of(all[1].scene) == kVsStageSelect)) {
        frame(all, 2);
        ++f;
    }
    EXPECT_LE(f, 7) << "both consoles reach the stage choice";
    EXPECT_FALSE(go()) << "the go is given back on the way";
}

// The child's lineup was made before the second player joined: its runners
// walk a long way to the new places, far longer than the timer.
TEST_F(LobbyWait, AConsoleWhoseRunnersStillWalkHoldsEveryoneUntilItsRunnerIsPlaced) {
    World& w = world();
    w.startX[2 * 4 + 0] = w.startXFew[0] - 1800 * 4096;
    w.startX[2 * 4 + 1] = w.startXFew[1] + 1800 * 4096;
    Console child = make_console(1);
    join(2);
    Console host = make_console(0);
    VsLineupFollowPlayers(child.lineup);
    ASSERT_TRUE(walking(child.lineup));
    ASSERT_FALSE(walking(host.lineup));
    Console all[2] = {child, host};
    int child_ready = -1, placed = -1;
    for (int f = 1; f <= 600 && child_ready < 0; ++f) {
        const bool was_walking = walking(child.lineup);
        frame(all, 2);
        if (placed < 0 && child.lineup->markerShown) placed = f;
        if (ready(1)) child_ready = f;
        if (f == 180) {
            EXPECT_TRUE(ready(0)) << "the host itself is ready when its timer ends";
            ASSERT_TRUE(walking(child.lineup)) << "the walk outlasts the timer";
        }
        if (child_ready < 0) EXPECT_FALSE(go()) << "frame " << f << ": the child is not ready yet";
        if (was_walking) EXPECT_FALSE(ready(1)) << "frame " << f << ": a runner was still walking";
    }
    ASSERT_GT(child_ready, 180);
    EXPECT_EQ(child_ready, placed) << "ready in the frame its lineup placed the runner";
    EXPECT_TRUE(go()) << "then the host lets everyone go on";
    for (int f = 0; f < 10; ++f) frame(all, 2);
    EXPECT_EQ(vs_state_of(child.scene), kVsStageSelect);
    EXPECT_EQ(vs_state_of(host.scene), kVsStageSelect);
}

}  // namespace lobby_wait
