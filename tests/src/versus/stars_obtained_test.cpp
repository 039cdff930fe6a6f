// The versus star total: the band bytes of the players taking part, summed
// as a byte, never further than the band's four players.
#include <gtest/gtest.h>

#include <cstring>

#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/save/save_data_services.h"
#include "src/versus/versus_services.h"

namespace {

TEST(StarsObtained, SumsTheBandBytesOfThePlayersTakingPartAsAWrappingByte) {
    struct Case {
        const char* name;
        u8 players;
        u8 band[6];
        u8 want;
    };
    const Case cases[] = {
        {"no player", 0, {5, 5, 5, 5, 0, 0}, 0},
        {"one player", 1, {3, 9, 9, 9, 0, 0}, 3},
        {"three players", 3, {1, 2, 4, 8, 0, 0}, 7},
        {"four players, wrapping", 4, {100, 100, 100, 100, 0, 0}, 144},
        {"a count past the band reads four", 6, {1, 1, 1, 1, 50, 50}, 4},
    };
    u8* band = game_vs_star_counts();
    ASSERT_NE(band, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(band, c.band, sizeof c.band);
        game_player_count_set(c.players);
        EXPECT_EQ(NumVsStarsObtained(), c.want);
    }
    std::memset(band, 0, sizeof(Case::band));
    game_player_count_set(1);
}

}  // namespace
