// What the crate, the fireball, the dinosaur egg, the change room, the seaweed,
// the mega-mushroom tags, the ski lift and the rolling logs use of data and
// services not built here: the seaweed's, the ski lift's and the logs' file
// handles and tables, and the few player and villain facts whose owners are
// not built yet (and the first course's stump). The owners provide the bodies;
// the slab's and the stump's are the idle members of their unbuilt rows
// (src/actors/enemy/smorv.h, src/actors/courses/stump.h). The rolling iron ball's,
// the crate's, the fireball's, the egg's, the one-up logo's and the pushable
// block's game data come by their keys (hosting/romdata/data_keys.tsv).
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/bg_actor.h"
#include "src/framework/fx_math.h"

struct Player;
struct SharedFilePtr;

// ---- The crate ----
// The holder's power index (0-4) that chooses the throw entry.
u32 Player_ThrowPower(const Player* player);
// The player's pick-up of a touched crate (Player::TryPickUp).
bool Player_TryPickUp(Player* player, dActor_c* actor);

// ---- The players ----
// The player's untouchable flag (the power that lets things pass through it).
bool Player_IsUntouchable(const Player* player);

// ---- The fireball ----
// The villain's cap-out byte (set once a fire has left it a cap); null for
// any other actor.
u8* villain_cap_byte(dActor_c* villain);

// ---- The dinosaur egg ----
// The player's egg state the egg reads: its egg-fade byte (0-31), its trail
// index, whether it is in the state that hides its egg, whether it is
// blocked (in the air, swimming or in a special state), its attachment matrix.
struct EggOwnerView {
    u8 fade;
    u8 trailIndex;
    bool hides;
    bool blocked;
    bool flagByte;
    const Matrix4x3* attach;
};
EggOwnerView egg_owner_view(const Player* owner);
// Player::GetEggWobble and Player::HoldsEgg (the egg-holding state, sub-state 3).
s32 Player_GetEggWobble(Player* owner, u32* direction, u32* strength);
bool Player_HoldsEgg(const Player* owner);
// The slab king's answer to an egg that landed on it (actor 164 or 165).
void Smorv_OnEggHit(dActor_c* smorv, dActor_c* egg);

// ---- The change room ----
// The level's current area, entered when the change room gives the player
// another (src/stage/stage_words.cpp).
void SetCurrentArea(s8 area);

// ---- The seaweed, the mega-mushroom tags, the ski lift and the logs ----

// A stump (actor 27) keeps the trigger tag that it fires when it is pounded.
void stump_link_trigger_tag(dActor_c* stump, dActor_c* tag);
