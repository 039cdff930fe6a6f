// What the rolling iron ball, the crate, the fireball, the dinosaur egg, the
// small common objects (one-up logo, air bubble, change room, pushable block)
// and the mega-mushroom tags use of data and services not built here: their file handles and the small
// tables of the game's data (build inputs: none in a build without them), and
// the few player and level facts whose owners are not built yet (and the first
// course's stump). The owners provide the bodies; until then the stand-ins in
// seams/course_objects.cpp and seams/first_courses.cpp do
// (no files, no tables: nothing is loaded, the table-driven choices take
// their neutral value).
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/bg_actor.h"
#include "src/framework/fx_math.h"

struct Player;
struct SharedFilePtr;

// ---- The rolling iron ball ----
// The ball's model file (null: none carried, the ball is not drawn).
SharedFilePtr* iron_ball_model_file();
// The largest spawn distance of the level-25 spawners (0: none known, such a
// spawner never releases a ball).
fx32 iron_ball_level25_spawn_distance();

// ---- The crate ----
// The crate's file record: model, collision file, collision-attribute table
// (null: none carried; the crate is then not built).
const BgActorFiles* crate_files();
// The hold offsets of a crate in a holder's hands, by the holder's character
// and animation: four entries (null: none, the offset stays 0).
const Vec3* crate_hold_offsets();
// The throw tables by the holder's power (five entries each; null: none, a
// throw leaves with no speed).
const fx32* crate_throw_speeds();
const fx32* crate_throw_rises();
// The holder's power index (0-4) that chooses the throw entry.
u32 Player_ThrowPower(const Player* player);
// The player's pick-up of a touched crate (Player::TryPickUp).
bool Player_TryPickUp(Player* player, dActor_c* actor);

// ---- The players ----
// The player's untouchable flag (the power that lets things pass through it).
bool Player_IsUntouchable(const Player* player);

// ---- The fireball ----
// The fireball's two per-kind effect ids and its per-kind effect height
// (eight entries each; null: none, no trail effect).
const u16* fireball_trail_effects();
const u16* fireball_emitter_effects();
const fx32* fireball_effect_heights();
// The villain's cap byte (set once it has dropped a cap; null while the
// villain's class gives none) and the save data's cap unlock bits 0-2.
u8* villain_cap_byte(dActor_c* villain);
bool save_unlock_bit(int n);

// ---- The dinosaur egg ----
// The egg's files: the model and shadow of the normal and the special egg,
// and its two texture animations (idle, flight). Null: none carried.
struct EggFiles {
    P32<SharedFilePtr> model[2];
    P32<SharedFilePtr> shadow[2];
    P32<SharedFilePtr> idleAnim;
    P32<SharedFilePtr> flightAnim;
};
const EggFiles* egg_files();
// The four wobble directions of a held egg: {x, z} per direction (null:
// none, a wobble leaves the egg upright).
const s16* egg_wobble_directions();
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

// ---- The one-up logo and the pushable block ----
// The logo's model file and its texture sequence file.
SharedFilePtr* one_up_logo_model_file();
SharedFilePtr* one_up_logo_texture_file();
// The pushable block's model, collision file and attribute table.
const BgActorFiles* pushblock_files();
// The area change the change room announces for the player.
void Player_AnnounceAreaChange(Player* player, s8 area);

// ---- The seaweed, the mega-mushroom tags, the ski lift and the logs ----

// A stump (actor 27) keeps the trigger tag that it fires when it is pounded.
void stump_link_trigger_tag(dActor_c* stump, dActor_c* tag);
