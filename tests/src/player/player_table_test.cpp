// The player table in the console image: a slot keeps the actor recorded in
// it as the table's 32-bit word, null empties it, and a slot outside the
// sixteen is refused with one line and changes no word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hosting/p32.h"
#include "src/player/player_table.h"

namespace {

// Actors of the test live in the program's image, as the game's do.
u8 g_actors[3][16];

TEST(PlayerTable, ASlotKeepsItsActorAsTheTablesWord) {
    const struct {
        const char* name;
        int slot;
        void* actor;
    } rows[] = {
        {"the first slot", 0, g_actors[0]},
        {"a middle slot", 3, g_actors[1]},
        {"the last slot", kPlayerTableSlots - 1, g_actors[2]},
        {"emptied", 3, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        game_player_actor_set(r.slot, r.actor);
        EXPECT_EQ(game_player_actor(r.slot), r.actor);
        EXPECT_EQ(data_0209f394()[r.slot], p32_narrow(r.actor));
    }
    for (int slot = 0; slot < kPlayerTableSlots; ++slot) game_player_actor_set(slot, nullptr);
}

TEST(PlayerTable, ASlotOutsideTheTableIsRefusedWithOneLine) {
    for (int slot = 0; slot < kPlayerTableSlots; ++slot) game_player_actor_set(slot, g_actors[0]);
    u32 before[kPlayerTableSlots];
    std::memcpy(before, data_0209f394(), sizeof before);
    for (int slot : {-1, kPlayerTableSlots, 1000}) {
        SCOPED_TRACE(slot);
        testing::internal::CaptureStderr();
        game_player_actor_set(slot, g_actors[1]);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "[player-table] slot " + std::to_string(slot) +
                           " is outside the table's 16 slots -- not recorded\n");
        EXPECT_EQ(game_player_actor(slot), nullptr);
        EXPECT_EQ(std::memcmp(before, data_0209f394(), sizeof before), 0);
    }
    for (int slot = 0; slot < kPlayerTableSlots; ++slot) game_player_actor_set(slot, nullptr);
}

TEST(PlayerTable, TheCurrentCharacterByteKeepsWhatIsSet) {
    const u8 saved = game_current_character_byte();
    for (u8 character : {u8(0), u8(1), u8(2), u8(3)}) {
        game_current_character_byte_set(character);
        EXPECT_EQ(game_current_character_byte(), character);
    }
    game_current_character_byte_set(saved);
}

}  // namespace
