// The demo course in a test program linked as vornax_synthetic is (the core,
// the stand-ins and the synthetic set's tables, so the program's own registry
// rows and level data): start-up runs the level road in a fresh process for a
// few frames, and afterwards every actor the course stood up finds the
// entrance's Player as its closest player, as each asks in its own behaviour
// step (the closest-player cache emptied first). No line the program prints
// names each actor's closest player, so the check reads the actors here.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "src/framework/actor.h"
#include "src/framework/process_create.h"
#include "src/player/player_table.h"
#include "tests/support/demo_level_in_process.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

// The demo cast's classes that stand in the level as actors: the Player, the
// coins, the red coin, the question block, the walking bomb, the power star and the
// rotating platform.
constexpr u16 kPlayer = 191;
const std::map<u16, int> kCast = {{kPlayer, 1}, {288, 5}, {289, 1}, {20, 1}, {206, 1}, {178, 1}, {29, 1}};

TEST(PlayerRoad, EveryActorOfTheDemoCourseFindsThePlayerAsItsClosestPlayer) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        const int code = play_demo_level_in_process(dir, 10);
        checks.eq(code, 0, "the level road ends on its frame budget");

        dActor_c* const player = static_cast<dActor_c*>(game_player_actor(0));
        checks.expect(player != nullptr && player->profileId == kPlayer, "the player table holds the Player");
        std::map<u16, int> seen;
        int actors = 0;
        for (dActor_c* a = dActor_c::NextInList(nullptr); a && actors < 4096; a = dActor_c::NextInList(a), ++actors) {
            ++seen[a->profileId];
            actor_closest_player_cache_clear();
            const Player* closest = a->ClosestPlayer();
            checks.expect(closest == reinterpret_cast<const Player*>(player),
                          "the closest player of class " + std::to_string(a->profileId) + " is the Player");
        }
        for (const auto& [id, count] : kCast)
            checks.eq(seen[id], count, "actors of class " + std::to_string(id) + " on the actor list");
    });
}

}  // namespace
