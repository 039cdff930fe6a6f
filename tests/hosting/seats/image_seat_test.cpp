// Image seats: a class table is the game's data under its key, at the place
// the data keeps it (so a world's own table comes first), and a world whose
// data has no table under the key stops with one line naming it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "hosting/seats/seat_services.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/image_tables.h"

namespace {

TEST(ImageSeat, TheTableIsTheOneTheGameDataKeepsUnderItsKey) {
    alignas(16) static u32 words[31];
    TestGameData data;
    data.bind("seats.default_actor", words);
    EXPECT_EQ(static_cast<void*>(&image_default_actor_table()), static_cast<void*>(words));
    image_default_actor_table().word[3] = 0x1234u;
    EXPECT_EQ(words[3], 0x1234u) << "the seat's words are the bound bytes";
}

TEST(ImageSeat, AWorldWithoutTheTableStopsWithItsKey) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unmount_image_tables();
            (void)image_dcapenemy_table();
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGABRT),
        "FATAL: the game's data has no class table under seats.dcapenemy; the class has nowhere to be seated\n");
}

}  // namespace
