// What the Stage reads of a Player: the flight form, and whether it stands at
// its start, which the versus countdown counts over the player table.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "src/player/player.h"
#include "src/player/player_table.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

namespace {

struct alignas(8) Block {
    u8 bytes[kPlayerBlockBytes];
};
Block g_blocks[3];

// Zeroes the storage first, so fields the constructor leaves alone start at 0. The caller destroys
// the Player by hand.
Player* fresh(int n) {
    std::memset(&g_blocks[n], 0, sizeof g_blocks[n]);
    return new (&g_blocks[n]) Player();
}

TEST(PlayerStageReads, TheFlightFormByte) {
    Player* p = fresh(0);
    // Any nonzero byte counts as the form, up to 0xFF. The stored copy gets the opposite truth, so
    // reading the wrong field fails on each pass.
    for (const u8 form : {u8(0), u8(1), u8(2), u8(0xFF)}) {
        p->mFlightForm = form;
        p->mStoredFlightForm = form ? 0 : 1;  // the drawing's copy is not what is asked
        EXPECT_EQ(player_flight_form(p), form != 0) << int(form);
    }
    p->~Player();
}

TEST(PlayerStageReads, TheCountdownCountsThePlayersWhoseEntranceFinished) {
    // standing is the expected total: with count 2 and done {1, 1, 1} the third player is skipped,
    // which gives 2.
    const struct {
        const char* what;
        u8 count;
        u8 done[3];
        int standing;
    } cases[] = {
        {"nobody has finished", 3, {0, 0, 0}, 0},
        {"one of three", 3, {0, 1, 0}, 1},
        {"all three", 3, {1, 1, 1}, 3},
        {"a player past the match's count is not asked", 2, {1, 1, 1}, 2},
    };
    const u8 saved = stage_words().playerCount;
    Player* players[3];
    for (int n = 0; n < 3; ++n) players[n] = fresh(n);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage_words().playerCount = c.count;
        for (int n = 0; n < 3; ++n) {
            players[n]->mEntranceDone = c.done[n];
            game_player_actor_set(n, players[n]);
            // Asked of one Player directly, the answer does not depend on the match's count; only
            // the total below stops there.
            EXPECT_EQ(player_at_start_position(players[n]), c.done[n] != 0);
        }
        EXPECT_EQ(stage_players_at_start(), c.standing);
    }
    // The table lets go of each Player before it is destroyed, or it would keep a dangling pointer
    // for later tests.
    for (int n = 0; n < 3; ++n) {
        game_player_actor_set(n, nullptr);
        players[n]->~Player();
    }
    stage_words().playerCount = saved;
}

}  // namespace
