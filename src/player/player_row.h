// The Player's row: its registry row (the factory, src/framework/factories.cpp)
// and its console method table, the 31-word table in the game's image that
// every Player object points at (the game's data under seats.player).
//
// The seat builder first has the Player's state-object cells seated and
// checked (a wrong cell ends the run), then writes the Player trap into all 31
// words and the host's words over them:
//
// | slot | word                                                            |
// | 0    | Player::InitResources with the save's opening-seen bit cleared   |
// |      | for the call and put back after                                 |
// | 1, 2, 4, 7, 10, 12 | the inherited dActor_c / fBase_c methods          |
// | 3    | Player::CleanupResources                                        |
// | 5    | dActor_c's shared AfterCleanupResources body                    |
// | 6    | the host's behaviour body (the mod hooks around Behavior)        |
// | 8, 11 | the shared empty body                                          |
// | 9    | 1 at once for a Player held in a game player slot, else the     |
// |      | host's player drawing, then 1                                   |
// | 13, 14, 15, 30 | the Player trap (fatal)                               |
// | 16, 17 | the destructor under the census; the deleting destructor     |
// | 18   | answers 1                                                       |
// | 19, 20, 29 | dActor_c's OnTurnIntoEgg, Virtual50, OnAimedAtWithEgg     |
// | 21-27 | one shared body: AfterInitResources, then null                 |
// | 28   | the named refusal: "UNHOSTED: Player vtable slot 28 ..." and the |
// |      | Player goes to the quarantine                                   |
//
// A build whose data holds no Player table seats nothing and says so once; a
// Player then keeps the actor base's table. Start: the actor registry runs the
// seat builder from the PLAYER row at every level bring-up. Stop: the table
// lives for the process. State: the table is the game's data.
#pragma once

#include "hosting/actors/actor_registry.h"
#include "hosting/seats/player_services.h"
#include "hosting/seats/traps.h"
#include "hosting/states/player_state_cells.h"
#include "hosting/units/process_unit.h"
#include "src/framework/actor.h"
#include "src/player/player.h"

struct fBase_c;
// The Player's factory (src/framework/factories.cpp).
fBase_c* Player_Create();

// The bodies of the Player's own slots (src/player/player_record.cpp).
namespace player_seat {
// Player::InitResources reads the opening-seen bit to choose its voice banks:
// the slot runs it with the bit clear and puts the bit back as it was.
s32 init_resources(void* player);
// The players of the game's player slots are drawn by the frame's own player
// pass; only a Player outside them is drawn from the render list.
s32 render(void* player);
// Slots 21-27: AfterInitResources with the refused outcome (these slots are
// handed the Player that hit, not an outcome), then null.
s32 hit_slot(void* player, Player* other);
// Slot 28, called from two places with two conventions: the Player that
// reaches it is quarantined.
[[noreturn]] s32 hit_from_underneath(void* player, Player* other);
void destroy(Player* player);
}  // namespace player_seat

inline constexpr char kPlayerTableKey[] = "seats.player";
inline constexpr char kPlayerTableMissing[] =
    "[player] the game's data holds no Player table: no Player table is seated\n";

struct Player_row : ProcessRow<Player_row> {
    static constexpr UnitId ids[] = {{kPlayerClassId, "PLAYER", true}};
    static constexpr auto factory = &Player_Create;
    using seat_type = ActorSeat;
    static constexpr ProcessStart start = ProcessStart::Given;
    static constexpr auto start_table = &player_slot_trap_table;
    static constexpr const char* table_key = kPlayerTableKey;
    static constexpr const char* missing_line = kPlayerTableMissing;
    using prelude = Calls<&player_state_cells_check>;
    static constexpr auto census_target = &player_seat::destroy;
    using own = OwnSlots<
        OwnWord<slot::InitResources, &player_seat::init_resources>,
        Own<slot::BeforeInitResources, &dActor_c::BeforeInitResources>,
        Own<slot::AfterInitResources, &dActor_c::AfterInitResources>,
        Own<slot::CleanupResources, &Player::CleanupResources>,
        Own<slot::BeforeCleanupResources, &dActor_c::BeforeCleanupResources>,
        FromTable<slot::AfterCleanupResources, &dactor_seat>, Own<slot::Behavior, &player_behavior_host>,
        Own<slot::BeforeBehavior, &dActor_c::BeforeBehavior>, Empty<slot::AfterBehavior>,
        OwnWord<slot::Render, &player_seat::render>, Own<slot::BeforeRender, &dActor_c::BeforeRender>,
        Empty<slot::AfterRender>, Own<slot::OnPendingDestroy, &fBase_c::OnPendingDestroy>,
        Returns<slot::OnDinnetTryEat, 1>, Own<slot::OnTurnIntoEgg, &dActor_c::OnTurnIntoEgg>,
        Own<slot::Virtual50, &dActor_c::Virtual50>, OwnWord<slot::OnGroundPounded, &player_seat::hit_slot>,
        OwnWord<slot::OnAttacked1, &player_seat::hit_slot>, OwnWord<slot::OnAttacked2, &player_seat::hit_slot>,
        OwnWord<slot::OnKicked, &player_seat::hit_slot>, OwnWord<slot::OnPushed, &player_seat::hit_slot>,
        OwnWord<slot::OnHitByCannonBlastedChar, &player_seat::hit_slot>,
        OwnWord<slot::OnHitByMegaChar, &player_seat::hit_slot>,
        OwnWord<slot::OnHitFromUnderneath, &player_seat::hit_from_underneath>,
        Own<slot::OnAimedAtWithEgg, &dActor_c::OnAimedAtWithEgg>>;
};
