// The opening and message words start-up sets before the camera: with no
// cutscene script running the opening is marked seen and no script is
// pending, with one running both stay; the message lock is open and the
// player count is the versus count; a Player the host made starts in no
// state and, on the legacy boot, on no floor path.
#include <gtest/gtest.h>

#include <cstring>

#include "host/frame/selftest/selftest_services.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "src/cutscene/tarko_script.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/level/player_count.h"
#include "src/player/player.h"
#include "src/player/player_table.h"

namespace {

struct OpeningCase {
    const char* what;
    bool spawn, legacy, script_running;
    bool opening_seen;  // bit 7 set afterwards
    bool state_kept;
    s32 floor_path;
};

TEST(OpeningWords, StartUpSetsTheOpeningAndMessageWords) {
    const OpeningCase cases[] = {
        {"the legacy boot", false, true, false, true, false, 0xFF},
        {"a boot without spawn", false, false, false, true, false, 3},
        {"a spawned boot", true, false, false, true, true, 3},
        {"a spawned boot with a script running", true, false, true, false, true, 3},
    };
    env_unset("VORNAX_VS_PLAYERS");
    auto* player = static_cast<Player*>(low_alloc(sizeof(Player), 16));
    static u8 state_record[64];
    for (const OpeningCase& c : cases) {
        std::memset(static_cast<void*>(player), 0, sizeof(Player));
        player->mCurrentState = reinterpret_cast<Player::State*>(state_record);
        player->mFloorPath = 3;
        u8* flags2 = save_record_view().flags2;
        ASSERT_NE(flags2, nullptr);
        *flags2 = 0x01;
        cutscene_pending_word() = 0x0210AB00;
        data_0209d660() = 7;
        SetPlayerCount(4);
        opening_words_set(player, c.spawn, c.legacy, c.script_running);
        EXPECT_EQ(*flags2, c.opening_seen ? 0x81 : 0x01) << c.what;
        EXPECT_EQ(cutscene_pending_word(), c.opening_seen ? 0u : 0x0210AB00u) << c.what;
        EXPECT_EQ(data_0209d660(), 0u) << c.what;
        EXPECT_EQ(game_player_count(), 1) << c.what;
        EXPECT_EQ(game_player_count_copy(), 1) << c.what << ": the table's count byte too";
        EXPECT_TRUE(player_seat_active(0)) << c.what;
        EXPECT_FALSE(player_seat_active(1)) << c.what << ": the seats above the count stand aside";
        EXPECT_EQ(player->mCurrentState.get(), c.state_kept ? reinterpret_cast<Player::State*>(state_record) : nullptr)
            << c.what;
        EXPECT_EQ(player->mFloorPath, c.floor_path) << c.what;
    }
    cutscene_pending_word() = 0;
}

}  // namespace
