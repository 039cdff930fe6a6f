// The level's temporary actors: every actor whose unique id one of the Stage's
// two id tables holds is marked for destruction and its word emptied; a word
// whose actor is gone is emptied too; other actors stay; the player's music
// byte is cleared.
#include <gtest/gtest.h>

#include <cstring>

#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "src/twod/vram_banks.h"
#include "tests/support/actor_tree.h"

namespace {

constexpr u16 kProfile = 77;

void put_id(int word, u32 id) { std::memcpy(stage_words().tempActorSlots + 4 * word, &id, 4); }
u32 id_at(int word) {
    u32 id;
    std::memcpy(&id, stage_words().tempActorSlots + 4 * word, 4);
    return id;
}

TEST(TemporaryActors, TheActorsOfBothTablesAreDestroyedAndTheirWordsEmptied) {
    actor_tree::Tree tree;
    tree.start({kProfile});
    fBase_c* first = Actor::Spawn(kProfile, 0, nullptr, nullptr, 0, 0xFFFF);
    fBase_c* last = Actor::Spawn(kProfile, 0, nullptr, nullptr, 0, 0xFFFF);
    fBase_c* kept = Actor::Spawn(kProfile, 0, nullptr, nullptr, 0, 0xFFFF);
    ASSERT_TRUE(first && last && kept);
    std::memset(stage_words().tempActorSlots, 0, sizeof stage_words().tempActorSlots);
    put_id(0, first->serialId);       // the first table's first word
    put_id(11, last->serialId);       // the second table's last word
    put_id(6, 0xFFFFF0u);             // an actor already gone
    Sound::player_music_byte() = 3;

    ClearTemporaryActors();

    EXPECT_NE(first->shouldBeKilled, 0);
    EXPECT_NE(last->shouldBeKilled, 0);
    EXPECT_EQ(kept->shouldBeKilled, 0);
    for (int word = 0; word < 12; ++word) EXPECT_EQ(id_at(word), 0u) << word;
    EXPECT_EQ(Sound::player_music_byte(), 0);
    tree.stop();
}

}  // namespace
