// The player count a new game or a level sets: both count bytes, and each of
// the four seats active with its own slot number or inactive with none.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/level/player_count.h"
#include "src/player/player_table.h"

namespace {

// Differs from every value the cases below expect: the counts 0 to 4 and 9, the slot numbers 0 to
// 3 and 255, and the record bytes 0x11 and 0x5A. A byte that a setter skipped therefore can't pass
// for one it wrote.
constexpr u8 kUntouched = 0xEE;

// Every seat byte and the table's count byte set to a value no case writes.
void mark_seats() {
    game_player_count_copy_set(kUntouched);
    for (int seat = 0; seat < 4; ++seat) player_seat_bytes_set(seat, kUntouched, kUntouched);
}

TEST(PlayerCount, SeatsBelowTheCountTakePartWithTheirOwnNumber) {
    struct Case {
        u8 n;
        std::array<u8, 4> active, number;
    };
    // With n = 2, seats 0 and 1 are active with numbers 0 and 1, and seats 2 and 3 are inactive
    // with 255. With n = 9 the seats come out as for 4, yet both count bytes must still read 9.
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
        // Marked anew for each case, or the seats left by the case before could satisfy this one.
        mark_seats();
        SetPlayerCount(k.n);
        EXPECT_EQ(game_player_count(), k.n);
        EXPECT_EQ(game_player_count_copy(), k.n) << "both count bytes";
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(player_seat_active(seat), k.active[size_t(seat)] != 0) << "seat " << seat;
            EXPECT_EQ(player_seat_slot_number(seat), k.number[size_t(seat)]) << "seat " << seat;
        }
        EXPECT_FALSE(player_seat_active(4)) << "nothing past the fourth seat";
        EXPECT_EQ(player_seat_slot_number(4), kNoSeatSlot);
    }
    SetPlayerCount(before);
}

TEST(PlayerCount, ASeatOutsideTheTableIsRefused) {
    SetPlayerCount(2);
    // The indices just outside either end of the table, and one well past it.
    for (const int seat : {-1, 4, 16}) {
        SCOPED_TRACE(seat);
        testing::internal::CaptureStderr();
        player_seat_bytes_set(seat, 1, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("outside the table's 4 seats"), std::string::npos) << err;
        EXPECT_FALSE(player_seat_active(seat));
    }
    // The refused calls passed 1 and 0, so a write that strayed into seat 2 or 3 would show here
    // as an active seat.
    for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(player_seat_active(seat), seat < 2) << "seat " << seat;
    SetPlayerCount(1);
}

TEST(PlayerCount, APlayersFirstRecordByteAndTheLocalPlayersSaveCopy) {
    struct Case {
        int player;
        bool local;
    };
    const int local = GetLocalPlayerIndex();
    // The modulo keeps the other player within 0 to 3: local player 3 gives player 0.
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
            // For players 4 and -1 no p matches, so all four records must keep 0x11.
            EXPECT_EQ(r[0], p == k.player ? 0x5A : 0x11) << "player " << p;
            EXPECT_EQ(r[1], 0x11) << "only the first byte";
        }
        EXPECT_EQ(save_player_byte_copy(), k.local ? 0x5A : kUntouched);
    }
}

}  // namespace
