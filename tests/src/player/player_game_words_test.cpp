// The game's words beside the Player and the level set-ups' player slots: they
// lie in the console image (so a savestate carries them), start as the game's
// data starts them, and refuse a player or a byte past their tables.
#include <gtest/gtest.h>

#include "qvo/backup/backup_services.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/level/player_count.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"
#include "src/player/player_table.h"
#include "src/save/save_data_services.h"
#include "src/scenes/scenes_services.h"
#include "tests/support/fresh_process.h"

// Only the addresses of these two symbols matter: they bracket the block of memory that counts as
// the console image. Declaring them as arrays lets the bare names stand for those addresses.
extern "C" u8 vornax_qvstate_begin[];
extern "C" u8 vornax_qvstate_end[];

namespace {

// The range is half open: a byte at the begin symbol is inside, one at the end symbol is already
// outside.
bool in_image(const void* p) {
    const u8* b = static_cast<const u8*>(p);
    return b >= vornax_qvstate_begin && b < vornax_qvstate_end;
}

TEST(PlayerGameWords, TheWordsLieInTheConsoleImage) {
    // Where a word has one entry per player or byte, an upper index is taken on purpose. Health 3
    // and look byte 1 are the last their tables hold, so the far end of each is shown to lie in
    // the image too.
    const struct {
        const char* what;
        const void* home;
    } words[] = {
        {"health of player 3", game_player_health(3)},
        {"notice byte", game_notice_byte()},
        {"ledge-hang request", game_ledge_hang_request()},
        {"carried Dinnet byte", game_carried_dinnet_byte()},
        {"queued swap", game_queued_swap()},
        {"character entry of player 2", game_player_character_entry(2)},
        {"shared water height", game_shared_water_height()},
        {"spin-test word", game_spin_test_word()},
        {"slide-jump word", game_slide_jump_word()},
        {"second flag word", game_second_flag_word_ref()},
        {"look-entry byte", game_look_byte(1)},
    };
    for (const auto& w : words) {
        // A null home ends the test here, so it is reported as missing rather than as lying
        // outside the image.
        ASSERT_NE(w.home, nullptr) << w.what;
        EXPECT_TRUE(in_image(w.home)) << w.what;
    }
}

TEST(PlayerGameWords, TheyStartAsTheGamesDataStartsThem) {
    // Other tests in this program write some of these words, the local player index and the versus
    // choices among them, so their starting values can only be read in a process where none of
    // that has run.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.eq(int(*game_queued_swap()), -1, "no swap is queued");
        c.eq(int(game_level_left()), -1, "no level was left");
        c.eq(int(game_player_count()), 1, "one player takes part");
        c.eq(GetLocalPlayerIndex(), 0, "this console is player 0");
        c.eq(int(*game_player_health(0)), 0, "health starts empty; the level fills it");
        c.eq(int(game_entry_reason()), 0, "no entry reason");
        // Zero is also the answer for a player outside the table, so it cannot tell "no choice
        // yet" from "no such player".
        c.eq(int(PlayerTable_VersusCharacter(1)), 0, "no versus choice");
        c.eq(int(game_player_count_copy()), 1, "the table counts one player too");
        c.expect(player_seat_active(0), "seat 0 takes part");
        c.eq(int(player_seat_slot_number(0)), 0, "with slot number 0");
        for (int seat = 1; seat < 4; ++seat) {
            c.expect(!player_seat_active(seat), "the other seats stand aside");
            // An empty seat's slot number reads as 255, not as the -1 that marks an empty swap or
            // level word, so a test for a negative number would miss it.
            c.eq(int(player_seat_slot_number(seat)), 255, "with no slot");
        }
    });
}

TEST(PlayerGameWords, APlayerOrByteOutsideTheTablesHasNoWord) {
    // Each index is just outside its table: four players for health and characters, two look
    // bytes, sixteen warp bytes.
    const struct {
        const char* what;
        const void* home;
    } none[] = {
        {"health of player -1", game_player_health(-1)},
        {"health of player 4", game_player_health(4)},
        {"character entry of player 4", game_player_character_entry(4)},
        {"look byte 2", game_look_byte(2)},
        {"look byte -1", game_look_byte(-1)},
        {"warp byte of player 16", game_player_warp_byte(16)},
        {"warp byte of player -1", game_player_warp_byte(-1)},
    };
    for (const auto& w : none) EXPECT_EQ(w.home, nullptr) << w.what;
    // Getters that return a value instead of an address have no null to give, so they answer false
    // or 0.
    EXPECT_FALSE(player_slot_block_models_flag(4));
    EXPECT_FALSE(game_last_change_dinnet_to_pello(nullptr));
    EXPECT_EQ(PlayerTable_VersusCharacter(4), 0);
    PlayerTable_SetVersusCharacter(4, 3);  // nowhere to write: nothing changes
    EXPECT_EQ(PlayerTable_VersusCharacter(4), 0);
    // The four valid players do have a home, so the nulls above come from the range and not from a
    // table that was never there.
    for (int n = 0; n < 4; ++n) EXPECT_NE(game_player_health(n), nullptr) << n;
}

TEST(PlayerGameWords, TheWarpByteIsTheFirstByteOfThePlayersFlagRecord) {
    for (int player : {0, 5, 15}) {
        u8* record = game_player_record(player);
        // Without this check two null answers would compare equal and pass.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(game_player_warp_byte(player), record) << player;
    }
}

TEST(PlayerGameWords, APlayersCharacterGoesIntoTheTableAndTheLocalPlayersIntoTheSaveRecord) {
    u8* record = reinterpret_cast<u8*>(data_0209caa0());
    const int local = GetLocalPlayerIndex();
    // Player 2 is made local because 0 is the starting value: code that took player 0 for the
    // local one would fail the first case.
    local_player_index_set(2);
    const struct {
        const char* what;
        int player, character;
        bool local;
    } cases[] = {
        {"another player", 0, 1, false},
        {"the local player", 2, 3, true},
        {"the last player", 3, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 0xEE is no character used here, so a byte still holding it was not written. Player 2
        // given character 3 must turn byte 66 into 3, while player 3 given character 2 must leave
        // it at 0xEE.
        record[66] = 0xEE;
        *game_player_character_entry(c.player) = 0xEE;
        SetPlayerCharacter(c.player, c.character);
        EXPECT_EQ(*game_player_character_entry(c.player), c.character);
        EXPECT_EQ(player_seat_character(c.player), c.character) << "the entrance spawns the seat with it";
        EXPECT_EQ(record[66], c.local ? c.character : 0xEE) << "byte +66 of the current record";
    }
    // A player outside the table has no entry: nothing is written.
    record[66] = 0xEE;
    // Player 15 has a flag record and a warp byte but no character entry; the two tables differ in
    // length.
    for (const int player : {-1, 4, 15}) SetPlayerCharacter(player, 1);
    EXPECT_EQ(record[66], 0xEE);
    // The words are shared by the whole process, so the entries, the record byte and the local
    // index are put back for later tests.
    for (int p = 0; p < 4; ++p) *game_player_character_entry(p) = 0;
    record[66] = 0;
    local_player_index_set(local);
}

TEST(PlayerGameWords, TheFlagsSetAndClear) {
    game_star_message_flag_set(true);
    EXPECT_TRUE(game_star_message_flag());
    game_star_message_flag_set(false);
    EXPECT_FALSE(game_star_message_flag());
    PlayerTable_SetVersusCharacter(2, 3);
    EXPECT_EQ(PlayerTable_VersusCharacter(2), 3);
    // Back to 0, the value the table starts with.
    PlayerTable_SetVersusCharacter(2, 0);
    const int local = GetLocalPlayerIndex();
    local_player_index_set(3);
    EXPECT_EQ(GetLocalPlayerIndex(), 3);
    local_player_index_set(local);
}

}  // namespace
