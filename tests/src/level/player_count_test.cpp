// The player count a new game or a level sets: both count bytes, and each of
// the four seats active with its own slot number or inactive with none.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/level/player_count.h"

namespace {

struct SeatBytes {
    int writes = 0;
    u8 active = 0xEE, number = 0xEE;
};
std::array<SeatBytes, 6> g_seat_bytes;
int g_copy = -1;
constexpr u8 kUntouched = 0xEE;

}  // namespace

void game_player_count_copy_set(u8 count) { g_copy = count; }
void player_seat_bytes_set(int seat, u8 active, u8 slot_number) {
    ASSERT_GE(seat, 0);
    ASSERT_LT(seat, int(g_seat_bytes.size()));
    SeatBytes& s = g_seat_bytes[size_t(seat)];
    ++s.writes;
    s.active = active;
    s.number = slot_number;
}

namespace {

TEST(PlayerCount, SeatsBelowTheCountTakePartWithTheirOwnNumber) {
    struct Case {
        u8 n;
        std::array<u8, 4> active, number;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}, {255, 255, 255, 255}},
        {1, {1, 0, 0, 0}, {0, 255, 255, 255}},
        {2, {1, 1, 0, 0}, {0, 1, 255, 255}},
        {3, {1, 1, 1, 0}, {0, 1, 2, 255}},
        {4, {1, 1, 1, 1}, {0, 1, 2, 3}},
        {9, {1, 1, 1, 1}, {0, 1, 2, 3}},  // only four seats exist
    };
    const u8 before = game_player_count();
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.n));
        g_seat_bytes = {};
        g_copy = -1;
        SetPlayerCount(k.n);
        EXPECT_EQ(game_player_count(), k.n);
        EXPECT_EQ(g_copy, k.n) << "both count bytes";
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(g_seat_bytes[size_t(seat)].writes, 1) << "seat " << seat;
            EXPECT_EQ(g_seat_bytes[size_t(seat)].active, k.active[size_t(seat)]) << "seat " << seat;
            EXPECT_EQ(g_seat_bytes[size_t(seat)].number, k.number[size_t(seat)]) << "seat " << seat;
        }
        EXPECT_EQ(g_seat_bytes[4].writes, 0) << "nothing past the fourth seat";
        EXPECT_EQ(g_seat_bytes[5].writes, 0);
    }
    game_player_count_set(before);
}

TEST(PlayerCount, APlayersFirstRecordByteAndTheLocalPlayersSaveCopy) {
    struct Case {
        int player;
        bool local;
    };
    const int local = GetLocalPlayerIndex();
    const Case cases[] = {
        {local, true},
        {(local + 1) % 4, false},
        {4, false},  // no record: nothing written
        {-1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.player);
        for (int p = 0; p < 4; ++p) std::memset(PlayerTable_GameRecord(p), 0x11, kPlayerGameRecordBytes);
        save_player_byte_copy_set(kUntouched);
        SetPlayerByte(k.player, 0x5A);
        for (int p = 0; p < 4; ++p) {
            const u8* r = PlayerTable_GameRecord(p);
            EXPECT_EQ(r[0], p == k.player ? 0x5A : 0x11) << "player " << p;
            EXPECT_EQ(r[1], 0x11) << "only the first byte";
        }
        EXPECT_EQ(save_player_byte_copy(), k.local ? 0x5A : kUntouched);
    }
}

}  // namespace
