// The world the enemy-base tests stand on: a game heap, a scene, and the
// actor registry with the classes the bases spawn (coins, reward actors, the
// power star, the one-up logo, the CAP class itself and a cap enemy of their
// own), each counting what it
// made; a synthetic cartridge with three cap models; small synthetic tables
// bound under the cartridge's keys (enemy_world.cpp).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "src/actors/enemy/cap_enemy.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor.h"
#include "src/framework/bg_actor.h"
#include "src/framework/process_create.h"
#include "src/framework/scene.h"
#include "hosting/states/state_member_fn.h"

struct Player;

namespace enemy_world {

inline constexpr fx32 kWhole = 4096;

// Synthetic actor ids (the star and the CAP keep the game's own).
inline constexpr u16 kCoinIds[3] = {420, 421, 422};
inline constexpr u16 kRewardIds[3] = {430, 431, 432};
inline constexpr u16 kCapEnemyId = 440;
inline constexpr u16 kOneUpLogoId = 331;
inline constexpr u16 kRewardValues[3] = {1, 3, 10};
inline constexpr u16 kSpeedValues[4] = {100, 150, 50, 120};

// What the registered factories made, in order: {id, actor}.
struct Made {
    u16 id;
    dActor_c* actor;
};
std::vector<Made>& made();
int made_count(u16 id);

// A slot of the game's player table (what game_player_actor answers):
// assigning an actor records it there, null empties the slot.
struct PlayerSeat {
    int slot;
    PlayerSeat& operator=(dActor_c* actor);
};
PlayerSeat player_seat(int i);
// The cap files bound as the cap model table (seven; entries 0-2 name the
// cart's cap models, the others one more model).
SharedFilePtr* cap_files();
// The two shared enemy files bound as their table (obj/other.bmd,
// obj/cap0.bmd), the save data's cannon word.
SharedFilePtr* common_files();
u32& cannon_word();
// The level's kill height (each SetUp puts the lowest: none).
fx32& kill_height();
// Whether the coin rows (288-290) create the coin class itself (false: a
// counted plain actor).
bool& real_coins();
// Whether the mushroom rows (276, 277) create the mushroom class itself.
bool& real_mushrooms();
// Whether the FIZ_ZOT row (206) creates the walking bomb class itself.
bool& real_bombs();
// Whether the shell row (285) creates the shell class itself.
bool& real_shells();
// Whether the power flower (306) and the endless-stairs zone (351) rows create
// the classes themselves.
bool& real_flowers();
// Whether the wing feather row (345) creates the feather class itself.
bool& real_feathers();
// A player record (zeroed, actor 191 with this serial id) put at the end of
// the actor list, so that a touch's owner id finds it, and made the closest
// player of every actor.
void list_player(Player* player, u32 serial);
// Binds the synthetic tables under their keys, or (false) leaves every key
// of the enemy bases unbound.
void tables_on(bool on);

// The file id of a path of the world's cartridge (obj/broken.bmd: a damaged
// model).
u16 cart_file_id(const char* path);
// The synthetic floor: y = 0 over x and z in -1000..1000: sand (attribute
// field 1) up to x = kFloorSandTo, plain ground up to x = kFloorLavaFrom and
// a lava surface (attributes with the kill bit 0x20) beyond, and a wall 200
// high across the sand at x = kFloorWallX, facing +x; registered alone in the
// collision world.
inline constexpr double kFloorSandTo = -600, kFloorLavaFrom = 600, kFloorWallX = -900;
void register_floor();
// Runs the body on a low stack (file loads keep the addresses of locals); at
// once when it runs on one already.
void on_low_stack(const std::function<void()>& body);

// The level's paths and nodes, in the program's image (a path pointer is a
// 32-bit word); cleared and published empty by each SetUp. publish() mounts
// the records and nodes given so far as level data and loads them through an
// object list of the two tables, as a level load does: the level's path
// bodies then answer them.
struct Paths {
    PathRecord records[8];
    u32 count = 0;
    s16 nodes[3 * 64];
    u32 node_count = 0;
    void clear() {
        count = 0;
        node_count = 0;
    }
    u16 add_nodes(const std::vector<std::array<s16, 3>>& points) {
        const u16 first = u16(node_count);
        for (const auto& p : points) {
            for (int k = 0; k < 3; ++k) nodes[node_count * 3 + k] = p[k];
            ++node_count;
        }
        return first;
    }
    void publish();
};
Paths& level_paths();
// The walking bomb's model and the water bomb's fragment model (the
// cartridge's synthetic model), bound under their keys by each SetUp and
// given back by TearDown; the cannon's and the water bomb's own models are
// the course handles the cartridge's handle table names.
SharedFilePtr* bomb_model_files();

// The build's death-state tables the world gives under their keys (so that
// every death state of this program runs from proven image tables): enter
// cell i and its static source hold the cartridge word kDeathEnterWord + 4i,
// tick cell i kDeathTickWord + 4i, all with adjustment 0, until the seat
// proves them.
inline constexpr u32 kDeathEnterWord = 0x02160000, kDeathTickWord = 0x02160040;
struct DeathStateImage {
    StateMemberFn enter[8], tick[8];
    StateMemberFn enterSource[8], tickSource[8];
    u32 enterRom[8], tickRom[8];
};
DeathStateImage& death_state_image();

struct World : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
    // A cap enemy of the world's class, spawned at a point.
    dCapEnemy_c* spawn_cap_enemy(Vec3 at);
    dScene_c* scene = nullptr;
};

}  // namespace enemy_world
